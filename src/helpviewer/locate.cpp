/*
 * Turns a help file name into an ordered list of paths by path arithmetic alone, then tests them
 * on disk in that order until one fits.
 */
#include "helpviewer/locate.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace help
{

std::vector<std::string> HelpFileCandidates(const std::string &name, const std::string &exeDir,
                                            const std::string &settingsDir,
                                            const std::vector<std::string> &languages)
{
    if (name.find('/') != std::string::npos)
        return {name};
    const std::filesystem::path exe(exeDir);
    // Purely lexical, so exeDir must not end in a slash: "/usr/libexec" gives the prefix "/usr",
    // but "/usr/libexec/" would give "/usr/libexec".
    const std::filesystem::path prefix = exe.parent_path();
    std::vector<std::filesystem::path> places{exe};
    if (exe.filename() == "libexec")
        places.push_back(prefix / "bin");
    places.push_back(prefix / "share" / "sonabar");
    if (!settingsDir.empty())
        places.push_back(settingsDir);
    std::vector<std::string> out;
    for (const std::filesystem::path &place : places) {
        // A language must be a single folder name: ".." or a "/" could lead out of the place, and
        // an empty one or "." would only repeat the untranslated path.
        for (const std::string &language : languages)
            if (!language.empty() && language.find('/') == std::string::npos && language != "." &&
                language != "..")
                out.push_back((place / language / name).string());
        out.push_back((place / name).string());
    }
    return out;
}

std::string FindHelpFile(const std::string &name, const std::string &exeDir,
                         const std::string &settingsDir, const std::vector<std::string> &languages)
{
    for (const std::string &path : HelpFileCandidates(name, exeDir, settingsDir, languages)) {
        struct stat st {
        };
        // stat follows symbolic links, so a link to a regular file counts; a folder or unreadable
        // file is passed over for the next candidate.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

} // namespace help
