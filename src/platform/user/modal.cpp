// The one modal run of USER: message boxes, template dialogs and the toolkit
// dialogs of sibling pieces all disable their owner, run our message loop and
// give the owner back here.
#include "platform/user/internal.h"
#include "platform/user/seam.h"
#include "platform/user/testing.h"

#include <QPointer>
#include <QWindow>

namespace user
{

namespace
{

ModalHook modalHook;

// Tells the tests' hook that a box or dialog is up.
void NotifyModalShown(const RecordPtr &record, const std::string &text, const std::string &caption)
{
    if (!modalHook)
        return;
    ModalEvent ev{record->kind == WindowKind::MessageBox ? ModalEvent::MessageBoxShown
                                                         : ModalEvent::DialogShown,
                  record->hwnd,
                  record->parent,
                  text,
                  caption,
                  record->style};
    ModalHook hook = modalHook; // the hook may replace itself
    hook(ev);
}

} // namespace

void MakeTransientFor(QWidget *window, HWND owner)
{
    QWidget *ownerWidget = WidgetOf(owner);
    if (!window || !ownerWidget)
        return;
    window->winId();
    ownerWidget->winId();
    if (window->windowHandle() && ownerWidget->windowHandle())
        window->windowHandle()->setTransientParent(ownerWidget->windowHandle());
}

int RunModal(const ModalRun &run)
{
    RecordPtr rec = Record(run.window);
    if (!rec)
        return -1;
    const HWND owner = run.owner;
    MakeTransientFor(run.toolkitWindow ? run.toolkitWindow : rec->widget.data(), owner);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    // Disabling the owner takes the focus from its control; it comes back to
    // the same control when the run ends, where the user left it.
    QPointer<QWidget> ownerFocus;
    if (ownerWasEnabled) {
        ownerFocus = WidgetOf(owner)->focusWidget();
        EnableWindow(owner, FALSE);
    }
    rec->modalRunning = true;
    rec->modalEnded = false;
    SetAsideKeysDown();
    if (run.beforeShow)
        run.beforeShow();
    // A box is deleted when DestroyWindow ends its run.
    const QPointer<QWidget> toolkitWindow = run.toolkitWindow;
    if (toolkitWindow) {
        toolkitWindow->show();
        toolkitWindow->activateWindow();
    } else {
        ShowWindow(run.window, SW_SHOWNORMAL);
    }
    NotifyModalShown(rec, run.text, run.caption);
    while (!rec->modalEnded && !rec->destroyed && !(run.ended && run.ended())) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0))
            break;
        // A template dialog's keys are the dialog manager's; a box's or a
        // toolkit dialog's stay with the toolkit.
        if (!IsDialogMessage(run.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    rec->modalRunning = false;
    if (toolkitWindow)
        toolkitWindow->hide();
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (ownerFocus && ownerFocus->isEnabled() && ownerFocus->isVisibleTo(WidgetOf(owner)))
            ownerFocus->setFocus(Qt::OtherFocusReason);
        ActivateOwner(owner);
    }
    return rec->modalEnded ? rec->modalResult : IDCANCEL;
}

int RunModal(HWND window, HWND owner)
{
    return RunModalLoop(window, owner);
}

} // namespace user

using namespace user;

int RunModalLoop(HWND dialog, HWND owner)
{
    RecordPtr rec = Record(dialog);
    if (!rec)
        return -1;
    ModalRun run;
    run.window = dialog;
    run.owner = owner;
    run.text = run.caption = WidgetText(*rec).toStdString();
    return RunModal(run);
}

void SetModalHook(ModalHook hook)
{
    modalHook = std::move(hook);
}
