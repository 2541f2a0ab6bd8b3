// Instances: a lock on the runtime folder, which only this user can enter,
// tells whether another copy of the program runs.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/local_socket.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// True when dir is, or has just been made, a real folder of ours that no one
// else may enter.  Someone else's folder, or one others may enter, could
// hand us their lock or their socket.
bool IsPrivateFolder(const std::string &dir)
{
    if (mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits we need; none we give away.
        if (chmod(dir.c_str(), 0700) != 0)
            return false;
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st {
    };
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// The first answer stands: the lock, once taken, is held until the process ends.
bool TakeInstanceLock()
{
    const std::string dir = GetRuntimeDirectory();
    if (dir.empty())
        return false;
    if (kernel::TakeLock(dir, kernel::LockOn::Folder, false) >= 0)
        return false; // the descriptor stays open: it is the lock
    return errno == EWOULDBLOCK;
}

} // namespace

std::string GetRuntimeDirectory()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string usual = runtime && runtime[0] == '/'
                                  ? std::string(runtime) + "/sonabar"
                                  : "/tmp/sonabar-" + std::to_string(geteuid());
    if (IsPrivateFolder(usual))
        return usual;
    // Where the usual folder cannot be ours, one in our own settings folder
    // stands in, so one copy per user still holds.
    const std::string settings = GetWindowsDirectory();
    const std::string own = settings + "/run";
    if (kernel::MakeDirectories(settings, 0700) && IsPrivateFolder(own))
        return own;
    return "";
}

bool IsPreviousInstanceRunning()
{
    static std::once_flag once;
    static bool previous = false;
    std::call_once(once, [] { previous = TakeInstanceLock(); });
    return previous;
}

HINSTANCE GetInstance()
{
    return 1;
}

HINSTANCE GetPrevInstance()
{
    return IsPreviousInstanceRunning() ? 1 : 0;
}
