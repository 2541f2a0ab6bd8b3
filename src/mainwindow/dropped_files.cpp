// Files dropped on the main window: one plays at once, several play in a
// row under the status dialog.
#include "mainwindow/player_window.h"

#include "dialogs/status_dialog.h"
#include "mainwindow/player.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/shell/shell.h"

// The loop leaves by break and not by return, so the drop handle is released by DragFinish at the
// end on each path.
void TPlayerWindow::DropFiles(TMessage &msg)
{
    const HDROP drop = static_cast<HDROP>(msg.WParam);
    // Index 0xFFFF asks for the number of files instead of a name.
    const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    char name[PATHBUFSIZE];
    if (n <= 1) {
        DragQueryFile(drop, 0, name, sizeof name);
        if (IsWaveName(name))
            sndPlaySound(name, SND_SYNC);
        else if (IsMidiName(name))
            PlayMidi(name);
    } else if (MakeStatusDialog()) {
        const int count = static_cast<int>(n);
        int i = 0;
        StatusDlg->StartStatus(AutoPlayingText);
        while (StatusDlg->IsRunning()) {
            if (i < count) {
                // Lets the dialog's Cancel and other input in before the next file; the main
                // window may close here.
                StatusDlg->PumpMessages();
                if (IsWindowGone())
                    break;
                DragQueryFile(drop, static_cast<UINT>(i), name, sizeof name);
                if (!ShowProgress(name, i, count))
                    break;
                if (IsMidiName(name)) {
                    StatusDlg->SetFileLine("Press CTRL + BREAK to cancel MIDI files.");
                    if (IsWindowGone())
                        break;
                    LastMciError = mciSendString(CloseSongCommand, nullptr, 0, HWindow);
                    if (OpenAndPlaySong(name, PlayWaitCommand, HWindow) != 0)
                        ShowMciError(HWindow);
                    else
                        StopButton->Enable(true);
                }
                // SND_SYNC returns when the sound is over, so the files follow one another. A name
                // that is neither Wave nor MIDI is counted and passed over.
                if (IsWaveName(name) && !sndPlaySound(name, SND_SYNC))
                    BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
                ++i;
            }
            // Unlike Auto Play, this loop does not start again when Loop is checked.
            if (i >= count)
                StatusDlg->Running = false;
        }
        // The breaks above mean the window is gone, and then the dialog must not be touched.
        if (!IsWindowGone())
            StatusDlg->HideStatus();
    }
    DragFinish(drop);
}
