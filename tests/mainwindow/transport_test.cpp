// Play, Stop / Pause / Resume, the list's notifications and the chains that
// ends of play move on.
#include "app_fixture.h"
#include "mainwindow/player.h"

#include <algorithm>

namespace
{

// Plays songs, wave sounds and CD tracks through the main window's buttons and list, and checks
// what happens when they are stopped, resumed, refused or run to their end. Time moves only when a
// test calls Advance, so ends of play come at known moments and the tests can look just before and
// just after them. Results are read from the Stop button, the window's chain and CD fields, and
// the fixture's event log. Reading the log also empties it, so a test discards earlier events
// before the step it measures.
class TransportTest : public AppTest
{
protected:
    // Starts in a folder of three two-second songs, MIDI type.
    void StartWithSongs(int count = 3, const char *extra = "")
    {
        // The number in the name keeps the list in creation order: row 1 is song1.mid, which lets
        // tests use row numbers and names interchangeably.
        for (int i = 0; i < count; ++i)
            MidiFile("song" + std::to_string(i) + ".mid");
        // The extra text follows the section's own lines, so a test can pass a key such as
        // "LOOP=1\n" without a section header.
        WriteSettings(std::string("[Sonabar]\nFile Filter=*.MID\n") + extra);
        Start();
        TakeLog();
    }
    // Starts a notification chain at entry `index`, as Auto Play does.
    void StartMidiChain(int index)
    {
        window->FileList->SetSelIndex(index);
        window->FileList->GetSelString(window->CurrentFile, PATHBUFSIZE - 1);
        // The chain's position and flag are set before play starts, because the end of this song
        // is what moves the chain on from that position.
        window->MidiChainIndex = index;
        window->MidiChainActive = true;
        window->PlayMidi(window->CurrentFile);
    }
    std::vector<std::string> Opened()
    {
        // Taking the log drops the other events too, so a second call reports only songs opened
        // since the first. The prefix "midi-open " is 10 characters long, so "midi-open song1.mid"
        // gives "song1.mid".
        std::vector<std::string> out;
        for (const std::string &e : TakeLog())
            if (e.rfind("midi-open ", 0) == 0)
                out.push_back(e.substr(10));
        return out;
    }
    std::string StopCaption() { return Text(window->StopButton->HWindow); }
};

TEST_F(TransportTest, PlayWithNothingSelectedSaysSo)
{
    StartWithSongs();
    std::string text;
    // The hook must be in place before the press: the box is modal, and the hook both reads it and
    // closes it.
    SetModalHook([&](const ModalEvent &e) {
        text = e.text;
        PressButton(e.hwnd, IDOK);
    });
    Press(IdPlay);
    EXPECT_EQ(text, "No file selected.");
}

TEST_F(TransportTest, DoubleClickPlaysAndTheEndClosesTheSong)
{
    StartWithSongs();
    DoubleClick(1);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song1.mid"}));
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    // 100 ms more than the song's two seconds, enough for its end to be reached and handled.
    Advance(2100);
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
    EXPECT_EQ(Text(IdCountLabel), "song1.mid");
    // The song is closed: "Stop Song" has nothing to stop.
    EXPECT_NE(mciSendString("stop song", nullptr, 0, 0), 0u);
}

TEST_F(TransportTest, SelectionShowsTheName)
{
    StartWithSongs();
    UserSelectListEntry(window->FileList->HWindow, 2);
    DispatchPendingMessages();
    EXPECT_EQ(Text(IdCountLabel), "song2.mid");
    EXPECT_TRUE(TakeLog().empty()); // selecting plays nothing
}

TEST_F(TransportTest, StopThenResumePlaysOnFromWhereItStopped)
{
    StartWithSongs();
    DoubleClick(0);
    Advance(500);
    Press(IdStop);
    EXPECT_EQ(StopCaption(), "Re&sume");
    EXPECT_FALSE(window->StopArmed);
    Advance(10000); // stopped: no end comes
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    Press(IdStop);
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_TRUE(window->StopArmed);
    // 1.5 s of the song were left.
    Advance(1400);
    // 500 ms were played before the stop, so 1400 ms more makes 1900 and the song still plays; the
    // next 200 ms pass the 2000 ms mark.
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    Advance(200);
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
}

TEST_F(TransportTest, StopOnAWaveSoundKeepsTheStopCaption)
{
    WaveFile("chime.wav", 3000);
    Start();
    TakeLog();
    window->FileList->SetSelIndex(0);
    Press(IdPlay);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"wave-start chime.wav"}));
    Press(IdStop);
    // Searched rather than compared whole, so other events logged by the stop do not matter. A
    // wave sound ends here instead of pausing, hence no Resume caption below.
    const auto events = TakeLog();
    EXPECT_NE(std::find(events.begin(), events.end(), "wave-stop chime.wav"), events.end());
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_TRUE(window->StopArmed);
}

TEST_F(TransportTest, UnplayableWaveSaysSo)
{
    testsupport::WriteFile(dir.file("broken.wav"), "not a sound at all");
    Start();
    window->FileList->SetSelIndex(0);
    std::string text;
    SetModalHook([&](const ModalEvent &e) {
        text = e.text;
        PressButton(e.hwnd, IDOK);
    });
    Press(IdPlay);
    EXPECT_EQ(text, "Cannot play this file.");
}

// Play on a song the device refuses shows the device's text: a well-formed
// song it cannot play is not called damaged.
TEST_F(TransportTest, RefusedSongsSayWhy)
{
    const auto notes = std::vector<samples::Note>{{0, 96, 60, 100}};
    const std::string cannotPlay = "The MIDI device cannot play this song: it is timed in SMPTE "
                                   "frames, or it has more than 128 tracks.";
    const std::string damaged =
        "This file is not a MIDI song, or it is damaged and cannot be played.";
    // The names sort in the order of this table, so list row i is cases[i]. The first two are
    // timed in SMPTE frames, and the third has at least 129 tracks, one more than the limit the
    // message names.
    const struct {
        const char *name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a.mid", samples::MakeMidi(0xE750, {}, notes), cannotPlay},
        {"b.mid", samples::MakeMidi(0xE250, {}, notes), cannotPlay},
        {"c.mid", samples::WithEmptyTracks(samples::MakeMidi(96, {}, notes), 129), cannotPlay},
        {"d.mid", samples::MakeMidi(96, {{0, 0}}, notes), damaged},
        {"e.mid", std::string(300, 'x'), damaged},
    };
    for (const auto &c : cases)
        ASSERT_TRUE(samples::WriteBytes(dir.file(c.name), c.bytes));
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string text;
        SetModalHook([&](const ModalEvent &e) {
            text = e.text;
            PressButton(e.hwnd, IDOK);
        });
        window->FileList->SetSelIndex(i);
        Press(IdPlay);
        EXPECT_EQ(text, cases[i].text);
    }
}

TEST_F(TransportTest, CdResumeOnTheLastTrackPlaysOnToTheEndOfTheDisc)
{
    Disc(3);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    window->FileList->SetSelIndex(2);
    Press(IdPlay);
    // The end of play is given as the track after the selected one: row 2 is track 3, so it plays
    // up to track 4, which a disc of three lacks.
    EXPECT_EQ(window->CdToTrack, 4);
    Advance(1000);
    Press(IdStop); // pause
    EXPECT_EQ(StopCaption(), "Re&sume");
    TakeLog();
    // "to 4" lies past the last track and is refused; the resume is tried
    // again without an end.
    Press(IdStop);
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_EQ(LastMciError, 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"cd-play track 3"}));
    Advance(2100);                     // the two seconds left of track 3
    EXPECT_EQ(window->CdDeviceId, 0u); // its end of play closed the device
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
}

// A data track plays nothing, and says why with the device's own text; the
// disc's other failures stay silent.
TEST_F(TransportTest, PlayOnADataTrackSaysSo)
{
    const std::string cue = Disc(3);
    std::string sheet = testsupport::ReadFile(cue);
    // 14 is the length of "TRACK 02 AUDIO", so just that text is exchanged. The sheet is rewritten
    // before Start, so the window first meets the disc with track 2 as data.
    sheet.replace(sheet.find("TRACK 02 AUDIO"), 14, "TRACK 02 MODE1/2352");
    testsupport::WriteFile(cue, sheet);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    char expected[256];
    // The expected text is asked of the device layer, so the test holds whatever its wording.
    mciGetErrorString(MCIERR_CDA_DATA_TRACK, expected, sizeof expected);
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Play");
        std::vector<std::string> texts;
        SetModalHook([&](const ModalEvent &e) {
            texts.push_back(e.text);
            PressButton(e.hwnd, IDOK);
        });
        window->FileList->SetSelIndex(1);
        if (doubleClick)
            DoubleClick(1);
        else
            Press(IdPlay);
        // Comparing the whole list also proves that the box came once, not twice.
        EXPECT_EQ(texts, (std::vector<std::string>{expected}));
        EXPECT_EQ(window->CdDeviceId, 0u);
        // An audio track still plays without a word.
        texts.clear();
        DoubleClick(2);
        EXPECT_TRUE(texts.empty());
        EXPECT_NE(window->CdDeviceId, 0u);
        // Closes track 3's device, so that the next pass finds a zero id only if the data track
        // itself left nothing open.
        window->CloseCdDevice();
    }
}

TEST_F(TransportTest, CdTrackPlaysToItsEndAndClosesTheDevice)
{
    Disc(3);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    DoubleClick(1); // track 2 lasts 2 s
    EXPECT_NE(window->CdDeviceId, 0u);
    Advance(1500);
    Press(IdStop);
    Press(IdStop); // resume to the start of track 3
    // 1500 ms before the pause and 600 after it make 2100, just past the track's 2000; no time
    // passes between the two presses.
    Advance(600);
    EXPECT_EQ(window->CdDeviceId, 0u); // closed, and forgotten
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
}

TEST_F(TransportTest, PlayWhileATrackPlaysStartsTheSelectedTrack)
{
    Disc(3);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    window->FileList->SetSelIndex(0);
    Press(IdPlay);
    window->FileList->SetSelIndex(2);
    // Drops the first track's start, so the cd-play found below can come only from the second
    // press.
    TakeLog();
    Press(IdPlay);
    EXPECT_EQ(window->CdToTrack, 4);
    const auto events = TakeLog();
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string &e) { return e.rfind("cd-play", 0) == 0; }),
              events.end());
}

TEST_F(TransportTest, NotificationThatIsNotSuccessfulMovesNothing)
{
    StartWithSongs();
    StartMidiChain(0);
    // Drops song0's own opening; if the aborted notification moved the chain, song1.mid would be
    // the one opening in the log.
    TakeLog();
    PostMessage(window->HWindow, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, MAKELPARAM(77, 0));
    DispatchPendingMessages();
    EXPECT_EQ(window->MidiChainIndex, 0);
    EXPECT_TRUE(window->MidiChainActive);
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
}

TEST_F(TransportTest, ChainWithoutLoopEndsOnTheLastEntry)
{
    StartWithSongs();
    StartMidiChain(1);
    // One Advance for each song: the first end moves the chain from row 1 to row 2, the second
    // finds no further row and ends it.
    Advance(2100);
    Advance(2100);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song1.mid", "song2.mid"}));
    EXPECT_FALSE(window->MidiChainActive);
    EXPECT_EQ(window->FileList->GetSelIndex(), 2);
}

TEST_F(TransportTest, ChainWithLoopWraps)
{
    StartWithSongs(3, "LOOP=1\n");
    StartMidiChain(1);
    // Four ends after the first opening make five openings, with the wrap from row 2 to row 0
    // after the second. The fifth song is still playing, so the chain stays active.
    for (int i = 0; i < 4; ++i)
        Advance(2100);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song1.mid", "song2.mid", "song0.mid",
                                                  "song1.mid", "song2.mid"}));
    EXPECT_TRUE(window->MidiChainActive);
}

TEST_F(TransportTest, OneEntryChainWithLoopRepeats)
{
    StartWithSongs(1, "LOOP=1\n");
    StartMidiChain(0);
    // With a single row the next position wraps from 0 to 0, so the same song is closed and opened
    // again.
    Advance(2100);
    Advance(2100);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song0.mid", "song0.mid", "song0.mid"}));
}

TEST_F(TransportTest, ChainOverAShortenedListEndsInsteadOfReplaying)
{
    StartWithSongs(3);
    StartMidiChain(2);
    // Deleted from the end, so that row 1 is still song1 when its turn comes. Only song0 is left
    // while the chain stands at row 2, outside the list.
    window->FileList->DeleteString(2);
    window->FileList->DeleteString(1);
    Advance(2100);
    // Time for another whole song, which would show up in the log if the chain had started one.
    Advance(2100);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song2.mid"}));
    EXPECT_FALSE(window->MidiChainActive);
}

TEST_F(TransportTest, DoubleClickCutsARunningChain)
{
    StartWithSongs();
    StartMidiChain(0);
    DoubleClick(2);
    EXPECT_FALSE(window->MidiChainActive);
    // Past the end of song2. A chain still running from row 0 would open song1 at this point.
    Advance(2100);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"song0.mid", "song2.mid"}));
}

} // namespace
