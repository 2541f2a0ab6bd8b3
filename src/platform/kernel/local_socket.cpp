#include "platform/kernel/local_socket.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kernel
{

namespace
{

using Clock = std::chrono::steady_clock;

// How often a connection to a busy listener is tried again.
constexpr int kBusyRetryMs = 10;

// A new non-blocking socket and the address of path; -1 when path does not
// fit in an address or no socket can be made.
int NewSocket(const std::string &path, sockaddr_un &addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits for events on fd until the deadline; false when the time is up.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The request clock: the steady clock, or the tests' own while it is on.
std::atomic<bool> requestTestClock{false};
std::atomic<std::int64_t> requestTestClockMs{0};

std::int64_t RequestClockMs()
{
    if (requestTestClock.load())
        return requestTestClockMs.load();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

void UseRequestTestClock(bool on)
{
    requestTestClockMs = 0;
    requestTestClock = on;
}

void AdvanceRequestTestClock(int ms)
{
    requestTestClockMs += ms;
}

IncomingLine::IncomingLine(int fd, std::size_t maxBytes, int timeoutMs)
    : fd_(fd), maxBytes_(maxBytes), deadlineMs_(RequestClockMs() + std::max(timeoutMs, 0))
{
}

IncomingLine::State IncomingLine::Receive(std::string &line)
{
    if (state_ != State::Waiting)
        return state_;
    // Read no more than a line may hold, and one byte to tell.
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos && buffer_.size() <= maxBytes_) {
        switch (ReceiveInto(fd_, buffer_, maxBytes_ + 1 - buffer_.size())) {
        case Received::Some:
            continue;
        case Received::None:
            // What has come is taken however late it is looked at (the
            // caller may have been held up); what has not, once time is up,
            // never will be.
            return state_ = MsLeft() > 0 ? State::Waiting : State::Failed;
        case Received::Closed:
            return state_ = State::Failed;
        }
    }
    if (end == std::string::npos)
        return state_ = State::TooLong;
    line = buffer_.substr(0, end);
    return state_ = State::Whole;
}

int IncomingLine::MsLeft() const
{
    return int(std::clamp<std::int64_t>(deadlineMs_ - RequestClockMs(), 0, INT32_MAX));
}

std::string RuntimeSocketPath(const std::string &name)
{
    const std::string dir = GetRuntimeDirectory();
    return dir.empty() || name.empty() ? std::string() : dir + "/" + name;
}

int ConnectTo(const std::string &path, int timeoutMs)
{
    sockaddr_un addr;
    const int fd = NewSocket(path, addr);
    if (fd < 0)
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        // A full backlog: the running copy is busy, give it the time allowed.
        // Nothing tells when a place frees up, so ask again now and then.
        if (errno != EAGAIN || Clock::now() >= deadline)
            break;
        poll(nullptr, 0, kBusyRetryMs);
    }
    close(fd);
    return -1;
}

int AcceptFrom(int listener)
{
    return accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

Received ReceiveInto(int fd, std::string &buffer, std::size_t maxBytes)
{
    if (maxBytes == 0)
        return Received::None;
    char buf[256];
    const ssize_t n = recv(fd, buf, std::min(maxBytes, sizeof buf), MSG_DONTWAIT);
    if (n > 0) {
        buffer.append(buf, std::size_t(n));
        return Received::Some;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Received::None;
    return Received::Closed;
}

int ListenAt(const std::string &path, int backlog)
{
    sockaddr_un addr;
    const int fd = NewSocket(path, addr);
    if (fd < 0)
        return -1;
    auto bindAndListen = [&] {
        return bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
               listen(fd, backlog) == 0;
    };
    if (bindAndListen())
        return fd;
    if (errno == EADDRINUSE) {
        // Only a file nobody answers on is taken over, or an empty folder in
        // the way (the folder around it is private, so it is ours).
        const int probe = ConnectTo(path, 1000);
        if (probe >= 0) {
            close(probe);
        } else if ((unlink(path.c_str()) == 0 || rmdir(path.c_str()) == 0) && bindAndListen()) {
            return fd;
        }
    }
    close(fd);
    return -1;
}

bool ReadLineFrom(int fd, std::string &line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    char buf[256];
    for (;;) {
        const std::size_t end = got.find('\n');
        if (end != std::string::npos) {
            line = got.substr(0, end);
            return true;
        }
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buf, std::size_t(n));
            // A line this long is not one of ours.
            if (got.size() > 4096)
                return false;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLIN, deadline))
            return false;
    }
}

bool WriteAllTo(int fd, std::string_view data, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!data.empty()) {
        const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

int TakeLock(const std::string &path, LockOn on, bool wait)
{
    // A folder is locked itself, so nothing put inside it can stand in the
    // way of the lock.
    const int flags = on == LockOn::Folder ? O_RDONLY | O_DIRECTORY : O_RDWR | O_CREAT;
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int taken;
    do
        taken = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (taken != 0 && errno == EINTR);
    if (taken == 0)
        return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

} // namespace kernel
