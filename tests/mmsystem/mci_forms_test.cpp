// A command string and the command message it stands for do the same: the
// same result, the same notifications, the same state after, on a song of
// either device that plays songs.
#include "mm_test_support.h"
#include "posted_messages.h"

#include <cstdlib>

namespace
{

// Two windows tell apart the notification of the play that was already running and that of the
// command under test. They show up in the recorded text as 81 and 82, the decimal values of these
// handles.
constexpr HWND kPlayWindow = 0x51, kCommandWindow = 0x52;

// The devices that play songs, each on a song of 1.5 s.
struct SongKind {
    const char *type;
    const char *extension;
};
const SongKind kSongKinds[] = {{"sequencer", ".mid"}, {"waveaudio", ".flac"}};

// Writes a song of the given kind and returns its path, so a caller can build the file and name it
// in one step. The MIDI file's length comes from its ticks: 288 at 96 to the beat is 3 beats, and
// at 500000 microseconds each that is 1.5 s. A failed write is only recorded as a test failure;
// the path is returned all the same.
std::string WriteSong(const SongKind &kind, const std::string &path)
{
    // Wrapping one side in std::string compares the text, not two pointers.
    if (kind.extension == std::string(".mid")) {
        EXPECT_TRUE(samples::WriteBytes(
            path, samples::MakeMidi(96, {{0, 500000}}, {{0, 90, 60, 100}}, 0, 288)));
    } else {
        EXPECT_TRUE(samples::WriteWave(path, 0x170002 /* FLAC | PCM_16 */, 44100, 1,
                                       samples::Chime(44100, 1, 1.5, 440.0)));
    }
    return path;
}

// What a command did: its result, the notifications that came of it (the
// song's id as 0) until the song could have ended, and the song's state.
struct Outcome {
    MCIERROR error;
    std::vector<std::string> notifications;
    std::string mode, position;
    // Compares every field, so the order of the notifications counts as well as their content.
    bool operator==(const Outcome &) const = default;
};

// Found by GoogleTest by name, so that a failed comparison shows both outcomes in readable form.
void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "error " << o.error << ", mode " << o.mode << " at " << o.position << ", notified:";
    for (const auto &n : o.notifications)
        *os << " " << n;
}

class MciFormsTest : public mmtest::MmTest
{
protected:
    // Any error gives "(closed)" in place of a reply. A command that closes the song thus still
    // yields a state that can be compared between the two forms.
    std::string Status(const char *item)
    {
        char reply[64];
        const std::string command = std::string("status song ") + item;
        if (mciSendString(command.c_str(), reply, sizeof reply, 0))
            return "(closed)";
        return reply;
    }

    // Opens the song, plays it with notify for 500 ms, then runs `command`.
    Outcome Run(const SongKind &kind, const std::string &song,
                const std::function<MCIERROR(MCIDEVICEID)> &command)
    {
        char reply[16];
        const std::string open = std::string("open ") + kind.type + "!" + song + " alias song";
        EXPECT_EQ(mciSendString(open.c_str(), reply, sizeof reply, 0), 0u);
        // The string form of open replies with the new device's id as text, which the message form
        // then needs to address the song.
        const MCIDEVICEID id = MCIDEVICEID(std::atoi(reply));
        EXPECT_EQ(mciSendString("play song notify", nullptr, 0, kPlayWindow), 0u);
        AdvanceTestClock(500);
        Outcome o;
        o.error = command(id);
        // Mode and position are read before the clock moves on, while they still show what the
        // command did and not the end of the song.
        o.mode = Status("mode");
        o.position = Status("position");
        // Longer than the whole 1500 ms song, so even a play restarted from 0 has time to end and
        // notify.
        AdvanceTestClock(2000);
        for (const auto &m : TakePostedMessages()) {
            const WORD device = LOWORD(m.lParam);
            // Each entry reads window:result:device. The id is replaced by 0 because every run
            // opens the song anew and may get another number; any other device number is kept, so
            // a notification for the wrong device still shows. A successful command on the song
            // gives "82:1:0".
            o.notifications.push_back(std::to_string(m.hwnd) + ":" + std::to_string(m.wParam) +
                                      ":" + (device == id ? "0" : std::to_string(device)));
        }
        mciSendString("close all", nullptr, 0, 0);
        // Discards whatever closing posted, so the next run starts with an empty record.
        TakePostedMessages();
        return o;
    }
};

// Runs each command twice on a freshly opened song, once as a string and once as a message, and
// compares the two outcomes. Apart from the second open at the end, no particular result is
// demanded, only agreement: a position of 99999, far past the 1500 ms length, may be answered in
// any way that both forms share.
TEST_F(MciFormsTest, StringAndMessageDoTheSame)
{
    const struct {
        const char *command;
        UINT message;
        DWORD flags;
        // Play reads both as positions and seek reads only `to`. For MCI_SET `from` carries the
        // time format, so the row for ms relies on the default 0.
        DWORD from = 0, to = 0;
    } cases[] = {
        {"stop song", MCI_STOP, 0},
        {"stop song notify", MCI_STOP, MCI_NOTIFY},
        {"pause song notify", MCI_PAUSE, MCI_NOTIFY},
        {"resume song notify", MCI_RESUME, MCI_NOTIFY},
        {"close song notify", MCI_CLOSE, MCI_NOTIFY},
        {"play song notify", MCI_PLAY, MCI_NOTIFY},
        {"play song", MCI_PLAY, 0},
        {"play song from 1000 notify", MCI_PLAY, MCI_NOTIFY | MCI_FROM, 1000},
        {"play song from 200 to 900 notify", MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, 200, 900},
        {"play song to 99999 notify", MCI_PLAY, MCI_NOTIFY | MCI_TO, 0, 99999},
        {"play song from 100 wait", MCI_PLAY, MCI_WAIT | MCI_FROM, 100},
        {"seek song to 1000 notify", MCI_SEEK, MCI_NOTIFY | MCI_TO, 0, 1000},
        {"seek song to start", MCI_SEEK, MCI_SEEK_TO_START},
        {"seek song to end notify", MCI_SEEK, MCI_NOTIFY | MCI_SEEK_TO_END},
        {"seek song to 99999 notify", MCI_SEEK, MCI_NOTIFY | MCI_TO, 0, 99999},
        {"set song time format ms notify", MCI_SET, MCI_NOTIFY | MCI_SET_TIME_FORMAT},
        {"set song time format tmsf", MCI_SET, MCI_SET_TIME_FORMAT, MCI_FORMAT_TMSF},
        {"close all notify", MCI_CLOSE, MCI_NOTIFY},
    };
    for (const SongKind &kind : kSongKinds) {
        SCOPED_TRACE(kind.type);
        const std::string song = WriteSong(kind, dir.file(std::string("song") + kind.extension));
        const std::string other = WriteSong(kind, dir.file(std::string("other") + kind.extension));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.command);
            const Outcome byString = Run(kind, song, [&](MCIDEVICEID) {
                return mciSendString(c.command, nullptr, 0, kCommandWindow);
            });
            const Outcome byMessage = Run(kind, song, [&](MCIDEVICEID id) -> MCIERROR {
                const bool all = std::string(c.command).find(" all") != std::string::npos;
                const MCIDEVICEID device = all ? MCI_ALL_DEVICE_ID : id;
                MCI_PLAY_PARMS play;
                // Filled in even for rows without MCI_NOTIFY, just as the string form always
                // passes its window; the flag alone decides whether a notification is due.
                play.dwCallback = kCommandWindow;
                play.dwFrom = c.from;
                play.dwTo = c.to;
                MCI_SET_PARMS set;
                set.dwCallback = kCommandWindow;
                set.dwTimeFormat = c.from; // the format's number
                MCI_SEEK_PARMS seek;
                seek.dwCallback = kCommandWindow;
                seek.dwTo = c.to;
                if (c.message == MCI_PLAY)
                    return mciSendCommand(device, c.message, c.flags, &play);
                if (c.message == MCI_SEEK)
                    return mciSendCommand(device, c.message, c.flags, &seek);
                if (c.message == MCI_SET)
                    return mciSendCommand(device, c.message, c.flags, &set);
                // Stop, pause, resume and close need no more than the callback, so they get a
                // pointer to that field.
                return mciSendCommand(device, c.message, c.flags, &play.dwCallback);
            });
            EXPECT_EQ(byString, byMessage);
        }

        // Opening a second song of the same device.
        const std::string open =
            std::string("open ") + kind.type + "!" + other + " alias second notify";
        // The first song is still open and playing here, so the outcome also shows whether the
        // refused open disturbed it.
        const Outcome byString = Run(kind, song, [&](MCIDEVICEID) {
            return mciSendString(open.c_str(), nullptr, 0, kCommandWindow);
        });
        const Outcome byMessage = Run(kind, song, [&](MCIDEVICEID) {
            MCI_OPEN_PARMS p;
            p.dwCallback = kCommandWindow;
            p.lpstrDeviceType = kind.type;
            p.lpstrElementName = other.c_str();
            p.lpstrAlias = "second";
            // The device id is 0 because an open names its device in the parameters.
            return mciSendCommand(
                0, MCI_OPEN, MCI_NOTIFY | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, &p);
        });
        // Names the expected error, since two forms that were wrong in the same way would pass the
        // comparison below.
        EXPECT_EQ(byString.error, MCIERR_DEVICE_OPEN);
        EXPECT_EQ(byString, byMessage);
    }
}

// The song is found by its alias, and its status in the command form is the
// number the string form writes.
TEST_F(MciFormsTest, StatusOfASongFoundByItsAlias)
{
    for (const SongKind &kind : kSongKinds) {
        SCOPED_TRACE(kind.type);
        const std::string song = WriteSong(kind, dir.file(std::string("song") + kind.extension));
        EXPECT_EQ(mciGetDeviceID("song"), 0u);
        const std::string open = std::string("open ") + kind.type + "!" + song + " alias song";
        char reply[16];
        ASSERT_EQ(mciSendString(open.c_str(), reply, sizeof reply, 0), 0u);
        // Spelled with a capital on purpose: the alias must be found whatever its case.
        const MCIDEVICEID id = mciGetDeviceID("Song");
        EXPECT_EQ(id, MCIDEVICEID(std::atoi(reply)));
        EXPECT_EQ(mciGetDeviceID("other"), 0u);
        EXPECT_EQ(mciGetDeviceID(nullptr), 0u);
        ASSERT_EQ(mciSendString("play song", nullptr, 0, 0), 0u);
        AdvanceTestClock(500);
        const struct {
            DWORD item;
            const char *text;
        } items[] = {
            {MCI_STATUS_LENGTH, "length"},
            {MCI_STATUS_POSITION, "position"},
            {MCI_STATUS_NUMBER_OF_TRACKS, "number of tracks"},
            {MCI_STATUS_TIME_FORMAT, "time format"},
            {MCI_STATUS_MODE, "mode"},
        };
        // Texts and numbers are gathered in the order of `items`, so the expected lists below must
        // keep that order.
        std::vector<std::string> texts;
        std::vector<DWORD> numbers;
        for (const auto &i : items) {
            texts.push_back(Status(i.text));
            MCI_STATUS_PARMS p;
            p.dwItem = i.item;
            EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, &p), 0u) << i.text;
            numbers.push_back(p.dwReturn);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"1500", "500", "1", "milliseconds", "playing"}));
        EXPECT_EQ(numbers,
                  (std::vector<DWORD>{1500, 500, 1, MCI_FORMAT_MILLISECONDS, MCI_MODE_PLAY}));
        // The next kind reuses the alias and first checks that it is unknown, so the song must be
        // closed within the loop.
        ASSERT_EQ(mciSendString("close song", nullptr, 0, 0), 0u);
        EXPECT_EQ(mciGetDeviceID("song"), 0u);
    }
}

} // namespace
