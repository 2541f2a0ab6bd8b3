// The calls into the layer's toolkit-bound pieces (USER, the common dialogs,
// the media controls) that the program makes.  In the player they live in a
// module of their own, sonabar_toolkit.so, which the program loads the first
// time it needs a window, a box or the bus: a start that shows nothing (a
// hidden start-up play) then maps no toolkit library at all.  The module
// hands the program this table; toolkit_front.cpp defines the calls for the
// program and forwards each through it.
//
// A call the program starts to use must be added here and to the front; the
// player's link fails until it is.  Tests link the pieces themselves.
#pragma once

#include "platform/commdlg/commdlg.h"
#include "platform/mpris/mpris.h"
#include "platform/user/seam.h"
#include "platform/user/user.h"

namespace toolkit
{

// X(scope, name) for each call; scope is empty for the global Windows names.
#define SONABAR_TOOLKIT_CALLS(X)                                                                   \
    X(, BeginBlockingWait)                                                                         \
    X(, BringWindowToTop)                                                                          \
    X(, CheckBreakKey)                                                                             \
    X(, CheckMenuItem)                                                                             \
    X(, CommDlgExtendedError)                                                                      \
    X(, CreateDialog)                                                                              \
    X(, DefDlgProc)                                                                                \
    X(, DefWindowProc)                                                                             \
    X(, DeferWindowSystem)                                                                         \
    X(, DestroyWindow)                                                                             \
    X(, DispatchMessage)                                                                           \
    X(, EnableWindow)                                                                              \
    X(, EndBlockingWait)                                                                           \
    X(, EndDialog)                                                                                 \
    X(, FindWindow)                                                                                \
    X(, FinishWindowSystem)                                                                        \
    X(, GetDlgItem)                                                                                \
    X(, GetMenu)                                                                                   \
    X(, GetMenuState)                                                                              \
    X(, GetMessage)                                                                                \
    X(, GetOpenFileName)                                                                           \
    X(, GetSaveFileName)                                                                           \
    X(, GetWindowLong)                                                                             \
    X(, GetWindowText)                                                                             \
    X(, IsDialogMessage)                                                                           \
    X(, IsWindow)                                                                                  \
    X(, IsWindowEnabled)                                                                           \
    X(, LoadAccelerators)                                                                          \
    X(, LoadCursor)                                                                                \
    X(, MessageBox)                                                                                \
    X(, PeekMessage)                                                                               \
    X(, PostMessage)                                                                               \
    X(, PostQuitMessage)                                                                           \
    X(, PublishWindow)                                                                             \
    X(, RegisterClass)                                                                             \
    X(, RegisterResources)                                                                         \
    X(, RegisterWindowMessage)                                                                     \
    X(, RunModalLoop)                                                                              \
    X(, SendMessage)                                                                               \
    X(, SetCursor)                                                                                 \
    X(, SetDlgItemText)                                                                            \
    X(, SetFocus)                                                                                  \
    X(, SetTerminationWindow)                                                                      \
    X(, SetWindowLong)                                                                             \
    X(, SetWindowProc)                                                                             \
    X(, SetWindowText)                                                                             \
    X(, ShowWindow)                                                                                \
    X(, StartWindowSystem)                                                                         \
    X(, TranslateAccelerator)                                                                      \
    X(, TranslateMessage)                                                                          \
    X(, WaitForWindowEvents)                                                                       \
    X(, AddMainThreadPlayListener)                                                                 \
    X(, MediaPlayerSeeked)                                                                         \
    X(, RegisterMediaPlayer)                                                                       \
    X(, RemoveMainThreadPlayListener)                                                              \
    X(, RevokeMediaPlayer)                                                                         \
    X(, UpdateMediaPlayer)                                                                         \
    X(user, DropBlock)                                                                             \
    X(user, FreeDrop)

// Raised whenever a call is added, removed or changes its type.
constexpr unsigned kToolkitTableVersion = 2;

struct ToolkitTable {
    unsigned version;
#define SONABAR_TOOLKIT_SLOT(scope, name) decltype(&scope::name) name;
    SONABAR_TOOLKIT_CALLS(SONABAR_TOOLKIT_SLOT)
#undef SONABAR_TOOLKIT_SLOT
};

// The module's file, in the modules' folder (kernel::ModuleDirectory), and
// the one symbol it exports.
constexpr const char *kToolkitModuleFile = "sonabar_toolkit.so";
constexpr const char *kToolkitTableSymbol = "sonabar_toolkit_table";

} // namespace toolkit
