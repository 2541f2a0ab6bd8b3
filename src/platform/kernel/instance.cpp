// Instances: a lock in a folder only this user can enter tells whether
// another copy of the program runs.
#include "platform/kernel/kernel.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The first answer stands: the lock, once taken, is held until the process ends.
bool TakeInstanceLock()
{
    const std::string dir = GetRuntimeDirectory();
    if (dir.empty())
        return false;
    const std::string path = dir + "/instance.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return false; // fd stays open: it is the lock
    const bool heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return heldElsewhere;
}

} // namespace

std::string GetRuntimeDirectory()
{
    const uid_t uid = geteuid();
    std::string dir;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        dir = std::string(runtime) + "/sonabar";
    else
        dir = "/tmp/sonabar-" + std::to_string(uid);

    if (mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits we need; none we give away.
        if (chmod(dir.c_str(), 0700) != 0)
            return "";
    } else if (errno != EEXIST) {
        return "";
    }
    // Someone else's folder, or one others may enter, could hand us their lock.
    struct stat st {
    };
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0)
        return "";
    return dir;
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
