// Requests to end the program from outside (SIGTERM, SIGHUP, SIGINT: a
// logout, a service stop, Ctrl+C in the terminal) turned into the window
// system's own messages; and the file-size limit's signal, which must not end
// the program.
#pragma once

#include "platform/wintypes.h"

// Catches SIGTERM, SIGHUP and SIGINT, each unless it was ignored when the
// program started (nohup, a background job).  With a window set by
// SetTerminationWindow (user.h), each request posts WM_CLOSE to it from the
// message queue, so the program closes as when the user closes that window;
// with none, the program ends at once: with exit code 0, or by SIGINT for a
// SIGINT.  A blocking play without a window watches SIGINT itself.
// StartWindowSystem calls it.
void CatchTerminationSignals();
// True once a request to end came for a window: blocking plays end early
// (CheckBreakKey answers true), so the close is handled at once.
BOOL IsTerminationRequested();

// Ignores SIGXFSZ: a write beyond the file-size limit (ulimit -f) then fails
// with EFBIG and a save says so, where the signal would end the program with
// the user's edits and settings unsaved.  StartWindowSystem calls it before
// anything else.
void IgnoreFileSizeSignal();
