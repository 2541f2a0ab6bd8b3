// USER's one seam for its sibling pieces (shell, the common dialogs, help).
// Through it a piece can show a toolkit window of its own as a window of the
// layer, run it modally, and read the data of a drop.  Nothing else of USER's
// insides is theirs to use; everything else goes through user.h.
#pragma once

#include "platform/user/user.h"

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace user
{

// Gives a top-level toolkit widget a window handle, owned by owner (0 for
// none).  From then on the layer owns the widget: DestroyWindow deletes it.
// Every message of the window goes to proc (DefWindowProc when it is empty),
// always from the queue: key presses become WM_KEYDOWN and WM_KEYUP as for any
// window, and closing it from the window manager posts WM_CLOSE, which
// DefWindowProc answers by destroying it.  Returns 0 when no handle is free.
HWND AdoptWidget(QWidget *widget, HWND owner, LPCSTR className, WNDPROC proc);

// The toolkit widget behind a window, or null for a bad handle.
QWidget *WidgetOfWindow(HWND window);

// Runs a made window modally: the owner is disabled, every posted message of
// every window is dispatched, until the window's handler calls EndDialog (its
// result is returned) or the window is destroyed (IDCANCEL).  The window is
// shown first; it stays made afterwards.
int RunModal(HWND window, HWND owner);

// The one modal run of the layer, for message boxes, template dialogs and a
// toolkit dialog under a handle of AdoptToolkitDialog alike.  The window is
// made transient for its owner, the owner disabled, the window shown and the
// tests' modal hook told; every posted message of every window is dispatched
// until EndDialog, DestroyWindow or `ended` ends the run.  Then a toolkit
// window is hidden, and the owner is enabled again, gives the focus back to
// the control that had it and comes to the front.
// Returns the EndDialog result, IDCANCEL when the run ended otherwise, -1
// for a bad handle.
struct ModalRun {
    HWND window = 0;
    HWND owner = 0;
    // The toolkit's window behind the handle, shown and hidden as it stands;
    // null for a window of the layer, which ShowWindow shows.
    QWidget *toolkitWindow = nullptr;
    std::string text; // what the modal hook is told
    std::string caption;
    std::function<void()> beforeShow; // once the owner is disabled
    std::function<bool()> ended;      // true ends the run
};
int RunModal(const ModalRun &run);

// A handle for a modal window that the toolkit makes and runs itself, such
// as its own file dialog: messages sent or posted to the handle go to proc,
// and the window's keyboard stays with the toolkit (no widget is bound to
// the handle).  DestroyWindow frees the handle, never the toolkit's window.
HWND AdoptToolkitDialog(HWND owner, LPCSTR className, WNDPROC proc);
// A child of such a window, with the control id `id`, that answers
// WM_GETTEXT and WM_GETTEXTLENGTH with text(), and CB_GETCURSEL with chosen()
// (CB_ERR without it); GetDlgItem finds it.
HWND AddTextChild(HWND window, int id, std::function<std::string()> text,
                  std::function<int()> chosen = {});
// True once EndDialog was called for the window; its result in *result.
bool ModalEnded(HWND window, int *result);

// A drop of files, as WM_DROPFILES hands it over: the names, each ending in
// a NUL, then one more NUL.  A drop with no names is the lone final NUL.
// Empty for a handle that names no drop.
std::string_view DropBlock(HDROP drop);
// Frees the drop; its handle names nothing afterwards.
void FreeDrop(HDROP drop);

} // namespace user
