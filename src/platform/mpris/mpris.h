// The desktop's media keys and media controls: while the main window exists
// the program is an MPRIS 2 media player on the session bus.  Its methods
// press the window's own controls (WM_COMMAND to the window); its state
// follows what the multimedia layer plays.
#pragma once

#include "platform/wintypes.h"

// Offers the window on the session bus as org.mpris.MediaPlayer2.<name in
// lower case>, with applicationName as its identity.  Without a session bus
// nothing is registered and nothing fails.  One window at a time.
void RegisterMediaPlayer(HWND mainWindow, LPCSTR applicationName);
// Takes the player off the bus again (its window is gone, or going); calls
// that come meanwhile find no window and do nothing.
void RevokeMediaPlayer();
