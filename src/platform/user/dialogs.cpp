// Windows made from dialog templates, their controls, the dialog manager's
// keyboard handling and the modal loop.
#include "platform/user/window_system.h"

#include "platform/shell/shell.h"
#include "platform/user/listbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace layer
{

namespace
{

// Removes the & marks for screen readers, while a doubled && stands for one real &. "&Save &&
// Exit" becomes "Save & Exit", and a lone & at the end is dropped.
std::string StripMnemonic(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

QString Utf8(const char *s)
{
    // A null pointer counts as empty text, so template fields may be left unset.
    return QString::fromUtf8(s ? s : "");
}

// The top-level widget of a window made from a template.
class DialogFrame : public QWidget
{
public:
    explicit DialogFrame(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}
    HWND hwnd = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // The window decides for itself whether it closes.
        e->ignore();
        if (Record(hwnd))
            PostMessage(hwnd, WM_CLOSE, 0, 0);
    }

    void changeEvent(QEvent *e) override
    {
        // Posted, so the handler does not run inside Qt's activation change. The active state is
        // read now and travels with the message, even if it changes again before delivery.
        if (e->type() == QEvent::ActivationChange && Record(hwnd))
            PostMessage(hwnd, WM_ACTIVATE, isActiveWindow() ? WA_ACTIVE : WA_INACTIVE, 0);
        QWidget::changeEvent(e);
    }

    // Qt delivers moves and the drop only to a widget that accepted the enter event, so all three
    // handlers test the same acceptDrops flag of the record.
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        RecordPtr rec = Record(hwnd);
        if (rec && rec->acceptDrops && e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent *e) override
    {
        RecordPtr rec = Record(hwnd);
        if (rec && rec->acceptDrops && e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }

    void dropEvent(QDropEvent *e) override
    {
        RecordPtr rec = Record(hwnd);
        if (!rec || !rec->acceptDrops)
            return;
        std::vector<std::string> paths;
        for (const QUrl &url : e->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        e->acceptProposedAction();
        if (paths.empty())
            return;
        std::vector<const char *> names;
        // The pointers lead into the strings of paths, so they are collected only once paths has
        // stopped growing; another push_back could move the strings.
        for (auto &p : paths)
            names.push_back(p.c_str());
        HDROP drop = MakeDropHandle(names.data(), static_cast<unsigned>(names.size()));
        PostMessage(hwnd, WM_DROPFILES, drop, 0);
    }
};

SIZE BaseUnits(const QFont &font)
{
    // The average width of the letters, as the dialog manager measures it.
    QFontMetrics fm(font);
    const int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    SIZE s;
    // Adding 1 before halving rounds to the nearest pixel. If the 52 letters take 364 pixels, 364
    // / 26 = 14 and (14 + 1) / 2 = 7.
    s.cx = (width / 26 + 1) / 2;
    s.cy = fm.height();
    return s;
}

QRect UnitsToPixels(const SIZE &base, int x, int y, int cx, int cy)
{
    // Position and size are each rounded down on their own, so neighbours can end up a pixel
    // apart. With base.cx = 7, x = 1 and cx = 2 cover pixels 1 to 3, while a control at x = 3
    // starts at 5.
    return QRect(x * base.cx / 4, y * base.cy / 8, cx * base.cx / 4, cy * base.cy / 8);
}

// The control's notifications reach the dialog through here. The notification code shares lParam
// with the control's handle and wParam holds only the id, so handlers must not look for the code
// in wParam. The id is cut to 16 bits: -1 arrives as 65535. Posting lets the widget finish its own
// signal before the dialog reacts, perhaps by destroying it.
void PostCommand(HWND dialog, int id, HWND control, WORD code)
{
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)),
                MAKELPARAM(control, code));
}

// Builds the widget for one template entry, registers its record and returns it. The caller
// appends the handle to dialog->controls, so the new control is not yet found by GetDlgItem while
// this runs.
RecordPtr MakeControl(const ControlTemplate &c, const RecordPtr &dialog, QWidget *client,
                      const SIZE &base)
{
    auto rec = std::make_shared<WindowRecord>();
    rec->parent = dialog->hwnd;
    rec->id = c.id;
    rec->style = c.style;
    const QString text = Utf8(c.text);
    QWidget *w = nullptr;
    switch (c.kind) {
    case ControlKind::Static: {
        rec->kind = WindowKind::Static;
        rec->className = "Static";
        // The low four bits of the style hold one type number, not separate flags, so they are
        // masked out and compared as a whole.
        const DWORD type = c.style & 0xF;
        if (type == SS_ICON) {
            auto *label = new QLabel(client);
            QRect r = UnitsToPixels(base, c.x, c.y, c.cx, c.cy);
            // For an icon, c.text names a resource. The picture is at least 32 pixels square: an
            // area of 24 by 30 asks for 32, one of 40 by 48 for 40.
            const int side = std::max(32, std::min(r.width(), r.height()));
            label->setPixmap(IconFromResource(c.text).pixmap(side, side));
            label->setAccessibleName(text);
            w = label;
        } else if (type == SS_BLACKRECT) {
            auto *frame = new QFrame(client);
            frame->setAutoFillBackground(true);
            QPalette pal = frame->palette();
            pal.setColor(QPalette::Window, Qt::black);
            frame->setPalette(pal);
            w = frame;
        } else {
            auto *label = new QLabel(text, client);
            // Plain text keeps Qt from reading a caption with angle brackets as markup.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((type == SS_CENTER  ? Qt::AlignHCenter
                                 : type == SS_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft) |
                                Qt::AlignTop);
            label->setAccessibleName(QString::fromStdString(StripMnemonic(c.text ? c.text : "")));
            w = label;
        }
        break;
    }
    case ControlKind::Button: {
        rec->kind = WindowKind::Button;
        rec->className = "Button";
        auto *button = new QPushButton(text, client);
        // Return is handled by IsDialogMessage through defaultButtonId, so Qt is not left to
        // choose a default button; setDefault just marks the template's choice.
        button->setAutoDefault(false);
        button->setDefault((c.style & 0xF) == BS_DEFPUSHBUTTON);
        button->setAccessibleName(QString::fromStdString(StripMnemonic(c.text ? c.text : "")));
        rec->button = button;
        // If a template has several default buttons, the last one wins.
        if ((c.style & 0xF) == BS_DEFPUSHBUTTON)
            dialog->defaultButtonId = c.id;
        w = button;
        break;
    }
    case ControlKind::ListBox: {
        rec->kind = WindowKind::ListBox;
        rec->className = "ListBox";
        auto *list = new ListBoxWidget(client, c.style);
        list->setAccessibleName(text);
        rec->listBox = list;
        w = list;
        break;
    }
    case ControlKind::Edit: {
        rec->kind = WindowKind::Edit;
        rec->className = "Edit";
        auto *edit = new QLineEdit(text, client);
        edit->setAccessibleName(text);
        w = edit;
        break;
    }
    }
    w->setObjectName(QString("control-%1").arg(c.id));
    w->setGeometry(UnitsToPixels(base, c.x, c.y, c.cx, c.cy));
    // An icon control takes the size of its icon, whatever the template says.
    if (c.kind == ControlKind::Static && (c.style & 0xF) == SS_ICON) {
        if (auto *label = qobject_cast<QLabel *>(w))
            w->resize(label->pixmap().deviceIndependentSize().toSize());
    }
    w->setFocusPolicy(rec->kind == WindowKind::Static ? Qt::NoFocus : Qt::StrongFocus);
    w->setEnabled(!(c.style & WS_DISABLED));
    // Set explicitly for each control, because isHidden, on which the keyboard search relies, then
    // tells the style's wish even before the dialog is shown.
    w->setVisible(c.style & WS_VISIBLE);
    rec->widget = w;
    rec->client = w;
    // The callbacks below need the handle, so the record is registered first. They capture plain
    // handles and ids rather than records, so a widget's callback does not keep its own record
    // alive.
    const HWND h = AddRecord(rec);
    if (rec->button) {
        QObject::connect(
            rec->button, &QAbstractButton::clicked,
            [dlg = dialog->hwnd, id = c.id, h] { PostCommand(dlg, id, h, BN_CLICKED); });
    }
    // Without LBS_NOTIFY no callback is set, and the dialog has to ask the list for its selection.
    if (rec->listBox && (c.style & LBS_NOTIFY)) {
        rec->listBox->notify = [dlg = dialog->hwnd, id = c.id, h](WORD code) {
            PostCommand(dlg, id, h, code);
        };
    }
    return rec;
}

// A static whose text has a mnemonic labels the control after it.
void BindMnemonicLabels(const RecordPtr &dialog)
{
    // Writing i + 1 < size instead of i < size - 1 matters for a dialog without controls, where
    // the unsigned size - 1 would wrap to a huge number.
    for (std::size_t i = 0; i + 1 < dialog->controls.size(); ++i) {
        RecordPtr r = Record(dialog->controls[i]);
        if (!r || r->kind != WindowKind::Static)
            continue;
        auto *label = qobject_cast<QLabel *>(r->widget.data());
        if (!label || !label->text().contains('&') || label->pixmap().isNull() == false)
            continue;
        RecordPtr next = Record(dialog->controls[i + 1]);
        if (next && next->widget) {
            label->setTextFormat(Qt::PlainText);
            // Qt turns the & of a plain text label into an Alt shortcut once the label has a
            // buddy, and the shortcut moves the focus to that buddy. The next control in template
            // order is used whatever its kind.
            label->setBuddy(next->widget);
        }
    }
}

Qt::WindowFlags FlagsForStyle(DWORD style, bool owned)
{
    Qt::WindowFlags f = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    // Both bits of WS_CAPTION must be set; a window with a border alone has one of them and gets
    // no title bar.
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

HWND FirstTabStop(const RecordPtr &dialog)
{
    // Returns the first control in template order that Tab could reach, or 0. During WM_INITDIALOG
    // the frame is still unshown, so isHidden is used: it tells only whether the control itself
    // was hidden.
    for (HWND h : dialog->controls) {
        RecordPtr r = Record(h);
        if (r && (r->style & WS_TABSTOP) && r->widget && r->widget->isEnabled() &&
            !r->widget->isHidden())
            return h;
    }
    return 0;
}

bool CanTakeFocus(const RecordPtr &r)
{
    return r && r->kind != WindowKind::Static && r->widget && r->widget->isEnabled() &&
           !r->widget->isHidden();
}

// Walks the controls as a ring in template order, for Tab and Shift+Tab. Statics, disabled, hidden
// and removed controls are passed over, as are those without WS_TABSTOP. The last step returns to
// the starting control, and from comes back when nothing qualifies.
HWND NextTabItem(const RecordPtr &dialog, HWND from, bool previous)
{
    const auto &c = dialog->controls;
    const int n = static_cast<int>(c.size());
    if (n == 0)
        return 0;
    int start = static_cast<int>(std::find(c.begin(), c.end(), from) - c.begin());
    // A handle outside the list, as when the dialog itself has the focus, starts at the end that
    // makes the first step land on control 0 going forward or n - 1 going back.
    if (start >= n)
        start = previous ? 0 : n - 1;
    for (int step = 1; step <= n; ++step) {
        int i = ((start + (previous ? -step : step)) % n + n) % n;
        RecordPtr r = Record(c[i]);
        if (CanTakeFocus(r) && (r->style & WS_TABSTOP))
            return c[i];
    }
    return from;
}

// Moves within one group for the arrow keys. WS_TABSTOP is not required, so a group can be one
// stop for Tab and still be walked with the arrows. A group of one control returns from unchanged.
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
    // Starts at the control itself, so one that carries WS_GROUP is already the first of its
    // group. A static with WS_GROUP bounds a group too, though it cannot take the focus.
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
    for (int step = 1; step < size; ++step) {
        // Adding size before the last modulo handles steps below the first member. For a group
        // from 5 to 7 with pos = 5, one step back gives -1, then 2, so index 7.
        int i = first + (((pos - first) + (previous ? -step : step)) % size + size) % size;
        if (CanTakeFocus(Record(c[i])))
            return c[i];
    }
    return from;
}

void CopyOut(const QString &text, LPSTR buffer, WPARAM size, LRESULT *length)
{
    const QByteArray bytes = text.toUtf8();
    if (!buffer || size == 0) {
        *length = 0;
        return;
    }
    // size counts the closing zero and is in bytes of UTF-8. A buffer of 5 for "Cancel" receives
    // "Canc" and the zero, and the length reported is 4.
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    *length = static_cast<LRESULT>(n);
}

QString WidgetText(const RecordPtr &r)
{
    if (!r->widget)
        return {};
    if (r->kind == WindowKind::Dialog)
        return r->widget->windowTitle();
    if (auto *l = qobject_cast<QLabel *>(r->widget.data()))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(r->widget.data()))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(r->widget.data()))
        return e->text();
    // List boxes, black rectangles and other widgets without a caption have no text. For labels
    // and buttons the text comes back with its & marks.
    return {};
}

void SetWidgetText(const RecordPtr &r, const QString &text)
{
    if (!r->widget)
        return;
    if (r->kind == WindowKind::Dialog) {
        r->widget->setWindowTitle(text);
        r->widget->setAccessibleName(text);
        return;
    }
    const QString accessible = QString::fromStdString(StripMnemonic(text.toStdString()));
    if (auto *l = qobject_cast<QLabel *>(r->widget.data())) {
        l->setText(text);
        l->setAccessibleName(text);
    } else if (auto *b = qobject_cast<QAbstractButton *>(r->widget.data())) {
        b->setText(text);
        b->setAccessibleName(accessible);
    } else if (auto *e = qobject_cast<QLineEdit *>(r->widget.data())) {
        // An edit field keeps the accessible name it was created with, so what the user types or
        // the program sets does not replace it.
        e->setText(text);
    }
}

// The window text messages, alike for dialogs and controls.
LRESULT TextMessage(const RecordPtr &r, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETTEXT) {
        SetWidgetText(r, Utf8(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    }
    if (msg == WM_GETTEXTLENGTH)
        return WidgetText(r).toUtf8().size();
    // What is left is WM_GETTEXT, as the callers pass only the three text messages. A new caller
    // must not send others here, because lParam is written to as a buffer.
    LRESULT n = 0;
    CopyOut(WidgetText(r), reinterpret_cast<LPSTR>(lParam), wParam, &n);
    return n;
}

} // namespace

// Default handling for the controls made by MakeControl. Messages that do not fit the control's
// kind, such as a list box message sent to a button, end in 0 without effect.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return 0;
    switch (msg) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return TextMessage(r, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        RedeliverKey(hwnd, lParam);
        return 0;
    case WM_GETDLGCODE:
        // These answers steer IsDialogMessage. Lists and edit fields claim the arrows, so those
        // keys are dispatched to them, while arrows on a button move through its group. None
        // claims Tab or all keys, so Tab and Return stay with the dialog.
        switch (r->kind) {
        case WindowKind::ListBox:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WindowKind::Edit:
            return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        case WindowKind::Button:
            return DLGC_BUTTON | ((r->style & 0xF) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                       : DLGC_UNDEFPUSHBUTTON);
        case WindowKind::Static:
            return DLGC_STATIC;
        default:
            return 0;
        }
    case BM_CLICK:
        // The click goes through Qt's clicked signal, which posts WM_COMMAND, so the dialog hears
        // of it only after this message has returned.
        if (r->button && r->button->isEnabled())
            r->button->click();
        return 0;
    case EM_LIMITTEXT:
        if (auto *e = qobject_cast<QLineEdit *>(r->widget.data()))
            e->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
        return 0;
    default:
        break;
    }
    if (r->listBox && ((msg >= LB_ADDSTRING && msg <= 0x04FF) || msg == LB_ADDSTRINGS))
        return r->listBox->HandleMessage(msg, wParam, lParam);
    return 0;
}

} // namespace layer

using namespace layer;

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return 0;
    switch (msg) {
    case WM_CLOSE:
        // The window is not destroyed here. The dialog's handler gets a cancel command and
        // decides, with handle 0 in lParam if there is no cancel button.
        SendMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), 0));
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return TextMessage(r, msg, wParam, lParam);
    case DM_GETDEFID:
        // Packs the id below a fixed high word, so id 2 gives 0x534B0002 and cannot be confused
        // with the 0 for no default button.
        return r->defaultButtonId
                   ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(r->defaultButtonId), 0x534B))
                   : 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes, also where no window manager does it.
        if (wParam == VK_F4)
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// Chooses the default handling by the kind of window. Message boxes and remote windows have none
// here and answer 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return 0;
    if (r->kind == WindowKind::Dialog)
        return DefDlgProc(hwnd, msg, wParam, lParam);
    if (r->kind == WindowKind::MessageBox || r->kind == WindowKind::Remote)
        return 0;
    return ControlProc(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirect(const DialogTemplate *tmpl, HWND parent, WNDPROC handler,
                          LPARAM initParam)
{
    // Qt cannot create widgets before its application object exists.
    if (!tmpl || !qApp)
        return 0;
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Dialog;
    rec->style = tmpl->style;
    rec->parent = parent;
    rec->className = tmpl->className ? tmpl->className : "#32770";
    rec->proc = std::move(handler);

    RecordPtr owner = Record(parent);
    auto *frame = new DialogFrame(FlagsForStyle(tmpl->style, owner != nullptr));
    // DestroyWindow deletes the frame itself; if Qt did so on closing as well, the record could
    // lose its widget early.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *client = new QWidget(frame);
    rec->widget = frame;
    rec->client = client;
    const HWND hwnd = AddRecord(rec);
    if (!hwnd) {
        delete frame;
        return 0;
    }
    frame->hwnd = hwnd;
    // The client is tied to the dialog's handle too, so focus resting on the bare client area is
    // found as the dialog's.
    MapWidget(client, hwnd);
    frame->setObjectName(QString::fromUtf8(tmpl->name));
    frame->setWindowTitle(Utf8(tmpl->caption));
    frame->setAccessibleName(Utf8(tmpl->caption));
    const std::string icon = ClassIconName(rec->className);
    if (!icon.empty())
        frame->setWindowIcon(IconFromResource(icon.c_str()));

    auto *layout = new QVBoxLayout(frame);
    // With no margins or spacing the client area is exactly the size the template asks for, and
    // the menu bar sits outside it without shifting the controls.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (tmpl->menuName) {
        rec->menu = LoadMenu(tmpl->menuName);
        if (rec->menu)
            layout->setMenuBar(BuildMenuBar(rec->menu, frame, hwnd));
    }
    layout->addWidget(client);
    if (!(tmpl->style & WS_THICKFRAME))
        layout->setSizeConstraint(QLayout::SetFixedSize);

    const SIZE base = BaseUnits(frame->font());
    const QRect area = UnitsToPixels(base, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    client->setFixedSize(area.size());
    for (const ControlTemplate &c : tmpl->controls) {
        RecordPtr ctl = MakeControl(c, rec, client, base);
        rec->controls.push_back(ctl->hwnd);
    }
    // Needs the complete list, because each label looks at the control after it.
    BindMnemonicLabels(rec);

    if (owner && owner->widget) {
        // windowHandle is null until a native window exists, and winId forces one to be made. Both
        // windows need it before they can be linked as transient, which keeps the dialog above its
        // owner.
        frame->winId();
        owner->widget->winId();
        frame->windowHandle()->setTransientParent(owner->widget->windowHandle());
        QPoint origin = owner->widget->geometry().topLeft();
        frame->move(origin + area.topLeft());
    } else {
        frame->move(area.topLeft());
    }

    const LRESULT wantFocus = SendMessage(hwnd, WM_INITDIALOG, FirstTabStop(rec), initParam);
    // The record is held by rec even then, so only a fresh lookup shows that the window is gone.
    // Going on would use a deleted frame.
    if (!Record(hwnd))
        return 0; // the set-up destroyed its own window
    // A handler that returns 0 has set the focus itself, and it is left alone.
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

// An owner that is gone or hidden is left alone. NoteActiveDialog records it as the window that
// GetFocus falls back on when Qt reports no active window.
void layer::ActivateOwner(HWND owner)
{
    RecordPtr o = Record(owner);
    if (!o || !o->widget || !o->widget->isVisible())
        return;
    o->widget->activateWindow();
    NoteActiveDialog(owner);
    PostMessage(owner, WM_ACTIVATE, WA_ACTIVE, 0);
}

BOOL EndDialog(HWND dialog, int result)
{
    RecordPtr r = Record(dialog);
    if (!r)
        return FALSE;
    r->modalEnded = true;
    r->modalResult = result;
    // Hidden directly and not through ShowWindow, which would try to activate the owner while
    // RunModalLoop still has it disabled.
    if (r->widget)
        r->widget->hide();
    return TRUE;
}

// Runs a dialog until EndDialog or DestroyWindow marks its record. The shared pointer keeps the
// record readable after the window is gone, so the result can still be returned.
int RunModalLoop(HWND dialog, HWND owner)
{
    RecordPtr rec = Record(dialog);
    if (!rec)
        return -1;
    // The owner is enabled again only if this loop disabled it. When two modal loops share an
    // owner, the inner one finds it disabled and leaves it so for the outer one.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    rec->modalRunning = true;
    rec->modalEnded = false;
    ShowWindow(dialog, SW_SHOWNORMAL);
    NotifyModalShown(rec, WidgetText(rec).toStdString(), WidgetText(rec).toStdString(), rec->style);
    while (!rec->modalEnded && !rec->destroyed) {
        MSG msg;
        // Takes messages for all windows, so others keep working meanwhile. A zero return ends the
        // loop early, and the result is then IDCANCEL unless EndDialog was called.
        if (!GetMessage(&msg, 0, 0, 0))
            break;
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    rec->modalRunning = false;
    if (ownerWasEnabled && IsWindow(owner)) {
        // Enabled before it is activated, because a disabled window cannot take the input.
        EnableWindow(owner, TRUE);
        ActivateOwner(owner);
    }
    return rec->modalEnded ? rec->modalResult : IDCANCEL;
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

// Turns navigation keys into focus moves and commands, and dispatches the rest itself. After TRUE
// the caller must not dispatch the message again; FALSE means it belongs to another window or the
// handle is no dialog.
BOOL IsDialogMessage(HWND dialog, MSG *msg)
{
    RecordPtr dlg = Record(dialog);
    if (!msg || !dlg || dlg->kind != WindowKind::Dialog)
        return FALSE;
    if (msg->hwnd != dialog && !IsChildOf(dialog, msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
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
            // Arrows pressed while the dialog itself has the focus are not navigation, since there
            // is no group to move in.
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
                // Return presses the focused button if there is one, then the default button, then
                // IDOK. The command is sent, not posted, so it has been handled when this function
                // returns.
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
                // The key is used up without a command when the button it stands for is disabled.
                if (target && target->widget && !target->widget->isEnabled())
                    return TRUE;
                SendMessage(dialog, WM_COMMAND, static_cast<WORD>(id),
                            MAKELPARAM(control, BN_CLICKED));
                return TRUE;
            }
            break;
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
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

// Tears a window down from the outside in: its own handler hears WM_DESTROY while controls and
// widgets still exist, then owned dialogs go, then the controls' records, and the widgets last.
BOOL DestroyWindow(HWND hwnd)
{
    RecordPtr rec = Record(hwnd);
    if (!rec)
        return FALSE;
    rec->destroyed = true; // no second destruction, no more messages after WM_DESTROY
    if (rec->proc) {
        // Called through a copy, so a handler that replaces itself with SetWindowProc does not
        // destroy the function being run.
        WNDPROC proc = rec->proc;
        proc(hwnd, WM_DESTROY, 0, 0);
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
            WNDPROC proc = ctl->proc;
            proc(c, WM_DESTROY, 0, 0);
        }
        RemoveRecord(c);
    }
    // Ends a modal loop still waiting on this window. A result already set by EndDialog is kept.
    if (rec->modalRunning && !rec->modalEnded) {
        rec->modalEnded = true;
        rec->modalResult = IDCANCEL;
    }
    QWidget *w = rec->widget.data();
    RemoveRecord(hwnd);
    // Deleting the frame deletes the client and all control widgets below it. The records are
    // removed first, so events during deletion no longer find a window.
    delete w;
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

HWND GetDlgItem(HWND dialog, int id)
{
    RecordPtr d = Record(dialog);
    if (!d)
        return 0;
    // The first match in template order wins when several controls share an id, as statics often
    // do.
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

// Returns whether the window was visible before, not whether the command worked, so FALSE is
// normal when a new dialog is first shown.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    RecordPtr r = Record(hwnd);
    if (!r || !r->widget)
        return FALSE;
    QWidget *w = r->widget;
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
    // Hands the activation back to the parent, but only if the dialog was really on screen, so
    // hiding it twice does not pull the owner forward again.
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

// Returns TRUE when the window was disabled before the call. Qt passes the disabled state down to
// children, so disabling a dialog disables its controls as well.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    QWidget *w = WidgetOf(hwnd);
    if (!w)
        return FALSE;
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
    // Sent as a message so that the window's own handler sees the change; the default handling
    // then sets the widget's text.
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return TRUE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Cleared first, so the caller has a valid string even when the window does not exist or its
    // handler writes nothing.
    buffer[0] = '\0';
    if (!Record(hwnd))
        return 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// Counts bytes of UTF-8 without the closing zero: an "é" counts as two. A buffer for GetWindowText
// needs one byte more.
int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND SetFocus(HWND hwnd)
{
    // Read before anything moves, as the return value is the earlier focus. An unknown handle
    // leaves the focus where it was.
    const HWND previous = GetFocus();
    RecordPtr r = Record(hwnd);
    if (!r || !r->widget)
        return previous;
    if (r->kind == WindowKind::Dialog) {
        r->widget->activateWindow();
        r->client->setFocus(Qt::OtherFocusReason);
        NoteActiveDialog(hwnd);
    } else {
        r->widget->setFocus(Qt::TabFocusReason);
        // The dialog around the control is noted too, so that GetFocus finds this control even if
        // Qt has no active window.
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
    RecordPtr r = Record(hwnd);
    return r ? r->style : 0;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    RecordPtr r = Record(hwnd);
    if (!r || !buffer || size <= 0)
        return 0;
    LRESULT n = 0;
    // size includes the closing zero, so a longer name is cut to size - 1 bytes.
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

SIZE GetDialogBaseUnits(HWND hwnd)
{
    RecordPtr r = Record(hwnd);
    return BaseUnits(r && r->widget ? r->widget->font() : QApplication::font());
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    RecordPtr r = Record(hwnd);
    if (!r)
        return {};
    // The old procedure is returned so that the new one can pass on what it does not handle. An
    // unknown handle gives an empty one, which has to be tested before it is called.
    WNDPROC old = r->proc;
    r->proc = std::move(proc);
    return old;
}
