// The main window.  Its member functions live beside this header, one file
// for each thing it does.
#pragma once

#include "framework/framework.h"
#include "playlist/play_list_dialog.h"
#include "shared/globals.h"

#include <functional>
#include <span>

class TStatusDialog;

// The main window's template, menu and accelerators share one name.
constexpr const char *MainResourceName = "SONABAR";

class TPlayerWindow : public TDialog, public TSongPlayer
{
public:
    TPlayerWindow(TWindowsObject *parent, const char *templateName);

    WORD CdToTrack = 0;
    // The chains Auto Play starts, moved on by the ends of play: running, and
    // the FileList index of the entry playing.  MIDI songs and music are
    // songs alike, but each type's chain is its own: choosing the other type
    // cuts it.
    bool MidiChainActive = false;
    LONG MidiChainIndex = 0;
    bool MusicChainActive = false;
    LONG MusicChainIndex = 0;
    bool CdChainActive = false;
    LONG CdChainIndex = 0;
    // The CD device while it is open (0 once closed).
    DWORD CdDeviceId = 0;
    TListBox *FileList;
    TListBox *HiddenList;
    HMENU MenuHandle = 0;
    bool StopArmed = true;
    TButton *StopButton;
    TStatic *DirLabel;
    TStatic *CountLabel;
    char CurrentFile[PATHBUFSIZE] = "";
    // The folder the main list's files are in: the listed directory, or the
    // play list's own folder.  Other dialogs move the current directory; the
    // entries stay where the list found them.
    std::string ListFolder;
    TStatusDialog *StatusDlg = nullptr;
    UINT HelpMsgId = 0;
    // Called when what the desktop's media controls show may have changed
    // without a sound starting or ending: the selection, the list, the Loop
    // and Random checks.
    std::function<void()> MediaStateChanged;
    // The desktop's media controls act from the window's queue, as a press
    // would: PostMediaCall puts a call there, and the window runs MediaCall
    // when it reaches it.
    std::function<void()> MediaCall;
    void PostMediaCall();

    const char *GetClassName() const override { return MainWindowClass; }
    const char *GetClassIcon() const override { return "Sonabar"; }

    void SetupWindow() override { SetUp(); }
    void SetUp();
    void TearDown();
    void Cleanup() override { TearDown(); }
    void DefWndProc(TMessage &msg) override;

    // Player engine
    // Plays a file as its audio type plays (PlayFile in player.h), this
    // window getting a song's notification and owning its error box; a song
    // that plays enables Stop.
    FilePlay PlayFile(const AudioType *type, const char *path, UINT soundFlags,
                      const char *songCommand) override;
    // Plays a file as a song, with notify, whatever its name says.
    void PlayMidi(const char *fileName);
    DWORD PlayCdTrack(HWND callbackWindow, int position);
    // Closes the CD device and forgets its id.
    void CloseCdDevice();

    // File list and audio types
    void FillFileList();
    void SelectWave();
    void SelectMidi();
    void SelectCd();
    void SelectMusic();
    // The Audio Type menu's items, in its order: each type's command and the
    // handler that chooses it.
    struct AudioTypeItem {
        const AudioType *type;
        UINT command;
        void (TPlayerWindow::*select)();
    };
    static std::span<const AudioTypeItem> AudioTypeItems();
    // The command of the type's item; 0 for none (a plain pattern).
    static UINT AudioTypeCommand(const AudioType *type);
    // Runs the Audio Type command of FileFilter, as if it had been chosen;
    // nothing for a plain pattern.
    void SelectCurrentType();
    // Cuts every chain of songs: a song played on its own replaces the one
    // a chain plays.
    void CutSongChains();
    // CountLabel := "N Files".
    void ShowFileCount(int count);
    // The text of FileList entry index, whole; empty when there is none.
    std::string EntryText(int index) const;
    // The file entry index names: a full path as it is, anything else in
    // ListFolder; empty for an empty entry.  Every action on an entry acts
    // on this path.
    std::string EntryPath(int index) const;
    // CurrentFile := EntryPath of the selected entry, or empty when that
    // path does not fit (it is never cut); with no selection it stays.
    void TakeSelectedFile();

    // Transport
    void Play();
    // What Play and the double-click do: cut the chains, arm Stop, and play
    // the selected entry by the list's type.  False with nothing selected.
    bool PlaySelectedEntry();
    void Stop();
    // Ends the song or the track as if it had played out (its chain with it)
    // and puts "&Stop" back on the button.
    void EndPlay();
    // Moves the song (song) or the track to milliseconds into it: with play
    // it plays on from there, else it stays paused there.  False when the
    // device refuses.
    bool MoveSound(bool song, DWORD milliseconds, bool play);
    void FileListNotify(TMessage &msg);
    void MciNotify(TMessage &msg);

    // Auto play and dropped files
    void AutoPlay(TMessage &msg);
    void AutoPlayWave();
    void DropFiles(TMessage &msg);

    // Play lists
    void LoadPlayList();
    void PlayListCommand();
    void ChangeDirectory();
    // Makes the Audio Type item of FileFilter the only checked one when its
    // type plays files (Wave, MIDI, music); the CD and a plain pattern change
    // no item.
    void MarkAudioType();

    // Options
    void ToggleShow();
    void ToggleAutoStart();
    void ToggleLoop();
    void ToggleRandom();

    // Recorder, Delete File and help
    void LaunchRecorder();
    void ChooseRecorder();
    void DeleteSelectedFile();
    void ShowHelpContents();

    // About
    void ShowAbout();

private:
    UINT MediaCallMsgId = 0;

    void TellMediaState();
    void FillEntries();
    void ToggleOption(UINT command, const char *key);
    void AdvanceChain(bool &active, LONG &index, bool cd);
    // The chain of the current type's songs, and the other type's; nulls
    // for a type of no songs.
    struct SongChains {
        bool *active = nullptr;
        LONG *index = nullptr;
        bool *otherActive = nullptr;
    };
    SongChains CurrentSongChains();
    // Enables Stop when a song plays; gives back what played.
    FilePlay StopEnabledFor(FilePlay played);
    // Makes the status dialog on first use; false (reported) when it fails.
    bool MakeStatusDialog();
    // The blocking play loop under the status dialog: from index first to
    // count, each pass pumps, then plays one by playOne, which says whether
    // the loop goes on; with loop, the Loop option starts it again after the
    // last.  It ends once Cancel clears Running; the window closing inside
    // ends it at once, touching nothing of the window.
    enum class Looping { Once, AsLoopIsChecked };
    void RunStatusLoop(int first, int count, Looping loop,
                       const std::function<bool(int index)> &playOne);
    // Shows a step of a play loop on the status dialog (each line pumps
    // first); false when the window closed meanwhile.
    bool ShowProgress(const char *fileLine, int index, int count);
};
