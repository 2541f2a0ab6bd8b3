// Delete File: the selected entry's file, after a question.
#include "app/player_window.h"

#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"

#include <string>

void TPlayerWindow::DeleteSelectedFile()
{
    if (FileList->GetSelIndex() < 0) {
        BeepMessage(HWindow, "No file selected.", AppCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    char name[PATHBUFSIZE];
    FileList->GetSelString(name, sizeof name - 1);
    // Built whole, so a long play-list path shows in full.
    const std::string question = std::string("Delete ") + name + "?";

    // The song closes before the question, whatever the answer.
    mciSendString("close song", nullptr, 0, 0);

    if (BeepMessage(HWindow, question.c_str(), "Confirmation", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    OFSTRUCT record;
    if (OpenFile(name, &record, OF_DELETE) <= 0)
        return;

    FileList->DeleteString(FileList->GetSelIndex());
    char caption[32];
    wsprintf(caption, sizeof caption, "%d Files", FileList->GetCount());
    CountLabel->SetText(caption);
}
