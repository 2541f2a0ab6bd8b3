#include "playlist/play_list_dialog.h"

#include "app/player_window.h"
#include "dialogs/file_dlg.h"
#include "playlist/play_list_file.h"

#include "platform/help/winhelp.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

char PlayListDir[PATHBUFSIZE] = "";

TPlayListDialog::TPlayListDialog(TWindowsObject *parent, const char *templateName)
    : TDialog(parent, templateName)
{
    FilesBox = new TListBox(this, IdFilesBox);
    PlayBox = new TListBox(this, IdPlayBox);

    OnChild(IdAddToList, &TPlayListDialog::AddToList);
    OnChild(IdAddAll, &TPlayListDialog::AddAll);
    OnChild(IdRemoveFrom, &TPlayListDialog::RemoveFrom);
    OnChild(IdClearList, &TPlayListDialog::ClearPlayList);
    OnChild(IdListPlay, &TPlayListDialog::PlayFile);
    OnChild(IdListStop, &TPlayListDialog::StopFile);
    OnChild(IdFilesBox, &TPlayListDialog::FilesNotify);
    OnChild(IdPlayBox, &TPlayListDialog::PlayBoxNotify);
    OnChild(IdListChangeDir, &TPlayListDialog::ChangeDirectory);
    OnChild(IdOpenList, &TPlayListDialog::OpenList);
    OnChild(IdSaveList, &TPlayListDialog::WritePlayList);
    OnChild(IdSaveListAs, &TPlayListDialog::SaveAs);
    OnChild(IdHelp, &TPlayListDialog::Help);
}

void TPlayListDialog::DefWndProc(TMessage &msg)
{
    // The Help button of one of this dialog's file dialogs.
    if (HelpMsgId != 0 && msg.Message == HelpMsgId)
        WinHelp(HWindow, HelpFile, HELP_CONTEXT,
                static_cast<DWORD>(static_cast<LONG>(HelpContext)));
    TDialog::DefWndProc(msg);
}

void TPlayListDialog::SetupWindow()
{
    TDialog::SetupWindow();
    Modified = false;
    CopyText(PlayListDir, GetCurrentDir().c_str());
    FillFiles();
    HelpMsgId = RegisterWindowMessage("commdlg_help");
    if (PlayListFile[0] != '\0')
        ReadPlayList();
}

std::string TPlayListDialog::PathInDir(const char *name) const
{
    return JoinPath(PlayListDir, name);
}

void TPlayListDialog::FillFiles()
{
    ShowHourglass();
    FilesBox->ClearList();
    SendMessage(FilesBox->HWindow, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(FileFilter));
    if (SameText(FileFilter, "*.MID"))
        SendMessage(FilesBox->HWindow, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("*.RMI"));
    SetDlgItemText(HWindow, IdFilesLabel, JoinPath(GetCurrentDir(), FileFilter).c_str());
}

void TPlayListDialog::ShowListName()
{
    const std::string caption = std::string("Play List - [") + PlayListFile + "]";
    SetWindowText(HWindow, caption.c_str());
}

void TPlayListDialog::ReadPlayList()
{
    if (!FindPlayList(HWindow))
        return;
    ShowListName();
    Modified = false;
    PlayBox->ClearList();
    ReadPlayListFile(PlayListFile, [this](const char *entry) { PlayBox->AddString(entry); });
}

void TPlayListDialog::WritePlayList()
{
    std::vector<std::string> entries;
    const int count = PlayBox->GetCount();
    for (int i = 0; i < count; ++i) {
        PlayBox->SetSelIndex(i);
        char text[PATHBUFSIZE] = "";
        PlayBox->GetSelString(text, MAXPATHLEN);
        entries.emplace_back(text);
    }
    if (!WritePlayListFile(PlayListFile, entries)) {
        // The old file is whole and the changes are still to be saved.
        const std::string text = std::string("Cannot save the play list ") + PlayListFile + ": " +
                                 std::strerror(errno) + ".";
        BeepMessage(HWindow, text.c_str(), AppCaption, MB_ICONEXCLAMATION);
        return;
    }
    Modified = false;
}

void TPlayListDialog::AskSaveChanges()
{
    if (BeepMessage(HWindow, "Save changes to play list?", AppCaption,
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveAs();
}

void TPlayListDialog::AddToList()
{
    if (FilesBox->GetSelIndex() < 0)
        return;
    char name[PATHBUFSIZE] = "";
    FilesBox->GetSelString(name, MAXPATHLEN);
    PlayBox->AddString(PathInDir(name).c_str());
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    Modified = true;
}

void TPlayListDialog::AddAll()
{
    const int count = FilesBox->GetCount();
    for (int i = 0; i < count; ++i) {
        FilesBox->SetSelIndex(i);
        AddToList();
    }
}

void TPlayListDialog::RemoveFrom()
{
    const int selection = PlayBox->GetSelIndex();
    if (selection < 0)
        return;
    PlayBox->DeleteString(selection);
    SetDlgItemText(HWindow, IdEntryLabel, "");
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    Modified = true;
}

void TPlayListDialog::ClearPlayList()
{
    if (BeepMessage(HWindow, "Clear Play List?", "Confirmation", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    SetDlgItemText(HWindow, IdEntryLabel, "");
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    Modified = true;
    PlayBox->ClearList();
}

void TPlayListDialog::FilesNotify(TMessage &msg)
{
    if (msg.LParamHi() == LBN_DBLCLK)
        AddToList();
}

void TPlayListDialog::PlayBoxNotify(TMessage &msg)
{
    if (msg.LParamHi() == LBN_DBLCLK) {
        RemoveFrom();
    } else if (msg.LParamHi() == LBN_SELCHANGE) {
        char entry[PATHBUFSIZE] = "";
        char name[PATHBUFSIZE] = "";
        if (PlayBox->GetSelString(entry, MAXPATHLEN) >= 0)
            SplitPath(entry, nullptr, 0, name, sizeof name, nullptr, 0);
        SetDlgItemText(HWindow, IdEntryLabel, name);
    }
}

void TPlayListDialog::PlayFile()
{
    if (FilesBox->GetSelIndex() < 0)
        return;
    char name[PATHBUFSIZE] = "";
    FilesBox->GetSelString(name, MAXPATHLEN);
    const std::string path = PathInDir(name);
    if (SameText(FileFilter, "*.WAV")) {
        if (!sndPlaySound(path.c_str(), SND_ASYNC))
            BeepMessage(HWindow, "Cannot play this file.", AppCaption, MB_ICONEXCLAMATION);
    }
    if (SameText(FileFilter, "*.MID")) {
        // The main window gets the notification, the messages and its Stop button.
        if (auto *main = dynamic_cast<TPlayerWindow *>(Parent))
            main->PlayMidi(path.c_str());
    }
}

void TPlayListDialog::StopFile()
{
    if (SameText(FileFilter, "*.WAV"))
        sndPlaySound(nullptr, 0);
    if (SameText(FileFilter, "*.MID"))
        LastMciError = mciSendString("Stop Song", nullptr, 0, 0);
}

void TPlayListDialog::ChangeDirectory()
{
    char name[PATHBUFSIZE] = "";
    PlayingList = false;
    HelpContext = 914;
    Application()->ExecDialog(new TFileDlg(this, FileDlgFlags, 0, name, sizeof name));
    CopyText(PlayListDir, GetCurrentDir().c_str());
    FillFiles();
}

void TPlayListDialog::OpenList()
{
    PlayingList = true;
    if (Modified)
        AskSaveChanges();
    HelpContext = 916;
    if (Application()->ExecDialog(
            new TFileDlg(this, FileDlgFlags, 0, PlayListFile, sizeof PlayListFile)) == IDOK)
        ReadPlayList();
}

void TPlayListDialog::SaveAs()
{
    PlayingList = true;
    HelpContext = 917;
    if (Application()->ExecDialog(
            new TFileDlg(this, FileDlgFlags, 1, PlayListFile, sizeof PlayListFile)) != IDOK)
        return;
    ShowListName();
    WritePlayList();
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
}

void TPlayListDialog::Help()
{
    WinHelp(HWindow, HelpFile, HELP_CONTEXT, 915);
}

void TPlayListDialog::Ok(TMessage &msg)
{
    if (Modified)
        AskSaveChanges();
    if (PlayListFile[0] != '\0')
        PlayingList = true;
    TDialog::Ok(msg);
}
