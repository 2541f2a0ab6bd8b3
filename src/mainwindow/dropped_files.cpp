// Files dropped on the main window: one plays at once, several play in a
// row under the status dialog.
#include "mainwindow/player_window.h"

#include "dialogs/status_dialog.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/shell/shell.h"
#include "resources/ids.h"

void TPlayerWindow::DropFiles(TMessage &msg)
{
    const HDROP drop = static_cast<HDROP>(msg.WParam);
    const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    char name[PATHBUFSIZE];
    if (n <= 1) {
        // A Wave sound plays to its end, unreported when it cannot; a song
        // with notify.
        DragQueryFile(drop, 0, name, sizeof name);
        PlayFile(AudioTypeOfFile(name), name, SND_SYNC, PlayNotifyCommand);
    } else if (MakeStatusDialog()) {
        // Every name in the order dropped, each to its end; names of other
        // types are counted and shown but not played.
        const int count = static_cast<int>(n);
        RunStatusLoop(0, count, Looping::Once, [&](int i) {
            DragQueryFile(drop, static_cast<UINT>(i), name, sizeof name);
            if (!ShowProgress(name, i, count))
                return false;
            const AudioType *type = AudioTypeOfFile(name);
            if (HowItPlays(type) == PlayedAs::Song) {
                StatusDlg->SetFileLine(LoadText(IdsBreakHint).c_str());
                if (IsWindowGone())
                    return false;
            }
            if (PlayFile(type, name, SND_SYNC, PlayWaitCommand) == FilePlay::SoundFailed)
                BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
            return true;
        });
    }
    DragFinish(drop);
}
