#include "platform/kernel/file_util.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kernel
{

std::string DirName(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool MakeDirectories(const std::string &dir, mode_t mode)
{
    struct stat st {
    };
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace
{

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced is no error.
void SyncDirectory(const std::string &dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

bool ReplaceFile(const std::string &path, std::string_view bytes, const struct stat *old)
{
    const std::string dir = DirName(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary name is cut so a long file name still fits NAME_MAX.
    std::string temp = dir + "/." + base.substr(0, 64) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The first failure's errno is what the caller is told.
    int error = 0;
    auto failed = [&error] {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
        return false;
    };
    bool ok = WriteAll(fd, bytes) || failed();
    if (ok && old) {
        if (old->st_uid != geteuid() || old->st_gid != getegid()) {
            // Only root may give the file back to its owner; others keep theirs.
            [[maybe_unused]] const int ignored = fchown(fd, old->st_uid, old->st_gid);
        }
        ok = fchmod(fd, old->st_mode & 07777) == 0 || failed();
    }
    ok = ok && (fsync(fd) == 0 || failed());
    ok = (close(fd) == 0 || failed()) && ok;
    ok = ok && (rename(temp.c_str(), path.c_str()) == 0 || failed());
    if (!ok) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace kernel
