// The player engine's helpers: the song on the sequencer and the CD device.
#pragma once

#include "platform/wintypes.h"

// Plays the open song to its end before it returns.
constexpr const char *PlayWaitCommand = "play song wait";

// Closes the CD device and forgets its id.
void CloseCdDevice();
// Opens a file on the sequencer under the alias "song" and sends the play
// command; returns the MCI error (also kept in LastMciError), or 0.
DWORD OpenAndPlaySong(const char *path, const char *playCommand, HWND callback);
// The text of LastMciError in a plain box (no beep, no icon).
void ShowMciError(HWND owner);
