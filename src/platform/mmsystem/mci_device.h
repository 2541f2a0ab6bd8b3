// An open MCI device.  The table of devices, their names and the rules of
// notification live in mci.cpp; the devices know how to play.
#pragma once

#include "platform/mmsystem/mci_parse.h"
#include "platform/mmsystem/mm_internal.h"

#include <memory>
#include <optional>
#include <string>

namespace mmsys
{

class MciDevice : public std::enable_shared_from_this<MciDevice>
{
public:
    virtual ~MciDevice() = default;

    MCIDEVICEID id = 0;
    std::string name; // alias, else the type or the element
    std::string type; // "sequencer" or "cdaudio"

    // Pending notification of the current play.
    bool notifyPending = false;
    HWND notifyWindow = 0;
    std::uint64_t notifyPlay = 0;

    // The play now running (0 when none).  Set by the device.
    std::uint64_t currentPlay = 0;

    // Starts a play from/to positions in the device's time format.  Checks
    // everything first: on an error nothing changes.
    virtual MCIERROR Play(std::optional<DWORD> from, std::optional<DWORD> to,
                          std::uint64_t play) = 0;
    // Stops (or pauses) keeping the position; currentPlay becomes 0.
    virtual MCIERROR Stop(bool pause) = 0;
    virtual MCIERROR Status(const MciRequest &request, std::string &reply) = 0;
    virtual MCIERROR SetTimeFormat(DWORD format) = 0;
    virtual DWORD TimeFormat() const = 0;
    virtual void Close() = 0;

protected:
    // Called by a device when its play ended (engine lock not held).
    void PlayEnded(std::uint64_t play, bool failed);
};

// Device openers (sequencer.cpp, cdaudio.cpp).
MCIERROR OpenSequencer(const std::string &path, std::shared_ptr<MciDevice> &device);
MCIERROR OpenCdAudio(std::shared_ptr<MciDevice> &device);
// "status cdaudio ..." while the device is not open.
MCIERROR CdStatusClosed(const MciRequest &request, std::string &reply);

std::string FormatMsf(std::uint32_t frames75); // "mm:ss:ff"

} // namespace mmsys
