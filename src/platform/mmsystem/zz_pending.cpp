// Temporary until the multimedia pieces land.
#include "platform/mmsystem/mmsystem.h"
#include <cstring>
BOOL sndPlaySound(LPCSTR, UINT) { return FALSE; }
void MessageBeep(UINT) {}
MCIERROR mciSendString(LPCSTR, LPSTR r, UINT n, HWND) { if (r && n) r[0] = 0; return MCIERR_DEVICE_NOT_INSTALLED; }
MCIERROR mciSendCommand(MCIDEVICEID, UINT, DWORD, void *) { return MCIERR_DEVICE_NOT_INSTALLED; }
// strncpy leaves cut text unterminated, so the last byte is set by hand: n of 4 gives "No ".
BOOL mciGetErrorString(MCIERROR, LPSTR b, UINT n) { if (b && n) { std::strncpy(b, "No device.", n - 1); b[n-1] = 0; } return TRUE; }
void WaitForSoundsToEnd() {}
void UseTestClock(bool) {}
void AdvanceTestClock(std::uint64_t) {}
std::uint64_t TestClockNow() { return 0; }
