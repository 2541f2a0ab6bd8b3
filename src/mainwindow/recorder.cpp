// The Recorder button starts the chosen program on the selected entry;
// Options > Choose Recorder edits which program that is.
#include "mainwindow/player_window.h"

#include "dialogs/recorder.h"
#include "platform/kernel/kernel.h"
#include "resources/ids.h"

#include <cerrno>
#include <cstring>
#include <string>

void TPlayerWindow::LaunchRecorder()
{
    char recorder[PATHBUFSIZE];
    ReadRecorder(recorder);
    // An empty or blank command names no recorder: nothing to start or tell.
    const std::string program = CommandLineProgram(recorder);
    if (program.empty())
        return;
    // The entry's file is one argument, whatever it holds: outside text never
    // changes what runs, and as a path it is never taken for an option.  With
    // nothing selected the recorder gets no file.
    const int selection = FileList->GetSelIndex();
    const std::string file = selection < 0 ? "" : EntryPath(selection);
    if (WinExecWithArgument(recorder, selection < 0 ? nullptr : file.c_str(), SW_SHOWNORMAL) > 31)
        return;
    // A click that starts nothing must not pass for a recorder that is slow.
    const std::string text = FormatLoaded(IdsRecorderFailed, program.c_str(), std::strerror(errno));
    BeepMessage(HWindow, text.c_str(), AppCaption, MB_ICONEXCLAMATION);
}

void TPlayerWindow::ChooseRecorder()
{
    Application()->ExecDialog(new TRecorderDialog(this, "CHOOSE"));
}
