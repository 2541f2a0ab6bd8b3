// The messages the sound layer posted (MM_MCINOTIFY and the like), taken from
// the window layer's real queue.
#pragma once

#include "platform/wintypes.h"

#include <vector>

struct PostedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message posted since the last call, oldest first.
std::vector<PostedMessage> TakePostedMessages();
