// Takes what the sound layer posted from the window layer's real queue.
#include "posted_messages.h"

#include "platform/user/user.h"

std::vector<PostedMessage> TakePostedMessages()
{
    std::vector<PostedMessage> out;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        out.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    }
    return out;
}
