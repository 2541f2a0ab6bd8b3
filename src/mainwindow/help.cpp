// The Help menu of the main window: Contents (and F1), and About.
#include "mainwindow/player_window.h"

#include "dialogs/about.h"

#include "platform/help/winhelp.h"

void TPlayerWindow::ShowHelpContents()
{
    WinHelp(HWindow, HelpFile, HELP_INDEX, 0);
}

void TPlayerWindow::ShowAbout()
{
    Application()->ExecDialog(new TAboutDialog(this, "ABOUT"));
}
