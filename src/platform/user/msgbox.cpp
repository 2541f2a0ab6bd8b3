// Message boxes: a real toolkit box, run by the modal runner (modal.cpp) so
// that posted messages of every window are still dispatched while it is open.
#include "platform/user/internal.h"

#include "platform/kernel/catalogue.h"
#include "platform/user/seam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    using namespace user;
    // The box speaks the user's language; a text the program formatted has
    // been looked up already and is shown as it is.
    text = kernel::Translate(text);
    caption = kernel::Translate(caption);
    if (!EnsureWindowSystem()) {
        // No display to show it on: its text goes to standard error.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return 0;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    auto *box = new QMessageBox(icon, QString::fromUtf8(caption ? caption : ""),
                                QString::fromUtf8(text ? text : ""));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::MessageBox;
    rec->className = "#32770";
    rec->parent = owner;
    rec->style = style;
    rec->widget = box;
    rec->client = box;

    auto add = [&](QMessageBox::StandardButton which, int id) {
        QAbstractButton *b = box->addButton(which);
        rec->boxButtons[id] = b;
    };
    int escapeId = 0;
    switch (style & MB_TYPEMASK) {
    case MB_YESNO:
        add(QMessageBox::Yes, IDYES);
        add(QMessageBox::No, IDNO);
        break;
    case MB_OKCANCEL:
        add(QMessageBox::Ok, IDOK);
        add(QMessageBox::Cancel, IDCANCEL);
        escapeId = IDCANCEL;
        box->setEscapeButton(rec->boxButtons[IDCANCEL]);
        break;
    default:
        add(QMessageBox::Ok, IDOK);
        escapeId = IDOK;
        box->setEscapeButton(rec->boxButtons[IDOK]);
        break;
    }
    box->setDefaultButton(static_cast<QPushButton *>(rec->boxButtons.begin()->second));
    // buttonClicked comes before the box finishes, so it names the answer.
    // The answer comes inside the toolkit's event handling, where our loop's
    // GetMessage waits for a message: post one, or a box answered while
    // nothing else is going on (a windowless run) would wait for ever.
    QObject::connect(box, &QMessageBox::buttonClicked, [rec](QAbstractButton *clicked) {
        for (auto &[id, button] : rec->boxButtons)
            if (button == clicked && !rec->modalEnded) {
                rec->modalEnded = true;
                rec->modalResult = id;
                PostMessage(rec->hwnd, WM_NULL, 0, 0);
            }
    });
    QObject::connect(box, &QMessageBox::finished, [rec, escapeId] {
        if (!rec->modalEnded) {
            rec->modalEnded = true;
            rec->modalResult = escapeId ? escapeId : IDNO;
            PostMessage(rec->hwnd, WM_NULL, 0, 0);
        }
    });
    const HWND hwnd = AddRecord(rec);

    ModalRun run;
    run.window = hwnd;
    run.owner = owner;
    run.toolkitWindow = box;
    run.text = text ? text : "";
    run.caption = caption ? caption : "";
    RunModal(run);
    const int result = rec->modalEnded ? rec->modalResult : (escapeId ? escapeId : IDNO);
    rec->destroyed = true;
    RemoveRecord(hwnd);
    delete rec->widget.data(); // null when DestroyWindow took it already
    return result;
}
