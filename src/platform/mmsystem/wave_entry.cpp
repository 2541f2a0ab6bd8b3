// sndPlaySound and the wait for its sound, handed to the Wave module.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/user_calls.h"

using namespace mmsys;

BOOL sndPlaySound(LPCSTR name, UINT flags)
{
    // Stopping when nothing was ever played needs no module.
    if (!name && !ModuleLoaded("wave"))
        return TRUE;
    ConnectWindows();
    const DeviceModuleTable *wave = WaveModule();
    return wave ? wave->playSound(name, flags) : FALSE;
}

void WaitForSoundsToEnd()
{
    if (ModuleLoaded("wave")) {
        ConnectWindows();
        WaveModule()->waitForSound();
    }
    // The process ends next: what the device still holds is heard first.
    Mixer::Get().DrainOutput();
}
