// Plain files of the run time: the existence test and whole-file replacement.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdint>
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

kernel::FileRead kernel::ReadRegularFile(const std::string &path, std::size_t maxBytes,
                                         std::string &bytes, struct stat *info)
{
    // O_NONBLOCK: a FIFO in the file's place must not hang the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Absent : FileRead::Failed;
    struct stat st {
    };
    FileRead result = FileRead::Ok;
    if (fstat(fd, &st) != 0)
        result = FileRead::Failed;
    else if (!S_ISREG(st.st_mode))
        result = FileRead::NotRegular;
    else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        result = FileRead::TooLarge;
    bytes.clear();
    if (result == FileRead::Ok)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    while (result == FileRead::Ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = FileRead::Failed;
        else if (n == 0)
            break;
        else if (static_cast<std::size_t>(n) > maxBytes - bytes.size())
            result = FileRead::TooLarge;
        else
            bytes.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    if (result != FileRead::Ok)
        bytes.clear();
    else if (info)
        *info = st;
    return result;
}
