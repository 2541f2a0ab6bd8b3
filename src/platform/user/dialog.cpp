// Windows made from dialog templates and the dialog manager's keyboard
// handling (IsDialogMessage); modal.cpp runs them modally.
#include "platform/user/internal.h"

#include "platform/kernel/catalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

namespace user
{

namespace
{

// The top-level widget of a window made from a template.
class DialogFrame : public QWidget
{
public:
    explicit DialogFrame(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}
    // Stays 0 until CreateDialogIndirect has registered the record. Each handler below looks the
    // record up anew, so an event that finds no record posts nothing.
    HWND hwnd = 0;

protected:
    // Qt's close is refused every time and turned into a posted WM_CLOSE. DefaultDialogProc makes
    // an IDCANCEL command of that, unless the window's own handler deals with it first.
    void closeEvent(QCloseEvent *e) override
    {
        // The window decides for itself whether it closes.
        e->ignore();
        if (Record(hwnd))
            PostMessage(hwnd, WM_CLOSE, 0, 0);
    }

    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::ActivationChange && Record(hwnd))
            PostMessage(hwnd, WM_ACTIVATE, isActiveWindow() ? WA_ACTIVE : WA_INACTIVE, 0);
        QWidget::changeEvent(e);
    }

    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // Qt sends move and drop events only to a widget that accepted the enter event, so this
        // test decides whether dropEvent is reached at all.
        if (AcceptsDrops() && e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (AcceptsDrops() && e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }

    void dropEvent(QDropEvent *e) override
    {
        if (!AcceptsDrops())
            return;
        const QByteArray list = e->mimeData()->data("text/uri-list");
        const std::vector<std::string> names =
            LocalNamesOfUriList(std::string_view(list.constData(), list.size()));
        // The drop counts as taken even when the list yields no local name. In that case no
        // message follows.
        e->acceptProposedAction();
        if (names.empty())
            return;
        if (const HDROP drop = MakeDrop(names))
            PostMessage(hwnd, WM_DROPFILES, drop, 0);
    }

private:
    // The style is read from the record at each event, so a change to exStyle takes effect on the
    // next drag without touching the widget.
    bool AcceptsDrops() const
    {
        RecordPtr rec = Record(hwnd);
        return rec && (rec->exStyle & WS_EX_ACCEPTFILES);
    }
};

Qt::WindowFlags FlagsForStyle(DWORD style, bool owned)
{
    // CustomizeWindowHint switches off Qt's default decorations. The window gets just the parts
    // its style asks for below.
    Qt::WindowFlags f = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for any bit would give a
    // title bar to a window that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// Searches in template order and returns 0 when nothing qualifies. It tests isHidden, not
// isVisible, because CreateDialogIndirect asks before the frame is shown, when no child counts as
// visible yet.
HWND FirstTabStop(const RecordPtr &dialog)
{
    for (HWND h : dialog->controls) {
        RecordPtr r = Record(h);
        if (r && (r->style & WS_TABSTOP) && r->widget && r->widget->isEnabled() &&
            !r->widget->isHidden())
            return h;
    }
    return 0;
}

// Shared by the Tab and arrow walks. A handle whose record is gone arrives here as null and is
// skipped like a disabled or hidden control.
bool CanTakeFocus(const RecordPtr &r)
{
    return r && r->kind != WindowKind::Static && r->widget && r->widget->isEnabled() &&
           !r->widget->isHidden();
}

// Walks the controls as a ring, in template order, to the next one that has WS_TABSTOP and can
// take the focus. The last step comes back to the starting place, so a lone tab stop finds itself.
HWND NextTabItem(const RecordPtr &dialog, HWND from, bool previous)
{
    const auto &c = dialog->controls;
    const int n = static_cast<int>(c.size());
    if (n == 0)
        return 0;
    int start = static_cast<int>(std::find(c.begin(), c.end(), from) - c.begin());
    // When the focus is not on a listed control, such as on the dialog itself, the start is chosen
    // so that the first step lands on the end wanted: index 0 going forward, n - 1 going back.
    if (start >= n)
        start = previous ? 0 : n - 1;
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n. With n = 5,
        // start = 0 and a step back: -1 % 5 = -1, plus 5 is 4, the last control.
        int i = ((start + (previous ? -step : step)) % n + n) % n;
        RecordPtr r = Record(c[i]);
        if (CanTakeFocus(r) && (r->style & WS_TABSTOP))
            return c[i];
    }
    return from;
}

// Moves within one group and wraps at its ends. WS_TABSTOP is not asked for, so arrow keys reach
// controls that Tab passes over, such as the other radio buttons of a set.
HWND NextGroupItem(const RecordPtr &dialog, HWND from, bool previous)
{
    const auto &c = dialog->controls;
    const int n = static_cast<int>(c.size());
    int pos = static_cast<int>(std::find(c.begin(), c.end(), from) - c.begin());
    if (pos >= n)
        return from;
    // The group runs from a control with WS_GROUP (or the first control) to
    // the control before the next one with WS_GROUP.
    int first = pos;
    // The search begins at the control itself, so one that carries WS_GROUP is the first of its
    // own group.
    while (first > 0) {
        RecordPtr r = Record(c[first]);
        if (r && (r->style & WS_GROUP))
            break;
        --first;
    }
    int last = pos;
    while (last + 1 < n) {
        RecordPtr r = Record(c[last + 1]);
        if (r && (r->style & WS_GROUP))
            break;
        ++last;
    }
    const int size = last - first + 1;
    // Stops short of a full round, since that would only test the starting control again. A group
    // of one falls through and returns it.
    for (int step = 1; step < size; ++step) {
        // The offset inside the group wraps, not the index in the whole list. With first = 2, size
        // = 3 and pos = 2, a step back gives offset (-1 + 3) % 3 = 2, so index 4.
        int i = first + (((pos - first) + (previous ? -step : step)) % size + size) % size;
        if (CanTakeFocus(Record(c[i])))
            return c[i];
    }
    return from;
}
} // namespace

QSizeF BaseUnits(const QFont &font)
{
    // The average width of the letters, as the dialog manager measures it,
    // kept exact: rounded to whole pixels it loses up to half a pixel for
    // every four units, and a label laid out to fit no longer does.  The
    // height is the font's line, in whole pixels as text is laid out.
    const QFontMetricsF exact(font);
    const qreal letters =
        exact.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSizeF(letters / 52, QFontMetrics(font).height());
}

// With a base width of 7.5, x = 3 and cx = 3 give edges 5.625 and 11.25, rounded to 6 and 11, so a
// width of 5. A neighbour at x = 6 starts at 11 too. Rounding the width alone would give 6 and
// overlap it by a pixel.
QRect UnitsToPixels(const QSizeF &base, int x, int y, int cx, int cy)
{
    // The edges are converted, not the sizes: controls that do not overlap in
    // dialog units do not overlap in pixels either.
    const auto across = [&](int units) { return qRound(units * base.width() / 4); };
    const auto down = [&](int units) { return qRound(units * base.height() / 8); };
    const int left = across(x);
    const int top = down(y);
    return QRect(left, top, across(x + cx) - left, down(y + cy) - top);
}

} // namespace user

using namespace user;

LRESULT user::DefaultDialogProc(WindowRecord &dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = dialog.hwnd;
    // Alt+F4 closes, also where no window manager does it.
    if (msg == WM_SYSKEYDOWN && wParam == VK_F4) {
        // Posted, like the frame's closeEvent, so both ways of closing arrive as the same queued
        // WM_CLOSE.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    switch (msg) {
    case WM_CLOSE:
        // Closing destroys nothing here. The dialog's handler receives the command a Cancel button
        // would send and decides what to do. GetDlgItem may find no such button, and the command
        // is sent all the same.
        SendMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), 0));
        return 0;
    case DM_GETDEFID:
        // The id travels in the low word. An answer of 0 as a whole means that the dialog has no
        // default button.
        return dialog.defaultButtonId ? static_cast<LRESULT>(MAKELONG(
                                            static_cast<WORD>(dialog.defaultButtonId), 0x534B))
                                      : 0;
    default:
        return TextMessage(dialog, msg, wParam, lParam);
    }
}

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return AnswerOfRecord(hwnd, DefaultDialogProc, msg, wParam, lParam);
}

// Builds the record and frame, then the menu, client and controls, and only then lets the handler
// set up and shows the window. Returns 0 when nothing could be made or the handler destroyed the
// window during set-up.
HWND CreateDialogIndirect(const DialogTemplate *tmpl, HWND parent, WNDPROC handler,
                          LPARAM initParam)
{
    if (!tmpl || !EnsureWindowSystem())
        return 0;
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Dialog;
    rec->style = tmpl->style;
    rec->parent = parent;
    rec->className = tmpl->className ? tmpl->className : "#32770";
    // The handler has to be in place before the record is registered and messages can be sent to
    // the handle.
    SetProc(*rec, std::move(handler));
    rec->helpButtonId = tmpl->helpButtonId;

    RecordPtr owner = Record(parent);
    auto *frame = new DialogFrame(FlagsForStyle(tmpl->style, owner != nullptr));
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *client = new QWidget(frame);
    rec->widget = frame;
    rec->client = client;
    const HWND hwnd = AddRecord(rec);
    if (!hwnd) {
        // The client is a child of the frame and is deleted with it.
        delete frame;
        return 0;
    }
    frame->hwnd = hwnd;
    MapWidget(client, hwnd);
    frame->setObjectName(QString::fromUtf8(tmpl->name));
    // A window of its own class keeps its caption, by which a later copy
    // finds it; a dialog's shows in the user's language.
    const char *caption = tmpl->className ? tmpl->caption : kernel::Translate(tmpl->caption);
    frame->setWindowTitle(Utf8(caption));
    frame->setAccessibleName(Utf8(caption));
    const std::string icon = ClassIconName(rec->className);
    if (!icon.empty())
        GiveClassIcon(frame, IconFromResource(icon.c_str()));

    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar belongs to the frame's layout, above the client. Control positions are relative
    // to the client, so a menu does not shift them.
    if (tmpl->menuName) {
        rec->menu = LoadMenu(tmpl->menuName);
        if (rec->menu)
            layout->setMenuBar(BuildMenuBar(rec->menu, frame, hwnd));
    }
    layout->addWidget(client);
    // Without a sizing border the layout holds the frame to the size its contents need, so the
    // user cannot resize it.
    if (!(tmpl->style & WS_THICKFRAME))
        layout->setSizeConstraint(QLayout::SetFixedSize);

    const QSizeF base = BaseUnits(frame->font());
    // The client is the template's size wherever the window stands; the
    // controls' edges are converted from its origin.
    const QPoint position = UnitsToPixels(base, tmpl->x, tmpl->y, 0, 0).topLeft();
    client->setFixedSize(UnitsToPixels(base, 0, 0, tmpl->cx, tmpl->cy).size());
    // The order of this list is what Tab, the arrow keys and WS_GROUP work by, so controls must be
    // appended in template order.
    for (const ControlTemplate &c : tmpl->controls) {
        RecordPtr ctl = MakeControl(c, rec, client, base);
        rec->controls.push_back(ctl->hwnd);
    }
    // Both calls work on the dialog's controls as a whole and therefore wait until the list is
    // complete.
    BindMnemonicLabels(rec);
    NameControlsByLabels(rec);

    // With an owner the template's position counts from the owner's top left corner, otherwise
    // from the screen's origin.
    if (owner && owner->widget) {
        MakeTransientFor(frame, parent);
        QPoint origin = owner->widget->geometry().topLeft();
        frame->move(origin + position);
    } else {
        frame->move(position);
    }

    // Sent while the window is still unshown, with every control present, so the handler can fill
    // them in before the user sees anything.
    const LRESULT wantFocus = SendMessage(hwnd, WM_INITDIALOG, FirstTabStop(rec), initParam);
    if (!Record(hwnd))
        return 0; // the set-up destroyed its own window
    // A nonzero answer leaves the focus to us; zero means the handler has placed it itself. The
    // first tab stop is looked up again because the handler may have disabled or hidden the
    // earlier one.
    if (wantFocus) {
        if (HWND first = FirstTabStop(rec))
            if (QWidget *w = WidgetOf(first))
                frame->setFocusProxy(nullptr), w->setFocus(Qt::OtherFocusReason);
    }
    if (tmpl->style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

HWND CreateDialog(LPCSTR templateName, HWND parent, WNDPROC handler, LPARAM initParam)
{
    return CreateDialogIndirect(FindDialogTemplate(templateName), parent, std::move(handler),
                                initParam);
}

// Only records the result and hides the window. The record must outlive this call, as the handler
// may still be running on it; DialogBox destroys the window once its modal loop has returned.
BOOL EndDialog(HWND dialog, int result)
{
    RecordPtr r = Record(dialog);
    if (!r)
        return FALSE;
    r->modalEnded = true;
    r->modalResult = result;
    if (r->widget)
        r->widget->hide();
    return TRUE;
}

int DialogBox(LPCSTR templateName, HWND owner, WNDPROC handler, LPARAM initParam)
{
    const HWND dialog = CreateDialog(templateName, owner, std::move(handler), initParam);
    if (!dialog)
        return -1;
    const int result = RunModalLoop(dialog, owner);
    DestroyWindow(dialog);
    return result;
}

// TRUE means the message is finished with, including the ordinary case at the end where it is
// dispatched here. The caller must not dispatch it a second time. FALSE leaves it untouched.
BOOL IsDialogMessage(HWND dialog, MSG *msg)
{
    RecordPtr dlg = Record(dialog);
    if (!msg || !dlg || dlg->kind != WindowKind::Dialog)
        return FALSE;
    if (msg->hwnd != dialog && !IsChildOf(dialog, msg->hwnd))
        return FALSE;
    const bool shiftOrControl = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
    // F10 opens the menu bar, as on Windows and the Linux desktops.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_F10 &&
        !shiftOrControl && OpenMenuBar(dlg))
        return TRUE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && !shiftOrControl &&
        dlg->helpButtonId) {
        RecordPtr help = Record(GetDlgItem(dialog, dlg->helpButtonId));
        // A help button that could not be clicked with the mouse does not react to F1 either, and
        // the key goes on to the focused control.
        if (help && help->button && help->button->isEnabled() && !help->button->isHidden()) {
            help->button->click();
            return TRUE;
        }
    }
    if (msg->message == WM_KEYDOWN) {
        // The focused control says which keys it wants for itself. Those it claims leave the
        // switch and are dispatched to it below.
        const UINT code = static_cast<UINT>(SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0));
        switch (msg->wParam) {
        case VK_TAB:
            if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
                HWND next = NextTabItem(dlg, msg->hwnd, GetKeyState(VK_SHIFT) < 0);
                if (next)
                    SetFocus(next);
                return TRUE;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // Arrow keys move between controls only when a control has the focus. On the dialog
            // itself they are dispatched as plain keys.
            if (msg->hwnd != dialog && !(code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))) {
                const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                HWND next = NextGroupItem(dlg, msg->hwnd, previous);
                if (next)
                    SetFocus(next);
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!(code & DLGC_WANTALLKEYS)) {
                int id = IDOK;
                HWND control = 0;
                RecordPtr focused = Record(msg->hwnd);
                // A focused button takes Enter before the default button does. With the focus in
                // an edit field and defaultButtonId 5, the command carries 5; with no default set
                // it carries IDOK, even if no such button exists.
                if (focused && focused->kind == WindowKind::Button) {
                    id = focused->id;
                    control = focused->hwnd;
                } else if (dlg->defaultButtonId) {
                    id = dlg->defaultButtonId;
                    control = GetDlgItem(dialog, id);
                } else {
                    control = GetDlgItem(dialog, IDOK);
                }
                RecordPtr target = Record(control);
                // Enter on a disabled target is swallowed, so the keyboard cannot trigger what the
                // mouse cannot.
                if (target && target->widget && !target->widget->isEnabled())
                    return TRUE;
                // The cast keeps the id to the low word, leaving BN_CLICKED, which is 0, in the
                // high word. An id of -1 would otherwise fill the high word as well.
                SendMessage(dialog, WM_COMMAND, static_cast<WORD>(id),
                            MAKELPARAM(control, BN_CLICKED));
                return TRUE;
            }
            break;
        // The control's wishes are not consulted here: Escape cancels even from one that wants all
        // keys. Only a disabled Cancel button stops the command.
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            RecordPtr target = Record(cancel);
            if (target && target->widget && !target->widget->isEnabled())
                return TRUE;
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            return TRUE;
        }
        default:
            break;
        }
    }
    // Translation comes first, as it queues the character message that belongs to a key press.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

SIZE GetDialogBaseUnits(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    // Without a window to measure, the application's font stands in.
    const QSizeF base = BaseUnits(r && r->widget ? r->widget->font() : QApplication::font());
    // Whole pixels, for callers. Layout must go on using the exact BaseUnits, or the rounding
    // error grows with each control's distance from the origin.
    return SIZE{qRound(base.width()), qRound(base.height())};
}
