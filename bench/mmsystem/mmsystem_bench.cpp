// Multimedia layer: time to the first sample of a Wave sound, CPU per minute
// of Wave playback, MIDI rendering against FluidSynth alone.
#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "sample_writers.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// One scratch folder per run, made by the first call and shared by all the benchmarks, so a file
// written by one is found by the next. main() removes it at the end.
std::string BenchDir()
{
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "sonabar-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    return dir;
}

// A file whose every sample is loud, so its first one is easy to see.
std::string SteadyWave(int seconds, int rate)
{
    const std::string path = BenchDir() + "/steady" + std::to_string(seconds) + ".wav";
    if (!std::filesystem::exists(path)) {
        // Interleaved stereo, hence the 2: one second at 44,100 Hz is 88,200 values. A value of
        // 12000 is about 0.37 of full scale, far from the zero the hook looks for.
        std::vector<std::int16_t> samples(std::size_t(seconds) * std::size_t(rate) * 2, 12000);
        if (!samples::WriteWave(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, samples))
            std::abort();
    }
    return path;
}

// From sndPlaySound(SND_ASYNC) to the block holding the sound's first sample
// leaving the mixer, on the real output (SDL's dummy driver unless
// SDL_AUDIODRIVER names another).
void BM_TimeToFirstSample(benchmark::State &state)
{
    const std::string path = SteadyWave(int(state.range(0)), 44100);
    UseTestClock(false);
    // armed tells the hook to watch for sound, and heardAt holds the clock ticks of the first
    // block with any, or 0 until then. They are atomic because the hook may run on the audio
    // thread.
    std::atomic<bool> armed{false};
    std::atomic<std::int64_t> heardAt{0};
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int channels) {
        if (!armed.load())
            return;
        for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
            if (s[i] != 0.0f) {
                // The time is stored before the hook disarms itself, and later blocks then return
                // at once, so only the first loud block counts.
                heardAt.store(Clock::now().time_since_epoch().count());
                armed.store(false);
                return;
            }
    });
    for (auto _ : state) {
        // A null name stops the sound of the previous iteration, whose samples would otherwise
        // trip the hook straight away.
        sndPlaySound(nullptr, SND_SYNC);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a silent block between
        // Cleared before arming: the other way round, a time just stored by the hook could be
        // wiped out.
        heardAt.store(0);
        armed.store(true);
        const auto start = Clock::now();
        if (!sndPlaySound(path.c_str(), SND_ASYNC)) {
            state.SkipWithError("cannot play");
            break;
        }
        // Gives up after one second, so a sound that never reaches the mixer cannot hang the run.
        while (heardAt.load() == 0 && Clock::now() - start < std::chrono::seconds(1))
            std::this_thread::yield();
        const auto at = Clock::time_point(Clock::duration(heardAt.load()));
        state.SetIterationTime(std::chrono::duration<double>(at - start).count());
    }
    sndPlaySound(nullptr, SND_SYNC);
    // The hook refers to armed and heardAt, so it is removed before they go out of scope.
    SetMixerCaptureForTest({});
}
// Sounds of 1 second and of 600 seconds: a start that had to read the whole file first would show
// as a much larger time for the second.
BENCHMARK(BM_TimeToFirstSample)
    ->Arg(1)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// CPU for one minute of Wave playback: decoding, rate conversion and mixing,
// as the audio thread does it (rendered here on the test clock).
void BM_WaveCpuPerMinute(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const std::string path = SteadyWave(60, rate);
    UseTestClock(true);
    SetMixerCaptureForTest([](const float *, std::size_t, int) {});
    for (auto _ : state) {
        // SND_ASYNC returns without waiting for the sound; moving the test clock on by 60,000 ms
        // then covers the 60-second file, so one iteration stands for one minute of playback.
        sndPlaySound(path.c_str(), SND_ASYNC);
        AdvanceTestClock(60000);
    }
    SetMixerCaptureForTest({});
    UseTestClock(false);
}
BENCHMARK(BM_WaveCpuPerMinute)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

// A 20-second song of three-note chords.
std::string BenchSong()
{
    const std::string path = BenchDir() + "/chords.mid";
    if (!std::filesystem::exists(path)) {
        std::vector<samples::Note> notes;
        // 40 beats of half a second make the 20 seconds. The chord's root climbs by 2 over eight
        // beats, from 48 to 62, then starts again. Each note lasts 440 of the 480 ticks, so it
        // ends before the next chord begins.
        for (std::uint32_t beat = 0; beat < 40; ++beat)
            for (std::uint8_t k : {0, 4, 7})
                notes.push_back({beat * 480, 440, std::uint8_t(48 + (beat % 8) * 2 + k), 90});
        samples::WriteBytes(path, samples::MakeMidi(480, {{0, 500000}}, notes));
    }
    return path;
}

void BM_MidiThroughTheLayer(benchmark::State &state)
{
    const std::string open = "open sequencer!\"" + BenchSong() + "\" alias song";
    UseTestClock(true);
    SetMixerCaptureForTest([](const float *, std::size_t, int) {});
    // The SoundFont loads on the first open, as in the program.
    mciSendString(open.c_str(), nullptr, 0, 0);
    mciSendString("close song", nullptr, 0, 0);
    std::uint64_t played = 0;
    for (auto _ : state) {
        mciSendString(open.c_str(), nullptr, 0, 0);
        // Test clock time, in milliseconds of song and not of CPU. Summed over the iterations and
        // divided by their number, it gives song_s, to set beside the value BM_MidiFluidSynthAlone
        // reports.
        const auto start = TestClockNow();
        if (mciSendString("play song wait", nullptr, 0, 0)) {
            state.SkipWithError("cannot play");
            break;
        }
        played += TestClockNow() - start;
        mciSendString("close song", nullptr, 0, 0);
    }
    state.counters["song_s"] = double(played) / 1000.0 / double(state.iterations());
    SetMixerCaptureForTest({});
    UseTestClock(false);
}
BENCHMARK(BM_MidiThroughTheLayer)->Unit(benchmark::kMillisecond);

// The floor for BM_MidiThroughTheLayer: FluidSynth renders the same song with no mixer or command
// strings around it. The synth and its SoundFont are set up once outside the timing, while each
// iteration makes a new player.
void BM_MidiFluidSynthAlone(benchmark::State &state)
{
    const std::string song = BenchSong();
    // A null handler silences FluidSynth's messages at each level; LAST_LOG_LEVEL is the end
    // marker, not a level.
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 48000);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t *synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, "/usr/share/sounds/sf2/default-GM.sf2", 1);
    // Blocks of 480 frames are 10 ms at 48,000 Hz. The rate set above must match the 48000.0 that
    // turns frames into seconds below.
    std::vector<float> left(480), right(480);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        fluid_player_t *player = new_fluid_player(synth);
        fluid_player_add(player, song.c_str());
        fluid_player_play(player);
        // The same span the layer plays: to the song's last tick.
        int total = 0;
        // The total is 0 until the player has loaded the song, which happens while the synth
        // renders, so at least one block must be rendered before the ticks can be compared. The
        // loop ends on a whole block, up to 10 ms past the last tick.
        while (total == 0 || fluid_player_get_current_tick(player) < total) {
            fluid_synth_write_float(synth, 480, left.data(), 0, 1, right.data(), 0, 1);
            frames += 480;
            total = fluid_player_get_total_ticks(player);
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
        // Silences notes and tails still sounding, so that each iteration starts from the same
        // synth state.
        fluid_synth_system_reset(synth);
    }
    state.counters["song_s"] = double(frames) / 48000.0 / double(state.iterations());
    // The synth uses the settings, so it is deleted first.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_MidiFluidSynthAlone)->Unit(benchmark::kMillisecond);

// The SoundFont's load, each on a fresh thread as a program's first song
// loads it: through the layer (its samples loaded by this thread alone)
// against FluidSynth left to its OpenMP team.  Wall time is the load; the
// process's CPU time includes the team's spinning after it.
void BM_SoundFontLoadThroughTheLayer(benchmark::State &state)
{
    const std::string open = "open sequencer!\"" + BenchSong() + "\" alias song";
    UseTestClock(true);
    for (auto _ : state) {
        std::thread([&] {
            mmsys::ForgetSoundFontForTest();
            mciSendString(open.c_str(), nullptr, 0, 0);
            mciSendString("close song", nullptr, 0, 0);
        }).join();
    }
    UseTestClock(false);
}
BENCHMARK(BM_SoundFontLoadThroughTheLayer)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_SoundFontLoadFluidSynthAlone(benchmark::State &state)
{
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    for (auto _ : state) {
        std::thread([] {
            fluid_settings_t *settings = new_fluid_settings();
            fluid_settings_setint(settings, "synth.cpu-cores", 1);
            fluid_synth_t *synth = new_fluid_synth(settings);
            fluid_synth_sfload(synth, "/usr/share/sounds/sf2/default-GM.sf2", 1);
            delete_fluid_synth(synth);
            delete_fluid_settings(settings);
        }).join();
    }
}
BENCHMARK(BM_SoundFontLoadFluidSynthAlone)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Set before any benchmark can open the audio output; the 0 leaves a driver named by the
    // caller in place.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code version does not throw, so a failed clean-up does not spoil a finished run.
    std::filesystem::remove_all(BenchDir(), ec);
    return 0;
}
