// Help Contents and F1 in the main window.
#include "app/player_window.h"

#include "platform/help/winhelp.h"

void TPlayerWindow::ShowHelpContents()
{
    WinHelp(HWindow, HelpFile, HELP_INDEX, 0);
}
