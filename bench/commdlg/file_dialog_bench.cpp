// The Open dialog on a folder of 1,000, 10,000 and 100,000 Wave files: from
// the call to its final list, against the toolkit's bare dialog on the same
// folder, and the memory the program keeps once the dialog is closed.
// Targets: 100,000 files listed in at most 2 s, growing linearly; at most
// 5 MB kept after the dialog closes.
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

#include "support/display_main.h"
#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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
std::size_t OpenListAndCancel(const std::string &folder, long *openKiB = nullptr)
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

// The memory a visit to the big folder leaves: resident memory before the
// first dialog, while it lists the folder, and after it closed.
void MemoryAfterClose(benchmark::State &state)
{
    StartOnce();
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    long before = 0, warm = 0, open = 0, after = 0;
    for (auto _ : state) {
        before = ResidentKiB();
        // What any first dialog costs once (the toolkit's dialog code, its
        // fonts and icons), apart from what the big folder costs.
        OpenListAndCancel(FolderOf(10));
        warm = ResidentKiB();
        OpenListAndCancel(folder, &open);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        after = ResidentKiB();
    }
    state.counters["first_dialog_MB"] = (warm - before) / 1024.0;
    state.counters["open_MB"] = (open - warm) / 1024.0;
    state.counters["kept_MB"] = (after - before) / 1024.0;
}
BENCHMARK(MemoryAfterClose)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksOnADisplay(argc, argv);
}
