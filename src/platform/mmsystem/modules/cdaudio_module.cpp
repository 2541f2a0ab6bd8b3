// The cdaudio module: audio discs and disc images through libcdio.
#include "platform/mmsystem/backends.h"

namespace
{

const mmsys::CdAudioBackend kTable{mmsys::kBackendVersion, &mmsys::OpenCdAudio,
                                   &mmsys::CdStatusClosed};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
