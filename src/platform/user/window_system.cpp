// The handle table, the message queue and the routing of toolkit input into
// messages.  Every handler of the program runs from DispatchMessage or
// SendMessage, never from inside a toolkit event handler: toolkit events only
// post messages.  So any loop that takes messages runs every handler.
#include "platform/user/window_system.h"

#include "platform/kernel/kernel.h"
#include "platform/user/listbox.h"
#include "platform/user/signals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace layer
{

namespace
{

// Turns Qt key input into queued messages and delivers them to window procedures. An
// application-wide event filter saves each key event it routes under a serial and posts a message
// carrying that serial. PeekMessage and GetMessage let Qt run, then take from the queue, and
// DispatchMessage calls the procedure, which can return an unused key through RedeliverKey.
// Quitting is held in flags beside the queue and reported once no matching message is waiting.
// StartWindowSystem has to come first, since routing and waiting need the application object. The
// queue has a mutex; the record table has no lock of its own.
std::vector<RecordPtr> records(1); // handle 0 is never given out
// Released handles, oldest first. AddRecord turns to them once the table has reached its full
// size.
std::deque<HWND> freeHandles;
std::unordered_map<const QWidget *, HWND> widgetHandles;

std::mutex queueMutex;
std::deque<MSG> queue;
// The request and its delivery are kept apart: quitPosted stays set after a pump has seen the
// quit, while quitDelivered stops PeekMessage from reporting it again.
std::atomic<bool> quitPosted{false};
std::atomic<bool> quitDelivered{false};
int quitCode = 0;

// The same object as the router. An event posted to it ends a wait inside Qt's event loop.
QObject *waker = nullptr;
constexpr QEvent::Type WakeEvent = QEvent::Type(QEvent::User + 1);

ModalHook modalHook;

// Key events taken from the toolkit, kept so an unhandled key can be handed
// back to its widget.  The serial rides in the upper half of lParam.
struct SavedKey {
    // Serial 0 marks a slot that was never filled; real serials start at 1.
    DWORD serial = 0;
    std::unique_ptr<QKeyEvent> event;
};
// The slots form a ring. Key 300 goes to slot 300 % 256 = 44 and replaces key 44, so a reader has
// to compare the serial before using a slot.
constexpr std::size_t SavedKeyCount = 256;
SavedKey savedKeys[SavedKeyCount];
DWORD nextKeySerial = 1;
// Set while RedeliverKey sends a key, so that the filter lets it through instead of posting it
// again without end.
bool redelivering = false;
Qt::KeyboardModifiers lastKeyModifiers;
bool hourglassShown = false;

DWORD TickCount()
{
    // The low 32 bits of the millisecond clock wrap after about 49.7 days, so a single value means
    // little; compare differences.
    return static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
}

void Wake()
{
    // Qt allows postEvent from other threads, so a message posted there can wake the loop too.
    // Before the router is installed this does nothing.
    if (waker)
        QCoreApplication::postEvent(waker, new QEvent(WakeEvent));
}

// Letters give the capital's code whatever the shift state: Key_C becomes 'A' + 2 = 'C'. A key
// without a mapping gives 0 and is still posted.
WORD VirtualKey(const QKeyEvent *e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<WORD>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<WORD>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. Here it is plain Tab, and a handler asks
    // GetKeyState for the shift.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Cancel:
        return VK_CANCEL;
    case Qt::Key_Pause:
        // Ctrl+Pause is the Break key, which CheckBreakKey looks for as VK_CANCEL.
        return (e->modifiers() & Qt::ControlModifier) ? VK_CANCEL : 0x13;
    default:
        return 0;
    }
}

// Routes key presses on our windows into the queue and keeps the wait cursor
// until the mouse moves.
class InputRouter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return RouteKey(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseMove:
            if (hourglassShown) {
                hourglassShown = false;
                // Qt keeps override cursors on a stack, so they are popped until none is left.
                while (QApplication::overrideCursor())
                    QApplication::restoreOverrideCursor();
            }
            return false;
        default:
            return false;
        }
    }

    bool event(QEvent *e) override
    {
        if (e->type() == WakeEvent)
            return true;
        return QObject::event(e);
    }

private:
    static bool RouteKey(QObject *watched, QKeyEvent *e)
    {
        // Qt can offer a key to a window object before the widget. Such objects are passed over,
        // so the key is routed once, at its widget.
        if (redelivering || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Menus and message boxes keep the toolkit's own keyboard handling.
        if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
            return false;
        RecordPtr rec = RecordOfWidget(widget);
        if (!rec || rec->kind == WindowKind::MessageBox || rec->destroyed)
            return false;
        const WORD vk = VirtualKey(e);
        const bool alt = e->modifiers() & Qt::AltModifier;
        const bool press = e->type() == QEvent::KeyPress;
        const UINT message =
            press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        const DWORD serial = nextKeySerial++;
        SavedKey &slot = savedKeys[serial % SavedKeyCount];
        slot.serial = serial;
        // The event belongs to Qt and does not outlive this call, so a copy is kept.
        slot.event.reset(e->clone());
        // Auto-repeat, release and Alt each set their own bits. Releasing a key with Alt held
        // gives 0xC000 | 0x2000 = 0xE000, and with repeat count 1 the low half is 0xE0000001.
        // MAKELONG is unsigned, so its top bit does not spill into the serial: serial 5 gives
        // 0x5E0000001.
        DWORD flags = (e->isAutoRepeat() ? 0x4000 : 0) | (press ? 0 : 0xC000) | (alt ? 0x2000 : 0);
        LPARAM lParam = static_cast<LPARAM>(MAKELONG(1, static_cast<WORD>(flags))) |
                        (static_cast<LPARAM>(serial) << 32);
        PostMessage(rec->hwnd, message, vk, lParam);
        // Returning true keeps the key from the widget. It gets there only if the handler hands it
        // back.
        return true;
    }
};

InputRouter *router = nullptr;

} // namespace

HWND AddRecord(RecordPtr record)
{
    HWND h = 0;
    // Handles come back into use only after many others, so a stale one
    // rarely names a new window.
    if (records.size() < 0xFFFF) {
        // Slot 0 is taken, so the first handle is 1. New handles run up to 0xFFFE; after that the
        // one released longest ago is reused, and with none released the call fails with 0.
        h = static_cast<HWND>(records.size());
        records.push_back(record);
    } else if (!freeHandles.empty()) {
        h = freeHandles.front();
        freeHandles.pop_front();
        records[h] = record;
    } else {
        return 0;
    }
    record->hwnd = h;
    if (record->widget)
        widgetHandles[record->widget.data()] = h;
    return h;
}

RecordPtr Record(HWND hwnd)
{
    // Any number may come in as a handle, so the range is tested before the table is indexed.
    if (hwnd == 0 || hwnd >= records.size())
        return nullptr;
    const RecordPtr &r = records[hwnd];
    if (!r || r->destroyed)
        return nullptr;
    return r;
}

RecordPtr RecordOfWidget(const QWidget *widget)
{
    // The first mapped widget on the way up decides, even if its record is already destroyed and
    // the answer is null.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        auto it = widgetHandles.find(w);
        if (it != widgetHandles.end())
            return Record(it->second);
    }
    return nullptr;
}

void RemoveRecord(HWND hwnd)
{
    // The test for an empty slot also stops a second removal, which would put the handle on the
    // free list twice and later give it to two windows.
    if (hwnd == 0 || hwnd >= records.size() || !records[hwnd])
        return;
    for (auto it = widgetHandles.begin(); it != widgetHandles.end();) {
        if (it->second == hwnd)
            it = widgetHandles.erase(it);
        else
            ++it;
    }
    // This drops the table's reference alone; a caller still holding the record can go on using
    // it.
    records[hwnd].reset();
    freeHandles.push_back(hwnd);
}

std::vector<RecordPtr> AllRecords()
{
    std::vector<RecordPtr> out;
    for (auto &r : records)
        if (r && !r->destroyed)
            out.push_back(r);
    return out;
}

QWidget *WidgetOf(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return r ? r->widget.data() : nullptr;
}

bool IsChildOf(HWND parent, HWND child)
{
    RecordPtr r = Record(child);
    // TakeFromQueue relies on this: a filter on a dialog lets in messages for its controls, but
    // not those for dialogs it owns.
    return r && r->kind != WindowKind::Dialog && r->kind != WindowKind::MessageBox &&
           r->parent == parent;
}

void MapWidget(const QWidget *widget, HWND hwnd)
{
    widgetHandles[widget] = hwnd;
}

namespace
{
HWND lastActiveDialog = 0;
}

void NoteActiveDialog(HWND dialog)
{
    lastActiveDialog = dialog;
}
HWND LastActiveDialog()
{
    return lastActiveDialog;
}

void InstallInputRouter()
{
    // A second filter would do the routing twice, so later calls do nothing. The application
    // object has to exist by now.
    if (router)
        return;
    router = new InputRouter;
    waker = router;
    qApp->installEventFilter(router);
}

bool RedeliverKey(HWND hwnd, LPARAM lParam)
{
    // The cast to unsigned keeps a set top bit from being smeared over the serial by the shift.
    const DWORD serial = static_cast<DWORD>(static_cast<std::uint64_t>(lParam) >> 32);
    SavedKey &slot = savedKeys[serial % SavedKeyCount];
    QWidget *w = WidgetOf(hwnd);
    // A key is refused when its slot has been reused, which happens 256 keys later, or when the
    // message never came from the router and so carries serial 0.
    if (!w || serial == 0 || slot.serial != serial || !slot.event)
        return false;
    // Delivery can change an event's accepted flag, so a copy is sent and the saved event stays as
    // it was.
    std::unique_ptr<QKeyEvent> e(slot.event->clone());
    redelivering = true;
    QCoreApplication::sendEvent(w, e.get());
    redelivering = false;
    // True means the key was delivered, not that the widget made use of it.
    return true;
}

void NotifyModalShown(const RecordPtr &record, const std::string &text, const std::string &caption,
                      UINT style)
{
    if (!modalHook)
        return;
    ModalEvent ev{record->kind == WindowKind::MessageBox ? ModalEvent::MessageBoxShown
                                                         : ModalEvent::DialogShown,
                  record->hwnd,
                  record->parent,
                  text,
                  caption,
                  style};
    ModalHook hook = modalHook; // the hook may replace itself
    hook(ev);
}

} // namespace layer

using namespace layer;

// ---------------------------------------------------------------------------

bool StartWindowSystem(int &argc, char **argv)
{
    if (qApp)
        return true;
    // Checked up front because Qt aborts the process when it can't open a display. QT_QPA_PLATFORM
    // counts too, since it can name a platform that needs none.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "sonabar: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "to run without one use xvfb-run\n");
        return false;
    }
    QCoreApplication::setApplicationName("Sonabar");
    // QApplication keeps using argc and argv, so the caller's variables have to live as long as it
    // does.
    auto *app = new QApplication(argc, argv);
    // Closing or hiding the last window must not end Qt's loop; the program ends through
    // PostQuitMessage.
    app->setQuitOnLastWindowClosed(false);
    InstallInputRouter();
    CatchTerminationSignals();
    return true;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        // The inner block releases the lock before Wake. The handle isn't checked here: a message
        // for a window that is gone by dispatch time is dropped in SendMessage.
        std::lock_guard<std::mutex> lock(queueMutex);
        MSG m;
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = TickCount();
        queue.push_back(m);
    }
    Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // The code is stored before the flag, so whoever sees the flag finds the code in place.
    // Clearing quitDelivered lets a repeated request be reported anew.
    quitCode = exitCode;
    quitPosted = true;
    quitDelivered = false;
    Wake();
}

BOOL IsQuitRequested()
{
    return quitPosted ? TRUE : FALSE;
}

namespace
{

bool InRange(UINT message, UINT first, UINT last)
{
    // Two zeros mean no filter; otherwise both ends belong to the range.
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool TakeFromQueue(MSG *msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        // The oldest matching message is taken, and those passed over keep their place. The lock
        // is held during IsChildOf, so that function must not post or take messages.
        if ((hwnd == 0 || it->hwnd == hwnd || IsChildOf(hwnd, it->hwnd)) &&
            InRange(it->message, first, last)) {
            *msg = *it;
            if (remove)
                queue.erase(it);
            return true;
        }
    }
    return false;
}

void NoteKeyState(const MSG *msg)
{
    // The range holds key messages that other code may have posted without a serial. Their serial
    // 0 can match an unused slot, which is why the event is tested as well.
    if (msg->message < WM_KEYDOWN || msg->message > WM_SYSKEYUP)
        return;
    const DWORD serial = static_cast<DWORD>(static_cast<std::uint64_t>(msg->lParam) >> 32);
    const SavedKey &slot = savedKeys[serial % SavedKeyCount];
    // If the slot has been reused the last known modifiers stay in force.
    if (slot.serial == serial && slot.event)
        lastKeyModifiers = slot.event->modifiers();
}

bool QuitMessage(MSG *msg)
{
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quitCode);
    return true;
}

} // namespace

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    // Qt runs first without waiting, so that input which has already arrived is in the queue
    // before the search.
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (TakeFromQueue(msg, hwnd, first, last, flags & PM_REMOVE)) {
        NoteKeyState(msg);
        return TRUE;
    }
    // A pump sees the quit request once; the request itself stays, so the
    // loop that owns the program still ends (IsQuitRequested).
    if (quitPosted && !quitDelivered && InRange(WM_QUIT, first, last)) {
        // Just looking leaves the quit undelivered, so the next call reports it again.
        if (flags & PM_REMOVE)
            quitDelivered = true;
        return QuitMessage(msg) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    for (;;) {
        if (TakeFromQueue(msg, hwnd, first, last, true)) {
            NoteKeyState(msg);
            return TRUE;
        }
        // The quit comes after matching queued messages, so work posted earlier is still done.
        // Unlike PeekMessage, this ignores the message range and ends every later call as well
        // once the queue has no match.
        if (quitPosted) {
            quitDelivered = true;
            QuitMessage(msg);
            return FALSE;
        }
        if (!qApp)
            return FALSE;
        // Sleeps until Qt has an event. A message posted meanwhile ends the sleep through Wake,
        // and the queue is searched again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

BOOL CheckBreakKey()
{
    // Qt has to run for the key to reach the queue, but nothing is dispatched, so a long operation
    // can ask without its handlers being entered.
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A request to end the program ends a blocking play as Ctrl+Break does.
    if (IsTerminationRequested())
        return TRUE;
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->message == WM_KEYDOWN && it->wParam == VK_CANCEL) {
            // The key is used up, so one press stops one operation. Other messages stay queued.
            queue.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG *msg)
{
    // Characters reach edit fields with their key press (RedeliverKey), so
    // there is no separate WM_CHAR to make.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The local pointer keeps the record alive even if the handler destroys its window.
    RecordPtr rec = Record(hwnd);
    if (!rec)
        return 0;
    WNDPROC proc = rec->proc; // the call may replace or destroy it
    if (!proc)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return proc(hwnd, message, wParam, lParam);
}

LRESULT DispatchMessage(const MSG *msg)
{
    // A message for no window has no procedure to go to; a loop that wants it must look at it
    // before dispatching.
    if (!msg || msg->hwnd == 0)
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessage(LPCSTR text)
{
    static std::vector<std::string> names;
    if (!text || !*text)
        return 0;
    // The same text in whatever case gives the same number: if "One" got 0xC000 and "Two" 0xC001,
    // "ONE" gives 0xC000 again.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), text) == 0)
            return REGISTERED_MESSAGE_FIRST + static_cast<UINT>(i);
    // The last number given out is 0xC000 + 0x3FFE = 0xFFFE. A return of 0 means failure.
    if (names.size() >= 0x3FFF)
        return 0;
    names.emplace_back(text);
    return REGISTERED_MESSAGE_FIRST + static_cast<UINT>(names.size() - 1);
}

short GetKeyState(int vk)
{
    // These are the modifiers of the last key message taken, not of the keyboard at this moment,
    // so a handler sees the state that belonged to its key.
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
    // A key that is down sets the top bit, which makes the short negative, so callers can test for
    // < 0.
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
    // The former cursor is worked out from the flag. A mouse move clears that flag too, so the
    // answer can be 1 although nobody set the cursor back.
    const HCURSOR old = hourglassShown ? 2 : 1;
    // The wait cursor is pushed once however often it is asked for.
    if (cursor == 2 && !hourglassShown && qApp) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        hourglassShown = true;
    } else if (cursor != 2 && hourglassShown) {
        hourglassShown = false;
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    return old;
}

// ---------------------------------------------------------------------------
// Test hooks

void SetModalHook(ModalHook hook)
{
    modalHook = std::move(hook);
}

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
    // Qt ignores a click on a disabled button, so it is reported as not pressed.
    if (!ctl || !ctl->button || !ctl->button->isEnabled())
        return false;
    ctl->button->click();
    return true;
}

bool ChooseMenuCommand(HWND window, UINT id)
{
    QAction *action = MenuAction(GetMenu(window), id);
    // A disabled command is refused for the same reason: triggering it would do nothing.
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// Both events pass through the event filter like real input and end up as posted messages, so
// handlers run once the queue is pumped.
void TypeKey(HWND window, WORD vk, bool shift, bool control)
{
    QWidget *w = WidgetOf(window);
    if (!w)
        return;
    int key = 0;
    if (vk >= 'A' && vk <= 'Z')
        key = Qt::Key_A + (vk - 'A');
    else if (vk >= VK_F1 && vk <= VK_F1 + 23)
        key = Qt::Key_F1 + (vk - VK_F1);
    else {
        switch (vk) {
        case VK_RETURN:
            key = Qt::Key_Return;
            break;
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case VK_TAB:
            key = shift ? Qt::Key_Backtab : Qt::Key_Tab;
            break;
        case VK_SPACE:
            key = Qt::Key_Space;
            break;
        case VK_LEFT:
            key = Qt::Key_Left;
            break;
        case VK_RIGHT:
            key = Qt::Key_Right;
            break;
        case VK_UP:
            key = Qt::Key_Up;
            break;
        case VK_DOWN:
            key = Qt::Key_Down;
            break;
        case VK_CANCEL:
            key = Qt::Key_Pause;
            // VirtualKey gives VK_CANCEL for Pause only with Ctrl held, so Ctrl is forced on.
            control = true;
            break;
        default:
            // Digits work unchanged because both code sets use the character's own value: '5' is
            // 0x35 in each.
            key = vk;
        }
    }
    Qt::KeyboardModifiers mods;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (control)
        mods |= Qt::ControlModifier;
    // Letters carry text so edit fields can insert it: 'A' is 65, and without shift 65 + 32 = 97
    // is 'a'. With Ctrl there is no text, as it is a command.
    QString text =
        (vk >= 'A' && vk <= 'Z' && !control) ? QString(QChar(shift ? vk : vk + 32)) : QString();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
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

void DispatchPendingMessages()
{
    MSG msg;
    // Messages posted by the handlers are dispatched in the same run, so this returns when nothing
    // is left. A quit ends it early and counts as delivered, but IsQuitRequested still tells of
    // it.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

int FinishWindowSystem(int code)
{
    // Windows still open are the program's to close; the toolkit goes last.
    for (const RecordPtr &r : AllRecords())
        if (r->kind == WindowKind::Dialog && r->parent == 0)
            DestroyWindow(r->hwnd);
    return code;
}
