// The window records by handle and the general window calls.
#include "platform/user/internal.h"

#include "platform/kernel/handle_table.h"

#include <QApplication>

#include <algorithm>
#include <unordered_map>

namespace user
{

namespace
{

// Each entry holds a shared reference, so a caller that has copied a RecordPtr keeps the record
// alive after the entry is removed.
kernel::HandleTable<RecordPtr> records(kernel::kWindowHandleFirst, kernel::kWindowHandleLast);
// The way back from a widget to its handle. The pointers serve only as keys and are never followed
// from here.
std::unordered_map<const QWidget *, HWND> widgetHandles;

// Not reset when that window goes, so it may name a dead handle; GetFocus passes it through
// Record, which answers null for a destroyed one.
HWND lastActiveDialog = 0;

// Records removed while a call of their procedure was under way.
std::vector<RecordPtr> heldInCall;

} // namespace

// Returns 0 when the table gives no handle; the record then keeps its old hwnd and its widget is
// not mapped.
HWND AddRecord(RecordPtr record)
{
    const HWND h = records.Add(record);
    if (h == 0)
        return 0;
    record->hwnd = h;
    if (record->widget)
        widgetHandles[record->widget.data()] = h;
    return h;
}

// A record marked destroyed counts as missing although it is still in the table. DestroyWindow
// relies on this while it takes a window down.
RecordPtr Record(HWND hwnd)
{
    const RecordPtr *r = records.Find(hwnd);
    if (!r || !*r || (*r)->destroyed)
        return nullptr;
    return *r;
}

// Same test as Record but without taking a reference. The pointer is good only while the table or
// another holder keeps the record, which is why AnswerOfRecord puts a CallGuard on it at once.
WindowRecord *FindRecord(HWND hwnd)
{
    const RecordPtr *r = records.Find(hwnd);
    if (!r || !*r || (*r)->destroyed)
        return nullptr;
    return r->get();
}

// An inner widget with no entry of its own resolves to its nearest mapped ancestor. The climb
// stops at the first mapped widget, so if that record is destroyed the answer is null, not a
// record further up.
RecordPtr RecordOfWidget(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        auto it = widgetHandles.find(w);
        if (it != widgetHandles.end())
            return Record(it->second);
    }
    return nullptr;
}

void RemoveRecord(HWND hwnd)
{
    const RecordPtr *r = records.Find(hwnd);
    if (!r)
        return;
    // A procedure of this record is still running, so a reference is parked in heldInCall until
    // EndOfCalls drops it. The removedInCall flag keeps the record from being parked twice.
    if (*r && (*r)->callDepth > 0 && !(*r)->removedInCall) {
        (*r)->removedInCall = true;
        heldInCall.push_back(*r);
    }
    // The whole map is searched by value, because MapWidget can give several widgets the same
    // handle.
    for (auto it = widgetHandles.begin(); it != widgetHandles.end();) {
        if (it->second == hwnd)
            it = widgetHandles.erase(it);
        else
            ++it;
    }
    records.Remove(hwnd);
}

// Lets go of what had to wait for running calls: the procedures SetProc set aside and the
// reference RemoveRecord parked.
void CallGuard::EndOfCalls(WindowRecord &record)
{
    // Moved out first: a procedure's captures may end in windows of their own.
    std::vector<std::unique_ptr<WNDPROC>> replaced;
    replaced.swap(record.replacedInCall);
    replaced.clear();
    if (!record.removedInCall)
        return;
    auto held = std::find_if(heldInCall.begin(), heldInCall.end(),
                             [&](const RecordPtr &r) { return r.get() == &record; });
    if (held == heldInCall.end())
        return;
    // The reference moves to a local so that heldInCall is already in order if ending the record
    // leads back here. This may be the last reference, so the record must not be used after this
    // function.
    RecordPtr last = std::move(*held);
    heldInCall.erase(held);
}

// A snapshot, so a caller may destroy windows while walking it. Entries can become destroyed
// during the walk.
std::vector<RecordPtr> AllRecords()
{
    std::vector<RecordPtr> out;
    records.ForEach([&](HWND, const RecordPtr &r) {
        if (r && !r->destroyed)
            out.push_back(r);
    });
    return out;
}

QWidget *WidgetOf(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return r ? r->widget.data() : nullptr;
}

// Dialogs and message boxes also carry a parent, but there it means their owner, so they are not
// children.
bool IsChildOf(HWND parent, HWND child)
{
    RecordPtr r = Record(child);
    return r && r->kind != WindowKind::Dialog && r->kind != WindowKind::MessageBox &&
           r->parent == parent;
}

void MapWidget(const QWidget *widget, HWND hwnd)
{
    widgetHandles[widget] = hwnd;
}

void NoteActiveDialog(HWND dialog)
{
    lastActiveDialog = dialog;
}
HWND LastActiveDialog()
{
    return lastActiveDialog;
}

void ActivateOwner(HWND owner)
{
    RecordPtr o = Record(owner);
    if (!o || !o->widget || !o->widget->isVisible())
        return;
    o->widget->activateWindow();
    NoteActiveDialog(owner);
    PostMessage(owner, WM_ACTIVATE, WA_ACTIVE, 0);
}

} // namespace user

using namespace user;

LRESULT user::DefaultWindowProc(WindowRecord &window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (window.kind) {
    case WindowKind::Dialog:
        return DefaultDialogProc(window, msg, wParam, lParam);
    case WindowKind::Adopted:
        return AdoptedWindowProc(window, msg, wParam, lParam);
    case WindowKind::MessageBox:
        return 0;
    default:
        return ControlProc(window, msg, wParam, lParam);
    }
}

// The guard counts the call as under way, so a window destroyed by its own message is parked by
// RemoveRecord and the reference given to answer stays valid until it returns.
LRESULT user::AnswerOfRecord(HWND hwnd, RecordProc answer, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord *window = FindRecord(hwnd);
    if (!window)
        return 0;
    CallGuard inCall(*window);
    return answer(*window, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return AnswerOfRecord(hwnd, DefaultWindowProc, msg, wParam, lParam);
}

// The local reference keeps the record through the whole teardown. A nested call for the same
// handle finds it marked destroyed and returns FALSE, so WM_DESTROY goes out once.
BOOL DestroyWindow(HWND hwnd)
{
    RecordPtr rec = Record(hwnd);
    if (!rec)
        return FALSE;
    rec->destroyed = true; // no second destruction, no more messages after WM_DESTROY
    if (rec->proc) {
        CallGuard inCall(*rec);
        (*rec->proc)(hwnd, WM_DESTROY, 0, 0);
    }
    // Owned windows and controls go with their window.
    for (const RecordPtr &other : AllRecords())
        if (other->parent == hwnd && (other->kind == WindowKind::Dialog))
            DestroyWindow(other->hwnd);
    for (HWND c : rec->controls) {
        RecordPtr ctl = Record(c);
        if (!ctl)
            continue;
        ctl->destroyed = true;
        if (ctl->proc) {
            CallGuard inCall(*ctl);
            (*ctl->proc)(c, WM_DESTROY, 0, 0);
        }
        RemoveRecord(c);
    }
    // A modal run cut short by destruction ends as cancelled; a result already set by an earlier
    // end is kept.
    if (rec->modalRunning && !rec->modalEnded) {
        rec->modalEnded = true;
        rec->modalResult = IDCANCEL;
    }
    // Read only now, since a handler above may have deleted the widget and the QPointer would then
    // be null. The record goes before the widget, so events sent during deletion no longer find a
    // handle for it.
    QWidget *w = rec->widget.data();
    RemoveRecord(hwnd);
    delete w;
    if (rec->menu)
        DestroyMenu(rec->menu);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return Record(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return r ? r->parent : 0;
}

// With duplicate ids the first live control in the list wins.
HWND GetDlgItem(HWND dialog, int id)
{
    RecordPtr d = Record(dialog);
    if (!d)
        return 0;
    for (HWND c : d->controls) {
        RecordPtr r = Record(c);
        if (r && r->id == id)
            return c;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return r ? r->id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    return SetWindowText(GetDlgItem(dialog, id), text);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    RecordPtr r = Record(hwnd);
    if (!r || !r->widget)
        return FALSE;
    QWidget *w = r->widget;
    // Taken before the switch changes it, because the return value reports the earlier visibility,
    // not success: showing a hidden window returns FALSE.
    const bool wasVisible = w->isVisible();
    switch (cmd) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // showNormal also takes a dialog out of the minimized or maximized state, which a control
        // does not have.
        if (r->kind == WindowKind::Dialog)
            w->showNormal();
        else
            w->show();
        break;
    default:
        w->show();
        break;
    }
    if (r->kind == WindowKind::Dialog && cmd != SW_HIDE && cmd != SW_SHOWMINIMIZED &&
        cmd != SW_MINIMIZE) {
        w->activateWindow();
        NoteActiveDialog(hwnd);
        // Activation is told as a message whether or not a window manager
        // reports it, so keyboard handling follows the window in front.
        PostMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    // Hiding a dialog that was already hidden must not pull its owner to the front.
    if (r->kind == WindowKind::Dialog && cmd == SW_HIDE && wasVisible)
        ActivateOwner(r->parent);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    QWidget *w = WidgetOf(hwnd);
    return w && w->isVisible();
}

BOOL IsIconic(HWND hwnd)
{
    QWidget *w = WidgetOf(hwnd);
    return w && w->isMinimized();
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    QWidget *w = WidgetOf(hwnd);
    if (!w)
        return FALSE;
    // The answer is the state before the call: enabling a disabled window gives TRUE, enabling it
    // again FALSE. Qt also reports a widget as disabled while its parent is.
    const bool wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    QWidget *w = WidgetOf(hwnd);
    return w && w->isEnabled();
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!Record(hwnd))
        return FALSE;
    // A null text is sent as an empty string. The procedure's answer is dropped, so TRUE means
    // only that the window exists.
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return TRUE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated first, so the caller gets an empty string even when the window is gone.
    buffer[0] = '\0';
    if (!Record(hwnd))
        return 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND SetFocus(HWND hwnd)
{
    // Asked before anything moves, since the old focus is the return value even when hwnd is bad.
    const HWND previous = GetFocus();
    RecordPtr r = Record(hwnd);
    if (!r || !r->widget)
        return previous;
    if (r->kind == WindowKind::Dialog) {
        r->widget->activateWindow();
        r->client->setFocus(Qt::OtherFocusReason);
        NoteActiveDialog(hwnd);
    } else {
        // With the tab reason a Qt line edit selects its text, as when the user tabs into it.
        r->widget->setFocus(Qt::TabFocusReason);
        // Noted so that GetFocus can fall back on this dialog when Qt reports no focus widget.
        if (RecordPtr dlg = Record(r->parent))
            NoteActiveDialog(dlg->hwnd);
    }
    return previous;
}

HWND GetFocus()
{
    QWidget *focus = QApplication::focusWidget();
    // Without an active window (no window manager, or offscreen) the focus
    // is the one the last window we showed keeps for itself.
    if (!focus)
        if (RecordPtr last = Record(LastActiveDialog()))
            focus = last->widget ? last->widget->focusWidget() : nullptr;
    RecordPtr r = RecordOfWidget(focus);
    return r ? r->hwnd : 0;
}

HWND GetActiveWindow()
{
    RecordPtr r = RecordOfWidget(QApplication::activeWindow());
    return r ? r->hwnd : 0;
}

DWORD GetWindowStyle(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

LONG GetWindowLong(HWND hwnd, int index)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(r->style);
    return index == GWL_EXSTYLE ? static_cast<LONG>(r->exStyle) : 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    RecordPtr r = Record(hwnd);
    // Only the extended style can be changed. A 0 can therefore mean a bad handle, another index
    // or an old value of 0.
    if (!r || index != GWL_EXSTYLE)
        return 0;
    const LONG old = static_cast<LONG>(r->exStyle);
    r->exStyle = static_cast<DWORD>(value);
    // The drop flag takes effect at once, so clearing WS_EX_ACCEPTFILES also stops drops.
    if (r->widget)
        r->widget->setAcceptDrops(r->exStyle & WS_EX_ACCEPTFILES);
    return old;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    RecordPtr r = Record(hwnd);
    if (!r || !buffer || size <= 0)
        return 0;
    LRESULT n = 0;
    CopyOut(QString::fromStdString(r->className), buffer, static_cast<WPARAM>(size), &n);
    return static_cast<int>(n);
}

SIZE GetClientSize(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    SIZE s;
    if (r && r->client) {
        s.cx = r->client->width();
        s.cy = r->client->height();
    }
    return s;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return {};
    // Copied, not moved: the old procedure may be the one now running, and SetProc has to keep
    // that object.
    WNDPROC old = r->proc ? *r->proc : WNDPROC{};
    SetProc(*r, std::move(proc));
    return old;
}

void user::SetProc(WindowRecord &record, WNDPROC proc)
{
    // A procedure that replaces itself still runs to its end.
    if (record.callDepth > 0 && record.proc)
        record.replacedInCall.push_back(std::move(record.proc));
    // An empty procedure is stored as a null pointer, which DestroyWindow tests before calling.
    // Setting the old one aside moves only the pointer, so the running callable stays at its
    // address.
    record.proc = proc ? std::make_unique<WNDPROC>(std::move(proc)) : nullptr;
}
