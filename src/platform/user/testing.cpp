// What a test does as a user would: answer modal windows, press buttons,
// choose menu commands, type keys, pick list entries.
#include "platform/user/testing.h"

#include "platform/user/internal.h"
#include "platform/user/list_entries.h"
#include "platform/user/listbox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

using namespace user;

// A message box keeps its buttons in its own map by id; for other windows the button is looked up
// as a control with GetDlgItem.
bool PressButton(HWND window, int id)
{
    RecordPtr rec = Record(window);
    if (!rec)
        return false;
    if (rec->kind == WindowKind::MessageBox) {
        auto it = rec->boxButtons.find(id);
        if (it == rec->boxButtons.end())
            return false;
        it->second->click();
        return true;
    }
    RecordPtr ctl = Record(GetDlgItem(window, id));
    // Qt's click() does nothing on a disabled button, so the test is told false instead.
    if (!ctl || !ctl->button || !ctl->button->isEnabled())
        return false;
    ctl->button->click();
    return true;
}

// As with buttons, a disabled item answers false, since trigger() would do nothing.
bool ChooseMenuCommand(HWND window, UINT id)
{
    QAction *action = MenuAction(GetMenu(window), id);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// The events go straight to the window's own widget, whichever widget has the focus.
void TypeKey(HWND window, WORD vk, bool shift, bool control)
{
    QWidget *w = WidgetOf(window);
    if (!w)
        return;
    int key = ToolkitKeyOf(vk);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    if (vk == VK_TAB && shift)
        key = Qt::Key_Backtab;
    // Ctrl+Break is typed as most keyboards send it.
    if (vk == VK_CANCEL) {
        key = Qt::Key_Pause;
        control = true;
    }
    // Letters and digits have the same codes in both key sets, so vk can stand for itself where
    // there is no mapping.
    if (key == 0)
        key = vk;
    Qt::KeyboardModifiers mods;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (control)
        mods |= Qt::ControlModifier;
    // Only letters carry text: 'A' is 65, so without Shift it becomes 97, "a". With Ctrl held the
    // text is empty.
    QString text =
        (vk >= 'A' && vk <= 'Z' && !control) ? QString(QChar(shift ? vk : vk + 32)) : QString();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    // sendEvent delivers before it returns and does not take ownership, so events on the stack
    // will do, and the press is handled before the release.
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

void UserSelectListEntry(HWND listBox, int index)
{
    RecordPtr rec = Record(listBox);
    if (rec && rec->listBox)
        rec->listBox->UserSelect(index);
}

void UserDoubleClickListEntry(HWND listBox, int index)
{
    RecordPtr rec = Record(listBox);
    if (rec && rec->listBox)
        rec->listBox->UserDoubleClick(index);
}

std::string ShownTextForTest(HWND control, int index)
{
    RecordPtr rec = Record(control);
    return rec ? ShownText(rec, index) : std::string();
}

// An empty answer can mean a bad handle as well as no tooltip.
std::string ToolTipForTest(HWND control, int index)
{
    RecordPtr rec = Record(control);
    return rec ? ToolTipText(rec, index) : std::string();
}

std::string AccessibleNameForTest(HWND window)
{
    QWidget *w = WidgetOf(window);
    QAccessibleInterface *access = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return access ? access->text(QAccessible::Name).toStdString() : std::string();
}

void DispatchPendingMessages()
{
    MSG msg;
    // Messages that handlers post meanwhile are dispatched too. WM_QUIT is taken off the queue and
    // ends the loop, leaving what follows it waiting; IsQuitRequested still reports the quit.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

HDROP MakeDropHandle(const char *const *paths, unsigned count)
{
    std::vector<std::string> names;
    // Null entries are skipped, and a null array makes a drop with no names whatever count says.
    for (unsigned i = 0; i < count; ++i)
        if (paths && paths[i])
            names.emplace_back(paths[i]);
    return user::MakeDrop(names);
}

// The list is a copy, so a test may walk it while controls come and go.
std::vector<HWND> ControlsForTest(HWND dialog)
{
    const RecordPtr rec = Record(dialog);
    return rec ? rec->controls : std::vector<HWND>();
}

QWidget *ClientAreaForTest(HWND dialog)
{
    const RecordPtr rec = Record(dialog);
    return rec ? rec->client.data() : nullptr;
}

std::size_t user::RoomForTest(const ListEntries &entries)
{
    std::size_t room = 0;
    // Capacity is summed, not size: two blocks with room for 4 and 8 give 12, however few entries
    // they hold.
    for (const ListEntries::Block &block : entries.blocks_)
        room += block.capacity();
    return room;
}
