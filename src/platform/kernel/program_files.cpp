// The program's own files: found beside the binary in the build folder, or in
// the installed data folder, never by a path fixed at build time.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool IsRegularFile(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

namespace kernel_detail
{

std::string FindProgramFileIn(const std::string &programFolder, std::string_view name)
{
    if (programFolder.empty() || name.empty() || name.find('/') != std::string_view::npos)
        return "";
    const std::string file(name);
    std::string prefix = file_util::DirName(programFolder);
    if (prefix == "/")
        prefix.clear();
    for (const std::string &candidate :
         {programFolder + "/" + file, prefix + "/share/sonabar/" + file}) {
        if (IsRegularFile(candidate))
            return candidate;
    }
    return "";
}

} // namespace kernel_detail

std::string GetProgramFolder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    return file_util::DirName(path);
}

std::string FindProgramFile(LPCSTR name)
{
    return kernel_detail::FindProgramFileIn(GetProgramFolder(), name ? name : "");
}
