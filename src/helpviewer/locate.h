// Where the viewer finds the help file.
#pragma once

#include <string>
#include <vector>

namespace help
{

// The places a help file name is looked for, in order, for a viewer whose
// binary lies in exeDir: beside the player's binary (the viewer's own folder,
// or bin of the prefix when the viewer is in libexec), share/sonabar of the
// prefix, then the settings folder; in each, first the translation of each
// of the user's languages (LANG/NAME, as kernel::MessageLanguages lists
// them), then the English.  A name with a "/" is the only place.
std::vector<std::string> HelpFileCandidates(const std::string &name, const std::string &exeDir,
                                            const std::string &settingsDir,
                                            const std::vector<std::string> &languages = {});
// The first candidate that is a readable file, or empty.
std::string FindHelpFile(const std::string &name, const std::string &exeDir,
                         const std::string &settingsDir,
                         const std::vector<std::string> &languages = {});

} // namespace help
