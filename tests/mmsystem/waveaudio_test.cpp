// The "waveaudio" device through command strings and messages: a song in
// each format played to its end, its notification beside the sequencer's,
// stop and play on, seeks and positions in both time formats, files it
// cannot play, files that change as they play, and a two-hour song in
// constant memory.
#include "mm_test_support.h"
#include "song_sequences.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator, which stands in for malloc's (GCC ships no
// header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{

using mmtest::kWindow;
constexpr std::size_t kFramesPerMs = 48;

struct MusicFormat {
    const char *what;
    const char *extension;
    int format;
    int rate;
};

const MusicFormat kFormats[] = {
    {"FLAC", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
    {"Ogg Vorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
    {"Ogg Vorbis named .oga", ".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
    {"Opus", ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
    {"MP3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
};

constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// A steady mono sine.
std::vector<std::int16_t> Tone(int rate, int ms, double hz, double amplitude = 0.5)
{
    std::vector<std::int16_t> out(std::size_t(rate) * std::size_t(ms) / 1000);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::lround(amplitude * 32767 *
                                          std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return out;
}

// Mono noise: every stretch of it is unlike every other, so the place a
// play starts from shows in what it sounds.
std::vector<std::int16_t> Noise(int rate, int ms)
{
    std::vector<std::int16_t> out(std::size_t(rate) * std::size_t(ms) / 1000);
    std::uint32_t state = 12345;
    for (auto &v : out) {
        state = state * 1664525u + 1013904223u;
        v = std::int16_t(int(state >> 16) % 16000 - 8000);
    }
    return out;
}

// What the heap holds now.
std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

double Rms(const std::vector<float> &s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// The tone's frequency, from its rising zero crossings.
double Frequency(const std::vector<float> &s, std::size_t from, std::size_t to)
{
    int rises = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        rises += s[i - 1] < 0 && s[i] >= 0;
    return rises * 48000.0 / double(to - from);
}

class WaveAudioTest : public mmtest::SongTest
{
protected:
    void TearDown() override
    {
        waveOutSetVolume(0, 0xFFFFFFFF);
        SongTest::TearDown();
    }

    std::string Music(const std::string &name, int format, int rate,
                      const std::vector<std::int16_t> &samples)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(samples::WriteWave(path, format, rate, 1, samples)) << name;
        return path;
    }

    // The reply of a command that must succeed.
    std::string Ask(const std::string &command)
    {
        EXPECT_EQ(Send(command), 0u) << command;
        return lastReply;
    }

    MCIERROR OpenSong(const std::string &path) { return SongTest::OpenSong("waveaudio!", path); }
    using SongTest::OpenSong;

    // Keeps the left channel of everything the mixer renders.
    void Capture()
    {
        heard.clear();
        SetMixerCaptureForTest([this](const float *s, std::size_t n, int channels) {
            for (std::size_t i = 0; i < n; ++i)
                heard.push_back(s[i * std::size_t(channels)]);
        });
    }

    std::vector<float> heard;
};

const std::vector<WPARAM> kNone;
const std::vector<WPARAM> kOk{MCI_NOTIFY_SUCCESSFUL};
const std::vector<WPARAM> kAborted{MCI_NOTIFY_ABORTED};

TEST_F(WaveAudioTest, EachFormatPlaysItsToneToTheEnd)
{
    for (const auto &f : kFormats) {
        SCOPED_TRACE(f.what);
        const std::string path =
            Music(std::string("tone") + f.extension, f.format, f.rate, Tone(f.rate, 1000, 440));
        // Named without a type, the file's extension finds the device.
        ASSERT_EQ(OpenSong("", path), 0u);
        EXPECT_EQ(Ask("status song length"), "1000");
        EXPECT_EQ(Ask("status song mode"), "stopped");
        EXPECT_EQ(Ask("status song time format"), "milliseconds");
        EXPECT_EQ(Ask("status song number of tracks"), "1");
        EXPECT_EQ(Ask("status song ready"), "true");
        Capture();
        ASSERT_EQ(Send("play song notify", kWindow), 0u);
        EXPECT_EQ(Ask("status song mode"), "playing");
        const auto start = TestClockNow();
        EXPECT_EQ(AdvanceUntilNotified(), kOk);
        EXPECT_NEAR(double(TestClockNow() - start), 1000.0, 10.0);
        EXPECT_EQ(Ask("status song position"), "1000");
        EXPECT_EQ(Ask("status song mode"), "stopped");
        AdvanceTestClock(500);
        EXPECT_EQ(Flags(), kNone);
        SetMixerCaptureForTest({});
        // The tone as written: 440 Hz at half of full scale.
        ASSERT_GE(heard.size(), 900 * kFramesPerMs);
        EXPECT_NEAR(Frequency(heard, 50 * kFramesPerMs, 900 * kFramesPerMs), 440.0, 5.0);
        EXPECT_NEAR(Rms(heard, 50 * kFramesPerMs, 900 * kFramesPerMs), 0.5 / std::sqrt(2), 0.03);
        Send("close song");
        EXPECT_EQ(log.Take(),
                  (std::vector<std::string>{"music-open " + path, "music-play " + path,
                                            "music-end " + path, "music-close " + path}));
    }
}

TEST_F(WaveAudioTest, FollowsTheMasterVolume)
{
    ASSERT_EQ(OpenSong(Music("tone.flac", kFlac, 48000, Tone(48000, 1000, 440))), 0u);
    Capture();
    Send("play song from 0 to 200 wait");
    const double full = Rms(heard, 0, heard.size());
    waveOutSetVolume(0, 0x80008000);
    Capture();
    Send("play song from 0 to 200 wait");
    EXPECT_NEAR(Rms(heard, 0, heard.size()) / full, 0.5, 0.01);
    waveOutSetVolume(0, 0);
    Capture();
    Send("play song from 0 to 200 wait");
    EXPECT_EQ(Rms(heard, 0, heard.size()), 0.0);
}

// The same sequences on a song of the sequencer and a song of sampled sound
// of the same length give the same notifications at the same moments.
TEST_F(WaveAudioTest, TheEndIsNotifiedAsTheSequencerNotifiesIt)
{
    const std::string midi = dir.file("song.mid");
    ASSERT_TRUE(samples::WriteBytes(
        midi,
        samples::MakeMidi(96, {{0, 500000}}, {{0, 90, 60, 100}, {192, 90, 64, 100}}, 0, 288)));
    const std::string music = Music("song.flac", kFlac, 44100, Tone(44100, 1500, 440));
    for (const auto &c : mmtest::SongSequences()) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<WPARAM>> seen[2];
        for (int device = 0; device < 2; ++device) {
            SCOPED_TRACE(device ? "waveaudio" : "sequencer");
            ASSERT_EQ(device ? OpenSong(music) : OpenSong("sequencer!", midi), 0u);
            EXPECT_EQ(Ask("status song length"), "1500");
            seen[device] = RunSequence(c);
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
}

TEST_F(WaveAudioTest, BreakEndsAWaitAndStopsThePlay)
{
    ASSERT_EQ(OpenSong(Music("song.flac", kFlac, 44100, Tone(44100, 1500, 440))), 0u);
    int calls = 0;
    SetBreakCheckForTest([&] { return ++calls > 50; });
    const auto start = TestClockNow();
    ASSERT_EQ(Send("play song wait notify", kWindow), 0u);
    EXPECT_EQ(TestClockNow() - start, 500u);
    EXPECT_EQ(Flags(), kAborted);
    AdvanceTestClock(3000);
    EXPECT_EQ(Flags(), kNone);
    EXPECT_EQ(Ask("status song position"), "500");
    EXPECT_EQ(Ask("status song mode"), "stopped");
}

// Stopped, the song is silent; played again, it goes on from the frame it
// stopped at: with the gap taken out, what was heard is the song as one
// uninterrupted play sounds it.  At the mixer's rate the file's own samples
// come out; at another the converter starts again on the resumed play.
TEST_F(WaveAudioTest, StopIsSilenceAndPlayGoesOnWhereItStopped)
{
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(OpenSong(Music("tone.flac", kFlac, rate, Tone(rate, 1500, 440))), 0u);
        Capture();
        ASSERT_EQ(Send("play song wait"), 0u);
        const std::vector<float> whole(heard.begin(),
                                       heard.begin() + std::ptrdiff_t(1500 * kFramesPerMs));

        Capture();
        Send("play song notify", kWindow);
        AdvanceTestClock(500);
        Send("stop song");
        EXPECT_EQ(Flags(), kAborted);
        EXPECT_EQ(Ask("status song position"), "500");
        EXPECT_EQ(Ask("status song mode"), "stopped");
        AdvanceTestClock(300);
        ASSERT_EQ(heard.size(), 800 * kFramesPerMs);
        EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(500 * kFramesPerMs), heard.end(),
                                [](float v) { return v == 0.0f; }));
        Send("play song notify", kWindow);
        const auto resumed = TestClockNow();
        EXPECT_EQ(AdvanceUntilNotified(), kOk);
        EXPECT_EQ(TestClockNow() - resumed, 1000u);
        SetMixerCaptureForTest({});

        std::vector<float> played(heard.begin(),
                                  heard.begin() + std::ptrdiff_t(500 * kFramesPerMs));
        played.insert(played.end(), heard.begin() + std::ptrdiff_t(800 * kFramesPerMs),
                      heard.begin() + std::ptrdiff_t(1800 * kFramesPerMs));
        ASSERT_EQ(played.size(), whole.size());
        // The converter's filter fills again over its first taps.
        const std::size_t settle = rate == 48000 ? 0 : 16;
        float worst = 0;
        for (std::size_t i = 0; i < played.size(); ++i) {
            const std::size_t sinceResume = i - std::min(i, 500 * kFramesPerMs);
            if (i < 500 * kFramesPerMs || sinceResume >= settle)
                worst = std::max(worst, std::fabs(played[i] - whole[i]));
        }
        EXPECT_LE(worst, rate == 48000 ? 0.0f : 1e-3f);
        Send("close song");
    }
}

TEST_F(WaveAudioTest, SeeksAndPositionsInBothTimeFormats)
{
    const std::vector<std::int16_t> noise = Noise(48000, 3000);
    ASSERT_EQ(OpenSong(Music("noise.flac", kFlac, 48000, noise)), 0u);
    // What is heard from `ms` on is the file from there.
    auto heardFrom = [&](unsigned ms, std::size_t at, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i)
            if (heard.at(at + i) != float(noise.at(ms * kFramesPerMs + i)) / 32768.0f)
                return false;
        return true;
    };

    EXPECT_EQ(Ask("status song length"), "3000");
    ASSERT_EQ(Send("set song time format msf"), 0u);
    EXPECT_EQ(Ask("status song time format"), "msf");
    EXPECT_EQ(Ask("status song length"), "00:03:00");
    EXPECT_EQ(Ask("status song position"), "00:00:00");
    ASSERT_EQ(Send("seek song to 0:1:30"), 0u); // 1 s and 30 of 75
    EXPECT_EQ(Ask("status song position"), "00:01:30");
    EXPECT_EQ(Send("seek song to 0:1:75"), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Send("seek song to 0:3:1"), MCIERR_OUTOFRANGE);
    ASSERT_EQ(Send("set song time format milliseconds"), 0u);
    EXPECT_EQ(Ask("status song position"), "1400");
    EXPECT_EQ(Send("set song time format tmsf"), MCIERR_BAD_TIME_FORMAT);

    Capture();
    Send("play song");
    AdvanceTestClock(100);
    EXPECT_TRUE(heardFrom(1400, 0, 100 * kFramesPerMs));
    EXPECT_EQ(Ask("status song position"), "1500");
    // A seek stops the play; the seek's own notify is its own.
    ASSERT_EQ(Send("seek song to 2500 notify", kWindow), 0u);
    EXPECT_EQ(Flags(), kOk);
    EXPECT_EQ(Ask("status song mode"), "stopped");
    EXPECT_EQ(Ask("status song position"), "2500");
    AdvanceTestClock(100);
    EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(100 * kFramesPerMs), heard.end(),
                            [](float v) { return v == 0.0f; }));
    Capture();
    Send("play song notify", kWindow);
    AdvanceTestClock(100);
    EXPECT_TRUE(heardFrom(2500, 0, 100 * kFramesPerMs));
    ASSERT_EQ(Send("seek song to 500"), 0u);
    EXPECT_EQ(Flags(), kAborted);
    EXPECT_EQ(Ask("status song position"), "500");
    // A paused song stays paused, and plays on from where it was sought.
    Send("play song");
    AdvanceTestClock(100);
    ASSERT_EQ(Send("pause song"), 0u);
    ASSERT_EQ(Send("seek song to 2000"), 0u);
    EXPECT_EQ(Ask("status song mode"), "paused");
    EXPECT_EQ(Ask("status song position"), "2000");
    Capture();
    ASSERT_EQ(Send("resume song"), 0u);
    AdvanceTestClock(100);
    EXPECT_TRUE(heardFrom(2000, 0, 100 * kFramesPerMs));
    // Refused, a seek changes nothing.
    Send("play song");
    EXPECT_EQ(Send("seek song to 3001"), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Send("seek song"), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(Ask("status song mode"), "playing");
    ASSERT_EQ(Send("seek song to start"), 0u);
    EXPECT_EQ(Ask("status song position"), "0");
    ASSERT_EQ(Send("seek song to end"), 0u);
    EXPECT_EQ(Ask("status song position"), "3000");
    EXPECT_EQ(Ask("status song length track 1"), "3000");
    EXPECT_EQ(Send("status song length track 2"), MCIERR_OUTOFRANGE);
}

// Status in the command form answers in numbers, in the device's time
// format, as the string form answers in text; one song is one track.  Asked
// in milliseconds as the media controls ask, the device keeps its own format.
TEST_F(WaveAudioTest, StatusInTheCommandFormAnswersInTheTimeFormat)
{
    ASSERT_EQ(OpenSong(Music("tone.flac", kFlac, 44100, Tone(44100, 3000, 440))), 0u);
    Send("play song");
    AdvanceTestClock(1400); // 1 s and 30 of 75
    auto status = [&](DWORD item, DWORD track, DWORD &value) {
        return mmtest::CommandStatus(songId, item, track, value);
    };
    const DWORD msf = MCI_FORMAT_MSF, ms = MCI_FORMAT_MILLISECONDS;
    mmtest::ExpectStatusInBothForms(
        songId, "song",
        {
            {ms, MCI_STATUS_POSITION, 0, 1400, "position", "1400"},
            {ms, MCI_STATUS_LENGTH, 0, 3000, "length", "3000"},
            {ms, MCI_STATUS_POSITION, 1, 0, "position track 1", "0"},
            {ms, MCI_STATUS_LENGTH, 1, 3000, "length track 1", "3000"},
            {ms, MCI_STATUS_CURRENT_TRACK, 0, 1, "current track", "1"},
            {ms, MCI_STATUS_NUMBER_OF_TRACKS, 0, 1, "number of tracks", "1"},
            {ms, MCI_STATUS_MODE, 0, MCI_MODE_PLAY, "mode", "playing"},
            {ms, MCI_STATUS_READY, 0, TRUE, "ready", "true"},
            {ms, MCI_STATUS_MEDIA_PRESENT, 0, TRUE, "media present", "true"},
            {ms, MCI_STATUS_TIME_FORMAT, 0, ms, "time format", "milliseconds"},
            // An MSF value packs as TMSF's first three.
            {msf, MCI_STATUS_POSITION, 0, MCI_MAKE_TMSF(0, 1, 30, 0), "position", "00:01:30"},
            {msf, MCI_STATUS_LENGTH, 0, MCI_MAKE_TMSF(0, 3, 0, 0), "length", "00:03:00"},
            {msf, MCI_STATUS_LENGTH, 1, MCI_MAKE_TMSF(0, 3, 0, 0), "length track 1", "00:03:00"},
            {msf, MCI_STATUS_TIME_FORMAT, 0, msf, "time format", "msf"},
        });
    DWORD value = 0;
    EXPECT_EQ(status(MCI_STATUS_POSITION, 2, value), MCIERR_OUTOFRANGE);

    // The media controls' question: the format, milliseconds for the
    // answer, the format put back.
    DWORD format = 0;
    ASSERT_EQ(status(MCI_STATUS_TIME_FORMAT, 0, format), 0u);
    EXPECT_EQ(format, msf);
    ASSERT_EQ(mmtest::CommandSetTimeFormat(songId, ms), 0u);
    ASSERT_EQ(status(MCI_STATUS_POSITION, 0, value), 0u);
    EXPECT_EQ(value, 1400u);
    ASSERT_EQ(status(MCI_STATUS_LENGTH, 0, value), 0u);
    EXPECT_EQ(value, 3000u);
    ASSERT_EQ(mmtest::CommandSetTimeFormat(songId, format), 0u);
    EXPECT_EQ(Ask("status song time format"), "msf");

    // Paused and stopped, as the mode says them.
    ASSERT_EQ(Send("pause song"), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, 0, value), 0u);
    EXPECT_EQ(value, MCI_MODE_PAUSE);
    ASSERT_EQ(Send("stop song"), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, 0, value), 0u);
    EXPECT_EQ(value, MCI_MODE_STOP);
}

// The media controls' messages: MCI_SET, MCI_PLAY from and to, MCI_SEEK.
TEST_F(WaveAudioTest, CommandMessagesSeekAndPlayParts)
{
    const std::vector<std::int16_t> noise = Noise(48000, 3000);
    ASSERT_EQ(OpenSong(Music("noise.flac", kFlac, 48000, noise)), 0u);
    MCI_SEEK_PARMS seek;
    seek.dwTo = 1000;
    ASSERT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_TO, &seek), 0u);
    EXPECT_EQ(Ask("status song position"), "1000");
    EXPECT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_TO | MCI_SEEK_TO_END, &seek),
              MCIERR_FLAGS_NOT_COMPATIBLE);
    EXPECT_EQ(mciSendCommand(songId, MCI_SEEK, 0, &seek), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_TO, nullptr), MCIERR_NULL_PARAMETER_BLOCK);
    seek.dwTo = 3001;
    EXPECT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_TO, &seek), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Ask("status song position"), "1000");

    ASSERT_EQ(mmtest::CommandSetTimeFormat(songId, MCI_FORMAT_MSF), 0u);
    Capture();
    MCI_PLAY_PARMS play;
    play.dwCallback = kWindow;
    play.dwFrom = 0 | (2 << 8);            // 0:02:00
    play.dwTo = 0 | (2 << 8) | (30 << 16); // 0:02:30, 400 ms on
    ASSERT_EQ(mciSendCommand(songId, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play), 0u);
    EXPECT_EQ(AdvanceUntilNotified(), kOk);
    EXPECT_EQ(Ask("status song position"), "00:02:30");
    ASSERT_GE(heard.size(), 400 * kFramesPerMs);
    for (std::size_t i = 0; i < 400 * kFramesPerMs; ++i)
        ASSERT_EQ(heard[i], float(noise[2000 * kFramesPerMs + i]) / 32768.0f) << i;
    ASSERT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_SEEK_TO_END, nullptr), 0u);
    EXPECT_EQ(Ask("status song position"), "00:03:00");
    ASSERT_EQ(mciSendCommand(songId, MCI_SEEK, MCI_SEEK_TO_START, nullptr), 0u);
    EXPECT_EQ(Ask("status song position"), "00:00:00");
}

// A file the device cannot play is refused at the open with an error whose
// text says so, at once (never waiting on a FIFO or a device), and nothing
// stays open.
TEST_F(WaveAudioTest, FilesItCannotPlayAreRefusedWithAText)
{
    // Real songs of each kind, to cut or to damage.
    std::map<std::string, std::string> bytes;
    for (const auto &f : kFormats) {
        const std::string path =
            Music(std::string("good") + f.extension, f.format, f.rate, Tone(f.rate, 1000, 440));
        bytes[f.extension] = testsupport::ReadFile(path);
    }
    std::string garbage;
    std::uint32_t state = 99;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        garbage.push_back(char(state >> 24));
    }
    // A Wave header of 16-bit mono at 8 kHz whose fields are then changed.
    auto wave = [&](std::uint16_t channels, std::uint32_t rate) {
        const std::string path = dir.file("header.wav");
        EXPECT_TRUE(samples::WriteWave(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                                       std::vector<std::int16_t>(8000, 1000)));
        std::string b = testsupport::ReadFile(path);
        b[22] = char(channels & 0xFF);
        b[23] = char(channels >> 8);
        for (int i = 0; i < 4; ++i)
            b[24 + std::size_t(i)] = char((rate >> (8 * i)) & 0xFF);
        return b;
    };
    // The FLAC's STREAMINFO: its rate (20 bits from byte 18) and its number
    // of samples (36 bits ending at byte 25).
    auto flac = [&](std::uint32_t rate, bool endless) {
        std::string b = bytes[".flac"];
        if (rate != 44100) {
            b[18] = char(rate >> 12);
            b[19] = char(rate >> 4);
            b[20] = char((std::uint8_t(b[20]) & 0x0F) | ((rate & 0x0F) << 4));
        }
        if (endless) {
            b[21] = char(std::uint8_t(b[21]) | 0x0F);
            b[22] = b[23] = b[24] = b[25] = char(0xFF);
        }
        return b;
    };

    // The FLAC's metadata blocks alone, without one frame of sound.
    auto flacHeaderOnly = [&] {
        const std::string &b = bytes[".flac"];
        std::size_t at = 4;
        for (bool last = false; !last && at + 4 <= b.size();) {
            last = std::uint8_t(b[at]) & 0x80;
            at += 4 + (std::size_t(std::uint8_t(b[at + 1])) << 16 |
                       std::size_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]));
        }
        return b.substr(0, at);
    };

    const struct {
        const char *what;
        std::string name;
        std::string bytes;
        MCIERROR error;
    } cases[] = {
        {"an empty FLAC", "empty.flac", "", MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an empty MP3", "empty.mp3", "", MCIERR_WAVE_UNPLAYABLE_FILE},
        {"garbage as FLAC", "garbage.flac", garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"garbage as Ogg", "garbage.ogg", garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"garbage as Opus", "garbage.opus", garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"garbage as MP3", "garbage.mp3", garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"FLAC's mark, then garbage", "marked.flac", "fLaC" + garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"Ogg's mark, then garbage", "marked.ogg", "OggS" + garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an MP3 frame header, then garbage", "marked.mp3", "\xFF\xFB\x90\x64" + garbage,
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a FLAC cut in its header", "cut.flac", bytes[".flac"].substr(0, 30),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a FLAC's header without its sound", "header.flac", flacHeaderOnly(),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an Ogg Vorbis cut in its header", "cut.ogg", bytes[".ogg"].substr(0, 60),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an Ogg Vorbis cut in half", "half.ogg", bytes[".ogg"].substr(0, bytes[".ogg"].size() / 2),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an Opus cut in its header", "cut.opus", bytes[".opus"].substr(0, 60),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        // Its length can no longer be told.
        {"an Opus cut in half", "half.opus", bytes[".opus"].substr(0, bytes[".opus"].size() / 2),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"an MP3 cut in its first frame", "cut.mp3", bytes[".mp3"].substr(0, 30),
         MCIERR_WAVE_UNPLAYABLE_FILE},
        {"65,535 channels", "channels.flac", wave(65535, 8000), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a rate of 0", "rate0.flac", wave(1, 0), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a rate of 10^9", "rate1e9.flac", wave(1, 1000000000), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a FLAC of rate 0", "rate0.flac", flac(0, false), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a FLAC of 1,048,575 Hz", "fast.flac", flac(0xFFFFF, false), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"a FLAC that says it lasts 2,000 years", "endless.flac", flac(1, true),
         MCIERR_WAVE_UNPLAYABLE_FILE},
    };
    auto refused = [&](const std::string &path, MCIERROR error) {
        EXPECT_EQ(OpenSong(path), error);
        char text[513];
        EXPECT_TRUE(mciGetErrorString(error, text, sizeof text));
        EXPECT_GT(std::string(text).size(), 20u);
        EXPECT_EQ(Send("status song mode"), MCIERR_INVALID_DEVICE_NAME);
        Send("close song");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(samples::WriteBytes(path, c.bytes));
        refused(path, c.error);
    }
    char text[513];
    ASSERT_TRUE(mciGetErrorString(MCIERR_WAVE_UNPLAYABLE_FILE, text, sizeof text));
    EXPECT_NE(std::string(text).find("cannot be played"), std::string::npos);

    // What is no regular file is never read.
    const std::string fifo = dir.file("fifo.flac");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.mp3");
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder = dir.file("folder.ogg");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string &path : {fifo, zero, folder, dir.file("missing.opus")}) {
        SCOPED_TRACE(path);
        refused(path, MCIERR_FILE_NOT_FOUND);
    }
}

// A file cut short, or cut or grown while it plays: the play ends, once,
// where the file's sound ends (never past what its header said), and it can
// be played again.
TEST_F(WaveAudioTest, FilesThatEndEarlyOrChangeWhilePlayingStillEnd)
{
    for (const auto &f : kFormats) {
        SCOPED_TRACE(f.what);
        const std::string path =
            Music(std::string("song") + f.extension, f.format, f.rate, Tone(f.rate, 2000, 440));
        const std::string whole = testsupport::ReadFile(path);
        for (const char *change : {"shrinks", "grows", "was cut"}) {
            SCOPED_TRACE(change);
            const bool cut = std::string(change) == "was cut";
            // Ogg streams cut short are refused (their length is lost).
            if (cut && std::string(f.extension) != ".flac" && std::string(f.extension) != ".mp3")
                continue;
            testsupport::WriteFile(path, cut ? whole.substr(0, whole.size() / 2) : whole);
            ASSERT_EQ(OpenSong(path), 0u);
            Capture();
            Send("play song notify", kWindow);
            AdvanceTestClock(300);
            if (std::string(change) == "shrinks") {
                ASSERT_EQ(truncate(path.c_str(), off_t(whole.size() / 3)), 0);
            } else if (std::string(change) == "grows") {
                const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                const std::string more(200000, '\x55');
                ASSERT_EQ(write(fd, more.data(), more.size()), ssize_t(more.size()));
                close(fd);
            }
            EXPECT_EQ(AdvanceUntilNotified(), kOk);
            const unsigned at = unsigned(std::atoi(Ask("status song position").c_str()));
            EXPECT_LE(at, 2000u);
            if (std::string(change) == "grows") {
                EXPECT_EQ(at, 2000u);
            }
            EXPECT_EQ(Ask("status song mode"), "stopped");
            Send("play song notify", kWindow);
            EXPECT_EQ(AdvanceUntilNotified(), kOk);
            SetMixerCaptureForTest({});
            Send("close song");
        }
    }
}

// Two hours of a song hold no more memory than its first seconds: the file
// is read a block at a time, wherever the play is.
TEST_F(WaveAudioTest, MemoryStaysFlatOverATwoHourSong)
{
    constexpr std::uint64_t kHours = 2;
    const std::string path = dir.file("long.flac");
    ASSERT_TRUE(samples::WriteSilence(path, kFlac, 8000, 1, kHours * 3600 * 8000));
    std::uint64_t frames = 0;
    SetMixerCaptureForTest([&frames](const float *, std::size_t n, int) { frames += n; });
    const std::size_t before = HeapInUse();
    ASSERT_EQ(OpenSong(path), 0u);
    EXPECT_EQ(Ask("status song length"), "7200000");
    Send("play song");
    AdvanceTestClock(2000);
    const std::size_t started = HeapInUse();
    AdvanceTestClock(60000);
    const std::size_t aMinuteOn = HeapInUse();
    Send("play song from 3600000");
    AdvanceTestClock(2000);
    const std::size_t anHourOn = HeapInUse();
    Send("play song from 7195000 notify", kWindow);
    EXPECT_EQ(AdvanceUntilNotified(10000), kOk);
    EXPECT_EQ(Ask("status song position"), "7200000");
    const std::size_t atTheEnd = HeapInUse();
    SetMixerCaptureForTest({});
    EXPECT_GE(frames, 69000 * kFramesPerMs);
    // The whole song decoded would be 230 MB.
    EXPECT_LT(started - std::min(started, before), std::size_t(2) << 20);
    for (const std::size_t later : {aMinuteOn, anHourOn, atTheEnd})
        EXPECT_LT(later - std::min(later, started), std::size_t(64) << 10);
}

} // namespace
