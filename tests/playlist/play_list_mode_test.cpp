// Play-list mode of the main list: loading at start-up and on Random, the
// type a list gives, a missing list, and the Change Directory button.
#include "play_list_fixture.h"

#include <filesystem>

namespace
{

// One play list and the state expected after start-up with it. The four flags are the expected
// check marks of the type commands, kept apart from filter because the two can disagree: a list
// ending in .rmi changes FileFilter but leaves the Wave mark.
struct TypeCase {
    const char *name;
    // The raw content of the list file, line ends included, so a row can test CR LF, a lone LF, a
    // missing last line end or an empty file.
    std::string bytes;
    // The type in the settings before the list is read. It shows through where the last entry sets
    // no mark, or where there is no entry at all.
    const char *startFilter;
    const char *filter; // FileFilter afterwards
    bool wave, midi, cd;
    // Blank lines count as entries: "/a/one.mid\r\n\r\n" gives 2.
    int count;
    // The default lets the rows that expect no music mark leave this out.
    bool music = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypeCase. Failures then print the case name in place of the struct's bytes.
void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ListTypeTest : public PlayListTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(ListTypeTest, TheLastEntryGivesTheType)
{
    const TypeCase &c = GetParam();
    const std::string list = ListFile("mix.lst", c.bytes);
    // Start reads these settings, so they and the list file have to be written first.
    WriteSettings(std::string("[Sonabar]\nFile Filter=") + c.startFilter +
                  "\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    EXPECT_TRUE(PlayingList);
    EXPECT_STREQ(FileFilter, c.filter);
    EXPECT_EQ(Checked(CmWave), c.wave);
    EXPECT_EQ(Checked(CmMidi), c.midi);
    EXPECT_EQ(Checked(CmCd), c.cd);
    EXPECT_EQ(Checked(CmMusic), c.music);
    EXPECT_EQ(Text(IdDirLabel), list);
    EXPECT_EQ(Text(IdCountLabel), std::to_string(c.count) + " Files");
    EXPECT_EQ(window->FileList->GetCount(), c.count);
}

// The filter is "*" plus the last entry's extension in its own case: "/a/two.MID" gives "*.MID",
// "/a/two.mid" gives "*.mid". Earlier entries have no say, as WaveThenMidi and MidiThenWave show.
// Music is the exception, where .flac, .opus, .Oga and .mp3 all give "*.MP3". The case names
// become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTypeTest,
    ::testing::Values(TypeCase{"WaveThenMidi", "/a/one.wav\r\n/a/two.MID\r\n", "*.WAV", "*.MID",
                               false, true, false, 2},
                      TypeCase{"MidiThenWave", "/a/two.mid\r\n/a/one.WAV\r\n", "*.MID", "*.WAV",
                               true, false, false, 2},
                      TypeCase{"LowerCaseKeepsItsCase", "/a/one.wav\r\n/a/two.mid", "*.WAV",
                               "*.mid", false, true, false, 2},
                      TypeCase{"RmiChangesNoMark", "/a/one.wav\r\n/a/two.rmi\r\n", "*.WAV", "*.rmi",
                               true, false, false, 2},
                      TypeCase{"BlankLastEntryChangesNoMark", "/a/one.mid\r\n\r\n", "*.WAV", "*",
                               true, false, false, 2},
                      TypeCase{"EmptyListKeepsTheType", "", "*.MID", "*.MID", false, true, false,
                               0},
                      TypeCase{"LoneLfEndsALine", "/a/one.wav\n/a/two.mid\n", "*.WAV", "*.mid",
                               false, true, false, 2},
                      // Every music extension gives the music type, whose key
                      // FileFilter can hold.
                      TypeCase{"FlacGivesMusic", "/a/two.mid\r\n/a/one.flac\r\n", "*.MID", "*.MP3",
                               false, false, false, 2, true},
                      TypeCase{"OpusGivesMusic", "/a/one.opus\r\n", "*.WAV", "*.MP3", false, false,
                               false, 1, true},
                      TypeCase{"OgaGivesMusic", "/a/one.wav\r\n/a/one.Oga\r\n", "*.MP3", "*.MP3",
                               false, false, false, 2, true},
                      TypeCase{"Mp3GivesMusic", "/a/one.wav\r\n/a/one.mp3\r\n", "*.WAV", "*.MP3",
                               false, false, false, 2, true},
                      TypeCase{"MidiAfterMusic", "/a/one.ogg\r\n/a/two.mid\r\n", "*.MP3", "*.mid",
                               false, true, false, 2, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlayListTest, SavedListComesBackInFileOrderAndIsWrittenAgainAtClose)
{
    // A file in the folder that must not show up: if the folder were listed in place of the play
    // list, chime.wav would be among the entries. The list itself is out of alphabetical order, so
    // sorting would show as well.
    WaveFile("chime.wav");
    const std::string list = ListFile("set.lst", "/m/b.wav\r\n/m/a.wav\r\n/m/c.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/m/b.wav", "/m/a.wav", "/m/c.wav"}));
    Close();
    EXPECT_EQ(Setting("Playing List"), "1");
    EXPECT_EQ(Setting("Play List"), list);
}

TEST_F(PlayListTest, RandomPutsEveryEntryInOnceDuplicatesIncluded)
{
    // b.wav is there three times, so a shuffle that drops or merges equal entries gives a
    // different result.
    const std::vector<std::string> entries = {"/m/b.wav", "/m/a.wav", "/m/b.wav",
                                              "/m/c.wav", "/m/d.wav", "/m/b.wav"};
    std::string bytes;
    for (const auto &e : entries)
        bytes += e + "\r\n";
    const std::string list = ListFile("set.lst", bytes);
    WriteSettings("[Sonabar]\nRandom=1\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    std::vector<std::string> got = Entries();
    // Sorting both sides takes the random order out of the comparison but still counts duplicates.
    std::vector<std::string> expected = entries;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // No entry may stay behind in the hidden list once the shuffle is done.
    EXPECT_EQ(window->HiddenList->GetCount(), 0);
    EXPECT_STREQ(FileFilter, "*.wav");

    // The Random toggle reloads the list in file order.
    Choose(CmRandom);
    // The settings started with Random=1, so this one choice turns it off.
    EXPECT_EQ(Entries(), entries);
}

// Large enough that only a linear draw keeps the suite quick; the benchmark
// times it, this checks what it gives, on the shown window.
TEST_F(PlayListTest, RandomOnALongListPutsEveryEntryInOnce)
{
    std::vector<std::string> entries;
    // 7919 shares no factor with 20000, so each number from 0 to 19999 comes up once, in scattered
    // order: 0, 7919, 15838, then 23757 % 20000 = 3757. The largest product, about 158 million,
    // still fits an int. Odd and even entries differ in the case of the extension.
    for (int i = 0; i < 20000; ++i)
        entries.push_back("/m/" + std::to_string(i * 7919 % 20000) + (i % 2 ? ".wav" : ".WAV"));
    // Repeats the entries at 0, 13, 26 and so on up to 1287, which brings the list to 20100 with
    // 100 duplicates.
    for (int i = 0; i < 100; ++i)
        entries.push_back(entries[static_cast<std::size_t>(i * 13)]);
    std::string bytes;
    for (const auto &e : entries)
        bytes += e + "\r\n";
    const std::string list = ListFile("long.lst", bytes);
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    Choose(CmRandom);
    std::vector<std::string> got = Entries();
    // Must be checked before the sorts below, which destroy both orders. A shuffle of this many
    // entries has no realistic chance of giving back the file order.
    EXPECT_NE(got, entries);
    std::sort(got.begin(), got.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(got, entries);
    EXPECT_EQ(window->HiddenList->GetCount(), 0);
    EXPECT_EQ(Text(IdCountLabel), "20100 Files");
}

TEST_F(PlayListTest, AMissingListSaysSoAndLeavesTheListAlone)
{
    WaveFile("chime.wav");
    Start();
    // Taken before the failed load, to show afterwards that the label was not touched.
    const std::string dirLabel = Text(IdDirLabel);
    // Sets the mode and the name directly, as if a list had been chosen, so that LoadPlayList
    // meets a file that was never there.
    CopyText(PlayListFile, dir.file("gone.lst").c_str());
    PlayingList = true;
    Plan({[&](const ModalEvent &e) {
        EXPECT_EQ(e.kind, ModalEvent::MessageBoxShown);
        EXPECT_EQ(e.text, "Play List File does not exist.");
        EXPECT_EQ(e.caption, "Sonabar");
        EXPECT_EQ(e.style, MB_ICONEXCLAMATION);
        PressButton(e.hwnd, IDOK);
    }});
    window->LoadPlayList();
    // A failed load clears the mode and the name together, while the entries, label, count and
    // type mark go on describing the folder.
    EXPECT_FALSE(PlayingList);
    EXPECT_STREQ(PlayListFile, "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"chime.wav"});
    EXPECT_EQ(Text(IdDirLabel), dirLabel);
    EXPECT_EQ(Text(IdCountLabel), "1 Files");
    EXPECT_TRUE(Checked(CmWave));
}

// The editor's buttons that change the mode, the list's name or the type,
// with no list loaded at the end.
enum class EditorStep {
    // Picks another type in the editor's Change Directory dialog and then cancels that dialog.
    ChangeDirectoryToMidi,
    OpenMissing,
    OpenCancelled,
    OpenListRemovedMeanwhile, // gone by the time OK loads it
};

// One way through the editor that ends with no list loaded, run from either state of the main list
// and left by OK or Esc.
struct NoLoadCase {
    const char *name;
    bool listShown; // the main list shows a play list, not the folder
    EditorStep step;
    bool endWithOk; // else Esc
};

void PrintTo(const NoLoadCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoLoadTest : public PlayListTest, public ::testing::WithParamInterface<NoLoadCase>
{
};

// The mode, the list's name and the type keep describing the main list.
TEST_P(NoLoadTest, ThePlayListCommandKeepsTheModeOfTheMainList)
{
    const NoLoadCase &c = GetParam();
    WaveFile("chime.wav");
    // The upper-case extension matters: the last entry gives "*.WAV", the same filter as in the
    // settings, so one expected value serves both the list and the folder cases.
    const std::vector<std::string> listed = {"/m/B.WAV", "/m/A.WAV"};
    const std::string list = ListFile("set.lst", "/m/B.WAV\r\n/m/A.WAV\r\n");
    WriteSettings(std::string("[Sonabar]\nFile Filter=*.WAV\n") +
                  (c.listShown ? "Playing List=1\nPlay List=" + list + "\n" : ""));
    Start();
    const std::vector<std::string> before = Entries();
    ASSERT_EQ(before, c.listShown ? listed : std::vector<std::string>{"chime.wav"});

    // Filled in by the first step and read by the later ones, which get the window of their own
    // dialog or box in the event. The lambdas hold it by reference, which works because they run
    // while Choose is still on the stack.
    HWND editorWindow = 0;
    // Closes the editor from a queued call, because the step that asks for it runs while a nested
    // dialog or box is still being dealt with. Each branch below has to call this once, or the
    // editor's modal loop has nothing to end it.
    auto end = [&] {
        Later([&] {
            if (c.endWithOk)
                PressButton(editorWindow, IDOK);
            else
                TypeKey(GetDlgItem(editorWindow, IdPlayBox), VK_ESCAPE);
        });
    };
    std::vector<Step> plan = {[&](const ModalEvent &e) {
        editorWindow = e.hwnd;
        PressButton(e.hwnd,
                    c.step == EditorStep::ChangeDirectoryToMidi ? IdListChangeDir : IdOpenList);
    }};
    switch (c.step) {
    case EditorStep::ChangeDirectoryToMidi:
        plan.push_back([&](const ModalEvent &e) {
            ASSERT_TRUE(ct::ChooseFilter(e.hwnd, 2));
            ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
            end();
        });
        break;
    case EditorStep::OpenMissing:
        plan.push_back(TypeAndOk("gone.lst"));
        plan.push_back([&](const ModalEvent &e) {
            EXPECT_EQ(e.text, "Play List File does not exist.");
            PressButton(e.hwnd, IDOK);
            end();
        });
        break;
    case EditorStep::OpenCancelled:
        plan.push_back([&](const ModalEvent &e) {
            ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
            end();
        });
        break;
    // The file has to exist while the file dialog accepts it and be gone when the editor's OK
    // loads it. Hence the removal is queued first, and the closing of the editor is queued from
    // inside that call.
    case EditorStep::OpenListRemovedMeanwhile:
        ListFile("other.lst", "/m/other.wav\r\n");
        plan.push_back([&](const ModalEvent &e) {
            ASSERT_TRUE(ct::TypeName(e.hwnd, "other.lst"));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
            Later([&] {
                std::filesystem::remove(dir.file("other.lst"));
                end();
            });
        });
        // This box comes from the editor's OK, so the plan fits only cases with endWithOk set.
        // After Esc the step would be left over and TearDown would report it.
        plan.push_back([](const ModalEvent &e) {
            EXPECT_EQ(e.text, "Play List File does not exist.");
            PressButton(e.hwnd, IDOK);
        });
        break;
    }
    // Choose returns only after the editor is closed, so the whole plan has to be in place before
    // it.
    Plan(plan);
    Choose(CmPlayList);
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(PlayingList, c.listShown);
    EXPECT_STREQ(PlayListFile, c.listShown ? list.c_str() : "");
    EXPECT_STREQ(FileFilter, "*.WAV");

    // Random reshuffles what is shown.
    Choose(CmRandom);
    // A wrong mode or list name would show here, since the reshuffle would then draw on other
    // entries than those shown before.
    std::vector<std::string> shuffled = Entries();
    std::vector<std::string> expected = before;
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shuffled, expected);

    Close();
    EXPECT_EQ(Setting("Playing List"), c.listShown ? "1" : "0");
    EXPECT_EQ(Setting("File Filter"), "*.WAV");
    if (c.listShown) {
        EXPECT_EQ(Setting("Play List"), list);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoLoadTest,
    ::testing::Values(
        NoLoadCase{"ListChangeDirectoryEsc", true, EditorStep::ChangeDirectoryToMidi, false},
        NoLoadCase{"ListOpenMissingEsc", true, EditorStep::OpenMissing, false},
        NoLoadCase{"ListOpenMissingOk", true, EditorStep::OpenMissing, true},
        NoLoadCase{"ListOpenRemovedOk", true, EditorStep::OpenListRemovedMeanwhile, true},
        NoLoadCase{"FolderChangeDirectoryEsc", false, EditorStep::ChangeDirectoryToMidi, false},
        NoLoadCase{"FolderChangeDirectoryOk", false, EditorStep::ChangeDirectoryToMidi, true},
        NoLoadCase{"FolderOpenCancelledEsc", false, EditorStep::OpenCancelled, false},
        NoLoadCase{"FolderOpenCancelledOk", false, EditorStep::OpenCancelled, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlayListTest, AFolderNamedLikeAListIsNoList)
{
    // The path exists and has the right extension, so a test for existence alone would take it for
    // a list.
    std::filesystem::create_directory(dir.file("box.LST"));
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + dir.file("box.LST") + "\n");
    // The box appears during Start, so its answer is planned before the window exists.
    Plan({PressIn(IDOK)});
    Start();
    EXPECT_EQ(shown, std::vector<std::string>{"Play List File does not exist."});
    EXPECT_FALSE(PlayingList);
}

TEST_F(PlayListTest, ChangeDirectoryCancelledListsTheFolderAndPlaysNothing)
{
    WaveFile("chime.wav");
    const std::string list = ListFile("set.lst", "/m/a.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    // Drops the start-up entries, so that Played below sees only what the button caused.
    TakeLog();
    Plan({[&](const ModalEvent &e) {
        const ct::FileDialogView view = ct::Inspect(e.hwnd);
        EXPECT_EQ(view.title, "Open File");
        // In play-list mode only play lists are offered.
        EXPECT_EQ(view.filters, std::vector<std::string>{"Play List (*.LST)"});
        EXPECT_EQ(view.directory, dir.path());
        EXPECT_EQ(view.name, "");
        EXPECT_TRUE(view.help);
        ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    Press(IdChangeDir);
    // Cancel still leaves play-list mode: the folder is listed, and the saved setting becomes 0.
    EXPECT_FALSE(PlayingList);
    EXPECT_EQ(Entries(), std::vector<std::string>{"chime.wav"});
    EXPECT_TRUE(Played().empty());
    EXPECT_STREQ(SavedPath, dir.path().c_str());
    Close();
    EXPECT_EQ(Setting("Playing List"), "0");
}

TEST_F(PlayListTest, ChangeDirectoryToAListInAnyCaseLoadsIt)
{
    WaveFile("chime.wav");
    for (const char *name : {"mine.lst", "MINE2.LST", "mine3.Lst"}) {
        SCOPED_TRACE(name);
        const std::string list = ListFile(name, "/m/a.mid\r\n/m/b.mid\r\n");
        // Only the first pass starts the window. The second and third begin with the previous list
        // loaded, so they cover the change from one list to another.
        if (!window)
            Start();
        TakeLog();
        Plan({[&](const ModalEvent &e) {
            // The list type comes last, in audio mode and in list mode.
            ASSERT_TRUE(ct::ChooseFilter(e.hwnd, int(ct::Inspect(e.hwnd).filters.size())));
            ASSERT_TRUE(ct::TypeName(e.hwnd, name));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        }});
        Press(IdChangeDir);
        EXPECT_TRUE(PlayingList);
        EXPECT_STREQ(PlayListFile, list.c_str());
        EXPECT_EQ(Entries(), (std::vector<std::string>{"/m/a.mid", "/m/b.mid"}));
        EXPECT_EQ(Text(IdDirLabel), list);
        EXPECT_TRUE(Checked(CmMidi));
        EXPECT_FALSE(Checked(CmWave));
        EXPECT_TRUE(Played().empty());
    }
}

TEST_F(PlayListTest, ChangeDirectoryToAWaveFilePlaysItAndListsItsFolder)
{
    WaveFile("top.wav");
    std::filesystem::create_directory(dir.file("sub"));
    WaveFile("sub/chime.wav");
    WaveFile("sub/bell.wav");
    Start();
    TakeLog();
    Plan({TypeAndOk("sub/chime.wav")});
    Press(IdChangeDir);
    EXPECT_EQ(Played(), std::vector<std::string>{"wave-start chime.wav"});
    EXPECT_STREQ(SavedPath, dir.file("sub").c_str());
    // top.wav is missing here because the listing has moved to the chosen file's folder.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"bell.wav", "chime.wav"}));
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    EXPECT_FALSE(PlayingList);
    EXPECT_TRUE(Checked(CmWave));
}

// A song's type chosen in the dialog's type list, then one of its files: the
// folder is listed for the type, and the file plays as a song.
TEST_F(PlayListTest, ChangeDirectoryToASongTypeThenOkPlaysTheSong)
{
    WaveFile("chime.wav");
    MidiFile("tune.mid");
    ASSERT_TRUE(samples::WriteSilence(dir.file("piece.ogg"), samples::MusicFormat(".ogg"), 48000, 1,
                                      48000));
    const struct {
        int pair; // in the Wave-first table
        const char *file, *filter;
        UINT item;
        const char *played;
    } cases[] = {{2, "tune.mid", "*.MID", CmMidi, "midi-play tune.mid"},
                 {3, "piece.ogg", "*.MP3", CmMusic, "music-play piece.ogg"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Each pass starts a new window from the Wave type. Without this, the filter saved by the
        // previous Close would carry over and the pair numbers might no longer fit.
        WriteSettings("[Sonabar]\nFile Filter=*.WAV\n");
        Start();
        TakeLog();
        Plan({[&](const ModalEvent &e) {
            ASSERT_TRUE(ct::ChooseFilter(e.hwnd, c.pair));
            EXPECT_EQ(ct::ListedNames(e.hwnd), std::vector<std::string>{c.file});
            ASSERT_TRUE(ct::TypeName(e.hwnd, c.file));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        }});
        Press(IdChangeDir);
        EXPECT_STREQ(FileFilter, c.filter);
        EXPECT_TRUE(Checked(c.item));
        EXPECT_FALSE(Checked(CmWave));
        EXPECT_EQ(Entries(), std::vector<std::string>{c.file});
        const auto played = Played();
        // Searches the log, since playing a song may record other entries besides this one.
        EXPECT_NE(std::find(played.begin(), played.end(), c.played), played.end());
        Close();
    }
}

TEST_F(PlayListTest, CdAudioChosenAndCancelledSwitchesToCd)
{
    Disc(2);
    WaveFile("chime.wav");
    Start();
    Plan({[&](const ModalEvent &e) {
        ASSERT_TRUE(ct::ChooseFilter(e.hwnd, 4)); // "CD Audio", after the music pair
        ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    Press(IdChangeDir);
    // The type chosen in the dialog counts even though the dialog is cancelled, and the count
    // label changes from files to tracks.
    EXPECT_STREQ(FileFilter, "*.CD");
    EXPECT_TRUE(Checked(CmCd));
    EXPECT_FALSE(Checked(CmWave));
    EXPECT_EQ(window->FileList->GetCount(), 2);
    EXPECT_EQ(Text(IdCountLabel), "2 Tracks");
}

TEST_F(PlayListTest, InCdModeTheDialogOpensOnCdAudioAndACancelKeepsCdMode)
{
    Disc(2);
    MidiFile("tune.mid");
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    ASSERT_TRUE(Checked(CmCd));
    Plan({[&](const ModalEvent &e) {
        const ct::FileDialogView view = ct::Inspect(e.hwnd);
        ASSERT_GE(view.filterIndex, 1);
        // filterIndex counts from 1 and the vector from 0, hence the check above that it is at
        // least 1.
        EXPECT_EQ(view.filters.at(std::size_t(view.filterIndex - 1)), "CD Audio");
        ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    Press(IdChangeDir);
    EXPECT_STREQ(FileFilter, "*.CD");
    EXPECT_TRUE(Checked(CmCd));
    EXPECT_FALSE(Checked(CmMidi));
    EXPECT_EQ(Text(IdCountLabel), "2 Tracks");
}

TEST_F(PlayListTest, ChangeDirectoryHelpAsksForItsTopic)
{
    Start();
    Plan({[&](const ModalEvent &e) {
        ASSERT_TRUE(ct::Press(e.hwnd, pshHelp));
        // Runs from the dialog's own message loop, after the Help press has been handled, and so
        // shows that Help leaves the dialog open. The window handle is copied because the event is
        // only lent to the step.
        Later([this, h = e.hwnd] {
            EXPECT_EQ(HelpContexts(), std::vector<DWORD>{914});
            EXPECT_TRUE(ct::IsFileDialog(h));
            ASSERT_TRUE(ct::Press(h, IDCANCEL));
        });
    }});
    Press(IdChangeDir);
    // Checked again after the dialog has closed, to show that Cancel asks for no second topic.
    EXPECT_EQ(HelpContexts(), std::vector<DWORD>{914});
}

TEST_F(PlayListTest, MidiNotificationsAreHandledWhileTheDialogIsOpen)
{
    MidiFile("tune.mid", 2); // one second
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    window->FileList->SetSelIndex(0);
    Press(IdPlay);
    // Clears the entries made by starting the song, so the log checked later holds only what
    // happened from here on.
    TakeLog();
    Plan({[&](const ModalEvent &e) {
        Later([this, h = e.hwnd] {
            // Two seconds is past the end of the one-second song. The check sits in a second
            // queued call, which gives the dialog's message loop a turn to handle the end first.
            AdvanceTestClock(2000);
            Later([this, h] {
                // The end was handled: the song is closed while the dialog is open.
                const auto played = Played();
                EXPECT_NE(std::find(played.begin(), played.end(), "midi-close tune.mid"),
                          played.end());
                EXPECT_TRUE(ct::IsFileDialog(h));
                ASSERT_TRUE(ct::Press(h, IDCANCEL));
            });
        });
    }});
    Press(IdChangeDir);
}

} // namespace
