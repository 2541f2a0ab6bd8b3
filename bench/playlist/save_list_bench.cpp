// Saving a play list of 1,000 to 100,000 entries from the shown Play List
// editor (its Save button), against writing the same lines to a file
// directly.  Target: 100,000 entries in at most 0.5 s.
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

TPlayListDialog *Editor()
{
    static TPlayListDialog *editor = nullptr;
    if (!editor) {
        setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 0);
        if (chdir(Folder().c_str()) != 0)
            std::abort();
        TPlayerWindow *window = BenchWindow();
        ShowWindow(window->HWindow, SW_SHOWNORMAL);
        PlayListFile[0] = '\0';
        editor = new TPlayListDialog(window, "PlayList");
        TApplication::Current()->MakeWindow(editor);
        ShowWindow(editor->HWindow, SW_SHOWNORMAL);
    }
    return editor;
}

void SaveFromEditor(benchmark::State &state)
{
    TPlayListDialog *editor = Editor();
    const int entries = static_cast<int>(state.range(0));
    editor->PlayBox->ClearList();
    for (int i = 0; i < entries; ++i)
        editor->PlayBox->AddString(Entry(i).c_str());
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
// rename as a save does.
void WriteLinesDirectly(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    std::vector<std::string> lines;
    for (int i = 0; i < entries; ++i)
        lines.push_back(Entry(i));
    const std::filesystem::path path = Folder() / "direct.lst";
    for (auto _ : state) {
        {
            std::ofstream out(path.string() + ".tmp", std::ios::binary);
            for (const std::string &line : lines)
                out << line << "\r\n";
        }
        std::filesystem::rename(path.string() + ".tmp", path);
    }
}
BENCHMARK(WriteLinesDirectly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
