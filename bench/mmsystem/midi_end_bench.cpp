// From the last sample of a MIDI song leaving the mixer to the end of its
// play reaching the program, on the real clock (SDL's dummy driver unless
// SDL_AUDIODRIVER names another).
#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "sample_writers.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// One second of chords whose end of track comes with the last note-off.
std::string OneSecondSong()
{
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "sonabar-end-XXXXXX").string();
        if (!mkdtemp(dir.data()))
            std::abort();
        // Two beats of 480 ticks at 500,000 microseconds a beat: the second chord starts at tick
        // 480 and ends at tick 960, which is 2 * 0.5 s = 1 s.
        std::vector<samples::Note> notes;
        for (std::uint32_t beat = 0; beat < 2; ++beat)
            for (std::uint8_t k : {0, 4, 7})
                notes.push_back({beat * 480, 480, std::uint8_t(60 + k), 100});
        const std::string p = dir + "/second.mid";
        if (!samples::WriteBytes(p, samples::MakeMidi(480, {{0, 500000}}, notes)))
            std::abort();
        return p;
    }();
    return path;
}

void BM_MidiEndToNotification(benchmark::State &state)
{
    const std::string open = "open sequencer!\"" + OneSecondSong() + "\" alias song";
    const int rate = MixerSampleRate();
    const std::uint64_t songFrames = std::uint64_t(rate); // 1 s
    UseTestClock(false);
    std::atomic<bool> counting{false};
    std::atomic<std::uint64_t> frames{0};
    // Clock ticks at which the block with the song's last frame passed the hook; 0 means it has
    // not passed yet. The three values are atomic because the hook may run on the audio thread.
    std::atomic<std::int64_t> lastSampleAt{0};
    SetMixerCaptureForTest([&](const float *, std::size_t n, int) {
        if (!counting.load())
            return;
        // fetch_add returns the count before this block, so just one block can cross songFrames.
        // With 48,000 frames and blocks of 512, that is the one going from 47,616 to 48,128.
        const std::uint64_t before = frames.fetch_add(n);
        if (before < songFrames && before + n >= songFrames)
            lastSampleAt.store(Clock::now().time_since_epoch().count());
    });
    double worst = 0;
    for (auto _ : state) {
        mciSendString(open.c_str(), nullptr, 0, 0);
        // Both values are cleared before counting is switched on, so the hook never adds to the
        // previous play's count.
        frames.store(0);
        lastSampleAt.store(0);
        counting.store(true);
        // With "wait" the call returns only once the play has ended, so the time taken right after
        // it is when the program learns of the end. A nonzero result is an error.
        if (mciSendString("play song wait", nullptr, 0, 0)) {
            state.SkipWithError("cannot play");
            break;
        }
        const auto returned = Clock::now();
        counting.store(false);
        mciSendString("close song", nullptr, 0, 0);
        const std::int64_t at = lastSampleAt.load();
        if (!at) {
            state.SkipWithError("the song ended before its last sample");
            break;
        }
        // The stored number is a raw steady_clock count, so it is turned back into a time_point
        // before subtracting. The result is in seconds, as SetIterationTime expects.
        const double late =
            std::chrono::duration<double>(returned - Clock::time_point(Clock::duration(at)))
                .count();
        worst = std::max(worst, late);
        state.SetIterationTime(late);
    }
    state.counters["worst_ms"] = worst * 1000;
    // The hook refers to locals of this function, so it is removed before they go; both error
    // exits use break to get here too.
    SetMixerCaptureForTest({});
}
BENCHMARK(BM_MidiEndToNotification)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
