// WinHelp: our own help file and viewer.
#pragma once

#include "platform/wintypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;

// Starts the help viewer on the file's contents topic (HELP_INDEX) or on the
// topic the context number in data maps to (HELP_CONTEXT), and returns at
// once.  A viewer already open shows the topic instead.  The viewer finds
// the file and reports its own failures; FALSE only when no viewer could be
// started or the command is not one of those.  HELP_QUIT does nothing: the
// viewer lives on its own.
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);
