// The sequencer module: MIDI songs through FluidSynth.
#include "platform/mmsystem/backends.h"

namespace
{

const mmsys::SequencerBackend kTable{mmsys::kBackendVersion, &mmsys::OpenSequencer,
                                     &mmsys::ForgetSoundFontForTest};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
