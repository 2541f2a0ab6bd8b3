// Wave sounds: sndPlaySound's sound, a file streamed through libsndfile into
// the mixer.
#include "platform/mmsystem/mm_internal.h"
#include "platform/mmsystem/modules/devices.h"
#include "platform/mmsystem/wave_source.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace mmsys
{

SoundFile::~SoundFile()
{
    if (file_)
        sf_close(file_);
    if (fd_ >= 0)
        close(fd_);
}

std::unique_ptr<SoundFile> SoundFile::Open(const char *path, bool loop)
{
    // Opened by us, not by libsndfile: it would wait on a FIFO, and it keeps
    // the name in a buffer shorter than a path may be.
    const int fd = OpenMediaFile(path);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<SoundFile> s(new SoundFile);
    s->fd_ = fd;
    SF_INFO info{};
    s->file_ = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!s->file_)
        return nullptr;
    s->info_ = info;
    s->loop_ = loop;
    if (info.frames <= 0 || info.channels < 1 || info.samplerate < kMinSoundRate ||
        info.samplerate > kMaxSoundRate)
        return nullptr;
    if (info.samplerate != kMixRate)
        s->resampler_ = std::make_unique<Resampler>(info.samplerate, kMixRate);
    // Frames of output this sound lasts (ADPCM rounds up to whole blocks).
    s->outFrames_ =
        std::uint64_t((__int128(info.frames) * kMixRate + info.samplerate - 1) / info.samplerate);
    return s;
}

std::size_t SoundFile::ReadFile(float *buffer, std::size_t frames)
{
    sf_count_t got = sf_readf_float(file_, buffer, sf_count_t(frames));
    got = std::max<sf_count_t>(got, 0);
    while (std::size_t(got) < frames && loop_ && got + done_ > 0) {
        // Round again from the start; a file that gives nothing at all ends.
        if (sf_seek(file_, 0, SEEK_SET) < 0)
            break;
        const sf_count_t more =
            sf_readf_float(file_, buffer + got * info_.channels, sf_count_t(frames) - got);
        if (more <= 0)
            break;
        got += more;
    }
    done_ += std::uint64_t(got);
    // A short read is the end of the file: its last frames are out now.
    if (std::size_t(got) < frames)
        eof_ = true;
    return std::size_t(got);
}

MixResult SoundFile::Mix(float *out, std::size_t frames, bool audible)
{
    MixResult r;
    if (!audible) {
        // Keep time only: nobody listens under the test clock.
        const std::uint64_t left = outFrames_ - std::min(outFrames_, doneFrames_);
        if (!loop_ && left <= frames) {
            r.frames = std::size_t(left);
            r.ended = r.finished = true;
            doneFrames_ = outFrames_;
            return r;
        }
        doneFrames_ += frames;
        r.frames = frames;
        return r;
    }
    const int channels = info_.channels;
    std::size_t produced = 0;
    if (!resampler_) {
        buffer_.resize(frames * std::size_t(channels));
        while (produced < frames && !eof_) {
            const std::size_t got = ReadFile(buffer_.data(), frames - produced);
            AddToStereo(out + produced * kMixChannels, buffer_.data(), got, channels);
            produced += got;
        }
    } else {
        // Output is taken between reads, so that a steep ratio never piles
        // up input.
        constexpr std::size_t kReadFrames = 1024;
        resampled_.resize(frames * kMixChannels);
        for (;;) {
            produced +=
                resampler_->Get(resampled_.data() + produced * kMixChannels, frames - produced);
            if (produced == frames || eof_)
                break;
            buffer_.resize(kReadFrames * std::size_t(channels));
            const std::size_t got = ReadFile(buffer_.data(), kReadFrames);
            stereo_.assign(got * kMixChannels, 0.0f);
            AddToStereo(stereo_.data(), buffer_.data(), got, channels);
            resampler_->Put(stereo_.data(), got);
            if (eof_)
                resampler_->Finish();
        }
        AddToStereo(out, resampled_.data(), produced, kMixChannels);
    }
    doneFrames_ += produced;
    r.frames = produced;
    if (eof_ && (!resampler_ || resampler_->Available() == 0))
        r.ended = r.finished = true;
    return r;
}

namespace
{

struct WaveState {
    SourceId source = 0;
    std::uint64_t play = 0; // 0 while nothing plays
    std::string name;
};

WaveState &Wave()
{
    static auto *state = new WaveState;
    return *state;
}

std::atomic<std::uint64_t> wavePlaying{0};
std::uint64_t nextWavePlay = 1;

// Stops the Wave sound now playing; engine lock held.
void StopWave()
{
    WaveState &w = Wave();
    if (!w.play)
        return;
    Mixer::Get().Remove(w.source);
    w.play = 0;
    wavePlaying.store(0);
    WakeBlockingWaits(); // a wait for it on another thread
    Observe("wave-stop", w.name.c_str());
}

} // namespace

BOOL PlayWave(LPCSTR name, UINT flags)
{
    std::unique_lock lock(EngineMutex());
    WaveState &w = Wave();
    if (!name) {
        StopWave();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && w.play)
        return FALSE;
    StopWave();
    const bool async = flags & SND_ASYNC;
    auto sound = SoundFile::Open(name, async && (flags & SND_LOOP));
    if (!sound)
        return FALSE;
    const std::uint64_t play = nextWavePlay++;
    w.play = play;
    w.name = name;
    wavePlaying.store(play);
    Observe("wave-start", name);
    w.source = Mixer::Get().Add(std::shared_ptr<Source>(std::move(sound)), [play](bool) {
        std::lock_guard endLock(EngineMutex());
        WaveState &ws = Wave();
        if (ws.play != play)
            return;
        ws.play = 0;
        wavePlaying.store(0);
        Observe("wave-end", ws.name.c_str());
    });
    if (async)
        return TRUE;
    lock.unlock();
    if (!BlockUntil([play] { return wavePlaying.load() != play; })) {
        std::lock_guard again(EngineMutex());
        if (Wave().play == play)
            StopWave();
    }
    return TRUE;
}

BOOL WavePosition(DWORD *playedMs, DWORD *lengthMs)
{
    std::lock_guard lock(EngineMutex());
    std::uint64_t played = 0;
    std::uint64_t length = 0;
    if (!Wave().play || !Mixer::Get().Progress(Wave().source, played, length))
        return FALSE;
    if (playedMs)
        *playedMs = DWORD(played / kFramesPerMs);
    if (lengthMs)
        *lengthMs = DWORD(length / kFramesPerMs);
    return TRUE;
}

void WaitForWave()
{
    const std::uint64_t play = wavePlaying.load();
    if (!play)
        return;
    BlockUntil([play] { return wavePlaying.load() != play; }, true);
}

} // namespace mmsys
