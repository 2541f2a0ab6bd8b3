// Play, Stop / Pause / Resume, the list's notifications and the ends of play.
#include "mainwindow/player_window.h"

#include "mainwindow/player.h"
#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"

#include <cstdlib>
#include <string>

void TPlayerWindow::Play()
{
    if (!PlaySelectedEntry())
        BeepMessage(HWindow, NoFileSelectedText, AppCaption, MB_ICONEXCLAMATION);
}

bool TPlayerWindow::PlaySelectedEntry()
{
    CutSongChains();
    CdChainActive = false;
    StopButton->SetText(LoadText(IdsStop).c_str());
    StopArmed = true;
    const int selection = FileList->GetSelIndex();
    if (selection < 0)
        return false;
    TakeSelectedFile();
    const AudioType *type = CurrentAudioType();
    if (HowItPlays(type) == PlayedAs::Track) {
        // A track that plays is closed first, so Play starts the selected one.
        CloseCdDevice();
        PlayCdTrack(HWindow, selection + 1);
        return true;
    }
    // A Wave sound can be stopped from its start; a song once it plays.
    if (HowItPlays(type) == PlayedAs::Sound)
        StopButton->Enable(true);
    if (PlayFile(type, CurrentFile, SND_ASYNC, PlayNotifyCommand) == FilePlay::SoundFailed)
        BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
    return true;
}

void TPlayerWindow::FileListNotify(TMessage &msg)
{
    if (msg.LParamHi() == LBN_SELCHANGE)
        TellMediaState();
    switch (msg.LParamHi()) {
    case LBN_DBLCLK:
        PlaySelectedEntry();
        break;
    case LBN_SELCHANGE: {
        if (FileList->GetSelIndex() < 0 || HowCurrentTypePlays() == PlayedAs::Track)
            return;
        const std::string entry = EntryText(FileList->GetSelIndex());
        char name[PATHBUFSIZE], ext[PATHBUFSIZE];
        SplitPath(entry.c_str(), nullptr, 0, name, sizeof name, ext, sizeof ext);
        const std::string shown = std::string(name) + ext;
        CountLabel->SetText(shown.c_str());
        break;
    }
    default:
        break;
    }
}

void TPlayerWindow::Stop()
{
    // A MIDI song and music alike: the song pauses and plays on.
    const PlayedAs played = HowCurrentTypePlays();
    if (StopArmed) {
        if (played == PlayedAs::Track) {
            LastMciError = mciSendString("Pause cdAudio", nullptr, 0, 0);
            sndPlaySound(nullptr, SND_SYNC);
        } else if (played == PlayedAs::Song) {
            LastMciError = mciSendString(StopSongCommand, nullptr, 0, 0);
        } else {
            // A Wave sound just stops; the button stays as it is.
            sndPlaySound(nullptr, SND_SYNC);
            return;
        }
        StopButton->SetText(LoadText(IdsResume).c_str());
        StopArmed = false;
        return;
    }
    if (played == PlayedAs::Song) {
        LastMciError = mciSendString("Play Song Notify", nullptr, 0, HWindow);
    } else if (played == PlayedAs::Track) {
        wsprintf(MciReply, sizeof MciReply, "play cdAudio to %ld notify",
                 static_cast<long>(CdToTrack));
        LastMciError = mciSendString(MciReply, nullptr, 0, HWindow);
        // The last track has no track after it: play on to the end of the disc.
        if (LastMciError != 0)
            LastMciError = mciSendString("play cdAudio notify", nullptr, 0, HWindow);
    }
    StopButton->SetText(LoadText(IdsStop).c_str());
    StopArmed = true;
}

void TPlayerWindow::EndPlay()
{
    CutSongChains();
    CdChainActive = false;
    StopButton->SetText(LoadText(IdsStop).c_str());
    StopArmed = true;
    // The end of play's own handling closes the song or the track.
    TMessage end;
    end.Receiver = HWindow;
    end.Message = MM_MCINOTIFY;
    end.WParam = MCI_NOTIFY_SUCCESSFUL;
    end.LParam = MAKELPARAM(static_cast<WORD>(CdDeviceId), 0);
    MciNotify(end);
}

bool TPlayerWindow::MoveSound(bool song, DWORD milliseconds, bool play)
{
    if (song) {
        const unsigned long at = milliseconds;
        if (play)
            wsprintf(MciReply, sizeof MciReply, "play song from %lu notify", at);
        else
            wsprintf(MciReply, sizeof MciReply, "seek song to %lu", at);
        LastMciError = mciSendString(MciReply, nullptr, 0, HWindow);
    } else if (CdDeviceId != 0) {
        char track[16] = "";
        LastMciError = mciSendString("status cdaudio current track", track, sizeof track, 0);
        if (LastMciError != 0)
            return false;
        const DWORD seconds = milliseconds / 1000;
        const DWORD at = MCI_MAKE_TMSF(
            static_cast<BYTE>(atoi(track)), static_cast<BYTE>(seconds / 60),
            static_cast<BYTE>(seconds % 60), static_cast<BYTE>(milliseconds % 1000 * 75 / 1000));
        if (play) {
            MCI_PLAY_PARMS parms;
            parms.dwFrom = at;
            parms.dwTo = CdToTrack;
            parms.dwCallback = HWindow;
            LastMciError =
                mciSendCommand(CdDeviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &parms);
            // The last track has no track after it: play on to the end of the disc.
            if (LastMciError != 0)
                LastMciError = mciSendCommand(CdDeviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM, &parms);
        } else {
            MCI_SEEK_PARMS parms;
            parms.dwTo = at;
            LastMciError = mciSendCommand(CdDeviceId, MCI_SEEK, MCI_TO, &parms);
        }
    } else {
        return false;
    }
    if (LastMciError != 0)
        return false;
    if (play) {
        StopButton->SetText(LoadText(IdsStop).c_str());
        StopArmed = true;
    }
    return true;
}

void TPlayerWindow::MciNotify(TMessage &msg)
{
    const WORD flag = LOWORD(msg.WParam);
    if (flag == MCI_NOTIFY_SUCCESSFUL) {
        StopButton->Enable(false);
        LastMciError = mciSendString(CloseSongCommand, nullptr, 0, 0);
        // Whatever the device, a successful end moves the chain of songs
        // on; at most one runs.
        if (MidiChainActive)
            AdvanceChain(MidiChainActive, MidiChainIndex, false);
        else if (MusicChainActive)
            AdvanceChain(MusicChainActive, MusicChainIndex, false);
    }
    if (CdDeviceId != 0 && static_cast<DWORD>(msg.LParamLo()) == CdDeviceId) {
        if (flag == MCI_NOTIFY_SUCCESSFUL)
            CloseCdDevice();
        if (CdChainActive && flag == MCI_NOTIFY_SUCCESSFUL)
            AdvanceChain(CdChainActive, CdChainIndex, true);
    }
    if (HowCurrentTypePlays() != PlayedAs::Track) {
        msg.SetLParamHi(LBN_SELCHANGE);
        FileListNotify(msg);
    }
}

void TPlayerWindow::CutSongChains()
{
    MidiChainActive = false;
    MusicChainActive = false;
}

// active and index refer to the MIDI or the CD chain's own fields, so changes here last until the
// next end of play.
void TPlayerWindow::AdvanceChain(bool &active, LONG &index, bool cd)
{
    const int count = FileList->GetCount();
    // A list that got shorter under the chain ends it (or wraps it) too, so
    // a stale entry is never played again and again.
    if (index + 1 >= count) {
        // The -1 makes the increment below land on entry 0. With 5 entries and index 4, Loop gives
        // -1 and then 0; without Loop the chain ends and the selection stays on the last entry.
        if (IsMenuChecked(MenuHandle, CmLoop) && count > 0)
            index = -1;
        else
            active = false;
    }
    if (!active)
        return;
    ++index;
    FileList->SetSelIndex(index);
    if (cd) {
        PlayCdTrack(HWindow, index + 1);
    } else {
        TakeSelectedFile();
        PlayMidi(CurrentFile);
    }
}
