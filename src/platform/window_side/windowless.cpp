// The executable's side of the window side: the USER calls a run without
// windows makes, served without the toolkit, and the loading of the window
// side.  Another copy's main window is found and raised over KERNEL's socket;
// a box loads the window side for that box alone.
#include "platform/window_side/window_side.h"

#include "platform/kernel/handle_table.h"
#include "platform/kernel/module_loader.h"
#include "platform/kernel/published_window.h"
#include "platform/kernel/session_bus.h"
#include "platform/user/user.h"

#include <string>

namespace
{

// The window side's table, loaded on the first call that needs it; null when
// it cannot be loaded (said once on standard error).
const window_side::Table *WindowSide()
{
    static const auto *table = static_cast<const window_side::Table *>(kernel::LoadModule({
        .file = window_side::kModuleFile,
        .what = "the window system",
        .entry = window_side::kEntrySymbol,
        .version = window_side::kTableVersion,
        .fits =
            [](const void *found) {
                const auto *t = static_cast<const window_side::Table *>(found);
                return t->run && t->messageBox;
            },
    }));
    return table;
}

// The arguments a box starts the window system with: the program's, once
// DeferWindowSystem has them.
int programNameOnlyCount = 1;
char programName[] = "sonabar";
char *programNameOnly[] = {programName, nullptr};
int *boxArgc = &programNameOnlyCount;
char **boxArgv = programNameOnly;

// The windows another copy published that this run has found: the only
// windows a run without windows knows.
kernel::HandleTable<std::string> &OtherCopysWindows()
{
    static auto *windows =
        new kernel::HandleTable<std::string>(kernel::kWindowHandleFirst, kernel::kWindowHandleLast);
    return *windows;
}

} // namespace

int RunWindowSide(int &argc, char **argv, int show)
{
    const window_side::Table *side = WindowSide();
    return side ? side->run(argc, argv, show) : 1;
}

void DeferWindowSystem(int &argc, char **argv)
{
    // The sound libraries look up the bus too, before any window is shown.
    kernel::ForbidSessionBusAutolaunch();
    boxArgc = &argc;
    boxArgv = argv;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    const window_side::Table *side = WindowSide();
    return side ? side->messageBox(*boxArgc, boxArgv, owner, text, caption, style) : 0;
}

HWND FindWindow(LPCSTR className, LPCSTR caption)
{
    const std::string path = kernel::PublishedWindowPath(className);
    if (path.empty() || !kernel::PublishedWindowAnswers(path, caption))
        return 0;
    return OtherCopysWindows().Add(path);
}

BOOL BringWindowToTop(HWND hwnd)
{
    const std::string *path = OtherCopysWindows().Find(hwnd);
    return path && kernel::RaisePublishedWindow(*path) ? TRUE : FALSE;
}
