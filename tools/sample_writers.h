// Writers of small sound files of our own: sound files in any format and
// encoding libsndfile writes (Wave, FLAC, Ogg, MP3), Standard MIDI Files and
// their RMID wrapping, and CD images (.cue + .bin).  Used by the sample
// generator and by the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace samples
{

// Writes interleaved 16-bit samples in the given libsndfile format
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).  Through a temporary file.
bool WriteWave(const std::string &path, int format, int rate, int channels,
               const std::vector<std::int16_t> &samples);

// Writes `frames` frames of silence a block at a time (a file of hours needs
// no hours of samples in memory).  Through a temporary file.
bool WriteSilence(const std::string &path, int format, int rate, int channels,
                  std::uint64_t frames);

// A chime: a few decaying partials, `seconds` long, interleaved.
std::vector<std::int16_t> Chime(int rate, int channels, double seconds, double baseHz);

struct Note {
    std::uint32_t tick;
    std::uint32_t length; // ticks
    std::uint8_t key;
    std::uint8_t velocity;
    std::uint8_t channel = 0;
};
struct TempoChange {
    std::uint32_t tick;
    std::uint32_t microsPerQuarter;
};

// A format-0 Standard MIDI File.  The end of track comes at endTick, or at the
// last note-off when endTick is 0.
std::string MakeMidi(std::uint16_t ticksPerQuarter, const std::vector<TempoChange> &tempos,
                     const std::vector<Note> &notes, std::uint8_t program = 0,
                     std::uint32_t endTick = 0);
// The same with a program of its own for each channel: programs[c] for
// channel c (0 where the list ends).
std::string MakeMidiWithPrograms(std::uint16_t ticksPerQuarter,
                                 const std::vector<TempoChange> &tempos,
                                 const std::vector<Note> &notes,
                                 const std::vector<std::uint8_t> &programs,
                                 std::uint32_t endTick = 0);

// Busy General MIDI songs of about `seconds`, for measuring levels: chords
// held on several channels at once, bass and drums (channel 10).  The
// arrangements, by name: "band" (piano, flute, strings, bass and drums, at
// ordinary velocities), "tutti" (an orchestra, every section forte, and
// cymbals), "rock" (distorted guitars, lead, bass and drums, loud).
const std::vector<const char *> &DenseSongNames();
std::string DenseGmSong(const std::string &arrangement, int seconds);
// Wraps a Standard MIDI File in a RIFF RMID file.
std::string WrapRmid(const std::string &smf);
// Makes a format-1 song of `tracks` tracks from a format-0 one: its own
// track first, then empty ones.
std::string WithEmptyTracks(std::string smf, std::uint16_t tracks);

// Writes base.cue and base.bin in dir: one audio track per entry, each that
// many CD frames (1/75 s) long, filled with a tone.  Returns the .cue path.
std::string WriteCdImage(const std::string &dir, const std::string &base,
                         const std::vector<std::uint32_t> &trackFrames);

// The program's sample sounds: CHIME*.WAV in several encodings, MELODY.MID,
// ROUND.RMI and disc.cue/disc.bin (three tracks of 4, 2.5 and 6 s).
bool WriteSampleSet(const std::string &dir);

// Writes bytes through a temporary file and a rename.
bool WriteBytes(const std::string &path, const std::string &bytes);

} // namespace samples
