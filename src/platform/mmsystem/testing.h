// MMSYSTEM's test seams: the test clock, the play observer and the mixer's
// capture.  Tests and benchmarks use them; program code never includes this.
#pragma once

#include "platform/mmsystem/mmsystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Test clock: while it is on, sounds play against a clock that only the test
// advances, with no audio output, so a three-minute song ends at once and
// notifications come in a known order.
void UseTestClock(bool on);
// Moves the test clock on; everything due in that time happens (ends of play,
// notifications posted) before it returns.
void AdvanceTestClock(std::uint64_t milliseconds);
std::uint64_t TestClockNow();

// Tells a test what plays, in order: "wave-start", "wave-end", "wave-stop",
// "beep", "midi-open", "midi-play", "midi-stop", "midi-end", "midi-close",
// "music-open", "music-play", "music-pause", "music-stop", "music-end",
// "music-close" (the waveaudio device), "cd-open", "cd-play", "cd-pause",
// "cd-stop", "cd-end", "cd-close", with the file or device name ("beep": the
// theme sound's path or "tone"; "cd-play": "track N").  Called on the thread where the event
// happens (under the test clock, the caller's); it must neither block nor call back into the layer.
// An empty function removes it.
void SetPlayObserver(std::function<void(const char *event, const char *name)> observer);

// Receives every block the mixer hands to the output (interleaved float at the
// mixer's rate, see MixerSampleRate).  Under the test clock, installing it
// makes the sounds render real samples.  An empty function removes it.
void SetMixerCaptureForTest(
    std::function<void(const float *samples, std::size_t frames, int channels)> capture);
int MixerSampleRate();

// Puts a test's check in place of Ctrl+Break and SIGINT for the blocking
// waits: the wait calls it about every 10 ms and ends when it returns true.
// An empty function puts the rule back.
void SetBreakCheckForTest(std::function<bool()> check);

namespace mmsys
{
// Resets the cached SoundFont so a test can try another search.
void ForgetSoundFontForTest();

// How many of the mixer's outputs have a device open; how long an output
// stays open once silent and unused (0 puts the rule back).
int OpenOutputsForTest();
void SetOutputIdleCloseForTest(std::uint64_t milliseconds);
} // namespace mmsys
