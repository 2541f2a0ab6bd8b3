// The user's folders and the one-copy lock, checked with real processes.
#include "platform/kernel/kernel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace
{

TEST(WindowsDirectory, FallsBackToHomeConfig)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path());
    {
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(GetWindowsDirectory(), home.path() + "/.config/sonabar");
        EXPECT_EQ(ProfilePath("A.INI"), home.path() + "/.config/sonabar/A.INI");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "");
        EXPECT_EQ(GetWindowsDirectory(), home.path() + "/.config/sonabar");
    }
    {
        // Relative settings folders are to be ignored.
        ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(GetWindowsDirectory(), home.path() + "/.config/sonabar");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", home.path() + "/cfg/");
        EXPECT_EQ(GetWindowsDirectory(), home.path() + "/cfg/sonabar");
    }
}

// --- Runtime folder --------------------------------------------------------

class RuntimeDirectory : public ::testing::Test
{
protected:
    TempDir runtime;
    ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
    const std::string dir = runtime.path() + "/sonabar";
};

TEST_F(RuntimeDirectory, IsMadePrivateWhateverTheUmask)
{
    const mode_t oldMask = umask(0);
    const std::string made = GetRuntimeDirectory();
    umask(oldMask);
    EXPECT_EQ(made, dir);
    struct stat st {
    };
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // An existing safe folder is taken as it is.
    EXPECT_EQ(GetRuntimeDirectory(), dir);
}

TEST_F(RuntimeDirectory, StrictUmaskStillGivesAUsableFolder)
{
    const mode_t oldMask = umask(0777);
    const std::string made = GetRuntimeDirectory();
    umask(oldMask);
    EXPECT_EQ(made, dir);
    struct stat st {
    };
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RuntimeDirectory, UnsafeFoldersAreNeverUsedOurOwnStandsIn)
{
    const std::string own = GetWindowsDirectory() + "/run";
    const std::string safe = runtime.file("elsewhere");
    ASSERT_EQ(mkdir(safe.c_str(), 0700), 0);

    ASSERT_EQ(symlink(safe.c_str(), dir.c_str()), 0);
    EXPECT_EQ(GetRuntimeDirectory(), own) << "symlink";
    ASSERT_EQ(unlink(dir.c_str()), 0);

    testsupport::WriteFile(dir, "not a folder");
    EXPECT_EQ(GetRuntimeDirectory(), own) << "file";
    ASSERT_EQ(unlink(dir.c_str()), 0);

    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const mode_t mode : {0755, 0750, 0705, 0710, 0701}) {
        ASSERT_EQ(chmod(dir.c_str(), mode), 0);
        EXPECT_EQ(GetRuntimeDirectory(), own) << std::oct << mode;
    }
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    EXPECT_EQ(GetRuntimeDirectory(), dir);

    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_EQ(GetRuntimeDirectory(), own) << "other owner";
    }
    struct stat st {
    };
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RuntimeDirectory, MissingRuntimeFolderGivesOurOwn)
{
    ScopedEnv missing("XDG_RUNTIME_DIR", runtime.file("absent"));
    EXPECT_EQ(GetRuntimeDirectory(), GetWindowsDirectory() + "/run");
}

TEST_F(RuntimeDirectory, UnsafeStandInGivesNothing)
{
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string own = GetWindowsDirectory() + "/run";
    mkdir(GetWindowsDirectory().c_str(), 0700);
    mkdir(own.c_str(), 0700);
    ASSERT_EQ(chmod(own.c_str(), 0755), 0);
    EXPECT_EQ(GetRuntimeDirectory(), "");
    chmod(own.c_str(), 0700);
}

TEST(RuntimeDirectoryFallback, UsesTmpWithoutXdgRuntimeDir)
{
    const std::string expected = "/tmp/sonabar-" + std::to_string(geteuid());
    struct stat st {
    };
    if (lstat(expected.c_str(), &st) == 0)
        GTEST_SKIP() << expected << " already exists; not touching it";
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(GetRuntimeDirectory(), expected);
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    rmdir(expected.c_str());
}

// --- One copy at a time ----------------------------------------------------

bool IsEmptyFolder(const std::string &path)
{
    DIR *d = opendir(path.c_str());
    if (!d)
        return false;
    int entries = 0;
    while (const dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            ++entries;
    closedir(d);
    return entries == 0;
}

// A separate process that answers the instance questions on request, so the
// test can order what each copy sees.
class Copy
{
public:
    Copy()
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0)
            Serve(ends[1]);
        close(ends[1]);
        socket_ = ends[0];
    }
    ~Copy() { End(); }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    // 'r': IsPreviousInstanceRunning, 'p': GetPrevInstance, 'i': GetInstance.
    int Ask(char question)
    {
        char answer = -1;
        if (send(socket_, &question, 1, MSG_NOSIGNAL) != 1 || recv(socket_, &answer, 1, 0) != 1)
            return -1;
        return answer;
    }

    void End()
    {
        if (pid_ <= 0)
            return;
        close(socket_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    [[noreturn]] static void Serve(int socket)
    {
        // Other copies' sockets must close when their parent side does.
        if (socket != 3 && dup2(socket, 3) != 3)
            _exit(1);
        close_range(4, ~0u, 0);
        char question = 0;
        while (recv(3, &question, 1, 0) == 1) {
            char answer = -1;
            if (question == 'r')
                answer = IsPreviousInstanceRunning() ? 1 : 0;
            else if (question == 'p')
                answer = static_cast<char>(GetPrevInstance());
            else if (question == 'i')
                answer = static_cast<char>(GetInstance());
            if (send(3, &answer, 1, MSG_NOSIGNAL) != 1)
                break;
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int socket_ = -1;
};

TEST(Instance, SecondCopySeesTheFirstUntilItEnds)
{
    // A runtime folder of this test alone: no lock this process took before.
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());

    Copy first;
    EXPECT_EQ(first.Ask('r'), 0);
    EXPECT_EQ(first.Ask('p'), 0);
    EXPECT_EQ(first.Ask('i'), 1);

    Copy second;
    EXPECT_EQ(second.Ask('r'), 1);
    EXPECT_EQ(second.Ask('p'), 1);
    EXPECT_EQ(second.Ask('i'), 1);

    first.End();
    // The first answer stands for the life of the process.
    EXPECT_EQ(second.Ask('r'), 1);

    Copy third;
    EXPECT_EQ(third.Ask('r'), 0);
    EXPECT_EQ(third.Ask('p'), 0);
    // It now holds the lock: the earlier copy still counts as the later one.
    Copy fourth;
    EXPECT_EQ(fourth.Ask('r'), 1);
}

// The usual folder is someone else's, or open to others: our own stands in,
// and the second copy still sees the first.
TEST(Instance, UnsafeRuntimeFolderStillKeepsOneCopy)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    const std::string dir = runtime.path() + "/sonabar";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);

    Copy first;
    Copy second;
    EXPECT_EQ(first.Ask('r'), 0);
    EXPECT_EQ(second.Ask('r'), 1);
    EXPECT_TRUE(IsEmptyFolder(dir)); // nothing of ours in it
}

// Whatever lies in the folder where a lock file or the window's socket would
// be, the lock holds.
TEST(Instance, NothingInsideTheFolderDefeatsTheLock)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    const std::string dir = runtime.path() + "/sonabar";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const char *name : {"/instance.lock", "/Sonabar.window"})
        ASSERT_EQ(mkdir((dir + name).c_str(), 0700), 0);

    Copy first;
    Copy second;
    EXPECT_EQ(first.Ask('r'), 0);
    EXPECT_EQ(second.Ask('r'), 1);
}

} // namespace
