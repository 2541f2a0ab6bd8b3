// The main list for the current audio type: the directory's Wave, MIDI or
// music files, or the tracks of the audio CD, in order or shuffled; and the
// Audio Type menu.
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"
#include "shared/audio_types.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr std::size_t TrackLineSize = 32; // at most 31 characters
constexpr int CopyBatchSize = 1024;

} // namespace

void TPlayerWindow::FillFileList()
{
    FillEntries();
    TellMediaState();
}

void TPlayerWindow::TellMediaState()
{
    if (MediaStateChanged)
        MediaStateChanged();
}

void TPlayerWindow::FillEntries()
{
    ShowHourglass();
    FileList->ClearList();
    HiddenList->ClearList();
    ListFolder = GetCurrentDir();
    EnableWindow(GetDlgItem(HWindow, IdDeleteFile), TRUE);

    ListFilesOfType(HiddenList->HWindow);

    ShowFileCount(HiddenList->GetCount());

    if (IsCdType()) {
        mciSendString("status cdaudio number of tracks", MciReply, sizeof MciReply, 0);
        const long tracks = WholeNumber(MciReply);
        for (long track = 1; track <= tracks; ++track) {
            char command[64];
            wsprintf(command, sizeof command, "status cdaudio length track %ld", track);
            LastMciError = mciSendString(command, MciReply, sizeof MciReply, 0);
            if (LastMciError != 0) {
                mciGetErrorString(LastMciError, MciReply, sizeof MciReply);
                BeepMessage(HWindow, MciReply, AppCaption, 0);
            }
            char line[TrackLineSize];
            wsprintf(line, sizeof line, "%s%ld = %s", track < 10 ? "0" : "", track, MciReply);
            // The line's own track number: files named "*.CD" sort among
            // the lines, so positions do not tell tracks.
            const int p = HiddenList->AddString(line);
            HiddenList->SetItemData(p, track);
        }
        LastMciError = mciSendString("status cdaudio length", MciReply, sizeof MciReply, 0);
        if (LastMciError != 0) {
            mciGetErrorString(LastMciError, MciReply, sizeof MciReply);
            BeepMessage(HWindow, MciReply, AppCaption, 0);
        }
        DirLabel->SetText(FormatLoaded(IdsDiscLength, MciReply).c_str());
        CountLabel->SetText(FormatLoaded(IdsTrackCount, HiddenList->GetCount()).c_str());
        StopButton->Enable(true);
        EnableWindow(GetDlgItem(HWindow, IdDeleteFile), FALSE);
    }

    StopButton->SetText(LoadText(IdsStop).c_str());

    if (!IsCdType()) {
        // The directory, a separator and the pattern: at the root the
        // separator is doubled ("//*.WAV").
        std::string dirCaption = ListFolder + "/" + FileFilter;
        if (const AudioType *type = CurrentAudioType())
            for (const std::string &pattern : ListItems(type->morePatterns))
                dirCaption += ";" + pattern;
        DirLabel->SetText(dirCaption.c_str());
    }

    // Copy the hidden list across.  Entries keep their whole names.
    const auto entryText = [this](int i) {
        const int len = HiddenList->GetStringLen(i);
        if (len <= 0)
            return std::string();
        std::vector<char> buffer(static_cast<std::size_t>(len) + 1);
        HiddenList->GetString(buffer.data(), i, len);
        return std::string(buffer.data());
    };
    if (IsMenuChecked(MenuHandle, CmRandom)) {
        // Each entry drawn uniformly from those left; a track line keeps its
        // own track number.
        Randomize();
        while (HiddenList->GetCount() > 0) {
            const int k = Random(HiddenList->GetCount());
            HiddenList->SetSelIndex(k);
            const int v = FileList->AddString(entryText(k).c_str());
            if (IsCdType())
                FileList->SetItemData(v, HiddenList->GetItemData(k));
            HiddenList->DeleteString(k);
        }
        return;
    }
    const int count = HiddenList->GetCount();
    if (IsCdType()) {
        for (int i = 0; i < count; ++i) {
            const int v = FileList->AddString(entryText(i).c_str());
            FileList->SetItemData(v, HiddenList->GetItemData(i));
        }
        return;
    }
    // In batches: a copy of the whole list on the way would be memory the
    // program keeps after it is freed.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::min(count, CopyBatchSize)));
    for (int first = 0; first < count; first += CopyBatchSize) {
        names.clear();
        for (int i = first; i < std::min(count, first + CopyBatchSize); ++i)
            names.push_back(entryText(i));
        FileList->AddStrings(names);
    }
}

void TPlayerWindow::ShowFileCount(int count)
{
    CountLabel->SetText(FormatLoaded(IdsFileCount, count).c_str());
}

std::string TPlayerWindow::EntryText(int index) const
{
    const int len = FileList->GetStringLen(index);
    if (len <= 0)
        return "";
    std::vector<char> buffer(static_cast<std::size_t>(len) + 1, '\0');
    FileList->GetString(buffer.data(), index, len);
    return buffer.data();
}

std::string TPlayerWindow::EntryPath(int index) const
{
    const std::string entry = EntryText(index);
    // A folder that could not be told (the directory was removed) leaves
    // the entry as the list shows it.
    if (entry.empty() || entry.front() == '/' || ListFolder.empty())
        return entry;
    return JoinPath(ListFolder, entry.c_str());
}

void TPlayerWindow::TakeSelectedFile()
{
    const int selection = FileList->GetSelIndex();
    if (selection < 0)
        return;
    const std::string path = EntryPath(selection);
    CopyText(CurrentFile, path.size() < sizeof CurrentFile ? path.c_str() : "");
}

std::span<const TPlayerWindow::AudioTypeItem> TPlayerWindow::AudioTypeItems()
{
    static constexpr AudioTypeItem items[] = {
        {&WaveType, CmWave, &TPlayerWindow::SelectWave},
        {&MidiType, CmMidi, &TPlayerWindow::SelectMidi},
        {&CdType, CmCd, &TPlayerWindow::SelectCd},
        {&MusicType, CmMusic, &TPlayerWindow::SelectMusic},
    };
    return items;
}

UINT TPlayerWindow::AudioTypeCommand(const AudioType *type)
{
    for (const AudioTypeItem &item : AudioTypeItems())
        if (item.type == type)
            return item.command;
    return 0;
}

void TPlayerWindow::SelectCurrentType()
{
    const AudioType *type = CurrentAudioType();
    for (const AudioTypeItem &item : AudioTypeItems())
        if (item.type == type)
            (this->*item.select)();
}

namespace
{

// Every Audio Type item but the one of keep, unchecked.
void UncheckOtherTypes(HMENU menu, UINT keep)
{
    for (const TPlayerWindow::AudioTypeItem &item : TPlayerWindow::AudioTypeItems())
        if (item.command != keep)
            CheckMenuItem(menu, item.command, MF_BYCOMMAND | MF_UNCHECKED);
}

} // namespace

void TPlayerWindow::SelectWave()
{
    CheckMenuItem(MenuHandle, CmWave, MF_BYCOMMAND | MF_CHECKED);
    CopyText(FileFilter, WaveType.filterKey);
    FillFileList();
    CdChainActive = false;
    MidiChainActive = false;
    MusicChainActive = false;
    PlayingList = false;
    UncheckOtherTypes(MenuHandle, CmWave);
}

void TPlayerWindow::SelectMidi()
{
    CheckMenuItem(MenuHandle, CmMidi, MF_BYCOMMAND | MF_CHECKED);
    PlayingList = false;
    CdChainActive = false;
    MusicChainActive = false;
    CopyText(FileFilter, MidiType.filterKey);
    FillFileList();
    UncheckOtherTypes(MenuHandle, CmMidi);
}

void TPlayerWindow::SelectCd()
{
    CheckMenuItem(MenuHandle, CmCd, MF_BYCOMMAND | MF_CHECKED);
    MidiChainActive = false;
    MusicChainActive = false;
    CopyText(FileFilter, CdType.filterKey);
    FillFileList();
    UncheckOtherTypes(MenuHandle, CmCd);
}

// As MIDI's: its songs are songs too.
void TPlayerWindow::SelectMusic()
{
    CheckMenuItem(MenuHandle, CmMusic, MF_BYCOMMAND | MF_CHECKED);
    PlayingList = false;
    CdChainActive = false;
    MidiChainActive = false;
    CopyText(FileFilter, MusicType.filterKey);
    FillFileList();
    UncheckOtherTypes(MenuHandle, CmMusic);
}
