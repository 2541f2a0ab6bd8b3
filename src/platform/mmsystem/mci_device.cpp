// The MCI device base: the end of a play and its notification, and the
// positions devices write.
#include "platform/mmsystem/mci_device.h"

#include <cstdio>

namespace mmsys
{

void MciDevice::EndNotify(WORD flag)
{
    if (!notifyPending)
        return;
    notifyPending = false;
    PostNotify(notifyWindow, flag, id);
}

void MciDevice::PlayEnded(std::uint64_t play, bool failed)
{
    std::lock_guard lock(EngineMutex());
    if (currentPlay != play)
        return;
    currentPlay = 0;
    if (notifyPending && notifyPlay == play)
        EndNotify(failed ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL);
}

std::string FormatMsf(std::uint32_t frames75)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames75 / (75 * 60), (frames75 / 75) % 60,
                  frames75 % 75);
    return text;
}

} // namespace mmsys
