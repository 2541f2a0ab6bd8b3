// The player engine's helpers: the song on its device and a file played by
// its kind, with the main window or without one.
#pragma once

#include "platform/wintypes.h"
#include "shared/globals.h"

// Opens a file on its device under the alias "song" and sends the play
// command; returns the MCI error (also kept in LastMciError), or 0.
DWORD OpenAndPlaySong(const char *path, const char *playCommand, HWND callback);
// The text of LastMciError in a plain box (no beep, no icon).
void ShowMciError(HWND owner);
// The song's steps: "Close Song", then the file opened and played with
// playCommand; window gets the notification and owns the box of an MCI
// failure (0: none, a box of no owner).
FilePlay PlaySong(const char *path, const char *playCommand, HWND window);
// Plays a file as its audio type plays (type: the file's own, or the list's):
// a Wave sound with sndPlaySound(soundFlags), a song with PlaySong; nothing
// for a type that plays no files.  Whoever shows a Wave sound's failure
// reads it in the result.
FilePlay PlayFile(const AudioType *type, const char *path, UINT soundFlags, const char *songCommand,
                  HWND window);
