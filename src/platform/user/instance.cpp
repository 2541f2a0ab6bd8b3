// Finding windows, also the main window of another copy of the program run by
// the same user, which can only be asked to raise itself.
#include "platform/user/window_system.h"

#include "platform/kernel/kernel.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <strings.h>

namespace layer
{

namespace
{

// Limits each single wait, not a whole exchange; the calling thread blocks meanwhile.
constexpr int ConnectTimeoutMs = 1000;

// Publisher and finder both build the path here, so they meet only if the class name is spelled
// alike: "Main.Wnd" gives "Main_Wnd.window" in the runtime directory. An empty result tells
// callers to give up.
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

// Non-null once a window is published, which makes later PublishWindow calls do nothing. A failed
// listen sets it back to null, so another call can try again.
QLocalServer *server = nullptr;

} // namespace

HWND ConnectToPublishedWindow(LPCSTR className, LPCSTR caption)
{
    const std::string path = SocketPath(className);
    if (path.empty())
        return 0;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return 0;
    // The running copy answers with its caption first.
    QByteArray line;
    // The caption may arrive in pieces, so reading goes on until the newline, or until a wait
    // brings nothing more.
    while (!line.contains('\n') && socket.waitForReadyRead(ConnectTimeoutMs))
        line += socket.readAll();
    socket.disconnectFromServer();
    const std::string remoteCaption = line.left(line.indexOf('\n')).toStdString();
    if (caption && remoteCaption != caption)
        return 0;
    // The record keeps only the socket path and has no widget. This connection is already closed;
    // RaiseRemoteWindow opens its own.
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
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write("raise\n");
    socket.flush();
    // flush() may already have written everything, and waitForBytesWritten() then returns false,
    // so an empty write buffer counts as success too. True means the request was sent, not that
    // the window came up.
    const bool ok = socket.waitForBytesWritten(ConnectTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return ok;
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
    NoteActiveDialog(record->hwnd);
    // Where no window manager hands out the focus, take it ourselves.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != w) {
        QWidget *target = w->focusWidget() ? w->focusWidget() : record->client.data();
        if (target)
            target->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace layer

using namespace layer;

// Windows of this process win over a published one. A null class or caption matches any local
// dialog, but with a null class the remote search finds nothing, as SocketPath needs a name.
HWND FindWindow(LPCSTR className, LPCSTR caption)
{
    for (const RecordPtr &r : AllRecords()) {
        if (r->kind != WindowKind::Dialog || !r->widget)
            continue;
        if (className && strcasecmp(r->className.c_str(), className) != 0)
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
        // A failed listen can mean a running copy or a socket file left behind. If something
        // answers, its socket is left alone and this process publishes nothing; otherwise the file
        // is removed and listen tried once more.
        probe.connectToServer(name);
        if (probe.waitForConnected(ConnectTimeoutMs)) {
            probe.disconnectFromServer();
            delete server;
            server = nullptr;
            return;
        }
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            delete server;
            server = nullptr;
            return;
        }
    }
    // The handle is captured, not the record, so each connection and request looks the window up
    // afresh: the caption is the current one, and a window gone by then gives an empty caption.
    QObject::connect(server, &QLocalServer::newConnection, [hwnd] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            RecordPtr rec = Record(hwnd);
            const QByteArray caption =
                rec && rec->widget ? rec->widget->windowTitle().toUtf8() : QByteArray();
            // The newline ends the wait in ConnectToPublishedWindow, so it is sent even after an
            // empty caption.
            client->write(caption + "\n");
            client->flush();
            QObject::connect(client, &QLocalSocket::readyRead, [client, hwnd] {
                const QByteArray request = client->readAll();
                // Raising is the only thing a later copy can ask.
                if (request.startsWith("raise"))
                    if (RecordPtr target = Record(hwnd))
                        RaiseLocalWindow(target);
            });
            // The server owns its client sockets and would otherwise keep each one until it is
            // deleted itself.
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}
