// sndPlaySound and the wait for its sound, handed to the Wave module.
#include "platform/mmsystem/backends.h"

using namespace mmsys;

BOOL sndPlaySound(LPCSTR name, UINT flags)
{
    // Stopping when nothing was ever played needs no module.
    if (!name && !ModuleLoaded("wave"))
        return TRUE;
    const DeviceModuleTable *wave = WaveModule();
    return wave ? wave->playSound(name, flags) : FALSE;
}

BOOL GetWavePosition(DWORD *playedMs, DWORD *lengthMs)
{
    // Nothing plays where the module was never needed.
    if (!ModuleLoaded("wave"))
        return FALSE;
    return WaveModule()->soundPosition(playedMs, lengthMs);
}

void WaitForSoundsToEnd()
{
    if (ModuleLoaded("wave"))
        WaveModule()->waitForSound();
    // The process ends next: what the device still holds is heard first.
    Mixer::Get().DrainOutput();
}
