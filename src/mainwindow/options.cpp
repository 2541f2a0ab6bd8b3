// The Options menu: each toggle flips its check mark and writes its key at once.
#include "mainwindow/player_window.h"

#include "platform/kernel/kernel.h"
#include "resources/ids.h"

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
    // A play list is reshuffled by its own loader.
    if (PlayingList)
        LoadPlayList();
    else
        FillFileList();
}
