// How loud MIDI songs come out of the mixer: the peak of each dense fixture
// song (and of every .mid file in the folder SONABAR_LEVEL_SONGS names), in
// dBFS, with the number of samples that reached full scale (clipped), for
// each SoundFont installed.  Rendered on the test clock, as fast as it goes.
#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "sample_writers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

struct Level {
    float peak = 0;
    std::uint64_t clipped = 0;
};

// Plays one song to its end with a hook on the mixer output and returns what the hook gathered. If
// the song cannot be opened, the level stays at peak 0 with nothing clipped.
Level PlayAndMeasure(const std::string &song)
{
    Level level;
    SetMixerCaptureForTest([&level](const float *s, std::size_t n, int channels) {
        // n counts frames, so a block holds n * channels values; a frame at full scale on both
        // stereo channels counts as two clipped samples.
        for (std::size_t i = 0; i < n * std::size_t(channels); ++i) {
            const float a = std::fabs(s[i]);
            level.peak = std::max(level.peak, a);
            level.clipped += a >= 1.0f;
        }
    });
    const std::string open = "open sequencer!\"" + song + "\" alias song";
    if (mciSendString(open.c_str(), nullptr, 0, 0) == 0) {
        mciSendString("play song wait", nullptr, 0, 0);
        mciSendString("close song", nullptr, 0, 0);
    }
    // The hook holds a reference to level, so it must be gone before the function returns.
    SetMixerCaptureForTest({});
    return level;
}

void BM_MidiPeakLevel(benchmark::State &state, std::string soundFont, std::string song)
{
    // Replaces the path set by the previous benchmark. The loaded SoundFont is then forgotten, and
    // both steps must precede the open in PlayAndMeasure for the song to be played with this font.
    setenv("SONABAR_SOUNDFONT", soundFont.c_str(), 1);
    mmsys::ForgetSoundFontForTest();
    UseTestClock(true);
    Level level;
    for (auto _ : state)
        level = PlayAndMeasure(song);
    UseTestClock(false);
    // A peak of 1.0 gives 0 dBFS, 0.5 gives about -6, and anything over 1.0 comes out positive.
    // Silence is reported as -999, since log10(0) is minus infinity.
    state.counters["peak_dBFS"] = level.peak > 0 ? 20 * std::log10(level.peak) : -999;
    state.counters["clipped"] = double(level.clipped);
}

std::string LevelDir()
{
    static const std::string dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "sonabar-level-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    return dir;
}

} // namespace

// Benchmarks are registered at run time because the songs and the readable SoundFonts are known
// only then; this must be done before RunSpecifiedBenchmarks().
int main(int argc, char **argv)
{
    std::vector<std::string> songs;
    for (const char *name : samples::DenseSongNames()) {
        const std::string path = LevelDir() + "/" + name + ".mid";
        samples::WriteBytes(path, samples::DenseGmSong(name, 30));
        songs.push_back(path);
    }
    if (const char *extra = std::getenv("SONABAR_LEVEL_SONGS")) {
        // With an error_code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(extra, ec)) {
            std::string ext = e.path().extension().string();
            // Lower-cased so that .MID files count too; the cast matters because tolower is
            // undefined for negative char values.
            for (char &c : ext)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".mid")
                songs.push_back(e.path().string());
        }
    }
    for (const char *sf :
         {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        // A SoundFont that is not installed or not readable is passed over, so its songs get no
        // benchmark at all.
        if (access(sf, R_OK) != 0)
            continue;
        for (const auto &song : songs) {
            const std::string name = "BM_MidiPeakLevel/" + fs::path(sf).stem().string() + "/" +
                                     fs::path(song).stem().string();
            benchmark::RegisterBenchmark(name.c_str(), BM_MidiPeakLevel, std::string(sf), song)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(LevelDir(), ec);
    return 0;
}
