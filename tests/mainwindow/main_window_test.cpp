// The main window's set-up and tear-down against the settings file, the
// Options toggles, closing, and the About box.
#include "app_fixture.h"

#include "app/player_app.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "resources/resources.h"
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using MainWindowTest = AppTest;

// One settings text and the state it must lead to at start. A null settings means that no file is
// written. The table fills the flags by position, in the order declared here; music comes last and
// defaults to false, so that rows which are not about it can leave it out.
struct SetUpCase {
    const char *name;
    const char *settings;
    bool wave, midi, cd, show, loop, random, autoStart;
    bool music = false;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of SetUpCase. Without it a failure would print the bytes of the struct instead of the name.
void PrintTo(const SetUpCase &c, std::ostream *os)
{
    *os << c.name;
}

class SetUpTest : public MainWindowTest, public ::testing::WithParamInterface<SetUpCase>
{
};

// Each row is one start of the program: settings first, then Start, then the menu read back. The
// type checks exclude one another, and a filter that matches no type leaves all four of them off.
TEST_P(SetUpTest, MenuChecksFollowTheSettings)
{
    const SetUpCase &c = GetParam();
    // CD mode reports a missing drive; that is not what this test is about.
    SetModalHook([](const ModalEvent &e) { PressButton(e.hwnd, IDOK); });
    // No file and a file with an empty section are separate rows. Both must come out as Wave and
    // Show on and the rest off.
    if (c.settings)
        WriteSettings(c.settings);
    Start();
    EXPECT_EQ(Checked(CmWave), c.wave);
    EXPECT_EQ(Checked(CmMidi), c.midi);
    EXPECT_EQ(Checked(CmCd), c.cd);
    EXPECT_EQ(Checked(CmMusic), c.music);
    EXPECT_EQ(Checked(CmShow), c.show);
    EXPECT_EQ(Checked(CmLoop), c.loop);
    EXPECT_EQ(Checked(CmRandom), c.random);
    EXPECT_EQ(Checked(CmAutoStart), c.autoStart);
    // A CD listing arms the Stop button (Pause); a file listing leaves it off.
    EXPECT_EQ(bool(IsWindowEnabled(window->StopButton->HWindow)), c.cd);
    // Armed and enabled are two states: with a file listing the button is disabled, yet StopArmed
    // is already true.
    EXPECT_TRUE(window->StopArmed);
    EXPECT_FALSE(IsWindowVisible(window->HWindow)); // set-up runs before the first show
}

// LOOP takes any non-zero number as on, while Random and Auto Start take only 1, so a 2 leaves
// them off. A missing SHOW means on, but "yes" is no number, reads as 0 and turns it off. The
// filter is cut to five characters before it is compared: "*.WAVES" becomes "*.WAV" and is Wave.
// Case does not matter, in section, key or filter.
INSTANTIATE_TEST_SUITE_P(
    Settings, SetUpTest,
    ::testing::Values(SetUpCase{"NoFile", nullptr, true, false, false, true, false, false, false},
                      SetUpCase{"EmptySection", "[Sonabar]\n", true, false, false, true, false,
                                false, false},
                      SetUpCase{"LoopAnyNonZero", "[Sonabar]\nLOOP=2\n", true, false, false, true,
                                true, false, false},
                      SetUpCase{"RandomOnlyOne", "[Sonabar]\nRandom=2\n", true, false, false, true,
                                false, false, false},
                      SetUpCase{"RandomOne", "[Sonabar]\nRandom=1\n", true, false, false, true,
                                false, true, false},
                      SetUpCase{"AutoStartOnlyOne", "[Sonabar]\nAuto Start=2\n", true, false, false,
                                true, false, false, false},
                      SetUpCase{"AutoStartOne", "[Sonabar]\nAuto Start=1\n", true, false, false,
                                true, false, false, true},
                      SetUpCase{"ShowZero", "[Sonabar]\nSHOW=0\n", true, false, false, false, false,
                                false, false},
                      SetUpCase{"ShowNotANumber", "[sonabar]\nshow=yes\n", true, false, false,
                                false, false, false, false},
                      SetUpCase{"MidiAnyCase", "[Sonabar]\nFile Filter=*.mid\n", false, true, false,
                                true, false, false, false},
                      SetUpCase{"Cd", "[Sonabar]\nFile Filter=*.CD\n", false, false, true, true,
                                false, false, false},
                      SetUpCase{"OtherPattern", "[Sonabar]\nFile Filter=*.TXT\n", false, false,
                                false, true, false, false, false},
                      SetUpCase{"FilterCutToFive", "[Sonabar]\nFile Filter=*.WAVES\n", true, false,
                                false, true, false, false, false},
                      SetUpCase{"Music", "[Sonabar]\nFile Filter=*.MP3\n", false, false, false,
                                true, false, false, false, true},
                      SetUpCase{"MusicAnyCase", "[Sonabar]\nFile Filter=*.Mp3\n", false, false,
                                false, true, false, false, false, true},
                      // Music's other patterns are no key: "*.FLAC" is cut to "*.FLA".
                      SetUpCase{"OtherMusicPatternIsNoType", "[Sonabar]\nFile Filter=*.FLAC\n",
                                false, false, false, true, false, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// SavedPath keeps the text of the setting, while the current directory comes back with symbolic
// links resolved. Hence the canonical form on one side only: a temporary folder reached through a
// link would otherwise compare unequal.
TEST_F(MainWindowTest, SavedPathBecomesCurrentWhenItExists)
{
    testsupport::TempDir music;
    WriteSettings("[Sonabar]\nPath=" + music.path() + "\n");
    Start();
    EXPECT_EQ(GetCurrentDir(), std::filesystem::canonical(music.path()).string());
    EXPECT_EQ(std::string(SavedPath), music.path());
}

// The parent exists and only its last part is missing, so the start has to drop the whole path and
// not stop halfway at the parent.
TEST_F(MainWindowTest, MissingSavedPathLeavesCurrentDirectory)
{
    const std::string before = GetCurrentDir();
    WriteSettings("[Sonabar]\nPath=" + dir.path() + "/gone\n");
    Start();
    EXPECT_EQ(GetCurrentDir(), before);
}

// In directory mode the close writes the mode as 0 but leaves the name of the last list alone. It
// also changes single keys and not the whole file: the comment line and RECORDER have to survive
// it.
TEST_F(MainWindowTest, ClosingInDirectoryModeKeepsTheOldPlayList)
{
    WriteSettings("[Sonabar]\nFile Filter=*.MID\nPlay List=/lists/old.lst\nPlaying List=0\n"
                  "; a comment\nRECORDER=rec\n");
    Start();
    Close();
    EXPECT_EQ(Setting("File Filter"), "*.MID");
    EXPECT_EQ(Setting("Path"), "");
    EXPECT_EQ(Setting("Playing List"), "0");
    EXPECT_EQ(Setting("Play List"), "/lists/old.lst");
    EXPECT_EQ(Setting("RECORDER"), "rec");
    EXPECT_NE(testsupport::ReadFile(testsupport::SettingsFile()).find("; a comment"),
              std::string::npos);
}

TEST_F(MainWindowTest, PlayListModeIsSavedAgain)
{
    // The list is loaded at start, so it has to exist.
    const std::string list = dir.file("my list.lst");
    testsupport::WriteFile(list, "/lists/one.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    EXPECT_TRUE(PlayingList);
    Close();
    // Name and mode are both written back, so the next start opens the same list again.
    EXPECT_EQ(Setting("Play List"), list);
    EXPECT_EQ(Setting("Playing List"), "1");
}

// List mode needs both keys. With an empty name the start falls back to the directory, and the
// close then writes 0 over the 1 that could not be followed.
TEST_F(MainWindowTest, PlayingListWithoutAListStaysInDirectoryMode)
{
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=\n");
    Start();
    EXPECT_FALSE(PlayingList);
    Close();
    EXPECT_EQ(Setting("Playing List"), "0");
}

// Each option is toggled twice and read back while the window is still open, so nothing may wait
// for the close. LOOP=5 counts as on: the first toggle writes 0, the second 1 and not the old 5.
// Show is on without a setting, Random and Auto Start are off, which is why their pairs run the
// other way round.
TEST_F(MainWindowTest, OptionsAreWrittenAtOnce)
{
    WriteSettings("[Sonabar]\nLOOP=5\n");
    Start();
    struct Toggle {
        UINT command;
        const char *key;
        const char *first, *second;
    } toggles[] = {{CmLoop, "LOOP", "0", "1"},
                   {CmShow, "SHOW", "0", "1"},
                   {CmRandom, "Random", "1", "0"},
                   {CmAutoStart, "Auto Start", "1", "0"}};
    for (const Toggle &t : toggles) {
        ASSERT_TRUE(ChooseMenuCommand(window->HWindow, t.command));
        DispatchPendingMessages();
        EXPECT_EQ(Setting(t.key), t.first) << t.key;
        ASSERT_TRUE(ChooseMenuCommand(window->HWindow, t.command));
        DispatchPendingMessages();
        EXPECT_EQ(Setting(t.key), t.second) << t.key;
    }
}

// The key goes through the application's own loop, so the return of MessageLoop is part of the
// check: if Enter did not close the window, the test would hang here. The settings read afterwards
// show that the close ran the full tear-down, with the default filter written out.
TEST_F(MainWindowTest, EnterOnTheListClosesAndEndsTheLoop)
{
    Start();
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    SetFocus(window->FileList->HWindow);
    TypeKey(window->FileList->HWindow, VK_RETURN);
    app->MessageLoop(); // returns once the window is gone
    EXPECT_EQ(app->MainWindow, nullptr);
    EXPECT_EQ(Setting("Playing List"), "0");
    EXPECT_EQ(Setting("File Filter"), "*.WAV");
}

// A handler that runs a local pump, as the blocking play loops do.
class TPumpingWindow : public TPlayerWindow
{
public:
    TPumpingWindow() : TPlayerWindow(nullptr, "SONABAR")
    {
        OnMessage(WM_USER + 1, &TPumpingWindow::PumpUntilClosed);
    }
    // Posts the close to its own window and pumps it while this handler is still on the stack.
    // When the pump returns the window must be gone, but the object must not be: the reads of
    // FileList and StopArmed would otherwise touch freed memory.
    void PumpUntilClosed(TMessage &)
    {
        PostMessage(HWindow, WM_CLOSE, 0, 0);
        DispatchPendingMessages();
        windowGoneInside = !IsWindow(HWindow) && IsWindowGone();
        fieldsStillReadable = FileList != nullptr && StopArmed;
    }
    // Outside the object: it is gone when the test looks.
    static inline bool windowGoneInside = false;
    // Both flags start false and are set only by the handler, so a handler that did not run fails
    // the test too.
    static inline bool fieldsStillReadable = false;
};

// The application is put together by hand here, because it has to hold a TPumpingWindow. The test
// does not delete the window: it is freed by its own close. From the dispatch on, pumping is a
// dangling pointer, so the checks use the static flags and app->MainWindow.
TEST_F(MainWindowTest, CloseInsideAHandlerFreesTheWindowObjectAfterIt)
{
    app = std::make_unique<TPlayerApp>("Sonabar");
    auto *pumping = new TPumpingWindow;
    app->MainWindow = app->MakeWindow(pumping);
    ASSERT_EQ(app->MainWindow, pumping);
    PostMessage(pumping->HWindow, WM_USER + 1, 0, 0);
    DispatchPendingMessages();
    EXPECT_TRUE(TPumpingWindow::windowGoneInside);
    EXPECT_TRUE(TPumpingWindow::fieldsStillReadable);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(app->MainWindow, nullptr);     // freed once the handler was over
    EXPECT_EQ(Setting("Playing List"), "0"); // the close wrote the settings
}

// figures stands in for what the system would report; mode, memory and resources are the exact
// texts the dialog has to show for it.
struct AboutCase {
    const char *name;
    SystemFiguresForTest figures;
    const char *mode, *memory, *resources;
};

void PrintTo(const AboutCase &c, std::ostream *os)
{
    *os << c.name;
}

class AboutTest : public MainWindowTest, public ::testing::WithParamInterface<AboutCase>
{
};

TEST_P(AboutTest, ShowsTheThreeFigures)
{
    const AboutCase &c = GetParam();
    SetSystemFiguresForTest(c.figures);
    Start();
    std::string mode, memory, resources;
    bool shown = false;
    // The hook runs while the dialog is up, so it copies the texts out before IDOK takes the
    // controls away. The flag shown proves that it ran, and with it the check of the title.
    SetModalHook([&](const ModalEvent &e) {
        char text[64];
        GetWindowText(GetDlgItem(e.hwnd, IdModeText), text, sizeof text);
        mode = text;
        GetWindowText(GetDlgItem(e.hwnd, IdMemoryText), text, sizeof text);
        memory = text;
        GetWindowText(GetDlgItem(e.hwnd, IdResourcesText), text, sizeof text);
        resources = text;
        GetWindowText(e.hwnd, text, sizeof text);
        EXPECT_STREQ(text, "About Sonabar");
        shown = true;
        PressButton(e.hwnd, IDOK);
    });
    ASSERT_TRUE(ChooseMenuCommand(window->HWindow, CmAbout));
    DispatchPendingMessages();
    EXPECT_TRUE(shown);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(memory, c.memory);
    EXPECT_EQ(resources, c.resources);
}

// The notice line names every kind of sound the player plays.
TEST_F(MainWindowTest, AboutSaysWhatThePlayerPlays)
{
    Start();
    std::vector<std::string> texts;
    SetModalHook([&](const ModalEvent &e) {
        // Collects the text of every control, so the notice line is found without knowing its id;
        // one of them has to match it as a whole.
        for (HWND control : ControlsForTest(e.hwnd)) {
            char text[128];
            GetWindowText(control, text, sizeof text);
            texts.push_back(text);
        }
        PressButton(e.hwnd, IDOK);
    });
    ASSERT_TRUE(ChooseMenuCommand(window->HWindow, CmAbout));
    DispatchPendingMessages();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Plays Wave, MIDI, music and audio CD."),
              texts.end());
}

// Builds one set of figures and marks it active. free is a count of bytes in 64 bits. user and gdi
// each pack two 16-bit words, the free part low and the total high.
SystemFiguresForTest Figures(DWORD flags, DWORD version, UINT resources, std::uint64_t free,
                             DWORD user = 0, DWORD gdi = 0)
{
    SystemFiguresForTest f;
    f.active = true;
    f.winFlags = flags;
    f.version = version;
    f.freeResources = resources;
    f.freeSpace = free;
    f.userHeap = user;
    f.gdiHeap = gdi;
    return f;
}

// Memory is whole kilobytes, rounded down: 900 * 1024 + 500 bytes show as 900, 1000 bytes as 0,
// and 24 << 30 bytes as 25165824, which needs more than 32 bits on the way. Version 0x0003 has a
// zero high byte, so its 99 is ignored and the heaps count: 30000 of 60000 is 50%, 40000 of 50000
// is 80%, and the lower one is shown.
INSTANTIATE_TEST_SUITE_P(
    Figures, AboutTest,
    ::testing::Values(AboutCase{"Enhanced",
                                Figures(WF_ENHANCED | WF_PMODE, 0x0A03, 85, 900 * 1024 + 500),
                                "Enhanced Mode", "900 KB Free", "85% Free"},
                      AboutCase{"MinorVersionZeroUsesHeaps",
                                Figures(WF_STANDARD, 0x0003, 99, 2048, MAKELONG(30000, 60000),
                                        MAKELONG(40000, 50000)),
                                "Standard Mode", "2 KB Free", "50% Free"},
                      AboutCase{"UnknownModeLittleMemory", Figures(0, 0x0A03, 7, 1000),
                                "Unknown Mode", "0 KB Free", "7% Free"},
                      AboutCase{"MoreThanFourGigabytes",
                                Figures(WF_ENHANCED, 0x0A03, 50, std::uint64_t(24) << 30),
                                "Enhanced Mode", "25165824 KB Free", "50% Free"}),
    [](const auto &info) { return std::string(info.param.name); });

// A request to end the program from outside (a logout, a service stop, Ctrl+C
// in the terminal) closes the main window the way the user does: the
// settings are written.
struct EndSignal {
    const char *name;
    int number;
};

void PrintTo(const EndSignal &c, std::ostream *os)
{
    *os << c.name;
}

class EndSignalTest : public AppTest, public ::testing::WithParamInterface<EndSignal>
{
};

// The dispatch after raise gives the request its turn in the event loop. If the program did not
// catch the signal, its default action would end the whole test run.
TEST_P(EndSignalTest, ClosesTheWindowAsTheUserWould)
{
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    ASSERT_EQ(raise(GetParam().number), 0);
    DispatchPendingMessages();
    EXPECT_EQ(app->MainWindow, nullptr);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(Setting("Playing List"), "0");
    EXPECT_EQ(Setting("File Filter"), "*.MID");
}

// The hook presses no button, so the signal alone has to end the dialog's loop and then close the
// main window. A dialog that stayed up would keep Choose from returning.
TEST_P(EndSignalTest, ClosesTheWindowFromInsideAModalDialog)
{
    Start();
    bool shown = false;
    SetModalHook([&](const ModalEvent &) {
        shown = true;
        raise(GetParam().number); // nobody answers the dialog
    });
    Choose(CmAbout);
    EXPECT_TRUE(shown);
    EXPECT_EQ(app->MainWindow, nullptr);
    EXPECT_EQ(Setting("Playing List"), "0");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest,
                         ::testing::Values(EndSignal{"Term", SIGTERM}, EndSignal{"Hangup", SIGHUP},
                                           EndSignal{"Interrupt", SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
