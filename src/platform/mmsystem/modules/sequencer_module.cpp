// The sequencer module: MIDI songs through FluidSynth.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/modules/devices.h"

namespace
{

using namespace mmsys;

// Only songs are served here, so the sound entries stay null; designated initializers must follow
// the struct's member order.
const DeviceModuleTable kTable{
    .version = kDeviceModuleVersion,
    .type = kSequencerType,
    .extensions = kSequencerExtensions,
    .open = &OpenSequencer,
    .statusClosed = nullptr,
    .playSound = nullptr,
    .waitForSound = nullptr,
    .soundPosition = nullptr,
    .openSoundFile = nullptr,
    .forgetForTest = &ForgetSoundFont,
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by name.
extern "C" const void *sonabar_backend()
{
    return &kTable;
}
