// One viewer per user: a later start hands its request to the viewer that
// is already open, through the kernel's socket in the user's private runtime
// folder (platform/kernel/local_socket.h), watched in the viewer's own loop.
#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class QSocketNotifier;

namespace help
{

struct Request {
    std::string file;        // as named by the caller
    bool context = false;    // false: the contents topic
    std::int64_t number = 0; // the context number
};

// One line of text each way: the request, then "ok".
std::string EncodeRequest(const Request &request);
bool DecodeRequest(const std::string &line, Request &request);

// The socket of this user's viewer, or empty when no private folder exists.
std::string ViewerSocketPath();

// Hands the request to the viewer listening on path; true once it took it.
bool SendToRunningViewer(const std::string &path, const Request &request);

// The open viewer's end: emits each request a later start sends.
class ViewerServer : public QObject
{
    Q_OBJECT
public:
    explicit ViewerServer(QObject *parent = nullptr);
    // Stops listening and removes the socket file.
    ~ViewerServer() override;
    ViewerServer(const ViewerServer &) = delete;
    ViewerServer &operator=(const ViewerServer &) = delete;
    // Listens on path unless a live viewer already does; false then.
    bool Listen(const std::string &path);

signals:
    void requested(const help::Request &request);

private:
    void AcceptWaiting();
    void Serve(int fd);

    int listener_ = -1;
    std::string path_;
    QSocketNotifier *watch_ = nullptr; // of listener_
    int connections_ = 0;              // open now
};

// Holds the user's viewer lock while a start decides whether to hand over
// or to listen itself, so that two starts at once make one viewer.
class StartLock
{
public:
    explicit StartLock(const std::string &socketPath);
    ~StartLock();
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;
    void Release();

private:
    int fd_ = -1;
};

} // namespace help
