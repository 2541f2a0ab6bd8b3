// The player engine: a song on its device under the alias "song", a Wave
// sound, a track of the audio CD on the "cdaudio" device.
#include "mainwindow/player.h"

#include "mainwindow/player_window.h"
#include "platform/mmsystem/mmsystem.h"

void ShowMciError(HWND owner)
{
    mciGetErrorString(LastMciError, MciReply, sizeof MciReply);
    ShowBox(owner, MciReply, AppCaption, MB_OK);
}

namespace
{

// The device of the song's type; any other file goes to the sequencer.
const char *SongDevice(const char *path)
{
    const AudioType *type = AudioTypeOfFile(path);
    return type && type->mciDevice ? type->mciDevice : MidiType.mciDevice;
}

} // namespace

DWORD OpenAndPlaySong(const char *path, const char *playCommand, HWND callback)
{
    // The path goes in quotes: a blank or a word like "wait" in a Linux file
    // name must not change what the command does.
    wsprintf(MciReply, sizeof MciReply, "open %s!\"%s\" alias song", SongDevice(path), path);
    LastMciError = mciSendString(MciReply, nullptr, 0, 0);
    if (LastMciError == 0)
        LastMciError = mciSendString(playCommand, nullptr, 0, callback);
    return LastMciError;
}

FilePlay PlaySong(const char *path, const char *playCommand, HWND window)
{
    // The song's own copy of the name, whatever its caller's text does
    // meanwhile.
    char name[PATHBUFSIZE];
    CopyText(name, path);

    LastMciError = mciSendString(CloseSongCommand, nullptr, 0, window);
    // A failed open plays nothing; a failed play leaves the song open, silent.
    if (OpenAndPlaySong(name, playCommand, window) != 0) {
        ShowMciError(window);
        return FilePlay::SongFailed;
    }
    return FilePlay::SongPlays;
}

FilePlay PlayFile(const AudioType *type, const char *path, UINT soundFlags, const char *songCommand,
                  HWND window)
{
    switch (HowItPlays(type)) {
    case PlayedAs::Sound:
        return sndPlaySound(path, soundFlags) ? FilePlay::SoundPlays : FilePlay::SoundFailed;
    case PlayedAs::Song:
        return PlaySong(path, songCommand, window);
    case PlayedAs::Track:
    case PlayedAs::Nothing:
        break;
    }
    return FilePlay::Nothing;
}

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
