// The common file dialogs: the real dialog, driven as a user would through
// the test seam, with its filters, name checks, Help button, hook, current
// directory and the messages of other windows; what a visit leaves behind.
#include "test_support.h"

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/testing.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

namespace ct = commdlg;

// Drives the open and save dialogs on a temporary folder and checks what they list, return and
// leave behind. GetOpenFileName and GetSaveFileName do not return until the dialog closes, so a
// test first queues its steps with Plan, and the modal hook gives each dialog or box shown the
// next one. Checks that must wait until a press has been handled go into poked, which the owner
// window runs when a posted WmPoke reaches it. The steps share ofn, the name buffer, the handle in
// dialog and the process's current directory, which TearDown puts back.
const DialogTemplate OwnerTemplate{
    "OWNER", "Owner", nullptr, nullptr, 0, 0, 100, 40, WS_POPUP | WS_CAPTION | WS_SYSMENU, {}};

// Pairs of description and patterns, each text closed by a null. The null that the compiler adds
// after the last one forms the empty text that ends the table. nFilterIndex counts pairs from 1,
// so 3 is CD Audio.
const char Filters[] = "Wave Files (*.WAV)\0*.WAV\0"
                       "MIDI Files (*.MID;*.RMI)\0*.MID;*.RMI\0"
                       "CD Audio\0*.CD\0";

// Lies in the range from WM_USER up that is left to a window's own use, so it does not clash with
// system messages.
constexpr UINT WmPoke = WM_USER + 7;

class FileDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::StartWindows(); }

    void SetUp() override
    {
        // Kept because a dialog changes the current directory of the whole process, even when it
        // is cancelled.
        ASSERT_NE(getcwd(startDir, sizeof startDir), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // The number is given out at run time, so it must be fetched before the owner, whose
        // handler compares against it, is created.
        helpMessage = RegisterWindowMessage(HELPMSGSTRING);
        owner = CreateDialogIndirect(&OwnerTemplate, 0,
                                     [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                         if (m == helpMessage)
                                             helpCalls.push_back(w);
                                         // An empty std::function throws when called, so a poke
                                         // with nothing set is passed over. poked is not cleared
                                         // after it ran; a later step must set a new one before it
                                         // posts again.
                                         if (m == WmPoke && poked)
                                             poked();
                                         return DefDlgProc(h, m, w, l);
                                     });
        ASSERT_NE(owner, 0);
        ShowWindow(owner, SW_SHOWNORMAL);
        SetModalHook([this](const ModalEvent &e) {
            // A message box must not overwrite the handle, since poked uses it to reach the file
            // dialog after a box has closed.
            if (e.kind == ModalEvent::DialogShown)
                dialog = e.hwnd;
            ASSERT_FALSE(steps.empty()) << "nothing planned for \"" << e.text << "\"";
            // The step is taken off the queue before it runs, so a box shown while it is still
            // running gets the step after it.
            auto step = steps.front();
            steps.pop_front();
            step(e);
        });
        // The buffer is input as well as output: a text in it is the name the dialog starts with,
        // so it must begin empty.
        std::memset(name, 0, sizeof name);
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = Filters;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrInitialDir = nullptr;
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_PATHMUSTEXIST;
    }

    void TearDown() override
    {
        // The hook of SetUp uses this fixture, so it is replaced first; a dialog shown from here
        // on goes to UnexpectedModal.
        SetModalHook(testsupport::UnexpectedModal);
        DestroyWindow(owner);
        // A step left over means that an expected dialog or box never came, which the hook itself
        // cannot notice.
        EXPECT_TRUE(steps.empty()) << "steps left over";
        // The folder is a member and outlives TearDown, so the process has left it before it is
        // destroyed.
        EXPECT_EQ(chdir(startDir), 0);
    }

    // Each dialog or box shown takes the next step.
    void Plan(std::vector<std::function<void(const ModalEvent &)>> planned)
    {
        // Replaces what was queued, so a test that loops plans each round afresh.
        steps.assign(planned.begin(), planned.end());
    }

    static std::function<void(const ModalEvent &)> PressCancel()
    {
        return [](const ModalEvent &e) { EXPECT_TRUE(ct::Press(e.hwnd, IDCANCEL)); };
    }

    static std::string ControlText(HWND dialog, int id)
    {
        // Room for 63 characters and the closing null, which the filter descriptions read here fit
        // into.
        char text[64];
        GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }

    // Opens the dialog on a folder with a file and a subfolder and cancels
    // it; then counts what it left: an image plugin or the MIME database
    // mapped (its icons decode without the plugins, its types are named
    // from the extension) or a picture left in the pixmap cache (where the
    // style keeps the drawn parts of the dialog).
    int LeftBehindFaults()
    {
        WriteFile(dir.file("chime.wav"), "x");
        std::filesystem::create_directory(dir.file("sub"));
        ofn.lpstrInitialDir = dir.path().c_str();
        // A marker put in before the visit: if it can still be found afterwards, the dialog did
        // not empty the cache.
        const QPixmapCache::Key kept = QPixmapCache::insert(QPixmap(4, 4));
        int faults = 0;
        Plan({[&](const ModalEvent &e) {
            // Shows that the folder was really read and listed; a dialog that listed nothing would
            // have little to leave behind.
            if (ct::ListedNames(e.hwnd) != std::vector<std::string>{"chime.wav", "sub"}) {
                // Faults are printed and counted, not checked with EXPECT, because this runs in a
                // child process that is judged by its exit code.
                std::fprintf(stderr, "the folder is not listed\n");
                ++faults;
            }
            ct::Press(e.hwnd, IDCANCEL);
        }});
        GetOpenFileName(&ofn);
        // Looked for only after the dialog has closed, as the question is what stays mapped and
        // not what was used meanwhile.
        for (const char *file : {"/imageformats/", "/mime/mime.cache"})
            if (testsupport::MapsFile(file)) {
                std::fprintf(stderr, "the dialog mapped %s\n", file);
                ++faults;
            }
        QPixmap found;
        // Here success is the fault: the marker should be gone along with the dialog's own
        // pictures.
        if (QPixmapCache::find(kept, &found)) {
            std::fprintf(stderr, "the pixmap cache was kept\n");
            ++faults;
        }
        return faults;
    }

    static std::string CurrentDir()
    {
        char cwd[PATHBUFSIZE];
        // A failure gives an empty text, which matches no folder a test expects.
        return getcwd(cwd, sizeof cwd) ? cwd : "";
    }

    // Declared first, so the folder is made before the other members and destroyed after them.
    TempDir dir;
    char startDir[PATHBUFSIZE];
    char name[PATHBUFSIZE];
    OPENFILENAME ofn;
    HWND owner = 0;
    HWND dialog = 0;
    UINT helpMessage = 0;
    std::vector<WPARAM> helpCalls;
    std::function<void()> poked;
    std::deque<std::function<void(const ModalEvent &)>> steps;
};

// One dialog goes through the three pairs in turn and then a typed pattern, so each list also
// shows that the one before was replaced.
TEST_F(FileDialogTest, FiltersMatchWithoutRegardToCaseAndTakeSeveralPatterns)
{
    for (const char *file : {"chime.wav", "LOUD.WAV", "SONG.MID", "tune.rmi", "notes.txt"})
        WriteFile(dir.file(file), "x");
    std::filesystem::create_directory(dir.file("sub"));
    Plan({[&](const ModalEvent &e) {
        const ct::FileDialogView view = ct::Inspect(e.hwnd);
        EXPECT_EQ(view.filters, (std::vector<std::string>{"Wave Files (*.WAV)",
                                                          "MIDI Files (*.MID;*.RMI)", "CD Audio"}));
        EXPECT_EQ(view.filterIndex, 1);
        EXPECT_EQ(ControlText(e.hwnd, cmb1), "Wave Files (*.WAV)");
        // The expected lists are in byte order, capitals before small letters, with the folder
        // among the files. The folder is in each of them, because filters apply to files only.
        EXPECT_EQ(ct::ListedNames(e.hwnd),
                  (std::vector<std::string>{"LOUD.WAV", "chime.wav", "sub"}));
        ASSERT_TRUE(ct::ChooseFilter(e.hwnd, 2));
        EXPECT_EQ(ControlText(e.hwnd, cmb1), "MIDI Files (*.MID;*.RMI)");
        EXPECT_EQ(ct::ListedNames(e.hwnd),
                  (std::vector<std::string>{"SONG.MID", "sub", "tune.rmi"}));
        ASSERT_TRUE(ct::ChooseFilter(e.hwnd, 3));
        EXPECT_EQ(ControlText(e.hwnd, cmb1), "CD Audio");
        EXPECT_EQ(ct::ListedNames(e.hwnd), (std::vector<std::string>{"sub"}));
        // Patterns typed and confirmed choose what is listed; the dialog stays.
        ASSERT_TRUE(ct::TypeName(e.hwnd, "*.txt;*.Rmi"));
        ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        // Runs after this step has returned, when e is no longer valid, so it must use dialog
        // instead.
        poked = [&] {
            EXPECT_TRUE(ct::IsFileDialog(dialog));
            EXPECT_EQ(ct::ListedNames(dialog),
                      (std::vector<std::string>{"notes.txt", "sub", "tune.rmi"}));
            // Typed patterns change the list but not the chosen pair, so the box still names the
            // third one.
            EXPECT_EQ(ControlText(dialog, cmb1), "CD Audio");
            EXPECT_TRUE(ct::Press(dialog, IDCANCEL));
        };
        // Posted, not sent: the message waits in the queue until the step has returned and the
        // dialog takes messages again, by when the press of OK has been handled.
        PostMessage(owner, WmPoke, 0, 0);
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // A cancelled dialog and a failed one both return FALSE; the code 0 is what tells them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The files of the folder first shown join the list only once it is read
// whole; the list shows every one, folders first, in the same order as the
// files of a folder entered later.
TEST_F(FileDialogTest, EveryFileIsListedInOrderInTheFirstFolderAndTheNext)
{
    // Written in the reverse of the expected order. ".hidden.wav" matches the filter and yet must
    // not be shown, while "notes.txt" fails the filter.
    for (const char *file : {"c.wav", "B.wav", "a.wav", ".hidden.wav", "notes.txt"})
        WriteFile(dir.file(file), "x");
    // By its name alone it would come after the files, so its first place in the list shows that
    // folders go first.
    std::filesystem::create_directory(dir.file("zdir"));
    for (const char *file : {"c.wav", "B.wav", "a.wav"})
        WriteFile(dir.file(std::string("zdir/") + file), "x");
    Plan({[&](const ModalEvent &e) {
        // The order shown disregards case: a, B, c. Byte order would put "B.wav" first.
        EXPECT_EQ(ct::ShownNames(e.hwnd),
                  (std::vector<std::string>{"zdir", "a.wav", "B.wav", "c.wav"}));
        ASSERT_TRUE(ct::TypeName(e.hwnd, "zdir"));
        ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        // The second folder must give the same order as the first, here without a subfolder.
        poked = [&] {
            EXPECT_EQ(ct::ShownNames(dialog),
                      (std::vector<std::string>{"a.wav", "B.wav", "c.wav"}));
            EXPECT_EQ(ct::Inspect(dialog).directory, dir.file("zdir"));
            EXPECT_TRUE(ct::Press(dialog, IDCANCEL));
        };
        PostMessage(owner, WmPoke, 0, 0);
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST_F(FileDialogTest, PreselectedPairTitleAndInitialFolderAndName)
{
    std::filesystem::create_directory(dir.file("lists"));
    // A named string, since ofn holds only the pointer and the dialog reads it later.
    const std::string initial = dir.file("lists");
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrTitle = "Pick One";
    ofn.nFilterIndex = 2;
    std::strcpy(name, "My Long Name.playlist");
    Plan({[&](const ModalEvent &e) {
        const ct::FileDialogView view = ct::Inspect(e.hwnd);
        EXPECT_EQ(view.title, "Pick One");
        EXPECT_EQ(e.text, "Pick One");
        EXPECT_EQ(view.directory, initial);
        EXPECT_EQ(view.name, "My Long Name.playlist");
        EXPECT_EQ(view.filterIndex, 2);
        EXPECT_TRUE(view.help);
        EXPECT_FALSE(view.save);
        EXPECT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Cancel must not touch the buffer, so the name put in before the call is still there.
    EXPECT_STREQ(name, "My Long Name.playlist");
    // Cancel, too, leaves the process in the folder the dialog showed.
    EXPECT_EQ(CurrentDir(), initial);
}

// The toolkit's own settings file (the folder its dialog last showed, its
// history) neither moves the dialog nor is written by it.
TEST_F(FileDialogTest, TheToolkitsSavedStateIsNeitherReadNorWritten)
{
    const std::string toolkitSettings = testsupport::ConfigHome() + "/QtProject.conf";
    TempDir elsewhere;
    WriteFile(elsewhere.file("elsewhere.wav"), "");
    WriteFile(dir.file("here.wav"), "");
    const std::string url = "file://" + elsewhere.path();
    // Points both the history and the last visited folder at the other directory, so a dialog that
    // read the file would have a reason to open there.
    const std::string planted =
        "[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nviewMode=List\n";
    const std::string initial = dir.path();
    ofn.lpstrInitialDir = initial.c_str();
    // The two folders hold one wave file each under different names, so the list, too, tells which
    // folder was opened.
    const auto opensWhereAsked = [&](const ModalEvent &e) {
        EXPECT_EQ(ct::Inspect(e.hwnd).directory, initial);
        EXPECT_EQ(ct::ListedNames(e.hwnd), std::vector<std::string>{"here.wav"});
        EXPECT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    };

    WriteFile(toolkitSettings, planted);
    Plan({opensWhereAsked});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Compared with the whole planted text, so any rewrite of the file would show.
    EXPECT_EQ(testsupport::ReadFile(toolkitSettings), planted);

    // The second round starts without the file and uses the save dialog, to show that none is
    // created either.
    std::filesystem::remove(toolkitSettings);
    Plan({opensWhereAsked});
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_FALSE(testsupport::FileExists(toolkitSettings));
}

TEST_F(FileDialogTest, OkGivesTheFullPathAndTheFolderBecomesCurrent)
{
    std::filesystem::create_directory(dir.file("sub"));
    WriteFile(dir.file("sub/chime.wav"), "x");
    std::vector<std::string> hookSaw;
    ofn.Flags |= OFN_ENABLEHOOK;
    // Returning 0 leaves the message to the dialog; the hook here only watches.
    ofn.lpfnHook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_INITDIALOG)
            hookSaw.push_back("init");
        // The low word is the id of the control, and IDOK is 1, hence "command 1" in the expected
        // list. The filter box is read through the hook's own window handle.
        if (m == WM_COMMAND)
            hookSaw.push_back("command " + std::to_string(LOWORD(w)) + " " + ControlText(h, cmb1));
        return 0;
    };
    Plan({[&](const ModalEvent &e) {
        // A folder typed and confirmed is entered; the dialog stays open.
        ASSERT_TRUE(ct::TypeName(e.hwnd, "sub"));
        ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        // The second name is typed only after the folder has been entered, because "chime.wav" is
        // looked up in the folder then shown.
        poked = [&] {
            EXPECT_TRUE(ct::IsFileDialog(dialog));
            EXPECT_EQ(ct::Inspect(dialog).directory, dir.file("sub"));
            ASSERT_TRUE(ct::TypeName(dialog, "chime.wav"));
            ASSERT_TRUE(ct::Press(dialog, IDOK));
        };
        PostMessage(owner, WmPoke, 0, 0);
    }});
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(name), dir.file("sub/chime.wav"));
    // The offset is the index of the file name within the path, which equals the length of the
    // folder with its slash: after "/t/sub/" it is 7.
    EXPECT_EQ(ofn.nFileOffset, dir.file("sub/").size());
    // This offset points past the dot, so the text from there on is the bare extension.
    EXPECT_STREQ(name + ofn.nFileExtension, "wav");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(CurrentDir(), dir.file("sub"));
    // Both presses of OK pass through the hook, the one that entered the folder as well as the one
    // that chose the file.
    EXPECT_EQ(hookSaw, (std::vector<std::string>{"init", "command 1 Wave Files (*.WAV)",
                                                 "command 1 Wave Files (*.WAV)"}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(FileDialogTest, TheHooksDefaultExtensionIsAddedToANameWithoutOne)
{
    ofn.Flags |= OFN_ENABLEHOOK;
    // The extension is set only while OK is being handled, so the dialog must call the hook first
    // and read lpstrDefExt afterwards. "mine" then becomes "mine.LST", with the case of the
    // extension kept.
    ofn.lpfnHook = [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_COMMAND && LOWORD(w) == IDOK)
            ofn.lpstrDefExt = "LST";
        return 0;
    };
    Plan({[&](const ModalEvent &e) {
        ASSERT_TRUE(ct::TypeName(e.hwnd, "mine"));
        ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
    }});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(name), dir.file("mine.LST"));
}

TEST_F(FileDialogTest, ReplacingAFileIsAskedFirst)
{
    WriteFile(dir.file("old.lst"), "x");
    // Three steps for three events: the dialog, the question answered with No, and the question
    // again after the second OK. The name is not typed again, so the dialog must have kept it.
    Plan({[&](const ModalEvent &e) {
              ASSERT_TRUE(ct::TypeName(e.hwnd, "old.lst"));
              ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
          },
          [&](const ModalEvent &e) {
              EXPECT_EQ(e.kind, ModalEvent::MessageBoxShown);
              EXPECT_NE(e.text.find(dir.file("old.lst") + " already exists."), std::string::npos);
              // The mask leaves only the bits for the buttons, so the icon is not checked.
              EXPECT_EQ(e.style & MB_TYPEMASK, MB_YESNO);
              // No keeps the dialog open; the second OK asks again.
              EXPECT_TRUE(PressButton(e.hwnd, IDNO));
              poked = [&] { ASSERT_TRUE(ct::Press(dialog, IDOK)); };
              PostMessage(owner, WmPoke, 0, 0);
          },
          [&](const ModalEvent &e) {
              EXPECT_EQ(e.kind, ModalEvent::MessageBoxShown);
              EXPECT_TRUE(PressButton(e.hwnd, IDYES));
          }});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(name), dir.file("old.lst"));
}

TEST_F(FileDialogTest, NamesTheFlagsRefuseKeepTheDialogOpen)
{
    struct Refusal {
        DWORD flags;
        const char *typed;
        const char *message;
    };
    // In the first row the folder of the name is missing; in the second the folder is there and
    // only the file is missing.
    for (const Refusal &c : {Refusal{OFN_PATHMUSTEXIST, "missing/x.lst", "folder does not exist"},
                             Refusal{OFN_FILEMUSTEXIST, "nofile.wav", "file does not exist"}}) {
        SCOPED_TRACE(c.typed);
        // Replaces the flags of SetUp instead of adding to them, so only the check under test is
        // asked for.
        ofn.Flags = c.flags;
        Plan({[&](const ModalEvent &e) {
                  ASSERT_TRUE(ct::TypeName(e.hwnd, c.typed));
                  ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
              },
              [&](const ModalEvent &e) {
                  EXPECT_EQ(e.kind, ModalEvent::MessageBoxShown);
                  EXPECT_NE(e.text.find(c.message), std::string::npos) << e.text;
                  PressButton(e.hwnd, IDOK);
                  poked = [&] {
                      EXPECT_TRUE(ct::IsFileDialog(dialog));
                      ASSERT_TRUE(ct::Press(dialog, IDCANCEL));
                  };
                  PostMessage(owner, WmPoke, 0, 0);
              }});
        EXPECT_FALSE(GetOpenFileName(&ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // A refused name must not reach the caller's buffer, which also keeps it empty for the
        // next round.
        EXPECT_STREQ(name, "");
    }
}

TEST_F(FileDialogTest, HelpSendsTheRegisteredMessageToTheOwnerAndTheDialogStaysOpen)
{
    Plan({[&](const ModalEvent &e) {
        // The owner is disabled while the dialog is open, yet it must still receive the help
        // message.
        EXPECT_FALSE(IsWindowEnabled(owner));
        ASSERT_TRUE(ct::Press(e.hwnd, pshHelp));
        poked = [&] {
            // The message carries the dialog's handle in wParam, which is what the owner's handler
            // recorded.
            EXPECT_EQ(helpCalls, std::vector<WPARAM>{dialog});
            EXPECT_TRUE(ct::IsFileDialog(dialog));
            ASSERT_TRUE(ct::Press(dialog, IDCANCEL));
        };
        PostMessage(owner, WmPoke, 0, 0);
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Counted again after the dialog has closed, so that closing it may not send a second message.
    EXPECT_EQ(helpCalls.size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(FileDialogTest, F1PressesTheHelpButton)
{
    Plan({[&](const ModalEvent &e) {
        ASSERT_TRUE(ct::PressHelpKey(e.hwnd));
        poked = [&] {
            // Same outcome as a press of the button itself: one message with the dialog's handle.
            EXPECT_EQ(helpCalls, std::vector<WPARAM>{dialog});
            ASSERT_TRUE(ct::Press(dialog, IDCANCEL));
        };
        // The help message is sent when the press is taken from the queue.
        PostMessage(owner, WM_NULL, 0, 0);
        PostMessage(owner, WmPoke, 0, 0);
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(helpCalls.size(), 1u);
}

TEST_F(FileDialogTest, ColumnsShowTheNameSizeTypeAndDateWhole)
{
    // A long name and a size of three digits give the columns something to fit.
    WriteFile(dir.path() + "/Chimes of the old clock tower.wav", std::string(162, 'x'));
    Plan({[&](const ModalEvent &e) {
        EXPECT_EQ(ct::ListedNames(e.hwnd).size(), 1u);
        const ct::DetailView view = ct::Details(e.hwnd);
        ASSERT_GE(view.columns.size(), 4u);
        int total = 0;
        for (const ct::DetailColumn &column : view.columns) {
            // Each column must be wide enough for its heading and its widest row, while the sum
            // must stay within the view; widening one column at the cost of the view would fail
            // the check below.
            EXPECT_GE(column.width, column.headerNeeds) << column.title;
            EXPECT_GE(column.width, column.rowsNeed) << column.title;
            total += column.width;
        }
        EXPECT_LE(total, view.viewportWidth);
        EXPECT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

// In a process of its own, where nothing was loaded for an earlier dialog.
TEST_F(FileDialogTest, AVisitLeavesNoPluginMimeDatabaseOrCachedPictures)
{
    // This style starts the test program anew for the child instead of only forking, so nothing
    // loaded by earlier tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number of faults becomes the exit code, so 0 is the one result that passes.
    EXPECT_EXIT(std::exit(LeftBehindFaults()), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileDialogTest, TheOwnersControlGetsTheFocusBack)
{
    const HWND buttons = CreateDialogIndirect(
        &testsupport::TwoButtonOwner, 0,
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProc(h, m, w, l); });
    ShowWindow(buttons, SW_SHOWNORMAL);
    SetFocus(GetDlgItem(buttons, 11));
    // Made sure of beforehand, as otherwise the check after the dialog would say nothing about the
    // focus coming back.
    ASSERT_EQ(GetFocus(), GetDlgItem(buttons, 11));
    ofn.hwndOwner = buttons;
    Plan({PressCancel()});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(GetFocus(), GetDlgItem(buttons, 11));
    DestroyWindow(buttons);
}

TEST_F(FileDialogTest, WithoutShowHelpThereIsNoHelpButton)
{
    ofn.Flags &= ~OFN_SHOWHELP;
    Plan({[&](const ModalEvent &e) {
        EXPECT_FALSE(ct::Inspect(e.hwnd).help);
        // The press must report failure when the button does not exist, so the help flag of the
        // view is confirmed a second way.
        EXPECT_FALSE(ct::Press(e.hwnd, pshHelp));
        EXPECT_TRUE(ct::Press(e.hwnd, IDCANCEL));
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST_F(FileDialogTest, BadRecordsFailWithTheirCode)
{
    // The record is copied afresh from ofn for each new fault, so one fault is tested at a time.
    // No steps are planned: a dialog that opened all the same would fail in the hook.
    OPENFILENAME bad = ofn;
    bad.lStructSize = 72;
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileName(nullptr));
    // A null record gives the same code as a wrong size.
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    bad = ofn;
    // The flag promises a hook but lpfnHook was not set by this fixture.
    bad.Flags |= OFN_ENABLEHOOK;
    EXPECT_FALSE(GetSaveFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
    bad = ofn;
    bad.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(FileDialogTest, ANameLongerThanTheBufferIsAnError)
{
    // Holds 7 characters and a null, while the typed name alone has 13 before its folder is added.
    char small[8] = "";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    Plan({[&](const ModalEvent &e) {
        ASSERT_TRUE(ct::TypeName(e.hwnd, "long-name.wav"));
        ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
    }});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Unlike a cancel, this FALSE comes with a code other than 0.
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

} // namespace
