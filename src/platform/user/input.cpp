// Keyboard and mouse input: toolkit key events become key messages, the
// virtual-key table, the key state and the wait cursor.
#include "platform/user/internal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>
#include <set>

namespace user
{

namespace
{

// Key events taken from the toolkit, kept so an unhandled key can be handed
// back to its widget.  The serial rides in the upper half of lParam.
struct SavedKey {
    DWORD serial = 0;
    std::unique_ptr<QKeyEvent> event;
    // The window whose focus the key went to; null for a key sent straight
    // to a control.
    QPointer<QWidget> window;
};
constexpr std::size_t kSavedKeyCount = 256;
SavedKey savedKeys[kSavedKeyCount];
DWORD nextKeySerial = 1;
bool redelivering = false;
Qt::KeyboardModifiers lastKeyModifiers;
bool hourglassShown = false;
// The keys down now, by toolkit key; a mnemonic's press comes only as the
// shortcut override it asks for first.  Those down when a modal window
// opened pressed something in another window: none of their repeats or
// releases is the new window's, up to the release.
std::set<int> keysDown;
std::set<int> keysOfAnEarlierWindow;
// The one virtual-key table, read both ways.  Letters, digits and function
// keys run in order on both sides and are not listed.  Where a virtual key
// has several toolkit keys, the first is the one it is typed as.
struct KeyPair {
    int toolkit;
    WORD vk;
};
constexpr KeyPair kKeyTable[] = {
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Tab, VK_TAB},        {Qt::Key_Backtab, VK_TAB},   {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Up, VK_UP},         {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_End, VK_END},       {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},       {Qt::Key_Cancel, VK_CANCEL}, {Qt::Key_Pause, VK_PAUSE},
};

// The window whose messages a key given to the widget becomes; null where
// the toolkit keeps the key: menus and message boxes keep the toolkit's own
// keyboard handling.
RecordPtr KeyWindowOf(const QWidget *widget)
{
    if (qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget))
        return nullptr;
    RecordPtr rec = RecordOfWidget(widget);
    if (!rec || rec->kind == WindowKind::MessageBox || rec->destroyed)
        return nullptr;
    return rec;
}

// Modifiers press nothing by themselves.
bool IsModifier(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
}

// Notes a key going down or up; true for a repeat or the release of a key
// that was down when a modal run began, which nothing is to take.
bool IsOfAnEarlierWindow(QKeyEvent *e)
{
    const int key = e->key();
    if (IsModifier(key))
        return false;
    const bool press = e->type() != QEvent::KeyRelease;
    if (!e->isAutoRepeat()) {
        if (press)
            keysDown.insert(key);
        else
            keysDown.erase(key);
    }
    if (!keysOfAnEarlierWindow.count(key))
        return false;
    // A press that is no repeat: the release went where we did not see it.
    if (press && !e->isAutoRepeat()) {
        keysOfAnEarlierWindow.erase(key);
        return false;
    }
    if (!press && !e->isAutoRepeat())
        keysOfAnEarlierWindow.erase(key);
    // Accepted, an override keeps the key from any shortcut.
    e->accept();
    return true;
}

// The widget the toolkit gives a window's keys to.
QWidget *KeyFocusOf(QWidget *window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// Routes key presses on our windows into the queue and keeps the wait cursor
// until the mouse moves.
class InputRouter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return !redelivering && IsOfAnEarlierWindow(static_cast<QKeyEvent *>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!redelivering && IsOfAnEarlierWindow(static_cast<QKeyEvent *>(event)))
                return true;
            return RouteKey(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseMove:
            if (hourglassShown) {
                hourglassShown = false;
                while (QApplication::overrideCursor())
                    QApplication::restoreOverrideCursor();
            }
            return false;
        default:
            return false;
        }
    }

private:
    static bool RouteKey(QObject *watched, QKeyEvent *e)
    {
        if (redelivering || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        RecordPtr rec = KeyWindowOf(widget);
        if (!rec)
            return false;
        const WORD vk = VirtualKeyOfEvent(e);
        const bool alt = e->modifiers() & Qt::AltModifier;
        const bool press = e->type() == QEvent::KeyPress;
        const UINT message =
            press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        const DWORD serial = nextKeySerial++;
        SavedKey &slot = savedKeys[serial % kSavedKeyCount];
        slot.serial = serial;
        slot.event.reset(e->clone());
        QWidget *window = widget->window();
        slot.window = widget == KeyFocusOf(window) ? window : nullptr;
        DWORD flags = (e->isAutoRepeat() ? 0x4000 : 0) | (press ? 0 : 0xC000) | (alt ? 0x2000 : 0);
        LPARAM lParam = static_cast<LPARAM>(MAKELONG(1, static_cast<WORD>(flags))) |
                        (static_cast<LPARAM>(serial) << 32);
        PostMessage(rec->hwnd, message, vk, lParam);
        return true;
    }
};

InputRouter *router = nullptr;

} // namespace

void InstallInputRouter()
{
    if (router)
        return;
    router = new InputRouter;
    qApp->installEventFilter(router);
}

void SetAsideKeysDown()
{
    keysOfAnEarlierWindow.insert(keysDown.begin(), keysDown.end());
}

void NoteKeyState(const MSG *msg)
{
    if (msg->message < WM_KEYDOWN || msg->message > WM_SYSKEYUP)
        return;
    const DWORD serial = static_cast<DWORD>(static_cast<std::uint64_t>(msg->lParam) >> 32);
    const SavedKey &slot = savedKeys[serial % kSavedKeyCount];
    if (slot.serial == serial && slot.event)
        lastKeyModifiers = slot.event->modifiers();
}

WORD VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<WORD>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<WORD>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
    // Ctrl+Break comes as Ctrl+Pause from most keyboards.
    if (key == Qt::Key_Pause && (modifiers & Qt::ControlModifier))
        return VK_CANCEL;
    for (const KeyPair &pair : kKeyTable)
        if (pair.toolkit == key)
            return pair.vk;
    return 0;
}

WORD VirtualKeyOfEvent(const QKeyEvent *event)
{
    // Ctrl+Pause comes from an X keyboard as its own key, Break, which the
    // toolkit does not name: only the window system's key code tells it.
    constexpr quint32 kXBreakKey = 0xff6b;
    if (event->nativeVirtualKey() == kXBreakKey)
        return VK_CANCEL;
    return VirtualKeyOf(event->key(), event->modifiers());
}

int ToolkitKeyOf(WORD vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyPair &pair : kKeyTable)
        if (pair.vk == vk)
            return pair.toolkit;
    return 0;
}

HWND KeyTargetNow(const MSG &msg)
{
    if (msg.message < WM_KEYDOWN || msg.message > WM_SYSKEYUP)
        return msg.hwnd;
    const DWORD serial = static_cast<DWORD>(static_cast<std::uint64_t>(msg.lParam) >> 32);
    const SavedKey &slot = savedKeys[serial % kSavedKeyCount];
    if (serial == 0 || slot.serial != serial || !slot.window)
        return msg.hwnd;
    // The toolkit may hand over several keys before the program reads the
    // first, all to the focus as it was then.  Typed ahead, a key goes where
    // the keys before it left the focus.
    const RecordPtr rec = KeyWindowOf(KeyFocusOf(slot.window));
    return rec ? rec->hwnd : msg.hwnd;
}

bool RedeliverKey(HWND hwnd, LPARAM lParam)
{
    const DWORD serial = static_cast<DWORD>(static_cast<std::uint64_t>(lParam) >> 32);
    SavedKey &slot = savedKeys[serial % kSavedKeyCount];
    QWidget *w = WidgetOf(hwnd);
    if (!w || serial == 0 || slot.serial != serial || !slot.event)
        return false;
    std::unique_ptr<QKeyEvent> e(slot.event->clone());
    redelivering = true;
    QCoreApplication::sendEvent(w, e.get());
    redelivering = false;
    return true;
}

} // namespace user

using namespace user;

short GetKeyState(int vk)
{
    Qt::KeyboardModifiers m = lastKeyModifiers;
    bool down = false;
    switch (vk) {
    case VK_SHIFT:
        down = m & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        down = m & Qt::ControlModifier;
        break;
    case VK_MENU:
        down = m & Qt::AltModifier;
        break;
    default:
        break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    if (name == IDC_WAIT)
        return 2;
    return 1;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR old = hourglassShown ? 2 : 1;
    if (cursor == 2 && !hourglassShown && qApp) {
        hourglassShown = true;
        // The wait cursor is a theme's animation of many pictures: a window
        // not yet on the screen shows it once it is.
        AfterFirstExpose([] {
            if (hourglassShown && !QApplication::overrideCursor())
                QApplication::setOverrideCursor(Qt::WaitCursor);
        });
    } else if (cursor != 2 && hourglassShown) {
        hourglassShown = false;
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    return old;
}
