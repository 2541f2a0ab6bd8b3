// The cdaudio module: audio discs and disc images through libcdio.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/modules/devices.h"

namespace
{

using namespace mmsys;

// The drive is opened on no file.
MCIERROR OpenDrive(const std::string &, std::shared_ptr<MciDevice> &device)
{
    return OpenCdAudio(device);
}

const DeviceModuleTable kTable{
    .version = kDeviceModuleVersion,
    .type = kCdAudioType,
    .extensions = nullptr,
    .open = &OpenDrive,
    .statusClosed = &CdStatusClosed,
    .playSound = nullptr,
    .waitForSound = nullptr,
    .soundPosition = nullptr,
    .openSoundFile = nullptr,
    .forgetForTest = nullptr,
};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
