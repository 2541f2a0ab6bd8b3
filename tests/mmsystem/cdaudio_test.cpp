// The "cdaudio" device over a disc image the tests make: three audio tracks
// of 4 s, 188 frames (2.51 s) and 6 s.
#include "mm_test_support.h"
#include "posted_messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using Events = std::vector<std::string>;

namespace
{

// A made-up window handle: plays name it as their callback, and Posted checks that each
// notification was addressed to it.
constexpr HWND kWindow = 9;

// Puts a made disc in the drive through SONABAR_CDROM; tests that need another disc set the
// variable again before they open the device. Commands go out in the string form through Send or
// in the command form through OpenCd and PlayTrack. What comes back is read from the reply, from
// Posted and from the log, while the test clock moves the play on.
class CdAudioTest : public mmtest::MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        // Track lengths are in frames of 1/75 s: 300 / 75 is 4 s, 188 / 75 about 2.507 s and 450 /
        // 75 is 6 s, 938 frames in all.
        cue = samples::WriteCdImage(dir.path(), "disc", {300, 188, 450});
        ASSERT_FALSE(cue.empty());
        setenv("SONABAR_CDROM", cue.c_str(), 1);
        // Drops what is still queued, so that Posted starts with the test's own notifications.
        TakePostedMessages();
    }
    void TearDown() override
    {
        MmTest::TearDown();
        unsetenv("SONABAR_CDROM");
    }

    // Keeps the answer in reply after a failed command too, which lets a test check that an error
    // leaves an empty text.
    MCIERROR Send(const std::string &command, HWND callback = 0)
    {
        char buffer[513];
        const MCIERROR e = mciSendString(command.c_str(), buffer, sizeof buffer, callback);
        reply = buffer;
        return e;
    }

    // PlayCdTrack's messages: open by type, TMSF, play from/to with notify.
    MCIERROR OpenCd(MCIDEVICEID &id)
    {
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "cdaudio";
        if (MCIERROR e = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, &open))
            return e;
        // The id is handed out before the time format is set. If that second step fails, the
        // caller gets an error together with an open device that it still has to close.
        id = open.wDeviceID;
        return mmtest::CommandSetTimeFormat(id, MCI_FORMAT_TMSF);
    }
    // The end is the start of the next track: track 2 plays from 02:00:00:00 to 03:00:00:00. On
    // the last track withEnd therefore names a track that the disc has not. Each play asks for a
    // notification.
    MCIERROR PlayTrack(MCIDEVICEID id, BYTE track, bool withEnd)
    {
        MCI_PLAY_PARMS play;
        play.dwCallback = kWindow;
        play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
        // Filled in either way; without MCI_TO in the flags it does not count.
        play.dwTo = MCI_MAKE_TMSF(BYTE(track + 1), 0, 0, 0);
        return mciSendCommand(id, MCI_PLAY, MCI_NOTIFY | MCI_FROM | (withEnd ? MCI_TO : 0), &play);
    }

    // Notifications since the last call, as (flag, device id) pairs.
    std::vector<std::pair<WPARAM, WORD>> Posted()
    {
        // Taking the messages empties the queue, so each call reports just what came since the one
        // before. The device id is the low word of lParam, which is why the tests compare with
        // WORD(id).
        std::vector<std::pair<WPARAM, WORD>> out;
        for (const auto &m : TakePostedMessages()) {
            EXPECT_EQ(m.hwnd, kWindow);
            EXPECT_EQ(m.message, MM_MCINOTIFY);
            out.push_back({m.wParam, LOWORD(std::uintptr_t(m.lParam))});
        }
        return out;
    }

    std::string cue;
    std::string reply;
};

using Notes = std::vector<std::pair<WPARAM, WORD>>;

TEST_F(CdAudioTest, StatusWorksWithoutTheDeviceOpen)
{
    // Lengths read minutes:seconds:frames. Track 2 has 188 frames, 2 * 75 + 38, so 00:02:38; the
    // disc has 938, 12 * 75 + 38, so 00:12:38. The last row shows that neither case nor a leading
    // zero in the track number matters.
    const struct {
        const char *command;
        const char *reply;
    } cases[] = {
        {"status cdaudio number of tracks", "3"},
        {"status cdaudio length track 1", "00:04:00"},
        {"status cdaudio length track 2", "00:02:38"},
        {"status cdaudio length track 3", "00:06:00"},
        {"status cdaudio length", "00:12:38"},
        {"Status CDAudio Length Track 02", "00:02:38"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(Send(c.command), 0u);
        EXPECT_EQ(reply, c.reply);
    }
    EXPECT_EQ(Send("status cdaudio length track 4"), MCIERR_OUTOFRANGE);
    EXPECT_EQ(reply, "");
}

TEST_F(CdAudioTest, PlaysOneTrackAndNotifiesAtItsEnd)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 2, true), 0u);
    // 188 frames take 2506.67 ms, so the play still runs at 2506 and is over at 2507.
    AdvanceTestClock(2506); // 188 frames of 1/75 s
    EXPECT_TRUE(Posted().empty());
    AdvanceTestClock(1);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, nullptr), 0u);
    // A play that reaches its end logs "cd-end"; one cut short by a seek logs "cd-stop" instead.
    EXPECT_EQ(log.Take(),
              (Events{"cd-open " + cue, "cd-play track 2", "cd-end " + cue, "cd-close " + cue}));
}

TEST_F(CdAudioTest, LastTrackRefusesAnEndAfterItAndPlaysToTheDiscsEnd)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    // The end would be the start of track 4 on a disc of three. The refusal leaves the device
    // open, and the same track then plays without an end.
    EXPECT_EQ(PlayTrack(id, 3, true), MCIERR_OUTOFRANGE);
    ASSERT_EQ(PlayTrack(id, 3, false), 0u);
    AdvanceTestClock(5999);
    EXPECT_TRUE(Posted().empty());
    AdvanceTestClock(1);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
}

TEST_F(CdAudioTest, NotShareable)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 1, true), 0u);
    MCIDEVICEID second = 0;
    EXPECT_EQ(OpenCd(second), MCIERR_DEVICE_OPEN);
    // The running play goes on untouched.
    AdvanceTestClock(4000);
    // Success after exactly the 4 s of track 1 shows that the refused open neither stopped nor
    // delayed the play.
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
}

TEST_F(CdAudioTest, PauseThenPlayOnToTheStoredEndTrack)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 1, true), 0u);
    AdvanceTestClock(1000);
    // The device was opened by its type, and string commands reach it under that name in whatever
    // case.
    ASSERT_EQ(Send("Pause cdAudio"), 0u);
    // The pause uses up the notification of the first play, so the resumed play has to ask for its
    // own.
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_ABORTED, WORD(id)}}));
    ASSERT_EQ(Send("status cdaudio mode"), 0u);
    EXPECT_EQ(reply, "paused");
    ASSERT_EQ(Send("status cdaudio position"), 0u);
    EXPECT_EQ(reply, "01:00:01:00");
    // Much longer than the rest of the track: a paused play must not run on and notify.
    AdvanceTestClock(10000);
    EXPECT_TRUE(Posted().empty());
    // In TMSF "to 2" is the start of track 2. Track 1 has 3 s left after the pause at 1 s, so the
    // end comes at 2999 + 1 ms.
    ASSERT_EQ(Send("play cdAudio to 2 notify", kWindow), 0u);
    AdvanceTestClock(2999);
    EXPECT_TRUE(Posted().empty());
    AdvanceTestClock(1);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
}

TEST_F(CdAudioTest, SeekMovesAPausedTrackThatStaysPausedAndPlaysOnFromThere)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 1, true), 0u);
    AdvanceTestClock(1000);
    ASSERT_EQ(Send("Pause cdAudio"), 0u);
    // Takes away the pause's aborted notification, so that the check after the resumed play sees
    // just the new one.
    Posted();
    MCI_SEEK_PARMS seek;
    // Track 1, 3 s in. One second of its 4 s is left, which the resumed play below needs to the
    // millisecond.
    seek.dwTo = MCI_MAKE_TMSF(1, 0, 3, 0);
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, &seek), 0u);
    ASSERT_EQ(Send("status cdaudio mode"), 0u);
    EXPECT_EQ(reply, "paused");
    ASSERT_EQ(Send("status cdaudio position"), 0u);
    EXPECT_EQ(reply, "01:00:03:00");
    // Refused, and nothing moves: a track the disc has not, a flag too many.
    seek.dwTo = MCI_MAKE_TMSF(9, 0, 0, 0);
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, &seek), MCIERR_OUTOFRANGE);
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_SEEK_TO_END, &seek),
              MCIERR_FLAGS_NOT_COMPATIBLE);
    // Without a flag there is no target, even though dwTo is filled in.
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, 0, &seek), MCIERR_MISSING_PARAMETER);
    // Still 3 s, so none of the three refused seeks has moved the position.
    ASSERT_EQ(Send("status cdaudio position"), 0u);
    EXPECT_EQ(reply, "01:00:03:00");
    ASSERT_EQ(Send("play cdAudio to 2 notify", kWindow), 0u);
    AdvanceTestClock(999);
    EXPECT_TRUE(Posted().empty());
    AdvanceTestClock(1);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
    // One that plays stops there.
    ASSERT_EQ(PlayTrack(id, 2, true), 0u);
    // Clears the log of the earlier plays and pauses, leaving just what the seek adds.
    log.Take();
    // Unlike the paused track above, which stayed paused, a playing one is stopped by the seek and
    // its notification comes as aborted.
    ASSERT_EQ(Send("seek cdaudio to 2:0:1:0"), 0u);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_ABORTED, WORD(id)}}));
    ASSERT_EQ(Send("status cdaudio mode"), 0u);
    EXPECT_EQ(reply, "stopped");
    EXPECT_EQ(log.Take(), (Events{"cd-stop " + cue}));
}

TEST_F(CdAudioTest, ResumeOnTheLastTrackIsRefusedAndStaysPaused)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 3, false), 0u);
    AdvanceTestClock(500);
    ASSERT_EQ(Send("Pause cdAudio"), 0u);
    // Track 4 does not exist, so the resume is refused as a play with that end would be.
    EXPECT_EQ(Send("play cdAudio to 4 notify", kWindow), MCIERR_OUTOFRANGE);
    AdvanceTestClock(10000);
    // The one message comes from the pause. The 10 s waited are more than the 5.5 s left of the
    // track, so a resume in spite of the error would have added a second.
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_ABORTED, WORD(id)}}));
    ASSERT_EQ(Send("status cdaudio mode"), 0u);
    EXPECT_EQ(reply, "paused");
}

TEST_F(CdAudioTest, CloseCutsThePlayAndANewOpenGetsANewId)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 1, true), 0u);
    AdvanceTestClock(100);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, nullptr), 0u);
    // Closing during a play still answers its notification, as aborted.
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_ABORTED, WORD(id)}}));
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, nullptr), MCIERR_INVALID_DEVICE_ID);
    MCIDEVICEID again = 0;
    ASSERT_EQ(OpenCd(again), 0u);
    // Notifications carry the device id, so a new one keeps messages of the closed device apart
    // from those of the reopened one.
    EXPECT_NE(again, id);
    ASSERT_EQ(PlayTrack(again, 2, true), 0u);
    AdvanceTestClock(3000);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(again)}}));
}

// Status in the command form answers in numbers, in the device's time format
// (a length in MSF while it counts in TMSF), as the string form answers in
// text; a position with a track is where that track starts.
TEST_F(CdAudioTest, StatusAnswersInTheTimeFormat)
{
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u); // TMSF
    ASSERT_EQ(PlayTrack(id, 2, true), 0u);
    // One second into track 2: 02:00:01:00 in TMSF, and 4000 + 1000 = 5000 ms from the start of
    // the disc.
    AdvanceTestClock(1000);
    // For the error and mode checks further down, which need the returned code or the bare number.
    auto status = [&](DWORD item, DWORD track, DWORD &value) {
        return mmtest::CommandStatus(id, item, track, value);
    };
    const DWORD msf238 = MCI_MAKE_TMSF(0, 2, 38, 0); // an MSF value packs as TMSF's first three
    // A row gives the time format, the item, the track (0 for none) and the number expected, then
    // the same question and answer as text. Milliseconds are cut, not rounded: 2506.67 gives 2506
    // and 12506.67 gives 12506. MSF positions count the 2 s that lie before the first track on a
    // CD, so track 2 starts at 00:06:00 there but at 4000 in milliseconds.
    mmtest::ExpectStatusInBothForms(
        id, "cdaudio",
        {
            {MCI_FORMAT_TMSF, MCI_STATUS_POSITION, 0, MCI_MAKE_TMSF(2, 0, 1, 0), "position",
             "02:00:01:00"},
            {MCI_FORMAT_TMSF, MCI_STATUS_POSITION, 3, MCI_MAKE_TMSF(3, 0, 0, 0), "position track 3",
             "03:00:00:00"},
            {MCI_FORMAT_TMSF, MCI_STATUS_LENGTH, 2, msf238, "length track 2", "00:02:38"},
            {MCI_FORMAT_TMSF, MCI_STATUS_CURRENT_TRACK, 0, 2, "current track", "2"},
            {MCI_FORMAT_TMSF, MCI_STATUS_NUMBER_OF_TRACKS, 0, 3, "number of tracks", "3"},
            {MCI_FORMAT_TMSF, MCI_STATUS_MODE, 0, MCI_MODE_PLAY, "mode", "playing"},
            {MCI_FORMAT_TMSF, MCI_STATUS_READY, 0, TRUE, "ready", "true"},
            {MCI_FORMAT_TMSF, MCI_STATUS_TIME_FORMAT, 0, MCI_FORMAT_TMSF, "time format", "tmsf"},
            {MCI_FORMAT_MILLISECONDS, MCI_STATUS_POSITION, 0, 5000, "position", "5000"},
            {MCI_FORMAT_MILLISECONDS, MCI_STATUS_POSITION, 2, 4000, "position track 2", "4000"},
            {MCI_FORMAT_MILLISECONDS, MCI_STATUS_LENGTH, 2, 2506, "length track 2", "2506"},
            {MCI_FORMAT_MILLISECONDS, MCI_STATUS_LENGTH, 0, 12506, "length", "12506"},
            {MCI_FORMAT_MILLISECONDS, MCI_STATUS_TIME_FORMAT, 0, MCI_FORMAT_MILLISECONDS,
             "time format", "milliseconds"},
            {MCI_FORMAT_MSF, MCI_STATUS_POSITION, 2, MCI_MAKE_TMSF(0, 6, 0, 0), "position track 2",
             "00:06:00"},
            {MCI_FORMAT_MSF, MCI_STATUS_LENGTH, 2, msf238, "length track 2", "00:02:38"},
        });
    DWORD value = 0;
    EXPECT_EQ(status(MCI_STATUS_POSITION, 4, value), MCIERR_OUTOFRANGE);
    EXPECT_EQ(status(99, 0, value), MCIERR_BAD_CONSTANT);
    MCI_STATUS_PARMS p;
    p.dwItem = MCI_STATUS_POSITION;
    // The item is filled in, but without MCI_STATUS_ITEM it counts as missing.
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, 0, &p), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, nullptr),
              MCIERR_NULL_PARAMETER_BLOCK);
    // Paused and stopped, as the mode says them.
    ASSERT_EQ(Send("pause cdaudio"), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, 0, value), 0u);
    EXPECT_EQ(value, MCI_MODE_PAUSE);
    ASSERT_EQ(Send("stop cdaudio"), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, 0, value), 0u);
    EXPECT_EQ(value, MCI_MODE_STOP);
    // Opened by its type, the drive is found by it.
    EXPECT_EQ(mciGetDeviceID("CDAudio"), id);
}

// The samples of the image reach the mixer: each track has its own pitch
// (330 Hz times the track number), and a play stops at its track's end.
TEST_F(CdAudioTest, TheTracksSamplesReachTheMixer)
{
    std::vector<float> left;
    // Keeps the left channel, every second value, which relies on the mixer giving interleaved
    // stereo.
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int) {
        for (std::size_t i = 0; i < n; ++i)
            left.push_back(s[2 * i]);
    });
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    ASSERT_EQ(PlayTrack(id, 2, true), 0u);
    // Runs about half a second past the track's end, to have silence to check.
    AdvanceTestClock(3000);
    // The capture writes to the local vector, so it is taken off before the samples are read and
    // the vector goes away.
    SetMixerCaptureForTest({});
    // One CD frame is 640 samples at a mixer rate of 48000, as 48000 / 75 = 640, so the track
    // gives 188 * 640 = 120320.
    const std::size_t played = std::size_t(188) * 640;
    ASSERT_GE(left.size(), played + 1000);
    int crossings = 0;
    // Counts the changes of sign, leaving out 1000 samples at both ends so that the edges of the
    // sound do not disturb the measure.
    for (std::size_t i = 1000; i < played - 1000; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    // A tone crosses zero twice in each period, hence the half. The 118320 samples counted are
    // 2.465 s at 48000, where 660 Hz gives about 3254 crossings.
    const double hz = crossings / 2.0 / (double(played - 2000) / MixerSampleRate());
    EXPECT_NEAR(hz, 660.0, 5.0);
    // Allows 20 samples of run-out after the end; from there on the output must be exactly zero.
    for (std::size_t i = played + 20; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0.0f) << "sound after the track's end at " << i;
}

TEST_F(CdAudioTest, NoDiscOrABadImageGivesAClearError)
{
    const std::string noBin = dir.file("nobin.cue");
    testsupport::WriteFile(noBin,
                           "FILE \"nobin.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const std::string emptyCue = dir.file("empty.cue");
    testsupport::WriteFile(emptyCue, "");
    const std::string garbageCue = dir.file("garbage.cue");
    testsupport::WriteFile(garbageCue, std::string(4000, '\x7f'));
    // Sheets whose .bin is not a file of sound; and FIFOs that nobody ever
    // writes to, which must be refused without waiting on them.
    auto sheetWithBin = [&](const std::string &base, auto makeBin) {
        // Starts from a good image of one second and replaces just its .bin, so that the sheet
        // itself gives no cause for the error.
        const std::string cue = samples::WriteCdImage(dir.path(), base, {75});
        const std::string bin = dir.file(base + ".bin");
        // mkdir and mkfifo fail on a name that exists, so the good .bin has to go first.
        std::remove(bin.c_str());
        makeBin(bin);
        return cue;
    };
    const std::string binFolder =
        sheetWithBin("folder", [](const std::string &bin) { mkdir(bin.c_str(), 0700); });
    const std::string binFifo =
        sheetWithBin("fifo", [](const std::string &bin) { mkfifo(bin.c_str(), 0600); });
    const std::string binEmpty =
        sheetWithBin("empty", [](const std::string &bin) { testsupport::WriteFile(bin, ""); });
    const std::string cueFifo = dir.file("sheet.cue");
    mkfifo(cueFifo.c_str(), 0600);
    const std::string tocFifo = dir.file("sheet.toc");
    mkfifo(tocFifo.c_str(), 0600);
    const std::string tocFifoData = dir.file("fifodata.toc");
    // Names the FIFO that sheetWithBin made for "fifo" above, which must still be there.
    testsupport::WriteFile(tocFifoData, "CD_DA\nTRACK AUDIO\nFILE \"fifo.bin\" 0 00:01:00\n");
    const std::string plainFifo = dir.file("drive");
    mkfifo(plainFifo.c_str(), 0600);
    // A device path that does not exist is a hardware error, while a bad or missing image counts
    // as a drive without a disc.
    const struct {
        const char *what;
        std::string source;
        MCIERROR error;
    } cases[] = {
        {"missing image", dir.file("none.cue"), MCIERR_CDA_NO_DISC},
        {"cue sheet without its .bin", noBin, MCIERR_CDA_NO_DISC},
        {"empty cue sheet", emptyCue, MCIERR_CDA_NO_DISC},
        {"garbage cue sheet", garbageCue, MCIERR_CDA_NO_DISC},
        {"no such drive", "/dev/sonabar-no-such-drive", MCIERR_HARDWARE},
        {"a folder", dir.path(), MCIERR_CDA_NO_DISC},
        {"the .bin is a folder", binFolder, MCIERR_CDA_NO_DISC},
        {"the .bin is a FIFO", binFifo, MCIERR_CDA_NO_DISC},
        {"the .bin is empty", binEmpty, MCIERR_CDA_NO_DISC},
        {"the .cue is a FIFO", cueFifo, MCIERR_CDA_NO_DISC},
        {"the .toc is a FIFO", tocFifo, MCIERR_CDA_NO_DISC},
        {"the .toc names a FIFO", tocFifoData, MCIERR_CDA_NO_DISC},
        {"a FIFO for a drive", plainFifo, MCIERR_CDA_NO_DISC},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setenv("SONABAR_CDROM", c.source.c_str(), 1);
        MCIDEVICEID id = 0;
        EXPECT_EQ(OpenCd(id), c.error);
        // A device left open would make the next case fail with MCIERR_DEVICE_OPEN instead of its
        // own error.
        if (id)
            mciSendCommand(id, MCI_CLOSE, 0, nullptr);
        // The status query without an open device must give the same error as the open.
        EXPECT_EQ(Send("status cdaudio number of tracks"), c.error);
        EXPECT_EQ(reply, "");
        char text[513];
        EXPECT_TRUE(mciGetErrorString(c.error, text, sizeof text));
    }
}

// Wherever a data track lies, a play of it is refused with the error that
// says so, also when retried without an end, as the player retries.
TEST_F(CdAudioTest, ADataTrackIsNotPlayed)
{
    const struct {
        const char *what;
        std::vector<std::uint32_t> frames;
        std::vector<int> dataTracks;
    } cases[] = {
        {"data after the audio", {300, 150}, {2}},
        {"data before the audio", {150, 300}, {1}},
        {"data only", {150}, {1}},
        {"data between audio", {300, 150, 300}, {2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = samples::WriteCdImage(dir.path(), "mixed", c.frames);
        std::string sheet = testsupport::ReadFile(data);
        for (int t : c.dataTracks) {
            // The leading zero is written out, so this fits track numbers up to 9.
            const std::string audio = "TRACK 0" + std::to_string(t) + " AUDIO";
            // Only the type in the sheet changes. MODE1/2352 sectors are as long as audio frames,
            // 2352 bytes, so the .bin still matches the sheet's positions.
            sheet.replace(sheet.find(audio), audio.size(),
                          "TRACK 0" + std::to_string(t) + " MODE1/2352");
        }
        testsupport::WriteFile(data, sheet);
        setenv("SONABAR_CDROM", data.c_str(), 1);
        MCIDEVICEID id = 0;
        ASSERT_EQ(OpenCd(id), 0u);
        for (int t : c.dataTracks) {
            // For a data track at the end of the disc the first try names a track beyond the last,
            // so the retry without an end is the one whose error counts.
            MCIERROR e = PlayTrack(id, BYTE(t), true);
            if (e)
                e = PlayTrack(id, BYTE(t), false);
            EXPECT_EQ(e, MCIERR_CDA_DATA_TRACK) << "track " << t;
        }
        EXPECT_TRUE(Posted().empty());
        // The device is not shareable, so it has to be closed before the next case opens it.
        mciSendCommand(id, MCI_CLOSE, 0, nullptr);
    }
    // A play of the audio track before the data ends where the data begins.
    const std::string data = samples::WriteCdImage(dir.path(), "mixed", {300, 150});
    {
        std::string sheet = testsupport::ReadFile(data);
        // 14 is the length of "TRACK 02 AUDIO".
        sheet.replace(sheet.find("TRACK 02 AUDIO"), 14, "TRACK 02 MODE1/2352");
        testsupport::WriteFile(data, sheet);
    }
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    // Played without an end, yet it must finish after the 300 frames of track 1, at 4000 ms, and
    // not at the disc's end at 6000 ms.
    ASSERT_EQ(PlayTrack(id, 1, false), 0u);
    AdvanceTestClock(3999);
    EXPECT_TRUE(Posted().empty());
    AdvanceTestClock(1);
    EXPECT_EQ(Posted(), (Notes{{MCI_NOTIFY_SUCCESSFUL, WORD(id)}}));
}

} // namespace
