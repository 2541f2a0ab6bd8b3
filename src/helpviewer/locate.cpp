/*
 * Turns a help file name into candidate paths and picks the first that passes the file checks.
 * HelpFileCandidates works on strings alone and touches no disk; FindHelpFile then tests its paths
 * in order, so an earlier folder wins over a later one.
 */
#include "helpviewer/locate.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace help
{

std::vector<std::string> HelpFileCandidates(const std::string &name, const std::string &exeDir,
                                            const std::string &settingsDir)
{
    if (name.find('/') != std::string::npos)
        return {name};
    const std::filesystem::path exe(exeDir);
    const std::filesystem::path prefix = exe.parent_path();
    std::vector<std::string> out;
    out.push_back((exe / name).string());
    if (exe.filename() == "libexec")
        out.push_back((prefix / "bin" / name).string());
    out.push_back((prefix / "share" / "sonabar" / name).string());
    if (!settingsDir.empty())
        out.push_back((std::filesystem::path(settingsDir) / name).string());
    return out;
}

std::string FindHelpFile(const std::string &name, const std::string &exeDir,
                         const std::string &settingsDir)
{
    for (const std::string &path : HelpFileCandidates(name, exeDir, settingsDir)) {
        struct stat st {
        };
        // stat follows symbolic links, so a link to a regular file counts, while a folder of that
        // name is passed over.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

} // namespace help
