// One copy per user: the sockets and locks through which a later start finds
// the running copy, in the user's private runtime folder (GetRuntimeDirectory).
// Plain AF_UNIX stream sockets carrying lines of text, every wait with a
// deadline (blocking sockets too), never SIGPIPE.  The player's published
// windows (USER) and the help viewer both talk through these; each watches
// its descriptors in its own event loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kernel
{

// The address of the socket called name in the runtime folder; empty when
// there is no private runtime folder.
std::string RuntimeSocketPath(const std::string &name);

// Listens at path (non-blocking, close-on-exec) with room for backlog
// connections not yet accepted.  A socket file that nobody answers on is left
// from a copy that ended and is replaced; one that answers belongs to a
// running copy and is left alone.  -1 when it cannot listen.
int ListenAt(const std::string &path, int backlog);

// Connects to path within timeoutMs, waiting while the listener's backlog is
// full; -1 when nobody listens there or it stays busy.
int ConnectTo(const std::string &path, int timeoutMs);

// The next connection waiting on a listener (non-blocking, close-on-exec);
// -1 when none waits.
int AcceptFrom(int listener);

enum class Received {
    Some,   // bytes were appended
    None,   // nothing has arrived yet
    Closed, // the peer hung up or the connection failed
};
// Appends at most maxBytes of what has arrived on fd, without waiting.
Received ReceiveInto(int fd, std::string &buffer, std::size_t maxBytes);

// A request of one line coming in on a connection that a listener took.  It
// has timeoutMs in all, from when the connection was taken, to arrive whole:
// a deadline, not an idle timer, so a peer that sends a byte now and then
// holds the connection no longer than one that sends nothing.
constexpr int kRequestTimeoutMs = 5000;
class IncomingLine
{
public:
    IncomingLine(int fd, std::size_t maxBytes, int timeoutMs = kRequestTimeoutMs);

    enum class State {
        Waiting, // the line is not whole yet, and there is time left
        Whole,   // the line has come in time, no longer than maxBytes
        TooLong, // maxBytes have come and no line end
        Failed,  // the peer hung up, or time is up
    };
    // Takes what has arrived, without waiting; line is the request (without
    // its '\n') once Whole.  A line that has come whole is taken however
    // late this is called; once time is up with the line still open, it is
    // Failed.  Anything but Waiting is the answer for good.
    State Receive(std::string &line);
    // Milliseconds until time is up, 0 once it is: when the caller is to call
    // Receive again at the latest.
    int MsLeft() const;

private:
    int fd_;
    std::size_t maxBytes_;
    std::int64_t deadlineMs_; // on RequestClockMs
    std::string buffer_;
    State state_ = State::Waiting;
};

// Reads one line (without its '\n') within timeoutMs; false when the line
// did not come whole.  Bytes after the line are dropped.
bool ReadLineFrom(int fd, std::string &line, int timeoutMs);

// Writes all of data within timeoutMs; false when the peer is gone.
bool WriteAllTo(int fd, std::string_view data, int timeoutMs);

// An exclusive lock of this process on the folder, or on the file (made,
// mode 0600, when missing) at path; a link there is never followed.  Returns
// the descriptor that holds the lock until it is closed, or -1 with errno
// EWOULDBLOCK when another process holds it and wait is false.
enum class LockOn { Folder, File };
int TakeLock(const std::string &path, LockOn on, bool wait);

} // namespace kernel
