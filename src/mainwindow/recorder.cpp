// The Recorder button starts the chosen program on the selected entry;
// Options > Choose Recorder edits which program that is.
#include "mainwindow/player_window.h"

#include "dialogs/recorder.h"
#include "platform/kernel/kernel.h"

#include <string>

void TPlayerWindow::LaunchRecorder()
{
    char recorder[PATHBUFSIZE];
    ReadRecorder(recorder);
    // The entry's file is one argument, whatever it holds: outside text never
    // changes what runs, and as a path it is never taken for an option.  With
    // nothing selected the recorder gets no file.
    const int selection = FileList->GetSelIndex();
    const std::string file = selection < 0 ? "" : EntryPath(selection);
    WinExecWithArgument(recorder, selection < 0 ? nullptr : file.c_str(), SW_SHOWNORMAL);
}

void TPlayerWindow::ChooseRecorder()
{
    Application()->ExecDialog(new TRecorderDialog(this, "CHOOSE"));
}
