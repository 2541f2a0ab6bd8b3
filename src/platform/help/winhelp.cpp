#include "platform/help/winhelp.h"

#include <utility>

namespace
{

std::function<void(const WinHelpCall &)> observer;

} // namespace

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data)
{
    if (!helpFile || !*helpFile)
        return FALSE;
    if (observer) {
        observer(WinHelpCall{window, helpFile, command, data});
        return TRUE;
    }
    // No viewer is installed yet; the request is taken and nothing is shown.
    return TRUE;
}

void SetWinHelpObserverForTest(std::function<void(const WinHelpCall &)> o)
{
    observer = std::move(o);
}
