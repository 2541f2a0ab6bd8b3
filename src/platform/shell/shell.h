// SHELL: files dropped on a window from the desktop's file manager.
#pragma once

#include "platform/wintypes.h"

// While accepted, a drop of local files on the window posts WM_DROPFILES with
// the drop handle in wParam.
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFF gives the number of names; otherwise copies name index into
// buffer (at most size - 1 characters) and returns its length.  With no
// buffer it returns the length the name needs.  A bad handle or index gives 0
// and an empty text in buffer.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);
