// Loading a play list of 1,000 to 100,000 entries into the shown main
// window, shuffled (Random checked) against in file order.  Target: the
// shuffled load costs about what the in-order load costs.
//
// The window is shown on a real X server (xvfb-run), since the offscreen
// platform hides what a scroll of a hidden list box costs on the wire.
#include "app/bench_window.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include "support/display_main.h"
#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksOnADisplay(argc, argv);
}
