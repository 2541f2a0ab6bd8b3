// sonabar_windows.so's one entry: the windowed run, and a box for a run
// without windows.
#include "platform/window_side/window_side.h"

#include "platform/user/user.h"

namespace
{

int RunWithWindows(int &argc, char **argv, int show)
{
    if (!StartWindowSystem(argc, argv))
        return 1;
    return FinishWindowSystem(WindowedMain(show));
}

int BoxWithoutWindows(int &argc, char **argv, HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    DeferWindowSystem(argc, argv);
    return MessageBox(owner, text, caption, style);
}

const window_side::Table kTable{window_side::kTableVersion, &RunWithWindows, &BoxWithoutWindows};

} // namespace

extern "C" __attribute__((visibility("default"))) const window_side::Table *sonabar_window_side()
{
    return &kTable;
}
