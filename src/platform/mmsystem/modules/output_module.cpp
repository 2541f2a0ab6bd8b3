// The output module: the mixer's blocks go out through SDL2, which picks the
// desktop's sound server.  Opened on the first sound and kept.
#include "platform/mmsystem/backends.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>

namespace
{

using mmsys::kMixChannels;
using mmsys::Mixer;

SDL_AudioDeviceID openDevice = 0;
Mixer *openMixer = nullptr;

// alsa-lib prints to stderr when it finds no card; SDL loads it itself, so
// reach its error handler through the same shared object.
extern "C" void SilentAlsaError(const char *, int, const char *, int, const char *, ...) {}

void SilenceAlsa()
{
    void *lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!lib)
        return;
    using SetHandler = int (*)(void (*)(const char *, int, const char *, int, const char *, ...));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&SilentAlsaError);
    // Kept loaded: SDL uses the same handle.
}

void Callback(void *userdata, Uint8 *stream, int len)
{
    auto *mixer = static_cast<Mixer *>(userdata);
    auto *out = reinterpret_cast<float *>(stream);
    const std::size_t frames = std::size_t(len) / (sizeof(float) * kMixChannels);
    if (mixer->TestClock()) {
        std::fill(out, out + frames * kMixChannels, 0.0f);
        return;
    }
    mixer->Render(out, frames);
}

// Whether the device plays each frame when the mixer's clock says it does:
// ALSA starts on the first frame handed to it and plays on in step, and the
// dummy plays nothing.  A sound server plays behind what its stream asked
// for, by a latency of its own, and the disk driver writes through a buffer
// its close flushes.
bool PlaysByTheMixersClock()
{
    const char *driver = SDL_GetCurrentAudioDriver();
    return driver && (SDL_strcmp(driver, "alsa") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

// At exit.  SDL's close waits out four blocks (two as its thread ends, two
// more in its ALSA driver) so that what the device holds is heard: most of a
// second after the last sound where blocks are long.  A device that holds
// only silence by then is told to stop asking and left to the process's end.
void Close()
{
    if (!openDevice)
        return;
    if (PlaysByTheMixersClock() && openMixer->SoundHeard()) {
        SDL_PauseAudioDevice(openDevice, 1);
        return;
    }
    SDL_CloseAudioDevice(openDevice);
    openDevice = 0;
}

const char *Open(Mixer &mixer)
{
    if (openDevice)
        return SDL_GetCurrentAudioDriver();
    SilenceAlsa();
    // SDL would take SIGINT and SIGTERM for its own quit event, which
    // nobody reads here: the program keeps its signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_AudioSpec want{};
    want.freq = mmsys::kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = kMixChannels;
    want.samples = Uint16(mixer.OutputBlockFrames());
    want.callback = Callback;
    want.userdata = &mixer;
    auto tryOpen = [&]() -> const char * {
        SDL_AudioSpec have{};
        openDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!openDevice)
            return nullptr;
        openMixer = &mixer;
        SDL_PauseAudioDevice(openDevice, 0);
        std::atexit(Close);
        return SDL_GetCurrentAudioDriver();
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (const char *driver = tryOpen())
            return driver;
        // No card behind the chosen driver (ALSA is picked even where none
        // exists): play silently in real time on the dummy driver.
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") == 0)
            return tryOpen();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? tryOpen() : nullptr;
}

const mmsys::OutputModuleTable kTable{mmsys::kOutputModuleVersion, &Open};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
