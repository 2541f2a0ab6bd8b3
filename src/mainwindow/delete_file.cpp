// Delete File: the selected entry's file, after a question.
#include "mainwindow/player_window.h"

#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"

#include <string>

void TPlayerWindow::DeleteSelectedFile()
{
    const int selection = FileList->GetSelIndex();
    if (selection < 0) {
        BeepMessage(HWindow, NoFileSelectedText, AppCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Asked about as the list shows it; built whole, so a long play-list path
    // shows in full.
    const std::string question = FormatLoaded(IdsDeleteQuestion, EntryText(selection).c_str());
    const std::string path = EntryPath(selection);

    // The song closes before the question, whatever the answer.
    mciSendString("close song", nullptr, 0, 0);

    // The file is held from the question on: what goes after Yes is the file
    // asked about, in the folder it was in, or nothing.
    OFSTRUCT record;
    OpenFile(path.c_str(), &record, OF_EXIST);
    if (BeepMessage(HWindow, question.c_str(), ConfirmationCaption, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    if (OpenFile(path.c_str(), &record, OF_REOPEN | OF_DELETE) <= 0)
        return;

    // The entry asked about, wherever the selection moved meanwhile.
    FileList->DeleteString(selection);
    ShowFileCount(FileList->GetCount());
    TellMediaState();
}
