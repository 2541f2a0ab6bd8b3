// The Recorder button and the Choose Recorder dialog.
#include "app_fixture.h"

#include "dialogs/recorder.h"
#include "platform/commdlg/testing.h"
#include "platform/help/testing.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <sys/stat.h>

namespace
{

class RecorderTest : public AppTest
{
protected:
    // The recorder setting that starts the stand-in, which writes to out.
    std::string Recorder(const std::string &extra = "")
    {
        return std::string("\"") + ARGV_WRITER + "\" \"" + out + "\"" + extra;
    }
    // Presses Recorder and gives back the arguments the recorder got.
    std::string Launch()
    {
        Press(IdRecorder);
        reaped.WaitForOne();
        std::string got = testsupport::ReadFile(out);
        std::filesystem::remove(out);
        return got;
    }
    void Select(int index)
    {
        UserSelectListEntry(window->FileList->HWindow, index);
        DispatchPendingMessages();
    }

    testsupport::TempDir outDir;
    const std::string out = outDir.file("argv.txt");
    testsupport::ReapedChildren reaped;
};

// The listed file's full path, in the listed folder even after another
// dialog moved the current directory; so an entry beginning with "-" is a
// path, never an option.
TEST_F(RecorderTest, EntryReachesTheRecorderAsOneFullPath)
{
    WaveFile("plain.wav");
    WaveFile("my \"best\" take; $(id).wav");
    WaveFile("-r.wav");
    WriteSettings("[Sonabar]\nRECORDER=" + Recorder(" \"-q  x\"") + "\n");
    Start();
    testsupport::TempDir elsewhere;
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    for (const std::string entry : {"-r.wav", "my \"best\" take; $(id).wav", "plain.wav"}) {
        const auto entries = Entries();
        const int index = int(std::find(entries.begin(), entries.end(), entry) - entries.begin());
        ASSERT_LT(index, int(entries.size())) << entry;
        Select(index);
        EXPECT_EQ(Launch(), "[-q  x]\n[" + dir.file(entry) + "]\n") << entry;
    }
}

// With no recorder named, the entry never runs in its place, however
// runnable it is (removable media are often mounted executable).
TEST_F(RecorderTest, EmptyOrBlankCommandStartsNothing)
{
    // A stand-in entry that notes it ran and then stays, so that a start
    // cannot go unseen.
    const std::string ran = outDir.file("ran");
    const std::string entry = dir.file("take.wav");
    testsupport::WriteFile(entry, "#!/bin/sh\n: > '" + ran + "'\nexec sleep 30\n");
    ASSERT_EQ(chmod(entry.c_str(), 0755), 0);
    for (const char *command : {"", "   ", "\"\""}) {
        for (const bool playList : {false, true}) {
            SCOPED_TRACE(std::string("[") + command + (playList ? "] play list" : "] folder"));
            WriteSettings(std::string("[Sonabar]\nRECORDER=") + command + "\n");
            Start();
            if (playList) {
                window->FileList->ClearList();
                window->FileList->AddString(entry.c_str());
            }
            Select(0);
            const std::vector<pid_t> before = testsupport::ChildProcesses();
            Press(IdRecorder);
            std::vector<pid_t> started;
            std::ranges::set_difference(testsupport::ChildProcesses(), before,
                                        std::back_inserter(started));
            for (pid_t pid : started)
                kill(pid, SIGKILL);
            EXPECT_TRUE(started.empty());
            EXPECT_FALSE(testsupport::FileExists(ran));
            Close();
        }
    }
}

// A recorder that cannot be started is told, with a beep, in a box of the
// main window that names the program and the system's reason; nothing is
// left running or unreaped.  The working recorder still starts with no box.
TEST_F(RecorderTest, RecorderThatCannotStartIsTold)
{
    testsupport::TempDir bin;
    const std::string notRunnable = bin.file("plain-rec");
    testsupport::WriteFile(notRunnable, "#!/bin/sh\n");
    ASSERT_EQ(chmod(notRunnable.c_str(), 0644), 0);
    const std::string missing = bin.file("no such/recorder");
    const struct {
        const char *name;
        std::string settings;
        std::string text;
    } cases[] = {
        {"DefaultAbsent", "", "Cannot start the recorder audacity: No such file or directory."},
        {"MissingByPath", "RECORDER=\"" + missing + "\" --new\n",
         "Cannot start the recorder " + missing + ": No such file or directory."},
        {"FoundOnPathButNotExecutable", "RECORDER=plain-rec -x\n",
         "Cannot start the recorder plain-rec: Permission denied."},
        {"NotExecutableByPath", "RECORDER=" + notRunnable + "\n",
         "Cannot start the recorder " + notRunnable + ": Permission denied."},
    };
    // Only the folder of the stand-ins is searched: the default is absent.
    const testsupport::ScopedEnv path("PATH", bin.path());
    WaveFile("take.wav");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("[Sonabar]\n" + c.settings);
        Start();
        Select(0);
        std::vector<ModalEvent> boxes;
        SetModalHook([&](const ModalEvent &e) {
            boxes.push_back(e);
            PressButton(e.hwnd, IDOK);
        });
        TakeLog();
        const std::vector<pid_t> before = testsupport::ChildProcesses();
        Press(IdRecorder);
        EXPECT_EQ(testsupport::ChildProcesses(), before);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ModalEvent::MessageBoxShown);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Sonabar");
        EXPECT_EQ(boxes[0].owner, window->HWindow);
        EXPECT_EQ(boxes[0].style, UINT(MB_ICONEXCLAMATION));
        const std::vector<std::string> played = TakeLog();
        EXPECT_TRUE(std::ranges::any_of(played, [](const std::string &event) {
            return event.starts_with("beep ");
        })) << "no beep";
        SetModalHook(testsupport::UnexpectedModal);
        Close();
    }

    // A recorder found on the same search path starts, and no box shows.
    std::filesystem::copy_file(ARGV_WRITER, bin.file("argv-writer"));
    WriteSettings("[Sonabar]\nRECORDER=argv-writer \"" + out + "\"\n");
    Start();
    Select(0);
    EXPECT_EQ(Launch(), "[" + dir.file("take.wav") + "]\n");
}

TEST_F(RecorderTest, PlayListPathAndNoSelection)
{
    testsupport::TempDir music;
    const std::string path = music.file("a long folder/with blanks/take one.wav");
    WriteSettings("[Sonabar]\nRECORDER=" + Recorder() + "\n");
    Start();
    // A full path, as a play list shows it.
    window->FileList->ClearList();
    window->FileList->AddString(path.c_str());
    EXPECT_EQ(Launch(), "") << "no selection: no argument at all";
    Select(0);
    EXPECT_EQ(Launch(), "[" + path + "]\n");
}

class ChooseRecorderTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RecordWinHelpCallsForTest(&helpCalls);
    }
    void TearDown() override
    {
        RecordWinHelpCallsForTest(nullptr);
        AppTest::TearDown();
    }
    // Opens Choose Recorder and lets act work the dialog; gives back the
    // text the edit field showed at first.
    // Its Browse dialog is worked by browse (by default: Cancel).
    std::string Choose(const std::function<void(HWND)> &act)
    {
        std::string shown;
        SetModalHook([&](const ModalEvent &e) {
            if (commdlg::IsFileDialog(e.hwnd)) {
                browse(e.hwnd);
                return;
            }
            EXPECT_EQ(e.text, "Choose Recorder");
            shown = Text(GetDlgItem(e.hwnd, IdRecorderEdit));
            act(e.hwnd);
        });
        AppTest::Choose(CmChooseRecorder);
        return shown;
    }
    std::function<void(HWND)> browse = [](HWND dialog) {
        EXPECT_TRUE(commdlg::Press(dialog, IDCANCEL));
    };
    std::vector<WinHelpCall> helpCalls;
};

TEST_F(ChooseRecorderTest, OkCancelAndBrowseAfterTyping)
{
    const std::string longCommand = "/opt/" + std::string(300, 'r') + "/recorder --new";
    const struct {
        const char *name;
        const char *settings;
        std::vector<int> buttons; // after typing the new text
        const char *shown;
        std::string written;
    } cases[] = {
        {"NoKeyShowsTheDefault", "", {IDCANCEL}, "audacity", "<absent>"},
        {"OkWritesTheText", "RECORDER=old rec\n", {IDOK}, "old rec", "new \"rec\" -x"},
        {"CancelWritesNothing", "RECORDER=old rec\n", {IDCANCEL}, "old rec", "old rec"},
        // The Browse dialog cancelled: the typed text stays and OK keeps it.
        {"BrowseThenOk", "RECORDER=old rec\n", {IdBrowse, IDOK}, "old rec", "new \"rec\" -x"},
        {"BrowseThenCancel", "RECORDER=old rec\n", {IdBrowse, IDCANCEL}, "old rec", "old rec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(std::string("[Sonabar]\n") + c.settings);
        Start();
        const std::string shown = Choose([&](HWND dialog) {
            SetWindowText(GetDlgItem(dialog, IdRecorderEdit), "new \"rec\" -x");
            for (int id : c.buttons)
                PressButton(dialog, id);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Setting("RECORDER"), c.written);
        Close();
    }

    // Nothing is cut, and an empty field is written as it is.
    for (const std::string &text : {longCommand, std::string()}) {
        Start();
        Choose([&](HWND dialog) {
            SetWindowText(GetDlgItem(dialog, IdRecorderEdit), text.c_str());
            PressButton(dialog, IDOK);
        });
        char value[PATHBUFSIZE];
        GetPrivateProfileString("Sonabar", "RECORDER", "<absent>", value, sizeof value,
                                "SONABAR.INI");
        EXPECT_EQ(value, text);
        Close();
    }
    EXPECT_TRUE(helpCalls.empty());
}

// Browse starts from the command read at set-up, not from the typed text,
// offers the programs of a folder (every file the user may run, whatever its
// name), and the program chosen replaces the typed text.
TEST_F(ChooseRecorderTest, BrowseOffersProgramsAndTheChoiceReplacesTheText)
{
    testsupport::TempDir tools;
    const std::string program = tools.file("record-it");
    testsupport::WriteFile(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    testsupport::WriteFile(tools.file("notes.txt"), "not a program");
    testsupport::WriteFile(tools.file("song.wav"), "not a program either");
    mkdir(tools.file("more tools").c_str(), 0755);
    WriteSettings("[Sonabar]\nRECORDER=" + tools.file("old-recorder") + "\n");
    Start();
    commdlg::FileDialogView view;
    std::vector<std::string> listed;
    HWND chooser = 0;
    browse = [&](HWND dialog) {
        view = commdlg::Inspect(dialog);
        listed = commdlg::ListedNames(dialog);
        ASSERT_TRUE(commdlg::TypeName(dialog, "record-it"));
        ASSERT_TRUE(commdlg::Press(dialog, IDOK));
        // Queued behind the Browse dialog's OK, so it comes once Browse is over
        // (the dialog's own button is disabled while Browse runs).
        PostMessage(chooser, WM_COMMAND, IDOK, 0);
    };
    Choose([&](HWND dialog) {
        chooser = dialog;
        SetWindowText(GetDlgItem(dialog, IdRecorderEdit), "typed -x");
        PressButton(dialog, IdBrowse);
    });
    EXPECT_EQ(view.title, "Browse");
    EXPECT_EQ(view.filters, std::vector<std::string>{"Programs"});
    EXPECT_TRUE(view.help);
    EXPECT_EQ(view.directory, tools.path());
    EXPECT_EQ(view.name, "old-recorder");
    EXPECT_EQ(listed, (std::vector<std::string>{"more tools", "record-it"}));
    EXPECT_EQ(Setting("RECORDER"), program);
}

TEST_F(ChooseRecorderTest, HelpButtonAndBrowseHelp)
{
    Start();
    HWND dialogWindow = 0;
    Choose([&](HWND dialog) {
        dialogWindow = dialog;
        // What the Browse dialog's Help button sends its owner.
        SendMessage(dialog, RegisterWindowMessage("commdlg_help"), 0, 0);
        PressButton(dialog, IdHelp);
        PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(helpCalls, (std::vector<WinHelpCall>{
                             {dialogWindow, "Sonabar.HLP", HELP_CONTEXT, HelpBrowseRecorder},
                             {dialogWindow, "Sonabar.HLP", HELP_CONTEXT, HelpChooseRecorder}}));
}

} // namespace
