// The Open dialog on a folder of 1,000, 10,000 and 100,000 Wave files: from
// the call to its final list, against the toolkit's bare dialog on the same
// folder, and the memory the program keeps once the dialog is closed (each
// size measured in a fresh process: as the program opens it, over a shown
// window with the player's controls, and in a process that has drawn
// nothing before).
// Targets: 100,000 files listed in at most 2 s, growing linearly; at most
// 5 MB kept after the dialog closes (kept_MB).
//
// Shown on a real X server (xvfb-run), where the list is really drawn.
#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/testing.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QWidget>
#include <QWindow>

#include "support/display_main.h"
#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const std::filesystem::path &Root()
{
    return BenchScratchFolder("dialog");
}

// A folder of `files` empty Wave files, made once.
std::string FolderOf(int files)
{
    const std::filesystem::path folder = Root() / std::to_string(files);
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < files; ++i) {
            const std::string path = (folder / ("Chime " + std::to_string(i) + ".wav")).string();
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    return folder.string();
}

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    // The toolkit's settings of its own, never the user's.
    setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    static int argc = 1;
    static char name[] = "sonabar-dialog-bench";
    static char *argv[] = {name, nullptr};
    StartWindowSystem(argc, argv);
    started = true;
}

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens the dialog on folder, waits for its whole list, cancels it; returns
// the count listed and the resident memory while it was open.
std::size_t OpenListAndCancel(const std::string &folder, long *openKiB = nullptr, HWND owner = 0)
{
    static const char filters[] = "Wave Files (*.WAV)\0*.WAV\0";
    char name[PATHBUFSIZE] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.hwndOwner = owner;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    std::size_t listed = 0;
    SetModalHook([&](const ModalEvent &e) {
        listed = commdlg::ListedNames(e.hwnd).size();
        if (openKiB)
            *openKiB = ResidentKiB();
        commdlg::Press(e.hwnd, IDCANCEL);
    });
    GetOpenFileName(&ofn);
    SetModalHook(nullptr);
    return listed;
}

void OpenDialog(benchmark::State &state)
{
    StartOnce();
    const int files = static_cast<int>(state.range(0));
    const std::string folder = FolderOf(files);
    std::size_t listed = 0;
    for (auto _ : state)
        listed = OpenListAndCancel(folder);
    if (listed != static_cast<std::size_t>(files))
        state.SkipWithError("the dialog did not list every file");
    state.counters["files"] = static_cast<double>(listed);
}
BENCHMARK(OpenDialog)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The floor: the toolkit's own dialog, shown on the same folder until its
// model has read it and the loop has gone idle.
void BareToolkitDialog(benchmark::State &state)
{
    StartOnce();
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    int listed = 0;
    for (auto _ : state) {
        auto *dialog = new QFileDialog(nullptr, "Open", QString::fromLocal8Bit(folder.c_str()),
                                       "Wave Files (*.wav *.WAV)");
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        auto *model = dialog->findChild<QFileSystemModel *>();
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, [&] { loaded = true; });
        dialog->show();
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        listed = model->rowCount(model->index(QString::fromLocal8Bit(folder.c_str())));
        delete dialog;
    }
    state.counters["files"] = listed;
}
BENCHMARK(BareToolkitDialog)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Resident memory, the part of it that is the process's own (not pages of
// files such as the libraries' code, which the system may drop and reread),
// the pages of files, and what malloc has handed out, in KiB.
struct Memory {
    long residentKiB = 0;
    long privateKiB = 0;
    long fileKiB = 0;
    long heapKiB = 0;
};

Memory MemoryNow()
{
    Memory now;
    now.residentKiB = ResidentKiB();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        long kiB = 0;
        if (std::sscanf(line.c_str(), "RssAnon: %ld", &kiB) == 1 ||
            std::sscanf(line.c_str(), "RssShmem: %ld", &kiB) == 1)
            now.privateKiB += kiB;
        else if (std::sscanf(line.c_str(), "RssFile: %ld", &kiB) == 1)
            now.fileKiB = kiB;
    }
    const struct mallinfo2 heap = mallinfo2();
    now.heapKiB = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    return now;
}

constexpr char kMemoryProbeOption[] = "--memory-probe=";
constexpr char kAloneOption[] = "--alone";

// What the player's main window holds: a list of 20 names, two labels and
// six buttons.
const DialogTemplate PlayerLikeOwner{
    "OWNER",
    "Owner",
    nullptr,
    nullptr,
    76,
    28,
    175,
    144,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    {{100, ControlKind::ListBox, "", 8, 20, 77, 112, WS_VISIBLE | WS_BORDER | WS_VSCROLL},
     {101, ControlKind::Static, "Directory", 8, 8, 159, 8, WS_VISIBLE | SS_LEFT},
     {102, ControlKind::Button, "&Change Directory...", 93, 20, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {103, ControlKind::Button, ">&Play    ", 93, 36, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {104, ControlKind::Button, ">&Auto Play>", 93, 52, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {105, ControlKind::Button, "&Stop", 93, 68, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {106, ControlKind::Button, "&Delete File", 93, 84, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {107, ControlKind::Button, "&Recorder", 93, 100, 73, 14, WS_VISIBLE | WS_TABSTOP},
     {108, ControlKind::Static, "20 .WAV Files", 94, 120, 73, 8, WS_VISIBLE | SS_CENTER}}};

// Shows the owner window and lets it draw.
HWND ShowOwner()
{
    const HWND owner = CreateDialogIndirect(&PlayerLikeOwner, 0, DefDlgProc);
    for (int i = 0; i < 20; ++i)
        SendMessage(GetDlgItem(owner, 100), LB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>(("CHIME" + std::to_string(i) + ".WAV").c_str()));
    ShowWindow(owner, SW_SHOWNORMAL);
    const auto exposed = [] {
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
                return true;
        return false;
    };
    while (!exposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    malloc_trim(0);
    return owner;
}

// In a process of its own, which has started the window system and, unless
// alone, shown the owner window: the memory before the first dialog, after
// a dialog on a small folder (what any first dialog costs once: the
// toolkit's dialog code and its fonts), while one lists folder, and after it
// closed.  Printed as one line of KiB figures.
int ProbeMemory(const std::string &folder, bool alone)
{
    StartOnce();
    const HWND owner = alone ? 0 : ShowOwner();
    const Memory before = MemoryNow();
    OpenListAndCancel(FolderOf(10), nullptr, owner);
    const Memory warm = MemoryNow();
    long openKiB = 0;
    const std::size_t listed = OpenListAndCancel(folder, &openKiB, owner);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const Memory after = MemoryNow();
    std::printf("%zu %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", listed, before.residentKiB,
                warm.residentKiB, openKiB, after.residentKiB, before.privateKiB, after.privateKiB,
                before.fileKiB, after.fileKiB, before.heapKiB, after.heapKiB);
    return 0;
}

struct ProbeFigures {
    long listed, before, warm, open, after, privateBefore, privateAfter, fileBefore, fileAfter,
        heapBefore, heapAfter;
};

// Runs the probe on folder in a fresh copy of this program and reads its
// figures: measured here, the baseline would hold what the benchmarks before
// it left in the heap, and the first trim of the dialog's close would hand
// that back, so the process would seem to keep less than nothing.
bool ProbeInFreshProcess(const std::string &folder, bool alone, ProbeFigures &f)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    const std::string option = kMemoryProbeOption + folder;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl("/proc/self/exe", "file_dialog_memory_probe", option.c_str(),
              alone ? kAloneOption : nullptr, nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &f.listed,
                       &f.before, &f.warm, &f.open, &f.after, &f.privateBefore, &f.privateAfter,
                       &f.fileBefore, &f.fileAfter, &f.heapBefore, &f.heapAfter) == 11;
}

// The memory a visit to a big folder leaves, as the program opens the dialog
// over its shown window: kept_MB is what the process holds once the dialog
// has closed beyond what it held before its first dialog, first_dialog_MB
// the part of it any first dialog costs, kept_file_MB the part that is pages
// of files (the libraries' code, the fonts: shared with every program that
// maps them), kept_private_MB the part that is the process's own and
// kept_heap_MB what is still allocated.  alone_kept_MB and
// alone_kept_file_MB are the same in a process that had drawn no text
// before, which pays for the toolkit's text drawing too.
void MemoryAfterClose(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string folder = FolderOf(files);
    ProbeFigures f{}, alone{};
    for (auto _ : state) {
        if (!ProbeInFreshProcess(folder, false, f) || !ProbeInFreshProcess(folder, true, alone)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    if (f.listed != files || alone.listed != files)
        state.SkipWithError("the dialog did not list every file");
    state.counters["first_dialog_MB"] = (f.warm - f.before) / 1024.0;
    state.counters["open_MB"] = (f.open - f.warm) / 1024.0;
    state.counters["kept_MB"] = (f.after - f.before) / 1024.0;
    state.counters["kept_file_MB"] = (f.fileAfter - f.fileBefore) / 1024.0;
    state.counters["kept_private_MB"] = (f.privateAfter - f.privateBefore) / 1024.0;
    state.counters["kept_heap_MB"] = (f.heapAfter - f.heapBefore) / 1024.0;
    state.counters["alone_kept_MB"] = (alone.after - alone.before) / 1024.0;
    state.counters["alone_kept_file_MB"] = (alone.fileAfter - alone.fileBefore) / 1024.0;
}
BENCHMARK(MemoryAfterClose)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 2 || (argc == 3 && std::strcmp(argv[2], kAloneOption) == 0)) &&
        std::strncmp(argv[1], kMemoryProbeOption, sizeof kMemoryProbeOption - 1) == 0)
        return ProbeMemory(argv[1] + sizeof kMemoryProbeOption - 1, argc == 3);
    return RunBenchmarksOnADisplay(argc, argv);
}
