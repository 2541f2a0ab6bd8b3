// The layer's core (in libsonabar_mmcore), which MCI's side of the layer and
// the device modules share: the mixer, its output, the clock, the hooks,
// and the opening of media files.
#pragma once

#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mmsys
{

// The mixer always runs at this rate in interleaved stereo float; SDL converts
// to whatever the device wants.  48 kHz makes a millisecond a whole number of
// frames and a CD sector exactly 640 frames.
constexpr int kMixRate = 48000;
constexpr int kMixChannels = 2;
constexpr std::uint64_t kFramesPerMs = kMixRate / 1000;

struct MixResult {
    std::size_t frames = 0; // frames produced before an end (== asked when none)
    bool ended = false;     // the play reached its end in this call: report it
    bool failed = false;    // the play broke off (a read error): report it
    bool finished = false;  // nothing more to render: drop the source
};

// Something the mixer plays.  Mix runs with the mixer's lock held, on the
// audio thread or (test clock) on the caller's thread.  It adds into out.
// When audible is false nobody listens (test clock without capture), so a
// source may keep time without producing samples.
class Source
{
public:
    virtual ~Source() = default;
    virtual MixResult Mix(float *out, std::size_t frames, bool audible) = 0;
    // Frames of one pass at the mixer's rate; 0 when not known.
    virtual std::uint64_t LengthFrames() const;
    // True for a source whose rendering costs by the wake-up (a synthesizer
    // runs best in long runs): it plays through an output that asks for long
    // blocks.
    virtual bool RendersBestInLongRuns() const;
};

using SourceId = std::uint64_t;

// The mixer's outputs, each a device of its own, opened on its first sound
// and closed once it has long been silent.  Long blocks cost few wake-ups,
// but a sound started on them is heard only after what the device already
// holds: a song plays in long blocks, every other sound in short ones, so
// a Wave sound's start never waits behind a song's blocks.
enum class OutputLane : std::size_t { Prompt, LongRuns };
constexpr std::size_t kOutputLanes = 2;

// Called once, off the mixer lock, when a source reports ended or failed.
using EndHandler = std::function<void(bool failed)>;

class Mixer
{
public:
    static Mixer &Get();

    // Starts playing a source; opens the output on the first call.
    SourceId Add(std::shared_ptr<Source> source, EndHandler onEnd);
    // Drops a source at once; its end handler is never called.
    void Remove(SourceId id);
    // Runs fn with the mixer's lock held (to change a source's state safely).
    void Locked(const std::function<void()> &fn);
    // How far a source still on the mixer is into its pass (a looping one's
    // passes counted from the start again) and how long a pass is, in frames;
    // false when it is gone or its length is not known.
    bool Progress(SourceId id, std::uint64_t &played, std::uint64_t &length);

    // Renders the lane's next frames into out (overwritten), calling the
    // capture hook: its output asks.  Ended sources are queued for
    // RunEndHandlers.
    void Render(OutputLane lane, float *out, std::size_t frames);
    // Runs the queued end handlers in the order the ends happened.
    void RunEndHandlers();

    void SetCapture(std::function<void(const float *, std::size_t, int)> capture);
    bool HasCapture();
    void SetVolume(std::uint32_t volume) { volume_.store(volume); }
    std::uint32_t Volume() const { return volume_.load(); }

    // Test clock.
    void UseTestClock(bool on);
    bool TestClock() const { return testClock_.load(); }
    void AdvanceTestClock(std::uint64_t frames);
    std::uint64_t TestClockFrames() const { return testFrames_.load(); }

    // Blocks until every source has finished (a song's notes fading out
    // after its end included) and the output has played the last frame of
    // their sound, for at most two seconds more than the sound rendered so
    // far lasts: a process about to end calls it, or the device's buffers
    // would be cut off unheard.
    void DrainOutput();
    // The frame after the last one a sound filled: the end of the last sound
    // to end or be stopped, or, while one is still on, the last frame
    // rendered.  The silence rendered after it needs no hearing: a device
    // that asks far ahead has rendered seconds of it.
    std::uint64_t SoundEndFrame();
    // Whether the output has played all there was to hear: no source is on
    // the mixer and, by the device's clock, the last frame of their sound is
    // past.  What the device still holds is then silence.
    bool SoundHeard();

    // How many lanes have their output open.
    int OpenOutputs();
    // Frames the lane's output asks for at a time.  Each block wakes the
    // process.  Short blocks (about 5 ms) for the prompt lane, whose sounds
    // start and end at once; long ones for a song: about 170 ms where
    // nothing can act on what plays (no window of ours), else about 13 ms.
    // A device holds two blocks besides the one it is handed, so a seek or
    // a stop is heard after about three: within 50 ms.
    std::size_t OutputBlockFrames(OutputLane lane) const;

private:
    Mixer() = default;
    // Under mutex_.
    struct Lane {
        std::uint64_t renderedFrames = 0;
        std::uint64_t soundEnd = 0;
        // Real output: no frame n is played before playStart + n / kMixRate
        // (in steady-clock nanoseconds), as the device asked for it no
        // earlier.
        std::int64_t playStart = 0;
        // A device renders the lane (or the silent clock keeps its time).
        bool open = false;
        const char *driver = "";
        bool closeAsked = false; // long silent: a thread of its own closes it
    };
    struct Entry {
        SourceId id;
        std::shared_ptr<Source> source;
        EndHandler onEnd;
        OutputLane lane;
        std::uint64_t played = 0; // frames it has rendered
    };
    struct PendingEnd {
        std::int64_t at; // when it is heard, in the lane's clock (ns)
        std::uint64_t seq;
        EndHandler onEnd;
        bool failed;
    };

    // Opens the lane's output unless it runs; gives the lane that plays its
    // sounds: the other one where its device cannot be opened beside it.
    OutputLane EnsureOutput(OutputLane lane);
    bool OpenOutput(OutputLane lane);
    void StartSilentClock(OutputLane lane);
    // Closes the lane's output if it is still silent and unused.
    void CloseIdleOutput(OutputLane lane);
    // Mixes the sources of the lanes marked in `lanes` (mutex_ held).
    bool Mix(const bool (&lanes)[kOutputLanes], float *out, std::size_t frames);
    bool Busy(OutputLane lane) const;
    // The earliest moment the output can have played up to frame.
    std::chrono::steady_clock::time_point HeardBy(const Lane &lane, std::uint64_t frame) const;
    void DispatchLoop();

    std::recursive_mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<PendingEnd> pending_;
    std::function<void(const float *, std::size_t, int)> capture_;
    // The output's volume, left in the low word and right in the high one.
    std::atomic<std::uint32_t> volume_{0xFFFFFFFFu};
    std::atomic<bool> hasCapture_{false};
    SourceId nextId_ = 1;
    Lane lanes_[kOutputLanes];
    std::uint64_t endSeq_ = 0;

    std::atomic<bool> testClock_{false};
    std::atomic<std::uint64_t> testFrames_{0};

    // Told of each block rendered while a drain waits (under mutex_).
    std::condition_variable_any rendered_;
    int drainWaiters_ = 0;

    std::mutex openMutex_; // opening and closing the outputs
    std::mutex dispatchMutex_;
    std::condition_variable dispatchCv_;
    bool dispatchWanted_ = false;
    bool dispatchStarted_ = false;
};

// The lock every command of the layer takes (recursive: an observer or an end
// handler may call back into the layer on the same thread).
std::recursive_mutex &EngineMutex();

// Test observer; cheap when none is set.
void Observe(const char *event, const char *name);

// Blocks until done() is true; returns false when the wait was broken off.
// With a window of ours it keeps the windows alive (WindowCalls'
// blocking wait) and ends on Ctrl+Break in one of them; a test's break check
// is asked about every 10 ms; where only SIGINT can break it off it sleeps
// until woken.  Under the test clock it advances the clock itself.  Must be
// called without the engine lock held.  forceSigint watches SIGINT also
// where a window is.
bool BlockUntil(const std::function<bool()> &done, bool forceSigint = false);
// Has every blocking wait look at its condition again: end handlers have
// run, or a command may have ended a play.  Safe in a signal handler.
void WakeBlockingWaits();

// Adds in stereo from a buffer of `channels` interleaved channels (never the
// same buffer as out).
void AddToStereo(float *out, const float *in, std::size_t frames, int channels);
// The output's volume on mixed stereo: each channel by its gain, held within
// -1..1; a channel of gain 0 is true zeros.
void ApplyVolume(float *out, std::size_t frames, float left, float right);
// Frames the hot loops over blocks take at a time, so that the compiler makes
// vector code of them.
constexpr std::size_t kVectorFrames = 8;

// The files the layer plays.  Only a regular file counts (with `devices`,
// also a block or character device): a FIFO, a folder or a socket is
// refused at once, without waiting on it.
bool IsMediaFile(const char *path, bool devices = false);
// Opens such a file to read (blocking reads, close-on-exec); -1 when it is
// missing, unreadable or not such a file.
int OpenMediaFile(const char *path, bool devices = false);
// Reads a whole regular file.
bool ReadMediaFile(const char *path, std::string &bytes);

// Posts MM_MCINOTIFY to callback (nothing when it is 0).
void PostNotify(HWND callback, WORD flag, MCIDEVICEID id);

// What the core needs of the program's windows.  The sound layer links no
// USER (it is over the toolkit): USER's side of the sound layer
// (user_calls.cpp) hands these over as it loads, with the window side.
// Without them, as in a run without windows, a wait watches no window and a
// notification goes nowhere.
struct WindowCalls {
    BOOL (*postMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the process has a window of its own now.
    bool (*hasWindow)();
    // Whether Ctrl+Break was pressed in it.
    BOOL (*checkBreakKey)();
    // A wait with a window of ours lies between these two: the toolkit runs
    // in it, and input to our windows waits for the program's next pump.
    void (*beginBlockingWait)();
    void (*endBlockingWait)();
    // Runs the toolkit until it has handled an event or wakeFd can be read;
    // FALSE where it cannot (off its thread).
    BOOL (*waitForWindowEvents)(int wakeFd);
};
// calls must live as long as the process.
void SetWindowCalls(const WindowCalls *calls);

} // namespace mmsys
