// The desktop's media controls press the main window's own controls, and
// follow what plays.
#include "app_fixture.h"

#include "dialogs/status_dialog.h"
#include "mainwindow/media_control.h"

#include "platform/mmsystem/testing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace
{

using mpris::PlaybackStatus;

// Feeds sequences of play events to a control that has no window and checks what it makes of them
// after every step. What Follow returns is checked as well, since it says whether there is
// anything new to tell the desktop.
TEST(MediaControlFollow, PlayEventsMakeTheStatusAndTheEntry)
{
    // One event and the state expected after it. changed is what Follow must return: true when
    // status, title, path or serial differs from the row before, with Stopped, empty and 0 as the
    // start. serial numbers the sounds and so tells a resumed sound from one played anew.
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
    // A midi-play after midi-stop keeps serial 1, since the stop was a pause; after a midi-close,
    // or a second midi-open, it makes serial 2. For music both music-stop and music-pause pause. A
    // CD track takes its title from the event, "track 2" becoming "Track 2", and has no path.
    // Title and path stay after the end of a sound, so a stopped row still names the last one.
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
        {"a piece of music pauses as a song, stops as a pause, and ends",
         {{"music-open", "/m/p.flac", S, "", "", 0, false},
          {"music-play", "/m/p.flac", P, "p.flac", "/m/p.flac", 1, true},
          {"music-stop", "/m/p.flac", Z, "p.flac", "/m/p.flac", 1, true},
          {"music-play", "/m/p.flac", P, "p.flac", "/m/p.flac", 1, true},
          {"music-pause", "/m/p.flac", Z, "p.flac", "/m/p.flac", 1, true},
          {"midi-end", "/m/s.mid", Z, "p.flac", "/m/p.flac", 1, false},
          {"music-play", "/m/p.flac", P, "p.flac", "/m/p.flac", 1, true},
          {"music-end", "/m/p.flac", S, "p.flac", "/m/p.flac", 1, true},
          {"music-close", "/m/p.flac", S, "p.flac", "/m/p.flac", 1, false},
          {"music-play", "/m/p.flac", P, "p.flac", "/m/p.flac", 2, true}}},
        {"pausing what does not play changes nothing",
         {{"midi-stop", "/m/s.mid", S, "", "", 0, false}}},
        {"a song or a track moved while it plays stays the same sound",
         {{"midi-open", "/m/s.mid", S, "", "", 0, false},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, false},
          {"midi-close", "/m/s.mid", S, "s.mid", "/m/s.mid", 1, true},
          {"cd-open", "disc.cue", S, "s.mid", "/m/s.mid", 1, false},
          {"cd-play", "track 2", P, "Track 2", "", 2, true},
          {"cd-play", "track 2", P, "Track 2", "", 2, false}}},
        {"a song opened again is a new sound, without a close between",
         {{"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, true},
          {"midi-open", "/m/s.mid", P, "s.mid", "/m/s.mid", 1, false},
          {"midi-play", "/m/s.mid", P, "s.mid", "/m/s.mid", 2, true}}},
    };
    for (const Case &c : cases) {
        // A new control for each case: the serial counts from 0 again and no title is carried
        // over.
        TMediaControl control(nullptr);
        for (const Step &step : c.steps) {
            EXPECT_EQ(control.Follow(step.event, step.name), step.changed)
                << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().status, step.status) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().title, step.title) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().path, step.path) << c.what << ": " << step.event;
            EXPECT_EQ(control.Now().serial, step.serial) << c.what << ": " << step.event;
        }
    }
}

// A relative name is joined to the folder with a single slash, whether or not the folder ends in
// one. An absolute name ignores the folder, and with no folder known the name stays as it is.
TEST(MediaControlFollow, NamesAreMadeAbsolute)
{
    EXPECT_EQ(mpris::AbsolutePath("a.wav", "/music"), "/music/a.wav");
    EXPECT_EQ(mpris::AbsolutePath("sub/a.wav", "/music/"), "/music/sub/a.wav");
    EXPECT_EQ(mpris::AbsolutePath("/x/a.wav", "/music"), "/x/a.wav");
    EXPECT_EQ(mpris::AbsolutePath("a.wav", ""), "a.wav");
}

// Sets a TMediaControl on the window of a started application and feeds it by hand. The listener
// only stores the events, under a mutex because they may be reported on another thread; Run then
// passes them to Follow on the test's own thread. A test therefore calls Run between an action and
// a look at the status.
class MediaControlTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // FollowedName is applied while the event is being reported, not when Run gets round to
        // it. The log, which Starts reads, is separate and carries the short names.
        listener = AddPlayListener([this](const char *event, const char *name) {
            std::lock_guard lock(eventsMutex);
            events.emplace_back(event, mpris::FollowedName(event, name));
        });
    }
    void TearDown() override
    {
        // The volume outlives a single test, so it is put back to full. The listener captures this
        // fixture and has to go before the rest is torn down.
        SetVolumePercent(100);
        RemovePlayListener(listener);
        AppTest::TearDown();
    }

    // The settings come first, because Start builds the list from them. The control is made new
    // for the new window, so its status and serial begin afresh. The log is emptied last: what the
    // start itself logged must not count as something the test played.
    void StartIn(const char *filter)
    {
        WriteSettings(std::string("[Sonabar]\nFile Filter=") + filter + "\n");
        Start();
        control = std::make_unique<TMediaControl>(window);
        TakeLog();
    }
    // Runs what a call posted, then lets the control follow what played.
    void Run()
    {
        // Dispatching comes first, since the control's calls act through posted messages and their
        // events exist only after that. The events are swapped out under the lock and followed
        // outside it, so a sound that reports meanwhile is not held up; its event waits for the
        // next Run.
        DispatchPendingMessages();
        std::vector<std::pair<std::string, std::string>> seen;
        {
            std::lock_guard lock(eventsMutex);
            seen.swap(events);
        }
        for (const auto &[event, name] : seen)
            control->Follow(event, name);
    }
    // Takes the log and empties it, so a second call returns only newer starts. A song counts by
    // its midi-play and not by its midi-open, which means that a resume shows up here as well.
    std::vector<std::string> Starts()
    {
        std::vector<std::string> out;
        for (const std::string &e : TakeLog())
            if (e.rfind("wave-start ", 0) == 0 || e.rfind("midi-play ", 0) == 0 ||
                e.rfind("music-play ", 0) == 0)
                out.push_back(e);
        return out;
    }
    std::string StopCaption() { return Text(window->StopButton->HWindow); }
    using Strings = std::vector<std::string>;
    bool ChainStaysPlaying(const std::vector<std::string> &played);

    std::unique_ptr<TMediaControl> control;
    int listener = 0;
    std::mutex eventsMutex;
    // Event and followed name, oldest first; guarded by eventsMutex.
    std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(MediaControlTest, PlayAndStopAreTheWindowsButtons)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    StartIn("*.WAV");
    window->FileList->SetSelIndex(1);
    control->Play();
    Run();
    EXPECT_EQ(Starts(), Strings{"wave-start b.wav"});
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    EXPECT_EQ(control->Now().title, "b.wav");
    // The log above gives the bare name, but the desktop is told the whole path.
    EXPECT_EQ(control->Now().path, dir.file("b.wav"));

    control->Stop();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    EXPECT_EQ(StopCaption(), "&Stop");

    // With nothing selected the bus gets no box: the first entry plays.
    window->FileList->SetSelIndex(-1);
    control->Play();
    Run();
    EXPECT_EQ(Starts(), Strings{"wave-start a.wav"});
    EXPECT_EQ(window->FileList->GetSelIndex(), 0);
}

// The folder holds no sounds, so the list is empty. The calls are made in spite of the flags, as a
// client of the bus may do, and must start nothing.
TEST_F(MediaControlTest, AnEmptyListCannotPlay)
{
    StartIn("*.WAV");
    EXPECT_FALSE(control->Now().canPlay);
    EXPECT_FALSE(control->Now().canGoNext);
    EXPECT_FALSE(control->Now().canGoPrevious);
    control->Play();
    control->PlayPause();
    Run();
    EXPECT_TRUE(Starts().empty());
}

// Another dialog moved the current directory: the media controls play, and
// name, the listed file, not the one of that name where the directory is.
TEST_F(MediaControlTest, PlayAndItsNameAreTheListedFile)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    testsupport::TempDir other;
    // A copy of the same name waits in the other folder, so a lookup in the wrong place would
    // still play. Only the path tells the two apart.
    ASSERT_TRUE(std::filesystem::copy_file(dir.file("b.wav"), other.file("b.wav")));
    StartIn("*.WAV");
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
    // The steps build on one another: each starts from the selection the step before left, so
    // their order matters. An empty played means that the call must not even restart the current
    // entry.
    struct Step {
        bool next;
        int selected; // afterwards
        Strings played;
    };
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
    // Pause presses Stop only while it reads "&Stop": no resume.
    control->Pause();
    Run();
    EXPECT_EQ(StopCaption(), "Re&sume");
    EXPECT_TRUE(Starts().empty());

    // The resume logs a second midi-play for the song, yet the serial stays 1: it is the same
    // sound going on.
    control->PlayPause(); // paused: Resume
    Run();
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    EXPECT_EQ(control->Now().serial, 1u);

    // The song lasts 4 seconds, so 5000 ms run past its end from wherever it was paused. What
    // PlayPause starts after that is a new sound with serial 2.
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
    ASSERT_EQ(Starts(), Strings{"midi-play s.mid"});
    window->FillFileList();
    // Asserted, because the test has a point only while caption and state disagree. A Pause that
    // trusted the caption would press the button here and start the song again.
    ASSERT_EQ(StopCaption(), "&Stop");
    control->Pause();
    Run();
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(control->Now().status, PlaybackStatus::Paused);
}

// Stop ends a song or a track as if it had played out, playing or paused;
// the button reads "&Stop" again.
TEST_F(MediaControlTest, StopEndsASongOrATrack)
{
    // closed is the beginning of the log entry which shows that the device was closed, and not
    // merely stopped as for a pause.
    struct Case {
        const char *what;
        const char *filter;
        bool pausedFirst;
        const char *closed;
    };
    const Case cases[] = {
        {"a playing song", "*.MID", false, "midi-close"},
        {"a paused song", "*.MID", true, "midi-close"},
        {"a playing track", "*.CD", false, "cd-close"},
        {"a paused track", "*.CD", true, "cd-close"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Disc(2);
        MidiFile("s.mid", 8);
        StartIn(c.filter);
        window->FileList->SetSelIndex(0);
        control->Play();
        Run();
        ASSERT_EQ(control->Now().status, PlaybackStatus::Playing);
        if (c.pausedFirst) {
            control->Pause();
            Run();
            ASSERT_EQ(control->Now().status, PlaybackStatus::Paused);
        }
        // Drops the entries of the start and the pause, so that a close found below was caused by
        // Stop.
        TakeLog();
        control->Stop();
        Run();
        EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
        EXPECT_EQ(StopCaption(), "&Stop");
        const Strings log = TakeLog();
        EXPECT_NE(std::find_if(log.begin(), log.end(),
                               [&](const std::string &e) { return e.rfind(c.closed, 0) == 0; }),
                  log.end());
        // Longer than the song or the track lasts, so the time at which it would have ended passes
        // as well.
        Advance(5000);
        Run();
        EXPECT_TRUE(Starts().empty()); // nothing plays on
        // The next round starts another application. The old one goes first, then any device still
        // open, so that no sound or state reaches into the next case.
        app.reset();
        mciSendString("close all", nullptr, 0, 0);
    }
}

// For a Wave sound Pause is dropped and not turned into a stop: the status still has to be Playing
// after it. The sound cannot seek either, while Stop works as for the other kinds.
TEST_F(MediaControlTest, AWaveSoundCannotPause)
{
    WaveFile("a.wav", 3000);
    StartIn("*.WAV");
    EXPECT_FALSE(control->Now().canPause);
    window->FileList->SetSelIndex(0);
    control->Play();
    Run();
    control->Pause();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    EXPECT_FALSE(control->Now().canSeek);
    control->Stop();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
}

TEST_F(MediaControlTest, NextAndPreviousAreOfferedWithinTheList)
{
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        WaveFile(name, 3000);
    StartIn("*.WAV");
    struct Case {
        int selection;
        bool next, previous;
    };
    // With nothing selected both are offered, since Next then takes the first entry and Previous
    // the last. No Run is needed after a new selection: Now reads the list at the moment of the
    // call.
    for (const Case &c :
         {Case{-1, true, true}, Case{0, true, false}, Case{1, true, true}, Case{2, false, true}}) {
        window->FileList->SetSelIndex(c.selection);
        EXPECT_EQ(control->Now().canGoNext, c.next) << c.selection;
        EXPECT_EQ(control->Now().canGoPrevious, c.previous) << c.selection;
    }
}

// A chain moving on to its next song is playing all along; its end stops.
TEST_F(MediaControlTest, AChainStaysPlayingBetweenSongs)
{
    MidiFile("a.mid", 2);
    MidiFile("b.mid", 2);
    StartIn("*.MID");
    EXPECT_TRUE(ChainStaysPlaying({"midi-play a.mid", "midi-play b.mid"}));
    Close();
    // Each piece is 48000 frames at 48000 a second, so one second long. The music filter lists
    // files of several formats, and here one chain has to cross from one to another.
    for (const char *name : {"a.flac", "b.opus"})
        ASSERT_TRUE(samples::WriteSilence(
            dir.file(name), samples::MusicFormat(std::filesystem::path(name).extension()), 48000, 1,
            48000));
    StartIn("*.MP3");
    EXPECT_TRUE(ChainStaysPlaying({"music-play a.flac", "music-play b.opus"}));
}

// Auto Play's chain, followed: what it played, and playing throughout until
// its last song ends.
bool MediaControlTest::ChainStaysPlaying(const std::vector<std::string> &played)
{
    std::vector<PlaybackStatus> seen;
    Press(IdAutoPlay);
    // 40 steps of 100 ms make 4 seconds, enough for both short pieces. The small steps let the
    // messages that hand over to the next piece run close to when they fall due.
    for (int i = 0; i < 40; ++i) {
        AdvanceTestClock(100);
        DispatchPendingMessages();
        // This local vector hides the member of the same name, hence the this-> in the swap.
        std::vector<std::pair<std::string, std::string>> events;
        {
            std::lock_guard lock(eventsMutex);
            events.swap(this->events);
        }
        for (const auto &[event, name] : events) {
            control->Follow(event, name);
            // Noted after every event, even one that changes nothing, so a moment of Stopped
            // between two pieces cannot slip by.
            seen.push_back(control->Now().status);
        }
    }
    // Checked here and not through the return value: a wrong order of pieces fails the test even
    // when the status held.
    EXPECT_EQ(Starts(), played);
    if (seen.empty() || seen.back() != PlaybackStatus::Stopped)
        return false;
    seen.pop_back();
    // Cuts the statuses down to the stretch between the first Playing and the last one. Stopped,
    // Playing, Playing, Stopped, Stopped leaves two Playing and passes. Stopped, Playing, Stopped,
    // Playing, Stopped leaves a Stopped in the middle and fails. If nothing played at all, nothing
    // is left, and that fails too.
    while (!seen.empty() && seen.back() == PlaybackStatus::Stopped)
        seen.pop_back(); // the last song's end and close
    seen.erase(seen.begin(), std::find(seen.begin(), seen.end(), PlaybackStatus::Playing));
    return !seen.empty() && std::count(seen.begin(), seen.end(), PlaybackStatus::Stopped) == 0;
}

TEST_F(MediaControlTest, AnEntryKeepsItsTrackIdWhileTheListStays)
{
    WaveFile("a.wav", 3000);
    WaveFile("b.wav", 3000);
    StartIn("*.WAV");
    // Selects and plays an entry and returns the track id the control then reports. An entry
    // played while another still sounds cuts it, so the calls need no Stop between them.
    auto trackOf = [&](int entry) {
        window->FileList->SetSelIndex(entry);
        Press(IdPlay);
        Run();
        return control->Now().track;
    };
    const std::string a = trackOf(0);
    const std::string b = trackOf(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(trackOf(0), a);
    window->FillFileList(); // the same files: the same list
    EXPECT_EQ(trackOf(0), a);
    // One more file makes it another list, and with it even the first entry gets a new id.
    WaveFile("c.wav", 3000);
    window->FillFileList();
    EXPECT_NE(trackOf(0), a);
}

TEST_F(MediaControlTest, LoopAndShuffleAreTheOptionsChecks)
{
    WaveFile("a.wav");
    StartIn("*.WAV");
    int told = 0;
    // Counts how often the window says that its state changed, which is what keeps the desktop's
    // view of the checks up to date.
    window->MediaStateChanged = [&] { ++told; };
    EXPECT_EQ(control->Now().loop, mpris::LoopStatus::None);
    control->SetLoop(mpris::LoopStatus::Playlist);
    Run();
    EXPECT_TRUE(Checked(CmLoop));
    EXPECT_EQ(Setting("LOOP"), "1");
    EXPECT_EQ(control->Now().loop, mpris::LoopStatus::Playlist);
    control->SetShuffle(true);
    Run();
    EXPECT_TRUE(Checked(CmRandom));
    EXPECT_EQ(Setting("Random"), "1");
    EXPECT_TRUE(control->Now().shuffle);
    EXPECT_EQ(told, 3); // each check, and the reshuffled list
    // The menu's own change is told, and read back.
    told = 0;
    Choose(CmLoop);
    EXPECT_EQ(control->Now().loop, mpris::LoopStatus::None);
    EXPECT_EQ(told, 1);
    // Asking for what is already so changes nothing.
    control->SetShuffle(true);
    control->SetLoop(mpris::LoopStatus::None);
    Run();
    EXPECT_TRUE(Checked(CmRandom));
    EXPECT_FALSE(Checked(CmLoop));
}

TEST_F(MediaControlTest, AWaveSoundReportsItsPositionAndLength)
{
    WaveFile("a.wav", 3000);
    StartIn("*.WAV");
    window->FileList->SetSelIndex(0);
    control->Play();
    Run();
    // Lengths and positions are in microseconds, the test clock in milliseconds: a sound of 3000
    // ms has the length 3000000.
    EXPECT_EQ(control->Now().length, 3000000);
    EXPECT_EQ(control->Now().position, 0);
    Advance(1250);
    EXPECT_EQ(control->Now().position, 1250000);
    EXPECT_EQ(control->Position(), 1250000);
    // 1250 and 2000 ms make 3250, past the 3000 of the sound. Once it is over the position reads 0
    // and not the length.
    Advance(2000);
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    EXPECT_EQ(control->Position(), 0);
}

TEST_F(MediaControlTest, ASongReportsItsPositionAndSeeks)
{
    MidiFile("s.mid", 8); // 4 seconds
    StartIn("*.MID");
    window->FileList->SetSelIndex(0);
    control->Play();
    Run();
    EXPECT_EQ(control->Now().length, 4000000);
    EXPECT_TRUE(control->Now().canSeek);
    Advance(1000);
    EXPECT_EQ(control->Now().position, 1000000);
    // Seek is relative and SetPosition absolute: from 1000000, two seconds on is 3000000, while
    // the 500000 below counts from the start of the song.
    control->Seek(2000000);
    Run();
    EXPECT_EQ(control->Position(), 3000000);
    control->SetPosition(500000);
    Run();
    EXPECT_EQ(control->Position(), 500000);
    // Paused, a seek moves the song, which stays paused there; Resume plays
    // on from there.
    control->Pause();
    Run();
    // One second back from 500000 would be before the start, so the song is held at 0.
    control->Seek(-1000000);
    Run();
    EXPECT_EQ(control->Position(), 0);
    EXPECT_EQ(control->Now().status, PlaybackStatus::Paused);
    EXPECT_EQ(StopCaption(), "Re&sume");
    // Time passes while the song is paused and must not move it. After the resume one second gives
    // exactly 1000000.
    Advance(1000);
    EXPECT_EQ(control->Position(), 0);
    control->PlayPause();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    Advance(1000);
    EXPECT_EQ(control->Position(), 1000000);
    // Past its end the song ends.
    control->Seek(10000000);
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    EXPECT_EQ(control->Now().position, 0);
}

TEST_F(MediaControlTest, ATrackReportsItsPositionAndSeeks)
{
    Disc(3); // track t lasts t seconds
    StartIn("*.CD");
    window->FileList->SetSelIndex(2);
    control->Play();
    Run();
    EXPECT_EQ(control->Now().length, 3000000);
    Advance(1000);
    // The position counts from the start of the track, not of the disc: the two tracks before it
    // take 1 + 2 seconds, which must not show up here.
    EXPECT_EQ(control->Position(), 1000000);
    control->SetPosition(2000000);
    Run();
    EXPECT_EQ(control->Position(), 2000000);
    // From 2000000, another 1500 ms run past the end of the three-second track.
    Advance(1500);
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
}

TEST_F(MediaControlTest, VolumeIsTheOutputsAndKept)
{
    WaveFile("a.wav", 3000);
    StartIn("*.WAV");
    float loudest = 0;
    // The mixer hands over n frames of interleaved channels, so there are n * channels samples to
    // look at. The lambda refers to the local loudest, which is why the capture is taken out again
    // before the test returns.
    SetMixerCaptureForTest([&](const float *s, std::size_t n, int channels) {
        for (std::size_t i = 0; i < n * std::size_t(channels); ++i)
            loudest = std::max(loudest, std::abs(s[i]));
    });
    // The loudest sample of the sound's first 200 ms.
    auto peak = [&] {
        loudest = 0;
        window->FileList->SetSelIndex(0);
        control->Play();
        Run();
        Advance(200);
        control->Stop();
        Run();
        return loudest;
    };
    const float full = peak();
    EXPECT_GT(full, 0.1f);
    control->SetVolume(0.25);
    // The setting holds whole percent, so 0.25 is kept as 25. It is written at once, without a
    // Run.
    EXPECT_EQ(Setting("Volume"), "25");
    EXPECT_DOUBLE_EQ(control->Now().volume, 0.25);
    // A quarter of the full peak, give or take a hundredth of it for rounding.
    EXPECT_NEAR(peak(), full / 4, full / 100);
    control->SetVolume(0.0);
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_EQ(Setting("Volume"), "25"); // silence lasts until the player ends
    control->SetVolume(7.0);            // beyond full: full
    EXPECT_EQ(Setting("Volume"), "100");
    // NaN compares false with every limit, so holding the value between 0 and 1 would not catch it
    // by itself.
    control->SetVolume(std::nan("")); // no number: no change
    EXPECT_EQ(Setting("Volume"), "100");
    EXPECT_DOUBLE_EQ(control->Now().volume, 1.0);
    SetMixerCaptureForTest({});
}

// No start is silent by a setting: only a whole number from 1 to 100 is a
// volume.
TEST_F(MediaControlTest, AKeptVolumeIsAWholeNumberFromOneToAHundred)
{
    // Read straight from the settings file by KeptVolumePercent; no window is started for these
    // cases.
    struct Case {
        const char *line; // in the settings; null: none
        int percent;
    };
    // Whatever is not a plain whole number in the range gives 100, not the nearest valid value: 0
    // becomes 100 and not 1. A sign, a unit, a fraction, an exponent or a hex prefix each spoil
    // it, while blanks around the number and leading zeros do not. The number of twenty nines does
    // not fit in 64 bits and must not wrap round to something valid.
    const Case cases[] = {
        {nullptr, 100},      {"Volume=", 100},    {"Volume=abc", 100},
        {"Volume=+30", 100}, {"Volume=-5", 100},  {"Volume=1e9", 100},
        {"Volume=0", 100},   {"Volume=101", 100}, {"Volume=99999999999999999999", 100},
        {"Volume=30%", 100}, {"Volume=2.5", 100}, {"Volume=0x20", 100},
        {"Volume=1", 1},     {"Volume=30", 30},   {"Volume=100", 100},
        {"Volume= 42 ", 42}, {"Volume=007", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "none");
        WriteSettings(std::string("[Sonabar]\n") + (c.line ? c.line : "") + "\n");
        EXPECT_EQ(KeptVolumePercent(), c.percent);
    }
}

// OpenFile answers whether it could play the file, and the log is read right after it, without a
// Run. The filter stays at Wave files throughout, so what may be opened does not depend on what
// the window lists.
TEST_F(MediaControlTest, OpenFilePlaysWaveMidiAndMusicFilesOnly)
{
    const std::string wave = WaveFile("a.wav", 3000);
    const std::string song = MidiFile("s.mid", 4);
    const std::string piece = dir.file("p.flac");
    ASSERT_TRUE(samples::WriteSilence(piece, samples::MusicFormat(".flac"), 48000, 1, 96000));
    ASSERT_TRUE(samples::WriteBytes(dir.file("n.txt"), "text"));
    ASSERT_TRUE(samples::WriteBytes(dir.file("bad.mp3"), "no music"));
    StartIn("*.WAV");
    EXPECT_TRUE(control->OpenFile(wave));
    EXPECT_EQ(Starts(), Strings{"wave-start a.wav"});
    EXPECT_TRUE(control->OpenFile(song));
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    // A song opened so cuts either chain of songs.
    window->MusicChainActive = true;
    EXPECT_TRUE(control->OpenFile(piece));
    EXPECT_EQ(Starts(), Strings{"music-play p.flac"});
    EXPECT_FALSE(window->MusicChainActive);
    // The ending is that of a music file, so only the contents can give it away.
    EXPECT_FALSE(control->OpenFile(dir.file("bad.mp3"))); // no box
    window->MidiChainActive = true;
    EXPECT_TRUE(control->OpenFile(song));
    EXPECT_FALSE(window->MidiChainActive);
    EXPECT_EQ(Starts(), Strings{"midi-play s.mid"});
    EXPECT_FALSE(control->OpenFile(dir.file("n.txt")));
    EXPECT_FALSE(control->OpenFile(dir.file("missing.wav")));
    // The log was last emptied after the song, so this covers both refused files above.
    EXPECT_TRUE(Starts().empty());
}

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
    // Empties the queue while the window is still disabled, so that no call can be left over and
    // act once it is enabled again. The single start at the end of the test shows that the earlier
    // calls were dropped.
    Run();
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(window->FileList->GetSelIndex(), 0);
    EXPECT_TRUE(IsWindow(window->HWindow));
    EnableWindow(window->HWindow, TRUE);
    control->Play();
    Run();
    EXPECT_EQ(Starts(), Strings{"wave-start a.wav"});
}

TEST_F(MediaControlTest, QuitClosesTheWindowAsItsCloseDoes)
{
    WaveFile("a.wav");
    StartIn("*.WAV");
    // Kept in a local, because the window object must not be read after it has closed.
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

// Seeks at the edges of what a position holds are defined: before the start
// is the start, at or past the end ends the song or the track as Stop does,
// and a position outside it is no position.
TEST_F(MediaControlTest, SeeksAtTheEdgesOfAPositionAreDefined)
{
    const PlaybackStatus S = PlaybackStatus::Stopped, P = PlaybackStatus::Playing;
    // value goes to Seek as a distance or to SetPosition as a place, depending on seek. A position
    // of -1 skips that check.
    struct Case {
        const char *what;
        const char *filter;
        bool seek; // else SetPosition
        long long value;
        PlaybackStatus status; // afterwards
        long long position;    // afterwards; -1: not looked at
    };
    // Each case begins at 500000 in a song of 4000000 or a track of 3000000. A seek of 3500000
    // lands exactly on the end and ends the song; -250000 gives 250000. LLONG_MAX added to the
    // position would overflow, so it has to be caught before the sum is made. Seek holds a target
    // before the start at 0, while SetPosition ignores a place outside the sound and leaves it at
    // 500000; the end itself is still inside.
    const Case cases[] = {
        {"the farthest seek ends the song", "*.MID", true, LLONG_MAX, S, 0},
        {"the farthest seek ends the track", "*.CD", true, LLONG_MAX, S, 0},
        {"a seek to the end ends the song", "*.MID", true, 3500000, S, 0},
        {"the farthest seek back is the start", "*.MID", true, LLONG_MIN, P, 0},
        {"the farthest seek back on a track is its start", "*.CD", true, LLONG_MIN, P, 0},
        {"a seek back", "*.MID", true, -250000, P, 250000},
        {"no position before the start", "*.MID", false, LLONG_MIN, P, 500000},
        {"no position just before the start", "*.MID", false, -1, P, 500000},
        {"no position past the end", "*.MID", false, LLONG_MAX, P, 500000},
        {"no position past a track's end", "*.CD", false, LLONG_MAX, P, -1},
        {"the end ends the song", "*.MID", false, 4000000, S, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Disc(3);
        MidiFile("s.mid", 8); // 4 seconds
        StartIn(c.filter);
        // The std::string makes this a comparison of the text and not of two pointers. Entry 2 is
        // the track of three seconds.
        window->FileList->SetSelIndex(c.filter == std::string("*.CD") ? 2 : 0);
        control->Play();
        Run();
        Advance(500);
        ASSERT_EQ(control->Now().status, P);
        c.seek ? control->Seek(c.value) : control->SetPosition(c.value);
        Run();
        EXPECT_EQ(control->Now().status, c.status);
        if (c.position >= 0) {
            EXPECT_EQ(control->Position(), c.position);
        }
        EXPECT_EQ(StopCaption(), "&Stop");
        app.reset();
        mciSendString("close all", nullptr, 0, 0);
    }
}

// Play on what plays changes nothing; on what is paused it resumes, where
// the sound was.
TEST_F(MediaControlTest, PlayOnWhatPlaysChangesNothing)
{
    // pauses is false for the Wave sound, which cannot pause and so skips the second half.
    struct Case {
        const char *filter;
        int entry;
        bool pauses;
    };
    for (const Case &c : {Case{"*.WAV", 0, false}, Case{"*.MID", 0, true}, Case{"*.CD", 2, true}}) {
        SCOPED_TRACE(c.filter);
        Disc(3);
        WaveFile("a.wav", 3000);
        MidiFile("s.mid", 8);
        StartIn(c.filter);
        window->FileList->SetSelIndex(c.entry);
        control->Play();
        Run();
        Advance(1000);
        // Emptied, so that the second Play must log nothing at all. A press of the Play button
        // would have started the sound over.
        TakeLog();
        control->Play();
        Run();
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_EQ(control->Position(), 1000000);
        EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
        if (c.pauses) {
            control->Pause();
            Run();
            // This half second of pause must not count: 1000 ms before it and 1000 ms after the
            // resume make the 2000000 below.
            Advance(500);
            control->Play();
            Run();
            EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
            EXPECT_EQ(StopCaption(), "&Stop");
            EXPECT_EQ(control->Now().serial, 1u);
            Advance(1000);
            EXPECT_EQ(control->Position(), 2000000);
        }
        app.reset();
        mciSendString("close all", nullptr, 0, 0);
    }
}

// Paused, a track moves where it is asked to and stays paused; Resume plays
// it on from there to its end.
TEST_F(MediaControlTest, APausedTrackSeeksAndStaysPaused)
{
    Disc(3); // track t lasts t seconds
    StartIn("*.CD");
    window->FileList->SetSelIndex(2);
    control->Play();
    Run();
    Advance(1000);
    control->Pause();
    Run();
    ASSERT_EQ(control->Now().status, PlaybackStatus::Paused);
    EXPECT_TRUE(control->Now().canSeek);
    control->SetPosition(2000000);
    Run();
    EXPECT_EQ(control->Position(), 2000000);
    EXPECT_EQ(control->Now().status, PlaybackStatus::Paused);
    EXPECT_EQ(StopCaption(), "Re&sume");
    Advance(500);
    EXPECT_EQ(control->Position(), 2000000);
    control->PlayPause();
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    // From 2000000 on, 400 ms give 2400000, and 700 more would be 3100000, past the end of the
    // track at 3000000. That the track ends shows that the resume kept its end as well as its
    // place.
    Advance(400);
    EXPECT_EQ(control->Position(), 2400000);
    Advance(700);
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
}

// A song opened over the bus while the window lists Wave files seeks, as
// CanSeek says, and stays the same sound while it moves.
TEST_F(MediaControlTest, ASongOpenedInAWaveListSeeks)
{
    WaveFile("a.wav");
    const std::string song = MidiFile("s.mid", 8); // 4 seconds
    StartIn("*.WAV");
    ASSERT_TRUE(control->OpenFile(song));
    Run();
    EXPECT_TRUE(control->Now().canSeek);
    // Moving a song may log another midi-play, which must not pass for a new sound: the id has to
    // be the same after both moves.
    const std::string track = control->Now().track;
    Advance(500);
    // 500000 and one second more make 1500000.
    control->Seek(1000000);
    Run();
    EXPECT_EQ(control->Position(), 1500000);
    control->SetPosition(250000);
    Run();
    EXPECT_EQ(control->Position(), 250000);
    EXPECT_EQ(control->Now().status, PlaybackStatus::Playing);
    EXPECT_EQ(control->Now().track, track);
    control->Seek(LLONG_MAX);
    Run();
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    // With the song over, the list of Wave files decides again, and these cannot seek.
    EXPECT_FALSE(control->Now().canSeek);
}

// After a Wave Auto Play has played its last sound and its dialog has gone,
// nothing plays: the desktop is told Stopped.
TEST_F(MediaControlTest, AWaveAutoPlayEndsStopped)
{
    WaveFile("a.wav", 500);
    WaveFile("b.wav", 500);
    StartIn("*.WAV");
    // What the desktop would have been told, in order. Both the relay and the window's own call
    // add to it, and the last entry has to be Stopped whichever of them brought it.
    std::vector<PlaybackStatus> told;
    // As the application object follows what plays: on the main thread, from
    // its event loop, and whenever the window says its state changed.
    const int relay =
        AddMainThreadPlayListener([&](const std::string &event, const std::string &name) {
            if (control->Follow(event, name))
                told.push_back(control->Now().status);
        });
    window->MediaStateChanged = [&] { told.push_back(control->Now().status); };
    Press(IdAutoPlay);
    DispatchPendingMessages();
    // The relay refers to locals of this test, so it is removed as soon as the chain has run.
    RemoveMainThreadPlayListener(relay);
    EXPECT_EQ(Starts(), (Strings{"wave-start a.wav", "wave-start b.wav"}));
    ASSERT_FALSE(IsWindowVisible(window->StatusDlg->HWindow));
    EXPECT_EQ(control->Now().status, PlaybackStatus::Stopped);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), PlaybackStatus::Stopped);
    std::lock_guard lock(eventsMutex);
    events.clear(); // followed above
}

// No call of the media controls ever opens a box (any box fails the test):
// one that cannot act does nothing.
TEST_F(MediaControlTest, NoCallOpensABox)
{
    // selection is the entry selected before the call. There is no expected result, because a box
    // is what fails the test.
    struct Case {
        const char *what;
        const char *filter;
        int selection;
        std::function<void(TMediaControl &)> call;
    };
    // The pairs of calls come without a Run between them, so the second meets the list as the
    // refill leaves it. Entry 1 is the broken file in both lists: Next reaches it from 0, and
    // Previous from 2 in the list of songs.
    const Case cases[] = {
        {"Play right after Shuffle has refilled the list", "*.WAV", 0,
         [](TMediaControl &c) {
             c.SetShuffle(true);
             c.Play();
         }},
        {"Next right after Shuffle has refilled the list", "*.WAV", 0,
         [](TMediaControl &c) {
             c.SetShuffle(true);
             c.Next();
         }},
        {"Play on a file that is no sound", "*.WAV", 1, [](TMediaControl &c) { c.Play(); }},
        {"Next onto a file that is no sound", "*.WAV", 0, [](TMediaControl &c) { c.Next(); }},
        {"PlayPause on a file that is no sound", "*.WAV", 1,
         [](TMediaControl &c) { c.PlayPause(); }},
        {"Play on a song that is no song", "*.MID", 1, [](TMediaControl &c) { c.Play(); }},
        {"Previous onto a song that is no song", "*.MID", 2,
         [](TMediaControl &c) { c.Previous(); }},
        {"OpenFile on a file that is no sound", "*.WAV", 0,
         [](TMediaControl &c) { EXPECT_FALSE(c.OpenFile("b.wav")); }},
        {"OpenFile on a song that is no song", "*.WAV", 0,
         [](TMediaControl &c) { EXPECT_FALSE(c.OpenFile("b.mid")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WaveFile("a.wav", 3000);
        // Begins with the right four letters and then holds nothing usable, as does the song
        // below, so a look at the name or the first bytes alone would take it for a sound.
        ASSERT_TRUE(samples::WriteBytes(dir.file("b.wav"), "RIFF, but no sound"));
        MidiFile("a.mid");
        ASSERT_TRUE(samples::WriteBytes(dir.file("b.mid"), "MThd, but no song"));
        MidiFile("c.mid");
        StartIn(c.filter);
        window->FileList->SetSelIndex(c.selection);
        c.call(*control);
        Run();
        app.reset();
        mciSendString("close all", nullptr, 0, 0);
    }

    // A play list gone from its folder: Shuffle would reread it.
    const std::string list = dir.file("gone.lst");
    testsupport::WriteFile(list, "a.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    // Built by hand and not by StartIn, which would write settings with a filter over those of the
    // play list.
    control = std::make_unique<TMediaControl>(window);
    // Removed only after the start has loaded it, so it is the rereading that finds no file.
    ASSERT_TRUE(std::filesystem::remove(list));
    control->SetShuffle(true);
    Run();
}

} // namespace
