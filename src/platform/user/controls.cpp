// The controls of a template window: the factory that makes them from their
// template entries, their window text, and their default window procedure.
#include "platform/user/internal.h"

#include "platform/kernel/catalogue.h"

#include "platform/user/elide.h"
#include "platform/user/listbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace user
{

namespace
{

// A push button whose mnemonic (Alt+letter) presses it at once, as a click
// does: the toolkit would first show the press for 100 ms.
class PushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // Shortcut events are answered here and everything else goes to the base class. A mnemonic
    // that belongs to this button alone is consumed even while the button is disabled, so the base
    // class never gets to animate the press.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::Shortcut) {
            auto *shortcut = static_cast<QShortcutEvent *>(e);
            if (!shortcut->isAmbiguous()) {
                if (isEnabled())
                    click();
                return true;
            }
            // Shared with the menu bar or another control: the dialog manager
            // decides.
            RecordPtr self = RecordOfWidget(this);
            // PressMnemonic wants the dialog's record, so the button's own record is looked up
            // first and its parent handle resolved. When the parent is no dialog or no control
            // answers the key, it returns false and the event falls through to QPushButton.
            if (self && PressMnemonic(Record(self->parent), shortcut->key()))
                return true;
        }
        return QPushButton::event(e);
    }
};

// A static's text.  A label (a static the program never addresses, so its
// text is the template's) is drawn whole, as the platform draws it.  What the
// program puts in a static of its own (a path, a file name) has its middle
// elided where it is wider than the control, so its end stays in sight, and
// the whole text is its tooltip.  text(), WM_GETTEXT and the accessible name
// keep the whole text.
class StaticText : public QLabel
{
public:
    StaticText(const QString &text, bool isLabel, QWidget *parent)
        : QLabel(text, parent), isLabel_(isLabel)
    {
    }

    QString ShownText() const
    {
        const QString whole = text();
        if (isLabel_ || !pixmap().isNull() || wordWrap() || whole.contains('\n'))
            return whole;
        return ElideMiddleKeepingEnd(fontMetrics(), whole, contentsRect().width(), MnemonicFlag());
    }

    // Empty means that nothing was cut, and event() then hides any tooltip instead of showing one.
    QString ToolTip() const { return ShownText() == text() ? QString() : text(); }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        const QString shown = ShownText();
        if (shown == text()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter painter(this);
        // The elided text is drawn directly rather than put in with setText(), which would lose
        // the whole text that text() must keep. Alignment, palette and enabled state are passed on
        // so that it looks like a label painted by QLabel.
        style()->drawItemText(&painter, contentsRect(),
                              static_cast<int>(alignment()) | MnemonicFlag(), palette(),
                              isEnabled(), shown, foregroundRole());
    }

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            const QString tip = ToolTip();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), tip, this);
            return true;
        }
        return QLabel::event(e);
    }

private:
    // A label of another control draws its "&" as an underline.
    int MnemonicFlag() const { return buddy() ? static_cast<int>(Qt::TextShowMnemonic) : 0; }

    bool isLabel_;
};

// Turns a caption into the name a screen reader gets: a single "&" is dropped, also at the very
// end, and "&&" becomes one "&". "&Save && E&xit" gives "Save & Exit". Going byte by byte does
// UTF-8 no harm, since "&" is never part of a longer character.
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

// Ties a template's control kind to the window kind and class name that its record carries.
struct ControlClass {
    ControlKind control;
    WindowKind kind;
    const char *name;
};
constexpr ControlClass kControlClasses[] = {
    {ControlKind::Static, WindowKind::Static, "Static"},
    {ControlKind::Button, WindowKind::Button, "Button"},
    {ControlKind::ListBox, WindowKind::ListBox, "ListBox"},
    {ControlKind::Edit, WindowKind::Edit, "Edit"},
};

// A kind missing from the table gets the first entry, Static, so the order of the table matters
// there.
const ControlClass &ClassOf(ControlKind kind)
{
    for (const ControlClass &c : kControlClasses)
        if (c.control == kind)
            return c;
    return kControlClasses[0];
}

// Posts the command instead of sending it, so the dialog's handler runs from the message loop and
// not inside the widget's signal. The packing is that of 16-bit Windows: the id in wParam, the
// control in the low word of lParam and the notification code in the high word.
void PostCommand(HWND dialog, int id, HWND control, WORD code)
{
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)),
                MAKELPARAM(control, code));
}

} // namespace

QString Utf8(const char *s)
{
    return QString::fromUtf8(s ? s : "");
}

RecordPtr MakeControl(const ControlTemplate &c, const RecordPtr &dialog, QWidget *client,
                      const QSizeF &base)
{
    auto rec = std::make_shared<WindowRecord>();
    rec->parent = dialog->hwnd;
    rec->id = c.id;
    rec->style = c.style;
    // A label's and a button's text show in the user's language; an icon's
    // names its resource, and an edit's is the user's own.
    const bool iconName = c.kind == ControlKind::Static && (c.style & 0xF) == SS_ICON;
    const char *shown =
        c.kind == ControlKind::Edit || iconName ? c.text : kernel::Translate(c.text);
    const QString text = Utf8(shown);
    const ControlClass &cls = ClassOf(c.kind);
    rec->kind = cls.kind;
    rec->className = cls.name;
    QWidget *w = nullptr;
    switch (c.kind) {
    case ControlKind::Static: {
        const DWORD type = c.style & 0xF;
        if (type == SS_ICON) {
            auto *label = new QLabel(client);
            QRect r = UnitsToPixels(base, c.x, c.y, c.cx, c.cy);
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
            auto *label = new StaticText(text, c.id == -1, client);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((type == SS_CENTER  ? Qt::AlignHCenter
                                 : type == SS_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft) |
                                Qt::AlignTop);
            label->setAccessibleName(QString::fromStdString(StripMnemonic(shown ? shown : "")));
            w = label;
        }
        break;
    }
    case ControlKind::Button: {
        auto *button = new PushButton(text, client);
        button->setAutoDefault(false);
        button->setDefault((c.style & 0xF) == BS_DEFPUSHBUTTON);
        button->setAccessibleName(QString::fromStdString(StripMnemonic(shown ? shown : "")));
        rec->button = button;
        if ((c.style & 0xF) == BS_DEFPUSHBUTTON)
            dialog->defaultButtonId = c.id;
        w = button;
        break;
    }
    case ControlKind::ListBox: {
        auto *list = new ListBoxWidget(client, c.style);
        rec->listBox = list;
        w = list;
        break;
    }
    case ControlKind::Edit: {
        auto *edit = new QLineEdit(text, client);
        w = edit;
        break;
    }
    }
    w->setObjectName(QString("control-%1").arg(c.id));
    // Every control draws in the dialog's font, the one its units come from,
    // whatever font a desktop gives buttons or lists of their own.
    w->setFont(client->font());
    w->setGeometry(UnitsToPixels(base, c.x, c.y, c.cx, c.cy));
    if (rec->listBox)
        w->resize(w->width(), rec->listBox->WholeEntriesHeight(w->height()));
    // An icon control takes the size of its icon, whatever the template says.
    if (c.kind == ControlKind::Static && (c.style & 0xF) == SS_ICON) {
        if (auto *label = qobject_cast<QLabel *>(w))
            w->resize(label->pixmap().deviceIndependentSize().toSize());
    }
    w->setFocusPolicy(rec->kind == WindowKind::Static ? Qt::NoFocus : Qt::StrongFocus);
    w->setEnabled(!(c.style & WS_DISABLED));
    w->setVisible(c.style & WS_VISIBLE);
    rec->widget = w;
    rec->client = w;
    const HWND h = AddRecord(rec);
    if (rec->button) {
        QObject::connect(
            rec->button, &QAbstractButton::clicked,
            [dlg = dialog->hwnd, id = c.id, h] { PostCommand(dlg, id, h, BN_CLICKED); });
    }
    if (rec->listBox && (c.style & LBS_NOTIFY)) {
        rec->listBox->notify = [dlg = dialog->hwnd, id = c.id, h](WORD code) {
            PostCommand(dlg, id, h, code);
        };
    }
    return rec;
}

namespace
{

// The controls of a dialog that answer this mnemonic now: shown, enabled,
// and with "&" before the key's letter in their text.
std::vector<RecordPtr> MnemonicControls(const RecordPtr &dialog, const QKeySequence &key)
{
    std::vector<RecordPtr> found;
    for (HWND h : dialog->controls) {
        RecordPtr r = Record(h);
        if (!r || !r->widget || r->widget->isHidden() || !r->widget->isEnabled())
            continue;
        if (r->kind != WindowKind::Button && r->kind != WindowKind::Static)
            continue;
        if (QKeySequence::mnemonic(WidgetText(*r)) == key)
            found.push_back(r);
    }
    return found;
}

} // namespace

bool PressMnemonic(const RecordPtr &dialog, const QKeySequence &key)
{
    // An empty key has to be refused: the mnemonic of a text without "&" is an empty sequence too,
    // and would equal it.
    if (!dialog || dialog->kind != WindowKind::Dialog || key.isEmpty())
        return false;
    const std::vector<RecordPtr> controls = MnemonicControls(dialog, key);
    if (controls.empty())
        return false;
    if (controls.size() == 1) {
        const RecordPtr &only = controls.front();
        if (only->button) {
            // Emits clicked at once, but the dialog hears of it later, through the WM_COMMAND that
            // PostCommand queues.
            only->button->click();
        } else if (auto *label = qobject_cast<QLabel *>(only->widget.data())) {
            if (label->buddy())
                label->buddy()->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    // Several share the letter: each press moves the focus to the next.
    const QWidget *focus = QApplication::focusWidget();
    std::size_t next = 0;
    // With three buttons and the focus on index 2, next is 3 % 3 = 0, back to the first. When none
    // of them has the focus, next stays 0.
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->widget == focus)
            next = (i + 1) % controls.size();
    QWidget *target = controls[next]->widget;
    if (auto *label = qobject_cast<QLabel *>(target))
        target = label->buddy();
    if (target)
        target->setFocus(Qt::ShortcutFocusReason);
    return true;
}

// A static whose text has a mnemonic labels the control after it.
void BindMnemonicLabels(const RecordPtr &dialog)
{
    // Relies on dialog->controls being complete and in template order. The last control is left
    // out because nothing follows it to be labelled.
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
            // The buddy makes QLabel register the shortcut, and makes StaticText measure and draw
            // the "&" as an underline.
            label->setBuddy(next->widget);
        }
    }
}

namespace
{

// How far a static stands from a control it may label: above it in its
// column, or before it on its row; -1 where it stands anywhere else.
int LabelDistance(const QRect &label, const QRect &control)
{
    const bool column = label.left() <= control.right() && control.left() <= label.right();
    const bool row = label.top() <= control.bottom() && control.top() <= label.bottom();
    if (column && label.bottom() < control.top())
        return control.top() - label.bottom();
    if (row && label.right() < control.left())
        return control.left() - label.right();
    return -1;
}

} // namespace

// As the platform's accessibility names a control that has no text of its
// own by its label, these take the name of the nearest static beside them
// (LabelDistance).  A fixed label (a static the program never addresses) wins
// over a caption the program fills in: a heading over the path beneath it.
void NameControlsByLabels(const RecordPtr &dialog)
{
    for (HWND h : dialog->controls) {
        RecordPtr control = Record(h);
        if (!control || !control->widget ||
            (control->kind != WindowKind::ListBox && control->kind != WindowKind::Edit))
            continue;
        RecordPtr best;
        std::pair<bool, int> bestRank;
        for (HWND s : dialog->controls) {
            RecordPtr label = Record(s);
            auto *text = label ? dynamic_cast<StaticText *>(label->widget.data()) : nullptr;
            if (!text)
                continue;
            const int distance = LabelDistance(text->geometry(), control->widget->geometry());
            const std::pair<bool, int> rank{label->id != -1, distance};
            if (distance >= 0 && (!best || rank < bestRank))
                best = label, bestRank = rank;
        }
        if (best) {
            control->label = best->hwnd;
            control->widget->setAccessibleName(best->widget->accessibleName());
        }
    }
}

std::string ShownText(const RecordPtr &control, int index)
{
    if (control->listBox)
        return control->listBox->ShownText(index);
    if (auto *label = dynamic_cast<StaticText *>(control->widget.data()))
        return label->ShownText().toStdString();
    return WidgetText(*control).toStdString();
}

std::string ToolTipText(const RecordPtr &control, int index)
{
    if (control->listBox)
        return control->listBox->ToolTip(index);
    if (auto *label = dynamic_cast<StaticText *>(control->widget.data()))
        return label->ToolTip().toStdString();
    return {};
}

// Copies at most size - 1 bytes and ends them with a NUL, which the length does not count:
// "song.wav" into 8 bytes gives "song.wa" and 7. A size of 0 is turned away first, since size - 1
// would wrap round to a huge number.
void CopyOut(const QString &text, LPSTR buffer, WPARAM size, LRESULT *length)
{
    const QByteArray bytes = text.toUtf8();
    if (!buffer || size == 0) {
        *length = 0;
        return;
    }
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    *length = static_cast<LRESULT>(n);
}

QString WidgetText(const WindowRecord &r)
{
    if (!r.widget)
        return {};
    if (r.kind == WindowKind::Dialog || r.kind == WindowKind::Adopted)
        return r.widget->windowTitle();
    if (auto *l = qobject_cast<QLabel *>(r.widget.data()))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(r.widget.data()))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(r.widget.data()))
        return e->text();
    return {};
}

void SetWidgetText(const WindowRecord &r, const QString &text)
{
    if (!r.widget)
        return;
    if (r.kind == WindowKind::Dialog || r.kind == WindowKind::Adopted) {
        r.widget->setWindowTitle(text);
        r.widget->setAccessibleName(text);
        return;
    }
    const QString accessible = QString::fromStdString(StripMnemonic(text.toStdString()));
    if (auto *l = qobject_cast<QLabel *>(r.widget.data())) {
        l->setText(text);
        // The "&" of a label of another control is drawn as an underline.
        l->setAccessibleName(l->buddy() ? accessible : text);
        if (RecordPtr dialog = Record(r.parent))
            for (HWND h : dialog->controls)
                if (RecordPtr named = Record(h); named && named->label == r.hwnd && named->widget)
                    named->widget->setAccessibleName(l->accessibleName());
    } else if (auto *b = qobject_cast<QAbstractButton *>(r.widget.data())) {
        b->setText(text);
        b->setAccessibleName(accessible);
    } else if (auto *e = qobject_cast<QLineEdit *>(r.widget.data())) {
        e->setText(text);
    }
}

// The window text messages, alike for dialogs and controls.
LRESULT TextMessage(const WindowRecord &r, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETTEXT:
        SetWidgetText(r, Utf8(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return WidgetText(r).toUtf8().size();
    case WM_GETTEXT: {
        LRESULT n = 0;
        CopyOut(WidgetText(r), reinterpret_cast<LPSTR>(lParam), wParam, &n);
        return n;
    }
    default:
        return 0;
    }
}

LRESULT ControlProc(WindowRecord &r, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        RedeliverKey(r.hwnd, lParam);
        return 0;
    case WM_GETDLGCODE:
        switch (r.kind) {
        case WindowKind::ListBox:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WindowKind::Edit:
            return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        case WindowKind::Button:
            return DLGC_BUTTON | ((r.style & 0xF) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                      : DLGC_UNDEFPUSHBUTTON);
        case WindowKind::Static:
            return DLGC_STATIC;
        default:
            return 0;
        }
    case BM_CLICK:
        if (r.button && r.button->isEnabled())
            r.button->click();
        return 0;
    case EM_LIMITTEXT:
        if (auto *e = qobject_cast<QLineEdit *>(r.widget.data()))
            e->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
        return 0;
    default:
        break;
    }
    if (r.listBox && ((msg >= LB_ADDSTRING && msg <= 0x04FF) || msg == LB_ADDSTRINGS))
        return r.listBox->HandleMessage(msg, wParam, lParam);
    return TextMessage(r, msg, wParam, lParam);
}

} // namespace user
