#include "helpviewer/instance.h"

#include "helpviewer/testing.h"

#include "platform/kernel/kernel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace help
{

namespace
{

constexpr int TimeoutMs = 5000;

// A request is one short line: a file name of up to PATH_MAX and a few
// words.  A longer line is refused and its connection closed, so a peer
// that never ends its line cannot make the viewer hold it.
constexpr qsizetype kMaxRequestBytes = 8192;
// A peer that has sent nothing for this long is let go, so stuck ones do
// not pile up.
constexpr int kIdleTimeoutMs = 5000;
// Further connections are closed at once while this many are open.
constexpr int kMaxConnections = 64;

int idleTimeoutMs = kIdleTimeoutMs;

QByteArray ReadLine(QLocalSocket &socket)
{
    QByteArray line;
    while (!line.contains('\n') && socket.waitForReadyRead(TimeoutMs))
        line += socket.readAll();
    return line.left(line.indexOf('\n'));
}

} // namespace

std::string EncodeRequest(const Request &request)
{
    // The file name goes last: it may hold anything but a line end.
    return std::string("show ") + (request.context ? "context " : "contents ") +
           std::to_string(request.number) + " " + request.file;
}

bool DecodeRequest(const std::string &line, Request &request)
{
    std::string_view rest(line);
    auto word = [&rest]() {
        const std::size_t blank = rest.find(' ');
        std::string_view w = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        return w;
    };
    if (word() != "show")
        return false;
    const std::string_view kind = word();
    if (kind != "context" && kind != "contents")
        return false;
    const std::string_view number = word();
    Request r;
    r.context = kind == "context";
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), r.number);
    if (ec != std::errc() || end != number.data() + number.size())
        return false;
    r.file = std::string(rest);
    if (r.file.find('\n') != std::string::npos)
        return false;
    request = r;
    return true;
}

std::string ViewerSocketPath()
{
    const std::string dir = GetRuntimeDirectory();
    return dir.empty() ? std::string() : dir + "/help.socket";
}

bool SendToRunningViewer(const std::string &path, const Request &request)
{
    if (path.empty() || request.file.find('\n') != std::string::npos)
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(QByteArray::fromStdString(EncodeRequest(request) + "\n"));
    socket.flush();
    const bool ok = ReadLine(socket) == "ok";
    socket.disconnectFromServer();
    return ok;
}

void SetViewerIdleTimeoutForTest(int ms)
{
    idleTimeoutMs = ms < 0 ? kIdleTimeoutMs : ms;
}

ViewerServer::ViewerServer(QObject *parent) : QObject(parent), server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            if (connections >= kMaxConnections) {
                client->abort();
                client->deleteLater();
                continue;
            }
            ++connections;
            client->setReadBufferSize(kMaxRequestBytes + 1);
            connect(client, &QObject::destroyed, this, [this] { --connections; });
            auto *idle = new QTimer(client);
            idle->setSingleShot(true);
            connect(idle, &QTimer::timeout, client, [client] {
                client->abort();
                client->deleteLater();
            });
            auto buffer = std::make_shared<QByteArray>();
            auto handle = [this, client, buffer, idle] {
                idle->start(idleTimeoutMs);
                // Read no more than a line may hold, and one byte to tell.
                *buffer += client->read(kMaxRequestBytes + 1 - buffer->size());
                const qsizetype end = buffer->indexOf('\n');
                if (end < 0 && buffer->size() <= kMaxRequestBytes)
                    return;
                Request request;
                const bool ok = end >= 0 && DecodeRequest(buffer->left(end).toStdString(), request);
                buffer->clear();
                client->write(ok ? "ok\n" : "refused\n");
                // One request a connection; the answer still reaches the peer.
                client->disconnectFromServer();
                if (ok)
                    emit requested(request);
            };
            connect(client, &QLocalSocket::readyRead, this, handle);
            handle();
        }
    });
}

bool ViewerServer::Listen(const std::string &path)
{
    if (path.empty())
        return false;
    const QString name = QString::fromStdString(path);
    if (server->listen(name))
        return true;
    // A socket file left by a viewer that died is taken over; a live one is not.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(TimeoutMs)) {
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(name);
    return server->listen(name);
}

StartLock::StartLock(const std::string &socketPath)
{
    if (socketPath.empty())
        return;
    const std::string path = socketPath + ".lock";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        flock(fd, LOCK_EX);
}

StartLock::~StartLock()
{
    Release();
}

void StartLock::Release()
{
    if (fd >= 0)
        close(fd); // releases the lock
    fd = -1;
}

} // namespace help
