// The waveaudio module: songs of sampled sound (FLAC, Ogg Vorbis, Opus, MP3
// and whatever else libsndfile reads) as an MCI device.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/modules/devices.h"

namespace
{

using namespace mmsys;

const DeviceModuleTable kTable{
    .version = kDeviceModuleVersion,
    .type = kWaveAudioType,
    .extensions = kWaveAudioExtensions,
    .open = &OpenWaveAudio,
    .statusClosed = nullptr,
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
