// The shown Play List editor with 1,000 to 100,000 entries: saving them (its
// Save button) against writing the same lines to a file directly (and, as a
// save does, synced before the rename), and one Add to List on a list of that
// many.  Targets: a save of 100,000 within twice the direct write; an Add
// that costs the same whatever the list's length.
//
// Shown on a real X server (xvfb-run), as a user sees the editor.
#include "app/bench_window.h"
#include "framework/framework.h"
#include "platform/user/testing.h"
#include "playlist/play_list_dialog.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::filesystem::path &Folder()
{
    return BenchScratchFolder("save");
}

std::string Entry(int i)
{
    return "/home/user/Music/Track " + std::to_string(i) + ".wav";
}

// Longer than any entry Add to List makes here, so the one it adds is never
// the widest.
std::string LongEntry(int i)
{
    return "/home/user/Music/Collected works in one folder/Track " + std::to_string(i) + ".wav";
}

TPlayListDialog *Editor()
{
    static TPlayListDialog *editor = nullptr;
    if (!editor) {
        setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 0);
        if (chdir(Folder().c_str()) != 0)
            std::abort();
        // A file for the editor's own list, for Add to List to take.
        std::ofstream(Folder() / "Chime.wav").put('\0');
        TPlayerWindow *window = BenchWindow();
        ShowWindow(window->HWindow, SW_SHOWNORMAL);
        PlayListFile[0] = '\0';
        editor = new TPlayListDialog(window, "PlayList");
        TApplication::Current()->MakeWindow(editor);
        ShowWindow(editor->HWindow, SW_SHOWNORMAL);
    }
    return editor;
}

// The editor's play list holds this many entries, laid out and drawn.
TPlayListDialog *EditorWith(int entries, std::string (*entry)(int) = Entry)
{
    TPlayListDialog *editor = Editor();
    editor->PlayBox->ClearList();
    for (int i = 0; i < entries; ++i)
        editor->PlayBox->AddString(entry(i).c_str());
    SettleBenchWindow();
    return editor;
}

void SaveFromEditor(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    TPlayListDialog *editor = EditorWith(entries);
    const std::filesystem::path saved = Folder() / "saved.lst";
    CopyText(PlayListFile, saved.c_str());
    EnableWindow(GetDlgItem(editor->HWindow, IdSaveList), TRUE);
    SettleBenchWindow();
    for (auto _ : state) {
        PressButton(editor->HWindow, IdSaveList);
        SettleBenchWindow();
    }
    if (!std::filesystem::exists(saved))
        state.SkipWithError("nothing was saved");
    state.counters["entries"] = editor->PlayBox->GetCount();
}
BENCHMARK(SaveFromEditor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same lines written by hand, through a temporary file and a
// rename as a save does; synced, with the bytes on the disk before the
// rename, as a save that may not lose the old list makes sure of.
void WriteLines(benchmark::State &state, bool synced)
{
    const int entries = static_cast<int>(state.range(0));
    std::vector<std::string> lines;
    for (int i = 0; i < entries; ++i)
        lines.push_back(Entry(i));
    const std::filesystem::path path = Folder() / (synced ? "synced.lst" : "direct.lst");
    const std::string temporary = path.string() + ".tmp";
    for (auto _ : state) {
        std::FILE *file = std::fopen(temporary.c_str(), "wb");
        if (!file) {
            state.SkipWithError("cannot write");
            break;
        }
        for (const std::string &line : lines) {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fwrite("\r\n", 1, 2, file);
        }
        std::fflush(file);
        if (synced)
            fsync(fileno(file));
        std::fclose(file);
        std::filesystem::rename(temporary, path);
    }
}
BENCHMARK_CAPTURE(WriteLines, Directly, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteLines, Synced, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One Add to List as the user presses it, laid out and drawn, on a list of
// the given length; the added entry goes again outside the timing.
void AddOneToTheList(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    TPlayListDialog *editor = EditorWith(entries, LongEntry);
    editor->FilesBox->SetSelIndex(0);
    if (editor->FilesBox->GetSelIndex() != 0) {
        state.SkipWithError("the editor lists no file to add");
        return;
    }
    for (auto _ : state) {
        PressButton(editor->HWindow, IdAddToList);
        SettleBenchWindow();
        state.PauseTiming();
        editor->PlayBox->DeleteString(entries);
        SettleBenchWindow();
        state.ResumeTiming();
    }
    state.counters["entries"] = editor->PlayBox->GetCount();
}
BENCHMARK(AddOneToTheList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
