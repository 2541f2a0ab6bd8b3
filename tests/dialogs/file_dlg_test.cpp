// The file dialog object: where it opens, the types it offers, what the
// chosen type does, and what reaches the caller's buffer.
#include "play_list_fixture.h"

#include "dialogs/file_dlg.h"
#include "shared/audio_types.h"

#include <climits>
#include <cstring>
#include <filesystem>

namespace
{

// Checks how names are made whole, which types the filter tables offer, and how TFileDlg fills its
// record, runs the system dialog and hands back a name. A table is a run of description and
// pattern texts closed by an empty one; the helpers walk it two texts at a time, and Descriptions
// keeps the first of each pair. The dialog tests share the globals FileFilter and PlayingList,
// which must be set before a TFileDlg is made, and answer the dialog through steps planned before
// ExecDialog.
std::vector<std::string> Descriptions(const char *table)
{
    std::vector<std::string> out;
    for (const char *p = table; *p;) {
        out.emplace_back(p);
        p += std::strlen(p) + 1;
        p += std::strlen(p) + 1;
    }
    return out;
}

TEST(ExpandFileName, MakesNamesWholeWithoutDotSteps)
{
    const std::string cwd = GetCurrentDir();
    struct Case {
        const char *name;
        std::string expected;
    };
    // An empty name, or one ending in a dot step, comes out as a folder with its slash: "/a/b/.."
    // gives "/a/". A step up from the root stays at the root, doubled slashes become one, and case
    // is kept.
    for (const Case &c : {Case{"", cwd + "/"}, Case{"x.lst", cwd + "/x.lst"},
                          Case{"/a/b/../c/./My Long Name.playlist", "/a/c/My Long Name.playlist"},
                          Case{"/a/b/", "/a/b/"}, Case{"/a/b/..", "/a/"}, Case{"/..", "/"},
                          Case{"//a//B.LST", "/a/B.LST"}}) {
        EXPECT_EQ(ExpandFileName(c.name), c.expected) << c.name;
    }
}

// A table's bytes up to and with the empty text that closes it.
std::string TableBytes(const char *table)
{
    const char *p = table;
    while (*p) {
        p += std::strlen(p) + 1;
        p += std::strlen(p) + 1;
    }
    // The walk stops on the closing empty text, and the 1 takes in its null. For "A", "B" and the
    // empty text, p stands at index 4 and 5 bytes are copied.
    return std::string(table, static_cast<std::size_t>(p + 1 - table));
}

TEST(FileDlgTables, OfferEachAudioTypeOnceAndThePlayListLast)
{
    // Music comes after the MIDI pair in both.
    const char waveFirst[] = "Wave Files (*.WAV)\0*.WAV\0MIDI Files (*.MID;*.RMI)\0*.MID;*.RMI\0"
                             "Music Files (*.FLAC;*.OGG;*.OPUS;*.MP3)\0"
                             "*.MP3;*.FLAC;*.OGG;*.OGA;*.OPUS\0"
                             "CD Audio\0*.CD\0Play List (*.LST)\0*.LST\0";
    const char midiFirst[] = "MIDI Files (*.MID;*.RMI)\0*.MID;*.RMI\0"
                             "Music Files (*.FLAC;*.OGG;*.OPUS;*.MP3)\0"
                             "*.MP3;*.FLAC;*.OGG;*.OGA;*.OPUS\0"
                             "Wave Files (*.WAV)\0*.WAV\0"
                             "CD Audio\0*.CD\0Play List (*.LST)\0*.LST\0";
    const char playList[] = "Play List (*.LST)\0*.LST\0";
    // sizeof counts the null the compiler adds to the literal, which is the closing empty text, so
    // both sides cover the same bytes.
    EXPECT_EQ(TableBytes(WaveFirstFilters), std::string(waveFirst, sizeof waveFirst));
    EXPECT_EQ(TableBytes(MidiFirstFilters), std::string(midiFirst, sizeof midiFirst));
    EXPECT_EQ(TableBytes(PlayListFilters), std::string(playList, sizeof playList));
    // A type of the table that one of them left out could never be chosen.
    for (const char *table : {WaveFirstFilters, MidiFirstFilters}) {
        for (const AudioType *type : AudioTypes) {
            int offered = 0;
            for (const char *p = table; *p;) {
                const std::string description = p;
                p += description.size() + 1;
                // By now p stands on the patterns of the pair. The comparison adds 0 or 1, so a
                // total of 0 means a type left out and 2 a type listed twice; the description and
                // the patterns must both fit.
                offered += description == type->dialogText && p == ListedPatterns(*type);
                p += std::strlen(p) + 1;
            }
            EXPECT_EQ(offered, 1) << type->dialogText;
        }
    }
}

class FileDlgTest : public PlayListTest
{
};

TEST_F(FileDlgTest, OpensInTheNamesFolderWithTheWholeNameInItsCase)
{
    // The folder must exist, because the second case expects the dialog to open in it.
    std::filesystem::create_directory(dir.file("lists"));
    Start();
    struct Case {
        std::string name;
        std::string folder, box;
    };
    // The second name goes into "lists", out and in again; the dialog must show the plain folder
    // and put only the last part, with its capitals, in the name box.
    for (const Case &c :
         {Case{"", dir.path(), ""}, Case{"lists/../lists/My Long Play List.Playlist",
                                         dir.file("lists"), "My Long Play List.Playlist"}}) {
        char buffer[PATHBUFSIZE];
        CopyText(buffer, c.name.c_str());
        Plan({[&](const ModalEvent &e) {
            const ct::FileDialogView view = ct::Inspect(e.hwnd);
            EXPECT_EQ(view.directory, c.folder);
            EXPECT_EQ(view.name, c.box);
            EXPECT_EQ(view.title, "Open File");
            ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
        }});
        EXPECT_EQ(app->ExecDialog(new TFileDlg(window, FileDlgFlags, 0, buffer, sizeof buffer)),
                  IDCANCEL);
        // A cancelled dialog leaves the buffer as it was.
        EXPECT_EQ(buffer, c.name);
    }
}

TEST_F(FileDlgTest, TheTypesOfferedFollowTheAudioTypeAndListMode)
{
    Start();
    struct Case {
        const char *filter;
        bool playing;
        const char *table;
        DWORD preselected; // the pair of the current audio type
    };
    // The expected pair is the place of the type in the table offered. With MIDI first the order
    // is MIDI, music, wave, CD, list, so "*.mp3" is 2 and "*.cd" is 4. The play list table has a
    // single pair, so there it is 1 whatever the type. The small letters show that case does not
    // matter.
    for (const Case &c :
         {Case{"*.wav", false, WaveFirstFilters, 1}, Case{"*.MID", false, MidiFirstFilters, 1},
          Case{"*.mp3", false, MidiFirstFilters, 2}, Case{"*.cd", false, MidiFirstFilters, 4},
          Case{"*.WAV", true, PlayListFilters, 1}, Case{"*.CD", true, PlayListFilters, 1}}) {
        SCOPED_TRACE(c.filter);
        CopyText(FileFilter, c.filter);
        PlayingList = c.playing;
        char buffer[PATHBUFSIZE] = "";
        // Only constructed, never run: the record must be complete before the system dialog opens.
        // Mode 1 gives the title for saving; the other tests show that 0 opens.
        TFileDlg dlg(window, FileDlgFlags, 1, buffer, sizeof buffer);
        EXPECT_EQ(Descriptions(dlg.Ofn.lpstrFilter), Descriptions(c.table));
        EXPECT_STREQ(dlg.Ofn.lpstrTitle, "Save File As");
        EXPECT_EQ(dlg.Ofn.Flags, FileDlgFlags | OFN_ENABLEHOOK);
        EXPECT_EQ(dlg.Ofn.nFilterIndex, c.preselected);
        EXPECT_EQ(dlg.Ofn.lpstrDefExt, nullptr);
    }
}

TEST_F(FileDlgTest, TheChosenTypeSetsTheAudioTypeAndTheDefaultExtension)
{
    WaveFile("chime.wav");
    Start();
    struct Case {
        int pair; // in WaveFirstFilters
        const char *filter;
        const char *typed;
        const char *chosen;
    };
    for (const Case &c : {Case{1, "*.WAV", "new", "new.WAV"}, Case{2, "*.MID", "new", "new.MID"},
                          Case{3, "*.MP3", "new", "new.MP3"}, Case{4, "*.CD", "new", "new.CD"},
                          // The list type changes neither.
                          Case{5, "*.WAV", "new", "new"}}) {
        SCOPED_TRACE(c.pair);
        // Set back in each round, since the choice made in the round before has changed it.
        CopyText(FileFilter, "*.WAV");
        char buffer[PATHBUFSIZE] = "";
        // The type is chosen before OK is pressed, so the extension added to "new" is that of the
        // new type and not of the one first shown.
        Plan({[&](const ModalEvent &e) {
            ASSERT_TRUE(ct::ChooseFilter(e.hwnd, c.pair));
            ASSERT_TRUE(ct::TypeName(e.hwnd, c.typed));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        }});
        EXPECT_EQ(app->ExecDialog(new TFileDlg(window, FileDlgFlags, 1, buffer, sizeof buffer)),
                  IDOK);
        EXPECT_STREQ(FileFilter, c.filter);
        EXPECT_EQ(std::string(buffer), dir.file(c.chosen));
    }
}

// In another language the list shows the types translated; the chosen one
// is still the type of its place in the table.
TEST_F(FileDlgTest, InAnotherLanguageTheChosenTypeStillSetsTheAudioType)
{
    Start();
    // Lasts until the end of the test, so all rounds run with the German texts.
    testsupport::ScopedLanguage german("de_DE.UTF-8", testsupport::FixtureCatalogues());
    struct Case {
        int pair; // in MidiFirstFilters
        const char *filter;
    };
    // MIDI comes first in this table, so pair 2 is music and pair 3 is wave. Pair 5, the play
    // list, keeps the type set below.
    for (const Case &c : {Case{1, "*.MID"}, Case{2, "*.MP3"}, Case{3, "*.WAV"}, Case{4, "*.CD"},
                          Case{5, "*.MID"}}) {
        SCOPED_TRACE(c.pair);
        // Besides undoing the last round, this type decides that the table with MIDI first is
        // offered.
        CopyText(FileFilter, "*.MID");
        char buffer[PATHBUFSIZE] = "";
        Plan({[&](const ModalEvent &e) {
            const ct::FileDialogView view = ct::Inspect(e.hwnd);
            EXPECT_EQ(view.title, "Datei öffnen");
            // Descriptions are translated but the patterns within them are not, and the order
            // stays that of the table.
            EXPECT_EQ(view.filters,
                      (std::vector<std::string>{
                          "MIDI-Dateien (*.MID;*.RMI)", "Musikdateien (*.FLAC;*.OGG;*.OPUS;*.MP3)",
                          "Wave-Dateien (*.WAV)", "Audio-CD", "Wiedergabeliste (*.LST)"}));
            ASSERT_TRUE(ct::ChooseFilter(e.hwnd, c.pair));
            ASSERT_TRUE(ct::TypeName(e.hwnd, "new"));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        }});
        EXPECT_EQ(app->ExecDialog(new TFileDlg(window, FileDlgFlags, 0, buffer, sizeof buffer)),
                  IDOK);
        EXPECT_STREQ(FileFilter, c.filter);
    }
}

// A system dialog that cannot run.
class BrokenFileDlg : public TFileDlg
{
public:
    using TFileDlg::TFileDlg;
    bool RunSystemDialog() override
    {
        // The common dialog refuses a record of size 0 with CDERR_STRUCTSIZE before it shows
        // anything, which leads the base class down its real failure path.
        Ofn.lStructSize = 0;
        return TFileDlg::RunSystemDialog();
    }
};

TEST_F(FileDlgTest, AFailedDialogIsReportedAndYesGoesOnWithCancel)
{
    Start();
    char buffer[PATHBUFSIZE] = "/somewhere/keep.lst";
    Plan({[&](const ModalEvent &e) {
        // The code is shown with a minus sign: CDERR_STRUCTSIZE is 1. The one planned step answers
        // this box, as no file dialog appears.
        EXPECT_EQ(e.text, "Error code = -1. Continue?");
        EXPECT_EQ(e.caption, "Application Error");
        PressButton(e.hwnd, IDYES);
    }});
    EXPECT_EQ(app->ExecDialog(new BrokenFileDlg(window, FileDlgFlags, 0, buffer, sizeof buffer)),
              IDCANCEL);
    // A dialog that failed leaves the caller's name as it was.
    EXPECT_STREQ(buffer, "/somewhere/keep.lst");
}

TEST_F(FileDlgTest, ANameTooLongForTheBufferFailsAndLeavesTheCallersName)
{
    const std::string deep = FolderNearPathMax();
    // The last part is as long as a single name may be: NAME_MAX - 4 letters and the 4 characters
    // of ".lst". With NAME_MAX at 255 that is 251 + 4.
    const std::string tooLong = deep + "/" + std::string(NAME_MAX - 4, 'n') + ".lst";
    Start();
    // Opening and saving must fail in the same way.
    for (const BYTE mode : {BYTE{0}, BYTE{1}}) {
        SCOPED_TRACE(int(mode));
        char buffer[PATHBUFSIZE] = "/somewhere/keep.lst";
        // The dialog takes the first step and closes with an error; the box that reports it takes
        // the second.
        Plan({TypeAndOk(tooLong), [&](const ModalEvent &e) {
                  EXPECT_EQ(e.text, "Error code = -" + std::to_string(FNERR_BUFFERTOOSMALL) +
                                        ". Continue?");
                  PressButton(e.hwnd, IDYES);
              }});
        EXPECT_EQ(app->ExecDialog(new TFileDlg(window, FileDlgFlags, mode, buffer, sizeof buffer)),
                  IDCANCEL);
        // The path that did not fit must not leave a part of itself in the caller's buffer.
        EXPECT_STREQ(buffer, "/somewhere/keep.lst");
    }
}

} // namespace
