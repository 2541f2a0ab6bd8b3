// What the layer's core asks of USER: posting notifications, whether a
// window of ours can take Ctrl+Break, and keeping the windows alive while a
// blocking play waits.
#include "platform/mmsystem/user_calls.h"
#include "platform/mmsystem/mm_internal.h"
#include "platform/user/user.h"

namespace mmsys
{

namespace
{

// FindWindow without a class or caption finds any window of this process and
// asks no other copy.
bool HasWindow()
{
    return FindWindow(nullptr, nullptr) != 0;
}

const WindowCalls kWindowCalls{&PostMessage,       &HasWindow,       &CheckBreakKey,
                               &BeginBlockingWait, &EndBlockingWait, &WaitForWindowEvents};

} // namespace

void ConnectWindows()
{
    static const bool connected = (SetWindowCalls(&kWindowCalls), true);
    (void)connected;
}

} // namespace mmsys
