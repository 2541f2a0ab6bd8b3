// The desktop's media controls press the main window's own controls, and
// follow what plays.
#include "app_fixture.h"

#include "mainwindow/media_control.h"

#include <algorithm>

namespace
{

using mpris::PlaybackStatus;

// Feeds play events straight to Follow and checks the whole state after each one. The serial
// counts sounds: it grows when something starts afresh and stays when a paused song or track
// resumes.
TEST(MediaControlFollow, PlayEventsMakeTheStatusAndTheEntry)
{
    // One event with its name, then what Now must hold afterwards; changed is the value Follow
    // itself must return.
    struct Step {
        const char *event;
        const char *name;
        PlaybackStatus status;
        const char *title;
        const char *path;
        unsigned serial;
        bool changed;
    };
    const PlaybackStatus S = PlaybackStatus::Stopped, P = PlaybackStatus::Playing,
                         Z = PlaybackStatus::Paused;
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    // The same word differs by kind: "wave-stop" ends a sound, while "midi-stop" pauses a song,
    // which only "midi-end" or "midi-close" then stops. An open alone changes nothing, and title
    // and path outlive the stop. A close after an end returns false, since the status is Stopped
    // already.
    const std::vector<Case> cases = {
        {"wave plays to its end",
         {{"wave-start", "/m/a.wav", P, "a.wav", "/m/a.wav", 1, true},
          {"wave-end", "/m/a.wav", S, "a.wav", "/m/a.wav", 1, true}}},
        {"a new wave cuts the playing one",
         {{"wave-start", "/m/a.wav", P, "a.wav", "/m/a.wav", 1, true},
          {"wave-stop", "/m/a.wav", S, "a.wav", "/m/a.wav", 1, true},
          {"wave-start", "/m/b.wav", P, "b.wav", "/m/b.wav", 2, true}}},
        {"a song pauses, resumes as the same sound, and closes",
         {{"midi-open", "/m/s.mid", S, "", "", 0, false},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"midi-stop", "/m/s.mid", Z, "s.mid", "/m/s.mid", 1, true},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"midi-end", "/m/s.mid", S, "s.mid", "/m/s.mid", 1, true},
          {"midi-close", "/m/s.mid", S, "s.mid", "/m/s.mid", 1, false}}},
        {"the same song played again is a new sound",
         {{"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"midi-close", "/m/s.mid", S, "s.mid", "/m/s.mid", 1, true},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 2, true}}},
        {"a track without a list is named by its number",
         {{"cd-open", "disc.cue", S, "", "", 0, false},
          {"cd-play", "track 2", P, "Track 2", "", 1, true},
          {"cd-pause", "disc.cue", Z, "Track 2", "", 1, true},
          {"cd-play", "track 2", P, "Track 2", "", 1, true},
          {"cd-end", "disc.cue", S, "Track 2", "", 1, true}}},
        {"the end of another kind of sound changes nothing",
         {{"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"wave-end", "/m/a.wav", P, "s.mid", "/m/s.mid", 1, false},
          {"cd-stop", "disc.cue", P, "s.mid", "/m/s.mid", 1, false},
          {"beep", "tone", P, "s.mid", "/m/s.mid", 1, false}}},
        {"pausing what does not play changes nothing",
         {{"midi-stop", "/m/s.mid", S, "", "", 0, false}}},
    };
    for (const Case &c : cases) {
        // A fresh control for each case starts the serial at 0 again. No window is needed, as
        // these steps only follow events and press nothing.
        TMediaControl control(nullptr);
        for (const Step &step : c.steps) {
            // Follow must run before the checks of Now below, which read the state it leaves.
            EXPECT_EQ(control.Follow(step.event, step.name), step.changed)
                << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().status, step.status) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().title, step.title) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().path, step.path) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().serial, step.serial) << c.what << ": " << step.event;
        }
    }
}

TEST(MediaControlFollow, NamesAreMadeAbsolute)
{
    EXPECT_EQ(mpris::AbsolutePath("a.wav", "/music"), "/music/a.wav");
    // A directory that already ends in "/" gets no second one.
    EXPECT_EQ(mpris::AbsolutePath("sub/a.wav", "/music/"), "/music/sub/a.wav");
    EXPECT_EQ(mpris::AbsolutePath("/x/a.wav", "/music"), "/x/a.wav");
    // With no directory to join, the name stays relative.
    EXPECT_EQ(mpris::AbsolutePath("a.wav", ""), "a.wav");
}

// Runs a real main window with a control on it. The play listener only collects events; Run hands
// them to the control later. A test therefore calls the control, then Run, and only then checks
// Starts, the status or the button's caption.
class MediaControlTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        listener = AddPlayListener([this](const char *event, const char *name) {
            // The lock lets events arrive on a thread other than the test's while Run takes the
            // list.
            std::lock_guard lock(eventsMutex);
            // The name is worked out as the event arrives, not when Run replays it, and both texts
            // are kept as strings because they must outlast this call.
            events.emplace_back(event, mpris::FollowedName(event, name));
        });
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so that events from the closing program no
        // longer reach this object, which the listener holds by pointer.
        RemovePlayListener(listener);
        AppTest::TearDown();
    }

    void StartIn(const char *filter)
    {
        // The settings must be written before Start, or the window would not open with this
        // filter.
        WriteSettings(std::string("[Sonabar]\nFile Filter=") + filter + "\n");
        Start();
        control = std::make_unique<TMediaControl>(window);
        // Drops what starting up logged, so the first Starts of a test shows only the test's own
        // sounds.
        TakeLog();
    }
    // Runs what a call posted, then lets the control follow what played.
    void Run()
    {
        // Messages go first: the events they cause must be in the list before it is taken.
        DispatchPendingMessages();
        std::vector<std::pair<std::string, std::string>> seen;
        {
            // Swapping within this short scope releases the lock before Follow runs, so an event
            // arriving meanwhile is neither blocked nor lost; it waits for the next Run.
            std::lock_guard lock(eventsMutex);
            seen.swap(events);
        }
        for (const auto &[event, name] : seen)
            control->Follow(event, name);
    }
    // Takes the log, so each call reports only the starts since the last one, and an empty result
    // means nothing new played. Resuming a song logs "midi-play" too and counts here.
    std::vector<std::string> Starts()
    {
        std::vector<std::string> out;
        // rfind from position 0 matches only at the front, which makes it a test for the prefix.
        for (const std::string &e : TakeLog())
            if (e.rfind("wave-start ", 0) == 0 || e.rfind("midi-play ", 0) == 0)
                out.push_back(e);
        return out;
    }
    std::string StopCaption() { return Text(window->StopButton->HWindow); }
    using Strings = std::vector<std::string>;

    std::unique_ptr<TMediaControl> control;
    int listener = 0;
    std::mutex eventsMutex;
    std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(MediaControlTest, PlayAndStopAreTheWindowsButtons)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    StartIn("*.WAV");
    // The second entry, so that playing the first by mistake would show.
    window->FileList->SetSelIndex(1);
    control->Play();
    Run();
    EXPECT_EQ(Starts(), Strings{"wave-start b.wav"});
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    EXPECT_EQ(control->Now().title, "b.wav");
    EXPECT_EQ(control->Now().path, dir.file("b.wav"));

    control->Stop();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    EXPECT_EQ(StopCaption(), "&Stop");

    // Play with nothing selected says so, as the button does.
    window->FileList->SetSelIndex(-1);
    std::string text;
    // The hook must be in place before Play, since the box waits for an answer; pressing OK ends
    // it and lets the test go on.
    SetModalHook([&](const ModalEvent &e) {
        text = e.text;
        PressButton(e.hwnd, IDOK);
    });
    control->Play();
    Run();
    EXPECT_EQ(text, "No file selected.");
    EXPECT_TRUE(Starts().empty());
}

// Another dialog moved the current directory: the media controls play, and
// name, the listed file, not the one of that name where the directory is.
TEST_F(MediaControlTest, PlayAndItsNameAreTheListedFile)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    testsupport::TempDir other;
    // With a b.wav in both directories a wrong lookup would still find a file to play, so only the
    // path checked at the end tells them apart.
    ASSERT_TRUE(std::filesystem::copy_file(dir.file("b.wav"), other.file("b.wav")));
    StartIn("*.WAV");
    // Moved after StartIn, when the list is already filled from the first directory.
    ASSERT_EQ(chdir(other.path().c_str()), 0);
    window->FileList->SetSelIndex(0);
    control->Next();
    Run();
    EXPECT_EQ(Starts(), Strings{"wave-start b.wav"});
    EXPECT_EQ(control->Now().title, "b.wav");
    EXPECT_EQ(control->Now().path, dir.file("b.wav"));
}

TEST_F(MediaControlTest, NextAndPreviousSelectAndPlayWithinTheList)
{
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        WaveFile(name, 3000);
    StartIn("*.WAV");
    struct Step {
        bool next;
        int selected; // afterwards
        Strings played;
    };
    // The rows build on each other: each starts from the selection the row before it left.
    const std::vector<Step> steps = {
        {true, 0, {"wave-start a.wav"}}, // nothing selected: the first
        {true, 1, {"wave-start b.wav"}},
        {true, 2, {"wave-start c.wav"}},
        {true, 2, {}}, // the last has no next
        {false, 1, {"wave-start b.wav"}},
        {false, 0, {"wave-start a.wav"}},
        {false, 0, {}}, // the first has no previous
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].next ? control->Next() : control->Previous();
        Run();
        EXPECT_EQ(window->FileList->GetSelIndex(), steps[i].selected) << "step " << i;
        // At either end the selection stays, so only the empty log shows that the entry was not
        // played again.
        EXPECT_EQ(Starts(), steps[i].played) << "step " << i;
    }
    // The window heard of the selection as of a user's: the label names it.
    EXPECT_EQ(Text(IdCountLabel), "a.wav");

    window->FileList->SetSelIndex(-1);
    control->Previous(); // nothing selected: the last
    Run();
    EXPECT_EQ(window->FileList->GetSelIndex(), 2);
    EXPECT_EQ(Starts(), Strings{"wave-start c.wav"});
}

TEST_F(MediaControlTest, PauseAndPlayPauseOnASong)
{
    MidiFile("s.mid", 8);
    StartIn("*.MID");
    window->FileList->SetSelIndex(0);
    control->PlayPause(); // nothing plays: Play
    Run();
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);

    control->Pause();
    Run();
    EXPECT_EQ(StopCaption(), "Re&sume");
    EXPECT_EQ(control->Now().status, PlaybackStatus::Paused);
    // Pause and Stop press Stop only while it reads "&Stop": no resume.
    control->Pause();
    // Both calls come before one Run; had either resumed the song, Starts below would hold a
    // "midi-play".
    control->Stop();
    Run();
    EXPECT_EQ(StopCaption(), "Re&sume");
    EXPECT_TRUE(Starts().empty());

    control->PlayPause(); // paused: Resume
    Run();
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    // The resume logged a second "midi-play", yet it is still the first sound.
    EXPECT_EQ(control->Now().serial, 1u);

    // Ending differs from pausing: the status becomes Stopped, so the next PlayPause starts the
    // song anew and the serial goes to 2.
    Advance(5000); // the song ends
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    control->PlayPause(); // over: Play again, a new sound
    Run();
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    EXPECT_EQ(control->Now().serial, 2u);
}

// A refilled list puts "&Stop" back on the button of a paused song, whose
// press still resumes it: Pause goes by what the press would do.
TEST_F(MediaControlTest, PauseNeverResumesAPausedSong)
{
    MidiFile("s.mid", 8);
    StartIn("*.MID");
    window->FileList->SetSelIndex(0);
    control->Play();
    Run();
    control->Pause();
    Run();
    ASSERT_EQ(control->Now().status, PlaybackStatus::Paused);
    // Also empties the log, so the check at the end sees only what follows the refill.
    ASSERT_EQ(Starts(), Strings{"midi-play s.mid"});
    window->FillFileList();
    // Asserted because the test rests on it: with "Re&sume" still on the button, the caption alone
    // would explain why nothing is pressed.
    ASSERT_EQ(StopCaption(), "&Stop");
    control->Pause();
    control->Stop();
    Run();
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(control->Now().status, PlaybackStatus::Paused);
}

// Tries the calls on a disabled window, then Play on the enabled one, to show that it was the
// disabling that held them back.
TEST_F(MediaControlTest, NothingIsPressedWhileTheWindowIsDisabled)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    StartIn("*.WAV");
    window->FileList->SetSelIndex(0);
    EnableWindow(window->HWindow, FALSE); // as while a modal dialog runs
    control->Play();
    control->PlayPause();
    control->Next();
    control->Previous();
    control->Quit();
    // Runs the messages while the window is still disabled, so that anything posted would act now
    // and be seen.
    Run();
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(window->FileList->GetSelIndex(), 0);
    EXPECT_TRUE(IsWindow(window->HWindow));
    EnableWindow(window->HWindow, TRUE);
    control->Play();
    Run();
    // Exactly one start: none of the refused calls was kept for later.
    EXPECT_EQ(Starts(), Strings{"wave-start a.wav"});
}

TEST_F(MediaControlTest, QuitClosesTheWindowAsItsCloseDoes)
{
    WaveFile("a.wav");
    StartIn("*.WAV");
    // Copied before the close, so that the old handle can still be asked about afterwards.
    const HWND hwnd = window->HWindow;
    control->Quit();
    Run();
    EXPECT_FALSE(IsWindow(hwnd));
    // The close ran the window's tear-down: the settings are written.
    EXPECT_EQ(Setting("File Filter"), "*.WAV");
    // Calls on a window that is gone do nothing.
    control->Play();
    control->Next();
    control->Raise();
    Run();
    EXPECT_TRUE(Starts().empty());
}

} // namespace
