// A published window can be reached by a later copy through its socket, even
// where something stale stood at the socket's path.
#include "test_support.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    QLocalSocket later;
    later.connectToServer(QString::fromStdString(path));
    EXPECT_TRUE(later.waitForConnected(1000));
    later.abort();
    DestroyWindow(hwnd);
}

} // namespace
