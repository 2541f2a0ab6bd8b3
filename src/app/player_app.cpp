#include "app/player_app.h"

#include "mainwindow/media_control.h"
#include "mainwindow/player.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "shared/globals.h"

#include <string>

namespace
{

// Opens the song and plays it to its end; an MCI failure shows its text.
void PlaySongAndWait(const char *argument, const char *playCommand)
{
    if (OpenAndPlaySong(argument, playCommand, 0) != 0)
        ShowMciError(0);
}

} // namespace

namespace
{

// Show off (anything but 1) and a file named: the hidden start-up play.
bool PlaysHidden()
{
    const UINT show = GetPrivateProfileInt(IniSection, ShowKey, 1, IniFile);
    return show != 1 && ParamCount() >= 1;
}

} // namespace

bool StartsWithoutWindow()
{
    return GetPrevInstance() || PlaysHidden();
}

void PlayInLaterInstance()
{
    if (HWND running = FindWindow(MainWindowClass, AppCaption))
        BringWindowToTop(running);
    if (ParamCount() < 1)
        return;
    const std::string argument = ParamStr(1);
    if (IsWaveName(argument.c_str())) {
        if (!sndPlaySound(argument.c_str(), SND_ASYNC))
            BeepMessage(0, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
    } else if (IsMidiName(argument.c_str())) {
        LastMciError = mciSendString(CloseSongCommand, nullptr, 0, 0);
        PlaySongAndWait(argument.c_str(), PlayWaitCommand);
    }
}

TPlayerApp::TPlayerApp(const char *name) : TApplication(name) {}

TPlayerApp::~TPlayerApp()
{
    WithdrawMediaControls();
}

void TPlayerApp::OfferMediaControls()
{
    auto *window = dynamic_cast<TPlayerWindow *>(MainWindow);
    if (!window || mediaControl_)
        return;
    mediaControl_ = std::make_unique<TMediaControl>(window);
    if (!RegisterMediaPlayer(TMediaControl::Description(), mediaControl_->Calls(),
                             mediaControl_->Now())) {
        mediaControl_.reset();
        return;
    }
    window->MediaStateChanged = [this] {
        if (mediaControl_)
            UpdateMediaPlayer(mediaControl_->Now());
    };
    playListener_ = AddMainThreadPlayListener(
        [control = mediaControl_.get()](const std::string &event, const std::string &name) {
            if (control->Follow(event, name))
                UpdateMediaPlayer(control->Now());
        });
}

void TPlayerApp::WithdrawMediaControls()
{
    RemoveMainThreadPlayListener(playListener_);
    playListener_ = 0;
    RevokeMediaPlayer();
    mediaControl_.reset();
}

void TPlayerApp::StartInstance()
{
    TApplication::StartInstance();
    if (MainWindow && MainWindow->HWindow) {
        OfferMediaControls();
        // A later copy finds this window to raise it.
        PublishWindow(MainWindow->HWindow);
    }
    HAccTable = LoadAccelerators(GetInstance(), MainResourceName);
}

void TPlayerApp::CreateMainWindow()
{
    if (PlaysHidden()) {
        // Hidden start-up play: no window at all.
        const std::string argument = ParamStr(1);
        if (IsWaveName(argument.c_str()))
            sndPlaySound(argument.c_str(), SND_ASYNC);
        else if (IsMidiName(argument.c_str()))
            PlaySongAndWait(argument.c_str(), PlayWaitCommand);
        PlayedHidden = true;
        return;
    }
    MainWindow = new TPlayerWindow(nullptr, MainResourceName);
    if (GetPrivateProfileInt(IniSection, AutoStartKey, 0, IniFile) == 1)
        nCmdShow = SW_SHOWMINIMIZED;
}

BOOL TPlayerApp::PreFilterMessage(MSG *msg)
{
    if (HAccTable && MainWindow && TranslateAccelerator(MainWindow->HWindow, HAccTable, msg))
        return TRUE;
    if (KBHandlerWnd && IsWindow(KBHandlerWnd))
        return IsDialogMessage(KBHandlerWnd, msg);
    return FALSE;
}

int SonabarMain()
{
    // Whatever plays, with a window or without, plays at the kept volume.
    SetVolumePercent(KeptVolumePercent());
    if (GetPrevInstance()) {
        PlayInLaterInstance();
        WaitForSoundsToEnd();
        return 0;
    }
    bool windowless = false;
    {
        TPlayerApp app(AppCaption);
        app.Run();
        windowless = app.PlayedHidden;
    }
    // A sound started without a window keeps the process until it has ended.
    if (windowless)
        WaitForSoundsToEnd();
    return 0;
}
