#include "fake_user_queue.h"

#include <mutex>

// The user layer's declaration (its header is not needed here).
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM);

namespace
{
std::mutex g_mutex;
std::vector<PostedMessage> g_posted;
} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_mutex);
    g_posted.push_back({hwnd, message, wParam, lParam});
    return TRUE;
}

std::vector<PostedMessage> TakePostedMessages()
{
    std::lock_guard lock(g_mutex);
    std::vector<PostedMessage> out;
    out.swap(g_posted);
    return out;
}
