// The main list for each audio type: directory listings, CD tracks, shuffling.
#include "app_fixture.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <strings.h>

namespace
{

using FileListTest = AppTest;

// Checks what the main list holds after Start or after a command, together with the directory
// line, the count line and the menu checks. Files, settings and the disc have to be in place
// before Start, because that is when the list is first filled. A change of type or of Random
// refills it. Track lines carry their track number as item data, which must survive sorting and
// shuffling. After a shuffle the hidden list must be empty, so no entry is left behind in it.
TEST_F(FileListTest, MidiListsMidAndRmiSortedTogether)
{
    for (const char *name : {"C.MID", "b.rmi", "A.MID", "notes.txt", "d.wav"})
        testsupport::WriteFile(dir.file(name), "x");
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    // The order ignores case: by byte value C.MID would come before b.rmi.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A.MID", "b.rmi", "C.MID"}));
    EXPECT_EQ(Text(IdCountLabel), "3 Files");
    // The setting names only *.MID, but the line shows both patterns that are listed.
    EXPECT_EQ(Text(IdDirLabel), GetCurrentDir() + "/*.MID;*.RMI");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->HWindow, IdDeleteFile)));
    EXPECT_EQ(window->FileList->GetSelIndex(), LB_ERR);
}

TEST_F(FileListTest, WaveTypeListsWholeLongNamesWithoutRegardToCase)
{
    const std::string longName = "a rather long recording of the morning chimes.wav";
    for (const std::string &name : {longName, std::string("B.WAV"), std::string(".hidden.wav")})
        testsupport::WriteFile(dir.file(name), "x");
    // A folder is left out even though its name matches the pattern, and so is the file whose name
    // starts with a dot.
    std::filesystem::create_directory(dir.file("folder.wav"));
    Start();
    EXPECT_EQ(Entries(), (std::vector<std::string>{longName, "B.WAV"}));
    EXPECT_EQ(Text(IdDirLabel), GetCurrentDir() + "/*.WAV");
}

// A user whose language is German sees the folder as German sorts it.
TEST_F(FileListTest, TheListSortsAsTheUsersLanguageSorts)
{
    // The escapes are UTF-8 for the German letters A and o with two dots. The name with the o is
    // split in two because a hex escape takes in each hex digit that follows, and the c of
    // "ckchen" is one.
    for (const char *name : {"Zebra.wav", "\xC3\x84pfel.wav", "apfel.wav", "\xC3\x84RGER.WAV",
                             "Gl\xC3\xB6"
                             "ckchen.wav"})
        testsupport::WriteFile(dir.file(name), "x");
    testsupport::ScopedEnv language("LC_ALL", "de_DE.UTF-8");
    testsupport::ScopedLocale locale("de_DE.UTF-8");
    // Stops the test if the locale could not be switched, since the order would then mean nothing.
    ASSERT_TRUE(locale.switched());
    Start();
    // The letter with two dots sorts beside the plain one. By byte value 0xC3 is greater than any
    // ASCII letter, so those names would come after Zebra.wav.
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"apfel.wav", "\xC3\x84pfel.wav", "\xC3\x84RGER.WAV",
                                        "Gl\xC3\xB6"
                                        "ckchen.wav",
                                        "Zebra.wav"}));
}

TEST_F(FileListTest, RootDirectoryDoublesTheSeparator)
{
    WriteSettings("[Sonabar]\nPath=/\n");
    Start();
    // The line is the path, a slash and the pattern, and the root path is itself a slash.
    EXPECT_EQ(Text(IdDirLabel), "//*.WAV");
}

TEST_F(FileListTest, UnknownPatternListsItsOwnFiles)
{
    testsupport::WriteFile(dir.file("read me.txt"), "x");
    testsupport::WriteFile(dir.file("a.wav"), "x");
    // A pattern that belongs to no audio type is used as it stands, and none of the three type
    // checks is set.
    WriteSettings("[Sonabar]\nFile Filter=*.txt\n");
    Start();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"read me.txt"}));
    EXPECT_EQ(Text(IdCountLabel), "1 Files");
    EXPECT_FALSE(Checked(CmWave) || Checked(CmMidi) || Checked(CmCd));
}

TEST_F(FileListTest, AudioTypeCommandsSwitchTheListAndChecks)
{
    testsupport::WriteFile(dir.file("a.wav"), "x");
    testsupport::WriteFile(dir.file("b.mid"), "x");
    Start();
    Choose(CmMidi);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"b.mid"}));
    EXPECT_TRUE(Checked(CmMidi));
    EXPECT_FALSE(Checked(CmWave));
    // The filter keeps the short form, though the MIDI list takes in *.RMI files as well.
    EXPECT_STREQ(FileFilter, "*.MID");
    Choose(CmWave);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.wav"}));
    EXPECT_TRUE(Checked(CmWave));
    EXPECT_FALSE(Checked(CmMidi));
}

// A screen reader names the list by the directory line above it, whatever
// that shows now.
TEST_F(FileListTest, TheListIsNamedByTheDirectoryLine)
{
    Start();
    EXPECT_EQ(AccessibleNameForTest(window->FileList->HWindow), GetCurrentDir() + "/*.WAV");
    // No new Start in between: the name has to follow the text of the line, not a copy taken when
    // the window was made.
    Choose(CmMidi);
    EXPECT_EQ(AccessibleNameForTest(window->FileList->HWindow), GetCurrentDir() + "/*.MID;*.RMI");
}

// The track number at the start of a track line.
int LineTrack(const std::string &line)
{
    // The first two characters are read as decimal, so "08 = 00:08:00" gives 8. std::stoi throws
    // if the line does not start with a number.
    return std::stoi(line.substr(0, 2));
}

TEST_F(FileListTest, TwelveTrackDiscListsOneLinePerTrack)
{
    Disc(12);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    Start();
    const auto lines = Entries();
    ASSERT_EQ(lines.size(), 12u);
    const std::regex shape("[0-9][0-9] = [0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(LineTrack(lines[i]), i + 1);
        EXPECT_TRUE(std::regex_match(lines[i], shape)) << lines[i];
        EXPECT_LE(lines[i].size(), 31u);
        // The item data is the track number, which starts at 1, and not the list index.
        EXPECT_EQ(window->FileList->GetItemData(i), i + 1);
    }
    EXPECT_EQ(lines[0], "01 = 00:01:00"); // track t lasts t seconds
    EXPECT_EQ(lines[11], "12 = 00:12:00");
    EXPECT_EQ(Text(IdCountLabel), "12 Tracks");
    EXPECT_EQ(Text(IdDirLabel).rfind("Audio Compact Disc Length = ", 0), 0u);
    // Tracks cannot be deleted, so the button is off, while Stop is on although nothing has been
    // played.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window->HWindow, IdDeleteFile)));
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
}

TEST_F(FileListTest, ShuffledDiscKeepsEachLinesTrackNumber)
{
    Disc(12);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\nRandom=1\n");
    Start();
    const auto lines = Entries();
    ASSERT_EQ(lines.size(), 12u);
    std::set<int> tracks;
    for (int i = 0; i < 12; ++i) {
        // The number must move together with its line. Data left at the old position would pair a
        // line with another track.
        EXPECT_EQ(window->FileList->GetItemData(i), LineTrack(lines[i])) << lines[i];
        tracks.insert(LineTrack(lines[i]));
    }
    // Twelve different numbers in twelve lines means that none is missing or doubled.
    EXPECT_EQ(tracks.size(), 12u);
    EXPECT_EQ(window->HiddenList->GetCount(), 0);
}

TEST_F(FileListTest, ShuffleTakesEveryEntryOnceAndVaries)
{
    for (int i = 0; i < 40; ++i)
        testsupport::WriteFile(dir.file("song" + std::to_string(i) + ".wav"), "x");
    WriteSettings("[Sonabar]\nRandom=1\n");
    Start();
    const auto first = Entries();
    auto sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Equal names are neighbours once sorted, so finding no equal pair proves that no entry was
    // drawn twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.size(), 40u);
    EXPECT_EQ(window->HiddenList->GetCount(), 0);
    // Choosing the type again reshuffles; 40 entries in the same order twice
    // in a row would be a broken generator.
    bool differs = false;
    // Stops at the first different order. Three tries make a chance repeat of 40 entries no
    // concern.
    for (int tries = 0; tries < 3 && !differs; ++tries) {
        Choose(CmWave);
        differs = Entries() != first;
    }
    EXPECT_TRUE(differs);
}

// Large enough that only a linear draw keeps the suite quick; the benchmark
// times it, this checks what it gives, on the shown window.
TEST_F(FileListTest, ShuffleOfALargeFolderTakesEveryEntryOnce)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        names.push_back("Chime " + std::to_string(i) + ".wav");
        // Empty files are enough, because the list goes by name.
        testsupport::WriteFile(dir.file(names.back()), "");
    }
    Start();
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    Choose(CmRandom);
    std::vector<std::string> got = Entries();
    ASSERT_EQ(got.size(), names.size());
    // Compares without case, as the list sorts. With 20000 entries a shuffle that happens to come
    // out sorted is out of the question.
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end(), [](const auto &a, const auto &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    std::sort(got.begin(), got.end());
    std::sort(names.begin(), names.end());
    // With both sides sorted, equality means the same names the same number of times, whatever
    // order was drawn.
    EXPECT_EQ(got, names);
    EXPECT_EQ(window->HiddenList->GetCount(), 0);
    EXPECT_EQ(Text(IdCountLabel), "20000 Files");
}

TEST_F(FileListTest, RandomToggleRefillsAtOnce)
{
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav"})
        testsupport::WriteFile(dir.file(name), "x");
    Start();
    const auto ordered = Entries();
    Choose(CmRandom);
    auto shuffled = Entries();
    std::sort(shuffled.begin(), shuffled.end());
    // Only the contents are compared, since a fair shuffle of seven names can now and then give
    // back the sorted order.
    EXPECT_EQ(shuffled, ordered);
    Choose(CmRandom);
    // Switching Random off must sort the list again at once.
    EXPECT_EQ(Entries(), ordered);
}

TEST_F(FileListTest, NoDiscGivesOneErrorBoxAndNoTracks)
{
    // Points the drive at a cue sheet that does not exist, and does so before Start, which reads
    // the disc.
    setenv("SONABAR_CDROM", dir.file("no-such-disc.cue").c_str(), 1);
    WriteSettings("[Sonabar]\nFile Filter=*.CD\n");
    int boxes = 0;
    SetModalHook([&](const ModalEvent &e) {
        ++boxes;
        EXPECT_EQ(e.caption, "Sonabar");
        // The wording is left open here; the box just has to say something.
        EXPECT_FALSE(e.text.empty());
        PressButton(e.hwnd, IDOK);
    });
    Start();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Text(IdCountLabel), "0 Tracks");
    EXPECT_EQ(Text(IdDirLabel).rfind("Audio Compact Disc Length = ", 0), 0u);
    // Some text still follows the label when there is no disc.
    EXPECT_GT(Text(IdDirLabel).size(), std::string("Audio Compact Disc Length = ").size());
}

// Files named "*.CD" are listed with the track lines and sort among them; each
// track line still carries, and plays, its own track number.
struct CdListCase {
    // The name becomes the test's suffix, files are created beside the disc, and random is written
    // to the settings as 1 or 0.
    const char *name;
    std::vector<std::string> files;
    bool random;
};

void PrintTo(const CdListCase &c, std::ostream *os)
{
    *os << c.name;
}

class CdTrackNumbers : public FileListTest, public ::testing::WithParamInterface<CdListCase>
{
};

std::vector<std::string> ManyFilesBeforeTheTracks()
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // Gives "00000.CD" to "00299.CD". Each starts with "00" and so sorts before the line of
        // track 1, "01 = ...", which puts the tracks at index 300 and up.
        std::snprintf(name, sizeof name, "00%03d.CD", i);
        names.emplace_back(name);
    }
    return names;
}

TEST_P(CdTrackNumbers, EachTrackLinePlaysItsOwnTrack)
{
    for (const std::string &name : GetParam().files)
        testsupport::WriteFile(dir.file(name), "x");
    Disc(3);
    WriteSettings(std::string("[Sonabar]\nFile Filter=*.CD\nRandom=") +
                  (GetParam().random ? "1" : "0") + "\n");
    Start();
    const auto lines = Entries();
    // The list holds the files and the three track lines together.
    ASSERT_EQ(lines.size(), GetParam().files.size() + 3);
    // The " = " after two digits tells a track line from a file such as "015.CD", which also
    // starts with digits.
    const std::regex trackLine("[0-9][0-9] = .*");
    int tracks = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (!std::regex_match(lines[static_cast<std::size_t>(i)], trackLine))
            continue;
        ++tracks;
        const int track = LineTrack(lines[static_cast<std::size_t>(i)]);
        // Compared with the number in the text, because the index says nothing here: with "00.CD"
        // listed first, track 1 is no longer at index 0.
        EXPECT_EQ(window->FileList->GetItemData(i), track) << lines[static_cast<std::size_t>(i)];
        // Emptied before each double click, so a play event from an earlier line cannot pass for
        // this one.
        TakeLog();
        UserDoubleClickListEntry(window->FileList->HWindow, i);
        DispatchPendingMessages();
        const auto events = TakeLog();
        EXPECT_NE(std::find(events.begin(), events.end(), "cd-play track " + std::to_string(track)),
                  events.end())
            << lines[static_cast<std::size_t>(i)] << " at " << i;
    }
    // Guards against the loop having skipped every line, which would pass without checking
    // anything.
    EXPECT_EQ(tracks, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CdTrackNumbers,
    ::testing::Values(CdListCase{"FilesAmongTheLines", {"00.CD", "015.CD", "zz.cd"}, false},
                      CdListCase{"FilesAmongTheLinesShuffled", {"00.CD", "015.CD", "zz.cd"}, true},
                      CdListCase{"TracksPastEntry256", ManyFilesBeforeTheTracks(), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
