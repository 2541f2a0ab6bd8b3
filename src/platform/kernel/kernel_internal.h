// KERNEL pieces shared between its own files and its tests.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kernel_detail
{

// Words of a command line: split at blanks, double quotes group (and vanish).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the command line's program without a shell and without reaping it.
// Returns the child's id, or -1 when nothing could be started.
pid_t SpawnCommandLine(LPCSTR commandLine);

// Called from the reaper with each child WinExec started, once it has been
// reaped; lets a test wait for the child instead of for a time.
void SetChildReapedHookForTest(std::function<void(pid_t pid, int status)> hook);

// Bytes of available memory in a /proc/meminfo text; 0 when it has no figure.
std::uint64_t ParseMemAvailable(std::string_view meminfo);

// Blanks are spaces and tabs.
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);
// ASCII-only, so the locale never changes how names match.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace kernel_detail
