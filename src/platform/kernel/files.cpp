// Plain files of the run time: the existence test and whole-file replacement.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsReadableFile(LPCSTR name)
{
    if (!name || !*name)
        return false;
    struct stat st {
    };
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // O_NONBLOCK: a file swapped for a FIFO meanwhile must not hang the test.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool ReplaceFileBytes(LPCSTR path, std::string_view bytes)
{
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    std::string target = path;
    struct stat st {
    };
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *resolved = realpath(path, nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // The rename would replace a read-only file; the user did not allow that.
    // A file with no write bit is read-only also for root, as for deletion.
    if (existed && kernel::IsReadOnlyMode(st.st_mode)) {
        errno = EACCES;
        return false;
    }
    if (existed && access(target.c_str(), W_OK) != 0)
        return false;
    return kernel::ReplaceFile(target, bytes, existed ? &st : nullptr);
}
