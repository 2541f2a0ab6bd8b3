// Makes the sample sounds: Wave chimes in several encodings, two MIDI tunes
// and a three-track CD image.  Usage: sonabar_make_samples OUTPUT_DIR
#include "sample_writers.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>

namespace
{

// A short tune in C major: (step of the scale, length in eighths).
std::vector<samples::Note> Tune(const int (*steps)[2], std::size_t count, std::uint8_t base,
                                std::uint32_t eighth)
{
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    std::vector<samples::Note> notes;
    std::uint32_t tick = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t len = std::uint32_t(steps[i][1]) * eighth;
        if (steps[i][0] >= 0)
            notes.push_back({tick, len - eighth / 8, std::uint8_t(base + scale[steps[i][0]]), 96});
        tick += len;
    }
    return notes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    struct Wave {
        const char *name;
        int format, rate, channels;
        double hz;
    };
    const Wave waves[] = {
        {"CHIME16.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 660.0},
        {"CHIME8.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 520.0},
        {"CHIMEFLT.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 784.0},
        {"CHIMEIMA.WAV", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, 440.0},
        {"CHIMEULW.WAV", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 392.0},
    };
    bool ok = true;
    for (const auto &w : waves)
        ok = samples::WriteWave(dir + "/" + w.name, w.format, w.rate, w.channels,
                                samples::Chime(w.rate, w.channels, 1.5, w.hz)) &&
             ok;

    static const int melody[][2] = {{0, 2}, {2, 2}, {4, 2}, {0, 2}, {4, 2}, {5, 2}, {7, 4},
                                    {7, 1}, {9, 1}, {7, 1}, {5, 1}, {4, 2}, {0, 2}, {0, 4}};
    static const int round[][2] = {{4, 2}, {3, 2}, {2, 4}, {4, 2}, {3, 2}, {2, 4}, {7, 2}, {6, 1},
                                   {6, 1}, {5, 4}, {7, 2}, {6, 1}, {6, 1}, {5, 4}, {-1, 2}};
    const auto tune1 =
        samples::MakeMidi(480, {{0, 500000}}, Tune(melody, std::size(melody), 60, 240), 0);
    const auto tune2 =
        samples::MakeMidi(480, {{0, 600000}}, Tune(round, std::size(round), 67, 240), 73); // flute
    ok = samples::WriteBytes(dir + "/MELODY.MID", tune1) && ok;
    ok = samples::WriteBytes(dir + "/ROUND.RMI", samples::WrapRmid(tune2)) && ok;

    // Three tracks of 4, 2.5 and 6 seconds (75 CD frames a second).
    ok = !samples::WriteCdImage(dir, "disc", {300, 188, 450}).empty() && ok;
    if (!ok) {
        std::fprintf(stderr, "sonabar_make_samples: cannot write the samples into %s\n",
                     dir.c_str());
        return 1;
    }
    return 0;
}
