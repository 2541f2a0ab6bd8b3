// A run without a window: the later copy and the hidden start-up play, as the
// executable runs them (windowless.h).
#include "app/windowless.h"

#include "mainwindow/player.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/user/user.h"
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

void PlayHidden()
{
    PlayArgumentWithoutWindow();
}

int RunWithoutWindow()
{
    // Whatever plays, plays at the kept volume.
    SetVolumePercent(KeptVolumePercent());
    if (GetPrevInstance())
        PlayInLaterInstance();
    else
        PlayHidden();
    // A sound started without a window keeps the process until it has ended.
    WaitForSoundsToEnd();
    return 0;
}
