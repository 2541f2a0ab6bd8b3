#include "playlist/play_list_dialog.h"

#include "dialogs/file_dlg.h"
#include "playlist/play_list_file.h"
#include "shared/globals.h"

#include "platform/help/winhelp.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

char PlayListDir[PATHBUFSIZE] = "";

namespace
{

// The names a box lists before it only counts the rest.
constexpr std::size_t kLeftOutShown = 10;

// A name as a box can show it: each control character (a line break, Ctrl-Z)
// as "?".
std::string ShownName(const std::string &name)
{
    // The cast in the loop matters where char is signed: a byte of 0x80 or more, as in UTF-8
    // names, would be negative there, count as below 0x20 and be shown as "?".
    std::string shown = name;
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

} // namespace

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

// The help message gets its number at run time, so it is compared here. HelpMsgId is 0 until
// SetupWindow registers it; without the zero test, message 0 would open the help.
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
    // The boxes hold bare names of the current directory, and PathInDir joins them to PlayListDir,
    // so the two must agree before each FillFiles.
    CopyText(PlayListDir, GetCurrentDir().c_str());
    FillFiles();
    HelpMsgId = RegisterWindowMessage(HELPMSGSTRING);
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
    ListFilesOfType(FilesBox->HWindow);
    SetDlgItemText(HWindow, IdFilesLabel, JoinPath(GetCurrentDir(), FileFilter).c_str());
}

void TPlayListDialog::ShowListName()
{
    SetWindowText(HWindow, FormatLoaded(IdsPlayListCaption, PlayListFile).c_str());
}

// FindPlayList comes first: when it fails, the entries on show and Modified stay as they were,
// though PlayListFile has been emptied.
void TPlayListDialog::ReadPlayList()
{
    if (!FindPlayList(HWindow))
        return;
    ShowListName();
    Modified = false;
    PlayBox->ClearList();
    ReadPlayListFile(PlayListFile, [this](const char *entry) { PlayBox->AddString(entry); });
}

bool TPlayListDialog::WritePlayList()
{
    // The entries are read where they stand, all in one go: selecting each in
    // turn would draw and announce every one, and a message each would cost
    // more than the writing.  The last entry ends up selected all the same.
    std::vector<std::string> entries;
    PlayBox->GetStrings(entries);
    for (std::string &entry : entries)
        if (entry.size() > static_cast<std::size_t>(MAXPATHLEN))
            entry.resize(MAXPATHLEN);
    const int count = static_cast<int>(entries.size());
    if (count > 0)
        PlayBox->SetSelIndex(count - 1);
    if (!WritePlayListFile(PlayListFile, entries)) {
        // The old file is whole and the changes are still to be saved.
        const std::string text = FormatLoaded(IdsSaveFailed, PlayListFile, std::strerror(errno));
        BeepMessage(HWindow, text.c_str(), AppCaption, MB_ICONEXCLAMATION);
        return false;
    }
    Modified = false;
    return true;
}

bool TPlayListDialog::AskSaveChanges()
{
    // Translators: the Play List editor's question as it closes, with Yes, No
    // and Cancel.
    if (BeepMessage(HWindow, N_("Save changes to play list?"), AppCaption,
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    return SaveAs();
}

void TPlayListDialog::AddSelected(std::vector<std::string> &leftOut)
{
    if (FilesBox->GetSelIndex() < 0)
        return;
    char name[PATHBUFSIZE] = "";
    FilesBox->GetSelString(name, MAXPATHLEN);
    // Saved, such a name would come back as other entries.
    if (!PlayListCanHold(name)) {
        leftOut.emplace_back(name);
        return;
    }
    // The entry carries its directory, so it stays usable after a change of directory: "a.wav" in
    // "/music" is stored as "/music/a.wav".
    PlayBox->AddString(PathInDir(name).c_str());
    // Save writes to PlayListFile without asking, so the button is enabled only when there is a
    // name.
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    Modified = true;
}

void TPlayListDialog::TellLeftOut(const std::vector<std::string> &leftOut)
{
    if (leftOut.empty())
        return;
    std::string text = LoadText(IdsNotAdded);
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutShown; ++i)
        text += "\n" + ShownName(leftOut[i]);
    if (leftOut.size() > kLeftOutShown)
        text +=
            "\n" + FormatLoaded(IdsMoreNotAdded, static_cast<int>(leftOut.size() - kLeftOutShown));
    BeepMessage(HWindow, text.c_str(), AppCaption, MB_ICONEXCLAMATION);
}

void TPlayListDialog::AddToList()
{
    std::vector<std::string> leftOut;
    AddSelected(leftOut);
    TellLeftOut(leftOut);
}

// AddSelected works on the selection, so the selection is moved through the whole box and ends on
// the last file. One leftOut serves all the files, which gives a single box at the end.
void TPlayListDialog::AddAll()
{
    std::vector<std::string> leftOut;
    const int count = FilesBox->GetCount();
    for (int i = 0; i < count; ++i) {
        FilesBox->SetSelIndex(i);
        AddSelected(leftOut);
    }
    TellLeftOut(leftOut);
}

void TPlayListDialog::RemoveFrom()
{
    const int selection = PlayBox->GetSelIndex();
    if (selection < 0)
        return;
    PlayBox->DeleteString(selection);
    // The label showed the entry just deleted, so it is emptied with it.
    SetDlgItemText(HWindow, IdEntryLabel, "");
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    Modified = true;
}

void TPlayListDialog::ClearPlayList()
{
    // Translators: the question of the Play List editor's Clear List, in a box
    // captioned "Confirmation".
    if (BeepMessage(HWindow, N_("Clear Play List?"), ConfirmationCaption,
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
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
        // The label shows neither directory nor extension: "/music/a.wav" appears as "a". If no
        // entry can be fetched, name is still empty and clears the label.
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
    // The main window plays it by the list's type; a Wave sound's failure is
    // told here, a song's by the main window.
    auto *main = dynamic_cast<TSongPlayer *>(Parent);
    if (main && main->PlayFile(CurrentAudioType(), path.c_str(), SND_ASYNC, PlayNotifyCommand) ==
                    FilePlay::SoundFailed)
        BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
}

void TPlayListDialog::StopFile()
{
    const PlayedAs played = HowCurrentTypePlays();
    if (played == PlayedAs::Sound)
        sndPlaySound(nullptr, 0);
    // A MIDI song and music alike.
    if (played == PlayedAs::Song)
        LastMciError = mciSendString(StopSongCommand, nullptr, 0, 0);
}

void TPlayListDialog::ChangeDirectory()
{
    char name[PATHBUFSIZE] = "";
    PlayingList = false;
    // Set before the dialog runs, because its Help button sends the message while ExecDialog is
    // still busy and DefWndProc reads the context then.
    HelpContext = 914;
    Application()->ExecDialog(new TFileDlg(this, FileDlgFlags, 0, name, sizeof name));
    CopyText(PlayListDir, GetCurrentDir().c_str());
    FillFiles();
}

void TPlayListDialog::OpenList()
{
    // The question about unsaved edits comes before the file dialog, which is given PlayListFile
    // itself as its buffer. After "No", Modified stays set until ReadPlayList clears it.
    PlayingList = true;
    // The edits the user wanted saved are not thrown away for another list.
    if (Modified && !AskSaveChanges())
        return;
    // This has to follow AskSaveChanges, since SaveAs sets the context to 917.
    HelpContext = 916;
    if (Application()->ExecDialog(
            new TFileDlg(this, FileDlgFlags, 0, PlayListFile, sizeof PlayListFile)) == IDOK)
        ReadPlayList();
}

bool TPlayListDialog::SaveAs()
{
    PlayingList = true;
    HelpContext = 917;
    if (Application()->ExecDialog(
            new TFileDlg(this, FileDlgFlags, 1, PlayListFile, sizeof PlayListFile)) != IDOK)
        return true;
    ShowListName();
    // The result is kept, not returned at once, so that Save is enabled after a failed write too
    // and the user can try again.
    const bool saved = WritePlayList();
    if (PlayListFile[0] != '\0')
        EnableWindow(GetDlgItem(HWindow, IdSaveList), TRUE);
    return saved;
}

void TPlayListDialog::Help()
{
    WinHelp(HWindow, HelpFile, HELP_CONTEXT, 915);
}

void TPlayListDialog::Ok(TMessage &msg)
{
    // The editor stays open with the edits, to be saved elsewhere.
    if (Modified && !AskSaveChanges())
        return;
    // Turns play-list mode back on when a list is named, as ChangeDirectory may have turned it
    // off.
    if (PlayListFile[0] != '\0')
        PlayingList = true;
    TDialog::Ok(msg);
}
