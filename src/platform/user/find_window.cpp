// Finding this copy's windows, and publishing its main window for later
// copies, which find and raise it over KERNEL's socket (published_window.h).
// A run with windows is the only copy: another copy's window is looked for
// only by a run without any, whose FindWindow the executable serves.
#include "platform/user/internal.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/local_socket.h"
#include "platform/kernel/published_window.h"
#include "platform/kernel/text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace user
{

namespace
{

// Later copies that may wait to be greeted at once.
constexpr int kBacklog = 8;
// A later copy's request is one short word.
constexpr std::size_t kMaxRequestBytes = 256;

// The listening socket of this copy, once its main window is published.
QSocketNotifier *server = nullptr;

// True when a window manager has announced itself on the X display.
bool WindowManagerRuns(xcb_connection_t *c, xcb_window_t root)
{
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    bool found = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        found = prop && xcb_get_property_value_length(prop) > 0;
        free(prop);
    }
    free(atom);
    return found;
}

// Where no window manager hands out the keyboard focus, a raised window takes
// it itself.  The toolkit's own request carries the time of its last X event,
// which the server refuses once anything else has moved the focus since.
void TakeFocusWithoutWindowManager(QWidget *w)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *c = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem || WindowManagerRuns(c, screens.data->root))
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(w->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(c);
}

void RaiseLocalWindow(const RecordPtr &record)
{
    QWidget *w = record->widget;
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
    TakeFocusWithoutWindowManager(w);
    NoteActiveDialog(record->hwnd);
    // Where no window manager hands out the focus, take it ourselves.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != w) {
        QWidget *target = w->focusWidget() ? w->focusWidget() : record->client.data();
        if (target)
            target->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace

} // namespace user

using namespace user;

HWND FindWindow(LPCSTR className, LPCSTR caption)
{
    for (const RecordPtr &r : AllRecords()) {
        if (r->kind != WindowKind::Dialog || !r->widget)
            continue;
        if (className && !kernel::EqualsNoCase(r->className, className))
            continue;
        if (caption && r->widget->windowTitle().toStdString() != caption)
            continue;
        return r->hwnd;
    }
    return 0;
}

BOOL BringWindowToTop(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return FALSE;
    RaiseLocalWindow(r);
    return TRUE;
}

namespace
{

// One later copy talking to us: raising is the only thing it can ask, with
// the line "raise" in the time a request has; anything else, a hang-up or
// that time passing, and it is let go.
void ServeClient(int fd, HWND hwnd)
{
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    auto *deadline = new QTimer(notifier);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    auto request = std::make_shared<kernel::IncomingLine>(fd, kMaxRequestBytes);
    auto handle = [notifier, deadline, fd, hwnd, request] {
        std::string line;
        const kernel::IncomingLine::State state = request->Receive(line);
        if (state == kernel::IncomingLine::State::Waiting) {
            deadline->start(request->MsLeft());
            return;
        }
        if (state == kernel::IncomingLine::State::Whole && kernel::IsRaiseRequest(line)) {
            if (RecordPtr target = Record(hwnd))
                RaiseLocalWindow(target);
            kernel::AnswerRaised(fd);
        }
        deadline->stop();
        notifier->setEnabled(false);
        notifier->deleteLater(); // and the timer with it
        close(fd);
    };
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, handle);
    QObject::connect(deadline, &QTimer::timeout, notifier, handle);
    handle();
}

} // namespace

void PublishWindow(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    if (!r || server)
        return;
    const std::string path = kernel::PublishedWindowPath(r->className.c_str());
    if (path.empty())
        return;
    // A socket a running copy answers on is left alone; one left by a copy
    // that ended is taken over.
    const int listener = kernel::ListenAt(path, kBacklog);
    if (listener < 0)
        return;
    server = new QSocketNotifier(listener, QSocketNotifier::Read, qApp);
    QObject::connect(server, &QSocketNotifier::activated, [listener, hwnd] {
        for (;;) {
            const int fd = kernel::AcceptFrom(listener);
            if (fd < 0)
                return;
            RecordPtr rec = Record(hwnd);
            const std::string caption =
                rec && rec->widget ? rec->widget->windowTitle().toStdString() : std::string();
            if (!kernel::GreetLaterCopy(fd, caption)) {
                close(fd);
                continue;
            }
            ServeClient(fd, hwnd);
        }
    });
}
