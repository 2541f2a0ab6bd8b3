// A published window's lines: the caption, then "raise" answered by "ok".
#include "platform/kernel/published_window.h"

#include "platform/kernel/local_socket.h"

#include <cctype>
#include <unistd.h>

namespace kernel
{

namespace
{

constexpr int kTimeoutMs = 1000;

// Connects to the running copy and reads the caption it greets with.
int ConnectAndGreet(const std::string &path, std::string &caption)
{
    const int fd = ConnectTo(path, kTimeoutMs);
    if (fd < 0)
        return -1;
    if (!ReadLineFrom(fd, caption, kTimeoutMs)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string PublishedWindowPath(const char *className)
{
    if (!className)
        return {};
    std::string name;
    for (const char *p = className; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return RuntimeSocketPath(name + ".window");
}

bool PublishedWindowAnswers(const std::string &path, const char *caption)
{
    std::string greeting;
    const int fd = ConnectAndGreet(path, greeting);
    if (fd < 0)
        return false;
    close(fd);
    return !caption || greeting == caption;
}

bool RaisePublishedWindow(const std::string &path)
{
    std::string caption; // the running copy is listening
    const int fd = ConnectAndGreet(path, caption);
    if (fd < 0)
        return false;
    // Wait for the answer, so the request is taken before we hang up.
    std::string answer;
    const bool ok = WriteAllTo(fd, "raise\n", kTimeoutMs) && ReadLineFrom(fd, answer, kTimeoutMs) &&
                    answer == "ok";
    close(fd);
    return ok;
}

bool GreetLaterCopy(int fd, const std::string &caption)
{
    return WriteAllTo(fd, caption + "\n", kTimeoutMs);
}

bool IsRaiseRequest(const std::string &line)
{
    return line == "raise";
}

void AnswerRaised(int fd)
{
    WriteAllTo(fd, "ok\n", kTimeoutMs);
}

} // namespace kernel
