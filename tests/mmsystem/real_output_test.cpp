// The real output (SDL's silent dummy driver) and blocking waits on the real
// clock: how often the output wakes the process, and what ends a wait that
// has no Ctrl+Break key to poll.
#include "mm_test_support.h"

#include "platform/mmsystem/mm_internal.h"
#include "platform/user/user.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace
{

const DialogTemplate PlainWindow{
    "OUTPUTOWNER", "Output owner", nullptr, nullptr, 0, 0, 100, 40, WS_POPUP | WS_CAPTION, {}};

class RealOutputTest : public mmtest::MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        testsupport::StartWindows();
        UseTestClock(false);
    }
    void TearDown() override
    {
        MmTest::TearDown();
        UseTestClock(true);
    }

    // The sizes of the blocks the output asks for while play runs.
    std::set<std::size_t> BlocksOf(const std::function<void()> &play)
    {
        std::mutex mutex;
        std::set<std::size_t> sizes;
        SetMixerCaptureForTest([&](const float *, std::size_t frames, int) {
            std::lock_guard lock(mutex);
            sizes.insert(frames);
        });
        play();
        SetMixerCaptureForTest({});
        return sizes;
    }
    void PlayShortWave()
    {
        EXPECT_TRUE(sndPlaySound(Wave("short.wav", 8000, 200).c_str(), SND_SYNC));
    }
    // Plays a quarter of a second's note and leaves the song open, its
    // notes fading, as a windowless copy does.
    void PlayShortSongLeftOpen()
    {
        const std::string song = dir.file("short.mid");
        ASSERT_TRUE(samples::WriteBytes(
            song, samples::MakeMidi(96, {{0, 500000}}, {{0, 48, 60, 100}}, 0, 48)));
        ASSERT_EQ(mciSendString(("open sequencer!" + song + " alias song").c_str(), nullptr, 0, 0),
                  0u);
        EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
    }
    void PlayShortSong()
    {
        PlayShortSongLeftOpen();
        mciSendString("close song", nullptr, 0, 0);
    }
};

// Nothing can stop or start a sound in a process without a window, and the
// synthesizer renders best in long runs: a song opens an output that wakes
// for large blocks.  The output opens once per process, so each case is a
// test of its own.
TEST_F(RealOutputTest, WithoutAWindowASongOpensTheOutputForLargeBlocks)
{
    EXPECT_EQ(BlocksOf([&] { PlayShortSong(); }), (std::set<std::size_t>{8192}));
}

// A song of sampled sound is decoded best a block at a time too; it plays on
// the output's own thread to its end, all of it heard.
TEST_F(RealOutputTest, WithoutAWindowASongOfSampledSoundOpensTheOutputForLargeBlocks)
{
    const std::string song = dir.file("short.flac");
    ASSERT_TRUE(samples::WriteWave(song, 0x170002 /* FLAC | PCM_16 */, 44100, 1,
                                   samples::Chime(44100, 1, 0.3, 440.0)));
    std::mutex mutex;
    std::set<std::size_t> sizes;
    std::size_t sounding = 0;
    SetMixerCaptureForTest([&](const float *s, std::size_t frames, int channels) {
        std::lock_guard lock(mutex);
        sizes.insert(frames);
        for (std::size_t i = 0; i < frames; ++i)
            sounding += s[i * std::size_t(channels)] != 0.0f;
    });
    ASSERT_EQ(mciSendString(("open waveaudio!" + song + " alias song").c_str(), nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
    mciSendString("close song", nullptr, 0, 0);
    SetMixerCaptureForTest({});
    EXPECT_EQ(sizes, (std::set<std::size_t>{8192}));
    EXPECT_GT(sounding, std::size_t(48000 * 0.29));
}

// A large block would hold back a Wave sound's start, and the device's close
// at the end of a windowless copy waits out two blocks.
TEST_F(RealOutputTest, WithoutAWindowAWaveSoundOpensTheOutputForSmallBlocks)
{
    EXPECT_EQ(BlocksOf([&] { PlayShortWave(); }), (std::set<std::size_t>{256}));
}

// With a window a song plays in blocks long enough to wake the process
// seldom and short enough for a seek or a stop to be heard within 50 ms (the
// device holds about three of them).
TEST_F(RealOutputTest, WithAWindowASongPlaysInBlocksOfAbout13Ms)
{
    const HWND window = CreateDialogIndirect(&PlainWindow, 0, DefDlgProc);
    ASSERT_NE(window, 0);
    EXPECT_EQ(BlocksOf([&] { PlayShortSong(); }), (std::set<std::size_t>{640}));
    DestroyWindow(window);
}

// A driver that opens one device at a time (SDL's dummy): a Wave sound
// started while a song plays joins the song's output and plays to its end.
TEST_F(RealOutputTest, OnADriverOfOneDeviceAWaveSoundBesideASongJoinsItsOutput)
{
    const std::string song = dir.file("long.mid");
    ASSERT_TRUE(samples::WriteBytes(
        song, samples::MakeMidi(96, {{0, 500000}}, {{0, 96 * 10, 60, 100}}, 0, 96 * 10)));
    ASSERT_EQ(mciSendString(("open sequencer!" + song + " alias long").c_str(), nullptr, 0, 0), 0u);
    ASSERT_EQ(mciSendString("play long", nullptr, 0, 0), 0u);
    log.Take();
    const std::string wave = Wave("short.wav", 8000, 200);
    EXPECT_EQ(BlocksOf([&] { EXPECT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC)); }),
              (std::set<std::size_t>{8192}));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"wave-start " + wave, "wave-end " + wave}));
    EXPECT_EQ(mmsys::OpenOutputsForTest(), 1);
    mciSendString("close long", nullptr, 0, 0);
}

// An output that has long been silent closes, and wakes the process no
// more; the next sound opens it again and is heard.
TEST_F(RealOutputTest, ASilentOutputClosesAndTheNextSoundOpensItAgain)
{
    mmsys::SetOutputIdleCloseForTest(50);
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        std::mutex mutex;
        bool heard = false;
        SetMixerCaptureForTest([&](const float *samples, std::size_t n, int channels) {
            std::lock_guard lock(mutex);
            heard = heard || std::any_of(samples, samples + n * std::size_t(channels),
                                         [](float v) { return v != 0.0f; });
        });
        PlayShortWave();
        SetMixerCaptureForTest({});
        EXPECT_TRUE(heard);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mmsys::OpenOutputsForTest() != 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(mmsys::OpenOutputsForTest(), 0);
    }
    mmsys::SetOutputIdleCloseForTest(0);
}

// A windowless copy ends after its song's notes have faded, not at the
// song's last tick: once the drain is back, nothing sounds any more.
TEST_F(RealOutputTest, TheDrainWaitsForASongsNotesToFade)
{
    PlayShortSongLeftOpen();
    WaitForSoundsToEnd();
    std::mutex mutex;
    std::condition_variable rendered;
    std::size_t blocks = 0;
    bool heard = false;
    SetMixerCaptureForTest([&](const float *samples, std::size_t n, int channels) {
        std::lock_guard lock(mutex);
        heard = heard || std::any_of(samples, samples + n * std::size_t(channels),
                                     [](float v) { return v != 0.0f; });
        ++blocks;
        rendered.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        rendered.wait(lock, [&] { return blocks >= 2; });
    }
    SetMixerCaptureForTest({});
    EXPECT_FALSE(heard);
    mciSendString("close song", nullptr, 0, 0);
}

// The drain sleeps until a block is rendered or its sound's last frame is
// due: a windowless copy's last second costs a wake-up a block, not one a
// millisecond (the output asks for 8192 frames, about 170 ms, at a time).
TEST_F(RealOutputTest, TheDrainWakesOnlyForTheOutputsBlocks)
{
    PlayShortSongLeftOpen();
    std::atomic<std::size_t> blocks{0};
    SetMixerCaptureForTest([&](const float *, std::size_t, int) { ++blocks; });
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    WaitForSoundsToEnd();
    getrusage(RUSAGE_THREAD, &after);
    SetMixerCaptureForTest({});
    const long wakeUps = after.ru_nvcsw - before.ru_nvcsw;
    EXPECT_GE(blocks.load(), 1u);
    EXPECT_LE(wakeUps, long(2 * blocks.load() + 4)) << blocks.load() << " blocks";
    mciSendString("close song", nullptr, 0, 0);
}

// Once the drain is back the device holds only silence: the process may end
// without waiting out the device's blocks, and ends cleanly with it open.
TEST_F(RealOutputTest, AfterTheDrainNothingIsLeftToHear)
{
    PlayShortSongLeftOpen();
    EXPECT_FALSE(mmsys::Mixer::Get().SoundHeard()); // its notes still fade
    WaitForSoundsToEnd();
    EXPECT_TRUE(mmsys::Mixer::Get().SoundHeard());
    mciSendString("close song", nullptr, 0, 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlayShortSongLeftOpen();
            WaitForSoundsToEnd();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// SIGINT wakes a wait that polls nothing, even where it comes to another
// thread than the waiting one.
TEST_F(RealOutputTest, SigintFromAnotherThreadEndsAWaitWithoutAWindow)
{
    const std::string wave = Wave("long.wav", 8000, 5000);
    struct sigaction before {
    };
    ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
    std::thread interrupter([&before] {
        // Only once the wait has put its own handler in place: the one
        // before would end the test or miss the signal.
        for (;;) {
            struct sigaction now {
            };
            sigaction(SIGINT, nullptr, &now);
            if (now.sa_handler != before.sa_handler)
                break;
            std::this_thread::yield();
        }
        std::raise(SIGINT);
    });
    EXPECT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC));
    interrupter.join();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"wave-start " + wave, "wave-stop " + wave}));
}

// A stop sent from another thread ends a wait for that play, which no end
// of play will wake.
TEST_F(RealOutputTest, AStopFromAnotherThreadEndsTheWait)
{
    const std::string wave = Wave("long.wav", 8000, 5000);
    const std::string song = dir.file("long.mid");
    ASSERT_TRUE(samples::WriteBytes(
        song, samples::MakeMidi(96, {{0, 500000}}, {{0, 96 * 10, 60, 100}}, 0, 96 * 10)));
    const struct {
        const char *what;
        std::function<void()> playAndWait;
        std::function<void()> stop;
        std::vector<std::string> events;
    } cases[] = {
        {"a Wave sound",
         [&] { EXPECT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC)); },
         [] { sndPlaySound(nullptr, SND_SYNC); },
         {"wave-start " + wave, "wave-stop " + wave}},
        {"a song",
         [&] {
             ASSERT_EQ(
                 mciSendString(("open sequencer!" + song + " alias song").c_str(), nullptr, 0, 0),
                 0u);
             EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
         },
         [] { mciSendString("stop song", nullptr, 0, 0); },
         {"midi-open " + song, "midi-play " + song, "midi-stop " + song}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The stop comes once a tenth of a second of the play has been heard.
        std::mutex mutex;
        std::condition_variable heard;
        std::uint64_t frames = 0;
        SetMixerCaptureForTest([&](const float *samples, std::size_t n, int channels) {
            if (std::all_of(samples, samples + n * std::size_t(channels),
                            [](float v) { return v == 0.0f; }))
                return;
            std::lock_guard lock(mutex);
            frames += n;
            heard.notify_all();
        });
        std::thread stopper([&] {
            {
                std::unique_lock lock(mutex);
                heard.wait(lock, [&] { return frames >= std::uint64_t(MixerSampleRate() / 10); });
            }
            c.stop();
        });
        c.playAndWait();
        stopper.join();
        SetMixerCaptureForTest({});
        EXPECT_EQ(log.Take(), c.events);
    }
}

} // namespace
