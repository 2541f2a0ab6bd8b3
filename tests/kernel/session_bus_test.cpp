// No session bus is ever started for us, and the programs we start still
// get the environment we were given.
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/session_bus.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::InChild;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

constexpr const char *kVariable = "DBUS_SESSION_BUS_ADDRESS";

// What a program we start finds in the variable ("<unset>" for nothing).
std::string SeenByChild(const TempDir &temp)
{
    const std::string script = temp.file("show");
    const std::string out = temp.file("seen");
    WriteFile(script, "#!/bin/sh\nprintf '%s' \"${DBUS_SESSION_BUS_ADDRESS-<unset>}\" > \"$1\"\n");
    chmod(script.c_str(), 0700);
    const pid_t pid = kernel::SpawnProgram({script, out}, false);
    if (pid < 0)
        return "<not started>";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ReadFile(out);
}

bool ListenOn(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
           listen(fd, 1) == 0;
}

// Each case runs in a child of its own: it changes the environment.
TEST(SessionBus, NoneIsStartedAndChildrenKeepTheirEnvironment)
{
    const struct {
        const char *what;
        const char *address; // nullptr: unset
        bool runtimeBus;
        bool busSeen;
        const char *child; // what a program we start finds
    } cases[] = {
        {"no bus at all", nullptr, false, false, "<unset>"},
        {"an empty address", "", false, false, "<unset>"},
        {"an address", "unix:path=/run/elsewhere", false, true, "unix:path=/run/elsewhere"},
        {"a bus in the runtime folder", nullptr, true, true, "<unset>"},
        {"an address that disables the bus", "disabled:", false, false, "disabled:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const int result = InChild([&] {
            setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
            if (c.address)
                setenv(kVariable, c.address, 1);
            else
                unsetenv(kVariable);
            if (c.runtimeBus && !ListenOn(temp.file("bus")))
                return 10;
            const std::string before = kernel::SessionBusAddress();
            kernel::ForbidSessionBusAutolaunch();
            kernel::ForbidSessionBusAutolaunch(); // twice is as once
            if (kernel::SessionBusAddress() != before || before.empty() == c.busSeen)
                return 11;
            // What the D-Bus libraries read: never empty or unset without a bus,
            // since either would make them start one.
            const char *now = std::getenv(kVariable);
            if (!c.busSeen && (!now || !*now))
                return 12;
            if (c.busSeen && c.address && std::strcmp(now, c.address) != 0)
                return 13;
            if (SeenByChild(temp) != c.child)
                return 14;
            return 0;
        });
        EXPECT_EQ(result, 0);
    }
}

} // namespace
