// Starting programs (no shell: the words go to the program as they are) and
// the file questions of OpenFile.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/session_bus.h"
#include "platform/kernel/testing.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{

using kernel::IsSpaceOrTab;

constexpr UINT kExecStarted = 33;
constexpr UINT kExecFileNotFound = 2;

struct Reaper {
    std::mutex mutex;
    std::function<void(pid_t, int)> hook;
    std::vector<pid_t> unwatched; // children no thread could be started for
};

Reaper &TheReaper()
{
    static Reaper *reaper = new Reaper; // outlives detached threads at exit
    return *reaper;
}

void ReapChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Reaper &reaper = TheReaper();
    std::function<void(pid_t, int)> hook;
    {
        std::lock_guard<std::mutex> lock(reaper.mutex);
        hook = reaper.hook;
    }
    if (hook)
        hook(pid, status);
}

// A child whose thread could not be started is reaped on a later call.
void ReapUnwatchedChildren()
{
    Reaper &reaper = TheReaper();
    std::lock_guard<std::mutex> lock(reaper.mutex);
    std::erase_if(reaper.unwatched, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

void WatchChild(pid_t pid)
{
    try {
        std::thread(ReapChild, pid).detach();
    } catch (const std::system_error &) {
        Reaper &reaper = TheReaper();
        std::lock_guard<std::mutex> lock(reaper.mutex);
        reaper.unwatched.push_back(pid);
    }
}

// The full path of name, lexically tidied, without following links.
std::string FullPath(LPCSTR name)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    if (error)
        return "";
    return full.lexically_normal().string();
}

int FileFailure(OFSTRUCT *record, int error)
{
    if (record)
        record->nErrCode = static_cast<WORD>(error);
    return -1;
}

void LetGoOfFolder(OFSTRUCT &record)
{
    if (record.heldFolder >= 0)
        close(record.heldFolder);
    record.heldFolder = -1;
}

// The last part of a path, when it names an entry of a folder.
std::string_view EntryName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view entry = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return entry == "." || entry == ".." ? std::string_view() : entry;
}

std::int64_t ChangeTime(const struct stat &st)
{
    return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Opens name's folder as the system resolves it now and notes which file
// the name is in it (a link at the end is noted as the link); 0 or errno.
int HoldFolder(LPCSTR name, OFSTRUCT &record)
{
    const std::string_view path = name;
    if (EntryName(path).empty())
        return EISDIR;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(path.substr(0, slash));
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {
    };
    if (fstatat(fd, std::string(EntryName(path)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    record.heldFolder = fd;
    record.heldDevice = st.st_dev;
    record.heldInode = st.st_ino;
    record.heldChange = ChangeTime(st);
    return 0;
}

// Deletes the noted file from the held folder while its name there is still
// that file, a regular one with a write bit; 0 or errno.  Only a regular
// file is deleted: a folder or a link (whose target the user may never have
// seen) is left alone.  A file with no write bit at all is read-only and
// stays, whoever asks.
int DeleteHeldFile(const OFSTRUCT &record)
{
    if (record.heldFolder < 0)
        return ENOENT;
    const std::string entry(EntryName(record.szPathName));
    if (entry.empty())
        return EISDIR;
    struct stat st {
    };
    if (fstatat(record.heldFolder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (st.st_dev != record.heldDevice || st.st_ino != record.heldInode ||
        ChangeTime(st) != record.heldChange)
        return ESTALE; // another file took the name, or the file changed
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EPERM;
    if (kernel::IsReadOnlyMode(st.st_mode))
        return EACCES;
    if (unlinkat(record.heldFolder, entry.c_str(), 0) != 0)
        return errno;
    return 0;
}

} // namespace

namespace kernel
{

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word, not none
        } else if (IsSpaceOrTab(c) && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

pid_t SpawnProgram(std::vector<std::string> words, bool ownSession)
{
    if (words.empty() || words.front().empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program starts as from a shell: no blocked signals, SIGPIPE and
    // SIGXFSZ (which the player ignores) deadly.
    posix_spawnattr_t attr;
    if (const int error = posix_spawnattr_init(&attr); error != 0) {
        errno = error;
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A session of its own: a Ctrl+C or a hang-up meant for us does not reach it.
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    std::vector<char *> environment = ChildEnvironment();
    // The C library reports a failed exec here, the child's own errno, and
    // has reaped that child already.
    const int error = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environment.data());
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

pid_t SpawnCommandLine(LPCSTR commandLine)
{
    if (!commandLine)
        return -1;
    return SpawnProgram(SplitCommandLine(commandLine), false);
}

void SetChildReapedHookForTest(std::function<void(pid_t pid, int status)> hook)
{
    Reaper &reaper = TheReaper();
    std::lock_guard<std::mutex> lock(reaper.mutex);
    reaper.hook = std::move(hook);
}

} // namespace kernel

namespace
{

// Starts the program and hands it to the reaper.
UINT StartAndWatch(std::vector<std::string> words, bool ownSession)
{
    ReapUnwatchedChildren();
    const pid_t pid = kernel::SpawnProgram(std::move(words), ownSession);
    if (pid < 0)
        return kExecFileNotFound;
    WatchChild(pid);
    return kExecStarted;
}

} // namespace

UINT WinExec(LPCSTR commandLine, UINT)
{
    if (!commandLine) {
        errno = ENOENT;
        return kExecFileNotFound;
    }
    return StartAndWatch(kernel::SplitCommandLine(commandLine), false);
}

UINT WinExecWithArgument(LPCSTR commandLine, LPCSTR argument, UINT)
{
    std::vector<std::string> words = kernel::SplitCommandLine(commandLine ? commandLine : "");
    // An empty or blank command starts nothing: the argument is never the
    // program, however runnable the file it names.
    if (words.empty()) {
        errno = ENOENT;
        return kExecFileNotFound;
    }
    if (argument)
        words.emplace_back(argument);
    return StartAndWatch(std::move(words), false);
}

std::string CommandLineProgram(LPCSTR commandLine)
{
    const std::vector<std::string> words = kernel::SplitCommandLine(commandLine ? commandLine : "");
    return words.empty() ? std::string() : words.front();
}

BOOL StartDetachedProgram(const std::vector<std::string> &argv)
{
    return StartAndWatch(argv, true) == kExecStarted;
}

OFSTRUCT::~OFSTRUCT()
{
    LetGoOfFolder(*this);
}

int OpenFile(LPCSTR name, OFSTRUCT *record, UINT style)
{
    if ((style & OF_REOPEN) && (style & OF_DELETE)) {
        if (!record)
            return FileFailure(record, EINVAL);
        const int error = DeleteHeldFile(*record);
        LetGoOfFolder(*record);
        return error == 0 ? 1 : FileFailure(record, error);
    }

    if (record)
        LetGoOfFolder(*record);
    if (!name || !*name)
        return FileFailure(record, ENOENT);
    const std::string full = FullPath(name);
    if (full.empty())
        return FileFailure(record, ENOENT);
    // The path is handed back whole or not at all.
    if (full.size() >= sizeof(OFSTRUCT::szPathName))
        return FileFailure(record, ENAMETOOLONG);
    if (record) {
        std::memcpy(record->szPathName, full.c_str(), full.size() + 1);
        record->nErrCode = 0;
    }

    if (style & OF_DELETE) {
        // Taken hold of and deleted at once: the same checks as a deletion
        // asked about earlier.
        OFSTRUCT held;
        std::memcpy(held.szPathName, full.c_str(), full.size() + 1);
        int error = HoldFolder(name, held);
        if (error == 0)
            error = DeleteHeldFile(held);
        return error == 0 ? 1 : FileFailure(record, error);
    }
    if (style & OF_EXIST) {
        struct stat st {
        };
        if (stat(name, &st) != 0)
            return FileFailure(record, errno);
        // Noted for a later OF_REOPEN; a file that cannot be held is simply
        // not deleted then.
        if (record)
            HoldFolder(name, *record);
        return 1;
    }
    // O_NONBLOCK: a FIFO by that name must not hang the call.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FileFailure(record, errno);
    close(fd);
    return 1;
}
