// The message catalogue: the layer's way to the user's language.  Every
// piece and the help viewer translate through here; the program's texts are
// translated by USER (templates, menus, boxes and LoadString), and the
// program formats what LoadString gives with FormatText.
#pragma once

#include "platform/wintypes.h" // N_

#include <cstdarg>
#include <string>
#include <vector>

namespace kernel
{

// The catalogue's gettext domain.
constexpr const char *TextDomain = "sonabar";

// The folder of the compiled catalogues (LANG/LC_MESSAGES/sonabar.mo):
// locale beside the program (the build folder), else ../share/locale (an
// installed prefix).
std::string LocaleDirectory();

// The text in the language of LC_MESSAGES (and LANGUAGE), or the text itself
// where the catalogue has none; null and "" are given back as they are.  In
// C and POSIX it is always the text itself.
const char *Translate(const char *english);

// The user's languages for texts beside the catalogue (the help files), most
// wanted first, as gettext takes them: LANGUAGE's list, then LC_MESSAGES's
// language, each with its territory ("de_AT") and without ("de").  Empty in
// C and POSIX: English.
std::vector<std::string> MessageLanguages();

// printf's conversions into a string of whatever length they come to.
std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char *format, va_list args);

} // namespace kernel
