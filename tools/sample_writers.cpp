/*
 * Synthesizes tones, tunes and songs and encodes them as sound files, MIDI bytes or CD images.
 * MIDI songs pass through MakeMidiWithPrograms, which turns notes into one sorted track; the
 * wrapping functions then work on its finished bytes. Sampled sound goes to libsndfile through
 * WriteSound, all other bytes through WriteBytes, and both fill a temporary file and rename it
 * only when the writing succeeded. WriteSampleSet drives these pieces to make the whole sample
 * set. Failures come back as false or an empty path, not as exceptions of its own.
 */
#include "sample_writers.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace samples
{

namespace
{

// High byte first, as MIDI chunk lengths need: 6 becomes 00 00 00 06. RIFF sizes go the other way
// round, through Put32le.
void Put32be(std::string &s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((v >> shift) & 0xFF));
}
void Put16be(std::string &s, std::uint16_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v & 0xFF));
}
void Put32le(std::string &s, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        s.push_back(char((v >> shift) & 0xFF));
}
// A MIDI variable-length number: seven bits a byte, high group first, with the top bit set on all
// but the last byte. The loop collects groups from the low end, so they are emitted in reverse.
// 480 gives 0x60, then 3 | 0x80, and is written 83 60; 0 still gives one byte. Five bytes hold any
// 32-bit value.
void PutVarLen(std::string &s, std::uint32_t v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while (v >>= 7)
        bytes[n++] = char((v & 0x7F) | 0x80);
    while (n > 0)
        s.push_back(bytes[--n]);
}

// The name stays in the target's directory, so the rename does not cross file systems, and the
// process id keeps two processes writing the same path apart.
std::string TempName(const std::string &path)
{
    return path + ".tmp" + std::to_string(getpid());
}

} // namespace

bool WriteBytes(const std::string &path, const std::string &bytes)
{
    const std::string tmp = TempName(path);
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open or write leaves the stream in an error state, so this one check catches
        // those as well as a failed flush.
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

namespace
{

// Writes a sound through a temporary file and a rename: `write` hands the
// open file its frames.
template <class Write>
bool WriteSound(const std::string &path, int format, int rate, int channels, Write write)
{
    const std::string tmp = TempName(path);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const bool ok = write(f);
    // Closed before the rename, because libsndfile completes the file's header on closing.
    sf_close(f);
    // When `write` failed the rename is not tried, so a file already at `path` stays as it was;
    // either failure removes the temporary file.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteWave(const std::string &path, int format, int rate, int channels,
               const std::vector<std::int16_t> &samples)
{
    return WriteSound(path, format, rate, channels, [&](SNDFILE *f) {
        // In blocks: libsndfile's Vorbis encoder breaks on a minute at once.
        constexpr sf_count_t kBlock = 65536;
        // Counts whole frames only: five samples in two channels make two frames, and the odd
        // sample is left out.
        const sf_count_t frames = sf_count_t(samples.size()) / channels;
        for (sf_count_t done = 0; done < frames;) {
            const sf_count_t n = std::min(kBlock, frames - done);
            // The count is in frames but the pointer moves in samples, hence done * channels.
            // 100000 frames go out as 65536 and then 34464.
            if (sf_writef_short(f, samples.data() + done * channels, n) != n)
                return false;
            done += n;
        }
        return true;
    });
}

bool WriteSilence(const std::string &path, int format, int rate, int channels, std::uint64_t frames)
{
    return WriteSound(path, format, rate, channels, [&](SNDFILE *f) {
        constexpr std::uint64_t kBlock = 65536;
        // One block of zeros serves for every write, so memory use does not grow with `frames`.
        const std::vector<std::int16_t> block(kBlock * std::size_t(channels), 0);
        for (std::uint64_t done = 0; done < frames;) {
            const auto n = sf_count_t(std::min(kBlock, frames - done));
            if (sf_writef_short(f, block.data(), n) != n)
                return false;
            done += std::uint64_t(n);
        }
        return true;
    });
}

std::vector<std::int16_t> Chime(int rate, int channels, double seconds, double baseHz)
{
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<std::int16_t> out(frames * std::size_t(channels));
    const double partials[] = {1.0, 2.0, 3.01, 4.2};
    const double gains[] = {0.5, 0.25, 0.12, 0.06};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        // Higher partials start softer and die sooner: the decay rates are 2, 3.5, 5 and 6.5 per
        // second. The last two are not whole multiples of the base pitch, which gives a bell-like
        // sound.
        for (int p = 0; p < 4; ++p)
            v += gains[p] * std::exp(-t * (2.0 + p * 1.5)) *
                 std::sin(2 * std::numbers::pi * baseHz * partials[p] * t);
        // A short attack avoids a click at the start.
        v *= std::min(1.0, t / 0.004);
        // The gains add up to 0.93, so the peak stays below 0.93 * 26000 = 24180 and fits 16 bits.
        // The first channel is a little louder than the others.
        for (int c = 0; c < channels; ++c)
            out[i * std::size_t(channels) + std::size_t(c)] =
                std::int16_t(std::lround(v * (c == 0 ? 26000.0 : 22000.0)));
    }
    return out;
}

std::string MakeMidi(std::uint16_t ticksPerQuarter, const std::vector<TempoChange> &tempos,
                     const std::vector<Note> &notes, std::uint8_t program, std::uint32_t endTick)
{
    return MakeMidiWithPrograms(ticksPerQuarter, tempos, notes,
                                std::vector<std::uint8_t>(16, program), endTick);
}

std::string MakeMidiWithPrograms(std::uint16_t ticksPerQuarter,
                                 const std::vector<TempoChange> &tempos,
                                 const std::vector<Note> &notes,
                                 const std::vector<std::uint8_t> &programs, std::uint32_t endTick)
{
    struct Event {
        std::uint32_t tick;
        // 0 is a tempo, 1 a program, 2 a note-off, 3 a note-on. A key repeated without a gap is
        // thus released before it is struck again, and programs are set before the first note. A
        // note needs a length of at least 1, or its off would sort ahead of its own on.
        int order; // note-offs before note-ons at the same tick
        std::string bytes;
    };
    std::vector<Event> events;
    for (const auto &t : tempos) {
        // The tempo event carries three bytes, high first: 500000 becomes 07 A1 20, so a tempo
        // must fit 24 bits.
        std::string b = {char(0xFF), char(0x51), char(3)};
        b.push_back(char((t.microsPerQuarter >> 16) & 0xFF));
        b.push_back(char((t.microsPerQuarter >> 8) & 0xFF));
        b.push_back(char(t.microsPerQuarter & 0xFF));
        events.push_back({t.tick, 0, b});
    }
    // Only channels that have notes get a program change.
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
        bool used = false;
        for (const auto &n : notes)
            used = used || n.channel == ch;
        if (used)
            events.push_back(
                {0, 1, {char(0xC0 | ch), char(ch < programs.size() ? programs[ch] : 0)}});
    }
    std::uint32_t last = 0;
    for (const auto &n : notes) {
        // Values are not masked: the channel must be below 16, or it would change the status byte,
        // and key and velocity below 128.
        events.push_back({n.tick, 3, {char(0x90 | n.channel), char(n.key), char(n.velocity)}});
        events.push_back({n.tick + n.length, 2, {char(0x80 | n.channel), char(n.key), char(0)}});
        last = std::max(last, n.tick + n.length);
    }
    // Stable, so events equal in tick and order, such as the notes of a chord, keep the order they
    // were given in.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string track;
    std::uint32_t now = 0;
    for (const auto &e : events) {
        // Times are stored as distances from the previous event; the sort guarantees they are not
        // negative.
        PutVarLen(track, e.tick - now);
        now = e.tick;
        track += e.bytes;
    }
    // An endTick before the last event is raised to it: with a last note-off at 460, an endTick of
    // 100 gives 460. Without this the subtraction below would wrap.
    const std::uint32_t end = std::max(endTick ? endTick : last, now);
    PutVarLen(track, end - now);
    track += {char(0xFF), char(0x2F), char(0)};

    std::string smf = "MThd";
    // The header holds six bytes: format 0, one track, and the ticks per quarter.
    Put32be(smf, 6);
    Put16be(smf, 0);
    Put16be(smf, 1);
    Put16be(smf, ticksPerQuarter);
    smf += "MTrk";
    Put32be(smf, std::uint32_t(track.size()));
    smf += track;
    return smf;
}

std::string WithEmptyTracks(std::string smf, std::uint16_t tracks)
{
    // The chunk name and length take eight bytes, so the format lies at 8 and 9 and the track
    // count at 10 and 11.
    smf[9] = 1; // format 1
    smf[10] = char(tracks >> 8);
    smf[11] = char(tracks & 0xFF);
    // Starts at 1 because the song's own track counts: 3 tracks append two. Each is a header, a
    // length of 4 and an end-of-track event; the explicit 12 keeps the zero bytes in the literal.
    for (unsigned t = 1; t < tracks; ++t)
        smf += std::string("MTrk\0\0\0\x04\0\xFF\x2F\0", 12);
    return smf;
}

const std::vector<const char *> &DenseSongNames()
{
    static const std::vector<const char *> names = {"band", "tutti", "rock"};
    return names;
}

std::string DenseGmSong(const std::string &arrangement, int seconds)
{
    constexpr std::uint32_t kBeat = 480;
    constexpr std::uint8_t kDrums = 9;
    // A chord a bar (four beats at 120 per minute), held for the whole bar.
    static const std::uint8_t roots[] = {48, 53, 55, 50, 52, 57, 55, 48};
    // A major chord with its root doubled an octave up.
    static const std::uint8_t triad[] = {0, 4, 7, 12};
    struct Section {
        std::uint8_t channel, program;
        int octave; // semitones from the chord's root
        std::uint8_t velocity;
        bool chord; // else the root alone
    };
    std::vector<Section> sections;
    std::vector<std::uint8_t> drums;
    if (arrangement == "tutti") {
        sections = {{0, 48, 12, 110, true},   {1, 49, 0, 105, true},   {2, 61, 0, 110, true},
                    {3, 56, 12, 110, false},  {4, 52, 12, 100, true},  {5, 70, 12, 100, false},
                    {6, 43, -12, 110, false}, {7, 47, -12, 110, false}};
        drums = {49, 57};
    } else if (arrangement == "rock") {
        sections = {{0, 29, 0, 110, true},
                    {1, 30, 12, 105, true},
                    {2, 81, 24, 105, false},
                    {3, 34, -24, 115, false}};
        drums = {36, 38, 42};
    } else {
        // Taken for "band" and also for any name not listed.
        sections = {{0, 0, 12, 80, true},
                    {1, 73, 24, 95, false},
                    {2, 48, 12, 70, true},
                    {3, 33, -24, 95, false}};
        drums = {36, 38, 42};
    }
    std::vector<Note> notes;
    // Two beats a second, rounded up to whole bars below: 3 seconds ask for 6 beats and get two
    // bars, 8 beats or 4 seconds.
    const std::uint32_t beats = std::uint32_t(seconds) * 2;
    for (std::uint32_t bar = 0; bar * 4 < beats; ++bar) {
        const std::uint8_t root = roots[bar % std::size(roots)];
        for (const Section &s : sections) {
            // With these roots and offsets the keys run from 24 to 81, inside MIDI's range. Take
            // care when changing either table.
            const auto base = std::uint8_t(root + s.octave);
            // Notes stop 20 ticks early, 1900 of a bar's 1920 or 460 of a beat's 480, leaving a
            // gap before the next one.
            if (s.chord)
                for (std::uint8_t k : triad)
                    notes.push_back({bar * 4 * kBeat, 4 * kBeat - 20, std::uint8_t(base + k),
                                     s.velocity, s.channel});
            else
                for (std::uint32_t b = 0; b < 4; ++b)
                    notes.push_back(
                        {(bar * 4 + b) * kBeat, kBeat - 20, base, s.velocity, s.channel});
        }
        // Every drum on every beat, the first of the bar hit hardest.
        for (std::uint32_t b = 0; b < 4; ++b)
            for (std::uint8_t d : drums)
                notes.push_back(
                    {(bar * 4 + b) * kBeat, kBeat / 2, d, std::uint8_t(b == 0 ? 110 : 90), kDrums});
    }
    std::vector<std::uint8_t> programs(16, 0);
    for (const Section &s : sections)
        programs[s.channel] = s.program;
    return MakeMidiWithPrograms(kBeat, {{0, 500000}}, notes, programs);
}

std::string WrapRmid(const std::string &smf)
{
    std::string data = "data";
    Put32le(data, std::uint32_t(smf.size()));
    data += smf;
    // RIFF chunks are padded to an even length. The data size leaves the pad out, the RIFF size
    // includes it: 101 bytes give 101 and 4 + 110 = 114.
    if (smf.size() % 2)
        data.push_back('\0');
    std::string out = "RIFF";
    Put32le(out, std::uint32_t(4 + data.size()));
    out += "RMID";
    out += data;
    return out;
}

std::string WriteCdImage(const std::string &dir, const std::string &base,
                         const std::vector<std::uint32_t> &trackFrames)
{
    std::string bin;
    std::string cue = "FILE \"" + base + ".bin\" BINARY\n";
    std::uint32_t start = 0;
    for (std::size_t t = 0; t < trackFrames.size(); ++t) {
        char line[96];
        // The start is minutes, seconds and frames from the beginning of the image. Tracks of 300,
        // 188 and 450 frames start at 00:00:00, 00:04:00 and 00:06:38.
        std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02u:%02u:%02u\n",
                      t + 1, start / (75 * 60), (start / 75) % 60, start % 75);
        cue += line;
        // Each track its own pitch, so a test can tell which one plays.
        const double hz = 330.0 * double(t + 1);
        // A CD frame is 44100 / 75 = 588 samples per channel, here 2352 bytes of 16-bit stereo,
        // low byte first.
        const std::size_t frames = std::size_t(trackFrames[t]) * 588;
        for (std::size_t i = 0; i < frames; ++i) {
            const auto v = std::int16_t(
                std::lround(8000.0 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0)));
            for (int c = 0; c < 2; ++c) {
                bin.push_back(char(v & 0xFF));
                bin.push_back(char((v >> 8) & 0xFF));
            }
        }
        start += trackFrames[t];
    }
    const std::string cuePath = dir + "/" + base + ".cue";
    // The image goes first; if it fails, no cue sheet is written that would point to it.
    if (!WriteBytes(dir + "/" + base + ".bin", bin) || !WriteBytes(cuePath, cue))
        return {};
    return cuePath;
}

namespace
{

// A short tune in C major: (step of the scale, length in eighths).
std::vector<samples::Note> Tune(const int (*steps)[2], std::size_t count, std::uint8_t base,
                                std::uint32_t eighth)
{
    // Semitones above `base` for steps 0 to 9; a higher step would read past the table.
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    std::vector<samples::Note> notes;
    std::uint32_t tick = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t len = std::uint32_t(steps[i][1]) * eighth;
        // A negative step is a rest: time moves on but no note is added. Notes end an eighth of
        // `eighth` early, so a step of two eighths at 240 sounds for 450 of 480 ticks and repeated
        // keys stay distinct.
        if (steps[i][0] >= 0)
            notes.push_back({tick, len - eighth / 8, std::uint8_t(base + scale[steps[i][0]]), 96});
        tick += len;
    }
    return notes;
}

} // namespace

bool WriteSampleSet(const std::string &dir)
{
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
    // Each write stands left of `&& ok`, here and below, so that one failure does not skip the
    // remaining files.
    for (const auto &w : waves)
        ok = samples::WriteWave(dir + "/" + w.name, w.format, w.rate, w.channels,
                                samples::Chime(w.rate, w.channels, 1.5, w.hz)) &&
             ok;

    static const int melody[][2] = {{0, 2}, {2, 2}, {4, 2}, {0, 2}, {4, 2}, {5, 2}, {7, 4},
                                    {7, 1}, {9, 1}, {7, 1}, {5, 1}, {4, 2}, {0, 2}, {0, 4}};
    static const int round[][2] = {{4, 2}, {3, 2}, {2, 4}, {4, 2}, {3, 2}, {2, 4}, {7, 2}, {6, 1},
                                   {6, 1}, {5, 4}, {7, 2}, {6, 1}, {6, 1}, {5, 4}, {-1, 2}};
    // 240 ticks are an eighth because a quarter has 480.
    const auto tune1 =
        samples::MakeMidi(480, {{0, 500000}}, Tune(melody, std::size(melody), 60, 240), 0);
    const auto tune2 =
        samples::MakeMidi(480, {{0, 600000}}, Tune(round, std::size(round), 67, 240), 73); // flute
    ok = samples::WriteBytes(dir + "/MELODY.MID", tune1) && ok;
    ok = samples::WriteBytes(dir + "/ROUND.RMI", samples::WrapRmid(tune2)) && ok;

    // Three tracks of 4, 2.5 and 6 seconds (75 CD frames a second).
    ok = !samples::WriteCdImage(dir, "disc", {300, 188, 450}).empty() && ok;
    return ok;
}

} // namespace samples
