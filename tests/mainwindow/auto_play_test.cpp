// Auto Play, the status dialog's pump and Cancel, and dropped files.
#include "app_fixture.h"

#include "dialogs/status_dialog.h"
#include "platform/shell/shell.h"
#include "platform/user/seam.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

namespace
{

// Drives Auto Play and dropped files through the real window and checks what played against a log
// of play events. A test writes its sound files and settings first, calls Start, empties the log
// with TakeLog, then acts through Press or Drop and reads the log back through Started. The
// observer set in SetUp logs each event and then calls onEvent, which lets a test press, post or
// raise something in the middle of a sound. Derived fixtures add a signal, a list of 70000 entries
// or a change of audio type to the same pattern.
class AutoPlayTest : public AppTest
{
protected:
    void SetUp() override
    {
        // The base runs first, so that the observer set below is the one that stays.
        AppTest::SetUp();
        // Replaces the fixture's observer: also lets a test act while a
        // sound plays, as a user would (the click waits in the queue).
        SetPlayObserver([this](const char *event, const char *name) {
            // An entry is the event and the file name without its folder, as in "wave-start
            // chime0.wav", so expected lists need not know the temporary folder.
            const std::string entry =
                std::string(event) + " " + std::filesystem::path(name).filename().string();
            {
                // The inner block ends the lock before onEvent runs, so a hook never starts with
                // the log's mutex held.
                std::lock_guard lock(logMutex);
                log.push_back(entry);
            }
            // Tests that only observe leave onEvent empty, and calling an empty std::function
            // would throw.
            if (onEvent)
                onEvent(entry);
        });
    }

    // Takes the whole log and returns the names from the entries that begin with prefix. Taking
    // empties the log, so a second call reports only what happened since the first, and entries of
    // other kinds are dropped on the way.
    std::vector<std::string> Started(const char *prefix = "wave-start ")
    {
        std::vector<std::string> out;
        const std::size_t n = std::strlen(prefix);
        // Searching back from position 0 can match only at the start of the entry. For "wave-start
        // chime3.wav" the default prefix gives n = 11, which leaves "chime3.wav".
        for (const std::string &e : TakeLog())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e.substr(n));
        return out;
    }

    // Makes chime0.wav, chime1.wav and so on. Below ten files the names sort in number order, so
    // list index i is chime i; the returned paths are in that order too, ready for Drop.
    std::vector<std::string> Waves(int count)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(WaveFile("chime" + std::to_string(i) + ".wav", 500));
        return paths;
    }

    // Reads StatusDlg without a check, so it may run only once the dialog exists; the tests call
    // it from onEvent while a loop is playing.
    void CancelStatus() { PressButton(window->StatusDlg->HWindow, IDCANCEL); }

    // Posts the drop to the main window and dispatches it at once, so whatever the handler plays
    // in a blocking way is over when this returns.
    void Drop(const std::vector<std::string> &paths)
    {
        // These pointers borrow from the strings in paths, which stay alive for the whole call. An
        // empty list gives a drop with a count of 0.
        std::vector<const char *> names;
        for (const auto &p : paths)
            names.push_back(p.c_str());
        const HDROP drop = MakeDropHandle(names.data(), static_cast<unsigned>(names.size()));
        PostMessage(window->HWindow, WM_DROPFILES, drop, 0);
        DispatchPendingMessages();
    }

    // Text of one control in the status dialog. The tests use 3 for the state, 4 for the file line
    // and 5 for the count, as in "6 of 6 Files". The dialog must already exist.
    std::string StatusLine(int id) { return Text(GetDlgItem(window->StatusDlg->HWindow, id)); }

    // Runs inside the observer, after the entry is logged. A test whose sounds play during Start
    // has to set it before Start.
    std::function<void(const std::string &)> onEvent;
};

TEST_F(AutoPlayTest, WaveFromTheFourthEntryPlaysToTheLast)
{
    Waves(6);
    Start();
    TakeLog();
    // Indexes start at 0, so 3 is the fourth entry, chime3.wav.
    window->FileList->SetSelIndex(3);
    Press(IdAutoPlay);
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime3.wav", "chime4.wav", "chime5.wav"}));
    ASSERT_NE(window->StatusDlg, nullptr);
    EXPECT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
    EXPECT_EQ(StatusLine(3), "Auto Playing...");
    // The count gives the place in the whole list, not the number of sounds played: three played,
    // yet the line ends at 6.
    EXPECT_EQ(StatusLine(5), "6 of 6 Files");
    EXPECT_EQ(window->FileList->GetSelIndex(), 5);
    EXPECT_EQ(Text(IdCountLabel), "chime5.wav");
}

TEST_F(AutoPlayTest, LoopWrapsUntilCancelEndsItAfterThatSound)
{
    Waves(3);
    WriteSettings("[Sonabar]\nLOOP=1\n");
    Start();
    TakeLog();
    int plays = 0;
    onEvent = [&](const std::string &e) {
        // The test for the event comes first, so plays counts starts and not ends. The fifth start
        // is chime1.wav in the second pass (three in the first, two in the second); it still
        // finishes, and chime2.wav does not follow.
        if (e.rfind("wave-start", 0) == 0 && ++plays == 5)
            CancelStatus();
    };
    Press(IdAutoPlay);
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav", "chime1.wav", "chime2.wav",
                                                   "chime0.wav", "chime1.wav"}));
    EXPECT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
}

TEST_F(AutoPlayTest, SecondAutoPlayInsideAPumpRunsAnInnerLoopAndEndsTheOuter)
{
    Waves(4);
    Start();
    TakeLog();
    // chime0.wav starts twice, once in the outer loop and once in the inner one. Without this flag
    // the second start would queue another press, and the loops would keep nesting.
    bool pressed = false;
    onEvent = [&](const std::string &e) {
        if (e == "wave-start chime0.wav" && !pressed) {
            pressed = true;
            PressButton(window->HWindow, IdAutoPlay); // waits in the queue for the pump
        }
    };
    Press(IdAutoPlay);
    // The inner loop starts at the selection (the first entry) and plays to
    // the end; the outer one then ends after its pass.
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav", "chime0.wav", "chime1.wav",
                                                   "chime2.wav", "chime3.wav"}));
    EXPECT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
}

TEST_F(AutoPlayTest, KeysGoToTheMainWindowAgainOnceTheDialogHides)
{
    Waves(2);
    Start();
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    Press(IdAutoPlay);
    ASSERT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
    // The key must go to a control of the main window, because the test is about where Escape ends
    // up after the dialog has been up.
    SetFocus(window->FileList->HWindow);
    TypeKey(window->FileList->HWindow, VK_ESCAPE);
    // What the application's loop does with each message, but bounded.
    MSG msg;
    // PeekMessage returns at once on an empty queue where GetMessage would wait, so a key that
    // closes nothing fails the test instead of hanging it. MainWindow is tested first because
    // handling Escape sets it to null.
    while (app->MainWindow && PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
        if (!app->PreFilterMessage(&msg)) {
            // Reached only for messages the application's filter did not take.
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    EXPECT_EQ(app->MainWindow, nullptr); // Escape in the main window closed it
}

TEST_F(AutoPlayTest, EmptyListShowsAndHidesTheDialog)
{
    Start();
    Press(IdAutoPlay);
    // The dialog is created even though there is nothing to play, and it must be hidden again by
    // the time Press returns.
    ASSERT_NE(window->StatusDlg, nullptr);
    EXPECT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
    EXPECT_TRUE(Started().empty());
    // The dialog is made once and kept.
    TStatusDialog *first = window->StatusDlg;
    Press(IdAutoPlay);
    EXPECT_EQ(window->StatusDlg, first);
}

TEST_F(AutoPlayTest, MidiAutoPlayWhileAChainRunsRestartsAtTheSelection)
{
    for (int i = 0; i < 4; ++i)
        MidiFile("song" + std::to_string(i) + ".mid");
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    TakeLog();
    Press(IdAutoPlay); // starts at the first entry
    EXPECT_TRUE(window->MidiChainActive);
    // A song made with the default length ends within these 2100 ms and the one after it does not,
    // so the chain moves on by exactly one entry.
    Advance(2100);
    EXPECT_EQ(Started("midi-open "), (std::vector<std::string>{"song0.mid", "song1.mid"}));
    // Left alone, the chain would go on to song2.mid. The selection is moved past it, so the next
    // open shows whether the press or the old chain decided.
    window->FileList->SetSelIndex(3);
    Press(IdAutoPlay);
    EXPECT_TRUE(window->MidiChainActive);
    EXPECT_EQ(window->MidiChainIndex, 3);
    EXPECT_EQ(Started("midi-open ").back(), "song3.mid");
    Advance(2100); // the last entry ends the chain
    EXPECT_FALSE(window->MidiChainActive);
    // The earlier calls emptied the log, so this proves that nothing was opened after song3.mid.
    EXPECT_TRUE(Started("midi-open ").empty());
}

TEST_F(AutoPlayTest, CdAutoPlayChainsTracks)
{
    Disc(3);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    TakeLog();
    // List index 1 is track 2, and the chain index counts from 0 in the same way. Track t of the
    // test disc lasts t seconds, which is why the two waits are 2100 and 3100 ms.
    window->FileList->SetSelIndex(1);
    Press(IdAutoPlay);
    EXPECT_TRUE(window->CdChainActive);
    EXPECT_EQ(window->CdChainIndex, 1);
    Advance(2100); // track 2 ends; track 3 starts
    EXPECT_EQ(window->CdChainIndex, 2);
    EXPECT_EQ(window->FileList->GetSelIndex(), 2);
    Advance(3100);
    EXPECT_FALSE(window->CdChainActive);
}

TEST_F(AutoPlayTest, AutoStartPlaysInsideSetUpBeforeTheWindowShows)
{
    Waves(2);
    WriteSettings("[Sonabar]\nAuto Start=1\n");
    // Starts as true, so the test also fails if no sound starts while the window exists.
    bool visibleDuringPlay = true;
    onEvent = [&](const std::string &e) {
        // The sounds play while Start is still running, so the window pointer and its handle are
        // both checked before use.
        if (e.rfind("wave-start", 0) == 0 && window && window->HWindow)
            visibleDuringPlay = IsWindowVisible(window->HWindow);
    };
    Start();
    // The log is not emptied after Start here, because the sounds under test belong to Start
    // itself.
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav", "chime1.wav"}));
    EXPECT_FALSE(visibleDuringPlay);
    EXPECT_EQ(app->nCmdShow, SW_SHOWMINIMIZED);
    EXPECT_TRUE(Checked(CmAutoStart));
}

TEST_F(AutoPlayTest, OneDroppedWavePlaysToItsEndBeforeAnythingElse)
{
    const auto waves = Waves(1);
    Start();
    TakeLog();
    Drop({waves[0]});
    // Compares the whole log, not just the starts: the end must already be there when Drop
    // returns, and no other event may be mixed in.
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"wave-start chime0.wav", "wave-end chime0.wav"}));
    // A single file plays without the status dialog, which has not even been created.
    EXPECT_EQ(window->StatusDlg, nullptr);
}

// A drop with no names, and a stray WM_DROPFILES whose handle names no drop,
// play nothing and show nothing (an unexpected box fails the test).
TEST_F(AutoPlayTest, DropWithNoNamesDoesNothing)
{
    // Gives the list something that could be played by mistake.
    Waves(1);
    Start();
    TakeLog();
    Drop({});
    PostMessage(window->HWindow, WM_DROPFILES, 0x7FFF, 0);
    DispatchPendingMessages();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    EXPECT_EQ(window->StatusDlg, nullptr);
}

TEST_F(AutoPlayTest, OneDroppedMidiPlaysWithNotification)
{
    const std::string song = MidiFile("tune.rmi", 4, true);
    Start();
    TakeLog();
    Drop({song});
    EXPECT_EQ(Started("midi-open "), (std::vector<std::string>{"tune.rmi"}));
    // Unlike a dropped wave, the song does not hold up Drop: it is still playing here, and Stop is
    // available until it ends.
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    // A song of 40 units lasts 20 s, so 4 units last 2 s and this wait goes just past the end.
    Advance(2100);
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
}

TEST_F(AutoPlayTest, ThreeDroppedFilesCountThreeAndPlayTwo)
{
    const std::string wave = WaveFile("first.wav", 500);
    const std::string text = dir.file("notes.txt");
    testsupport::WriteFile(text, "not a sound");
    const std::string song = MidiFile("last.mid");
    Start();
    TakeLog();
    std::vector<std::string> countLines;
    std::string fileLineDuringSong;
    onEvent = [&](const std::string &e) {
        // The dialog is hidden again once Drop returns, so its lines are read at the moment each
        // sound starts.
        if (e.rfind("wave-start", 0) == 0 || e.rfind("midi-play", 0) == 0)
            countLines.push_back(StatusLine(5));
        if (e.rfind("midi-play", 0) == 0)
            fileLineDuringSong = StatusLine(4);
    };
    Drop({wave, text, song});
    // The text file plays nothing but still takes its place in the count, so the line goes from 1
    // straight to 3.
    EXPECT_EQ(countLines, (std::vector<std::string>{"1 of 3 Files", "3 of 3 Files"}));
    EXPECT_EQ(fileLineDuringSong, "Press CTRL + BREAK to cancel MIDI files.");
    EXPECT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
    // The song was played to its end with "wait" and left open.
    EXPECT_EQ(mciSendString("close song", nullptr, 0, 0), 0u);
}

// The drop loop plays one more file after the pass in which Cancel was pressed, unlike the looping
// Auto Play above, which stops after the current sound. Both ways of pressing must give the same
// result.
TEST_F(AutoPlayTest, CancelDuringTheSecondOfFiveDropsPlaysTheThirdToo)
{
    const auto waves = Waves(5);
    const struct {
        const char *what;
        std::function<void()> cancel;
    } cases[] = {
        {"pressed", [this] { CancelStatus(); }},
        // From the toolkit's loop inside the sound's wait, as a mouse click
        // comes from the window system.
        {"clicked in the wait",
         [this] {
             // A zero timer puts the click off until the event loop next runs, so it arrives
             // during the sound's wait and not inside the observer call.
             QTimer::singleShot(0, [this] {
                 QWidget *cancel =
                     user::WidgetOfWindow(GetDlgItem(window->StatusDlg->HWindow, IDCANCEL));
                 // The click is sent to the top-level window, so the button's centre has to be
                 // converted to that window's coordinates.
                 QWidget *frame = cancel->window();
                 QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                                   cancel->mapTo(frame, cancel->rect().center()));
             });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        TakeLog();
        // Starts as false, so the check below also fails if the end of chime1.wav is never seen.
        bool runningAtItsEnd = false;
        onEvent = [&](const std::string &e) {
            if (e == "wave-start chime1.wav")
                c.cancel();
            if (e == "wave-end chime1.wav")
                runningAtItsEnd = window->StatusDlg->IsRunning();
        };
        Drop(waves);
        // The hook refers to variables of this round by reference and must not outlive it.
        onEvent = nullptr;
        // No handler runs inside the sound: the Cancel acts at the next pump.
        EXPECT_TRUE(runningAtItsEnd);
        EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav", "chime1.wav", "chime2.wav"}));
        // Ends this application, so that the next round's Start begins with a fresh one.
        app.reset();
    }
}

TEST_F(AutoPlayTest, ClosingTheWindowInsideTheLoopEndsItOnce)
{
    Waves(3);
    Start();
    TakeLog();
    // The handle is copied because the window object is gone by the time the handle is checked.
    const HWND main = window->HWindow;
    onEvent = [&](const std::string &e) {
        // Posted, not sent, so the close waits in the queue until the loop pumps after chime0.wav.
        if (e.rfind("wave-start", 0) == 0)
            PostMessage(main, WM_CLOSE, 0, 0);
    };
    Press(IdAutoPlay);
    onEvent = nullptr;
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav"}));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(app->MainWindow, nullptr); // freed once the handler was over
    EXPECT_EQ(Setting("Playing List"), "0");
    // Nothing writes the settings a second time.
    WritePrivateProfileString("Sonabar", "File Filter", "MARK", "SONABAR.INI");
    // Destroying the application is where a second save could still happen. It would replace MARK
    // with the real filter.
    app.reset();
    EXPECT_EQ(Setting("File Filter"), "MARK");
}

TEST_F(AutoPlayTest, ShortenedListEndsTheWaveLoop)
{
    Waves(4);
    Start();
    TakeLog();
    onEvent = [&](const std::string &e) {
        // The refill waits for the pump after chime1.wav. The loop's next index, 2, then lies past
        // the end of the empty list, so the loop must look at the current count and not one taken
        // at the start.
        if (e == "wave-start chime1.wav")
            PostMessage(window->HWindow, WM_COMMAND, CmMidi, 0); // a refill with no files
    };
    Press(IdAutoPlay);
    EXPECT_EQ(Started(), (std::vector<std::string>{"chime0.wav", "chime1.wav"}));
}

// The parameter is the number of the signal to raise.
class AutoPlayEndSignalTest : public AutoPlayTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(AutoPlayEndSignalTest, BreaksOffABlockingSongAndCloses)
{
    const std::string wave = WaveFile("first.wav", 500);
    const std::string song = MidiFile("long.mid", 40); // 20 s
    const std::string after = WaveFile("after.wav", 500);
    Start();
    TakeLog();
    onEvent = [](const std::string &e) {
        // Raised as the song starts, when the drop handler is about to block on it. GetParam is
        // static, so the lambda needs no capture.
        if (e.rfind("midi-play", 0) == 0)
            raise(GetParam());
    };
    // Time is read from the test clock, so the limit below does not depend on how fast the machine
    // is.
    const std::uint64_t start = TestClockNow();
    Drop({wave, song, after});
    onEvent = nullptr;
    EXPECT_LT(TestClockNow() - start, 5000u); // the song did not play to its end
    // after.wav is missing: the signal ends the whole drop, not just the song.
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.wav"}));
    EXPECT_EQ(app->MainWindow, nullptr);
    EXPECT_EQ(Setting("Playing List"), "0");
}

// sigabbrev_np gives "TERM" and "INT", which are valid as test name suffixes.
INSTANTIATE_TEST_SUITE_P(Signals, AutoPlayEndSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// Lists far longer than a 16-bit count: every count and index stays whole.
class LongListTest : public AutoPlayTest
{
protected:
    // Above 65535, so a count cut to 16 bits would show: 70000 would become 70000 - 65536 = 4464.
    static constexpr int Long = 70000;

    // Fills the visible list with `count` copies of one name, as a listing
    // of a huge folder would, without making the files.
    void FillWith(const std::string &name, int count)
    {
        // Clears what Start listed, so the list holds exactly count entries. One file on disk is
        // enough, as each entry names it.
        window->FileList->ClearList();
        window->FileList->AddStrings(
            std::vector<std::string>(static_cast<std::size_t>(count), name));
    }

    // The count line at the start of each sound.
    std::vector<std::string> countLines;
    void WatchCountLine()
    {
        // Takes the place of any earlier hook. A test that needs its own as well has to wrap this
        // one.
        onEvent = [this](const std::string &e) {
            if (e.rfind("wave-start", 0) == 0)
                countLines.push_back(StatusLine(5));
        };
    }
};

TEST_F(LongListTest, WaveAutoPlayFromEntryNearTheEnd)
{
    WaveFile("chime.wav", 200);
    Start();
    FillWith("chime.wav", Long);
    // Index 69998, shown as 69999 because the count line starts from 1. Only two sounds are left
    // to play.
    window->FileList->SetSelIndex(Long - 2);
    TakeLog();
    WatchCountLine();
    Press(IdAutoPlay);
    EXPECT_EQ(countLines,
              (std::vector<std::string>{"69999 of 70000 Files", "70000 of 70000 Files"}));
    EXPECT_EQ(window->FileList->GetSelIndex(), Long - 1);
    EXPECT_EQ(Text(IdCountLabel), "chime.wav");
}

TEST_F(LongListTest, DropOfManyNamesCountsThemAll)
{
    const auto waves = Waves(2);
    Start();
    // Just the first two names belong to files that were made. The rest only add to the count.
    std::vector<std::string> names(Long, dir.file("notes.txt"));
    names[0] = waves[0];
    names[1] = waves[1];
    WatchCountLine();
    // The capture copies the hook set by WatchCountLine before the assignment replaces it, so both
    // run. WatchCountLine therefore has to be called first.
    onEvent = [this, watch = onEvent](const std::string &e) {
        watch(e);
        if (e == "wave-start chime0.wav")
            CancelStatus(); // the next pass still plays its name
    };
    Drop(names);
    EXPECT_EQ(countLines, (std::vector<std::string>{"1 of 70000 Files", "2 of 70000 Files"}));
}

TEST_F(LongListTest, MidiChainMovesToTheLastEntry)
{
    MidiFile("song.mid");
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    FillWith("song.mid", Long);
    window->FileList->SetSelIndex(Long - 2);
    Press(IdAutoPlay);
    EXPECT_EQ(window->MidiChainIndex, Long - 2);
    // One song ends, and the chain must step from 69998 to 69999 without wrapping.
    Advance(2100);
    EXPECT_TRUE(window->MidiChainActive);
    EXPECT_EQ(window->MidiChainIndex, Long - 1);
    EXPECT_EQ(window->FileList->GetSelIndex(), Long - 1);
    Advance(2100); // the last entry ends the chain
    EXPECT_FALSE(window->MidiChainActive);
}

// Choosing another audio type inside the Wave loop's pumps ends the loop and
// starts nothing of that type.
struct TypeSwitch {
    const char *name;
    UINT command;
    // An event prefix in the form Started expects, with its trailing space.
    const char *mustNotStart;
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case name and not
// the bytes of the struct.
void PrintTo(const TypeSwitch &c, std::ostream *os)
{
    *os << c.name;
}

class TypeSwitchDuringWaveLoop : public AutoPlayTest,
                                 public ::testing::WithParamInterface<TypeSwitch>
{
};

TEST_P(TypeSwitchDuringWaveLoop, StartsNoChain)
{
    // There is a song, a music file and a disc besides the waves, so each type has something to
    // play and an empty log means it was not started.
    Waves(3);
    MidiFile("song.mid");
    ASSERT_TRUE(samples::WriteSilence(dir.file("piece.flac"), samples::MusicFormat(".flac"), 48000,
                                      1, 48000));
    Disc(2);
    Start();
    TakeLog();
    onEvent = [this](const std::string &e) {
        // The command waits in the queue and is handled in the pump after chime0.wav, while the
        // Wave loop is still on the stack.
        if (e == "wave-start chime0.wav")
            PostMessage(window->HWindow, WM_COMMAND, GetParam().command, 0);
    };
    Press(IdAutoPlay);
    EXPECT_EQ(Started(GetParam().mustNotStart), std::vector<std::string>{});
    EXPECT_FALSE(window->MidiChainActive);
    EXPECT_FALSE(window->MusicChainActive);
    EXPECT_FALSE(window->CdChainActive);
}

INSTANTIATE_TEST_SUITE_P(Types, TypeSwitchDuringWaveLoop,
                         ::testing::Values(TypeSwitch{"Midi", CmMidi, "midi-open "},
                                           TypeSwitch{"Cd", CmCd, "cd-play "},
                                           TypeSwitch{"Music", CmMusic, "music-open "}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
