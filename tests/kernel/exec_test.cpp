// Starting programs without a shell, and OpenFile's questions about files.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/testing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

using Words = std::vector<std::string>;

// Whole word lists are compared, so an empty word and no word count as different: an empty line
// gives no words, while a "" b gives three, the middle one empty.
TEST(SplitCommandLine, BlanksSplitAndQuotesGroup)
{
    // In the last row the text is $HOME * ~ 'a b' a\"b. Single quotes are plain characters, so 'a
    // b' falls into two words. The backslash is plain too and stays, and the double quote after it
    // opens a group that runs to the end of the line, which gives a\b.
    const struct {
        const char *line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t  ", {}},
        {"prog", {"prog"}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        {"\"my prog\" \"two words\" x", {"my prog", "two words", "x"}},
        {"x\"y z\"w", {"xy zw"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a \"unclosed b  c", {"a", "unclosed b  c"}},
        {"$HOME * ~ 'a b' a\\\"b", {"$HOME", "*", "~", "'a", "b'", "a\\b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kernel::SplitCommandLine(c.line), c.words) << c.line;
}

// A folder holding a script that writes each argument it gets on a line of
// the file named by its first argument.
class ProgramFolder : public ::testing::Test
{
protected:
    // The folder and the script both have a blank in their names, so a command line has to quote
    // the path for it to stay one word.
    void SetUp() override
    {
        // The folder's name is the script's path cut at its last slash. It must be there before
        // WriteFile can put the script in it.
        ASSERT_EQ(mkdir(script.substr(0, script.rfind('/')).c_str(), 0700), 0);
        // The shift drops the output file's name, so what follows is just the arguments under
        // test. The brackets make empty arguments and inner blanks show in the file.
        WriteFile(script, "#!/bin/sh\nout=\"$1\"; shift\n"
                          "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n");
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    }

    // Starts the command line and waits for its program to end.
    int RunToEnd(const std::string &commandLine)
    {
        // The child is this function's own to wait for, unlike in the WinExec tests, which wait
        // through ReapedChildren.
        const pid_t pid = kernel::SpawnCommandLine(commandLine.c_str());
        if (pid < 0)
            return -1;
        int status = 0;
        // A signal that arrives during the wait makes waitpid fail with EINTR while the child
        // still runs, so the wait is taken up again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program ended by a signal has no exit code and gives -1, as a failed start does, so a
        // test that expects 0 fails for both.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Members are built in the order they are declared: temp has to come before script and out,
    // whose paths are made from it.
    TempDir temp;
    const std::string script = temp.file("with blank/echo args");
    const std::string out = temp.file("out.txt");
};

TEST_F(ProgramFolder, ArgumentsArriveAsWritten)
{
    // No shell sees this line, so $HOME, * and ;x reach the script unexpanded. The path in out
    // goes in without quotes and so must hold no blank.
    ASSERT_EQ(RunToEnd("\"" + script + "\" " + out + " plain \"two  words\" \"\" $HOME * ;x"), 0);
    EXPECT_EQ(ReadFile(out), "[plain]\n[two  words]\n[]\n[$HOME]\n[*]\n[;x]\n");
}

TEST_F(ProgramFolder, ProgramIsLookedUpOnPath)
{
    // The name touch has no slash, so it must be searched for on PATH. The exit code alone would
    // not show which arguments it got, hence the check for the file.
    ASSERT_EQ(RunToEnd("touch " + out), 0);
    EXPECT_TRUE(FileExists(out));
}

TEST_F(ProgramFolder, WinExecStartsAndReapsTheChild)
{
    testsupport::ReapedChildren reaped;
    EXPECT_EQ(WinExec(("\"" + script + "\" " + out + " one \"and two\"").c_str(), 1), 33u);
    // The wait comes before the read: the script is still writing its file while it runs, and an
    // earlier look could find it missing or half written.
    const int child = reaped.WaitForOne();
    EXPECT_EQ(ReadFile(out), "[one]\n[and two]\n");
    // Reaped already: no zombie is left for anyone to wait for.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Whatever the player ignores or blocks, a program it starts begins with the
// signals a shell gives it: Ctrl+C, a closed pipe and the file-size limit
// end it.
TEST_F(ProgramFolder, AProgramStartsWithTheSignalsOfAShell)
{
    const std::string report = temp.file("with blank/signals");
    // Read by the shell itself: a command it forks would see the mask the
    // shell holds while it forks.
    WriteFile(report, "#!/bin/sh\nwhile read -r line; do case $line in Sig*) echo \"$line\";; "
                      "esac; done < /proc/$$/status > \"$1\"\n");
    ASSERT_EQ(chmod(report.c_str(), 0700), 0);
    // The signal settings are changed in a child process, so the test program keeps its own. The
    // child's result is what RunToEnd returns, 0 when the report script ended well.
    EXPECT_EQ(testsupport::InChild([&] {
                  // Ignored signals stay ignored across fork and exec, so the script would inherit
                  // these three if the start did not reset them.
                  for (const int number : {SIGINT, SIGPIPE, SIGXFSZ})
                      signal(number, SIG_IGN);
                  // The blocked mask is inherited across exec in the same way, and is separate
                  // from what is ignored.
                  sigset_t blocked;
                  sigemptyset(&blocked);
                  sigaddset(&blocked, SIGTERM);
                  sigprocmask(SIG_BLOCK, &blocked, nullptr);
                  return RunToEnd("\"" + report + "\" " + out);
              }),
              0);
    const std::string lines = ReadFile(out);
    // Takes the hexadecimal mask from a line such as "SigIgn:" followed by a tab and digits. The +
    // 1 steps over the colon, and stoull skips the tab. A name that is not found gives all bits
    // set, so the checks below fail rather than pass by accident.
    const auto mask = [&lines](const std::string &name) {
        const std::size_t at = lines.find(name + ":");
        return at == std::string::npos
                   ? ~0ull
                   : std::stoull(lines.substr(at + name.size() + 1), nullptr, 16);
    };
    // Signal n has bit n - 1 in the mask: SIGINT is 2, so its bit is 1 << 1, or 0x2; SIGPIPE is
    // 13, so 0x1000.
    for (const int number : {SIGINT, SIGPIPE, SIGXFSZ})
        EXPECT_EQ(mask("SigIgn") & (1ull << (number - 1)), 0u) << strsignal(number);
    EXPECT_EQ(mask("SigBlk"), 0u);
}

// The base's folder is built before reaped and removed after it, so the script is there for as
// long as reaped exists.
class ReapedProgram : public ProgramFolder
{
protected:
    testsupport::ReapedChildren reaped;
};

// The argument is added after the command's own words without being split. Quotes, blanks and
// shell characters in it arrive unchanged, where the same text in the command would be cut up by
// SplitCommandLine's rules.
TEST_F(ReapedProgram, ArgumentIsOneWordWhateverItHolds)
{
    const std::string command = "\"" + script + "\" " + out + " -x";
    // An empty argument and a null one differ: "" adds an empty word, seen as [], while nullptr
    // adds no word at all.
    const struct {
        const char *argument;
        const char *expected;
    } cases[] = {
        {"plain.wav", "[-x]\n[plain.wav]\n"},
        {"two  words \"quoted\".wav", "[-x]\n[two  words \"quoted\".wav]\n"},
        {"/music/lists/a b.wav;rm -rf $(pwd) `id` *",
         "[-x]\n[/music/lists/a b.wav;rm -rf $(pwd) `id` *]\n"},
        {"--help", "[-x]\n[--help]\n"},
        {"", "[-x]\n[]\n"},
        {nullptr, "[-x]\n"},
    };
    for (const auto &c : cases) {
        // A failed start must end the test here, since there would be no child for WaitForOne to
        // wait for.
        ASSERT_EQ(WinExecWithArgument(command.c_str(), c.argument, 1), 33u);
        // All rounds write to the same file, so each program has to end before its output is read
        // and the next one starts.
        reaped.WaitForOne();
        EXPECT_EQ(ReadFile(out), c.expected) << (c.argument ? c.argument : "(none)");
    }
    EXPECT_EQ(WinExecWithArgument("", "x.wav", 1), 2u); // the entry is never the program
    EXPECT_EQ(WinExecWithArgument(nullptr, "x.wav", 1), 2u);
}

// With no program named, a runnable file given as the argument (a play-list
// entry on a medium mounted executable) must not run in its place.
TEST_F(ProgramFolder, CommandOfNoWordsNeverRunsTheArgument)
{
    const std::string runnable = temp.file("with blank/take.wav");
    const std::string ran = temp.file("ran");
    // Running this file would create the empty file named in ran, so that file's absence shows
    // that the argument was not run.
    WriteFile(runnable, "#!/bin/sh\n: > '" + ran + "'\n");
    ASSERT_EQ(chmod(runnable.c_str(), 0700), 0);
    for (const char *command : {"", " ", " \t  "})
        EXPECT_EQ(WinExecWithArgument(command, runnable.c_str(), 1), 2u) << '[' << command << ']';
    // 2 says nothing was started, so nothing can write this later.
    EXPECT_FALSE(FileExists(ran));
}

TEST_F(ReapedProgram, DetachedProgramGetsASessionOfItsOwn)
{
    const std::string session = temp.file("with blank/session");
    // The sixth field of /proc/PID/stat is the session id, so five names are read and dropped
    // first. The second field is the program's name without its folder, so the blank in the
    // folder's name does not shift the fields. A session id equal to the shell's own process id
    // means that the process leads its session.
    WriteFile(session, "#!/bin/sh\nread -r _ _ _ _ _ sid _ < /proc/$$/stat\n"
                       "[ \"$sid\" = \"$$\" ] && echo own > \"$1\"\n");
    ASSERT_EQ(chmod(session.c_str(), 0700), 0);
    // The words come as a list and are not split, so the path with a blank needs no quotes here.
    EXPECT_TRUE(StartDetachedProgram({session, out}));
    reaped.WaitForOne();
    EXPECT_EQ(ReadFile(out), "own\n");
    EXPECT_FALSE(StartDetachedProgram({}));
    EXPECT_FALSE(StartDetachedProgram({temp.file("missing")}));
}

// What cannot start is refused with errno saying why, the system's own
// reason for the program's exec, and leaves no process behind, running or
// unreaped.
TEST_F(ProgramFolder, WinExecRefusesWhatCannotStartAndSaysWhy)
{
    // This case relies on WriteFile making a file without execute permission: the text is a valid
    // script start, and the missing permission is what gives EACCES.
    const std::string plainFile = temp.file("not-executable");
    WriteFile(plainFile, "#!/bin/sh\n");
    const std::string noFormat = temp.file("no-format");
    // The file may be executed but has no format the system knows. A shell, or execvp, would go on
    // to run it as a shell script; the ENOEXEC expected below rules that out.
    WriteFile(noFormat, "neither a program nor a script\n");
    ASSERT_EQ(chmod(noFormat.c_str(), 0755), 0);
    // An empty quoted first word still counts as the program's name, so "" x fails with ENOENT
    // instead of running x. A folder cannot be executed and gives EACCES.
    const struct {
        std::string line;
        int error;
    } cases[] = {
        {"", ENOENT},
        {"  \t ", ENOENT},
        {"\"\" x", ENOENT},
        {"/nonexistent/program", ENOENT},
        {"sonabar-no-such-program-here", ENOENT},
        {plainFile, EACCES},
        {temp.path(), EACCES},
        {noFormat + " x", ENOEXEC},
    };
    // Each refusal is compared with this list rather than with an empty one, so children the test
    // program already had do not disturb the check.
    const std::vector<pid_t> before = testsupport::ChildProcesses();
    for (const auto &c : cases) {
        // Cleared before each call, so that a value left by the call before cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(WinExec(c.line.c_str(), 1), 2u) << c.line;
        EXPECT_EQ(errno, c.error) << c.line;
        errno = 0;
        EXPECT_EQ(WinExecWithArgument(c.line.c_str(), "x.wav", 1), 2u) << c.line;
        EXPECT_EQ(errno, c.error) << c.line;
        EXPECT_EQ(testsupport::ChildProcesses(), before) << c.line;
    }
    EXPECT_EQ(WinExec(nullptr, 1), 2u);
}

TEST(CommandLineProgram, IsTheFirstWordAsWinExecSplitsIt)
{
    // The program is the first word even when that word is empty: "" x gives an empty name, not x.
    // A null line gives an empty name as well.
    const struct {
        const char *line;
        const char *program;
    } cases[] = {
        {"audacity", "audacity"},
        {"  rec --new  x.wav", "rec"},
        {"\"/opt/my recorder/rec\" --new", "/opt/my recorder/rec"},
        {"", ""},
        {" \t ", ""},
        {"\"\" x", ""},
        {nullptr, ""},
    };
    // The message names a null line in words, because a null character pointer must not be written
    // to a stream.
    for (const auto &c : cases)
        EXPECT_EQ(CommandLineProgram(c.line), c.program) << (c.line ? c.line : "(null)");
}

// --- OpenFile ---------------------------------------------------------------

class OpenFileTest : public ::testing::Test
{
protected:
    // Just the one file is made; missing stays a path with nothing behind it.
    void SetUp() override { WriteFile(existing, "data"); }
    TempDir temp;
    const std::string existing = temp.file("there.txt");
    const std::string missing = temp.file("absent.txt");
    // Shared by the calls within a test, so nErrCode has to be read before the next call that is
    // given this record.
    OFSTRUCT record;
};

TEST_F(OpenFileTest, ExistGivesFullPath)
{
    EXPECT_EQ(OpenFile(existing.c_str(), &record, OF_EXIST), 1);
    EXPECT_STREQ(record.szPathName, existing.c_str());
    EXPECT_EQ(OpenFile(missing.c_str(), &record, OF_EXIST), -1);
    EXPECT_EQ(record.nErrCode, ENOENT);
}

TEST_F(OpenFileTest, RelativeNameGetsCurrentFolder)
{
    // The current folder belongs to the whole process. It is put back before the result is
    // checked, so a failed check cannot leave later tests in a folder that is about to be removed.
    const std::string start = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(temp.path().c_str()));
    const int result = OpenFile("there.txt", &record, OF_EXIST);
    SetCurrentDir(start.c_str());
    EXPECT_EQ(result, 1);
    // The current folder is reported with its links resolved, so the expected path is resolved
    // too, in case the temporary folder is reached through a link.
    char *real = realpath(temp.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(std::string(record.szPathName), std::string(real) + "/there.txt");
    std::free(real);
}

TEST_F(OpenFileTest, ReadOpensAndCloses)
{
    EXPECT_EQ(OpenFile(existing.c_str(), &record, OF_READ), 1);
    EXPECT_EQ(OpenFile(missing.c_str(), &record, OF_READ), -1);
    EXPECT_EQ(record.nErrCode, ENOENT);
    // A plain open of a FIFO for reading blocks until someone opens it for writing. No one does
    // here, so such an open would hang the test rather than fail it.
    const std::string fifo = temp.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OpenFile(fifo.c_str(), &record, OF_READ), 1) << "must not wait for a writer";
}

TEST_F(OpenFileTest, DeleteRemovesOrReportsWhyNot)
{
    EXPECT_EQ(OpenFile(existing.c_str(), &record, OF_DELETE), 1);
    EXPECT_FALSE(FileExists(existing));
    EXPECT_EQ(OpenFile(existing.c_str(), &record, OF_DELETE), -1);
    EXPECT_EQ(record.nErrCode, ENOENT);
    EXPECT_EQ(OpenFile(temp.path().c_str(), &record, OF_DELETE), -1);
    EXPECT_NE(record.nErrCode, 0);
    EXPECT_TRUE(FileExists(temp.path()));
    // The record may be null; the failure then shows in the result alone.
    EXPECT_EQ(OpenFile(missing.c_str(), nullptr, OF_DELETE), -1);
}

TEST_F(OpenFileTest, DeleteTakesOnlyWritableRegularFiles)
{
    const std::string target = temp.file("target.wav");
    WriteFile(target, "keep");
    const std::string link = temp.file("link.wav");
    // The target is an ordinary writable file, so the refusal has to come from the name being a
    // link.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = temp.file("dangling.wav");
    ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);
    const std::string folder = temp.file("folder.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string readOnly = temp.file("read-only.wav");
    WriteFile(readOnly, "keep");
    // Removing a name asks for write permission on the folder, not on the file, so the system
    // alone would let this file go. The refusal must come from looking at the file's own mode.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string ownerOnly = temp.file("owner-only.wav");
    WriteFile(ownerOnly, "x");
    // Mode 0200 leaves its owner write permission without read permission, so deleting must not
    // depend on opening the file for reading.
    ASSERT_EQ(chmod(ownerOnly.c_str(), 0200), 0);
    const std::string fifo = temp.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string &name : {link, dangling, folder, folder + "/", readOnly, fifo}) {
        EXPECT_EQ(OpenFile(name.c_str(), &record, OF_DELETE), -1) << name;
        EXPECT_NE(record.nErrCode, 0) << name;
        struct stat st {
        };
        // lstat looks at the name itself. Following the dangling link would report it missing
        // although the link is still there.
        EXPECT_EQ(lstat(name.c_str(), &st), 0) << name << " must stay";
    }
    EXPECT_EQ(ReadFile(target), "keep");
    // Any one write bit makes the file deletable.
    EXPECT_EQ(OpenFile(ownerOnly.c_str(), &record, OF_DELETE), 1);
    EXPECT_FALSE(FileExists(ownerOnly));
}

// What may change between OF_EXIST (the question) and OF_REOPEN | OF_DELETE
// (the answer): only the file asked about goes, from the folder it was in.
TEST_F(OpenFileTest, DeleteAfterAQuestionTakesOnlyTheFileAskedAbout)
{
    const struct {
        const char *name;
        // The cases are plain function pointers, which cannot capture anything, so both folders
        // are passed in.
        void (*swap)(const std::string &folder, const std::string &elsewhere);
        bool deleted; // the file asked about (in the folder held)
        int error;    // when it was not; 0: any
    } cases[] = {
        {"NothingChanged", [](const std::string &, const std::string &) {}, true, 0},
        {"FolderRenamedAndALinkInItsPlace",
         [](const std::string &folder, const std::string &elsewhere) {
             // After this the old path leads to the file in elsewhere. The right file is now in
             // the folder ending in .moved, so the delete must go by the folder held since the
             // question and not look the path up again.
             ASSERT_EQ(rename(folder.c_str(), (folder + ".moved").c_str()), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
         },
         true, 0},
        {"FileReplacedByAnother",
         [](const std::string &folder, const std::string &) {
             // The new file is written while the old one still exists, so the two cannot share an
             // inode number and the change can be told for certain.
             WriteFile(folder + "/new", "new");
             ASSERT_EQ(rename((folder + "/new").c_str(), (folder + "/v.WAV").c_str()), 0);
         },
         false, ESTALE},
        // The link may get the freed inode number: refused either way.
        {"FileReplacedByALink",
         [](const std::string &folder, const std::string &elsewhere) {
             ASSERT_EQ(unlink((folder + "/v.WAV").c_str()), 0);
             ASSERT_EQ(symlink((elsewhere + "/v.WAV").c_str(), (folder + "/v.WAV").c_str()), 0);
         },
         false, 0},
        {"FileGone",
         [](const std::string &folder, const std::string &) {
             ASSERT_EQ(unlink((folder + "/v.WAV").c_str()), 0);
         },
         false, ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, because the swaps rename and replace what is in them.
        TempDir root;
        const std::string folder = root.file("d"), elsewhere = root.file("elsewhere");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
        WriteFile(folder + "/v.WAV", "asked about");
        // The same name with other contents: a delete that went astray would show as this file
        // missing.
        WriteFile(elsewhere + "/v.WAV", "never seen");
        const std::string path = folder + "/v.WAV";

        // Carries what OF_EXIST found over to the delete, so both calls must be given the same
        // record.
        OFSTRUCT asked;
        ASSERT_EQ(OpenFile(path.c_str(), &asked, OF_EXIST), 1);
        // A failed ASSERT inside the swap returns from the swap alone; the checks below still run.
        c.swap(folder, elsewhere);
        const int result = OpenFile(path.c_str(), &asked, OF_REOPEN | OF_DELETE);

        EXPECT_EQ(ReadFile(elsewhere + "/v.WAV"), "never seen");
        // Where the folder was renamed, its old name is now a link to elsewhere, so the file has
        // to be looked for under the new name.
        const std::string held = FileExists(folder + ".moved") ? folder + ".moved" : folder;
        if (c.deleted) {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(FileExists(held + "/v.WAV"));
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_NE(asked.nErrCode, 0);
            if (c.error != 0) {
                EXPECT_EQ(asked.nErrCode, c.error);
            }
        }
    }

    // Without a question first there is nothing to delete.
    OFSTRUCT fresh;
    EXPECT_EQ(OpenFile(existing.c_str(), &fresh, OF_REOPEN | OF_DELETE), -1);
    EXPECT_TRUE(FileExists(existing));
}

TEST_F(OpenFileTest, LongNamesAreNeverCut)
{
    std::string dir = temp.path();
    // Four folders of 200 letters and a 204-letter file name make 4 * 201 + 205 = 1009 characters,
    // besides the temporary folder's path. Each part stays below the usual limit of 255 for one
    // name, and the different letters would show where a path was cut.
    for (int i = 0; i < 4; ++i) {
        dir += "/" + std::string(200, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    const std::string name = dir + "/" + std::string(200, 'z') + ".wav";
    WriteFile(name, "x");
    // Makes sure that the path really is long, or the check below would prove little.
    ASSERT_GT(name.size(), 1000u);
    EXPECT_EQ(OpenFile(name.c_str(), &record, OF_EXIST), 1);
    EXPECT_EQ(std::string(record.szPathName), name);

    // Too long to hand back whole: refused rather than cut.
    const std::string tooLong = "/" + std::string(PATH_MAX + 10, 'y');
    EXPECT_EQ(OpenFile(tooLong.c_str(), &record, OF_EXIST), -1);
    EXPECT_EQ(record.nErrCode, ENAMETOOLONG);
    EXPECT_EQ(OpenFile(nullptr, &record, OF_EXIST), -1);
}

} // namespace
