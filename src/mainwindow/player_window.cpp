/*
 * Builds the main window, restores its saved state and hands its messages on. The constructor
 * binds the dialog's controls and ties menu commands and buttons to member functions. SetUp then
 * reads the settings, fills the list and may start playing, and TearDown writes back the type
 * filter, the folder and the play-list mode. Messages whose numbers are known only at run time are
 * picked out in DefWndProc.
 */
#include "mainwindow/player_window.h"

#include "platform/commdlg/commdlg.h"
#include "platform/help/winhelp.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/shell/shell.h"
#include "resources/ids.h"

TPlayerWindow::TPlayerWindow(TWindowsObject *parent, const char *templateName)
    : TDialog(parent, templateName)
{
    FileList = new TListBox(this, IdFileList);
    HiddenList = new TListBox(this, IdHiddenList);
    DirLabel = new TStatic(this, IdDirLabel, PATHBUFSIZE);
    CountLabel = new TStatic(this, IdCountLabel, 30);
    StopButton = new TButton(this, IdStop);
    StatusDlg = nullptr;
    EnableKBHandler();

    OnCommand(CmShow, &TPlayerWindow::ToggleShow);
    OnCommand(CmLoop, &TPlayerWindow::ToggleLoop);
    OnCommand(CmRandom, &TPlayerWindow::ToggleRandom);
    OnCommand(CmAutoStart, &TPlayerWindow::ToggleAutoStart);
    OnCommand(CmAbout, &TPlayerWindow::ShowAbout);
    for (const AudioTypeItem &item : AudioTypeItems())
        OnCommand(item.command, item.select);
    OnMessage(MM_MCINOTIFY, &TPlayerWindow::MciNotify);
    OnChild(IdFileList, &TPlayerWindow::FileListNotify);
    OnChild(IdPlay, &TPlayerWindow::Play);
    OnChild(IdStop, &TPlayerWindow::Stop);
    OnChild(IdAutoPlay, &TPlayerWindow::AutoPlay);
    OnChild(IdDeleteFile, &TPlayerWindow::DeleteSelectedFile);
    OnChild(IdRecorder, &TPlayerWindow::LaunchRecorder);
    OnCommand(CmChooseRecorder, &TPlayerWindow::ChooseRecorder);
    OnCommand(CmHelpContents, &TPlayerWindow::ShowHelpContents);
    OnMessage(WM_DROPFILES, &TPlayerWindow::DropFiles);
    OnChild(IdChangeDir, &TPlayerWindow::ChangeDirectory);
    OnCommand(CmPlayList, &TPlayerWindow::PlayListCommand);
}

// The order matters: the base class sets up first, then the menu handle and the check marks,
// because LoadPlayList reads the Random mark to decide whether to shuffle. Marks are flipped here
// with ToggleMenuCheck, not ToggleOption, so restoring a setting does not write it again.
void TPlayerWindow::SetUp()
{
    TDialog::SetupWindow();
    MediaCallMsgId = RegisterWindowMessage("SonabarMediaCall");

    PlayingList = false;
    PlayListFile[0] = '\0';

    GetPrivateProfileString(IniSection, PathKey, "", SavedPath, sizeof SavedPath, IniFile);
    // A directory that no longer exists leaves the current one as it is.
    if (SavedPath[0] != '\0')
        SetCurrentDir(SavedPath);

    StopButton->Enable(false);
    StopArmed = true;

    MidiChainActive = false;
    MusicChainActive = false;
    CdChainActive = false;

    GetPrivateProfileString(IniSection, FileFilterKey, WaveType.filterKey, FileFilter,
                            sizeof FileFilter, IniFile);

    MenuHandle = GetMenu(HWindow);

    // A command of 0 means the type has no menu item to mark.
    if (const UINT command = AudioTypeCommand(CurrentAudioType()))
        ToggleMenuCheck(MenuHandle, command);

    HelpMsgId = RegisterWindowMessage(HELPMSGSTRING);

    // ToggleOption stores "1" for a checked item, so this holds only for an item that starts out
    // checked: 1 or a missing key leaves the mark, 0 takes it off.
    if (GetPrivateProfileInt(IniSection, ShowKey, 1, IniFile) != 1)
        ToggleMenuCheck(MenuHandle, CmShow);
    if (GetPrivateProfileInt(IniSection, LoopKey, 0, IniFile) != 0)
        ToggleMenuCheck(MenuHandle, CmLoop);
    if (GetPrivateProfileInt(IniSection, RandomKey, 0, IniFile) == 1)
        ToggleMenuCheck(MenuHandle, CmRandom);

    DragAcceptFiles(HWindow, TRUE);

    // The start-up file named on the command line; a Wave sound leaves Stop
    // disabled.
    if (ParamCount() >= 1) {
        const std::string argument = ParamStr(1);
        // Only a Wave failure needs a box here, since PlaySong has already shown its own for a
        // song; a file that plays as nothing passes silently.
        if (PlayFile(AudioTypeOfFile(argument.c_str()), argument.c_str(), SND_ASYNC,
                     PlayNotifyCommand) == FilePlay::SoundFailed)
            // Translators: a box when the file named on the command line cannot play.
            BeepMessage(HWindow, N_("Cannot play start up file."), AppCaption, MB_ICONEXCLAMATION);
    }

    // Filled even when a play list follows: LoadPlayList returns before touching the list if it
    // finds no file, and the folder's entries then stay.
    FillFileList();

    CurrentFile[0] = '\0';

    if (GetPrivateProfileInt(IniSection, PlayingListKey, 0, IniFile) == 1) {
        GetPrivateProfileString(IniSection, PlayListKey, "", PlayListFile, sizeof PlayListFile,
                                IniFile);
        // A stored mode of 1 with an empty list name falls back to the folder list.
        PlayingList = PlayListFile[0] != '\0';
        if (PlayingList)
            LoadPlayList();
    }

    if (GetPrivateProfileInt(IniSection, AutoStartKey, 0, IniFile) == 1) {
        ToggleMenuCheck(MenuHandle, CmAutoStart);
        // Exactly as if the button had been pressed.
        TMessage msg;
        msg.Receiver = HWindow;
        msg.Message = WM_COMMAND;
        msg.WParam = IdAutoPlay;
        msg.LParam = MAKELPARAM(GetDlgItem(HWindow, IdAutoPlay), BN_CLICKED);
        AutoPlay(msg);
    }
}

// The option marks are not saved here, as ToggleOption writes them at each change. Outside
// play-list mode the old list name stays in the settings, unread while the mode is "0".
void TPlayerWindow::TearDown()
{
    WritePrivateProfileString(IniSection, FileFilterKey, FileFilter, IniFile);
    WritePrivateProfileString(IniSection, PathKey, SavedPath, IniFile);
    if (PlayingList) {
        WritePrivateProfileString(IniSection, PlayListKey, PlayListFile, IniFile);
        WritePrivateProfileString(IniSection, PlayingListKey, "1", IniFile);
    } else {
        WritePrivateProfileString(IniSection, PlayingListKey, "0", IniFile);
    }
    DragAcceptFiles(HWindow, FALSE);
}

void TPlayerWindow::DefWndProc(TMessage &msg)
{
    // The Help button of the Change Directory dialog.
    if (HelpMsgId != 0 && msg.Message == HelpMsgId)
        WinHelp(HWindow, HelpFile, HELP_CONTEXT, HelpChangeDir);
    // RegisterWindowMessage gives 0 on failure, which is also WM_NULL's number, hence the test.
    // This message ends here, while the help message above goes on to the base class.
    if (MediaCallMsgId != 0 && msg.Message == MediaCallMsgId) {
        if (MediaCall)
            MediaCall();
        return;
    }
    if (msg.Message == WM_KEYDOWN)
        MessageBeep(MB_ICONQUESTION);
    TDialog::DefWndProc(msg);
}
