// A published window can be reached by a later copy through its socket, even
// where something stale stood at the socket's path, and a later copy, which
// speaks to it through KERNEL, is greeted with its caption and raises it.
#include "test_support.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/published_window.h"
#include "platform/user/user.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const DialogTemplate Published{
    "PUBLISHTEST", "Published", "PublishTest", nullptr, 0, 0, 60, 40, WS_POPUP | WS_CAPTION, {}};

TEST(PublishedWindow, AnEmptyFolderAtTheSocketPathGivesWay)
{
    testsupport::StartWindows();
    RegisterClass("PublishTest", nullptr);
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

TEST(PublishedWindow, ALaterCopyIsGreetedWithTheCaptionAndRaisesAMinimizedWindow)
{
    testsupport::StartWindows();
    RegisterClass("PublishTest", nullptr);
    const HWND hwnd = CreateDialogIndirect(&Published, 0, DefDlgProc);
    ASSERT_NE(hwnd, 0);
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(hwnd));
    PublishWindow(hwnd);
    const std::string path = kernel::PublishedWindowPath("PublishTest");
    // The later copy waits for its answers while this copy's loop runs.
    struct Heard {
        bool published, otherCaption, raised;
    };
    std::future<Heard> later = std::async(std::launch::async, [&path] {
        return Heard{kernel::PublishedWindowAnswers(path, "Published"),
                     kernel::PublishedWindowAnswers(path, "Other"),
                     kernel::RaisePublishedWindow(path)};
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (later.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(later.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const Heard heard = later.get();
    EXPECT_TRUE(heard.published);
    EXPECT_FALSE(heard.otherCaption);
    EXPECT_TRUE(heard.raised);
    EXPECT_FALSE(IsIconic(hwnd));
    DestroyWindow(hwnd);
}

} // namespace
