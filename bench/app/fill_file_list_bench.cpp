// Filling the main list from a folder of 1,000 to 100,000 Wave files, sorted
// and shuffled, beside the floor: a bare readdir and case-insensitive sort of
// the names.  Target: the sorted fill within 1.3 times the floor.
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

// The folder of count files, made once and kept for later runs; the hidden
// mark says it is whole.
std::string Folder(int count)
{
    const std::string folder =
        (std::filesystem::temp_directory_path() / "sonabar-bench-files" / std::to_string(count))
            .string();
    if (!std::filesystem::exists(folder + "/.made")) {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            // The step 7919 shares no factor with 1000, 10000 or 100000, so each number below
            // count comes up once, out of order: for 1000 files the first names are 0, 919 and
            // 838.
            const std::string path =
                folder + "/Chime " + std::to_string(i * 7919L % count) + ".wav";
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
        // Made last: a run stopped midway leaves no mark, so the next one goes through all the
        // names again.
        const int fd = open((folder + "/.made").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            close(fd);
    }
    return folder;
}

// The window is made on the first call only; later calls just move the process to another folder,
// which the next fill then reads.
TPlayerWindow *Window(int count)
{
    // Must come before BenchWindow starts the window system; the final 0 keeps a platform already
    // set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = Folder(count);
    if (chdir(folder.c_str()) != 0)
        throw std::runtime_error("cannot enter " + folder);
    return BenchWindow();
}

void BareReadAndSort(benchmark::State &state)
{
    // Made before the loop, so creating the files is not timed.
    const std::string folder = Folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR *d = opendir(folder.c_str());
        // Skipping names with a leading dot leaves out ".", ".." and the .made mark.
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
BENCHMARK(BareReadAndSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void FillFileListSorted(benchmark::State &state)
{
    TPlayerWindow *w = Window(static_cast<int>(state.range(0)));
    // The window and its menu outlive each benchmark, and the call flips the mark, so it is tested
    // first.
    if (IsMenuChecked(w->MenuHandle, CmRandom))
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    for (auto _ : state)
        w->FillFileList();
    state.counters["entries"] = w->FileList->GetCount();
}
BENCHMARK(FillFileListSorted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void FillFileListShuffled(benchmark::State &state)
{
    TPlayerWindow *w = Window(static_cast<int>(state.range(0)));
    // The sorted runs leave the mark off; only the first shuffled size has to flip it.
    if (!IsMenuChecked(w->MenuHandle, CmRandom))
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    for (auto _ : state)
        w->FillFileList();
    state.counters["entries"] = w->FileList->GetCount();
}
BENCHMARK(FillFileListShuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
