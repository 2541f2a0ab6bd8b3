// The Options menu: each toggle flips its check mark and writes its key at once.
#include "mainwindow/player_window.h"

#include "platform/kernel/kernel.h"
#include "resources/ids.h"

void TPlayerWindow::ToggleOption(UINT command, const char *key)
{
    ToggleMenuCheck(MenuHandle, command);
    WritePrivateProfileString(IniSection, key, IsMenuChecked(MenuHandle, command) ? "1" : "0",
                              IniFile);
    TellMediaState();
}

void TPlayerWindow::ToggleShow()
{
    ToggleOption(CmShow, ShowKey);
}

void TPlayerWindow::ToggleAutoStart()
{
    ToggleOption(CmAutoStart, AutoStartKey);
}

void TPlayerWindow::ToggleLoop()
{
    ToggleOption(CmLoop, LoopKey);
}

void TPlayerWindow::ToggleRandom()
{
    ToggleOption(CmRandom, RandomKey);
    // A play list is reshuffled by its own loader.
    if (PlayingList)
        LoadPlayList();
    else
        FillFileList();
}
