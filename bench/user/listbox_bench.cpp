// The list box with 100,000 entries: LB_DIR into a sorted box against a bare
// readdir and sort of the same names, a bulk fill against one message per
// entry, and a hidden sorted box filled and drawn from one entry at a time
// against a sort of the names.
#include "platform/user/listbox.h"
#include "platform/user/text_order.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Each benchmark feeds the same generated names to a fresh ListBoxWidget, or for the baseline to a
// plain vector, and times one way of filling, sorting or painting them. Names() builds the list
// once per process and SoundFolder turns it into empty files. The two directory benchmarks find
// those files through the current directory, so EnterSoundFolder() has to run before their loops.
// Wherever a box is used, EnsureApplication() must come before its construction, and emptying the
// box happens with the timer paused.
constexpr int kEntries = 100000;

// Widgets need an application; the offscreen one keeps the runs headless.
void EnsureApplication()
{
    if (QApplication::instance())
        return;
    // The last argument 0 keeps a platform already set in the environment, so a caller can still
    // choose another one.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static rather than locals.
    static int argc = 1;
    static char name[] = "listbox_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// Scrambles a number repeatably, so every run sorts the same names. Unsigned arithmetic wraps
// without harm; without the addition, input 0 would come out as 0.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Names in no order, of mixed case, as a real sound folder has them.
const std::vector<std::string> &Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        result.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            std::uint64_t h = Mix(static_cast<std::uint64_t>(i));
            std::string name;
            // Each letter uses up six bits of h: bit 32 picks the case, the low five the letter,
            // with 26 to 31 wrapping round to a to f. Six bits of 60 give upper case and 28 % 26 =
            // 2, hence 'C'.
            for (int c = 0; c < 8; ++c, h >>= 6)
                name += static_cast<char>(((h & 32) ? 'A' : 'a') + (h & 31) % 26);
            // The index makes each name unique, which O_EXCL in SoundFolder relies on. Every third
            // name, from 0 on, ends in ".WAV".
            name += "_" + std::to_string(i) + ((i % 3) ? ".wav" : ".WAV");
            result.push_back(name);
        }
        return result;
    }();
    return names;
}

// The folder of sound files, made once and entered; removed at exit.
class SoundFolder
{
public:
    SoundFolder()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "sonabar-listbox-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        for (const std::string &name : Names()) {
            const int fd = open((path_ + "/" + name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot make " + name);
            close(fd);
        }
        if (chdir(path_.c_str()) != 0)
            throw std::runtime_error("cannot enter " + path_);
    }
    ~SoundFolder()
    {
        std::error_code ec;
        // Leaves the folder before deleting it, so the process does not end up in a removed
        // directory. The error_code overloads keep this destructor from throwing at exit.
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
};

// The library may call a benchmark function several times; the static makes the folder on the
// first call only.
void EnterSoundFolder()
{
    static SoundFolder folder;
}

void BM_LbDirIntoSortedBox(benchmark::State &state)
{
    EnterSoundFolder();
    EnsureApplication();
    ListBoxWidget box(nullptr, LBS_SORT | WS_VSCROLL | WS_BORDER);
    for (auto _ : state) {
        state.PauseTiming();
        box.HandleMessage(LB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
        const LRESULT last =
            box.HandleMessage(LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("*.WAV"));
        // The reply is the index of the last entry, counted from 0: 99999 when all files are
        // listed. Since the pattern is "*.WAV", this also requires matching that ignores case.
        if (last != kEntries - 1)
            state.SkipWithError("LB_DIR did not list every file");
    }
}
BENCHMARK(BM_LbDirIntoSortedBox)->Unit(benchmark::kMillisecond);

void BM_BareReaddirAndSort(benchmark::State &state)
{
    EnterSoundFolder();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR *dir = opendir(".");
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        closedir(dir);
        // The box's own order, so the difference is what LB_DIR adds; the
        // locale asked for once, as the box does.
        const user::TextOrder order = user::TextOrder::Current();
        std::sort(names.begin(), names.end(), [&order](const std::string &a, const std::string &b) {
            return order.Compare(a, b) < 0;
        });
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_BareReaddirAndSort)->Unit(benchmark::kMillisecond);

void BM_AddStringsAtOnce(benchmark::State &state)
{
    const std::vector<std::string> &names = Names();
    EnsureApplication();
    ListBoxWidget box(nullptr, WS_VSCROLL | WS_BORDER);
    for (auto _ : state) {
        state.PauseTiming();
        box.HandleMessage(LB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
        // This message takes the address of the vector itself, not of a C string as LB_ADDSTRING
        // does.
        box.HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&names));
    }
}
BENCHMARK(BM_AddStringsAtOnce)->Unit(benchmark::kMillisecond);

// One message per entry, into a box that keeps them in order or sorts them
// as they come (a hidden sorted list filled as a shuffled load fills it).
void BM_AddStringOneByOne(benchmark::State &state, DWORD style)
{
    const std::vector<std::string> &names = Names();
    EnsureApplication();
    ListBoxWidget box(nullptr, style | WS_VSCROLL | WS_BORDER);
    for (auto _ : state) {
        state.PauseTiming();
        box.HandleMessage(LB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
        for (const std::string &name : names)
            box.HandleMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}
BENCHMARK_CAPTURE(BM_AddStringOneByOne, unsorted, DWORD(0))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddStringOneByOne, sorted, DWORD(LBS_SORT))->Unit(benchmark::kMillisecond);

// A hidden sorted box taken apart as a shuffle draws from it: select entry
// k, read it, add it to a shown box, delete it; beside the floor, the same
// names sorted.
void BM_SortedBoxDrawnInto(benchmark::State &state)
{
    const std::vector<std::string> &names = Names();
    EnsureApplication();
    ListBoxWidget hidden(nullptr, LBS_SORT | WS_VSCROLL | WS_BORDER);
    ListBoxWidget shown(nullptr, WS_VSCROLL | WS_BORDER);
    shown.resize(300, 400);
    shown.show();
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        shown.HandleMessage(LB_RESETCONTENT, 0, 0);
        hidden.HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&names));
        // A hidden box sorts what it was given in bulk at the next message.
        hidden.HandleMessage(LB_GETCOUNT, 0, 0);
        state.ResumeTiming();
        char text[256];
        for (int n = kEntries; n > 0; --n) {
            const auto k = static_cast<WPARAM>(Mix(seed++) % static_cast<std::uint64_t>(n));
            hidden.HandleMessage(LB_SETCURSEL, k, 0);
            hidden.HandleMessage(LB_GETTEXT, k, reinterpret_cast<LPARAM>(text));
            shown.HandleMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            hidden.HandleMessage(LB_DELETESTRING, k, 0);
        }
    }
}
BENCHMARK(BM_SortedBoxDrawnInto)->Unit(benchmark::kMillisecond);

void BM_NamesSorted(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> names = Names();
        const user::TextOrder order = user::TextOrder::Current();
        std::sort(names.begin(), names.end(), [&order](const std::string &a, const std::string &b) {
            return order.Compare(a, b) < 0;
        });
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_NamesSorted)->Unit(benchmark::kMillisecond);

// A filled box shown: its first layout, then a jump to the last entry and a
// repaint, as a user scrolling to the end sees it.
void BM_ShowAndScrollToTheEnd(benchmark::State &state)
{
    const std::vector<std::string> &names = Names();
    EnsureApplication();
    ListBoxWidget box(nullptr, LBS_SORT | WS_VSCROLL | WS_HSCROLL | WS_BORDER);
    box.resize(300, 400);
    // Must be visible before the loop, as repaint() does nothing on a hidden widget.
    box.show();
    for (auto _ : state) {
        state.PauseTiming();
        box.HandleMessage(LB_RESETCONTENT, 0, 0);
        box.HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&names));
        state.ResumeTiming();
        box.HandleMessage(LB_SETCURSEL, kEntries - 1, 0);
        // repaint() paints at once, whereas update() would only queue the work and leave it
        // outside the measurement. The timed part holds two paints: one at the end of the list,
        // one back at the top.
        box.viewport()->repaint();
        box.HandleMessage(LB_SETTOPINDEX, 0, 0);
        box.viewport()->repaint();
    }
}
BENCHMARK(BM_ShowAndScrollToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
