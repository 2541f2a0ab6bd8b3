// Auto Play: Wave files in a blocking loop under the status dialog, MIDI
// songs, music and CD tracks as chains moved on by their ends of play.
#include "mainwindow/player_window.h"

#include "dialogs/status_dialog.h"
#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"

bool TPlayerWindow::MakeStatusDialog()
{
    if (!StatusDlg) {
        StatusDlg = static_cast<TStatusDialog *>(
            Application()->MakeWindow(new TStatusDialog(this, "STATUS")));
        if (!StatusDlg)
            Application()->Error(EM_OUTOFMEMORY);
    }
    return StatusDlg != nullptr;
}

bool TPlayerWindow::ShowProgress(const char *fileLine, int index, int count)
{
    StatusDlg->SetFileLine(fileLine);
    if (IsWindowGone())
        return false;
    StatusDlg->SetCountLine(FormatLoaded(IdsProgress, index + 1, count).c_str());
    return !IsWindowGone();
}

void TPlayerWindow::AutoPlay(TMessage &msg)
{
    if (FileList->GetSelIndex() < 0)
        FileList->SetSelIndex(0);
    StopButton->SetText(LoadText(IdsStop).c_str());
    StopArmed = true;
    // The type is the one current at the press: an Audio Type command inside
    // the Wave loop's pumps must not start a chain nobody asked for.
    const PlayedAs played = HowCurrentTypePlays();
    const bool wave = played == PlayedAs::Sound;
    const bool cd = played == PlayedAs::Track;
    const SongChains songs = CurrentSongChains();

    if (wave) {
        if (MakeStatusDialog())
            AutoPlayWave();
        if (IsWindowGone())
            return; // closed inside the loop
    }

    if (cd) {
        if (CdChainActive) {
            // Taken for the end of the running track: it moves the chain on
            // to the selected entry.
            CdChainIndex = FileList->GetSelIndex() - 1;
            msg.WParam = MCI_NOTIFY_SUCCESSFUL;
            msg.SetLParamLo(LOWORD(CdDeviceId));
            MciNotify(msg);
        }
        if (FileList->GetCount() >= 1) {
            const int selection = FileList->GetSelIndex();
            CdChainIndex = selection < 0 ? 0 : selection;
            FileList->SetSelIndex(CdChainIndex);
            CdChainActive = true;
            PlayCdTrack(HWindow, CdChainIndex + 1);
        }
    }

    // MIDI songs and music, each type's chain its own.
    if (songs.active) {
        // The other type's chain (left running by a play list of this type)
        // would move on at this chain's ends too.
        *songs.otherActive = false;
        if (*songs.active) {
            *songs.index = FileList->GetSelIndex() - 1;
            msg.WParam = MCI_NOTIFY_SUCCESSFUL;
            MciNotify(msg);
        }
        if (FileList->GetCount() >= 1) {
            const int selection = FileList->GetSelIndex();
            *songs.index = selection < 0 ? 0 : selection;
            FileList->SetSelIndex(*songs.index);
            TakeSelectedFile();
            *songs.active = true;
            PlayMidi(CurrentFile);
        }
    }

    if (!cd) {
        msg.SetLParamHi(LBN_SELCHANGE);
        FileListNotify(msg);
    }
}

TPlayerWindow::SongChains TPlayerWindow::CurrentSongChains()
{
    const AudioType *type = CurrentAudioType();
    if (type == &MidiType)
        return {&MidiChainActive, &MidiChainIndex, &MusicChainActive};
    if (type == &MusicType)
        return {&MusicChainActive, &MusicChainIndex, &MidiChainActive};
    return {};
}

void TPlayerWindow::AutoPlayWave()
{
    const int count = FileList->GetCount();
    const int selection = FileList->GetSelIndex();
    const auto playEntry = [this, count](int i) {
        // A list refilled or shortened meanwhile ends the loop at its new
        // end; another type's entries are never played as Wave files.
        if (i >= FileList->GetCount() || HowCurrentTypePlays() != PlayedAs::Sound)
            return false;
        FileList->SetSelIndex(i);
        TakeSelectedFile();
        // The line shows the entry as the list does.
        if (!ShowProgress(EntryText(i).c_str(), i, count))
            return false;
        if (!sndPlaySound(CurrentFile, SND_SYNC)) {
            BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
            if (IsWindowGone())
                return false;
            SetFocus(StatusDlg->HWindow);
        }
        StatusDlg->PumpMessages();
        return !IsWindowGone();
    };
    RunStatusLoop(selection < 0 ? 0 : selection, count, Looping::AsLoopIsChecked, playEntry);
}

void TPlayerWindow::RunStatusLoop(int first, int count, Looping loop,
                                  const std::function<bool(int index)> &playOne)
{
    int i = first;
    StatusDlg->StartStatus(LoadText(IdsAutoPlaying).c_str());
    // The window may close inside any pump or box: the loop then ends there.
    while (StatusDlg->IsRunning()) {
        if (i < count) {
            StatusDlg->PumpMessages();
            if (IsWindowGone())
                return;
            if (!playOne(i)) {
                if (IsWindowGone())
                    return;
                StatusDlg->Running = false;
                break;
            }
            ++i;
        }
        if (loop == Looping::AsLoopIsChecked && IsMenuChecked(MenuHandle, CmLoop) && i == count)
            i = 0;
        if (i >= count)
            StatusDlg->Running = false;
    }
    StatusDlg->HideStatus();
}
