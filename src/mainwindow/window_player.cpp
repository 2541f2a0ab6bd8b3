// The player engine in the main window: a file played by its kind, a song,
// a track of the audio CD on the "cdaudio" device, and the Stop button they
// enable.
#include "mainwindow/player.h"
#include "mainwindow/player_window.h"

#include "platform/mmsystem/mmsystem.h"

void TPlayerWindow::CloseCdDevice()
{
    mciSendCommand(CdDeviceId, MCI_CLOSE, 0, nullptr);
    // A closed device's id may come back for another device: forget it.
    CdDeviceId = 0;
}

FilePlay TPlayerWindow::StopEnabledFor(FilePlay played)
{
    // A song that plays can be stopped; a sound's Stop button is its caller's.
    if (played == FilePlay::SongPlays)
        StopButton->Enable(true);
    return played;
}

void TPlayerWindow::PlayMidi(const char *fileName)
{
    StopEnabledFor(PlaySong(fileName, PlayNotifyCommand, HWindow));
}

FilePlay TPlayerWindow::PlayFile(const AudioType *type, const char *path, UINT soundFlags,
                                 const char *songCommand)
{
    return StopEnabledFor(::PlayFile(type, path, soundFlags, songCommand, HWindow));
}

DWORD TPlayerWindow::PlayCdTrack(HWND callbackWindow, int position)
{
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = CdType.mciDevice;
    DWORD result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open);
    if (result != 0)
        return result;
    CdDeviceId = open.wDeviceID;

    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    result = mciSendCommand(CdDeviceId, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    if (result != 0) {
        CloseCdDevice();
        return result;
    }

    const BYTE track = LOBYTE(static_cast<WORD>(FileList->GetItemData(position - 1)));

    MCI_PLAY_PARMS play;
    play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
    play.dwTo = MCI_MAKE_TMSF(static_cast<BYTE>(track + 1), 0, 0, 0);
    CdToTrack = LOWORD(play.dwTo);
    play.dwCallback = callbackWindow;

    result = mciSendCommand(CdDeviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play);
    if (result != 0) {
        // The last track has no track after it: play to the end of the disc.
        result = mciSendCommand(CdDeviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM, &play);
    }
    if (result != 0) {
        CloseCdDevice();
        // The disc's other failures stay silent, but a data track would
        // otherwise just not play, with nothing to tell the user why.
        if (result == MCIERR_CDA_DATA_TRACK) {
            LastMciError = result;
            ShowMciError(HWindow);
        }
        return result;
    }
    StopButton->Enable(true);
    return 0;
}
