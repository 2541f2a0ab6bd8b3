// Play-list mode of the main list: loading a play list, the Play List
// command and the Change Directory button.
#include "dialogs/file_dlg.h"
#include "mainwindow/player_window.h"
#include "playlist/play_list_dialog.h"
#include "playlist/play_list_file.h"
#include "resources/ids.h"

#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"

#include <string>

void TPlayerWindow::MarkAudioType()
{
    const PlayedAs played = HowCurrentTypePlays();
    if (played != PlayedAs::Sound && played != PlayedAs::Song)
        return;
    const UINT keep = AudioTypeCommand(CurrentAudioType());
    for (const AudioTypeItem &item : AudioTypeItems())
        if (IsMenuChecked(MenuHandle, item.command) != (item.command == keep))
            ToggleMenuCheck(MenuHandle, item.command);
}

void TPlayerWindow::LoadPlayList()
{
    if (!FindPlayList(HWindow))
        return;

    if (IsMenuChecked(MenuHandle, CmRandom)) {
        FileList->ClearList();
        HiddenList->ClearList();
        ReadPlayListFile(PlayListFile, [this](const char *entry) { HiddenList->AddString(entry); });
        Randomize();
        do {
            const int n = HiddenList->GetCount();
            const int k = Random(n);
            HiddenList->SetSelIndex(k);
            char text[PATHBUFSIZE] = "";
            HiddenList->GetSelString(text, MAXPATHLEN);
            if (n > 0)
                FileList->AddString(text);
            HiddenList->DeleteString(k);
        } while (HiddenList->GetCount() > 0);
    } else {
        FileList->ClearList();
        ReadPlayListFile(PlayListFile, [this](const char *entry) { FileList->AddString(entry); });
    }

    // Entries that are not full paths are in the list's own folder, wherever
    // the current directory goes later.
    char folder[PATHBUFSIZE];
    SplitPath(PlayListFile, folder, sizeof folder, nullptr, 0, nullptr, 0);
    ListFolder = folder[0] == '/' ? folder : JoinPath(GetCurrentDir(), folder);
    DirLabel->SetText(PlayListFile);
    const int count = FileList->GetCount();
    ShowFileCount(count);

    // The type comes from the last entry; an empty list keeps the type it had.
    // A music file's extension names its type by the type's key: FileFilter
    // cannot hold "*.flac" or "*.opus".
    if (count > 0) {
        char last[PATHBUFSIZE] = "";
        FileList->GetString(last, count - 1, MAXPATHLEN);
        char ext[PATHBUFSIZE];
        PathExtension(last, ext);
        const std::string filter = std::string("*") + ext;
        CopyText(FileFilter,
                 AudioTypeOfFile(last) == &MusicType ? MusicType.filterKey : filter.c_str());
    }
    MarkAudioType();
    TellMediaState();
}

void TPlayerWindow::PlayListCommand()
{
    // The editor's buttons change the mode, the list's name and the type as
    // they go; unless a list is loaded, the main list still shows what it
    // showed, and so must they.
    const bool playingList = PlayingList;
    char playListFile[PATHBUFSIZE];
    CopyText(playListFile, PlayListFile);
    char fileFilter[FileFilterSize];
    CopyText(fileFilter, FileFilter);

    const int result = Application()->ExecDialog(new TPlayListDialog(this, "PlayList"));
    if (result == IDOK && PlayingList && PlayListFile[0] != '\0') {
        LoadPlayList();
        // It leaves play-list mode only when it finds no file to load.
        if (PlayingList)
            return;
    }
    PlayingList = playingList;
    CopyText(PlayListFile, playListFile);
    CopyText(FileFilter, fileFilter);
}

void TPlayerWindow::ChangeDirectory()
{
    CurrentFile[0] = '\0';
    // The dialog opens in the folder the list shows, wherever other dialogs
    // left the current directory.
    if (!ListFolder.empty())
        SetCurrentDir(ListFolder.c_str());
    const int result = Application()->ExecDialog(
        new TFileDlg(this, FileDlgFlags, 0, CurrentFile, sizeof CurrentFile));
    CopyText(SavedPath, GetCurrentDir().c_str());

    char ext[PATHBUFSIZE];
    PathExtension(CurrentFile, ext);
    const bool playList = SameText(ext, ".LST");
    if (playList) {
        if (result == IDOK) {
            CopyText(PlayListFile, CurrentFile);
            PlayingList = true;
            LoadPlayList();
        }
    } else {
        PlayingList = false;
        FillFileList();
    }

    if (IsWaveType()) {
        MarkAudioType();
        StopButton->Enable(true);
        StopButton->SetText(LoadText(IdsStop).c_str());
        if (result == IDOK && !playList && !sndPlaySound(CurrentFile, SND_ASYNC))
            BeepMessage(HWindow, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
    }
    // A MIDI song and music alike.
    if (HowCurrentTypePlays() == PlayedAs::Song) {
        MarkAudioType();
        StopButton->Enable(false);
        if (result == IDOK && !playList)
            PlayMidi(CurrentFile);
    }

    CurrentFile[0] = '\0';
    if (playList)
        return;
    SelectCurrentType();
}
