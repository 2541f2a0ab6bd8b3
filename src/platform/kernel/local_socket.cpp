#include "platform/kernel/local_socket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kernel
{

namespace
{

using Clock = std::chrono::steady_clock;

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

} // namespace

int ConnectTo(const std::string &path, int timeoutMs)
{
    sockaddr_un addr;
    const int fd = NewSocket(path, addr);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    // A full backlog: the running copy is busy, give it the time allowed.
    if (errno == EAGAIN || errno == EINPROGRESS) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int err = 0;
        socklen_t len = sizeof err;
        if (WaitFor(fd, POLLOUT, deadline) &&
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            return fd;
    }
    close(fd);
    return -1;
}

int ListenAt(const std::string &path)
{
    sockaddr_un addr;
    const int fd = NewSocket(path, addr);
    if (fd < 0)
        return -1;
    auto bindAndListen = [&] {
        return bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
               listen(fd, 8) == 0;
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

} // namespace kernel
