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

void Close()
{
    if (openDevice) {
        SDL_CloseAudioDevice(openDevice);
        openDevice = 0;
    }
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
