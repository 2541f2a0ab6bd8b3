// CPU per second of music: a song of each format played through the
// waveaudio device (decoding, rate conversion, mixing, as the audio thread
// does it; rendered here on the test clock), beside libsndfile decoding the
// same file alone.
#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "sample_writers.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kSeconds = 60;

struct MusicFormat {
    const char *extension;
    int format;
    int rate;
};

const MusicFormat kFormats[] = {
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
};

const std::string &BenchDir()
{
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "sonabar-music-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(BenchDir(), ec);
        });
        return tmpl;
    }();
    return dir;
}

// A minute of stereo chimes, one after another, in the format.
std::string Song(const MusicFormat &f)
{
    const std::string path = BenchDir() + "/song" + f.extension;
    if (!std::filesystem::exists(path)) {
        std::vector<std::int16_t> samples;
        for (int s = 0; s < kSeconds; ++s) {
            const auto chime = samples::Chime(f.rate, 2, 1.0, 220.0 * (1 + s % 4));
            samples.insert(samples.end(), chime.begin(), chime.end());
        }
        if (!samples::WriteWave(path, f.format, f.rate, 2, samples))
            std::abort();
    }
    return path;
}

// The time each second of music took.
void Count(benchmark::State &state)
{
    state.counters["per_music_second"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MusicThroughTheDevice(benchmark::State &state)
{
    const MusicFormat &f = kFormats[state.range(0)];
    const std::string open = "open waveaudio!\"" + Song(f) + "\" alias song";
    UseTestClock(true);
    SetMixerCaptureForTest([](const float *, std::size_t, int) {});
    for (auto _ : state) {
        if (mciSendString(open.c_str(), nullptr, 0, 0) ||
            mciSendString("play song wait", nullptr, 0, 0)) {
            state.SkipWithError("cannot play");
            break;
        }
        mciSendString("close song", nullptr, 0, 0);
    }
    Count(state);
    state.SetLabel(f.extension);
    SetMixerCaptureForTest({});
    UseTestClock(false);
}
BENCHMARK(BM_MusicThroughTheDevice)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The floor: the same file read to its end by libsndfile, nothing else.
void BM_MusicLibsndfileAlone(benchmark::State &state)
{
    const MusicFormat &f = kFormats[state.range(0)];
    const std::string path = Song(f);
    std::vector<float> block(1024 * 2);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("cannot read");
            break;
        }
        while (sf_readf_float(file, block.data(), 1024) > 0)
            benchmark::DoNotOptimize(block.data());
        sf_close(file);
    }
    Count(state);
    state.SetLabel(f.extension);
}
BENCHMARK(BM_MusicLibsndfileAlone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
