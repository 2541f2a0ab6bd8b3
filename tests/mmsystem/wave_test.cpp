// Wave sounds through sndPlaySound, on the test clock.
#include "mm_test_support.h"
#include "platform/mmsystem/mm_internal.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

using mmtest::MmTest;
using Events = std::vector<std::string>;

namespace
{

class WaveTest : public MmTest
{
protected:
    // A Wave file whose header claims another sample rate than it was
    // written with (libsndfile keeps to sane rates when writing).
    std::string WaveAtRate(const std::string &name, std::uint32_t rate, int ms)
    {
        const std::string path = Wave(name, 8000, ms);
        std::string bytes = testsupport::ReadFile(path);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
        };
        put32(24, rate);     // samples per second
        put32(28, rate * 2); // bytes per second, mono 16-bit
        testsupport::WriteFile(path, bytes);
        return path;
    }
};

TEST_F(WaveTest, AsyncReturnsAtOnceAndEndsAfterTheFilesLength)
{
    const auto path = Wave("one.wav", 8000, 1000);
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_ASYNC));
    EXPECT_EQ(TestClockNow(), start);
    AdvanceTestClock(999);
    EXPECT_EQ(log.Take(), Events{"wave-start " + path});
    AdvanceTestClock(1);
    EXPECT_EQ(log.Take(), Events{"wave-end " + path});
}

TEST_F(WaveTest, SyncReturnsWhenTheSoundHasEnded)
{
    const auto path = Wave("sync.wav", 22050, 250);
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_SYNC));
    EXPECT_EQ(TestClockNow() - start, 250u);
    EXPECT_EQ(log.Take(), (Events{"wave-start " + path, "wave-end " + path}));
}

TEST_F(WaveTest, NewSoundCutsThePlayingOneAndNullStops)
{
    const auto a = Wave("a.wav", 8000, 500);
    const auto b = Wave("b.wav", 8000, 500);
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC));
    AdvanceTestClock(100);
    ASSERT_TRUE(sndPlaySound(b.c_str(), SND_ASYNC));
    AdvanceTestClock(100);
    EXPECT_TRUE(sndPlaySound(nullptr, SND_SYNC));
    AdvanceTestClock(1000);
    EXPECT_EQ(log.Take(),
              (Events{"wave-start " + a, "wave-stop " + a, "wave-start " + b, "wave-stop " + b}));
}

TEST_F(WaveTest, NoStopRefusesWhileASoundPlays)
{
    const auto a = Wave("a.wav", 8000, 500);
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC));
    EXPECT_FALSE(sndPlaySound(a.c_str(), SND_ASYNC | SND_NOSTOP));
    AdvanceTestClock(500);
    EXPECT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC | SND_NOSTOP));
}

TEST_F(WaveTest, BadFilesGiveFalseAndDoNotCutNothingElse)
{
    const std::string missing = dir.file("missing.wav");
    const std::string garbage = dir.file("garbage.wav");
    testsupport::WriteFile(garbage, std::string(5000, 'x'));
    const std::string empty = dir.file("empty.wav");
    testsupport::WriteFile(empty, "");
    const std::string headerOnly = dir.file("header.wav");
    testsupport::WriteFile(headerOnly, "RIFF\x24\x00\x00\x00WAVEfmt ");
    // A complete header whose data chunk holds nothing at all.
    const std::string noData = dir.file("nodata.wav");
    {
        const auto full = testsupport::ReadFile(Wave("full.wav", 8000, 100));
        testsupport::WriteFile(noData, full.substr(0, 44));
    }
    struct Case {
        const char *what;
        std::string name;
    };
    // Nothing ever writes to it: opening it to read must not wait.
    const std::string fifo = dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {{"missing", missing},     {"garbage named .wav", garbage},
                          {"empty file", empty},    {"header cut short", headerOnly},
                          {"no samples", noData},   {"empty name", ""},
                          {"a folder", dir.path()}, {"a FIFO", fifo},
                          {"a device", "/dev/zero"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(sndPlaySound(c.name.c_str(), SND_ASYNC));
        EXPECT_FALSE(sndPlaySound(c.name.c_str(), SND_SYNC));
    }
    AdvanceTestClock(100);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(WaveTest, TruncatedFilePlaysWhatIsThere)
{
    const auto full = testsupport::ReadFile(Wave("full.wav", 8000, 1000));
    const std::string cut = dir.file("cut.wav");
    // The header still says one second; half of the samples are there.
    testsupport::WriteFile(cut, full.substr(0, 44 + 8000));
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(cut.c_str(), SND_SYNC));
    EXPECT_EQ(TestClockNow() - start, 500u);
}

// Every encoding libsndfile reads plays, reaches the mixer and lasts as long
// as the file (ADPCM rounds up to whole blocks).
TEST_F(WaveTest, EveryEncodingPlaysThroughTheMixer)
{
    struct Case {
        const char *what;
        int format;
        int rate;
        int channels;
        unsigned extraMs; // whole ADPCM blocks
    };
    const Case cases[] = {
        {"PCM 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0},
        {"PCM 8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 0},
        {"PCM 24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 0},
        {"PCM 32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32000, 1, 0},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 0},
        {"IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, 100},
        {"MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 2, 100},
        {"mu-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 0},
        {"A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 0},
        {"six channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 96000, 6, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".wav");
        ASSERT_TRUE(samples::WriteWave(path, c.format, c.rate, c.channels,
                                       samples::Chime(c.rate, c.channels, 0.3, 440.0)));
        std::size_t frames = 0;
        double peak = 0;
        SetMixerCaptureForTest([&](const float *s, std::size_t n, int channels) {
            for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
                peak = std::max(peak, double(std::fabs(s[i])));
            frames += n;
        });
        const auto start = TestClockNow();
        ASSERT_TRUE(sndPlaySound(path.c_str(), SND_SYNC));
        SetMixerCaptureForTest({});
        const auto ms = TestClockNow() - start;
        EXPECT_EQ(frames % 480, 0u); // whole steps of the clock
        EXPECT_GE(ms, 300u);
        EXPECT_LE(ms, 310u + c.extraMs);
        EXPECT_GT(peak, 0.2);
    }
}

// At the mixer's own rate a 16-bit file reaches the output sample for sample.
TEST_F(WaveTest, SamplesReachTheMixerUnchanged)
{
    const int rate = MixerSampleRate();
    std::vector<std::int16_t> written;
    for (int i = 0; i < rate / 10; ++i) {
        written.push_back(std::int16_t((i * 7919) % 65536 - 32768));
        written.push_back(std::int16_t(32767 - (i * 104729) % 65536));
    }
    const std::string path = dir.file("exact.wav");
    ASSERT_TRUE(samples::WriteWave(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, written));
    std::vector<float> heard;
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int channels) {
        ASSERT_EQ(channels, 2);
        heard.insert(heard.end(), s, s + n * 2);
    });
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_SYNC));
    SetMixerCaptureForTest({});
    ASSERT_GE(heard.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(heard[i], float(written[i]) / 32768.0f) << "sample " << i;
}

TEST_F(WaveTest, BreakCheckEndsASyncSoundEarly)
{
    const auto path = Wave("long.wav", 8000, 5000);
    int calls = 0;
    SetBreakCheckForTest([&] { return ++calls > 30; });
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_SYNC));
    const auto waited = TestClockNow() - start;
    EXPECT_GE(waited, 290u);
    EXPECT_LE(waited, 310u);
    EXPECT_EQ(log.Take(), (Events{"wave-start " + path, "wave-stop " + path}));
}

TEST_F(WaveTest, WaitForSoundsToEndWaitsForTheAsyncSound)
{
    WaitForSoundsToEnd(); // nothing plays: returns at once
    const auto path = Wave("tail.wav", 8000, 700);
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_ASYNC));
    WaitForSoundsToEnd();
    EXPECT_EQ(TestClockNow() - start, 700u);
    EXPECT_EQ(log.Take(), (Events{"wave-start " + path, "wave-end " + path}));
}

} // namespace

namespace
{

TEST_F(WaveTest, PositionAndLengthFollowTheSoundPlaying)
{
    struct Case {
        const char *name;
        int rate;
        int ms;
        UINT flags;
        std::uint64_t advance;
        DWORD played; // where it is after the advance
    };
    const Case cases[] = {
        {"at the mixer's rate", 48000, 1000, SND_ASYNC, 250, 250},
        {"converted from another rate", 22050, 600, SND_ASYNC, 400, 400},
        {"a loop counts its pass again", 8000, 100, SND_ASYNC | SND_LOOP, 250, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Wave("pos.wav", c.rate, c.ms);
        DWORD played = 1;
        DWORD length = 1;
        EXPECT_FALSE(GetWavePosition(&played, &length));
        ASSERT_TRUE(sndPlaySound(path.c_str(), c.flags));
        EXPECT_TRUE(GetWavePosition(&played, &length));
        EXPECT_EQ(played, 0u);
        EXPECT_EQ(length, DWORD(c.ms));
        AdvanceTestClock(c.advance);
        EXPECT_TRUE(GetWavePosition(&played, &length));
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(length, DWORD(c.ms));
        // Ended or stopped, nothing plays.
        AdvanceTestClock(DWORD(c.ms));
        sndPlaySound(nullptr, SND_SYNC);
        EXPECT_FALSE(GetWavePosition(&played, &length));
        log.Take();
    }
}

TEST_F(WaveTest, LoopPlaysOnUntilStopped)
{
    const auto path = Wave("loop.wav", 8000, 100);
    std::size_t loud = 0;
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int) {
        for (std::size_t i = 0; i < n; ++i)
            loud += std::fabs(s[2 * i]) > 0.05f;
    });
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_ASYNC | SND_LOOP));
    AdvanceTestClock(1000);
    SetMixerCaptureForTest({});
    EXPECT_EQ(log.Take(), Events{"wave-start " + path});
    // Sound all through the second, not only in its first tenth.
    EXPECT_GT(loud, std::size_t(MixerSampleRate()) / 4);
    sndPlaySound(nullptr, SND_SYNC);
    EXPECT_EQ(log.Take(), Events{"wave-stop " + path});
}

} // namespace

namespace
{

// The mixer converts rates from 1 Hz to 768 kHz; a header beyond that is
// refused before anything plays, where the converter once broke.
TEST_F(WaveTest, SampleRatesOutsideTheMixersRangeAreRefused)
{
    const struct {
        std::uint32_t rate;
        bool plays;
    } cases[] = {{1, true},       {7, true},        {16000, true},       {768000, true},
                 {768001, false}, {5000000, false}, {0x7FFFFFFF, false}, {0xFFFFFFFF, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        // 800 frames: 100 ms as written, longer or shorter at the claimed rate.
        const std::string path = WaveAtRate("rate.wav", c.rate, 100);
        // Someone listens: the samples go through the rate converter.
        SetMixerCaptureForTest([](const float *, std::size_t, int) {});
        const auto start = TestClockNow();
        const bool played = c.rate < 100 ? sndPlaySound(path.c_str(), SND_ASYNC)
                                         : sndPlaySound(path.c_str(), SND_SYNC);
        EXPECT_EQ(bool(played), c.plays);
        if (c.rate >= 100 && c.plays) { // the clock moves in steps of 10 ms
            EXPECT_EQ(TestClockNow() - start, (std::uint64_t(800) * 1000 / c.rate + 9) / 10 * 10);
        }
        AdvanceTestClock(50);
        sndPlaySound(nullptr, SND_SYNC);
        SetMixerCaptureForTest({});
    }
}

// A path is never cut, however long: here close to the system's limit.
TEST_F(WaveTest, AVeryLongAbsolutePathPlays)
{
    std::string folder = dir.path();
    while (folder.size() < 3800) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder.size();
    }
    const std::string path = folder + "/" + std::string(150, 'w') + ".wav";
    ASSERT_GT(path.size(), 3900u);
    // Made under a short name: libsndfile could not write it under the long one.
    ASSERT_EQ(std::rename(Wave("short.wav", 8000, 250).c_str(), path.c_str()), 0);
    const auto start = TestClockNow();
    ASSERT_TRUE(sndPlaySound(path.c_str(), SND_SYNC));
    EXPECT_EQ(TestClockNow() - start, 250u);
    EXPECT_EQ(log.Take(), (Events{"wave-start " + path, "wave-end " + path}));
}

TEST_F(WaveTest, ListenersHearWhatTheObserverHearsUntilRemoved)
{
    const auto a = Wave("a.wav", 8000, 100);
    std::vector<std::string> first, second;
    const int one = AddPlayListener([&first](const char *event, const char *name) {
        first.push_back(std::string(event) + " " + name);
    });
    const int two =
        AddPlayListener([&second](const char *event, const char *) { second.push_back(event); });
    EXPECT_NE(one, two);
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_SYNC));
    RemovePlayListener(one);
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_SYNC));
    RemovePlayListener(two);
    // Without the test's own observer the listeners still hear everything.
    SetPlayObserver({});
    const int three = AddPlayListener([&second](const char *event, const char *) {
        second.push_back(std::string("3 ") + event);
    });
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_SYNC));
    RemovePlayListener(three);
    ASSERT_TRUE(sndPlaySound(a.c_str(), SND_SYNC));

    EXPECT_EQ(first, (Events{"wave-start " + a, "wave-end " + a}));
    EXPECT_EQ(second, (Events{"wave-start", "wave-end", "wave-start", "wave-end", "3 wave-start",
                              "3 wave-end"}));
    EXPECT_EQ(AddPlayListener({}), 0);
}

} // namespace

// What a process about to end waits to be heard: the sound's own last frame,
// never the silence rendered after it (a device that asks far ahead has
// rendered seconds of it, which would keep the process that long).
TEST_F(WaveTest, DrainWaitsForTheSoundsLastFrameNotTheSilenceAfterIt)
{
    mmsys::Mixer &mixer = mmsys::Mixer::Get();
    const std::uint64_t before = mixer.SoundEndFrame();
    const std::string shortSound = Wave("short.wav", 48000, 100);
    const std::string longSound = Wave("long.wav", 48000, 300);

    ASSERT_TRUE(sndPlaySound(shortSound.c_str(), SND_ASYNC));
    AdvanceTestClock(50);
    // While a sound plays, everything rendered counts.
    EXPECT_EQ(mixer.SoundEndFrame(), TestClockNow() * 48);
    AdvanceTestClock(950);
    EXPECT_EQ(mixer.SoundEndFrame(), before + 100 * 48);

    // A stopped sound ends where it was stopped.
    ASSERT_TRUE(sndPlaySound(longSound.c_str(), SND_ASYNC));
    AdvanceTestClock(120);
    const std::uint64_t stoppedAt = TestClockNow() * 48;
    sndPlaySound(nullptr, SND_SYNC);
    AdvanceTestClock(500);
    EXPECT_EQ(mixer.SoundEndFrame(), stoppedAt);
}
