// A published window can be reached by a later copy through its socket, even
// where something stale stood at the socket's path, and a later copy has a
// few seconds in all to ask for the window to be raised; a later copy that
// speaks to it through KERNEL is greeted with its caption and raises it.
#include "test_support.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/local_socket.h"
#include "platform/kernel/published_window.h"
#include "platform/kernel/testing.h"
#include "platform/user/user.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const std::string &SocketPath()
{
    static const std::string path = GetRuntimeDirectory() + "/PublishTest.window";
    return path;
}

// The one window this process publishes (a process publishes once), with an
// empty folder in the way of its socket.
void PublishOnce()
{
    static bool published = false;
    if (published)
        return;
    published = true;
    testsupport::StartWindows();
    RegisterClass("PublishTest", nullptr);
    static const DialogTemplate Published{
        "PUBLISHTEST",         "Published", "PublishTest", nullptr, 0, 0, 60, 40,
        WS_POPUP | WS_CAPTION, {}};
    ASSERT_EQ(mkdir(SocketPath().c_str(), 0700), 0);
    const HWND hwnd = CreateDialogIndirect(&Published, 0, DefDlgProc);
    ASSERT_NE(hwnd, 0);
    PublishWindow(hwnd);
}

// A later copy's end of a connection, served as the window's loop runs.
int ConnectLater()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, SocketPath().c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    return fd;
}

// What the published window sends until it hangs up, events running.
std::string ReadUntilClosed(int fd)
{
    std::string got;
    for (;;) {
        QApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char buf[256];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return got;
        got.append(buf, std::size_t(n));
    }
}

// Runs events until the published window has read all that fd sent.
void UntilRead(int fd)
{
    int unread = 0;
    while (ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0)
        QApplication::processEvents();
}

TEST(PublishedWindow, AnEmptyFolderAtTheSocketPathGivesWay)
{
    PublishOnce();
    const int later = ConnectLater();
    close(later);
}

TEST(PublishedWindow, ALaterCopyHasAFewSecondsInAllToAskForARaise)
{
    PublishOnce();
    kernel::UseRequestTestClock(true);
    const struct {
        int msBetween; // on the request clock, between "rai" and "s", and "e\n" then
        const char *answer;
    } cases[] = {{kernel::kRequestTimeoutMs - 1, "ok\n"}, {kernel::kRequestTimeoutMs, ""}};
    for (const auto &c : cases) {
        const int later = ConnectLater();
        std::string caption;
        while (!kernel::ReadLineFrom(later, caption, 0))
            QApplication::processEvents();
        EXPECT_EQ(caption, "Published");
        ASSERT_TRUE(kernel::WriteAllTo(later, "rai", 1000));
        UntilRead(later);
        kernel::AdvanceRequestTestClock(c.msBetween);
        ASSERT_TRUE(kernel::WriteAllTo(later, "s", 1000));
        UntilRead(later);
        kernel::WriteAllTo(later, "e\n", 1000); // too late, once it has hung up
        EXPECT_EQ(ReadUntilClosed(later), c.answer) << c.msBetween << " ms";
        close(later);
    }
    kernel::UseRequestTestClock(false);
}

TEST(PublishedWindow, ALaterCopyIsGreetedWithTheCaptionAndRaisesAMinimizedWindow)
{
    PublishOnce();
    const HWND hwnd = FindWindow("PublishTest", "Published");
    ASSERT_NE(hwnd, 0);
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(hwnd));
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
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(later.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const Heard heard = later.get();
    EXPECT_TRUE(heard.published);
    EXPECT_FALSE(heard.otherCaption);
    EXPECT_TRUE(heard.raised);
    EXPECT_FALSE(IsIconic(hwnd));
}

} // namespace
