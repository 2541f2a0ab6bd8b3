// The fuzzers' seeds for the waveaudio device: a short chime in each format
// and shape it plays, written by libsndfile into the folder given.
#include "sample_writers.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const struct {
        const char *name;
        int format, rate, channels;
    } seeds[] = {
        {"mono-8k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1},
        {"stereo-44k-24bit.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2},
        {"stereo-44k.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
        {"mono-48k.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
        {"stereo-44k.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2},
        {"mono-22k.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1},
    };
    bool ok = true;
    for (const auto &s : seeds)
        ok = samples::WriteWave(dir + "/" + s.name, s.format, s.rate, s.channels,
                                samples::Chime(s.rate, s.channels, 0.05, 660.0)) &&
             ok;
    return ok ? 0 : 1;
}
