// sndPlaySound and the wait for its sound, handed to the Wave module (kept
// apart from the loader, so a build with the Wave code linked in directly has
// only one of each).
#include "platform/mmsystem/backends.h"

using namespace mmsys;

BOOL sndPlaySound(LPCSTR name, UINT flags)
{
    // Stopping when nothing was ever played needs no module.
    if (!name && !ModuleLoaded("wave"))
        return TRUE;
    const WaveBackend *wave = WaveModule();
    return wave ? wave->play(name, flags) : FALSE;
}

void WaitForSoundsToEnd()
{
    if (ModuleLoaded("wave"))
        WaveModule()->waitForSoundsToEnd();
}
