// Filling the main list from a folder of 100,000 Wave files, sorted and
// shuffled, against a bare readdir and case-insensitive sort of the names.
// Target: at most three times the bare time.
#include "bench_window.h"

#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace
{

// Every file number comes from i * 7919 % FileCount. 7919 shares no factor with 100,000, so each
// number from 0 to 99,999 turns up once. The largest product, 99,999 * 7919 = 791,892,081, still
// fits an int; a count above about 271,000 would overflow it.
constexpr int FileCount = 100000;

const std::string &Folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() / "sonabar-bench-files").string();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < FileCount; ++i) {
            // Creates the names out of order: i = 1 gives Chime 7919, i = 13 gives Chime 2947
            // (102,947 % 100,000).
            const std::string path =
                folder + "/Chime " + std::to_string(i * 7919 % FileCount) + ".wav";
            // Without O_EXCL or O_TRUNC, files left by an earlier run are simply opened again, so
            // the folder keeps the same set of names.
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    return folder;
}

TPlayerWindow *Window()
{
    // Has to come before BenchWindow(), which starts the window system; the final 0 keeps a
    // platform the caller has set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (chdir(Folder().c_str()) != 0)
        throw std::runtime_error("cannot enter " + Folder());
    return BenchWindow();
}

void BareReadAndSort(benchmark::State &state)
{
    const std::string &folder = Folder(); // made once, outside the timing
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR *d = opendir(folder.c_str());
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BareReadAndSort)->Unit(benchmark::kMillisecond);

void FillFileListSorted(benchmark::State &state)
{
    TPlayerWindow *w = Window();
    // All benchmarks here share one window, so the menu check may be left over from another one;
    // toggling only when it differs makes the run order irrelevant.
    if (IsMenuChecked(w->MenuHandle, CmRandom))
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    for (auto _ : state)
        w->FillFileList();
    state.counters["entries"] = w->FileList->GetCount();
}
BENCHMARK(FillFileListSorted)->Unit(benchmark::kMillisecond);

void FillFileListShuffled(benchmark::State &state)
{
    TPlayerWindow *w = Window();
    if (!IsMenuChecked(w->MenuHandle, CmRandom))
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    for (auto _ : state)
        w->FillFileList();
    state.counters["entries"] = w->FileList->GetCount();
}
BENCHMARK(FillFileListShuffled)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
