// The one joint between the executable and the window side.  Whether a run
// needs a window is decided once, at the start.  A run without one (a later
// copy, the hidden start-up play) runs in the executable over KERNEL and
// MMSYSTEM; the few USER calls it makes are served there without the toolkit
// (windowless.cpp).  A windowed run loads the window side, everything that
// has windows (the program's application object, windows and dialogs, the
// framework, USER, the common dialogs, SHELL, help and the media controls),
// as the one module sonabar_windows.so, and hands over to it.  A run without
// a window loads it only to show a box.
#pragma once

#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// The executable's side.

// Loads the window side and runs it with these arguments, the main window
// first shown with `show` (SW_SHOWNORMAL, or what the program was started
// with).  Its exit code; 1 when the module cannot be loaded, which one line
// on standard error says.
int RunWindowSide(int &argc, char **argv, int show);

// ---------------------------------------------------------------------------
// The window side's.

// The program's windowed run, which the program defines in the window side:
// called once the window system has started; shows the main window with
// `show` and returns the exit code.
int WindowedMain(int show);

namespace window_side
{

// Raised whenever a member is added, removed or changes its type.
constexpr unsigned kTableVersion = 1;

// What the module hands the executable.
struct Table {
    unsigned version;
    // The windowed run: starts the window system with argc and argv, runs
    // WindowedMain(show), closes what it left open; the exit code.
    int (*run)(int &argc, char **argv, int show);
    // A box for a run without windows: the window system starts with argc
    // and argv for it, or, where no display can be reached, its text goes to
    // standard error.  MessageBox's answer.
    int (*messageBox)(int &argc, char **argv, HWND owner, LPCSTR text, LPCSTR caption, UINT style);
};

// The module's file, in the modules' folder (kernel::ModuleDirectory), and
// the one symbol it exports, a function that returns its Table.
constexpr const char *kModuleFile = "sonabar_windows.so";
constexpr const char *kEntrySymbol = "sonabar_window_side";

} // namespace window_side
