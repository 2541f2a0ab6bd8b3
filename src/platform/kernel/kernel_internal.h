// KERNEL pieces shared between its own files and its tests.
#pragma once

#include "platform/kernel/text.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kernel
{

// Words of a command line: split at blanks, double quotes group (and vanish).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the program words[0] (looked up on PATH when it has no "/") with
// the words as its arguments, without a shell and without reaping it; with
// ownSession in a session of its own.  Returns the child's id, or -1 with
// errno telling why it could not start.
pid_t SpawnProgram(std::vector<std::string> words, bool ownSession);
// The same for the words of a command line.
pid_t SpawnCommandLine(LPCSTR commandLine);

// Bytes of available memory in a /proc/meminfo text; 0 when it has no figure.
std::uint64_t ParseMemAvailable(std::string_view meminfo);

// Blanks are spaces and tabs; TrimBlanks cuts them off both ends.
bool IsSpaceOrTab(char c);
std::string_view TrimBlanks(std::string_view text);

} // namespace kernel
