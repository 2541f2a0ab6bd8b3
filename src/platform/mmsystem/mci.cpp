#include "platform/mmsystem/mm_internal.h"
MCIERROR mciSendString(LPCSTR, LPSTR, UINT, HWND)
{
    return MCIERR_UNRECOGNIZED_COMMAND;
}
