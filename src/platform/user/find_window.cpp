// Finding windows, also the main window of another copy of the program run by
// the same user, which can only be asked to raise itself.
#include "platform/user/internal.h"

#include "platform/kernel/text.h"

#include "platform/kernel/kernel.h"

#include <QApplication>
#include <QGuiApplication>

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>
#include <xcb/xcb.h>

namespace user
{

namespace
{

constexpr int kConnectTimeoutMs = 1000;

std::string SocketPath(LPCSTR className)
{
    const std::string dir = GetRuntimeDirectory();
    if (dir.empty() || !className)
        return {};
    std::string name;
    for (const char *p = className; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return dir + "/" + name + ".window";
}

QLocalServer *server = nullptr;

// Reads from the socket until a whole line has come (or the time is up).
QByteArray ReadLine(QLocalSocket &socket)
{
    QByteArray line;
    while (!line.contains('\n') && socket.waitForReadyRead(kConnectTimeoutMs))
        line += socket.readAll();
    return line.left(line.indexOf('\n'));
}

} // namespace

HWND ConnectToPublishedWindow(LPCSTR className, LPCSTR caption)
{
    const std::string path = SocketPath(className);
    if (path.empty())
        return 0;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return 0;
    // The running copy answers with its caption first.
    const std::string remoteCaption = ReadLine(socket).toStdString();
    socket.disconnectFromServer();
    if (caption && remoteCaption != caption)
        return 0;
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Remote;
    rec->className = className;
    rec->remoteSocket = path;
    return AddRecord(rec);
}

bool RaiseRemoteWindow(const RecordPtr &record)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(record->remoteSocket));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    ReadLine(socket); // the caption: the running copy is listening
    socket.write("raise\n");
    socket.flush();
    // Wait for the answer, so the request is taken before we hang up.
    const bool ok = ReadLine(socket) == "ok";
    socket.disconnectFromServer();
    return ok;
}

namespace
{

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

} // namespace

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
    return ConnectToPublishedWindow(className, caption);
}

BOOL BringWindowToTop(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return FALSE;
    if (r->kind == WindowKind::Remote)
        return RaiseRemoteWindow(r) ? TRUE : FALSE;
    RaiseLocalWindow(r);
    return TRUE;
}

void PublishWindow(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    if (!r || server)
        return;
    const std::string path = SocketPath(r->className.c_str());
    if (path.empty())
        return;
    const QString name = QString::fromStdString(path);
    server = new QLocalServer(qApp);
    // No socket options: with one, listen() silently replaces a live
    // server's socket.  A socket file is only removed after a refused connect.
    if (!server->listen(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            probe.disconnectFromServer();
            delete server;
            server = nullptr;
            return;
        }
        QLocalServer::removeServer(name);
        // An empty folder in the way (our folder is private, so it is ours)
        // would keep a later copy from finding this window.
        rmdir(path.c_str());
        if (!server->listen(name)) {
            delete server;
            server = nullptr;
            return;
        }
    }
    QObject::connect(server, &QLocalServer::newConnection, [hwnd] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            RecordPtr rec = Record(hwnd);
            const QByteArray caption =
                rec && rec->widget ? rec->widget->windowTitle().toUtf8() : QByteArray();
            client->write(caption + "\n");
            client->flush();
            // The request may come with the connection, later, or just before
            // the other copy hangs up: look each time.
            auto handle = [client, hwnd] {
                const QByteArray request = client->readAll();
                // Raising is the only thing a later copy can ask.
                if (request.contains("raise")) {
                    if (RecordPtr target = Record(hwnd))
                        RaiseLocalWindow(target);
                    client->write("ok\n");
                    client->flush();
                }
            };
            QObject::connect(client, &QLocalSocket::readyRead, handle);
            QObject::connect(client, &QLocalSocket::disconnected, [client, handle] {
                handle();
                client->deleteLater();
            });
            handle();
        }
    });
}
