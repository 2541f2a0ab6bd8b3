// The device modules load in a program that links the layer, each hands over
// a table of this version serving what the loader lists, and MCI finds a
// device through that list, whether its module is loaded or missing.
#include "platform/kernel/testing.h"
#include "platform/mmsystem/backends.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using namespace mmsys;

const DeviceModuleTable *Load(const char *type)
{
    const Module *module = FindDeviceModule(type);
    return module ? LoadDeviceModule(*module) : nullptr;
}

TEST(DeviceModules, EachLoadsFromBesideTheProgram)
{
    EXPECT_NE(OutputModule(), nullptr);
    EXPECT_NE(WaveModule(), nullptr);
    EXPECT_NE(Load("sequencer"), nullptr);
    EXPECT_NE(Load("waveaudio"), nullptr);
    EXPECT_NE(Load("cdaudio"), nullptr);
    for (const char *name : {"output", "wave", "sequencer", "waveaudio", "cdaudio"})
        EXPECT_TRUE(ModuleLoaded(name)) << name;
    EXPECT_FALSE(ModuleLoaded("no such module"));
}

// What the loader lists before loading a module is what its table says.
TEST(DeviceModules, EachTableServesWhatTheLoaderLists)
{
    for (const char *type : {"sequencer", "waveaudio", "cdaudio"}) {
        SCOPED_TRACE(type);
        const Module *module = FindDeviceModule(type);
        ASSERT_NE(module, nullptr);
        const bool playsFiles = PlaysFiles(*module);
        const DeviceModuleTable *table = LoadDeviceModule(*module);
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->type, DeviceType(*module));
        EXPECT_EQ(table->extensions != nullptr && *table->extensions != nullptr, playsFiles);
        EXPECT_EQ(PlaysFiles(*module), playsFiles);
        EXPECT_EQ(table->statusClosed != nullptr, AnswersWhileClosed(*module));
        EXPECT_NE(table->open, nullptr);
        EXPECT_EQ(table->playSound, nullptr);
    }
    const DeviceModuleTable *wave = WaveModule();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->type, nullptr);
    EXPECT_EQ(wave->open, nullptr);
    EXPECT_NE(wave->playSound, nullptr);
    EXPECT_NE(wave->waitForSound, nullptr);
    EXPECT_NE(wave->openSoundFile, nullptr);
}

TEST(DeviceModules, FoundByTypeOrByTheFilesExtension)
{
    const struct {
        const char *type;
        const char *served; // null: no device
    } types[] = {
        {"sequencer", "sequencer"}, {"SeQuencer", "sequencer"},
        {"CDAUDIO", "cdaudio"},     {"WaveAudio", "waveaudio"},
        {"videodisc", nullptr},     {"wave", nullptr},
        {"output", nullptr},        {"", nullptr},
        {"sequencers", nullptr},
    };
    for (const auto &c : types) {
        const Module *module = FindDeviceModule(c.type);
        EXPECT_STREQ(module ? DeviceType(*module) : nullptr, c.served) << c.type;
    }
    const struct {
        const char *file;
        const char *served;
    } files[] = {
        {"song.mid", "sequencer"},       {"SONG.MID", "sequencer"},
        {"dir.x/song.Rmi", "sequencer"}, {"song.mid.wav", nullptr},
        {"song.wav", nullptr},           {"mid", nullptr},
        {"dir.mid/song", nullptr},       {"", nullptr},
        {"track.cda", nullptr},          {"song.flac", "waveaudio"},
        {"SONG.OGG", "waveaudio"},       {"song.Oga", "waveaudio"},
        {"song.opus", "waveaudio"},      {"song.MP3", "waveaudio"},
        {"song.mp3.mid", "sequencer"},   {"song.flac.wav", nullptr},
    };
    for (const auto &c : files) {
        const Module *module = FindDeviceModuleForFile(c.file);
        EXPECT_STREQ(module ? DeviceType(*module) : nullptr, c.served) << c.file;
    }
}

// A device whose module is missing is known, and "not installed"; a status
// of a closed device is the CD module's only.  The number of answers that
// were not what they should be.
int WrongAnswersWithoutModules()
{
    testsupport::TempDir empty;
    kernel::SetModuleDirectoryForTest(empty.path());
    const struct {
        const char *command;
        MCIERROR error;
    } cases[] = {
        {"open \"song.mid\"", MCIERR_DEVICE_NOT_INSTALLED},
        {"open sequencer!song.mid alias s", MCIERR_DEVICE_NOT_INSTALLED},
        {"open song.MID type sequencer alias s", MCIERR_DEVICE_NOT_INSTALLED},
        {"open song.mid", MCIERR_FILENAME_REQUIRED},
        {"open cdaudio", MCIERR_DEVICE_NOT_INSTALLED},
        {"status cdaudio media present", MCIERR_DEVICE_NOT_INSTALLED},
        {"status sequencer mode", MCIERR_INVALID_DEVICE_NAME},
        {"open song.wav", MCIERR_INVALID_DEVICE_NAME},
        {"open song.mid type videodisc", MCIERR_CANNOT_LOAD_DRIVER},
        {"open \"song.flac\"", MCIERR_DEVICE_NOT_INSTALLED},
        {"open waveaudio!song.ogg alias s", MCIERR_DEVICE_NOT_INSTALLED},
        {"open waveaudio", MCIERR_FILENAME_REQUIRED},
        {"open sequencer", MCIERR_FILENAME_REQUIRED},
        {"open cd.cue type cdaudio", MCIERR_UNRECOGNIZED_KEYWORD},
    };
    int wrong = 0;
    char reply[64];
    for (const auto &c : cases) {
        const MCIERROR e = mciSendString(c.command, reply, sizeof reply, 0);
        if (e != c.error) {
            std::fprintf(stderr, "%s: %u, not %u\n", c.command, unsigned(e), unsigned(c.error));
            ++wrong;
        }
    }
    return wrong;
}

// In a process of its own, where no module is loaded yet.
TEST(DeviceModules, MissingModuleIsNotInstalled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(WrongAnswersWithoutModules()), ::testing::ExitedWithCode(0), "");
}

} // namespace
