#include "helpviewer/locate.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace help
{

namespace
{

bool IsCLocale(std::string_view name)
{
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

// A language part of a locale name: letters, digits and "_" only, so that
// it names one folder below the place and no other.
bool IsLanguageName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Adds the folders one locale name gives.
void AddLanguage(std::string_view name, std::vector<std::string> &out)
{
    const std::string_view withRegion = name.substr(0, name.find_first_of(".@"));
    const std::string_view language = withRegion.substr(0, withRegion.find('_'));
    if (!IsLanguageName(withRegion))
        return;
    for (const std::string_view folder : {withRegion, language})
        if (std::find(out.begin(), out.end(), folder) == out.end())
            out.emplace_back(folder);
}

} // namespace

std::vector<std::string> HelpLanguages(const char *languageList, const char *messagesLocale)
{
    const std::string_view locale = messagesLocale ? messagesLocale : "";
    std::vector<std::string> out;
    if (locale.empty() || IsCLocale(locale))
        return out;
    // As in gettext, a LANGUAGE list stands instead of the locale's name.
    const std::string_view list = languageList && *languageList ? languageList : locale;
    std::string_view::size_type start = 0;
    while (start <= list.size()) {
        const std::string_view::size_type colon = std::min(list.find(':', start), list.size());
        const std::string_view name = list.substr(start, colon - start);
        if (IsCLocale(name))
            break;
        if (!name.empty())
            AddLanguage(name, out);
        start = colon + 1;
    }
    return out;
}

std::vector<std::string> ProcessHelpLanguages()
{
    return HelpLanguages(std::getenv("LANGUAGE"), std::setlocale(LC_MESSAGES, nullptr));
}

std::vector<std::string> HelpFileCandidates(const std::string &name, const std::string &exeDir,
                                            const std::string &settingsDir,
                                            const std::vector<std::string> &languages)
{
    if (name.find('/') != std::string::npos)
        return {name};
    const std::filesystem::path exe(exeDir);
    const std::filesystem::path prefix = exe.parent_path();
    std::vector<std::filesystem::path> places{exe};
    if (exe.filename() == "libexec")
        places.push_back(prefix / "bin");
    places.push_back(prefix / "share" / "sonabar");
    if (!settingsDir.empty())
        places.emplace_back(settingsDir);
    std::vector<std::string> out;
    for (const std::filesystem::path &place : places) {
        for (const std::string &language : languages)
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
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

} // namespace help
