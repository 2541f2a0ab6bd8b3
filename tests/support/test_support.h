// Shared helpers of the tests: temporary folders, files, the window system.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/user/testing.h"

namespace testsupport
{

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or with nothing, removes) an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, std::optional<std::string> value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<std::string> old_;
};

void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
// The names in a folder, "." and ".." left out; empty when it cannot be read.
std::set<std::string> FolderEntries(const std::string &dir);

// Runs body in a child process; its return value is the child's exit code
// (-1 when the child did not exit normally).
int InChild(const std::function<int()> &body);
// Runs write in a child process that the file-size limit kills once it has
// written limitBytes to a file (SIGXFSZ, no core): what a save killed part
// way leaves.  True when the child was killed so.
bool KilledPartWay(std::size_t limitBytes, const std::function<void()> &write);

// Whether this process maps a file whose path holds part.
bool MapsFile(const std::string &part);

// The process speaks a language for one scope: its locale (LC_ALL, one of
// the locales the build compiles for the tests) and the folder of the
// catalogues it reads, the build's unless given.  Back to the locale before
// and the catalogues beside the program at the end.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const std::string &locale, const std::string &catalogues = {});
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

private:
    std::string old_;
};
// The build's catalogues (po/), and the tests' own German one, which
// translates only some texts.
std::string BuiltCatalogues();
std::string FixtureCatalogues();
// The locales of the languages whose catalogues the build compiled
// ("de_DE.UTF-8", ...), in the order of po/LINGUAS: each must be one that
// tests/locales compiles.
std::vector<std::string> TranslatedLocales();

// The folder this test process uses as XDG_CONFIG_HOME.
std::string ConfigHome();
// The settings file of the program, as this test process sees it.
std::string SettingsFile();

// Starts the window system once for this process (offscreen), with a
// modal hook that fails the test for any box or dialog nobody expected.
void StartWindows();

// The hook in place when a test sets none: fails the test, then dismisses
// the box so that nothing hangs.
void UnexpectedModal(const ::ModalEvent &event);

// Takes every message waiting through the dialog manager of dialog, as a
// dialog's loop does.
void PumpThrough(HWND dialog);

// The processes this one has started that have not been reaped yet (those
// still running and those that ended unwaited for), in order.
std::vector<pid_t> ChildProcesses();

// Hears of each child the layer's reaper takes (WinExec and its kin), so a
// test waits for a program it started to end instead of for a time.
class ReapedChildren
{
public:
    ReapedChildren();
    ~ReapedChildren();
    ReapedChildren(const ReapedChildren &) = delete;
    ReapedChildren &operator=(const ReapedChildren &) = delete;
    // The next child reaped, once it has been; -1 (and a failure) when none
    // comes in a minute, which only guards against a hang.
    int WaitForOne();

private:
    struct State;
    std::shared_ptr<State> state; // shared with a reaper that may still be calling
};

// A small popup window with two tab-stop buttons, 10 ("One") and 11 ("Two"):
// an owner whose focused control a modal run must give back.
extern const DialogTemplate TwoButtonOwner;

} // namespace testsupport
