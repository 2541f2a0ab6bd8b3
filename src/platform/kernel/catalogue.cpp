/*
 * Looks up the layer's texts in gettext catalogues, formats them printf-style and lists the
 * languages the message locale asks for. Translate binds the text domain if it is not bound yet,
 * under the mutex that also guards the test directory. Moving that directory clears the flag, so
 * the next Translate binds again.
 */
#include "platform/kernel/catalogue.h"

#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/text.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <mutex>

namespace kernel
{

namespace
{

std::mutex &DirectoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string &DirectoryForTest()
{
    static std::string dir;
    return dir;
}

bool bound = false; // under DirectoryMutex

// The caller holds DirectoryMutex; std::mutex is not recursive, so locking it here as well would
// deadlock.
std::string DirectoryLocked()
{
    if (!DirectoryForTest().empty())
        return DirectoryForTest();
    return ProgramFilesFolder("locale", "share/locale");
}

// Binds the domain once, and again after a test moves the catalogues.
void BindDomain()
{
    std::lock_guard lock(DirectoryMutex());
    if (bound)
        return;
    bindtextdomain(TextDomain, DirectoryLocked().c_str());
    // The layer's texts are UTF-8, whatever the locale's own encoding.
    bind_textdomain_codeset(TextDomain, "UTF-8");
    bound = true;
}

} // namespace

std::string LocaleDirectory()
{
    std::lock_guard lock(DirectoryMutex());
    return DirectoryLocked();
}

// Without a translation dgettext returns the argument itself, so the result may live only as long
// as english does.
const char *Translate(const char *english)
{
    // gettext's empty id is the catalogue's header, not a text.
    if (!english || !*english)
        return english;
    BindDomain();
    return dgettext(TextDomain, english);
}

// Most wanted first, without duplicates: LANGUAGE "de_AT:fr" under locale "en_US.UTF-8" gives
// de_AT, de, fr, en_US, en.
std::vector<std::string> MessageLanguages()
{
    const char *messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string locale = messages ? messages : "C";
    if (IsPlainLocaleName(locale))
        return {};
    std::vector<std::string> wanted;
    if (const char *list = std::getenv("LANGUAGE")) {
        std::string entry;
        // The terminator counts as a separator, so the last entry is stored before the loop ends.
        for (const char *p = list;; ++p) {
            if (*p == ':' || *p == '\0') {
                wanted.push_back(entry);
                entry.clear();
                if (*p == '\0')
                    break;
            } else {
                entry += *p;
            }
        }
    }
    wanted.push_back(locale);
    std::vector<std::string> languages;
    const auto add = [&languages](const std::string &language) {
        if (!language.empty() &&
            std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
    };
    for (const std::string &entry : wanted) {
        // "de_DE.UTF-8@euro": the codeset and the modifier name no language.
        const std::string name = entry.substr(0, entry.find_first_of(".@"));
        add(name);
        // Without a "_" find gives npos, the whole name comes again and add drops it.
        add(name.substr(0, name.find('_')));
    }
    return languages;
}

std::string FormatTextV(const char *format, va_list args)
{
    if (!format)
        return {};
    va_list measure;
    // vsnprintf uses up the list it is given, so measuring takes a copy and args stays fresh for
    // the writing pass.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0)
        return {};
    // One byte more for the closing NUL, which the resize cuts off again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string FormatText(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatTextV(format, args);
    va_end(args);
    return out;
}

// An empty dir goes back to the program's own folder.
void SetLocaleDirectoryForTest(std::string dir)
{
    std::lock_guard lock(DirectoryMutex());
    DirectoryForTest() = std::move(dir);
    bound = false;
}

} // namespace kernel
