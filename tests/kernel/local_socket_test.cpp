// The socket a running copy listens on for later copies: taking over a file
// left by a copy that ended, leaving a live one alone, lines both ways, a
// busy listener, bounded reads, a request's deadline, and the locks that keep
// starts apart.
#include "platform/kernel/kernel.h"
#include "platform/kernel/local_socket.h"
#include "platform/kernel/testing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::TempDir;

namespace
{

using namespace kernel;

sockaddr_un AddressOf(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    return addr;
}

// A socket file with nobody behind it, as a copy that was killed leaves it.
void LeaveStaleSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = AddressOf(path);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
}

TEST(LocalSocket, TakesOverAFileNobodyAnswersOnAndLeavesALiveOneAlone)
{
    TempDir dir;
    const std::string path = dir.file("Sonabar.window");
    LeaveStaleSocket(path);
    const int first = ListenAt(path, 8);
    ASSERT_GE(first, 0) << "a stale socket file must not keep the program from listening";
    EXPECT_EQ(ListenAt(path, 8), -1) << "a second listener would steal the running copy's socket";
    struct stat st {
    };
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    close(first);
}

// A listener and one connection to it, both ends.
class ConnectedLocalSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GE(listener, 0);
        EXPECT_EQ(AcceptFrom(listener), -1) << "nobody waits yet";
        client = ConnectTo(path, 1000);
        ASSERT_GE(client, 0);
        server = AcceptFrom(listener);
        ASSERT_GE(server, 0);
    }
    void TearDown() override
    {
        for (const int fd : {server, client, listener})
            if (fd >= 0)
                close(fd);
    }

    TempDir dir;
    std::string path = dir.file("Sonabar.window");
    int listener = ListenAt(path, 8);
    int client = -1;
    int server = -1;
};

TEST_F(ConnectedLocalSocket, LinesGoBothWaysAndAHalfLineIsNoLine)
{
    ASSERT_TRUE(WriteAllTo(server, "Sonabar\nextra", 1000));
    std::string line;
    ASSERT_TRUE(ReadLineFrom(client, line, 1000));
    EXPECT_EQ(line, "Sonabar");

    // What is left has no end of line yet: no line, at once, with no time given.
    ASSERT_TRUE(WriteAllTo(client, "rai", 1000));
    EXPECT_FALSE(ReadLineFrom(server, line, 0));

    // A peer that hung up is a failed write, not a signal that ends the program.
    close(client);
    client = -1;
    EXPECT_FALSE(ReadLineFrom(server, line, 1000));
    bool wrote = true;
    for (int i = 0; i < 4 && wrote; ++i)
        wrote = WriteAllTo(server, std::string(65536, 'x'), 1000);
    EXPECT_FALSE(wrote);
}

TEST(LocalSocket, NobodyListeningAndPathsTooLongAreRefused)
{
    TempDir dir;
    EXPECT_EQ(ConnectTo(dir.file("nobody"), 1000), -1);
    const std::string tooLong = dir.path() + "/" + std::string(200, 'n');
    EXPECT_EQ(ListenAt(tooLong, 8), -1);
    EXPECT_EQ(ConnectTo(tooLong, 1000), -1);
    EXPECT_EQ(ListenAt("", 8), -1);
}

TEST(LocalSocket, ABusyListenerIsNoConnection)
{
    TempDir dir;
    const std::string path = dir.file("busy.window");
    const int listener = ListenAt(path, 1);
    ASSERT_GE(listener, 0);
    // Fill the backlog with connections nobody accepts.
    std::vector<int> waiting;
    for (int i = 0; i < 100; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const sockaddr_un addr = AddressOf(path);
        const int rc = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        if (rc != 0) {
            ASSERT_EQ(errno, EAGAIN);
            close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_LT(waiting.size(), 100u);
    EXPECT_EQ(ConnectTo(path, 50), -1) << "a socket that never connected is no connection";

    // Once a place frees up, a later copy gets through.
    const int taken = AcceptFrom(listener);
    ASSERT_GE(taken, 0);
    const int client = ConnectTo(path, 1000);
    ASSERT_GE(client, 0);
    sockaddr_un peer{};
    socklen_t len = sizeof peer;
    EXPECT_EQ(getpeername(client, reinterpret_cast<sockaddr *>(&peer), &len), 0);
    for (const int fd : waiting)
        close(fd);
    close(client);
    close(taken);
    close(listener);
}

TEST_F(ConnectedLocalSocket, AcceptAndReceiveNeverWaitAndTakeNoMoreThanAsked)
{
    EXPECT_NE(fcntl(server, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(server, F_GETFD) & FD_CLOEXEC, 0);

    std::string got;
    EXPECT_EQ(ReceiveInto(server, got, 100), Received::None);
    ASSERT_TRUE(WriteAllTo(client, std::string(1000, 'r'), 1000));
    EXPECT_EQ(ReceiveInto(server, got, 0), Received::None);
    EXPECT_EQ(ReceiveInto(server, got, 10), Received::Some);
    EXPECT_EQ(got, std::string(10, 'r'));
    while (ReceiveInto(server, got, 1000) == Received::Some) {
    }
    EXPECT_EQ(got.size(), 1000u);
    close(client);
    client = -1;
    EXPECT_EQ(ReceiveInto(server, got, 1000), Received::Closed);
}

TEST(LocalSocket, ARequestHasItsTimeInAllToArriveWhole)
{
    UseRequestTestClock(true);
    TempDir dir;
    const std::string path = dir.file("requests.socket");
    const int listener = ListenAt(path, 8);
    ASSERT_GE(listener, 0);
    using State = IncomingLine::State;
    struct Step {
        int afterMs; // on the request clock, since the step before
        const char *bytes;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
        State state; // after the last step
        const char *line;
    } cases[] = {
        {"a line at once", {{0, "raise\nmore"}}, State::Whole, "raise"},
        {"a line in pieces within the time",
         {{0, "ra"}, {2000, "is"}, {2999, "e\n"}},
         State::Whole,
         "raise"},
        // Time is up with the line open: what comes after is too late.
        {"a byte a second",
         {{0, "r"}, {1000, "a"}, {1000, "i"}, {1000, "s"}, {1000, "e"}, {1000, " "}, {0, "\n"}},
         State::Failed,
         ""},
        {"nothing", {{4999, ""}, {1, ""}, {0, "raise\n"}}, State::Failed, ""},
        // A listener held up past the time still takes what came in it.
        {"a line looked at only once the time is up", {{5000, "raise\n"}}, State::Whole, "raise"},
        {"the longest line", {{0, "0123456789abcdef\n"}}, State::Whole, "0123456789abcdef"},
        {"a longer one", {{0, "0123456789abcdefg\n"}}, State::TooLong, ""},
    };
    for (const auto &c : cases) {
        const int client = ConnectTo(path, 1000);
        const int server = AcceptFrom(listener);
        ASSERT_GE(server, 0) << c.name;
        IncomingLine request(server, 16);
        std::string line;
        State state = State::Waiting;
        int elapsed = 0;
        for (const Step &step : c.steps) {
            AdvanceRequestTestClock(step.afterMs);
            elapsed += step.afterMs;
            ASSERT_TRUE(WriteAllTo(client, step.bytes, 1000)) << c.name;
            state = request.Receive(line);
            if (state == State::Waiting) {
                EXPECT_EQ(request.MsLeft(), kRequestTimeoutMs - elapsed) << c.name;
            }
        }
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
        close(client);
        close(server);
    }

    // A peer that hangs up before its line is whole has sent no request.
    const int client = ConnectTo(path, 1000);
    const int server = AcceptFrom(listener);
    IncomingLine request(server, 16);
    std::string line;
    ASSERT_TRUE(WriteAllTo(client, "rai", 1000));
    EXPECT_EQ(request.Receive(line), State::Waiting);
    close(client);
    EXPECT_EQ(request.Receive(line), State::Failed);
    close(server);
    close(listener);
    UseRequestTestClock(false);
}

TEST(LocalSocket, TheAddressIsInTheRuntimeFolder)
{
    EXPECT_EQ(RuntimeSocketPath("help.socket"), GetRuntimeDirectory() + "/help.socket");
    EXPECT_EQ(RuntimeSocketPath(""), "");
}

// Whether another process could take the lock at path now.
bool FreeForAnotherProcess(const std::string &path, LockOn on)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(TakeLock(path, on, false) >= 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the lock could not be tried";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LocalSocket, ALockIsHeldUntilItsDescriptorCloses)
{
    TempDir dir;
    for (const LockOn on : {LockOn::Folder, LockOn::File}) {
        const std::string path = dir.file(on == LockOn::Folder ? "folder" : "start.lock");
        if (on == LockOn::Folder) {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        }
        const int held = TakeLock(path, on, true);
        ASSERT_GE(held, 0);
        EXPECT_FALSE(FreeForAnotherProcess(path, on));
        close(held);
        EXPECT_TRUE(FreeForAnotherProcess(path, on));
    }
    struct stat st {
    };
    ASSERT_EQ(lstat(dir.file("start.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link is never followed, and a folder is only locked as one.
    ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(TakeLock(dir.file("link"), LockOn::Folder, false), -1);
    EXPECT_EQ(TakeLock(dir.file("link"), LockOn::File, false), -1);
    EXPECT_EQ(TakeLock(dir.file("start.lock"), LockOn::Folder, false), -1);
    EXPECT_EQ(TakeLock(dir.file("absent"), LockOn::Folder, false), -1);
}

} // namespace
