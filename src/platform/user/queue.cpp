// The message queue.  Every handler of the program runs from DispatchMessage
// or SendMessage, never from inside a toolkit event handler: toolkit events
// only post messages.  So any loop that takes messages runs every handler.
#include "platform/user/internal.h"
#include "platform/user/lazy_icon.h"
#include "platform/user/signals.h"
#include "platform/user/toolkit_language.h"

#include "platform/kernel/session_bus.h"
#include "platform/kernel/text.h"

#include <QApplication>
#include <QDateTime>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace user
{

namespace
{

std::mutex queueMutex;
std::deque<MSG> queue;
std::atomic<bool> quitPosted{false};
std::atomic<bool> quitDelivered{false};
int quitCode = 0;

QObject *waker = nullptr;
constexpr QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 1);

DWORD TickCount()
{
    return static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
}

void Wake()
{
    if (waker)
        QCoreApplication::postEvent(waker, new QEvent(kWakeEvent));
}

// The toolkit aborts the program when the X display it is told of cannot be
// opened; try it first, so that a wrong DISPLAY is a message and an exit.
bool DisplayCanBeOpened()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool x11 =
        platform ? std::strncmp(platform, "xcb", 3) == 0 : !std::getenv("WAYLAND_DISPLAY");
    const char *display = std::getenv("DISPLAY");
    if (!x11 || !display)
        return true;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (!opened)
        std::fprintf(stderr, "sonabar: cannot open the display \"%s\"\n", display);
    return opened;
}

} // namespace

} // namespace user

using namespace user;

// ---------------------------------------------------------------------------

bool StartWindowSystem(int &argc, char **argv)
{
    if (qApp)
        return true;
    IgnoreFileSizeSignal();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "sonabar: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "to run without one use xvfb-run\n");
        return false;
    }
    if (!DisplayCanBeOpened())
        return false;
    kernel::ForbidSessionBusAutolaunch();
    // glibc raises its mmap threshold to the biggest block freed so far, so
    // after one listing of a big folder the next one's temporaries (some
    // megabytes) come from the heap and stay with the process when freed.
    // A fixed threshold keeps big blocks mapped and gives them back.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QCoreApplication::setApplicationName("Sonabar");
    // Desktops (Wayland ones above all) match our windows to sonabar.desktop.
    QGuiApplication::setDesktopFileName("sonabar");
    auto *app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    SpeakTheUsersLanguage();
    UsePluginFreeStyle();
    InstallInputRouter();
    CatchTerminationSignals();
    waker = new QObject(app);
    return true;
}

namespace
{

int *deferredArgc = nullptr;
char **deferredArgv = nullptr;
bool deferredTried = false;

} // namespace

void DeferWindowSystem(int &argc, char **argv)
{
    // The sound libraries look up the bus too, before any window is shown.
    kernel::ForbidSessionBusAutolaunch();
    deferredArgc = &argc;
    deferredArgv = argv;
}

bool user::EnsureWindowSystem()
{
    if (qApp)
        return true;
    if (!deferredArgc || deferredTried)
        return false;
    deferredTried = true;
    // No display at all is no failure here: the caller does without.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        return false;
    return StartWindowSystem(*deferredArgc, deferredArgv);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        MSG m;
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = TickCount();
        queue.push_back(m);
    }
    Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    quitCode = exitCode;
    quitPosted = true;
    quitDelivered = false;
    Wake();
}

BOOL IsQuitRequested()
{
    return quitPosted ? TRUE : FALSE;
}

namespace
{

bool InRange(UINT message, UINT first, UINT last)
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool TakeFromQueue(MSG *msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const HWND target = KeyTargetNow(*it);
        if ((hwnd == 0 || target == hwnd || IsChildOf(hwnd, target)) &&
            InRange(it->message, first, last)) {
            *msg = *it;
            msg->hwnd = target;
            if (remove)
                queue.erase(it);
            return true;
        }
    }
    return false;
}

bool QuitMessage(MSG *msg)
{
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quitCode);
    return true;
}

} // namespace

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (TakeFromQueue(msg, hwnd, first, last, flags & PM_REMOVE)) {
        NoteKeyState(msg);
        return TRUE;
    }
    // A pump sees the quit request once; the request itself stays, so the
    // loop that owns the program still ends (IsQuitRequested).
    if (quitPosted && !quitDelivered && InRange(WM_QUIT, first, last)) {
        if (flags & PM_REMOVE)
            quitDelivered = true;
        return QuitMessage(msg) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    for (;;) {
        if (TakeFromQueue(msg, hwnd, first, last, true)) {
            NoteKeyState(msg);
            return TRUE;
        }
        if (quitPosted) {
            quitDelivered = true;
            QuitMessage(msg);
            return FALSE;
        }
        if (!qApp)
            return FALSE;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

BOOL CheckBreakKey()
{
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A request to end the program ends a blocking play as Ctrl+Break does.
    if (IsTerminationRequested() || TakeHeldBreakKey())
        return TRUE;
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->message == WM_KEYDOWN && it->wParam == VK_CANCEL) {
            queue.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG *msg)
{
    // Characters reach edit fields with their key press (RedeliverKey), so
    // there is no separate WM_CHAR to make.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord *rec = FindRecord(hwnd);
    if (!rec)
        return 0;
    CallGuard inCall(*rec); // the call may replace the procedure or destroy the window
    if (!rec->proc)
        return DefaultWindowProc(*rec, message, wParam, lParam);
    return (*rec->proc)(hwnd, message, wParam, lParam);
}

LRESULT DispatchMessage(const MSG *msg)
{
    if (!msg || msg->hwnd == 0)
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessage(LPCSTR text)
{
    static std::vector<std::string> names;
    if (!text || !*text)
        return 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (kernel::EqualsNoCase(names[i], text))
            return REGISTERED_MESSAGE_FIRST + static_cast<UINT>(i);
    if (names.size() >= 0x3FFF)
        return 0;
    names.emplace_back(text);
    return REGISTERED_MESSAGE_FIRST + static_cast<UINT>(names.size() - 1);
}

int FinishWindowSystem(int code)
{
    // Windows still open are the program's to close; the toolkit goes last.
    for (const RecordPtr &r : AllRecords())
        if (r->kind == WindowKind::Dialog && r->parent == 0)
            DestroyWindow(r->hwnd);
    return code;
}
