// The Wave module: sndPlaySound and the sound files of beeps, over libsndfile.
#include "platform/mmsystem/backends.h"
#include "platform/mmsystem/wave_source.h"

namespace
{

std::unique_ptr<mmsys::Source> OpenFile(const char *path, bool loop)
{
    return mmsys::SoundFile::Open(path, loop);
}

const mmsys::WaveBackend kTable{mmsys::kBackendVersion, &sndPlaySound, &WaitForSoundsToEnd,
                                &OpenFile};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
