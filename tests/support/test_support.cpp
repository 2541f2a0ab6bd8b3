/*
 * Gives the tests temporary folders, small file helpers, child processes to run code in, a switch
 * of language and a window system that is started once. What changes the process as a whole is
 * mostly tied to an object's lifetime: ScopedLanguage and ReapedChildren install something in the
 * kernel layer when made and take it out when destroyed, so two of a kind should not overlap
 * unless nested effects are wanted. StartWindows also installs UnexpectedModal, which answers
 * boxes no test planned for.
 */
#include "test_support.h"

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/testing.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "sonabar-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string &path)
{
    return std::filesystem::exists(path);
}

std::set<std::string> FolderEntries(const std::string &dir)
{
    std::set<std::string> names;
    std::error_code error;
    // If the folder cannot be opened, the iterator equals the end at once and the set stays empty.
    for (const auto &e : std::filesystem::directory_iterator(dir, error))
        names.insert(e.path().filename().string());
    return names;
}

int InChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // process. Only the low 8 bits of the result survive, so a body returning 256 is seen as 0.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool KilledPartWay(std::size_t limitBytes, const std::function<void()> &write)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        const rlimit limit{limitBytes, limitBytes};
        // An ignored SIGXFSZ would make the write fail with an error instead of killing the child,
        // so the default action is put back first.
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        write();
        // Reached when write stayed within the limit. This code and the 2 above are normal exits,
        // so both make the function return false.
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

bool MapsFile(const std::string &part)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

ScopedLanguage::ScopedLanguage(const std::string &locale, const std::string &catalogues)
{
    // Copied into a string before the next call, because setlocale may overwrite the text it
    // returned.
    old_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale.c_str()))
        ADD_FAILURE() << "no locale " << locale << " (LOCPATH " << (std::getenv("LOCPATH") ?: "")
                      << ")";
    kernel::SetLocaleDirectoryForTest(catalogues.empty() ? BuiltCatalogues() : catalogues);
}

ScopedLanguage::~ScopedLanguage()
{
    std::setlocale(LC_ALL, old_.c_str());
    kernel::SetLocaleDirectoryForTest("");
}

std::string BuiltCatalogues()
{
    return SONABAR_TEST_CATALOGUES;
}

std::string FixtureCatalogues()
{
    return SONABAR_TEST_FIXTURE_CATALOGUES;
}

std::vector<std::string> TranslatedLocales()
{
    // A language is tried in the locale of its own country ("de" in
    // de_DE.UTF-8; "pt_BR" as it is), which tests/locales compiles.
    std::vector<std::string> locales;
    std::stringstream languages(SONABAR_TEST_LANGUAGES);
    for (std::string language; std::getline(languages, language, ',');) {
        if (language.empty())
            continue;
        // "de" has no underscore and becomes "de_DE.UTF-8"; "pt_BR" only gets the ending.
        std::string locale = language;
        if (locale.find('_') == std::string::npos) {
            std::string country = language;
            for (char &c : country)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            locale += "_" + country;
        }
        locales.push_back(locale + ".UTF-8");
    }
    return locales;
}

std::string ConfigHome()
{
    const char *v = std::getenv("XDG_CONFIG_HOME");
    return v ? v : "";
}

std::string SettingsFile()
{
    return ConfigHome() + "/sonabar/SONABAR.INI";
}

void StartWindows()
{
    static bool started = false;
    if (started)
        return;
    static int argc = 1;
    static char name[] = "sonabar-tests";
    static char *argv[] = {name, nullptr};
    if (!StartWindowSystem(argc, argv))
        throw std::runtime_error("no window system");
    // Set only after success, so a call after a failed start tries again.
    started = true;
    SetModalHook(UnexpectedModal);
}

void UnexpectedModal(const ModalEvent &event)
{
    ADD_FAILURE() << "unexpected " << (event.kind == ModalEvent::MessageBoxShown ? "box" : "dialog")
                  << ": \"" << event.text << "\"";
    // Cancel and No are tried before OK, so an unplanned question is refused where it can be.
    for (int id : {IDCANCEL, IDNO, IDOK})
        if (PressButton(event.hwnd, id))
            return;
    EndDialog(event.hwnd, IDCANCEL);
}

void PumpThrough(HWND dialog)
{
    MSG msg;
    // A message the dialog manager has handled must not be dispatched a second time.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dialog, &msg))
            DispatchMessage(&msg);
}

std::vector<pid_t> ChildProcesses()
{
    std::vector<pid_t> out;
    // Linux lists children under the thread that started them, so every thread's list is read.
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        pid_t pid = 0;
        while (in >> pid)
            out.push_back(pid);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct ReapedChildren::State {
    std::mutex mutex;
    std::condition_variable reaped;
    std::deque<int> children;
};

ReapedChildren::ReapedChildren() : state(std::make_shared<State>())
{
    // The hook holds its own reference to the state, not to this object, so a call still running
    // after the destructor finds the mutex alive.
    kernel::SetChildReapedHookForTest([s = state](pid_t pid, int) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->children.push_back(pid);
        s->reaped.notify_all();
    });
}

ReapedChildren::~ReapedChildren()
{
    kernel::SetChildReapedHookForTest(nullptr);
}

int ReapedChildren::WaitForOne()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    // The condition is also tested before waiting, so a child reaped earlier is returned at once.
    if (!state->reaped.wait_for(lock, std::chrono::seconds(60),
                                [this] { return !state->children.empty(); })) {
        ADD_FAILURE() << "no child was reaped";
        return -1;
    }
    const int pid = state->children.front();
    state->children.pop_front();
    return pid;
}

const DialogTemplate TwoButtonOwner{
    "OWNER",
    "Owner",
    nullptr,
    nullptr,
    0,
    0,
    100,
    40,
    WS_POPUP | WS_CAPTION,
    {{10, ControlKind::Button, "One", 4, 4, 40, 14, WS_VISIBLE | WS_TABSTOP},
     {11, ControlKind::Button, "Two", 50, 4, 40, 14, WS_VISIBLE | WS_TABSTOP}}};

} // namespace testsupport
