// Menus from resource tables, their check marks, and accelerator tables.
#include "platform/user/internal.h"

#include "platform/kernel/catalogue.h"

#include "platform/kernel/handle_table.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace user
{

namespace
{

// Turns menu templates into handles, a Qt menu bar and WM_COMMAND messages. LoadMenu copies the
// starting check and grey bits into items of its own; BuildMenuBar then makes the actions and ties
// each to its item by id. From there the item's state is the truth: CheckMenuItem and
// EnableMenuItem change it and ShowState carries it to the action. A chosen entry posts its
// command to the owner, while TranslateAccelerator sends one straight from a key message. Menus
// and accelerator tables live in handle tables shared by the whole file.
struct MenuItem {
    UINT id = 0;
    UINT state = 0; // MF_CHECKED, MF_GRAYED
    QPointer<QAction> action;
};

struct Menu {
    const MenuTemplate *tmpl = nullptr;
    std::vector<MenuItem> items;
};

kernel::HandleTable<std::unique_ptr<Menu>> menus;

Menu *FindMenu(HMENU h)
{
    std::unique_ptr<Menu> *m = menus.Find(h);
    return m ? m->get() : nullptr;
}

// Gives the first item with this id, or null for an unknown menu or id. The pointer is good only
// while the menu exists.
MenuItem *FindItem(HMENU h, UINT id)
{
    Menu *m = FindMenu(h);
    if (!m)
        return nullptr;
    for (MenuItem &item : m->items)
        if (item.id == id)
            return &item;
    return nullptr;
}

void ShowState(MenuItem &item)
{
    // No action exists before BuildMenuBar runs or once its bar is deleted (QPointer turns null).
    // The state is kept all the same, and BuildMenuBar shows it on a new action.
    if (!item.action)
        return;
    // Only a checked item shows a mark, as the program's menus expect.
    const bool checked = item.state & MF_CHECKED;
    item.action->setCheckable(checked);
    item.action->setChecked(checked);
    item.action->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
}

kernel::HandleTable<const AcceleratorTemplate *> accelerators;

// In a window made from a template, Alt+letter is the dialog's before it is
// the menu bar's: a control's mnemonic wins over a menu title with the same
// letter, which then stays reachable by Alt alone, F10 and the arrows.
class MenuBar : public QMenuBar
{
public:
    MenuBar(QWidget *frame, HWND owner) : QMenuBar(frame), owner_(owner) {}

protected:
    bool event(QEvent *e) override
    {
        // Returning true consumes the shortcut, so the menu bar never sees a letter that a control
        // has taken.
        if (e->type() == QEvent::Shortcut &&
            PressMnemonic(Record(owner_), static_cast<QShortcutEvent *>(e)->key()))
            return true;
        return QMenuBar::event(e);
    }

private:
    HWND owner_;
};

} // namespace

QMenuBar *BuildMenuBar(HMENU hmenu, QWidget *frame, HWND owner)
{
    Menu *m = FindMenu(hmenu);
    if (!m)
        return nullptr;
    auto *bar = new MenuBar(frame, owner);
    for (const MenuPopupTemplate &popup : m->tmpl->popups) {
        QMenu *menu = bar->addMenu(Utf8(kernel::Translate(popup.text)));
        for (const MenuItemTemplate &t : popup.items) {
            // This skips the same entries as LoadMenu does, so separators have no item and no
            // command.
            if (!t.text || (t.flags & MF_SEPARATOR)) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(Utf8(kernel::Translate(t.text)));
            MenuItem *item = FindItem(hmenu, t.id);
            if (item) {
                item->action = action;
                ShowState(*item);
            }
            const UINT id = t.id;
            // Qt flips a checkable action before it emits triggered, so ShowState puts the stored
            // mark back. The item is looked up afresh by handle and id because DestroyMenu may
            // have freed it while the bar lives on.
            QObject::connect(action, &QAction::triggered, [hmenu, id, owner] {
                // The program sets check marks itself; the toolkit must not.
                if (MenuItem *it = FindItem(hmenu, id))
                    ShowState(*it);
                // Posted, not sent, so the owner's handler runs from the message loop and not
                // inside Qt's event handling.
                PostMessage(owner, WM_COMMAND, static_cast<WORD>(id), 0);
            });
        }
    }
    return bar;
}

QAction *MenuAction(HMENU hmenu, UINT id)
{
    MenuItem *item = FindItem(hmenu, id);
    return item ? item->action.data() : nullptr;
}

bool OpenMenuBar(const RecordPtr &window)
{
    QMenuBar *bar = window && window->widget ? window->widget->findChild<QMenuBar *>() : nullptr;
    if (!bar || !bar->isVisible())
        return false;
    // Takes the first title that can be used, passing over hidden and disabled ones.
    for (QAction *action : bar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            bar->setActiveAction(action);
            return true;
        }
    }
    return false;
}

} // namespace user

using namespace user;

HMENU LoadMenu(LPCSTR name)
{
    const MenuTemplate *tmpl = nullptr;
    tmpl = FindMenuTemplate(name);
    if (!tmpl)
        return 0;
    auto menu = std::make_unique<Menu>();
    menu->tmpl = tmpl;
    // The list is filled only here and never grows later, so pointers from FindItem stay good
    // until DestroyMenu.
    for (const MenuPopupTemplate &popup : tmpl->popups)
        for (const MenuItemTemplate &t : popup.items)
            if (t.text && !(t.flags & MF_SEPARATOR))
                menu->items.push_back({t.id, t.flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED), {}});
    return menus.Add(std::move(menu));
}

int GetMenuString(HMENU hmenu, UINT item, LPSTR buffer, int size, UINT flags)
{
    Menu *m = FindMenu(hmenu);
    if (!m || !buffer || size <= 0)
        return 0;
    const char *text = nullptr;
    // A position counts the top-level titles; an id is looked for among the entries inside them.
    if (flags & MF_BYPOSITION) {
        if (item < m->tmpl->popups.size())
            text = m->tmpl->popups[item].text;
    } else {
        for (const MenuPopupTemplate &popup : m->tmpl->popups)
            for (const MenuItemTemplate &t : popup.items)
                if (t.text && !(t.flags & MF_SEPARATOR) && t.id == item)
                    text = t.text;
    }
    const std::string shown = text ? kernel::Translate(text) : "";
    // One byte is kept for the terminator: with size 5, "Options" becomes "Opti" and 4 is
    // returned. An item not found gives an empty string and 0.
    const std::size_t n = std::min(shown.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, shown.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL DestroyMenu(HMENU hmenu)
{
    if (!FindMenu(hmenu))
        return FALSE;
    menus.Remove(hmenu);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return r ? r->menu : 0;
}

UINT GetMenuState(HMENU hmenu, UINT id, UINT flags)
{
    if (flags & MF_BYPOSITION)
        return static_cast<UINT>(-1);
    MenuItem *item = FindItem(hmenu, id);
    // A plain item has state 0, so an unknown one must answer with all bits set.
    return item ? item->state : static_cast<UINT>(-1);
}

DWORD CheckMenuItem(HMENU hmenu, UINT id, UINT flags)
{
    MenuItem *item = (flags & MF_BYPOSITION) ? nullptr : FindItem(hmenu, id);
    if (!item)
        return static_cast<DWORD>(-1);
    const DWORD previous = item->state & MF_CHECKED;
    // Only the check bit is replaced: a checked, greyed item given flags without MF_CHECKED stays
    // greyed, and MF_CHECKED is returned as its previous state.
    item->state = (item->state & ~MF_CHECKED) | (flags & MF_CHECKED);
    ShowState(*item);
    return previous;
}

BOOL EnableMenuItem(HMENU hmenu, UINT id, UINT flags)
{
    MenuItem *item = (flags & MF_BYPOSITION) ? nullptr : FindItem(hmenu, id);
    if (!item)
        return -1;
    const BOOL previous = static_cast<BOOL>(item->state & (MF_GRAYED | MF_DISABLED));
    // The mirror of CheckMenuItem: the check mark survives, and flags with neither grey nor
    // disabled bit enable the item.
    item->state = (item->state & MF_CHECKED) | (flags & (MF_GRAYED | MF_DISABLED));
    ShowState(*item);
    return previous;
}

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name)
{
    const AcceleratorTemplate *t = FindAcceleratorTemplate(name);
    return t ? accelerators.Add(t) : 0;
}

int TranslateAccelerator(HWND hwnd, HACCEL haccel, MSG *msg)
{
    const AcceleratorTemplate *const *table = accelerators.Find(haccel);
    if (!msg || !table || !Record(hwnd))
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // Alt is read from the kind of message, not from the key state: a key pressed with Alt arrives
    // as WM_SYSKEYDOWN.
    const bool alt = msg->message == WM_SYSKEYDOWN;
    for (const AcceleratorEntry &e : (*table)->entries) {
        if (!(e.flags & FVIRTKEY) || e.key != msg->wParam)
            continue;
        // Modifiers must match exactly, so Ctrl+Shift+S does not fire an entry for Ctrl+S.
        if (bool(e.flags & FSHIFT) != shift || bool(e.flags & FCONTROL) != control ||
            bool(e.flags & FALT) != alt)
            continue;
        // Sent, so the handler has finished before this returns. The 1 in the high word of lParam
        // marks an accelerator; a menu choice posts 0 there.
        SendMessage(hwnd, WM_COMMAND, e.cmd, MAKELPARAM(0, 1));
        return 1;
    }
    return 0;
}
