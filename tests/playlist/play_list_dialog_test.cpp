// The Play List editor: its buttons, the Save button's enabling, saving,
// the prompts at OK and Open, Esc, and the help topics of its dialogs.
#include "play_list_fixture.h"

#include "playlist/play_list_dialog.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Tests drive the editor in two ways. OpenEditor makes it as a plain window, reached through
// editor, and each Click lets the messages run before the next check. Tests that call
// Choose(CmPlayList) run it modally; then editor stays null, the steps given to Plan answer each
// window in turn, and RunningEditor finds the dialog among the main window's children.
class EditorTest : public PlayListTest
{
protected:
    // The editor made without a modal run, so each press can be looked at.
    TPlayListDialog *OpenEditor()
    {
        editor = new TPlayListDialog(window, "PlayList");
        EXPECT_NE(app->MakeWindow(editor), nullptr);
        return editor;
    }
    void Click(int id)
    {
        ASSERT_TRUE(PressButton(editor->HWindow, id)) << id;
        DispatchPendingMessages();
    }
    void SelectFile(int index)
    {
        // The index counts from 0 in the order shown, which is sorted by name: with a.WAV, b.wav
        // and c.wav, 1 is b.wav.
        UserSelectListEntry(editor->FilesBox->HWindow, index);
        DispatchPendingMessages();
    }
    std::string EditorText(int id) const
    {
        char text[PATHBUFSIZE];
        GetWindowText(GetDlgItem(editor->HWindow, id), text, sizeof text);
        return text;
    }
    std::string Caption() const
    {
        char text[PATHBUFSIZE];
        GetWindowText(editor->HWindow, text, sizeof text);
        return text;
    }
    bool SaveEnabled() const { return IsWindowEnabled(GetDlgItem(editor->HWindow, IdSaveList)); }

    TPlayListDialog *editor = nullptr;
};

// The editor open now in a modal run of the Play List command.
TPlayListDialog *RunningEditor(TWindowsObject *window)
{
    for (TWindowsObject *child : window->Children())
        if (auto *editor = dynamic_cast<TPlayListDialog *>(child))
            return editor;
    return nullptr;
}

// A screen reader names each list by the heading over it, not by the
// folder or entry captions between.
TEST_F(EditorTest, ItsListsAreNamedByTheirHeadings)
{
    Start();
    OpenEditor();
    EXPECT_EQ(AccessibleNameForTest(editor->FilesBox->HWindow), "Files to Choose From");
    EXPECT_EQ(AccessibleNameForTest(editor->PlayBox->HWindow), "Play List");
}

TEST_F(EditorTest, ButtonsBuildTheList)
{
    // Written out of order, with one extension in capitals and one file of another type, so the
    // list shows sorting, a filter blind to case and the leaving out of notes.txt.
    for (const char *name : {"b.wav", "a.WAV", "c.wav"})
        WaveFile(name);
    testsupport::WriteFile(dir.file("notes.txt"), "x");
    Start();
    OpenEditor();
    EXPECT_EQ(Caption(), "Play List");
    EXPECT_EQ(ListEntries(editor->FilesBox), (std::vector<std::string>{"a.WAV", "b.wav", "c.wav"}));
    EXPECT_EQ(EditorText(IdFilesLabel), dir.path() + "/*.WAV");
    EXPECT_STREQ(PlayListDir, dir.path().c_str());
    EXPECT_FALSE(SaveEnabled());

    // Nothing selected: nothing changes.
    Click(IdAddToList);
    Click(IdRemoveFrom);
    Click(IdListPlay);
    EXPECT_EQ(editor->PlayBox->GetCount(), 0);
    EXPECT_FALSE(editor->Modified);
    TakeLog();

    // The file stays selected after an add, so a second press adds b.wav again; the list keeps
    // duplicates.
    SelectFile(1);
    Click(IdAddToList);
    Click(IdAddToList);
    const std::string b = dir.file("b.wav");
    EXPECT_EQ(ListEntries(editor->PlayBox), (std::vector<std::string>{b, b}));
    EXPECT_TRUE(editor->Modified);
    EXPECT_FALSE(SaveEnabled()); // no list named yet

    // Add All appends the three files to the two entries present, giving five, and moves the
    // selection in the left list from b.wav to the last file, c.wav. The Play press below relies
    // on that.
    Click(IdAddAll);
    EXPECT_EQ(ListEntries(editor->PlayBox),
              (std::vector<std::string>{b, b, dir.file("a.WAV"), b, dir.file("c.wav")}));
    EXPECT_EQ(editor->FilesBox->GetSelIndex(), 2);

    // Play and Stop take the file of the left list.
    Click(IdListPlay);
    Click(IdListStop);
    const auto played = Played();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), "wave-start c.wav");
    EXPECT_NE(std::find(played.begin(), played.end(), "wave-stop c.wav"), played.end());

    // Entry 2 is a.WAV; the label shows its name without folder and extension. The double-click
    // then removes it, which leaves four entries and an empty label.
    UserSelectListEntry(editor->PlayBox->HWindow, 2);
    DispatchPendingMessages();
    EXPECT_EQ(EditorText(IdEntryLabel), "a");
    UserDoubleClickListEntry(editor->PlayBox->HWindow, 2);
    DispatchPendingMessages();
    EXPECT_EQ(ListEntries(editor->PlayBox), (std::vector<std::string>{b, b, b, dir.file("c.wav")}));
    EXPECT_EQ(EditorText(IdEntryLabel), "");

    // A double-click on a file adds it.
    UserDoubleClickListEntry(editor->FilesBox->HWindow, 0);
    DispatchPendingMessages();
    EXPECT_EQ(editor->PlayBox->GetCount(), 5);

    // No keeps all five entries. Modified is then reset, so that the true at the end can come from
    // the clearing alone.
    Plan({PressIn(IDNO)});
    Click(IdClearList);
    EXPECT_EQ(editor->PlayBox->GetCount(), 5);
    EXPECT_EQ(shown.back(), "Clear Play List?");
    editor->Modified = false;
    Plan({PressIn(IDYES)});
    Click(IdClearList);
    EXPECT_EQ(editor->PlayBox->GetCount(), 0);
    EXPECT_TRUE(editor->Modified);
}

TEST_F(EditorTest, ANamedListIsReadAndSaveIsEnabledByTheFirstChange)
{
    WaveFile("a.wav");
    // The blank line is an entry too, with empty text, so three entries are read; saving writes it
    // back as a bare CR LF.
    const std::string list = ListFile("set.lst", "/m/One Long Song Name.wav\r\n\r\n/m/two.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    OpenEditor();
    EXPECT_EQ(Caption(), "Play List - [" + list + "]");
    EXPECT_EQ(ListEntries(editor->PlayBox),
              (std::vector<std::string>{"/m/One Long Song Name.wav", "", "/m/two.wav"}));
    // A name alone does not enable Save; the first change does. After saving, Modified falls back
    // to false but the button stays enabled, so the two are separate states.
    EXPECT_FALSE(SaveEnabled());
    EXPECT_FALSE(editor->Modified);

    UserSelectListEntry(editor->PlayBox->HWindow, 0);
    DispatchPendingMessages();
    EXPECT_EQ(EditorText(IdEntryLabel), "One Long Song Name");

    SelectFile(0);
    Click(IdAddToList);
    EXPECT_TRUE(SaveEnabled());
    // Another entry is selected first, so finding entry 3 selected after the save shows that the
    // save moved it. The four entries are numbered 0 to 3.
    UserSelectListEntry(editor->PlayBox->HWindow, 1);
    DispatchPendingMessages();
    Click(IdSaveList);
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(SaveEnabled());
    // The last entry is left selected, as after reading each in turn.
    EXPECT_EQ(editor->PlayBox->GetSelIndex(), 3);
    EXPECT_EQ(testsupport::ReadFile(list),
              "/m/One Long Song Name.wav\r\n\r\n/m/two.wav\r\n" + dir.file("a.wav") + "\r\n");

    // Save writes also when nothing changed.
    testsupport::WriteFile(list, "changed elsewhere\r\n");
    // The file now differs from the editor's entries; this save replaces it whole, without
    // merging.
    Click(IdSaveList);
    EXPECT_EQ(testsupport::ReadFile(list),
              "/m/One Long Song Name.wav\r\n\r\n/m/two.wav\r\n" + dir.file("a.wav") + "\r\n");

    // An emptied list is saved as zero bytes.
    Plan({PressIn(IDYES)});
    Click(IdClearList);
    Click(IdSaveList);
    EXPECT_EQ(testsupport::ReadFile(list), "");
    EXPECT_EQ(editor->PlayBox->GetSelIndex(), -1);
}

// Save writes every entry in the list's order, each at most a path long, as
// an entry read back can be.
TEST_F(EditorTest, SaveWritesEachEntryAtMostAPathLong)
{
    const std::string list = ListFile("long.lst", "/m/old.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    OpenEditor();
    // The entries go straight into the list box, past the editor's own adding. The first is three
    // characters over the limit, the second exactly at it and the third empty.
    const std::string longest(MAXPATHLEN, 'p');
    editor->PlayBox->AddString((longest + "cut").c_str());
    editor->PlayBox->AddString(longest.c_str());
    editor->PlayBox->AddString("");
    ASSERT_TRUE(editor->WritePlayList());
    const std::string saved = testsupport::ReadFile(list);
    std::vector<std::size_t> lengths;
    for (std::size_t at = 0; at < saved.size();) {
        const std::size_t end = saved.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lengths.push_back(end - at);
        at = end + 2;
    }
    // The old entry has 10 characters and its line break 2, so the next entry starts at byte 12.
    // The lengths show that "cut" was dropped, and the run of p up to 12 plus MAXPATHLEN shows
    // that the front of the entry was kept.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{10, longest.size(), longest.size(), 0}));
    EXPECT_EQ(saved.substr(0, 12), "/m/old.wav\r\n");
    EXPECT_EQ(saved.find_first_not_of("p", 12), 12 + longest.size());
    EXPECT_EQ(editor->PlayBox->GetSelIndex(), 3);
}

TEST_F(EditorTest, AFailedSaveNamesTheFileAndKeepsTheOldOne)
{
    WaveFile("a.wav");
    const std::string before = "/m/old.wav\r\n";
    const std::string list = ListFile("set.lst", before);
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    OpenEditor();
    // Each added line takes at least 8 bytes, as "/a.wav" and the break already do, so twenty of
    // them come to 160 or more, well over the 64 allowed below. The old file has 12 and would fit.
    for (int i = 0; i < 20; ++i) {
        SelectFile(0);
        Click(IdAddToList);
    }
    std::string message;
    UINT style = 0;
    Plan({[&](const ModalEvent &e) {
        message = e.text;
        style = e.style;
        EXPECT_EQ(e.caption, "Sonabar");
        PressButton(e.hwnd, IDOK);
    }});
    // The disk is full for anything longer than the old file.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The hard limit is kept as it was: an ordinary process cannot raise it again, but it may move
    // the soft limit freely below it.
    const rlimit small{64, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Click(IdSaveList);
    // The limit is lifted before the handler returns and before anything is checked, so no other
    // write of the test process can run into it.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Cannot save the play list " + list + ": File too large.");
    EXPECT_EQ(style, MB_ICONEXCLAMATION);
    EXPECT_EQ(testsupport::ReadFile(list), before);
    EXPECT_TRUE(editor->Modified);
}

// While it lives, permission bits bind this process even when it runs as
// root: it acts as nobody and keeps root only as its saved id, to come back.
class ActAsOrdinaryUser
{
public:
    ActAsOrdinaryUser()
    {
        if (getuid() != 0)
            return;
        dropped_ = true;
        // The group goes first: once the user id is no longer 0, the process may not set its group
        // ids freely. The third argument keeps 0 as the saved id, without which the destructor
        // could not return.
        EXPECT_EQ(setresgid(65534, 65534, 0), 0);
        EXPECT_EQ(setresuid(65534, 65534, 0), 0);
    }
    ~ActAsOrdinaryUser()
    {
        if (!dropped_)
            return;
        // The reverse order: the saved id 0 brings the user back first, and that gives the right
        // to restore the group.
        EXPECT_EQ(setresuid(0, 0, 0), 0);
        EXPECT_EQ(setresgid(0, 0, 0), 0);
    }
    ActAsOrdinaryUser(const ActAsOrdinaryUser &) = delete;
    ActAsOrdinaryUser &operator=(const ActAsOrdinaryUser &) = delete;

private:
    bool dropped_ = false;
};

// A way for the save of lists/set.lst to fail, made just before the save
// (at the question whether to replace the file) and undone at its message.
struct SaveFailure {
    const char *name;
    const char *reason; // as the message gives it
    // The second argument is a slot owned by the test. A failure that needs the ordinary user
    // fills it in make and empties it in undo, since the state has to last between two separate
    // steps.
    std::function<void(const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &)> make;
    std::function<void(const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &)> undo;
};

// GoogleTest finds this by argument lookup and prints the name, where it would otherwise print the
// struct's raw bytes.
void PrintTo(const SaveFailure &f, std::ostream *os)
{
    *os << f.name;
}

class FailedSaveTest : public EditorTest, public ::testing::WithParamInterface<SaveFailure>
{
};

// Open or OK asked for the save: the editor stays open with its entries and
// its changes still to be saved, so they can be saved elsewhere.
TEST_P(FailedSaveTest, OpenAndOkKeepTheEditorWithItsChanges)
{
    const SaveFailure &failure = GetParam();
    for (const char *name : {"b.wav", "a.wav"})
        WaveFile(name);
    const std::string lists = dir.file("lists");
    std::filesystem::create_directory(lists);
    const std::string list = lists + "/set.lst";
    const std::string before = "/m/old.wav\r\n";
    testsupport::WriteFile(list, before);
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    const std::vector<std::string> edited = {"/m/old.wav", dir.file("a.wav"), dir.file("b.wav")};
    HWND editorWindow = 0;
    // Declared in the test, so its destructor brings root back even when the test ends before undo
    // ran.
    std::unique_ptr<ActAsOrdinaryUser> user;

    auto askToSave = [](const ModalEvent &e) {
        if (e.kind != ModalEvent::MessageBoxShown)
            return testsupport::UnexpectedModal(e);
        EXPECT_EQ(e.text, "Save changes to play list?");
        PressButton(e.hwnd, IDYES);
    };
    auto replace = [&](const ModalEvent &e) {
        EXPECT_NE(e.text.find("already exists"), std::string::npos) << e.text;
        // The failure begins here, at the last question before the writing, so the file dialog
        // before it still works under normal conditions.
        failure.make(lists, user);
        PressButton(e.hwnd, IDYES);
    };
    // The message, then (once the editor has had its say) the next press.
    auto cannotSave = [&](int next) -> Step {
        return [&, next](const ModalEvent &e) {
            failure.undo(lists, user);
            EXPECT_EQ(e.text, "Cannot save the play list " + list + ": " + failure.reason + ".");
            EXPECT_EQ(e.owner, editorWindow);
            PressButton(e.hwnd, IDOK);
            // Later lets the message box close and the editor finish with the failed save;
            // checking at once would see it halfway.
            Later([&, next] {
                TPlayListDialog *editor = RunningEditor(window);
                ASSERT_NE(editor, nullptr);
                EXPECT_TRUE(IsWindow(editorWindow));
                EXPECT_TRUE(editor->Modified);
                EXPECT_EQ(ListEntries(editor->PlayBox), edited);
                PressButton(editorWindow, next);
            });
        };
    };
    // Add All and Open start the first round: question, Save As on the same list, replace
    // question, message. The message step then presses OK in the editor, which starts the same
    // round again; the second message presses OK once more, and this time the save goes to a new
    // name, so no replace question comes.
    Plan({[&](const ModalEvent &e) {
              editorWindow = e.hwnd;
              PressButton(e.hwnd, IdAddAll);
              PressButton(e.hwnd, IdOpenList);
          },
          // Open: no Open dialog follows the failed save.
          askToSave, TypeAndOk(list), replace, cannotSave(IDOK),
          // OK: the editor does not end.
          askToSave, TypeAndOk(list), replace, cannotSave(IDOK),
          // Saved elsewhere, the edits reach the main list.
          askToSave, TypeAndOk(dir.file("elsewhere.lst"))});
    Choose(CmPlayList);
    EXPECT_EQ(testsupport::ReadFile(list), before);
    EXPECT_EQ(testsupport::ReadFile(dir.file("elsewhere.lst")),
              "/m/old.wav\r\n" + dir.file("a.wav") + "\r\n" + dir.file("b.wav") + "\r\n");
    EXPECT_STREQ(PlayListFile, dir.file("elsewhere.lst").c_str());
    EXPECT_TRUE(PlayingList);
    EXPECT_EQ(Entries(), edited);
}

// The folder and the file with these modes, passed through by the process
// acting as an ordinary user; the list is readable and writable again after.
SaveFailure PermissionFailure(const char *name, mode_t listsMode, mode_t listMode)
{
    auto setModes = [](const std::string &lists, mode_t folder, mode_t file) {
        // 0711 on the folder above lets the ordinary user pass through it without being able to
        // list it.
        ASSERT_EQ(chmod(std::filesystem::path(lists).parent_path().c_str(), 0711), 0);
        ASSERT_EQ(chmod((lists + "/set.lst").c_str(), file), 0);
        ASSERT_EQ(chmod(lists.c_str(), folder), 0);
    };
    return SaveFailure{name, "Permission denied",
                       [=](const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &user) {
                           // The modes are set while the process still owns the files; as nobody
                           // it could not change them. That is why undo resets the user before it
                           // calls setModes.
                           setModes(lists, listsMode, listMode);
                           user = std::make_unique<ActAsOrdinaryUser>();
                       },
                       [=](const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &user) {
                           user.reset();
                           setModes(lists, 0755, 0644);
                       }};
}

// The two permission cases divide the ways a save could go through. With the folder at 0777 and
// the file at 0444 the folder would allow a replacement, yet the file's own mode forbids writing;
// with 0555 and 0666 the file could be written in place, but nothing can be created in its folder.
// Both have to be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSaveTest,
    ::testing::Values(PermissionFailure("ReadOnlyFile", 0777, 0444),
                      PermissionFailure("ReadOnlyFolder", 0555, 0666),
                      // These stop root too.
                      SaveFailure{
                          "FolderReplacedByAFile", "Not a directory",
                          [](const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &) {
                              // With a plain file standing where the folder was, a path through it
                              // fails with ENOTDIR, for root as well. The folder is kept under
                              // another name with the old list inside.
                              std::filesystem::rename(lists, lists + ".away");
                              testsupport::WriteFile(lists, "x");
                          },
                          [](const std::string &lists, std::unique_ptr<ActAsOrdinaryUser> &) {
                              // The plain file goes first, as a folder cannot be renamed onto it.
                              std::filesystem::remove(lists);
                              std::filesystem::rename(lists + ".away", lists);
                          }},
                      SaveFailure{"DiskFull", "File too large",
                                  [](const std::string &, std::unique_ptr<ActAsOrdinaryUser> &) {
                                      // Anything longer than the old file outgrows the limit.
                                      signal(SIGXFSZ, SIG_IGN);
                                      rlimit limit{};
                                      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
                                      // The old list has 12 bytes and fits; the edited one adds at
                                      // least 8 for a.wav alone and passes 16.
                                      limit.rlim_cur = 16;
                                      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
                                  },
                                  [](const std::string &, std::unique_ptr<ActAsOrdinaryUser> &) {
                                      rlimit limit{};
                                      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
                                      // make left the hard limit alone, so the soft one may be
                                      // raised up to it. The default signal action returns after
                                      // that, when no write can hit the limit of 16.
                                      limit.rlim_cur = limit.rlim_max;
                                      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
                                      signal(SIGXFSZ, SIG_DFL);
                                  }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorTest, AListWithNoWriteBitIsNotSavedAlsoForRoot)
{
    WaveFile("a.wav");
    const std::string before = "/m/old.wav\r\n";
    const std::string list = ListFile("set.lst", before);
    // Root could write to this file in spite of its mode, so for root the refusal has to come from
    // the save looking at the write bits itself. The process keeps its own user here.
    ASSERT_EQ(chmod(list.c_str(), 0444), 0);
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    OpenEditor();
    SelectFile(0);
    Click(IdAddToList);
    Plan({PressIn(IDOK)});
    Click(IdSaveList);
    EXPECT_EQ(shown, std::vector<std::string>{"Cannot save the play list " + list +
                                              ": Permission denied."});
    EXPECT_EQ(testsupport::ReadFile(list), before);
    EXPECT_TRUE(editor->Modified);
}

TEST_F(EditorTest, AFailedOpenOrSaveAsDialogLeavesTheListsName)
{
    const std::string list = ListFile("set.lst", "/m/old.wav\r\n");
    // The last part is NAME_MAX characters long, the 4 of ".lst" included, so it is a valid file
    // name by itself; it is the whole path that is too long.
    const std::string tooLong = FolderNearPathMax() + "/" + std::string(NAME_MAX - 4, 'n') + ".lst";
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    OpenEditor();
    for (const int button : {IdOpenList, IdSaveListAs}) {
        SCOPED_TRACE(button);
        // The name does not fit the dialog's buffer: the dialog fails.
        Plan({TypeAndOk(tooLong), [&](const ModalEvent &e) {
                  EXPECT_EQ(e.caption, "Application Error");
                  PressButton(e.hwnd, IDYES);
              }});
        Click(button);
        EXPECT_STREQ(PlayListFile, list.c_str());
        EXPECT_EQ(Caption(), "Play List - [" + list + "]");
        EXPECT_EQ(ListEntries(editor->PlayBox), std::vector<std::string>{"/m/old.wav"});
    }
    EXPECT_EQ(testsupport::ReadFile(list), "/m/old.wav\r\n");
}

// A song type's files, of every kind it lists, played and stopped on the main
// window: MIDI songs and music alike.
TEST_F(EditorTest, SongTypesListTheirFilesAndPlayThemOnTheMainWindow)
{
    MidiFile("b.mid");
    MidiFile("a.rmi", 4, true);
    WaveFile("c.wav");
    for (const char *name : {"d.flac", "e.OGG", "f.oga", "g.opus", "h.mp3"})
        ASSERT_TRUE(samples::WriteSilence(
            dir.file(name), samples::MusicFormat(std::filesystem::path(name).extension()), 48000, 1,
            96000));
    // Each filter stands for a kind of song rather than for one extension: *.MID also lists a.rmi,
    // and *.MP3 lists all five music files. c.wav appears under neither. chosen is an index into
    // listed, so 3 is g.opus.
    const struct {
        const char *filter;
        std::vector<std::string> listed;
        int chosen;
        const char *play, *stop;
    } cases[] = {
        {"*.MID", {"a.rmi", "b.mid"}, 0, "midi-play a.rmi", "midi-stop a.rmi"},
        {"*.MP3",
         {"d.flac", "e.OGG", "f.oga", "g.opus", "h.mp3"},
         3,
         "music-play g.opus",
         "music-stop g.opus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        // The filter comes from the settings at the start, so each round writes them, starts anew
        // and ends with Close.
        WriteSettings(std::string("[Sonabar]\nFile Filter=") + c.filter + "\n");
        Start();
        OpenEditor();
        EXPECT_EQ(ListEntries(editor->FilesBox), c.listed);
        TakeLog();
        SelectFile(c.chosen);
        Click(IdListPlay);
        const auto played = Played();
        EXPECT_NE(std::find(played.begin(), played.end(), c.play), played.end());
        EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
        Click(IdListStop);
        const auto stopped = Played();
        EXPECT_NE(std::find(stopped.begin(), stopped.end(), c.stop), stopped.end());
        Close();
    }
}

// Through the Play List command: the modal run and what it hands back.
TEST_F(EditorTest, NamesAListCannotHoldAreLeftOutWithOneBoxPerAddAndTheRestComesBack)
{
    // Saved, a name holding CR, LF or Ctrl-Z would come back as other entries.
    for (const char *name : {"0\x1A.wav", "a.wav", "b\nc.wav", "d\r.wav", "e.wav"})
        WaveFile(name);
    Start();
    HWND editorWindow = 0;
    std::vector<std::string> shownEntries;
    const std::string why =
        "These files were not added: a play list cannot hold a name with a line break or "
        "Ctrl-Z in it:";
    // The box, then (once it is gone) what comes next.
    auto leftOut = [&](std::string text, std::function<void()> next) -> Step {
        return [&, text, next](const ModalEvent &e) {
            if (e.kind != ModalEvent::MessageBoxShown)
                return testsupport::UnexpectedModal(e);
            EXPECT_EQ(e.text, text);
            EXPECT_EQ(e.caption, "Sonabar");
            EXPECT_EQ(e.style, MB_ICONEXCLAMATION);
            EXPECT_EQ(e.owner, editorWindow);
            PressButton(e.hwnd, IDOK);
            Later(next);
        };
    };
    // Add All takes a.wav and e.wav and names the other three in one box, with ? for each
    // forbidden character. A double-click on index 2, which is b?c.wav after the Ctrl-Z name and
    // a.wav, brings a box for that one. Then Save As and OK hand the two good entries to the main
    // window.
    Plan({[&](const ModalEvent &e) {
              editorWindow = e.hwnd;
              PressButton(e.hwnd, IdAddAll);
          },
          leftOut(why + "\n0?.wav\nb?c.wav\nd?.wav",
                  [&] {
                      // A double-click adds through the same test.
                      UserDoubleClickListEntry(GetDlgItem(editorWindow, IdFilesBox), 2);
                  }),
          leftOut(why + "\nb?c.wav",
                  [&] {
                      TPlayListDialog *editor = RunningEditor(window);
                      ASSERT_NE(editor, nullptr);
                      shownEntries = ListEntries(editor->PlayBox);
                      EXPECT_TRUE(editor->Modified);
                      PressButton(editorWindow, IdSaveListAs);
                  }),
          [&](const ModalEvent &e) {
              ASSERT_TRUE(ct::TypeName(e.hwnd, "odd.lst"));
              ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
              Later([&] { PressButton(editorWindow, IDOK); });
          }});
    Choose(CmPlayList);
    EXPECT_EQ(shownEntries, (std::vector<std::string>{dir.file("a.wav"), dir.file("e.wav")}));
    EXPECT_EQ(testsupport::ReadFile(dir.file("odd.lst")),
              dir.file("a.wav") + "\r\n" + dir.file("e.wav") + "\r\n");
    EXPECT_EQ(Entries(), shownEntries);
    EXPECT_EQ(Text(IdCountLabel), "2 Files");
}

TEST_F(EditorTest, TheBoxNamesTenFilesLeftOutAndCountsTheRest)
{
    // Makes a through l, each with a line break before the extension. ok.wav sorts after them and
    // gets index 12.
    for (int i = 0; i < 12; ++i)
        WaveFile(std::string(1, static_cast<char>('a' + i)) + "\n.wav");
    WaveFile("ok.wav");
    Start();
    OpenEditor();
    std::string text;
    Plan({[&](const ModalEvent &e) {
        text = e.text;
        PressButton(e.hwnd, IDOK);
    }});
    Click(IdAddAll);
    EXPECT_EQ(shown.size(), 1u);
    // Ten names, a to j, are spelled out; of the twelve, k and l remain, hence "and 2 more."
    EXPECT_EQ(text.substr(text.find(":\n")),
              ":\na?.wav\nb?.wav\nc?.wav\nd?.wav\ne?.wav\nf?.wav\ng?.wav\nh?.wav\ni?.wav\nj?."
              "wav\nand 2 more.");
    EXPECT_EQ(ListEntries(editor->PlayBox), std::vector<std::string>{dir.file("ok.wav")});

    // A name that fits: no box.  One left out alone changes nothing.
    editor->Modified = false;
    SelectFile(12);
    Click(IdAddToList);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(editor->PlayBox->GetCount(), 2);
    // The add above set it; reset, it shows that a refused file does not mark the list as changed.
    editor->Modified = false;
    Plan({[&](const ModalEvent &e) {
        text = e.text;
        PressButton(e.hwnd, IDOK);
    }});
    SelectFile(0);
    Click(IdAddToList);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(text.substr(text.find(":\n")), ":\na?.wav");
    EXPECT_FALSE(editor->Modified);
    EXPECT_EQ(editor->PlayBox->GetCount(), 2);
}

TEST_F(EditorTest, OkAfterChangesAnsweredNoLoadsTheUnchangedFile)
{
    WaveFile("a.wav");
    const std::string before = "/m/one.wav\r\n/m/two.wav\r\n";
    const std::string list = ListFile("set.lst", before);
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    // Emptied so that the entries checked at the end must have been read from the file by OK.
    window->FileList->ClearList();
    Plan({[&](const ModalEvent &e) {
              EXPECT_EQ(e.text, "Play List - [" + list + "]");
              UserSelectListEntry(GetDlgItem(e.hwnd, IdFilesBox), 0);
              PressButton(e.hwnd, IdAddToList);
              PressButton(e.hwnd, IDOK);
          },
          [&](const ModalEvent &e) {
              EXPECT_EQ(e.text, "Save changes to play list?");
              EXPECT_EQ(e.style, MB_YESNO | MB_ICONQUESTION);
              // No drops the added entry but still ends the editor with OK, so the list is loaded
              // as it stands on disk.
              PressButton(e.hwnd, IDNO);
          }});
    Choose(CmPlayList);
    EXPECT_EQ(testsupport::ReadFile(list), before);
    EXPECT_TRUE(PlayingList);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/m/one.wav", "/m/two.wav"}));
}

TEST_F(EditorTest, OkAfterChangesWithTheSaveAsCancelledWritesNothingAndStillEnds)
{
    WaveFile("a.wav");
    Start();
    // Three windows appear: the editor, the question and, after Yes, Save As. Cancelling that one
    // drops the save but not the OK.
    Plan({[&](const ModalEvent &e) {
              UserSelectListEntry(GetDlgItem(e.hwnd, IdFilesBox), 0);
              PressButton(e.hwnd, IdAddToList);
              PressButton(e.hwnd, IDOK);
          },
          PressIn(IDYES),
          [&](const ModalEvent &e) {
              const ct::FileDialogView view = ct::Inspect(e.hwnd);
              EXPECT_EQ(view.title, "Save File As");
              EXPECT_TRUE(view.save);
              EXPECT_EQ(view.filters, std::vector<std::string>{"Play List (*.LST)"});
              ASSERT_TRUE(ct::Press(e.hwnd, IDCANCEL));
          }});
    Choose(CmPlayList);
    EXPECT_EQ(shown.size(), 3u);
    // Save As set it, but no list was loaded.
    EXPECT_FALSE(PlayingList);
    EXPECT_STREQ(PlayListFile, "");
    // The bare name is the main window's folder listing; entries the editor adds to a play list
    // carry their full path.
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.wav"});
}

TEST_F(EditorTest, EscEndsWithoutAPromptAndLeavesTheMainList)
{
    WaveFile("a.wav");
    Start();
    Plan({[&](const ModalEvent &e) {
        UserSelectListEntry(GetDlgItem(e.hwnd, IdFilesBox), 0);
        PressButton(e.hwnd, IdAddToList);
        // The key goes to a child window, as a user with the focus in the list would type it, and
        // is sent later, once the editor's own loop runs. The handle is copied because the event
        // may be gone by then.
        Later([h = e.hwnd] { TypeKey(GetDlgItem(h, IdPlayBox), VK_ESCAPE); });
    }});
    Choose(CmPlayList);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(PlayingList);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.wav"});
}

TEST_F(EditorTest, HelpTopicsOfTheEditorAndItsFileDialogs)
{
    WaveFile("a.wav");
    const std::string list = ListFile("set.lst", "/m/one.wav\r\n");
    Start();
    HWND editorWindow = 0;
    // Presses Help in a file dialog, then (once the request is handled)
    // checks the topic and does what comes next.
    auto help = [this](DWORD expected, std::function<void(HWND)> next) -> Step {
        return [this, expected, next](const ModalEvent &e) {
            ASSERT_TRUE(ct::Press(e.hwnd, pshHelp));
            Later([this, expected, next, h = e.hwnd] {
                ASSERT_FALSE(HelpContexts().empty());
                EXPECT_EQ(HelpContexts().back(), expected);
                // Help must not close the dialog: next acts on the same window afterwards.
                EXPECT_TRUE(ct::IsFileDialog(h));
                next(h);
            });
        };
    };
    // The topics come in the order of the steps: 915 from the editor, 914 from the change of
    // folder, 917 from the save dialog and 916 from the open dialog. Cancelling the save dialog
    // still leads on to the open dialog, unlike a save that failed, after which none follows.
    Plan({[&](const ModalEvent &e) {
              editorWindow = e.hwnd;
              PressButton(e.hwnd, IdHelp);
              PressButton(e.hwnd, IdListChangeDir);
          },
          help(914,
               [&](HWND h) {
                   ASSERT_TRUE(ct::Press(h, IDCANCEL));
                   // A change, then Open: the prompt comes first.
                   Later([&] {
                       UserSelectListEntry(GetDlgItem(editorWindow, IdFilesBox), 0);
                       PressButton(editorWindow, IdAddToList);
                       PressButton(editorWindow, IdOpenList);
                   });
               }),
          [&](const ModalEvent &e) {
              EXPECT_EQ(e.text, "Save changes to play list?");
              PressButton(e.hwnd, IDYES);
          },
          help(917, [](HWND h) { ASSERT_TRUE(ct::Press(h, IDCANCEL)); }), help(916, [&](HWND h) {
              ASSERT_TRUE(ct::TypeName(h, list));
              ASSERT_TRUE(ct::Press(h, IDOK));
              Later([&] { PressButton(editorWindow, IDOK); });
          })});
    Choose(CmPlayList);
    EXPECT_EQ(HelpContexts(), (std::vector<DWORD>{915, 914, 917, 916}));
    EXPECT_STREQ(PlayListFile, list.c_str());
    EXPECT_TRUE(PlayingList);
    EXPECT_EQ(Entries(), std::vector<std::string>{"/m/one.wav"});
}

TEST_F(EditorTest, OpeningANameThatDoesNotExistSaysSo)
{
    WaveFile("a.wav");
    Start();
    HWND editorWindow = 0;
    Plan({[&](const ModalEvent &e) {
              editorWindow = e.hwnd;
              PressButton(e.hwnd, IdOpenList);
          },
          TypeAndOk("new.lst"),
          [&](const ModalEvent &e) {
              EXPECT_EQ(e.text, "Play List File does not exist.");
              PressButton(e.hwnd, IDOK);
              // Ends the editor without OK after the box has closed; posted, so the editor handles
              // it in its own loop.
              Later([&] { PostMessage(editorWindow, WM_CLOSE, 0, 0); });
          }});
    Choose(CmPlayList);
    EXPECT_STREQ(PlayListFile, "");
    EXPECT_FALSE(PlayingList);
}

TEST_F(EditorTest, SaveAsThenOkShowsTheNewListInTheMainWindow)
{
    for (const char *name : {"b.wav", "a.wav"})
        WaveFile(name);
    Start();
    HWND editorWindow = 0;
    Plan({[&](const ModalEvent &e) {
              editorWindow = e.hwnd;
              PressButton(e.hwnd, IdAddAll);
              PressButton(e.hwnd, IdSaveListAs);
          },
          [&](const ModalEvent &e) {
              // A name without extension gets the list's.
              ASSERT_TRUE(ct::TypeName(e.hwnd, "mine"));
              ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
              Later([&] {
                  // Save As gives the list a name, so plain Save becomes available.
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(editorWindow, IdSaveList)));
                  PressButton(editorWindow, IDOK);
              });
          }});
    Choose(CmPlayList);
    // The added extension is in capitals, as in the dialog's filter *.LST.
    const std::string list = dir.file("mine.LST");
    EXPECT_EQ(testsupport::ReadFile(list), dir.file("a.wav") + "\r\n" + dir.file("b.wav") + "\r\n");
    EXPECT_STREQ(PlayListFile, list.c_str());
    EXPECT_TRUE(PlayingList);
    EXPECT_EQ(Entries(), (std::vector<std::string>{dir.file("a.wav"), dir.file("b.wav")}));
    EXPECT_EQ(Text(IdDirLabel), list);
}

} // namespace
