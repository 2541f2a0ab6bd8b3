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
#include <vector>

namespace
{

// Texts for a list box, handed over CopyBatchSize at a time; each string
// keeps its room from one batch to the next.
class EntryBatches
{
public:
    explicit EntryBatches(TListBox &box) : box_(box) {}

    void Add(const char *text)
    {
        if (used_ == batch_.size())
            batch_.emplace_back();
        batch_[used_++].assign(text);
        if (used_ == static_cast<std::size_t>(CopyBatchSize))
            Flush();
    }
    void Flush()
    {
        if (used_ == 0)
            return;
        batch_.resize(used_);
        box_.AddStrings(batch_);
        used_ = 0;
    }

private:
    TListBox &box_;
    std::vector<std::string> batch_;
    std::size_t used_ = 0;
};

} // namespace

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
        // Into the sorted list in batches, which it sorts in once.
        EntryBatches hidden(*HiddenList);
        ReadPlayListFile(PlayListFile, [&hidden](const char *entry) { hidden.Add(entry); });
        hidden.Flush();
        // The entries drawn go to the main list in batches too, in the order
        // drawn.
        EntryBatches shown(*FileList);
        Randomize();
        int n = HiddenList->GetCount();
        // Emptied for each entry, not cleared whole: it is a page long.
        char text[PATHBUFSIZE];
        do {
            const int k = Random(n);
            HiddenList->SetSelIndex(k);
            text[0] = '\0';
            HiddenList->GetSelString(text, MAXPATHLEN);
            if (n > 0)
                shown.Add(text);
            // The count left, or LB_ERR when there was nothing to delete.
            n = HiddenList->DeleteString(k);
        } while (n > 0);
        shown.Flush();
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
