// The output module: the mixer's blocks go out through SDL2, which picks the
// desktop's sound server: a device for each of the mixer's lanes.
#include "platform/mmsystem/backends.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <mutex>
#include <utility>

namespace
{

using mmsys::kMixChannels;
using mmsys::kOutputLanes;
using mmsys::Mixer;
using mmsys::OutputLane;

// A device for each of the mixer's lanes, opened and closed under the lock
// (SDL opens and closes one device at a time).
struct LaneDevice {
    SDL_AudioDeviceID id = 0;
    Mixer *mixer = nullptr;
    OutputLane lane = OutputLane::Prompt;
};
std::mutex devicesMutex;
LaneDevice devices[kOutputLanes];
bool audioStarted = false; // SDL's audio is initialised (under the lock)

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
    const auto *device = static_cast<const LaneDevice *>(userdata);
    auto *out = reinterpret_cast<float *>(stream);
    const std::size_t frames = std::size_t(len) / (sizeof(float) * kMixChannels);
    device->mixer->Render(device->lane, out, frames);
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
// second after the last sound where blocks are long.  Devices that hold only
// silence by then are told to stop asking and left to the process's end.
void CloseAtExit()
{
    std::lock_guard lock(devicesMutex);
    for (LaneDevice &device : devices) {
        if (!device.id)
            continue;
        if (PlaysByTheMixersClock() && device.mixer->SoundHeard()) {
            SDL_PauseAudioDevice(device.id, 1);
            continue;
        }
        SDL_CloseAudioDevice(device.id);
        device.id = 0;
    }
}

// Under the lock: SDL's audio, started once, on the driver SDL picks (else
// the dummy).  Whether the first open may still fall back to the dummy.
bool mayFallBackToDummy = false;

void StartAudio()
{
    if (audioStarted)
        return;
    SilenceAlsa();
    // SDL would take SIGINT and SIGTERM for its own quit event, which
    // nobody reads here: the program keeps its signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::atexit(CloseAtExit);
    audioStarted = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        mayFallBackToDummy = true;
        return;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_InitSubSystem(SDL_INIT_AUDIO);
}

void Prepare()
{
    std::lock_guard lock(devicesMutex);
    StartAudio();
}

const char *Open(Mixer &mixer, OutputLane lane, std::size_t blockFrames)
{
    std::lock_guard lock(devicesMutex);
    LaneDevice &device = devices[std::size_t(lane)];
    if (device.id)
        return SDL_GetCurrentAudioDriver();
    device.mixer = &mixer;
    device.lane = lane;
    SDL_AudioSpec want{};
    want.freq = mmsys::kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = kMixChannels;
    want.samples = Uint16(blockFrames);
    want.callback = Callback;
    want.userdata = &device;
    auto tryOpen = [&]() -> const char * {
        SDL_AudioSpec have{};
        device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device.id)
            return nullptr;
        SDL_PauseAudioDevice(device.id, 0);
        return SDL_GetCurrentAudioDriver();
    };
    StartAudio();
    const bool firstOpen = std::exchange(mayFallBackToDummy, false);
    if (const char *driver = tryOpen())
        return driver;
    if (!firstOpen)
        return nullptr;
    // No card behind the chosen driver (ALSA is picked even where none
    // exists): play silently in real time on the dummy driver.
    SDL_AudioQuit();
    return SDL_AudioInit("dummy") == 0 ? tryOpen() : nullptr;
}

void Close(OutputLane lane)
{
    std::lock_guard lock(devicesMutex);
    LaneDevice &device = devices[std::size_t(lane)];
    if (!device.id)
        return;
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
}

const mmsys::OutputModuleTable kTable{mmsys::kOutputModuleVersion, &Open, &Close, &Prepare};

} // namespace

extern "C" const void *sonabar_backend()
{
    return &kTable;
}
