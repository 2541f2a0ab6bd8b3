// Plain AF_UNIX stream sockets for talking to another copy of the program:
// lines of text, every wait with a deadline (blocking sockets too), never
// SIGPIPE.
#pragma once

#include <string>
#include <string_view>

namespace kernel
{

// Listens at path (non-blocking, close-on-exec).  A socket file that nobody
// answers on is left from a copy that ended and is replaced; one that answers
// belongs to a running copy and is left alone.  -1 when it cannot listen.
int ListenAt(const std::string &path);

// Connects to path within timeoutMs; -1 when nobody listens there.
int ConnectTo(const std::string &path, int timeoutMs);

// Reads one line (without its '\n') within timeoutMs; false when the line
// did not come whole.  Bytes after the line are dropped.
bool ReadLineFrom(int fd, std::string &line, int timeoutMs);

// Writes all of data within timeoutMs; false when the peer is gone.
bool WriteAllTo(int fd, std::string_view data, int timeoutMs);

} // namespace kernel
