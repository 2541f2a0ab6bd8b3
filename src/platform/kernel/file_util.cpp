#include "platform/kernel/file_util.h"

#include "platform/kernel/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

std::string ProgramFilesFolder(const std::string &beside, const std::string &installed)
{
    const std::string bin = GetModuleDirectory();
    struct stat st {
    };
    if (stat((bin + "/" + beside).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return bin + "/" + beside;
    return DirName(bin) + "/" + installed;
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

constexpr std::string_view kTemporaryMark = ".sonabar-";
constexpr std::size_t kRandomLetters = 6;
// What of a file's name fits in its temporary's name within NAME_MAX.
constexpr std::size_t kNameRoom = NAME_MAX - 1 - kTemporaryMark.size() - kRandomLetters;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// FNV-1a: stable from run to run, so a later save still knows the name.
std::uint64_t NameHash(std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// ".NAME.sonabar-": hidden, naming the file and us.  A name too long to fit
// is cut, and the hash of the whole name keeps files that share the cut part
// apart.
std::string TemporaryPrefix(const std::string &base)
{
    std::string shown = base;
    if (shown.size() > kNameRoom) {
        char hash[18];
        std::snprintf(hash, sizeof hash, "~%016llx",
                      static_cast<unsigned long long>(NameHash(base)));
        shown = base.substr(0, kNameRoom - (sizeof hash - 1)) + hash;
    }
    return "." + shown + std::string(kTemporaryMark);
}

// A file's status, with its birth time where the filesystem keeps one.
bool StatusAt(int dirFd, const char *name, int flags, struct statx &st)
{
    return statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
}

bool SameFile(const struct statx &a, const struct statx &b)
{
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor &&
           a.stx_ino == b.stx_ino;
}

// The letters that end the name of the temporary with this prefix that is
// this file: from its inode and birth time, which its owner cannot set, so a
// file of another origin that merely has such a name (a user's, a copy, one
// renamed there, a new file given a freed inode) does not pass for one.
std::string BoundLetters(const std::string &prefix, const struct statx &st)
{
    std::string identity = prefix + "/" + std::to_string(st.stx_ino);
    if (st.stx_mask & STATX_BTIME)
        identity +=
            "/" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
    std::uint64_t hash = NameHash(identity);
    std::string letters;
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
        letters += kLetters[hash % kLetters.size()];
        hash /= kLetters.size();
    }
    return letters;
}

// Whether the file is a temporary of this prefix that a save of ours left
// behind: a regular file of this user with one link, named as only a save
// names the file it writes.
bool IsOurTemporary(std::string_view name, const std::string &prefix, const struct statx &st)
{
    return S_ISREG(st.stx_mode) && st.stx_uid == geteuid() && st.stx_nlink == 1 &&
           name.size() == prefix.size() + kRandomLetters &&
           name.substr(0, prefix.size()) == prefix &&
           name.substr(prefix.size()) == BoundLetters(prefix, st);
}

// Removes the temporary files with this prefix that a save of ours left and
// none holds now (a save holds its temporary's lock from its creation to its
// rename).  No link is followed, and another user's file is never opened.
void RemoveStaleTemporaries(const std::string &dir, const std::string &prefix)
{
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return;
    const int dirFd = dirfd(folder);
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        if (std::string_view(name).substr(0, prefix.size()) != prefix)
            continue;
        struct statx named {
        };
        // Checked before it is opened: opening a device or a FIFO may act.
        if (!StatusAt(dirFd, name, AT_SYMLINK_NOFOLLOW, named) ||
            !IsOurTemporary(name, prefix, named))
            continue;
        const int fd =
            openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct statx opened {
        };
        // Once locked, looked at again: a save may have renamed it over its
        // file while this one waited for the lock.
        if (StatusAt(fd, "", AT_EMPTY_PATH, opened) && SameFile(opened, named) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && StatusAt(fd, "", AT_EMPTY_PATH, opened) &&
            IsOurTemporary(name, prefix, opened) &&
            StatusAt(dirFd, name, AT_SYMLINK_NOFOLLOW, named) && SameFile(opened, named))
            unlinkat(dirFd, name, 0);
        close(fd);
    }
    closedir(folder);
}

// Creates a temporary file with this prefix in dir, takes its lock and gives
// it the name that marks it ours; -1 with errno on failure.  The mode is
// given to open, so the umask (and a folder's default ACL) apply as to any
// new file.
int CreateTemporary(const std::string &dir, const std::string &prefix, mode_t mode,
                    std::string &temp)
{
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir + "/" + prefix;
        for (std::size_t i = 0; i < kRandomLetters; ++i)
            temp += kLetters[letter(random)];
        const int fd =
            open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another save's cleanup may take the file between its creation and
        // the lock: then it holds the lock now, or the file is gone, and
        // another name is tried.  The lock is never waited for, so no one
        // else's lock can hold a save up.
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct statx st {
        };
        if (!locked || !StatusAt(fd, "", AT_EMPTY_PATH, st) || st.stx_nlink == 0) {
            if (!locked)
                unlink(temp.c_str());
            close(fd);
            continue;
        }
        // Locked, it takes the name that marks it ours, so that a later save
        // may remove it if this one is killed.  Where the name cannot be
        // taken without replacing a file, the random one stays.
        const std::string bound = dir + "/" + prefix + BoundLetters(prefix, st);
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, bound.c_str(), RENAME_NOREPLACE) == 0)
            temp = bound;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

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
    const std::string prefix = TemporaryPrefix(base);
    RemoveStaleTemporaries(dir, prefix);
    // A replaced file's bytes are no one else's business while they are
    // written; its own mode comes at the end.
    std::string temp;
    const int fd = CreateTemporary(dir, prefix, old ? 0600 : 0666, temp);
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
    // Renamed while still open: closing would give up the lock that keeps
    // another save's cleanup away.  The bytes are on disk after the fsync.
    ok = ok && (rename(temp.c_str(), path.c_str()) == 0 || failed());
    if (!ok)
        unlink(temp.c_str());
    close(fd);
    if (!ok) {
        errno = error;
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace kernel
