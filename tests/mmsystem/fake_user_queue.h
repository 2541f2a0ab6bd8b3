// Records the messages the layer posts, in place of the user layer's queue.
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
