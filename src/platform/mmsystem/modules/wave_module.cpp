// The Wave module: sndPlaySound and the sound files of beeps, over libsndfile.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/wave_source.h"

namespace
{

using namespace mmsys;

// Returns the sound as a Source the caller owns, so users of the table need not know SoundFile.
std::unique_ptr<Source> OpenFile(const char *path, bool loop)
{
    return SoundFile::Open(path, loop);
}

// With type and open null, this table offers no MCI device, only sounds.
const DeviceModuleTable kTable{
    .version = kDeviceModuleVersion,
    .type = nullptr,
    .extensions = nullptr,
    .open = nullptr,
    .statusClosed = nullptr,
    .playSound = &PlayWave,
    .waitForSound = &WaitForWave,
    .soundPosition = &WavePosition,
    .openSoundFile = &OpenFile,
    .forgetForTest = nullptr,
};

} // namespace

// The output module returns another table type under this name, so the caller must cast to the
// right one.
extern "C" const void *sonabar_backend()
{
    return &kTable;
}
