// The "sequencer" device through command strings: the notification of every
// sequence the program runs, positions kept across stop, damaged songs.
#include "mm_test_support.h"
#include "platform/mmsystem/mm_internal.h"
#include "song_sequences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <thread>

using Events = std::vector<std::string>;

namespace
{

using mmtest::kWindow;

// 120 bpm for two beats, then 240 bpm for two beats: 1.5 s in all.
std::string SongBytes()
{
    return samples::MakeMidi(
        96, {{0, 500000}, {192, 250000}},
        {{0, 90, 60, 100}, {96, 90, 64, 100}, {192, 90, 67, 100}, {288, 90, 72, 100}}, 0, 384);
}

class SequencerTest : public mmtest::SongTest
{
protected:
    void SetUp() override
    {
        SongTest::SetUp();
        song = dir.file("song.mid");
        ASSERT_TRUE(samples::WriteBytes(song, SongBytes()));
    }

    // Renders what plays, adding up its energy.
    static void CaptureEnergy(double &energy)
    {
        SetMixerCaptureForTest([&energy](const float *s, std::size_t n, int channels) {
            for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
                energy += double(s[i]) * s[i];
        });
    }

    MCIERROR OpenSong(const std::string &path) { return SongTest::OpenSong("sequencer!", path); }

    std::string song;
};

TEST_F(SequencerTest, NotificationOfEverySequence)
{
    for (const auto &c : mmtest::SongSequences()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OpenSong(song), 0u);
        RunSequence(c);
    }
}

TEST_F(SequencerTest, WhatPlaysInWhichOrder)
{
    ASSERT_EQ(OpenSong(song), 0u);
    Send("play song notify", kWindow);
    AdvanceTestClock(500);
    Send("Stop Song");
    Send("Play Song Notify", kWindow);
    AdvanceTestClock(1000);
    Send("Close Song");
    EXPECT_EQ(log.Take(), (Events{"midi-open " + song, "midi-play " + song, "midi-stop " + song,
                                  "midi-play " + song, "midi-end " + song, "midi-close " + song}));
}

TEST_F(SequencerTest, StatusPositionIsKeptAcrossStop)
{
    ASSERT_EQ(OpenSong(song), 0u);
    ASSERT_EQ(Send("status song length"), 0u);
    EXPECT_EQ(lastReply, "1500");
    Send("play song");
    AdvanceTestClock(1250);
    Send("stop song");
    AdvanceTestClock(1000);
    ASSERT_EQ(Send("status song position"), 0u);
    EXPECT_EQ(lastReply, "1250");
    ASSERT_EQ(Send("status song mode"), 0u);
    EXPECT_EQ(lastReply, "stopped");
}

// A seek moves a stopped song without a sound; one that plays stops first.
TEST_F(SequencerTest, SeekMovesThePositionAndLeavesTheSongStopped)
{
    ASSERT_EQ(OpenSong(song), 0u);
    Send("play song");
    AdvanceTestClock(500);
    Send("stop song");
    log.Take();
    const struct {
        const char *command;
        MCIERROR error;
        const char *position;
    } steps[] = {
        {"seek song to 1000", 0, "1000"},      {"Seek Song To End", 0, "1500"},
        {"seek song to start", 0, "0"},        {"seek song to 1501", MCIERR_OUTOFRANGE, "0"},
        {"seek song to 1500 wait", 0, "1500"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(Send(step.command), step.error);
        ASSERT_EQ(Send("status song position"), 0u);
        EXPECT_EQ(lastReply, step.position);
        ASSERT_EQ(Send("status song mode"), 0u);
        EXPECT_EQ(lastReply, "stopped");
    }
    EXPECT_TRUE(log.Take().empty());
    Send("play song from 200");
    AdvanceTestClock(300);
    ASSERT_EQ(Send("seek song to 500"), 0u);
    AdvanceTestClock(1000);
    ASSERT_EQ(Send("status song position"), 0u);
    EXPECT_EQ(lastReply, "500");
    EXPECT_EQ(log.Take(), (Events{"midi-play " + song, "midi-stop " + song}));
}

TEST_F(SequencerTest, WaitReturnsAtTheEndAndLeavesTheSongOpen)
{
    ASSERT_EQ(OpenSong(song), 0u);
    const auto start = TestClockNow();
    ASSERT_EQ(Send("play song Wait notify", kWindow), 0u);
    EXPECT_EQ(TestClockNow() - start, 1500u);
    EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(Send("status song mode"), 0u);
}

TEST_F(SequencerTest, BreakEndsAWaitAndStopsThePlay)
{
    ASSERT_EQ(OpenSong(song), 0u);
    int calls = 0;
    SetBreakCheckForTest([&] { return ++calls > 50; });
    const auto start = TestClockNow();
    ASSERT_EQ(Send("play song wait notify", kWindow), 0u);
    EXPECT_EQ(TestClockNow() - start, 500u);
    EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    AdvanceTestClock(3000);
    EXPECT_TRUE(Flags().empty());
    ASSERT_EQ(Send("status song position"), 0u);
    EXPECT_EQ(lastReply, "500");
}

TEST_F(SequencerTest, RmidPlaysLikeItsSong)
{
    const std::string rmi = dir.file("song.rmi");
    ASSERT_TRUE(samples::WriteBytes(rmi, samples::WrapRmid(SongBytes())));
    ASSERT_EQ(OpenSong(rmi), 0u);
    ASSERT_EQ(Send("status song length"), 0u);
    EXPECT_EQ(lastReply, "1500");
}

TEST_F(SequencerTest, NamesMatchWithoutRegardToCase)
{
    ASSERT_EQ(Send("Open SEQUENCER!" + song + " Alias SoNg"), 0u);
    EXPECT_EQ(Send("play song"), 0u);
    EXPECT_EQ(Send("STOP Song"), 0u);
    EXPECT_EQ(Send("close SONG"), 0u);
    EXPECT_EQ(Send("close song"), MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(SequencerTest, OneSongAtATime)
{
    ASSERT_EQ(OpenSong(song), 0u);
    EXPECT_EQ(Send("open sequencer!" + song + " alias song"), MCIERR_DUPLICATE_ALIAS);
    EXPECT_EQ(Send("open sequencer!" + song + " alias other"), MCIERR_DEVICE_OPEN);
}

TEST_F(SequencerTest, BadSongsGiveAnErrorWithAText)
{
    const std::string garbage = dir.file("garbage.mid");
    testsupport::WriteFile(garbage, std::string(1000, '\x90'));
    const std::string lying = dir.file("lying.rmi");
    {
        std::string rmid = samples::WrapRmid(SongBytes());
        rmid[16] = '\xF0'; // the data chunk claims more than the file holds
        rmid[19] = '\x7F';
        testsupport::WriteFile(lying, rmid);
    }
    const std::string cut = dir.file("cut.mid");
    testsupport::WriteFile(cut, SongBytes().substr(0, 30));
    const std::string wave = Wave("sound.wav", 8000, 100);
    const std::string fifo = dir.file("fifo.mid");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char *what;
        std::string command;
        MCIERROR error;
    } cases[] = {
        {"missing", "open sequencer!\"" + dir.file("none.mid") + "\" alias song",
         MCIERR_FILE_NOT_FOUND},
        {"garbage", "open sequencer!\"" + garbage + "\" alias song", MCIERR_INVALID_FILE},
        {"RMID whose sizes lie", "open sequencer!\"" + lying + "\" alias song",
         MCIERR_INVALID_FILE},
        {"cut short", "open sequencer!\"" + cut + "\" alias song", MCIERR_INVALID_FILE},
        {"a Wave file", "open sequencer!\"" + wave + "\" alias song", MCIERR_INVALID_FILE},
        {"a folder", "open sequencer!\"" + dir.path() + "\" alias song", MCIERR_FILE_NOT_FOUND},
        {"a FIFO", "open sequencer!\"" + fifo + "\" alias song", MCIERR_FILE_NOT_FOUND},
        {"empty name", "open sequencer! alias song", MCIERR_FILENAME_REQUIRED},
        {"empty quoted name", "open sequencer!\"\" alias song", MCIERR_FILENAME_REQUIRED},
        {"name with a quote", "open sequencer!\"" + dir.file("a\"b.mid") + "\" alias song",
         MCIERR_NAME_HAS_QUOTE},
        {"a device of no module", "open videodisc!\"" + wave + "\" alias song",
         MCIERR_CANNOT_LOAD_DRIVER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.command), c.error);
        char text[513];
        EXPECT_TRUE(mciGetErrorString(c.error, text, sizeof text));
        EXPECT_GT(std::string(text).size(), 20u);
        // Nothing stays open after a failed open.
        EXPECT_EQ(Send("status song mode"), MCIERR_INVALID_DEVICE_NAME);
    }
}

TEST_F(SequencerTest, NoSoundFontSaysSo)
{
    mmsys::ForgetSoundFontForTest();
    setenv("SONABAR_SOUNDFONT", dir.file("none.sf2").c_str(), 1);
    EXPECT_EQ(OpenSong(song), MCIERR_SEQ_NO_SOUNDFONT);
    char text[513];
    mciGetErrorString(MCIERR_SEQ_NO_SOUNDFONT, text, sizeof text);
    EXPECT_NE(std::string(text).find("SONABAR_SOUNDFONT"), std::string::npos);
    unsetenv("SONABAR_SOUNDFONT");
    EXPECT_EQ(OpenSong(song), 0u);
}

// Loading the SoundFont leaves no threads behind (a team of them would spin
// on every core after the load), and what it loaded plays.
TEST_F(SequencerTest, LoadingTheSoundFontLeavesNoThreads)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one CPU: a team would be this thread alone";
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    mmsys::ForgetSoundFontForTest();
    double energy = 0;
    CaptureEnergy(energy);
    // On a thread of its own, which no earlier load has given a team.
    std::ptrdiff_t before = 0, after = 0;
    std::thread([&] {
        before = threads();
        EXPECT_EQ(OpenSong(song), 0u);
        after = threads();
    }).join();
    EXPECT_EQ(after, before);
    Send("play song");
    AdvanceTestClock(300);
    EXPECT_GT(energy, 1.0);
}

// With a listener at the mixer the song is rendered by FluidSynth; its
// player's ticks then time the play.
TEST_F(SequencerTest, FluidSynthRendersTheSongAndItsTicksEndIt)
{
    double energy = 0;
    CaptureEnergy(energy);
    ASSERT_EQ(OpenSong(song), 0u);
    Send("play song notify", kWindow);
    AdvanceTestClock(600);
    Send("stop song");
    EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    ASSERT_EQ(Send("status song position"), 0u);
    const int stoppedAt = std::atoi(lastReply.c_str());
    EXPECT_NEAR(stoppedAt, 600, 15);
    AdvanceTestClock(2000); // the notes fade, nothing moves on
    Send("play song notify", kWindow);
    const auto start = TestClockNow();
    const std::vector<WPARAM> flags = AdvanceUntilNotified();
    EXPECT_EQ(flags, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_NEAR(double(TestClockNow() - start), 1500.0 - stoppedAt, 20.0);
    EXPECT_GT(energy, 1.0);
}

// Byte surgery on SongBytes(): its one track's length sits at 18, and its
// events begin at 22 with the Set Tempo of tick 0.
std::string WithTrackLength(std::string smf)
{
    const std::uint32_t length = std::uint32_t(smf.size() - 22);
    for (int i = 0; i < 4; ++i)
        smf[18 + std::size_t(i)] = char((length >> (8 * (3 - i))) & 0xFF);
    return smf;
}

// Songs FluidSynth's player would take and then never play to their end
// (it would not advance, or not load them at all): refused at the open.
// A damaged one is called damaged; a well-formed one in a form the player
// does not take gets the device's own refusal, whose text says so.
TEST_F(SequencerTest, SongsThePlayerCannotPlayAreRefused)
{
    struct Case {
        const char *what;
        std::string bytes;
        MCIERROR error;
    };
    const auto notes = std::vector<samples::Note>{{0, 96, 60, 100}, {96, 96, 64, 100}};
    std::vector<Case> cases = {
        {"a tempo of 0 at the start", samples::MakeMidi(96, {{0, 0}}, notes), MCIERR_INVALID_FILE},
        {"a tempo of 0 in mid-song", samples::MakeMidi(96, {{0, 500000}, {96, 0}}, notes),
         MCIERR_INVALID_FILE},
        {"25 frames a second, 80 ticks a frame", samples::MakeMidi(0xE750, {}, notes),
         MCIERR_SEQ_UNSUPPORTED_FILE},
        {"30 frames a second, 80 ticks a frame", samples::MakeMidi(0xE250, {}, notes),
         MCIERR_SEQ_UNSUPPORTED_FILE},
        {"129 tracks", samples::WithEmptyTracks(SongBytes(), 129), MCIERR_SEQ_UNSUPPORTED_FILE},
        {"65,535 tracks", samples::WithEmptyTracks(SongBytes(), 65535),
         MCIERR_SEQ_UNSUPPORTED_FILE},
        {"129 tracks, one cut short",
         samples::WithEmptyTracks(SongBytes(), 129).substr(0, SongBytes().size() + 128 * 12 - 3),
         MCIERR_INVALID_FILE},
    };
    {
        std::string s = SongBytes();
        s.replace(22, 7, std::string("\0\xFF\x51\x02\x07\xA1", 6));
        cases.push_back({"a Set Tempo of two bytes", WithTrackLength(s), MCIERR_INVALID_FILE});
    }
    {
        std::string s = SongBytes();
        s.insert(22, std::string("\0\xFF\x58\x03\x04\x02\x18", 7));
        cases.push_back(
            {"a Time Signature of three bytes", WithTrackLength(s), MCIERR_INVALID_FILE});
    }
    {
        std::string s = SongBytes();
        s.insert(22, std::string("\0\xFF\x59\x01\x00", 5));
        cases.push_back({"a Key Signature of one byte", WithTrackLength(s), MCIERR_INVALID_FILE});
    }
    {
        std::string s = SongBytes();
        s.insert(22, std::string("\0\xFF\x54\x02\x00\x00", 6));
        cases.push_back({"an SMPTE Offset of two bytes", WithTrackLength(s), MCIERR_INVALID_FILE});
    }
    {
        std::string s = SongBytes();
        s.replace(s.size() - 1, 1, std::string("\x01\x00", 2)); // End of Track with a byte
        cases.push_back({"an End of Track with data", WithTrackLength(s), MCIERR_INVALID_FILE});
    }
    {
        std::string s = SongBytes();
        s[12] = '\xE7'; // 25 frames a second, 40 ticks a frame
        s[13] = '\x28';
        cases.push_back({"SMPTE time", s, MCIERR_SEQ_UNSUPPORTED_FILE});
        cases.push_back({"SMPTE time, cut short", s.substr(0, s.size() - 2), MCIERR_INVALID_FILE});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("unplayable.mid");
        ASSERT_TRUE(samples::WriteBytes(path, c.bytes));
        EXPECT_EQ(OpenSong(path), c.error);
        EXPECT_EQ(Send("status song mode"), MCIERR_INVALID_DEVICE_NAME);
        Send("close song");
    }
    char damaged[513], unsupported[513];
    ASSERT_TRUE(mciGetErrorString(MCIERR_INVALID_FILE, damaged, sizeof damaged));
    ASSERT_TRUE(mciGetErrorString(MCIERR_SEQ_UNSUPPORTED_FILE, unsupported, sizeof unsupported));
    EXPECT_NE(std::string(damaged).find("damaged"), std::string::npos);
    EXPECT_EQ(std::string(unsupported).find("damaged"), std::string::npos);
    EXPECT_NE(std::string(unsupported).find("cannot play"), std::string::npos);
    // What the player does take: a tempo as slow as a file can say, 128 tracks.
    {
        std::string s = SongBytes();
        s.replace(22, 7, std::string("\0\xFF\x51\x03\xFF\xFF\xFF", 7));
        ASSERT_TRUE(samples::WriteBytes(dir.file("slow.mid"), s));
        EXPECT_EQ(OpenSong(dir.file("slow.mid")), 0u);
        Send("close song");
    }
    ASSERT_TRUE(
        samples::WriteBytes(dir.file("many.mid"), samples::WithEmptyTracks(SongBytes(), 128)));
    EXPECT_EQ(OpenSong(dir.file("many.mid")), 0u);
    Send("close song");
}

// A song that the player gives up on although our reader takes it (here a
// header longer than six bytes, which FluidSynth does not load) still ends,
// so that whatever waits for its end goes on.
TEST_F(SequencerTest, ASongThePlayerGivesUpOnStillEnds)
{
    SetMixerCaptureForTest([](const float *, std::size_t, int) {});
    std::string s = SongBytes();
    s[7] = 8;
    s.insert(14, std::string(2, '\0'));
    const std::string path = dir.file("longheader.mid");
    ASSERT_TRUE(samples::WriteBytes(path, s));
    ASSERT_EQ(OpenSong(path), 0u);
    Send("play song notify", kWindow);
    const std::vector<WPARAM> flags = AdvanceUntilNotified();
    EXPECT_EQ(flags, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    // And a play that waits comes back.
    ASSERT_EQ(Send("play song wait"), 0u);
}

// Played to its end and played again without a close, the song plays once
// more from its start, through FluidSynth as the first time.
TEST_F(SequencerTest, ASongPlayedToItsEndPlaysAgain)
{
    double energy = 0;
    CaptureEnergy(energy);
    ASSERT_EQ(OpenSong(song), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        energy = 0;
        Send("play song notify", kWindow);
        const auto start = TestClockNow();
        const std::vector<WPARAM> flags = AdvanceUntilNotified();
        EXPECT_EQ(flags, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        EXPECT_NEAR(double(TestClockNow() - start), 1500.0, 20.0);
        EXPECT_GT(energy, 1.0);
    }
}

// After its end a song's notes fade on the mixer.  The fade ends once it has
// died away, not after its full length (1.5 s), and never while it is still
// heard: a piano's note and an organ's, which sounds on at full strength
// until its release.
TEST_F(SequencerTest, TheFadeAfterTheEndLastsAsLongAsItIsHeard)
{
    constexpr std::uint64_t kRate = 48000;
    constexpr std::uint64_t kSongEnd = kRate / 4; // a quarter note at 120 bpm
    constexpr std::uint64_t kFullFade = kRate * 3 / 2;
    for (const std::uint8_t program : {0, 19}) {
        SCOPED_TRACE(int(program));
        // Frame by frame since the play, the loudest channel.
        std::vector<float> peaks;
        SetMixerCaptureForTest([&peaks](const float *s, std::size_t n, int channels) {
            for (std::size_t i = 0; i < n; ++i) {
                float peak = 0;
                for (int ch = 0; ch < channels; ++ch)
                    peak =
                        std::max(peak, std::fabs(s[i * std::size_t(channels) + std::size_t(ch)]));
                peaks.push_back(peak);
            }
        });
        const std::string path = dir.file("fade.mid");
        ASSERT_TRUE(samples::WriteBytes(
            path, samples::MakeMidi(96, {{0, 500000}}, {{0, 48, 60, 100}}, program, 48)));
        ASSERT_EQ(OpenSong(path), 0u);
        ASSERT_EQ(Send("play song wait"), 0u);
        AdvanceTestClock(3000);
        SetMixerCaptureForTest({});
        Send("close song");
        // The fade's last frame: the mixer renders true silence after it.
        const auto last = std::find_if(peaks.rbegin(), peaks.rend(), [](float p) { return p > 0; });
        ASSERT_NE(last, peaks.rend());
        const std::uint64_t end = std::uint64_t(peaks.rend() - last);
        ASSERT_GT(end, kSongEnd + kRate / 100);
        EXPECT_LT(end, kSongEnd + kFullFade * 3 / 4);
        // Its last 10 ms lie below -80 dB: it died away, it was not cut.
        EXPECT_LT(*std::max_element(peaks.begin() + std::ptrdiff_t(end - kRate / 100),
                                    peaks.begin() + std::ptrdiff_t(end)),
                  1e-4f);
    }
}

} // namespace

// A busy General MIDI song comes out about as loud as a Wave sound at full
// scale, and none of its samples reaches full scale (the mixer would have
// clipped it there).
TEST_F(SequencerTest, ABusySongIsAsLoudAsAFullScaleWaveWithoutClipping)
{
    float peak = 0;
    SetMixerCaptureForTest([&peak](const float *s, std::size_t n, int channels) {
        for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
            peak = std::max(peak, std::fabs(s[i]));
    });
    const std::string wave = dir.file("full.wav");
    ASSERT_TRUE(samples::WriteWave(wave, 0x010002 /* WAV | PCM_16 */, 48000, 1,
                                   std::vector<std::int16_t>(4800, 32767)));
    ASSERT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC));
    const double waveDb = 20 * std::log10(double(peak));
    for (const char *name : samples::DenseSongNames()) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(std::string(name) + ".mid");
        ASSERT_TRUE(samples::WriteBytes(path, samples::DenseGmSong(name, 6)));
        peak = 0;
        ASSERT_EQ(OpenSong(path), 0u);
        ASSERT_EQ(Send("play song wait"), 0u);
        Send("close song");
        EXPECT_LT(peak, 1.0f);
        EXPECT_GT(20 * std::log10(double(peak)), waveDb - 3.0);
    }
}
