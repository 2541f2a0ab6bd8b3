// What the layer's core asks of USER: posting notifications, whether a
// window of ours can take Ctrl+Break, and keeping the windows alive while a
// blocking play waits.  Linked only where USER is, and handed over as that
// code loads (the window side, a test), before any window exists: a run
// without windows never has them, and needs none.
#include "platform/mmsystem/mm_internal.h"
#include "platform/user/user.h"

namespace mmsys
{

namespace
{

// FindWindow without a class or caption finds any window of this process.
bool HasWindow()
{
    return FindWindow(nullptr, nullptr) != 0;
}

const WindowCalls kWindowCalls{&PostMessage,       &HasWindow,       &CheckBreakKey,
                               &BeginBlockingWait, &EndBlockingWait, &WaitForWindowEvents};

[[maybe_unused]] const bool handedOver = (SetWindowCalls(&kWindowCalls), true);

} // namespace

} // namespace mmsys
