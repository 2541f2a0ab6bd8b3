// A run without a window: a later copy, or the hidden start-up play.  The
// executable runs it, over KERNEL and MMSYSTEM; of USER it calls only
// FindWindow and BringWindowToTop for the running copy's window and
// MessageBox for a box, which loads the window side for that box alone.
#pragma once

// True when this start shows no window of its own: a later copy, or a hidden
// start-up play (Show off and a file named).
bool StartsWithoutWindow();

// The later-instance path: raise the running window, play our own argument.
void PlayInLaterInstance();

// The hidden start-up play: the argument played with no window at all; a
// Wave sound that cannot play says nothing.
void PlayHidden();

// The run of a start that shows no window: the later-instance path or the
// hidden start-up play, then the wait for what it started.  The exit code.
int RunWithoutWindow();
