// Opening the files the layer plays: never waiting on a FIFO, and taking
// only what holds sound (a regular file, or for the CD a device).
#include "platform/mmsystem/mm_internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mmsys
{

namespace
{

bool Playable(const struct stat &st, bool devices)
{
    return S_ISREG(st.st_mode) || (devices && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)));
}

} // namespace

bool IsMediaFile(const char *path, bool devices)
{
    struct stat st {
    };
    return path && *path && stat(path, &st) == 0 && Playable(st, devices);
}

int OpenMediaFile(const char *path, bool devices)
{
    if (!path || !*path)
        return -1;
    // O_NONBLOCK: the open of a FIFO without a writer would wait for good.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (fstat(fd, &st) != 0 || !Playable(st, devices)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadMediaFile(const char *path, std::string &bytes)
{
    const int fd = OpenMediaFile(path);
    if (fd < 0)
        return false;
    bytes.clear();
    char block[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(block, std::size_t(got));
    }
    close(fd);
    return true;
}

} // namespace mmsys
