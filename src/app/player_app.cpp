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

// The start-up argument, played by its kind with no window: a Wave sound
// starts and plays on, a song plays to its end, an MCI failure in a box of
// no owner.  (A process without a window has no song open: the "Close Song"
// the song's steps begin with finds none.)
FilePlay PlayArgumentWithoutWindow()
{
    const std::string argument = ParamStr(1);
    return PlayFile(AudioTypeOfFile(argument.c_str()), argument.c_str(), SND_ASYNC, PlayWaitCommand,
                    0);
}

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
    if (PlayArgumentWithoutWindow() == FilePlay::SoundFailed)
        BeepMessage(0, CannotPlayText, AppCaption, MB_ICONEXCLAMATION);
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
        // Hidden start-up play: no window at all; a Wave sound that cannot
        // play says nothing.
        PlayArgumentWithoutWindow();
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
