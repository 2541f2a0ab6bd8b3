// USER internals: the window records and the toolkit objects behind each
// handle, and the calls its files make of one another.  Only USER.s own files
// include this; sibling pieces use seam.h.
#pragma once

#include "platform/user/user.h"

#include <QIcon>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QMenuBar;
class QAction;
class QKeySequence;
class QKeyEvent;
class ListBoxWidget;

const MenuTemplate *FindMenuTemplate(LPCSTR name);
const AcceleratorTemplate *FindAcceleratorTemplate(LPCSTR name);

namespace user
{

// Adopted: a toolkit window a sibling piece made (seam.h).
enum class WindowKind { Dialog, Static, Button, ListBox, Edit, MessageBox, Adopted };

struct WindowRecord {
    HWND hwnd = 0;
    HWND parent = 0; // owner for top-level windows, dialog for controls
    int id = 0;
    WindowKind kind = WindowKind::Dialog;
    DWORD style = 0;
    DWORD exStyle = 0; // WS_EX_ACCEPTFILES
    std::string className;
    // Null for none.  Boxed, so a procedure replaced while it runs stays
    // where it is until its call returns (SetProc).
    std::unique_ptr<WNDPROC> proc;
    bool destroyed = false;
    // Calls into the window under way (CallGuard), and what must outlive
    // them: the procedures replaced meanwhile, and the record itself once its
    // handle is removed.
    int callDepth = 0;
    std::vector<std::unique_ptr<WNDPROC>> replacedInCall;
    bool removedInCall = false;

    // Toolkit side.  For a dialog, widget is the top-level frame and client
    // the area the controls sit in; for a control both are the control.
    QPointer<QWidget> widget;
    QPointer<QWidget> client;
    ListBoxWidget *listBox = nullptr;
    QAbstractButton *button = nullptr;
    // A control without a text of its own: the static whose text names it.
    HWND label = 0;

    // Dialogs
    std::vector<HWND> controls; // template order
    HMENU menu = 0;
    bool modalRunning = false;
    bool modalEnded = false;
    int modalResult = 0;
    int defaultButtonId = 0;
    int helpButtonId = 0; // pressed by F1

    // Message boxes: button id -> toolkit button
    std::map<int, QAbstractButton *> boxButtons;
};

using RecordPtr = std::shared_ptr<WindowRecord>;

// Handle table.  A record stays alive while anyone holds its pointer or a
// call of its procedure is under way, so a window destroyed inside its own
// handler is never freed under it.
HWND AddRecord(RecordPtr record);
RecordPtr Record(HWND hwnd);                     // null for a bad or destroyed handle
WindowRecord *FindRecord(HWND hwnd);             // the same, with no counted copy
RecordPtr RecordOfWidget(const QWidget *widget); // walks up the parents
void RemoveRecord(HWND hwnd);
std::vector<RecordPtr> AllRecords();
void SetProc(WindowRecord &record, WNDPROC proc); // an empty one for none

// Marks a call into a window for the time of a message: a message costs one
// lookup and no counted copy, and what the handler removes or replaces of
// its own window waits until the outermost call returns.
class CallGuard
{
public:
    explicit CallGuard(WindowRecord &record) : record_(record) { ++record_.callDepth; }
    ~CallGuard()
    {
        if (--record_.callDepth == 0 && (record_.removedInCall || !record_.replacedInCall.empty()))
            EndOfCalls(record_);
    }
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

private:
    static void EndOfCalls(WindowRecord &record); // may free the record
    WindowRecord &record_;
};

QWidget *WidgetOf(HWND hwnd);
void MapWidget(const QWidget *widget, HWND hwnd);
bool IsChildOf(HWND parent, HWND child);
// The dialog we last showed or gave the focus to.
void NoteActiveDialog(HWND dialog);
HWND LastActiveDialog();
// Brings a window's owner back to the front when the window goes.
void ActivateOwner(HWND owner);
// Makes a top-level widget transient for the owner's window (modal.cpp).
void MakeTransientFor(QWidget *window, HWND owner);

// Controls (controls.cpp): made from their template entries, with their
// default window procedure and the text messages dialogs share.
RecordPtr MakeControl(const ControlTemplate &c, const RecordPtr &dialog, QWidget *client,
                      const QSizeF &base);
void BindMnemonicLabels(const RecordPtr &dialog); // a "&" static labels the control after it
// A list box or an edit field is known by the name of the static that labels
// it, and keeps it as the static's text changes.
void NameControlsByLabels(const RecordPtr &dialog);
// Alt+letter in a template window: the control whose mnemonic it is is
// pressed (a label focuses the control it labels); several with one letter
// take the focus in turn.  False when no control of the dialog has it.
bool PressMnemonic(const RecordPtr &dialog, const QKeySequence &key);
LRESULT ControlProc(WindowRecord &control, UINT, WPARAM, LPARAM);
// DefWindowProc and DefDlgProc for a record looked up already.
LRESULT DefaultWindowProc(WindowRecord &window, UINT, WPARAM, LPARAM);
LRESULT DefaultDialogProc(WindowRecord &dialog, UINT, WPARAM, LPARAM);
// answer's for the window's record, under a CallGuard; 0 for a bad handle.
using RecordProc = LRESULT (*)(WindowRecord &, UINT, WPARAM, LPARAM);
LRESULT AnswerOfRecord(HWND hwnd, RecordProc answer, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, alike for every kind; 0 for others.
LRESULT TextMessage(const WindowRecord &r, UINT msg, WPARAM wParam, LPARAM lParam);
QString WidgetText(const WindowRecord &r);
// What a static, or a list box's entry `index`, draws now (the middle of a
// text too wide elided), and its tooltip (the whole text, where elided).
std::string ShownText(const RecordPtr &control, int index);
std::string ToolTipText(const RecordPtr &control, int index);
// Copies text as UTF-8 into buffer, cut to size - 1 bytes; *length gets the count.
void CopyOut(const QString &text, LPSTR buffer, WPARAM size, LRESULT *length);
QString Utf8(const char *s); // null reads as empty

// Dialog units (dialog.cpp): a font's base units, in pixels; a dialog unit is
// a quarter of the width and an eighth of the height.
QSizeF BaseUnits(const QFont &font);
QRect UnitsToPixels(const QSizeF &base, int x, int y, int cx, int cy);

// Start-up (queue.cpp): starts a deferred window system now; false when there
// is none and no display to start it on.
bool EnsureWindowSystem();

// A blocking wait (blocking_wait.cpp): true, once, for a Ctrl+Break among the
// input it holds back; the key is taken.
bool TakeHeldBreakKey();

// Input (input.cpp): toolkit key events become key messages.
void InstallInputRouter();
bool RedeliverKey(HWND hwnd, LPARAM lParam); // hands an unhandled key back to its widget
void NoteKeyState(const MSG *msg);           // a key message taken from the queue sets GetKeyState
HWND KeyTargetNow(const MSG &msg);           // where a queued key message goes when it is taken
// The keys down now pressed something in another window: the modal window
// opening takes none of their repeats or releases (a Return that pressed the
// button that opened a box, held, would answer the box).
void SetAsideKeysDown();
// The virtual-key table, read both ways; 0 for a key it does not know.
WORD VirtualKeyOf(int toolkitKey, Qt::KeyboardModifiers modifiers);
// The same for a key event as the window system gives it.
WORD VirtualKeyOfEvent(const QKeyEvent *event);
int ToolkitKeyOf(WORD vk);

// Menus
QMenuBar *BuildMenuBar(HMENU menu, QWidget *frame, HWND owner);
QAction *MenuAction(HMENU menu, UINT id);
// Opens the first menu of a window's menu bar, as F10 does; false without one.
bool OpenMenuBar(const RecordPtr &window);

// Icons
QIcon IconFromResource(LPCSTR name);
// Gives a window its class icon once the first window is on the screen.
void GiveClassIcon(QWidget *frame, const QIcon &icon);

// Work that need not delay the first window's mapping (first_expose.cpp):
// run from the event loop after a top-level window is first exposed, or
// shown minimized; at once after that, or without a toolkit.
void AfterFirstExpose(std::function<void()> work);

// The class icon of a registered class, or an empty name.
std::string ClassIconName(const std::string &className);

// Adopted windows (seam.cpp): their part of DefWindowProc.
LRESULT AdoptedWindowProc(WindowRecord &window, UINT msg, WPARAM wParam, LPARAM lParam);

// Drops (seam.cpp): a drop block of these names, under a new handle.
HDROP MakeDrop(const std::vector<std::string> &names);
// The local file names of a text/uri-list, percent-escapes decoded to bytes.
std::vector<std::string> LocalNamesOfUriList(std::string_view uriList);

} // namespace user
