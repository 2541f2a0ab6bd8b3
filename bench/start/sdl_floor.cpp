// The floor of a hidden Wave play: the least a program can do to get a Wave
// file's first block to the sound device.  It opens the file, opens SDL audio
// as the player does (48 kHz stereo float, 256-frame blocks), plays the file's
// first block, and ends once that block has been asked for twice over.
//
// Usage: sdl_floor FILE.wav
#include <SDL.h>
#include <sndfile.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlock = 256;

struct FirstBlock {
    std::vector<float> frames; // kBlock stereo frames at kRate
    std::atomic<int> blocksAsked{0};
};

void Callback(void *userdata, Uint8 *stream, int len)
{
    auto *first = static_cast<FirstBlock *>(userdata);
    auto *out = reinterpret_cast<float *>(stream);
    const int samples = len / int(sizeof(float));
    const bool sound = first->blocksAsked.fetch_add(1) == 0;
    for (int i = 0; i < samples; ++i)
        out[i] =
            sound && std::size_t(i) < first->frames.size() ? first->frames[std::size_t(i)] : 0.0f;
}

// The file's first block, taken to the output rate by its nearest frame, as
// cheap as a conversion gets.
bool ReadFirstBlock(const char *path, FirstBlock &first)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path, SFM_READ, &info);
    if (!file)
        return false;
    const sf_count_t want = sf_count_t(kBlock) * info.samplerate / kRate + 1;
    std::vector<float> in(std::size_t(want * info.channels));
    const sf_count_t got = sf_readf_float(file, in.data(), want);
    sf_close(file);
    if (got <= 0)
        return false;
    first.frames.resize(kBlock * kChannels);
    for (int i = 0; i < kBlock; ++i) {
        const sf_count_t src =
            std::min<sf_count_t>(sf_count_t(i) * info.samplerate / kRate, got - 1);
        for (int c = 0; c < kChannels; ++c)
            first.frames[std::size_t(i * kChannels + c)] =
                in[std::size_t(src * info.channels + std::min(c, info.channels - 1))];
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sdl_floor FILE.wav\n");
        return 2;
    }
    FirstBlock first;
    if (!ReadFirstBlock(argv[1], first))
        return 1;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 1;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kBlock;
    want.callback = Callback;
    want.userdata = &first;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device)
        return 1;
    SDL_PauseAudioDevice(device, 0);
    while (first.blocksAsked.load() < 3)
        SDL_Delay(1);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
