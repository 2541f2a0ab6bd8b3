// The few USER internals the file dialog needs: a handle for a toolkit
// dialog whose keyboard the toolkit keeps, a control of it that answers its
// text, the test observers, and the owner's window.  Everything commdlg asks
// of the window layer's inside is here and in user_bridge.cpp only.
#pragma once

#include "platform/user/user.h"

#include <functional>
#include <string>

class QWidget;

namespace commdlg_detail
{

// A handle for a dialog made by the toolkit: messages sent or posted to it
// go to proc.  Its key presses stay with the toolkit.
HWND AdoptDialog(HWND owner, WNDPROC proc);
// A control of such a dialog that answers WM_GETTEXT with text().
HWND AddTextControl(HWND dialog, int id, std::function<std::string()> text);
// True once EndDialog was called for the dialog; its result in *result.
bool DialogEnded(HWND dialog, int *result);
// Tells the layer's modal observers (the tests' hook) that it is shown.
void NoteDialogShown(HWND dialog, const std::string &title);
// The toolkit window behind a handle, or null.
QWidget *WindowWidget(HWND hwnd);
// Gives an owner that was disabled for a modal run the focus back.
void ReactivateOwner(HWND owner);

} // namespace commdlg_detail
