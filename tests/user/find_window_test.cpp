// A published window can be reached by a later copy through its socket, even
// where something stale stood at the socket's path.
#include "test_support.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

TEST(PublishedWindow, AnEmptyFolderAtTheSocketPathGivesWay)
{
    testsupport::StartWindows();
    RegisterClass("PublishTest", nullptr);
    static const DialogTemplate Published{
        "PUBLISHTEST",         "Published", "PublishTest", nullptr, 0, 0, 60, 40,
        WS_POPUP | WS_CAPTION, {}};
    const std::string path = GetRuntimeDirectory() + "/PublishTest.window";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const HWND hwnd = CreateDialogIndirect(&Published, 0, DefDlgProc);
    ASSERT_NE(hwnd, 0);
    PublishWindow(hwnd);
    const int later = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    EXPECT_EQ(connect(later, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(later);
    DestroyWindow(hwnd);
}

} // namespace
