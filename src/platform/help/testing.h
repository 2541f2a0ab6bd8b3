// Test seam of WinHelp: calls recorded instead of a viewer started, and the
// pieces of how the viewer is started.
#pragma once

#include "platform/help/winhelp.h"

#include <ostream>
#include <string>
#include <vector>

struct WinHelpCall {
    HWND window = 0;
    std::string file;
    UINT command = 0;
    DWORD data = 0;
    bool operator==(const WinHelpCall &) const = default;
};

// Test output: "hwnd file command data".
inline std::ostream &operator<<(std::ostream &os, const WinHelpCall &c)
{
    return os << c.window << " " << c.file << " " << c.command << " " << c.data;
}

// While calls is not null, WinHelp appends each call to it and starts
// nothing.
void RecordWinHelpCallsForTest(std::vector<WinHelpCall> *calls);

namespace help_detail
{

// Where the viewer is looked for, in order, for a player whose binary lies
// in exeDir: beside it, then libexec and bin of its prefix.
std::vector<std::string> ViewerCandidates(const std::string &exeDir);
// The viewer's arguments after its own name; empty for a command it has
// no use for.
std::vector<std::string> ViewerArguments(LPCSTR helpFile, UINT command, DWORD data);

} // namespace help_detail
