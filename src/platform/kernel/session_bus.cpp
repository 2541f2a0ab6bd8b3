#include "platform/kernel/session_bus.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

extern char **environ;

namespace
{

constexpr const char *kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// Not a transport any D-Bus library knows: a connection to it fails at once,
// without a look for a bus and without a message.
constexpr const char *kNoBusAddress = "disabled:";

std::atomic<bool> addressIsOurs{false};

} // namespace

namespace kernel
{

std::string SessionBusAddress()
{
    if (const char *address = std::getenv(kAddressVariable); address && *address)
        return std::strcmp(address, kNoBusAddress) == 0 ? std::string() : std::string(address);
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {
    };
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    return "unix:path=" + socket;
}

void ForbidSessionBusAutolaunch()
{
    const char *address = std::getenv(kAddressVariable);
    if (addressIsOurs || (address && std::strcmp(address, kNoBusAddress) == 0) ||
        !SessionBusAddress().empty())
        return;
    // An empty value counts as none for libdbus too: it would still autolaunch.
    setenv(kAddressVariable, kNoBusAddress, 1);
    addressIsOurs = true;
}

std::vector<char *> ChildEnvironment()
{
    std::vector<char *> out;
    const std::size_t nameLength = std::strlen(kAddressVariable);
    for (char **entry = environ; entry && *entry; ++entry) {
        if (addressIsOurs && std::strncmp(*entry, kAddressVariable, nameLength) == 0 &&
            (*entry)[nameLength] == '=')
            continue;
        out.push_back(*entry);
    }
    out.push_back(nullptr);
    return out;
}

} // namespace kernel
