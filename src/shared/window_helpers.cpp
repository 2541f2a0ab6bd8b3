// The helpers only windows use: the wait cursor, a list box's listing of
// the current audio type, the menu's check marks and the string table's
// texts.  Apart from the rest of globals.cpp, which a run without a window
// runs too.
#include "shared/globals.h"

#include "platform/kernel/catalogue.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <cstdarg>

std::string LoadText(UINT id)
{
    char text[1024] = "";
    LoadString(GetInstance(), id, text, sizeof text);
    return text;
}

std::string FormatLoaded(UINT id, ...)
{
    const std::string format = LoadText(id);
    va_list args;
    va_start(args, id);
    std::string text = kernel::FormatTextV(format.c_str(), args);
    va_end(args);
    return text;
}

void ShowHourglass()
{
    SetCursor(LoadCursor(0, IDC_WAIT));
}

void ListFilesOfType(HWND listBox)
{
    SendMessage(listBox, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(FileFilter));
    if (const AudioType *type = CurrentAudioType())
        for (const std::string &pattern : ListItems(type->morePatterns))
            SendMessage(listBox, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(pattern.c_str()));
}

void ToggleMenuCheck(WORD menu, UINT command)
{
    if (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED)
        CheckMenuItem(menu, command, MF_BYCOMMAND | MF_UNCHECKED);
    else
        CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
}

bool IsMenuChecked(WORD menu, UINT command)
{
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}
