// A copy's main window as later copies reach it: the running copy listens on
// a socket named for the window's class in the private runtime folder and
// greets every caller with the window's caption; a caller may then ask it to
// raise the window.  Both sides are here, over local_socket.h; the later
// copy's needs nothing but KERNEL, so a run without windows finds and raises
// the running copy without the toolkit.
#pragma once

#include <string>

namespace kernel
{

// The socket of the published window of class className; empty for no
// class, or without a private runtime folder.
std::string PublishedWindowPath(const char *className);

// The later copy's side.  True when a copy answers at path and greets with
// caption (with any caption when it is null).
bool PublishedWindowAnswers(const std::string &path, const char *caption);
// Asks the copy at path to raise its window; true once it says it has.
bool RaisePublishedWindow(const std::string &path);

// The running copy's side, on a connection it accepted.  Greets the caller
// with the caption; false when the caller is gone.
bool GreetLaterCopy(int fd, const std::string &caption);
// Whether the caller's request line asks for the window to be raised.
bool IsRaiseRequest(const std::string &line);
// Tells the caller that the window has been raised.
void AnswerRaised(int fd);

} // namespace kernel
