// The Options menu: each toggle flips its check mark and writes its key at once.
#include "app/player_window.h"

#include "platform/kernel/kernel.h"

void TPlayerWindow::ToggleOption(UINT command, const char *key)
{
    ToggleMenuCheck(MenuHandle, command);
    WritePrivateProfileString(IniSection, key, IsMenuChecked(MenuHandle, command) ? "1" : "0",
                              IniFile);
}

void TPlayerWindow::ToggleShow()
{
    ToggleOption(CmShow, "SHOW");
}

void TPlayerWindow::ToggleAutoStart()
{
    ToggleOption(CmAutoStart, "Auto Start");
}

void TPlayerWindow::ToggleLoop()
{
    ToggleOption(CmLoop, "LOOP");
}

void TPlayerWindow::ToggleRandom()
{
    ToggleOption(CmRandom, "Random");
    // The list is rebuilt in the new order by the list and play-list code.
}
