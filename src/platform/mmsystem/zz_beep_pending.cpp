// Temporary until the beeps land.
#include "platform/mmsystem/mmsystem.h"
void MessageBeep(UINT) {}
