// SIGTERM, SIGHUP and SIGINT through a self-pipe: the handler only writes a
// byte, and the toolkit's event loop, on the main thread, posts the close.
// SIGXFSZ is ignored.
#include "platform/user/signals.h"

#include "platform/user/user.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int wakeFds[2] = {-1, -1};
std::atomic<int> terminationWindow{0};
std::atomic<bool> terminationRequested{false};
QSocketNotifier *notifier = nullptr;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free flags");

void OnTerminationSignal(int number)
{
    // Nothing to save without a window: a windowless copy just ends, by
    // Ctrl+C as a program ended by it does, so a shell's loop stops too.
    if (terminationWindow.load() == 0) {
        if (number != SIGINT)
            _exit(0);
        struct sigaction deadly {
        };
        deadly.sa_handler = SIG_DFL;
        sigemptyset(&deadly.sa_mask);
        sigaction(SIGINT, &deadly, nullptr);
        raise(SIGINT);
        return;
    }
    const int saved = errno;
    terminationRequested.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], &byte, 1);
    errno = saved;
}

void DeliverTermination()
{
    char buffer[64];
    while (read(wakeFds[0], buffer, sizeof buffer) > 0) {
    }
    const HWND window = static_cast<HWND>(terminationWindow.load());
    if (window && IsWindow(window))
        PostMessage(window, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

} // namespace

void CatchTerminationSignals()
{
    if (notifier || !QCoreApplication::instance())
        return;
    if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { DeliverTermination(); });
    struct sigaction sa {
    };
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        // One the parent set to be ignored (nohup, a background job) stays so.
        struct sigaction old {
        };
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(number, &sa, nullptr);
    }
}

void IgnoreFileSizeSignal()
{
    signal(SIGXFSZ, SIG_IGN);
}

void SetTerminationWindow(HWND window)
{
    // A request belongs to the window it closes.
    terminationRequested.store(false);
    terminationWindow.store(window);
}

BOOL IsTerminationRequested()
{
    return terminationRequested.load() ? TRUE : FALSE;
}
