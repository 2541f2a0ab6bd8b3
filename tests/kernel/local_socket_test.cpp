// The socket a running copy listens on for later copies: taking over a file
// left by a copy that ended, leaving a live one alone, and lines both ways.
#include "platform/kernel/local_socket.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::TempDir;

namespace
{

using namespace kernel;

// A socket file with nobody behind it, as a copy that was killed leaves it.
void LeaveStaleSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
}

TEST(LocalSocket, TakesOverAFileNobodyAnswersOnAndLeavesALiveOneAlone)
{
    TempDir dir;
    const std::string path = dir.file("Sonabar.window");
    LeaveStaleSocket(path);
    const int first = ListenAt(path);
    ASSERT_GE(first, 0) << "a stale socket file must not keep the program from listening";
    EXPECT_EQ(ListenAt(path), -1) << "a second listener would steal the running copy's socket";
    struct stat st {
    };
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    close(first);
}

TEST(LocalSocket, LinesGoBothWaysAndAHalfLineIsNoLine)
{
    TempDir dir;
    const std::string path = dir.file("Sonabar.window");
    const int listener = ListenAt(path);
    ASSERT_GE(listener, 0);
    const int client = ConnectTo(path, 1000);
    ASSERT_GE(client, 0);
    const int server = accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);

    ASSERT_TRUE(WriteAllTo(server, "Sonabar\nextra", 1000));
    std::string line;
    ASSERT_TRUE(ReadLineFrom(client, line, 1000));
    EXPECT_EQ(line, "Sonabar");

    // What is left has no end of line yet: no line, at once, with no time given.
    ASSERT_TRUE(WriteAllTo(client, "rai", 1000));
    EXPECT_FALSE(ReadLineFrom(server, line, 0));

    // A peer that hung up is a failed write, not a signal that ends the program.
    close(client);
    EXPECT_FALSE(ReadLineFrom(server, line, 1000));
    bool wrote = true;
    for (int i = 0; i < 4 && wrote; ++i)
        wrote = WriteAllTo(server, std::string(65536, 'x'), 1000);
    EXPECT_FALSE(wrote);
    close(server);
    close(listener);
}

TEST(LocalSocket, NobodyListeningAndPathsTooLongAreRefused)
{
    TempDir dir;
    EXPECT_EQ(ConnectTo(dir.file("nobody"), 1000), -1);
    const std::string tooLong = dir.path() + "/" + std::string(200, 'n');
    EXPECT_EQ(ListenAt(tooLong), -1);
    EXPECT_EQ(ConnectTo(tooLong, 1000), -1);
    EXPECT_EQ(ListenAt(""), -1);
}

} // namespace
