// Loading a play list of 1,000 to 100,000 entries into the shown main
// window, in file order and shuffled (Random checked), beside the floor: the
// file's lines read at once and sorted.  Targets: the in-order load within
// 1.5 times the floor, the shuffled one within twice the in-order one.
//
// The window is shown on a real X server (xvfb-run), since the offscreen
// platform hides what a scroll of a hidden list box costs on the wire.
// It sorts as the environment's language does: LC_ALL=de_DE.UTF-8 (with
// LOCPATH=build/locales where the system has no such locale) times the
// German collation; the floor sorts as C either way.
#include "app/bench_window.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include "support/display_main.h"
#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace
{

const std::filesystem::path &Folder()
{
    return BenchScratchFolder("lists");
}

// A list of entries in no order, as a user's collection gives them.
std::string ListOf(int entries)
{
    const std::filesystem::path path = Folder() / (std::to_string(entries) + ".lst");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < entries; ++i)
            out << "/home/user/Music/Track " << (i * 7919L % entries) << ".wav\r\n";
    }
    return path.string();
}

TPlayerWindow *Window()
{
    static TPlayerWindow *window = nullptr;
    if (!window) {
        // Settings of its own, never the user's.
        setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 0);
        window = BenchWindow();
        ShowWindow(window->HWindow, SW_SHOWNORMAL);
    }
    return window;
}

void Load(benchmark::State &state, bool shuffled)
{
    TPlayerWindow *w = Window();
    if (IsMenuChecked(w->MenuHandle, CmRandom) != shuffled)
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    const std::string list = ListOf(static_cast<int>(state.range(0)));
    CopyText(PlayListFile, list.c_str());
    PlayingList = true;
    for (auto _ : state) {
        w->LoadPlayList();
        SettleBenchWindow();
    }
    state.counters["entries"] = w->FileList->GetCount();
}

void LoadInOrder(benchmark::State &state)
{
    Load(state, false);
}
BENCHMARK(LoadInOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LoadShuffled(benchmark::State &state)
{
    Load(state, true);
}
BENCHMARK(LoadShuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the whole file read in one go, cut at its line ends and sorted
// without regard to case, as a sorted list of the entries needs at least.
void ReadAndSortLines(benchmark::State &state)
{
    const std::string list = ListOf(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        std::string bytes;
        if (std::FILE *file = std::fopen(list.c_str(), "rb")) {
            char block[1 << 16];
            for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
                bytes.append(block, n);
            std::fclose(file);
        }
        std::vector<std::string> entries;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t end = bytes.find('\r', at);
            if (end == std::string::npos)
                end = bytes.size();
            entries.emplace_back(bytes, at, end - at);
            at = end + 2;
        }
        std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        lines = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = static_cast<double>(lines);
}
BENCHMARK(ReadAndSortLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksOnADisplay(argc, argv);
}
