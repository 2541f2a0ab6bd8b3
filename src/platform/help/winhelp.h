// WinHelp: our own help file and viewer.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <string>

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;

// Shows the topic of the help file that the command and data name.  Returns
// at once; the result tells whether the request was taken.
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);

// What a test sees of each call, in place of the viewer.
struct WinHelpCall {
    HWND window = 0;
    std::string file;
    UINT command = 0;
    DWORD data = 0;
};
// While an observer is set, every call goes to it.
void SetWinHelpObserverForTest(std::function<void(const WinHelpCall &)> observer);
