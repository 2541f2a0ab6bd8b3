// Starting programs (no shell: the words go to the program as they are) and
// the file questions of OpenFile.
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/kernel_internal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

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
    if (words.empty() || words.front().empty())
        return -1;
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program starts as from a shell: no blocked signals, SIGPIPE deadly.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return -1;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A session of its own: a Ctrl+C or a hang-up meant for us does not reach it.
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return error == 0 ? pid : -1;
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
    if (!commandLine)
        return kExecFileNotFound;
    return StartAndWatch(kernel::SplitCommandLine(commandLine), false);
}

UINT WinExecWithArgument(LPCSTR commandLine, LPCSTR argument, UINT)
{
    if (!commandLine)
        return kExecFileNotFound;
    std::vector<std::string> words = kernel::SplitCommandLine(commandLine);
    if (argument)
        words.emplace_back(argument);
    return StartAndWatch(std::move(words), false);
}

BOOL StartDetachedProgram(const std::vector<std::string> &argv)
{
    return StartAndWatch(argv, true) == kExecStarted;
}

int OpenFile(LPCSTR name, OFSTRUCT *record, UINT style)
{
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
        // Only a regular file is deleted: a folder or a link (whose target
        // the user may never have seen) is left alone.  A file with no write
        // bit at all is read-only and stays, whoever asks.
        struct stat st {
        };
        if (lstat(name, &st) != 0)
            return FileFailure(record, errno);
        if (S_ISDIR(st.st_mode))
            return FileFailure(record, EISDIR);
        if (!S_ISREG(st.st_mode))
            return FileFailure(record, EPERM);
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return FileFailure(record, EACCES);
        if (unlink(name) != 0)
            return FileFailure(record, errno);
        return 1;
    }
    if (style & OF_EXIST) {
        struct stat st {
        };
        if (stat(name, &st) != 0)
            return FileFailure(record, errno);
        return 1;
    }
    // O_NONBLOCK: a FIFO by that name must not hang the call.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FileFailure(record, errno);
    close(fd);
    return 1;
}
