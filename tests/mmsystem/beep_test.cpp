// MessageBeep: the theme's sound for each style, a tone without a theme,
// never cutting the Wave sound and never blocking.
#include "mm_test_support.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using Events = std::vector<std::string>;

namespace
{

// Points the desktop's data search at the test's own folder, so a beep finds just the sounds that
// ThemeSound puts there and not those installed on the machine. The tests then read from the log
// which file, or the tone, a beep took.
class BeepTest : public mmtest::MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", dir.file("nothing").c_str(), 1);
    }
    void TearDown() override
    {
        MmTest::TearDown();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
    }
    // Writes a chime of 0.2 s under the theme folder that XDG_DATA_HOME leads to and returns its
    // path, which is what the log shows after "beep ".
    std::string ThemeSound(const std::string &name)
    {
        const std::string folder = dir.file("data/sounds/freedesktop/stereo");
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name + ".wav";
        EXPECT_TRUE(
            samples::WriteWave(path, 0x010002, 48000, 1, samples::Chime(48000, 1, 0.2, 900)));
        return path;
    }
};

TEST_F(BeepTest, EachStyleFindsItsThemeEvent)
{
    const struct {
        UINT style;
        const char *event;
    } cases[] = {{0x30, "dialog-warning"}, {0x20, "dialog-question"},
                 {0x10, "dialog-error"},   {0x40, "dialog-information"},
                 {0x00, "bell"},           {0xFFFFFFFF, "bell"}};
    // The sounds are all in place before the first beep, so a style that picked a wrong event
    // would log another file's name.
    for (const auto &c : cases)
        ThemeSound(c.event);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event);
        MessageBeep(c.style);
        EXPECT_EQ(log.Take(),
                  Events{"beep " + dir.file("data/sounds/freedesktop/stereo/") + c.event + ".wav"});
    }
}

TEST_F(BeepTest, MissingEventFallsBackToTheBellThenToATone)
{
    // No theme sound exists yet. The second beep has the same style and finds the bell written in
    // between, so the earlier miss must not be remembered.
    MessageBeep(0x10);
    EXPECT_EQ(log.Take(), Events{"beep tone"});
    const std::string bell = ThemeSound("bell");
    MessageBeep(0x10);
    EXPECT_EQ(log.Take(), Events{"beep " + bell});
}

TEST_F(BeepTest, ADamagedThemeSoundGivesTheTone)
{
    const std::string folder = dir.file("data/sounds/freedesktop/stereo");
    std::filesystem::create_directories(folder);
    // The file has the bell's name but holds plain text, and the beep must end as if the theme had
    // no sound.
    testsupport::WriteFile(folder + "/bell.oga", "not a sound");
    MessageBeep(0);
    EXPECT_EQ(log.Take(), Events{"beep tone"});
}

TEST_F(BeepTest, MixesOverTheWaveSoundWithoutCuttingIt)
{
    const auto wave = Wave("long.wav", 8000, 1000);
    ASSERT_TRUE(sndPlaySound(wave.c_str(), SND_ASYNC));
    float loudest = 0;
    // The samples are interleaved, so n frames hold n * channels values.
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int channels) {
        for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
            loudest = std::max(loudest, std::abs(s[i]));
    });
    const auto start = TestClockNow();
    MessageBeep(0x30);
    EXPECT_EQ(TestClockNow(), start); // returned at once
    // The Wave sound lasts exactly these 1000 ms. It must log "wave-end", its natural end, with
    // the beep in between.
    AdvanceTestClock(1000);
    EXPECT_EQ(log.Take(), (Events{"wave-start " + wave, "beep tone", "wave-end " + wave}));
    EXPECT_GT(loudest, 0.1f);
}

// The sound output, opened by the first beep or sound, leaves the process's
// signals as they were: SIGTERM and SIGHUP keep ending the program, and
// SIGINT stays for a blocking play to watch.
TEST_F(BeepTest, TheFirstSoundLeavesTheSignalsAlone)
{
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction before[std::size(signals)]{};
    // With a null new action, sigaction just reads the current one.
    for (std::size_t i = 0; i < std::size(signals); ++i)
        ASSERT_EQ(sigaction(signals[i], nullptr, &before[i]), 0);
    UseTestClock(false); // the real output, on SDL's silent driver
    MessageBeep(0x30);
    const auto path = Wave("real.wav", 8000, 100);
    EXPECT_TRUE(sndPlaySound(path.c_str(), SND_ASYNC));
    // A null name stops the sound that plays, here before the test clock comes back.
    sndPlaySound(nullptr, SND_SYNC);
    UseTestClock(true);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        struct sigaction after {
        };
        ASSERT_EQ(sigaction(signals[i], nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before[i].sa_handler);
    }
}

} // namespace
