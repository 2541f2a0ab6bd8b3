// A file named on the command line (Wave, MIDI, music, other), played the
// three ways a start plays it: by the main window's set-up, by the hidden
// start-up play, by a later copy; and which starts run without a window.
#include "app_fixture.h"

#include "app/windowless.h"

namespace
{

// Writes good and bad sound files into the test folder, puts one on the command line and starts it
// in one of three ways, then compares the log of play events, the message box and the Stop button
// with a table row. Command line, settings and modal hook must be in place before the start,
// because a box is answered from the hook while the start is still running. A second table asks
// only whether a start goes without a window, given the settings text and whether a file is named.
enum class Way { Window, Hidden, LaterCopy };

struct StartUpCase {
    const char *what;
    Way way;
    const char *file;
    std::vector<std::string> played; // its starts and ends, in order
    const char *box;                 // null: none; "MCI": the error text of MCI
    bool boxOwnedByWindow;           // else it has no owner
    // Compared whole, without a mask, so icon and button bits both count; MB_OK is 0 and so means
    // a box without an icon.
    UINT boxStyle;
    bool stopEnabled; // Window only
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartUpCase; a failing case is then printed by its name.
void PrintTo(const StartUpCase &c, std::ostream *os)
{
    *os << c.what;
}

class StartUpFileTest : public AppTest, public ::testing::WithParamInterface<StartUpCase>
{
};

TEST_P(StartUpFileTest, PlaysByItsKind)
{
    const StartUpCase &c = GetParam();
    WaveFile("chime.wav", 500);
    // The opening bytes are those of a real wave file, so both the name and the start look right
    // and only the rest is bad.
    ASSERT_TRUE(samples::WriteBytes(dir.file("noise.wav"), "RIFF, but no sound"));
    MidiFile("tune.mid"); // 2 s
    ASSERT_TRUE(samples::WriteBytes(dir.file("noise.mid"), "MThd, but no song"));
    ASSERT_TRUE(samples::WriteBytes(dir.file("notes.txt"), "text"));
    ASSERT_TRUE(samples::WriteSilence(dir.file("piece.opus"), samples::MusicFormat(".opus"), 48000,
                                      1, 48000)); // 1 s
    ASSERT_TRUE(samples::WriteBytes(dir.file("noise.flac"), "fLaC, but no music"));
    // argv takes writable pointers into this string and program, so both are locals that last for
    // the whole test.
    std::string argument = dir.file(c.file);
    char program[] = "sonabar";
    char *argv[] = {program, argument.data(), nullptr};
    // The count takes in the program name but not the closing null, so 2 is the program and one
    // file.
    SetCommandLine(2, argv);
    if (c.way == Way::Hidden)
        WriteSettings("[Sonabar]\nSHOW=0\n");

    std::vector<ModalEvent> boxes;
    // A box is modal and holds up the start until it is answered; the hook records it and presses
    // OK so that the call below can return.
    SetModalHook([&](const ModalEvent &e) {
        boxes.push_back(e);
        PressButton(e.hwnd, IDOK);
    });
    // Stays 0 for the two ways without a window; the rows that expect an owned box are all
    // Way::Window.
    HWND main = 0;
    switch (c.way) {
    case Way::Window:
        main = Start()->HWindow;
        break;
    case Way::Hidden:
        PlayHidden();
        break;
    case Way::LaterCopy:
        PlayInLaterInstance();
        break;
    }

    std::vector<std::string> played;
    // An entry counts only if it is an event word followed by exactly this case's file: "midi-play
    // tune.mid" is kept as "midi-play". Other entries are passed over and the order of the log is
    // kept.
    for (const std::string &e : TakeLog())
        for (const char *event :
             {"wave-start ", "midi-play ", "midi-end ", "music-play ", "music-end "})
            if (e == event + std::string(c.file))
                played.push_back(e.substr(0, e.find(' ')));
    EXPECT_EQ(played, c.played);
    if (!c.box) {
        EXPECT_TRUE(boxes.empty());
    } else {
        // Must stop the test on a wrong count, as the lines below read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        char mciText[MciReplySize];
        mciGetErrorString(LastMciError, mciText, sizeof mciText);
        EXPECT_EQ(boxes[0].text, std::string(c.box) == "MCI" ? mciText : c.box);
        EXPECT_EQ(boxes[0].caption, "Sonabar");
        EXPECT_EQ(boxes[0].owner, c.boxOwnedByWindow ? main : HWND(0));
        EXPECT_EQ(boxes[0].style, c.boxStyle);
    }
    // Only this way calls Start, so only here is there a window whose button can be asked.
    if (c.way == Way::Window) {
        EXPECT_EQ(bool(IsWindowEnabled(window->StopButton->HWindow)), c.stopEnabled);
    }
}

using Events = std::vector<std::string>;
// The filter in the test has no word for the end of a wave, so a start is all that a wave row can
// show.
const Events kSound{"wave-start"};
const Events kSongNotified{"midi-play"}; // plays on after the start
// The log is read as soon as the start returns, so an end in it means that the call waited for the
// song.
const Events kSongToItsEnd{"midi-play", "midi-end"};
// Music plays as a song does, through its own device.
const Events kMusicNotified{"music-play"};
const Events kMusicToItsEnd{"music-play", "music-end"};

// The last argument turns each row's name into the test's name, so names must be unique and free
// of spaces. A bad wave differs by way: a box owned by the window, silence when hidden, and a box
// without owner from a later copy.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartUpFileTest,
    ::testing::Values(
        StartUpCase{"WindowWave", Way::Window, "chime.wav", kSound, nullptr, false, 0, false},
        StartUpCase{"WindowBadWave",
                    Way::Window,
                    "noise.wav",
                    {},
                    "Cannot play start up file.",
                    true,
                    MB_ICONEXCLAMATION,
                    false},
        StartUpCase{"WindowSong", Way::Window, "tune.mid", kSongNotified, nullptr, false, 0, true},
        StartUpCase{"WindowBadSong", Way::Window, "noise.mid", {}, "MCI", true, MB_OK, false},
        StartUpCase{"WindowText", Way::Window, "notes.txt", {}, nullptr, false, 0, false},
        StartUpCase{"HiddenWave", Way::Hidden, "chime.wav", kSound, nullptr, false, 0, false},
        StartUpCase{"HiddenBadWave", Way::Hidden, "noise.wav", {}, nullptr, false, 0, false},
        StartUpCase{"HiddenSong", Way::Hidden, "tune.mid", kSongToItsEnd, nullptr, false, 0, false},
        StartUpCase{"HiddenBadSong", Way::Hidden, "noise.mid", {}, "MCI", false, MB_OK, false},
        StartUpCase{"LaterCopyWave", Way::LaterCopy, "chime.wav", kSound, nullptr, false, 0, false},
        StartUpCase{"LaterCopyBadWave",
                    Way::LaterCopy,
                    "noise.wav",
                    {},
                    CannotPlayText,
                    false,
                    MB_ICONEXCLAMATION,
                    false},
        StartUpCase{"LaterCopySong", Way::LaterCopy, "tune.mid", kSongToItsEnd, nullptr, false, 0,
                    false},
        StartUpCase{
            "LaterCopyBadSong", Way::LaterCopy, "noise.mid", {}, "MCI", false, MB_OK, false},
        StartUpCase{"LaterCopyText", Way::LaterCopy, "notes.txt", {}, nullptr, false, 0, false},
        StartUpCase{"WindowMusic", Way::Window, "piece.opus", kMusicNotified, nullptr, false, 0,
                    true},
        StartUpCase{"WindowBadMusic", Way::Window, "noise.flac", {}, "MCI", true, MB_OK, false},
        StartUpCase{"HiddenMusic", Way::Hidden, "piece.opus", kMusicToItsEnd, nullptr, false, 0,
                    false},
        StartUpCase{"HiddenBadMusic", Way::Hidden, "noise.flac", {}, "MCI", false, MB_OK, false},
        StartUpCase{"LaterCopyMusic", Way::LaterCopy, "piece.opus", kMusicToItsEnd, nullptr, false,
                    0, false},
        StartUpCase{
            "LaterCopyBadMusic", Way::LaterCopy, "noise.flac", {}, "MCI", false, MB_OK, false}),
    [](const auto &info) { return std::string(info.param.what); });

// The start decides once whether it needs a window: only the only copy with
// Show on, or with no file named, has one.
struct DecisionCase {
    const char *what;
    const char *settings;
    bool fileNamed;
    bool windowless;
};

void PrintTo(const DecisionCase &c, std::ostream *os)
{
    *os << c.what;
}

class StartDecisionTest : public AppTest, public ::testing::WithParamInterface<DecisionCase>
{
};

TEST_P(StartDecisionTest, StartsWithoutWindowOnlyForTheHiddenPlay)
{
    const DecisionCase &c = GetParam();
    WriteSettings(c.settings);
    // This test does not write the file; the decision is checked on its being named.
    std::string argument = dir.file("chime.wav");
    char program[] = "sonabar";
    char *argv[] = {program, argument.data(), nullptr};
    // With a count of 1 the file still stands in argv but is not counted, which is a start with no
    // file named.
    SetCommandLine(c.fileNamed ? 2 : 1, argv);
    EXPECT_EQ(StartsWithoutWindow(), c.windowless);
}

// A missing key acts like SHOW=1 and a text that is no number like SHOW=0. SHOW=0 without a file
// still gets a window, and Auto Start changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartDecisionTest,
    ::testing::Values(DecisionCase{"NoShowKey", "[Sonabar]\n", true, false},
                      DecisionCase{"ShowOn", "[Sonabar]\nSHOW=1\n", true, false},
                      DecisionCase{"ShowOff", "[Sonabar]\nSHOW=0\n", true, true},
                      DecisionCase{"ShowNotANumber", "[Sonabar]\nSHOW=yes\n", true, true},
                      DecisionCase{"ShowOffNoFile", "[Sonabar]\nSHOW=0\n", false, false},
                      DecisionCase{"AutoStartWithShowOff", "[Sonabar]\nSHOW=0\nAuto Start=1\n",
                                   true, true}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
