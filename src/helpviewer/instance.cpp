#include "helpviewer/instance.h"

#include "platform/kernel/kernel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace help
{

namespace
{

constexpr int TimeoutMs = 5000;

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

ViewerServer::ViewerServer(QObject *parent) : QObject(parent), server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            auto handle = [this, client, buffer] {
                *buffer += client->readAll();
                const qsizetype end = buffer->indexOf('\n');
                if (end < 0)
                    return;
                Request request;
                const bool ok = DecodeRequest(buffer->left(end).toStdString(), request);
                buffer->clear();
                client->write(ok ? "ok\n" : "refused\n");
                client->flush();
                if (ok)
                    emit requested(request);
            };
            connect(client, &QLocalSocket::readyRead, this, handle);
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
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
