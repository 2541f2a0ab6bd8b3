// USER's test seams: tests answer message boxes and modal dialogs, and act as
// a user would, through these.  The real widgets are made and shown; the
// calls press their buttons.  Program code never includes this header.
#pragma once

#include "platform/user/user.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct ModalEvent {
    enum Kind { MessageBoxShown, DialogShown } kind;
    HWND hwnd; // the box or dialog; PressButton takes it
    HWND owner;
    std::string text; // message box text, or the dialog caption
    std::string caption;
    UINT style;
};
using ModalHook = std::function<void(const ModalEvent &)>;
void SetModalHook(ModalHook hook);
// Presses the button with this id (IDOK, IDYES, ...) of a box or dialog as a
// user would.  Returns false when there is no such button.
bool PressButton(HWND window, int id);
// Chooses a menu command as a user would.
bool ChooseMenuCommand(HWND window, UINT id);
// Sends a key press to a window or control as the keyboard would.
void TypeKey(HWND window, WORD vk, bool shift = false, bool control = false);
// Double-clicks or selects an entry of a list box as a user would.
void UserSelectListEntry(HWND listBox, int index);
void UserDoubleClickListEntry(HWND listBox, int index);
// What a static or list box entry shows now (a text too wide has its middle
// elided) and its tooltip, empty where the whole text is shown.  For a
// static, index is ignored.
std::string ShownTextForTest(HWND control, int index = -1);
std::string ToolTipForTest(HWND control, int index = -1);
// A template window's controls in template order, and the widget they sit in
// (null for a bad handle).
std::vector<HWND> ControlsForTest(HWND dialog);
QWidget *ClientAreaForTest(HWND dialog);
// The name assistive technology reads for a window or control.
std::string AccessibleNameForTest(HWND window);
// Empties the queue: every message waiting is dispatched.  For tests.
void DispatchPendingMessages();
// Makes a drop of these names, as a drop from a file manager would; 0 when no
// handle is free.  DragFinish frees it.
HDROP MakeDropHandle(const char *const *paths, unsigned count);
// Starts over as if no window had been exposed yet: work handed to
// AfterFirstExpose waits again for the next expose.
void ForgetFirstExposeForTest();

namespace user
{
class ListEntries;
// How many entries a list box's blocks have room for.
std::size_t RoomForTest(const ListEntries &entries);
} // namespace user
