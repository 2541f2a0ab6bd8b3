// The player engine's free operations: a song on its device under the alias
// "song", a Wave sound, a file played by its kind.  A run without a window
// runs them too, so nothing here is of the main window (window_player.cpp).
#include "mainwindow/player.h"

#include "platform/mmsystem/mmsystem.h"
#include "platform/user/user.h"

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
