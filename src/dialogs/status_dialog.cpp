/*
 * Shows progress for a loop that blocks the program, and keeps windows responsive by pumping
 * messages before each change of the file or count line. Cancel and the loss of the window merely
 * clear Running, which the loop has to poll through IsRunning.
 */
#include "dialogs/status_dialog.h"

#include "resources/ids.h"

TStatusDialog::TStatusDialog(TWindowsObject *parent, const char *templateName)
    : TDialog(parent, templateName)
{
    EnableKBHandler();
    Running = true;
    OnChild(IDCANCEL, &TStatusDialog::CancelResponse);
}

void TStatusDialog::StartStatus(const char *text)
{
    SetDlgItemText(HWindow, IdTitleLine, text);
    ShowWindow(HWindow, SW_SHOWNORMAL);
    SetFocus(HWindow);
    // Set again so that a dialog cancelled earlier can serve another run.
    Running = true;
}

void TStatusDialog::SetFileLine(const char *text)
{
    PumpMessages();
    SetDlgItemText(HWindow, IdFileLine, text);
}

void TStatusDialog::SetCountLine(const char *text)
{
    PumpMessages();
    SetDlgItemText(HWindow, IdCountLine, text);
}

void TStatusDialog::HideStatus()
{
    ShowWindow(HWindow, SW_HIDE);
}

bool TStatusDialog::IsRunning() const
{
    return Running;
}

void TStatusDialog::PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // Once the window is gone its handle is no longer used, but other windows' messages still
        // get through.
        if (!IsWindowGone() && IsDialogMessage(HWindow, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void TStatusDialog::CancelResponse(TMessage &)
{
    Running = false;
}

// A loop whose dialog went with the main window has nothing left to show.
void TStatusDialog::WindowDestroyed()
{
    Running = false;
}
