// Requests to end the program from outside (SIGTERM, SIGHUP: a logout, a
// service stop) turned into the window system's own messages.
#pragma once

#include "platform/wintypes.h"

// Catches SIGTERM and SIGHUP.  With a window set by SetTerminationWindow
// (user.h), each request posts WM_CLOSE to it from the message queue, so the
// program closes as when the user closes that window; with none, the program
// ends at once with exit code 0.  SIGINT is left as it is.  StartWindowSystem
// calls it.
void CatchTerminationSignals();
// True once a request to end came for a window: blocking plays end early
// (CheckBreakKey answers true), so the close is handled at once.
BOOL IsTerminationRequested();
