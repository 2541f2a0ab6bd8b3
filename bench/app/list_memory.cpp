// What listing a folder costs in memory: the bytes per entry that the shown
// main window keeps after filling its list from a folder of 1,000, 10,000
// and 100,000 Wave files, sorted and shuffled.  Target: the same bytes per
// entry at every size, at most 100 bytes for names of 31 bytes.
//
// Each size runs in a process of its own, so what one listing left in the
// heap does not count for the next.  "heap" is what is allocated (malloc's
// own count, mmapped blocks included), "rss" what the process holds.
//
//   build/list_memory                      (offscreen unless QT_QPA_PLATFORM says)
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/list_memory
#include "bench_window.h"

#include "resources/ids.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const std::filesystem::path &Root()
{
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / "sonabar-bench-list-memory-31";
    return root;
}

// The name of file i of count: 31 bytes, a length a user's names often have,
// and longer than a string keeps within itself.
std::string NameOf(int i, int count)
{
    char number[16];
    std::snprintf(number, sizeof number, "%06ld", i * 7919L % count);
    return std::string("Morning chime number ") + number + ".wav";
}

// The folder of count files named as a user's folder names them.
std::string FolderOf(int count)
{
    const std::filesystem::path folder = Root() / std::to_string(count);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string path = (folder / NameOf(i, count)).string();
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            close(fd);
    }
    return folder.string();
}

struct Memory {
    double heap;
    double rss;
};

Memory Now()
{
    const struct mallinfo2 info = mallinfo2();
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return {static_cast<double>(info.uordblks + info.hblkhd),
            static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE))};
}

// In a child: the window shown on an empty folder, then filled from the
// folder of count files, twice (the second shows what a refill leaves).
void Measure(int count, bool shuffled)
{
    setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string empty = FolderOf(0);
    const std::string full = FolderOf(count);
    if (chdir(empty.c_str()) != 0)
        std::exit(1);
    TPlayerWindow *w = BenchWindow();
    if (IsMenuChecked(w->MenuHandle, CmRandom) != shuffled)
        ToggleMenuCheck(w->MenuHandle, CmRandom);
    ShowWindow(w->HWindow, SW_SHOWNORMAL);
    w->FillFileList();
    SettleBenchWindow();
    const Memory before = Now();
    if (chdir(full.c_str()) != 0)
        std::exit(1);
    w->FillFileList();
    SettleBenchWindow();
    const Memory once = Now();
    w->FillFileList();
    SettleBenchWindow();
    const Memory twice = Now();
    const double n = w->FileList->GetCount();
    std::printf("%-8s %7.0f  heap %6.1f B/entry  rss %6.1f B/entry  after refill: heap %6.1f  "
                "rss %6.1f\n",
                shuffled ? "shuffled" : "sorted", n, (once.heap - before.heap) / n,
                (once.rss - before.rss) / n, (twice.heap - before.heap) / n,
                (twice.rss - before.rss) / n);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int sizes[] = {1000, 10000, 100000};
    if (argc > 1) {
        sizes[0] = std::atoi(argv[1]);
        sizes[1] = sizes[2] = 0;
    }
    for (bool shuffled : {false, true})
        for (int count : sizes) {
            if (count <= 0)
                continue;
            const pid_t child = fork();
            if (child == 0) {
                Measure(count, shuffled);
                std::_Exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return 1;
        }
    return 0;
}
