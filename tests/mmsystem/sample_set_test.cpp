// The generated sample sounds all play through the layer.
#include "mm_test_support.h"

#include <cstdlib>
#include <utility>

namespace
{

// Writes the generated sample set into the test's folder, then plays or queries it by kind: Wave
// files through sndPlaySound, songs and tagged music through MCI command strings, and a disc image
// through the cdaudio device. The files must be written first, since each later step opens them by
// name. Durations are judged on the test clock or from the device's reported length.
class SampleSetTest : public mmtest::MmTest
{
};

TEST_F(SampleSetTest, EverySamplePlays)
{
    ASSERT_TRUE(samples::WriteSampleSet(dir.path()));
    for (const char *wave :
         {"CHIME16.WAV", "CHIME8.WAV", "CHIMEFLT.WAV", "CHIMEIMA.WAV", "CHIMEULW.WAV"}) {
        SCOPED_TRACE(wave);
        // SND_SYNC returns only once the sound has ended, so the clock's advance is its duration;
        // 1440 to 1560 ms passes.
        const auto start = TestClockNow();
        EXPECT_TRUE(sndPlaySound(dir.file(wave).c_str(), SND_SYNC));
        EXPECT_NEAR(double(TestClockNow() - start), 1500.0, 60.0);
    }
    char reply[513];
    for (const char *song : {"MELODY.MID", "ROUND.RMI"}) {
        SCOPED_TRACE(song);
        const std::string open = "open sequencer!\"" + dir.file(song) + "\" alias song";
        ASSERT_EQ(mciSendString(open.c_str(), nullptr, 0, 0), 0u);
        ASSERT_EQ(mciSendString("status song length", reply, sizeof reply, 0), 0u);
        EXPECT_GT(std::atoi(reply), 3000);
        EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
        // Both songs use the alias "song", so a song left open would make the next open fail with
        // a duplicate alias.
        mciSendString("close song", nullptr, 0, 0);
    }
    // Seven chimes of half a second, tagged.
    for (const char *music : {"CAROL.FLAC", "CAROL.OGG", "CAROL.OPUS", "CAROL.MP3"}) {
        SCOPED_TRACE(music);
        // No device is named here, unlike the sequencer songs, so the file's extension has to
        // select it.
        const std::string open = "open \"" + dir.file(music) + "\" alias song";
        ASSERT_EQ(mciSendString(open.c_str(), nullptr, 0, 0), 0u);
        ASSERT_EQ(mciSendString("status song length", reply, sizeof reply, 0), 0u);
        EXPECT_NEAR(std::atoi(reply), 3500, 60);
        for (const auto &[item, text] :
             {std::pair{"title", "Carol of the Chimes"}, std::pair{"artist", "Sonabar"},
              std::pair{"album", "Sample Sounds"}}) {
            ASSERT_EQ(
                mciSendString((std::string("info song ") + item).c_str(), reply, sizeof reply, 0),
                0u);
            EXPECT_STREQ(reply, text);
        }
        EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
        mciSendString("close song", nullptr, 0, 0);
    }
    // Set before the first cdaudio command, so that the queries find this disc.
    setenv("SONABAR_CDROM", dir.file("disc.cue").c_str(), 1);
    const struct {
        const char *command;
        const char *reply;
    } cd[] = {{"status cdaudio number of tracks", "3"},
              {"status cdaudio length track 1", "00:04:00"},
              {"status cdaudio length track 2", "00:02:38"},
              {"status cdaudio length track 3", "00:06:00"}};
    for (const auto &c : cd) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(mciSendString(c.command, reply, sizeof reply, 0), 0u);
        EXPECT_STREQ(reply, c.reply);
    }
    // The environment is shared by the whole process, so later tests would otherwise still see
    // this disc.
    unsetenv("SONABAR_CDROM");
}

} // namespace
