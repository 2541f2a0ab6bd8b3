// The one mixer, its outputs (the output module's devices, one for each lane,
// opened on its first sound and closed once long silent), the test clock and
// the shared hooks.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/mm_internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <optional>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mmsys
{

namespace
{

// Everything here lives for the whole process: the audio thread may still run
// while static objects are destroyed at exit.
using PlayObserver = std::function<void(const char *, const char *)>;

struct Hooks {
    std::mutex mutex;
    PlayObserver observer;
    std::vector<std::pair<int, PlayObserver>> listeners;
    int nextListener = 1;
    std::function<bool()> breakCheck;
    std::atomic<bool> hasObserver{false};
    std::atomic<const WindowCalls *> windows{nullptr};

    // Under mutex.
    void NoteObservers() { hasObserver.store(bool(observer) || !listeners.empty()); }
};

Hooks &TheHooks()
{
    static Hooks *hooks = new Hooks;
    return *hooks;
}

// Moves on whenever a blocking wait may be over.  Waits sleep on it as a
// futex word: unlike a condition variable, it can be woken from a signal
// handler.
constinit std::atomic<std::uint32_t> waitGeneration{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              sizeof(waitGeneration) == sizeof(std::uint32_t));

std::uint32_t *WaitWord()
{
    return reinterpret_cast<std::uint32_t *>(&waitGeneration);
}

// Sleeps until waitGeneration has moved on from `seen`, or for `timeout`
// (none: as long as it takes).
void SleepPast(std::uint32_t seen, const timespec *timeout)
{
    syscall(SYS_futex, WaitWord(), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

// A wait with a break check to ask (a test's, or a window's off the
// toolkit's thread) asks it this often.
constexpr timespec kBreakKeyPoll{0, 10'000'000};

// A wait that runs the toolkit sleeps in its event loop; a wake also makes
// this readable (an eventfd: writing it is safe in a signal handler).
std::atomic<int> toolkitWakeFd{-1};

int ToolkitWakeFd()
{
    static const int fd = [] {
        const int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        toolkitWakeFd.store(made);
        return made;
    }();
    return fd;
}

void EmptyToolkitWake(int fd)
{
    std::uint64_t count;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

// The windows kept alive for the length of a wait.
class WindowsKeptAlive
{
public:
    explicit WindowsKeptAlive(const WindowCalls *windows) : windows_(windows)
    {
        if (windows_)
            windows_->beginBlockingWait();
    }
    ~WindowsKeptAlive()
    {
        if (windows_)
            windows_->endBlockingWait();
    }
    WindowsKeptAlive(const WindowsKeptAlive &) = delete;
    WindowsKeptAlive &operator=(const WindowsKeptAlive &) = delete;

private:
    const WindowCalls *windows_;
};

// The blocks the outputs ask for (Mixer::OutputBlockFrames).  The long ones
// let the synthesizer render in long runs, its voices warm in the caches,
// between few wake-ups; with a window, no longer than lets a seek or a stop
// be heard soon.
constexpr std::size_t kPromptBlockFrames = 256;
constexpr std::size_t kLongBlockFrames = 640;
constexpr std::size_t kQuietBlockFrames = 8192;

// An output this long silent and unused is closed: its device would wake the
// process for every block of silence.  Long enough that a run of sounds
// keeps its device.
constexpr std::uint64_t kIdleCloseFrames = 3 * std::uint64_t(kMixRate);
std::atomic<std::uint64_t> idleCloseFrames{kIdleCloseFrames};

std::size_t Index(OutputLane lane)
{
    return std::size_t(lane);
}

std::atomic<bool> sigintSeen{false};

void OnSigint(int)
{
    const int savedErrno = errno;
    sigintSeen.store(true);
    WakeBlockingWaits();
    errno = savedErrno;
}

// Watches SIGINT for the length of a wait, then puts the old handler back.
// A SIGINT the parent set to be ignored stays ignored.
class SigintWatch
{
public:
    explicit SigintWatch(bool on) : on_(on)
    {
        if (!on_)
            return;
        sigintSeen.store(false);
        if (sigaction(SIGINT, nullptr, &old_) != 0 || old_.sa_handler == SIG_IGN) {
            on_ = false;
            return;
        }
        struct sigaction sa {
        };
        sa.sa_handler = OnSigint;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
    }
    ~SigintWatch()
    {
        if (on_)
            sigaction(SIGINT, &old_, nullptr);
    }
    bool Fired() const { return on_ && sigintSeen.load(); }

private:
    bool on_;
    struct sigaction old_ {
    };
};

} // namespace

std::recursive_mutex &EngineMutex()
{
    static auto *mutex = new std::recursive_mutex;
    return *mutex;
}

Mixer &Mixer::Get()
{
    static Mixer *mixer = new Mixer;
    return *mixer;
}

SourceId Mixer::Add(std::shared_ptr<Source> source, EndHandler onEnd)
{
    const OutputLane lane =
        source->RendersBestInLongRuns() ? OutputLane::LongRuns : OutputLane::Prompt;
    SourceId id;
    {
        // On the mixer before the output opens: the device's first block is
        // already sound, however long the block.
        std::lock_guard lock(mutex_);
        id = nextId_++;
        entries_.push_back({id, std::move(source), std::move(onEnd), lane});
    }
    if (testClock_.load())
        return id;
    const OutputLane serving = EnsureOutput(lane);
    if (serving != lane) {
        std::lock_guard lock(mutex_);
        for (Entry &e : entries_)
            if (e.id == id)
                e.lane = serving;
    }
    return id;
}

void Mixer::Remove(SourceId id)
{
    std::shared_ptr<Source> dropped; // released outside the lock
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry &e) { return e.id == id; });
        if (it != entries_.end()) {
            Lane &lane = lanes_[Index(it->lane)];
            dropped = std::move(it->source);
            entries_.erase(it);
            lane.soundEnd = std::max(lane.soundEnd, lane.renderedFrames);
        }
    }
}

void Mixer::Locked(const std::function<void()> &fn)
{
    std::lock_guard lock(mutex_);
    fn();
}

bool Mixer::Progress(SourceId id, std::uint64_t &played, std::uint64_t &length)
{
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry &e) { return e.id == id; });
    if (it == entries_.end())
        return false;
    length = it->source->LengthFrames();
    if (length == 0)
        return false;
    played = it->played % length;
    return true;
}

void Mixer::Render(OutputLane which, float *out, std::size_t frames)
{
    bool ended = false;
    bool closeNow = false;
    {
        std::lock_guard lock(mutex_);
        Lane &lane = lanes_[Index(which)];
        // A lane being closed renders nothing: a sound added meanwhile waits
        // for the lane's next device.
        if (testClock_.load() || !lane.open) {
            std::fill(out, out + frames * kMixChannels, 0.0f);
            return;
        }
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        lane.playStart = std::max(lane.playStart,
                                  now - std::int64_t(lane.renderedFrames * 1000000000 / kMixRate));
        bool lanes[kOutputLanes] = {};
        lanes[Index(which)] = true;
        ended = Mix(lanes, out, frames);
        if (drainWaiters_ > 0)
            rendered_.notify_all();
        if (!lane.closeAsked && std::string_view(lane.driver) != "none" && !Busy(which) &&
            lane.renderedFrames >= lane.soundEnd + idleCloseFrames.load())
            closeNow = lane.closeAsked = true;
    }
    if (ended || closeNow) {
        std::lock_guard lock(dispatchMutex_);
        dispatchWanted_ = true;
        dispatchCv_.notify_one();
    }
}

bool Mixer::Mix(const bool (&lanes)[kOutputLanes], float *out, std::size_t frames)
{
    bool ended = false;
    std::fill(out, out + frames * kMixChannels, 0.0f);
    const bool audible = !testClock_.load() || hasCapture_.load();
    for (std::size_t i = 0; i < entries_.size();) {
        Entry &e = entries_[i];
        Lane &lane = lanes_[Index(e.lane)];
        if (!lanes[Index(e.lane)]) {
            ++i;
            continue;
        }
        const MixResult r = e.source->Mix(out, frames, audible);
        e.played += r.frames;
        if ((r.ended || r.failed) && e.onEnd) {
            const std::uint64_t at = lane.renderedFrames + r.frames;
            pending_.push_back({lane.playStart + std::int64_t(at * 1000000000 / kMixRate),
                                endSeq_++, std::move(e.onEnd), r.failed});
            e.onEnd = nullptr;
            ended = true;
        }
        if (r.ended || r.failed || r.finished)
            lane.soundEnd = std::max(lane.soundEnd, lane.renderedFrames + r.frames);
        if (r.finished)
            entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    for (std::size_t l = 0; l < kOutputLanes; ++l)
        if (lanes[l])
            lanes_[l].renderedFrames += frames;
    const std::uint32_t volume = volume_.load();
    ApplyVolume(out, frames, float(volume & 0xFFFF) / 0xFFFF, float(volume >> 16) / 0xFFFF);
    if (capture_)
        capture_(out, frames, kMixChannels);
    return ended;
}

bool Mixer::Busy(OutputLane lane) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [lane](const Entry &e) { return e.lane == lane; });
}

void Mixer::RunEndHandlers()
{
    std::vector<PendingEnd> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(pending_);
    }
    if (due.empty())
        return;
    std::sort(due.begin(), due.end(), [](const PendingEnd &a, const PendingEnd &b) {
        return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });
    for (auto &d : due)
        d.onEnd(d.failed);
    WakeBlockingWaits();
}

void Mixer::SetCapture(std::function<void(const float *, std::size_t, int)> capture)
{
    std::lock_guard lock(mutex_);
    hasCapture_.store(bool(capture));
    capture_ = std::move(capture);
}

bool Mixer::HasCapture()
{
    return hasCapture_.load();
}

void Mixer::UseTestClock(bool on)
{
    testClock_.store(on);
}

void Mixer::AdvanceTestClock(std::uint64_t frames)
{
    if (!testClock_.load())
        return;
    constexpr std::size_t kChunk = 10 * kFramesPerMs;
    std::vector<float> buffer(kChunk * kMixChannels);
    // One clock for every lane.
    const bool every[kOutputLanes] = {true, true};
    while (frames > 0) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(frames, kChunk));
        {
            std::lock_guard lock(mutex_);
            Mix(every, buffer.data(), n);
        }
        testFrames_ += n;
        frames -= n;
        RunEndHandlers();
    }
}

std::uint64_t Mixer::SoundEndFrame()
{
    std::lock_guard lock(mutex_);
    std::uint64_t end = 0;
    for (std::size_t l = 0; l < kOutputLanes; ++l)
        end = std::max(end, Busy(OutputLane(l)) ? lanes_[l].renderedFrames : lanes_[l].soundEnd);
    return end;
}

void Mixer::DrainOutput()
{
    if (testClock_.load())
        return;
    using Clock = std::chrono::steady_clock;
    // The disk driver has written a block once it asks for the next: that is
    // its playing.  A real device plays in real time behind what it asks for,
    // so its wait is for the sound's last frame.  A source still on the mixer
    // still sounds (a song's notes fade out after its end): its end comes
    // first.
    struct Wait {
        bool open = false, written = false;
        std::optional<std::uint64_t> last;
        Clock::time_point due{};
    } waits[kOutputLanes];
    Clock::time_point giveUp = Clock::now();
    {
        std::lock_guard lock(mutex_);
        for (std::size_t l = 0; l < kOutputLanes; ++l) {
            waits[l].open = lanes_[l].open;
            waits[l].written = std::string_view(lanes_[l].driver) == "disk";
            if (waits[l].open)
                giveUp = std::max(giveUp, HeardBy(lanes_[l], lanes_[l].renderedFrames));
        }
    }
    giveUp += std::chrono::seconds(2);
    // Woken by each block the outputs render, else asleep until the last
    // frame is due: a drain costs a wake-up a block, not one a millisecond.
    std::unique_lock lock(mutex_);
    ++drainWaiters_;
    for (;;) {
        bool done = true;
        const auto now = Clock::now();
        Clock::time_point wake = giveUp;
        for (std::size_t l = 0; l < kOutputLanes; ++l) {
            Wait &w = waits[l];
            const Lane &lane = lanes_[l];
            if (!w.open || !lane.open)
                continue;
            if (!w.last && !Busy(OutputLane(l))) {
                w.last = w.written ? lane.renderedFrames : lane.soundEnd;
                w.due = HeardBy(lane, *w.last);
            }
            const bool asked = w.last && lane.renderedFrames > *w.last;
            done = done && asked && (w.written || now >= w.due);
            if (asked && !w.written && now < w.due)
                wake = std::min(wake, w.due);
        }
        if (done || now >= giveUp)
            break;
        rendered_.wait_until(lock, wake);
    }
    --drainWaiters_;
}

bool Mixer::SoundHeard()
{
    if (testClock_.load())
        return true;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t l = 0; l < kOutputLanes; ++l) {
        const Lane &lane = lanes_[l];
        if (lane.open && (Busy(OutputLane(l)) || lane.renderedFrames <= lane.soundEnd ||
                          now < HeardBy(lane, lane.soundEnd)))
            return false;
    }
    return true;
}

std::chrono::steady_clock::time_point Mixer::HeardBy(const Lane &lane, std::uint64_t frame) const
{
    return std::chrono::steady_clock::time_point{
        std::chrono::nanoseconds(lane.playStart + std::int64_t(frame * 1000000000 / kMixRate))};
}

int Mixer::OpenOutputs()
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(std::begin(lanes_), std::end(lanes_),
                             [](const Lane &lane) { return lane.open; }));
}

std::size_t Mixer::OutputBlockFrames(OutputLane lane) const
{
    if (lane == OutputLane::Prompt)
        return kPromptBlockFrames;
    const WindowCalls *windows = TheHooks().windows.load();
    return windows && windows->hasWindow() ? kLongBlockFrames : kQuietBlockFrames;
}

OutputLane Mixer::EnsureOutput(OutputLane which)
{
    std::lock_guard open(openMutex_);
    if (!dispatchStarted_) {
        dispatchStarted_ = true;
        std::thread([this] { DispatchLoop(); }).detach();
    }
    const OutputLane other =
        which == OutputLane::Prompt ? OutputLane::LongRuns : OutputLane::Prompt;
    {
        std::lock_guard lock(mutex_);
        if (lanes_[Index(which)].open)
            return which;
        // Open before the device's first block: that block is already sound.
        lanes_[Index(which)].open = true;
        lanes_[Index(which)].closeAsked = false;
    }
    if (OpenOutput(which))
        return which;
    {
        std::lock_guard lock(mutex_);
        const Lane &beside = lanes_[Index(other)];
        if (beside.open && std::string_view(beside.driver) != "none") {
            // A device that takes one stream at a time: the sound joins the
            // one that plays.
            lanes_[Index(which)].open = false;
            return other;
        }
    }
    StartSilentClock(which);
    return which;
}

bool Mixer::OpenOutput(OutputLane lane)
{
    const OutputModuleTable *output = OutputModule();
    const char *driver = output ? output->open(*this, lane, OutputBlockFrames(lane)) : nullptr;
    if (!driver)
        return false;
    std::lock_guard lock(mutex_);
    lanes_[Index(lane)].driver = driver;
    return true;
}

void Mixer::CloseIdleOutput(OutputLane which)
{
    std::lock_guard open(openMutex_);
    {
        std::lock_guard lock(mutex_);
        Lane &lane = lanes_[Index(which)];
        const bool idle = lane.open && lane.closeAsked && !Busy(which);
        lane.closeAsked = false;
        if (!idle)
            return;
        lane.open = false;
        lane.driver = "";
    }
    // Loaded: its device is open.
    OutputModule()->close(which);
}

void Mixer::StartSilentClock(OutputLane which)
{
    // Even SDL's dummy driver failed: keep time ourselves so waits end and
    // notifications come when they should.
    {
        std::lock_guard lock(mutex_);
        lanes_[Index(which)].driver = "none";
    }
    std::thread([this, which] {
        constexpr std::size_t kBlock = 5 * kFramesPerMs;
        std::vector<float> buffer(kBlock * kMixChannels);
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
            Render(which, buffer.data(), kBlock);
        }
    }).detach();
}

void Mixer::DispatchLoop()
{
    for (;;) {
        {
            std::unique_lock lock(dispatchMutex_);
            dispatchCv_.wait(lock, [this] { return dispatchWanted_; });
            dispatchWanted_ = false;
        }
        RunEndHandlers();
        for (std::size_t l = 0; l < kOutputLanes; ++l) {
            bool asked;
            {
                std::lock_guard lock(mutex_);
                asked = lanes_[l].closeAsked;
            }
            // Its own thread: the close waits out the device's blocks, and
            // ends of play keep coming meanwhile.
            if (asked)
                std::thread([this, l] { CloseIdleOutput(OutputLane(l)); }).detach();
        }
    }
}

void Observe(const char *event, const char *name)
{
    Hooks &h = TheHooks();
    if (!h.hasObserver.load(std::memory_order_relaxed))
        return;
    PlayObserver observer;
    std::vector<std::pair<int, PlayObserver>> listeners;
    {
        std::lock_guard lock(h.mutex);
        observer = h.observer;
        listeners = h.listeners;
    }
    if (!name)
        name = "";
    if (observer)
        observer(event, name);
    for (const auto &listener : listeners)
        listener.second(event, name);
}

bool BlockUntil(const std::function<bool()> &done, bool forceSigint)
{
    std::function<bool()> check;
    {
        std::lock_guard lock(TheHooks().mutex);
        check = TheHooks().breakCheck;
    }
    // With a window of ours the wait runs the toolkit, so that the windows
    // stay alive, and Ctrl+Break in one of them ends it; with no window of
    // ours there is no key to press, so SIGINT does.
    const WindowCalls *windows = TheHooks().windows.load();
    if (check || !windows || !windows->hasWindow())
        windows = nullptr;
    if (windows)
        check = [windows] { return windows->checkBreakKey() != FALSE; };
    SigintWatch sigint(!check || forceSigint);
    WindowsKeptAlive keptAlive(windows);
    const int wakeFd = windows ? ToolkitWakeFd() : -1;
    Mixer &m = Mixer::Get();
    for (;;) {
        // Emptied and read before the checks: a wake after them ends the
        // sleep at once.
        if (wakeFd >= 0)
            EmptyToolkitWake(wakeFd);
        const std::uint32_t seen = waitGeneration.load();
        if (done())
            return true;
        if ((check && check()) || sigint.Fired())
            return false;
        if (m.TestClock())
            m.AdvanceTestClock(10 * kFramesPerMs);
        else if (!windows || !windows->waitForWindowEvents(wakeFd))
            SleepPast(seen, check ? &kBreakKeyPoll : nullptr);
    }
}

void WakeBlockingWaits()
{
    waitGeneration.fetch_add(1);
    syscall(SYS_futex, WaitWord(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    const int fd = toolkitWakeFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
    }
}

void PostNotify(HWND callback, WORD flag, MCIDEVICEID id)
{
    const WindowCalls *windows = TheHooks().windows.load();
    if (callback && windows)
        windows->postMessage(callback, MM_MCINOTIFY, flag, MAKELPARAM(WORD(id), 0));
}

void SetWindowCalls(const WindowCalls *calls)
{
    TheHooks().windows.store(calls);
}

void ApplyVolume(float *out, std::size_t frames, float left, float right)
{
    const auto scaled = [](float v, float gain) {
        return std::min(std::max(v * gain, -1.0f), 1.0f);
    };
    if (left == 0.0f || right == 0.0f) {
        // A silenced channel is written as true zeros, never as -0.
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = left == 0.0f ? 0.0f : scaled(out[2 * i], left);
            out[2 * i + 1] = right == 0.0f ? 0.0f : scaled(out[2 * i + 1], right);
        }
        return;
    }
    // Runs of a fixed length become vector code, the rest one at a time:
    // every block of sound passes here.
    std::size_t i = 0;
    for (; i + kVectorFrames <= frames; i += kVectorFrames)
        for (std::size_t k = i; k < i + kVectorFrames; ++k) {
            out[2 * k] = scaled(out[2 * k], left);
            out[2 * k + 1] = scaled(out[2 * k + 1], right);
        }
    for (; i < frames; ++i) {
        out[2 * i] = scaled(out[2 * i], left);
        out[2 * i + 1] = scaled(out[2 * i + 1], right);
    }
}

void AddToStereo(float *__restrict out, const float *__restrict in, std::size_t frames,
                 int channels)
{
    if (channels == 2) {
        // As the output's own layout: one run of samples, in vector runs.
        const std::size_t samples = frames * 2;
        std::size_t i = 0;
        for (; i + 2 * kVectorFrames <= samples; i += 2 * kVectorFrames)
            for (std::size_t k = i; k < i + 2 * kVectorFrames; ++k)
                out[k] += in[k];
        for (; i < samples; ++i)
            out[i] += in[i];
        return;
    }
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] += in[i];
            out[2 * i + 1] += in[i];
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] += in[i * std::size_t(channels)];
        out[2 * i + 1] += in[i * std::size_t(channels) + 1];
    }
}

} // namespace mmsys

void SetBreakCheckForTest(std::function<bool()> check)
{
    auto &h = mmsys::TheHooks();
    std::lock_guard lock(h.mutex);
    h.breakCheck = std::move(check);
}

void SetPlayObserver(std::function<void(const char *, const char *)> observer)
{
    auto &h = mmsys::TheHooks();
    std::lock_guard lock(h.mutex);
    h.observer = std::move(observer);
    h.NoteObservers();
}

int AddPlayListener(std::function<void(const char *, const char *)> listener)
{
    if (!listener)
        return 0;
    auto &h = mmsys::TheHooks();
    std::lock_guard lock(h.mutex);
    const int id = h.nextListener++;
    h.listeners.emplace_back(id, std::move(listener));
    h.NoteObservers();
    return id;
}

void RemovePlayListener(int id)
{
    auto &h = mmsys::TheHooks();
    std::lock_guard lock(h.mutex);
    std::erase_if(h.listeners, [id](const auto &listener) { return listener.first == id; });
    h.NoteObservers();
}

MMRESULT waveOutSetVolume(HWAVEOUT, DWORD volume)
{
    mmsys::Mixer::Get().SetVolume(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT, DWORD *volume)
{
    if (!volume)
        return MMSYSERR_INVALPARAM;
    *volume = mmsys::Mixer::Get().Volume();
    return MMSYSERR_NOERROR;
}

void SetMixerCaptureForTest(std::function<void(const float *, std::size_t, int)> capture)
{
    mmsys::Mixer::Get().SetCapture(std::move(capture));
}

int MixerSampleRate()
{
    return mmsys::kMixRate;
}

void UseTestClock(bool on)
{
    mmsys::Mixer::Get().UseTestClock(on);
}

void AdvanceTestClock(std::uint64_t milliseconds)
{
    mmsys::Mixer::Get().AdvanceTestClock(milliseconds * mmsys::kFramesPerMs);
}

std::uint64_t TestClockNow()
{
    return mmsys::Mixer::Get().TestClockFrames() / mmsys::kFramesPerMs;
}

int mmsys::OpenOutputsForTest()
{
    return Mixer::Get().OpenOutputs();
}

void mmsys::SetOutputIdleCloseForTest(std::uint64_t milliseconds)
{
    idleCloseFrames.store(milliseconds ? milliseconds * kFramesPerMs : kIdleCloseFrames);
}
