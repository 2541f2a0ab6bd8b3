/*
 * Runs the windowed program: resources and volume are set up first, then the application object
 * makes the main window, offers it to the desktop's media controls and filters its keyboard
 * messages. Two callbacks, one on the window and one on the play listener, push the media
 * control's current state to the registered player. The destructor withdraws both the listener and
 * the registration.
 */
#include "app/player_app.h"

#include "mainwindow/media_control.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/window_side/window_side.h"
#include "resources/resources.h"
#include "shared/globals.h"

#include <string>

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
    // The window still holds this callback after a withdrawal, so the null check turns a late
    // change into nothing.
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
    // The listener captured a bare pointer to the control, so it goes before the reset frees that
    // object.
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
    MainWindow = new TPlayerWindow(nullptr, MainResourceName);
    // A missing key reads as 0 and leaves nCmdShow as WindowedMain set it.
    if (GetPrivateProfileInt(IniSection, AutoStartKey, 0, IniFile) == 1)
        nCmdShow = SW_SHOWMINIMIZED;
}

BOOL TPlayerApp::PreFilterMessage(MSG *msg)
{
    // Accelerators come first, so a translated key never reaches the dialog handling below.
    if (HAccTable && MainWindow && TranslateAccelerator(MainWindow->HWindow, HAccTable, msg))
        return TRUE;
    if (KBHandlerWnd && IsWindow(KBHandlerWnd))
        return IsDialogMessage(KBHandlerWnd, msg);
    return FALSE;
}

int WindowedMain(int show)
{
    RegisterResources(&ProgramResources());
    // Whatever plays, plays at the kept volume.
    SetVolumePercent(KeptVolumePercent());
    TPlayerApp app(AppCaption);
    app.nCmdShow = show;
    app.Run();
    return 0;
}
