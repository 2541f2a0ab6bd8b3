// The floor of playing a piece of music: the least a program can do to hear a
// file through the sound device.  libsndfile decodes it straight into SDL's
// callback, which asks for blocks as long as the player's own while no window
// is shown (8192 frames), and the program ends once the device has been given
// the file's last frame and has played it out.
//
// Usage: music_floor FILE   (48 kHz stereo: the device's own format, so that
//                            nothing is converted on the way)
#include <SDL.h>
#include <sndfile.h>

#include <atomic>
#include <cstdio>

namespace
{

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlock = 8192;

struct Playing {
    SNDFILE *file = nullptr;
    std::atomic<bool> done{false};
    SDL_sem *ended = nullptr; // posted once, with done
};

void Callback(void *userdata, Uint8 *stream, int len)
{
    auto *playing = static_cast<Playing *>(userdata);
    auto *out = reinterpret_cast<float *>(stream);
    const sf_count_t frames = len / sf_count_t(sizeof(float) * kChannels);
    const sf_count_t got = playing->done.load() ? 0 : sf_readf_float(playing->file, out, frames);
    if (got < frames && !playing->done.exchange(true))
        SDL_SemPost(playing->ended);
    for (sf_count_t i = got * kChannels; i < frames * kChannels; ++i)
        out[i] = 0.0f;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: music_floor FILE\n");
        return 2;
    }
    Playing playing;
    SF_INFO info{};
    playing.file = sf_open(argv[1], SFM_READ, &info);
    if (!playing.file || info.samplerate != kRate || info.channels != kChannels) {
        std::fprintf(stderr, "music_floor: %s is no 48 kHz stereo sound file\n", argv[1]);
        return 1;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 1;
    playing.ended = SDL_CreateSemaphore(0);
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kBlock;
    want.callback = Callback;
    want.userdata = &playing;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device)
        return 1;
    SDL_PauseAudioDevice(device, 0);
    SDL_SemWait(playing.ended);
    // Closing waits out what the device holds.
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    sf_close(playing.file);
    return 0;
}
