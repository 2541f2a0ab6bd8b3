// Window layer internals: the handle table and the toolkit objects behind
// each handle.  Only the layer's own files and its tests include this.
#pragma once

#include "platform/user/user.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QMenuBar;
class QAction;
class ListBoxWidget;

const MenuTemplate *FindMenuTemplate(LPCSTR name);
const AcceleratorTemplate *FindAcceleratorTemplate(LPCSTR name);

namespace layer
{

enum class WindowKind { Dialog, Static, Button, ListBox, Edit, MessageBox, Remote };

struct WindowRecord {
    HWND hwnd = 0;
    HWND parent = 0; // owner for top-level windows, dialog for controls
    int id = 0;
    WindowKind kind = WindowKind::Dialog;
    DWORD style = 0;
    std::string className;
    WNDPROC proc;
    bool destroyed = false;

    // Toolkit side.  For a dialog, widget is the top-level frame and client
    // the area the controls sit in; for a control both are the control.
    QPointer<QWidget> widget;
    QPointer<QWidget> client;
    ListBoxWidget *listBox = nullptr;
    QAbstractButton *button = nullptr;

    // Dialogs
    std::vector<HWND> controls; // template order
    HMENU menu = 0;
    bool acceptDrops = false;
    bool modalRunning = false;
    bool modalEnded = false;
    int modalResult = 0;
    int defaultButtonId = 0;

    // Message boxes: button id -> toolkit button
    std::map<int, QAbstractButton *> boxButtons;

    // Remote windows (another copy's main window)
    std::string remoteSocket;
};

using RecordPtr = std::shared_ptr<WindowRecord>;

// Handle table.  A record stays alive while anyone holds its pointer, so a
// window destroyed inside its own handler is never freed under it.
HWND AddRecord(RecordPtr record);
RecordPtr Record(HWND hwnd);                     // null for a bad or destroyed handle
RecordPtr RecordOfWidget(const QWidget *widget); // walks up the parents
void RemoveRecord(HWND hwnd);
std::vector<RecordPtr> AllRecords();

QWidget *WidgetOf(HWND hwnd);
void MapWidget(const QWidget *widget, HWND hwnd);
bool IsChildOf(HWND parent, HWND child);
// The dialog we last showed or gave the focus to.
void NoteActiveDialog(HWND dialog);
HWND LastActiveDialog();
// Brings a window's owner back to the front when the window goes.
void ActivateOwner(HWND owner);

// Default window procedures of the layer's own window kinds.
LRESULT ControlProc(HWND, UINT, WPARAM, LPARAM);

// Toolkit event → message bookkeeping.
void InstallInputRouter();
bool RedeliverKey(HWND hwnd, LPARAM lParam); // hands an unhandled key back to its widget
void NotifyModalShown(const RecordPtr &record, const std::string &text, const std::string &caption,
                      UINT style);

// Menus
QMenuBar *BuildMenuBar(HMENU menu, QWidget *frame, HWND owner);
QAction *MenuAction(HMENU menu, UINT id);

// Icons
QIcon IconFromResource(LPCSTR name);

// The class icon of a registered class, or an empty name.
std::string ClassIconName(const std::string &className);

// Remote-window access for FindWindow and BringWindowToTop.
HWND ConnectToPublishedWindow(LPCSTR className, LPCSTR caption);
bool RaiseRemoteWindow(const RecordPtr &record);
void RaiseLocalWindow(const RecordPtr &record);

} // namespace layer
