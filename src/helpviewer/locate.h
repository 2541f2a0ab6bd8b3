// Where the viewer finds the help file.
#pragma once

#include <string>
#include <vector>

namespace help
{

// The languages whose help is wanted, most wanted first, chosen as gettext
// chooses a catalogue, so that the help speaks the program's language:
// languageList is LANGUAGE (a colon-separated list, heeded only when the
// locale is not C or POSIX), messagesLocale the locale of messages (LC_ALL,
// else LC_MESSAGES, else LANG).  Each name gives itself without codeset and
// modifier, then its language alone: "de_DE.UTF-8@euro" gives "de_DE", "de".
// C or POSIX in the list ends it.  English has no folder of its own: there,
// as in gettext, which has no English catalogue, the next language answers,
// and the English file after all.
// Names that are no language name (a "/" or ".." in them) are passed over.
std::vector<std::string> HelpLanguages(const char *languageList, const char *messagesLocale);
// HelpLanguages of this process's environment and locale of messages.
std::vector<std::string> ProcessHelpLanguages();

// The places a help file name is looked for, in order, for a viewer whose
// binary lies in exeDir: beside the player's binary (the viewer's own folder,
// or bin of the prefix when the viewer is in libexec), share/sonabar of the
// prefix, then the settings folder.  In each place the file of each language
// (<place>/<language>/name) comes before the English one.  A name with a "/"
// is the only place.
std::vector<std::string> HelpFileCandidates(const std::string &name, const std::string &exeDir,
                                            const std::string &settingsDir,
                                            const std::vector<std::string> &languages = {});
// The first candidate that is a readable file, or empty.
std::string FindHelpFile(const std::string &name, const std::string &exeDir,
                         const std::string &settingsDir,
                         const std::vector<std::string> &languages = {});

} // namespace help
