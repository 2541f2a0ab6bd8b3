#include "helpviewer/instance.h"

#include "helpviewer/testing.h"

#include "platform/kernel/local_socket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <charconv>
#include <unistd.h>

namespace help
{

namespace
{

// Connecting to the open viewer and sending it a line take no time unless
// something is badly wrong.
constexpr int TimeoutMs = 5000;
// The open viewer answers at once unless the machine holds it still, and a
// loaded one can for seconds: a later start that gave up then would open a
// second viewer.  A viewer silent for this long is taken for hung.
constexpr int kAnswerTimeoutMs = 20000;

// A request is one short line: a file name of up to PATH_MAX and a few
// words.  A longer line is refused and its connection closed, so a peer
// that never ends its line cannot make the viewer hold it.
constexpr std::size_t kMaxRequestBytes = 8192;
// Further connections are closed at once while this many are open.
constexpr int kMaxConnections = 64;
// Later starts that may wait to be taken while the viewer is busy.
constexpr int kBacklog = 50;

// The time a request has in all to arrive whole, so stuck or slow peers do
// not pile up.
int requestTimeoutMs = kernel::kRequestTimeoutMs;

// One later start's connection; its descriptor closes with it.
class Connection : public QObject
{
public:
    Connection(int fd, QObject *parent)
        : QObject(parent), fd(fd), notifier(fd, QSocketNotifier::Read, this),
          request(fd, kMaxRequestBytes, requestTimeoutMs)
    {
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
    }
    ~Connection() override { Close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Hangs up at once; the object goes when the loop comes round.
    void Drop()
    {
        Close();
        deleteLater();
    }

    int fd;
    QSocketNotifier notifier;
    QTimer deadline;
    kernel::IncomingLine request;

private:
    void Close()
    {
        deadline.stop();
        notifier.setEnabled(false);
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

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
    return kernel::RuntimeSocketPath("help.socket");
}

bool SendToRunningViewer(const std::string &path, const Request &request)
{
    if (path.empty() || request.file.find('\n') != std::string::npos)
        return false;
    const int fd = kernel::ConnectTo(path, TimeoutMs);
    if (fd < 0)
        return false;
    std::string answer;
    const bool ok = kernel::WriteAllTo(fd, EncodeRequest(request) + "\n", TimeoutMs) &&
                    kernel::ReadLineFrom(fd, answer, kAnswerTimeoutMs) && answer == "ok";
    close(fd);
    return ok;
}

void SetViewerRequestTimeoutForTest(int ms)
{
    requestTimeoutMs = ms < 0 ? kernel::kRequestTimeoutMs : ms;
}

ViewerServer::ViewerServer(QObject *parent) : QObject(parent) {}

ViewerServer::~ViewerServer()
{
    if (listener_ < 0)
        return;
    delete watch_;
    close(listener_);
    unlink(path_.c_str());
}

bool ViewerServer::Listen(const std::string &path)
{
    if (path.empty() || listener_ >= 0)
        return false;
    // A socket file left by a viewer that died is taken over; a live one is not.
    listener_ = kernel::ListenAt(path, kBacklog);
    if (listener_ < 0)
        return false;
    path_ = path;
    watch_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(watch_, &QSocketNotifier::activated, this, &ViewerServer::AcceptWaiting);
    return true;
}

void ViewerServer::AcceptWaiting()
{
    for (int fd; (fd = kernel::AcceptFrom(listener_)) >= 0;) {
        if (connections_ >= kMaxConnections)
            close(fd);
        else
            Serve(fd);
    }
}

void ViewerServer::Serve(int fd)
{
    auto *peer = new Connection(fd, this);
    ++connections_;
    connect(peer, &QObject::destroyed, this, [this] { --connections_; });
    auto handle = [this, peer] {
        std::string line;
        const kernel::IncomingLine::State state = peer->request.Receive(line);
        switch (state) {
        case kernel::IncomingLine::State::Waiting:
            // Called again by the next bytes or, at the latest, when time is up.
            peer->deadline.start(peer->request.MsLeft());
            return;
        case kernel::IncomingLine::State::Failed:
            peer->Drop();
            return;
        case kernel::IncomingLine::State::Whole:
        case kernel::IncomingLine::State::TooLong:
            break;
        }
        Request request;
        const bool ok = state == kernel::IncomingLine::State::Whole && DecodeRequest(line, request);
        // One request a connection; the answer is a few bytes into an empty
        // socket, so it never waits.
        kernel::WriteAllTo(peer->fd, ok ? "ok\n" : "refused\n", 0);
        peer->Drop();
        if (ok)
            emit requested(request);
    };
    connect(&peer->deadline, &QTimer::timeout, peer, handle);
    connect(&peer->notifier, &QSocketNotifier::activated, this, handle);
    handle();
}

StartLock::StartLock(const std::string &socketPath)
{
    if (!socketPath.empty())
        fd_ = kernel::TakeLock(socketPath + ".lock", kernel::LockOn::File, true);
}

StartLock::~StartLock()
{
    Release();
}

void StartLock::Release()
{
    if (fd_ >= 0)
        close(fd_); // releases the lock
    fd_ = -1;
}

} // namespace help
