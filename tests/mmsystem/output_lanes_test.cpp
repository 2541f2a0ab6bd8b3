// The mixer's two outputs over a stand-in output module that opens a device
// for each at once: a song (of either device that plays songs) in long
// blocks, a Wave sound beside it in short blocks of its own.
#include "mm_test_support.h"

#include "platform/kernel/module_loader.h"
#include "platform/kernel/testing.h"
#include "platform/mmsystem/backends.h"
#include "platform/user/user.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace
{

const DialogTemplate PlainWindow{"LANESOWNER", "Lanes owner",         nullptr, nullptr, 0, 0, 100,
                                 40,           WS_POPUP | WS_CAPTION, {}};

class OutputLanesTest : public mmtest::MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        testsupport::StartWindows();
        // The device modules as built, the output the stand-in.
        namespace fs = std::filesystem;
        const fs::path built = kernel::ModuleDirectory();
        fs::create_directory(modules.file("lib"));
        for (const char *name : {"wave", "sequencer", "waveaudio", "cdaudio"}) {
            const std::string file = std::string("sonabar_") + name + ".so";
            fs::create_symlink(built / file, modules.file("lib/" + file));
        }
        fs::create_symlink(PACED_OUTPUT_MODULE, modules.file("lib/sonabar_output.so"));
        kernel::SetModuleDirectoryForTest(modules.file("lib"));
        UseTestClock(false);
    }
    void TearDown() override
    {
        MmTest::TearDown();
        UseTestClock(true);
    }

    // With a window a song plays in long blocks, and a Wave sound started
    // while it plays comes in short blocks of an output of its own: its
    // start is not held back behind the song's blocks.  The outputs open
    // once per process, so each device is a test of its own.
    void AWaveSoundBesideTheSongPlaysInShortBlocksOfItsOwn(const std::string &openSong);

    testsupport::TempDir modules;
};

void OutputLanesTest::AWaveSoundBesideTheSongPlaysInShortBlocksOfItsOwn(const std::string &openSong)
{
    const HWND window = CreateDialogIndirect(&PlainWindow, 0, DefDlgProc);
    ASSERT_NE(window, 0);
    ASSERT_EQ(mciSendString(openSong.c_str(), nullptr, 0, 0), 0u);
    ASSERT_EQ(mciSendString("play long", nullptr, 0, 0), 0u);
    const std::string wave = Wave("short.wav", 8000, 200);
    std::mutex mutex;
    std::set<std::size_t> sizes;
    SetMixerCaptureForTest([&](const float *, std::size_t frames, int) {
        std::lock_guard lock(mutex);
        sizes.insert(frames);
    });
    log.Take();
    EXPECT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC));
    SetMixerCaptureForTest({});
    EXPECT_EQ(sizes, (std::set<std::size_t>{256, 640}));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"wave-start " + wave, "wave-end " + wave}));
    EXPECT_EQ(mmsys::OpenOutputsForTest(), 2);
    mciSendString("close long", nullptr, 0, 0);
    DestroyWindow(window);
}

TEST_F(OutputLanesTest, AWaveSoundBesideASongPlaysInShortBlocksOfItsOwn)
{
    const std::string song = dir.file("long.mid");
    ASSERT_TRUE(samples::WriteBytes(
        song, samples::MakeMidi(96, {{0, 500000}}, {{0, 96 * 10, 60, 100}}, 0, 96 * 10)));
    AWaveSoundBesideTheSongPlaysInShortBlocksOfItsOwn("open sequencer!" + song + " alias long");
}

// A MIDI song's first open loads the output while the SoundFont loads, and
// opens no device before the song plays: a song that fails to open (its
// SoundFont damaged) leaves none open either.
TEST_F(OutputLanesTest, OpeningASongLoadsTheOutputAndOpensNoDevice)
{
    const std::string song = dir.file("song.mid");
    ASSERT_TRUE(
        samples::WriteBytes(song, samples::MakeMidi(96, {{0, 500000}}, {{0, 96, 60, 100}}, 0, 96)));
    const std::string damaged = dir.file("damaged.sf2");
    ASSERT_TRUE(samples::WriteBytes(damaged, std::string(4096, 'x')));
    const struct {
        const char *what;
        const char *soundFont; // null: the one the system has
        MCIERROR error;
    } cases[] = {
        {"a damaged SoundFont", damaged.c_str(), MCIERR_SEQ_NO_SOUNDFONT},
        {"the system's SoundFont", nullptr, 0},
    };
    EXPECT_FALSE(mmsys::ModuleLoaded("output"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mmsys::ForgetSoundFontForTest();
        if (c.soundFont)
            setenv("SONABAR_SOUNDFONT", c.soundFont, 1);
        else
            unsetenv("SONABAR_SOUNDFONT");
        EXPECT_EQ(mciSendString(("open sequencer!" + song + " alias song").c_str(), nullptr, 0, 0),
                  c.error);
        EXPECT_TRUE(mmsys::ModuleLoaded("output"));
        EXPECT_EQ(mmsys::OpenOutputsForTest(), 0);
        mciSendString("close song", nullptr, 0, 0);
    }
}

// A song of sampled sound plays as a MIDI song does.
TEST_F(OutputLanesTest, AWaveSoundBesideASongOfSampledSoundPlaysInShortBlocksOfItsOwn)
{
    const std::string song = dir.file("long.flac");
    ASSERT_TRUE(samples::WriteWave(song, 0x170002 /* FLAC | PCM_16 */, 44100, 1,
                                   samples::Chime(44100, 1, 10.0, 440.0)));
    AWaveSoundBesideTheSongPlaysInShortBlocksOfItsOwn("open waveaudio!" + song + " alias long");
}

} // namespace
