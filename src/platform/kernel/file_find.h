// Finding files: the names of a folder that match a file pattern.  The list
// box's LB_DIR lists them; file dialogs filter with the same patterns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kernel
{

// A file name pattern of '*' and '?' ('?' takes one UTF-8 character), matched
// without regard to ASCII case.  A trailing ".*" also takes a name without an
// extension, so "*.*" lists every name, as the program's users expect.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

struct FileFindOptions {
    bool directories = false; // folders too, and ".." except at the root
    bool hidden = false;      // names that begin with "." too
    // Only files with the attributes asked for: read-only ones with readOnly,
    // hidden ones with hidden.
    bool exclusive = false;
    bool readOnly = false;
};

struct FoundFile {
    std::string name;
    bool directory = false;
};

// The entries of the current folder whose names match pattern, in no order.
// False when the folder cannot be read or the pattern holds a "/".  Links are
// followed; a broken link is left out.
bool FindFiles(std::string_view pattern, const FileFindOptions &options,
               std::vector<FoundFile> &found);

} // namespace kernel
