// A sound file streamed through libsndfile into the mixer, a block at a
// time: what it holds never grows with the file's length.
#include "platform/mmsystem/wave_source.h"

#include <algorithm>
#include <unistd.h>

namespace mmsys
{

namespace
{

// Output frames of `frames` input frames at `rate`, rounded up (ADPCM
// rounds up to whole blocks).
std::uint64_t MixFramesOf(std::uint64_t frames, int rate)
{
    return std::uint64_t((__int128(frames) * kMixRate + rate - 1) / rate);
}

} // namespace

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
    return Open(OpenMediaFile(path), loop);
}

std::unique_ptr<SoundFile> SoundFile::Open(int fd, bool loop)
{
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
    s->PlaySpan(0, std::uint64_t(info.frames));
    return s;
}

bool SoundFile::DecodesSound()
{
    constexpr sf_count_t kProbeFrames = 256;
    buffer_.resize(std::size_t(kProbeFrames) * std::size_t(info_.channels));
    const sf_count_t got = sf_readf_float(file_, buffer_.data(), kProbeFrames);
    return got > 0 && SeekToPosition();
}

std::string SoundFile::Tag(int which) const
{
    const char *text = sf_get_string(file_, which);
    return text ? text : "";
}

void SoundFile::PlaySpan(std::uint64_t from, std::uint64_t to)
{
    spanEnd_ = std::min(to, std::uint64_t(info_.frames));
    spanStart_ = std::min(from, spanEnd_);
    outFrames_ = MixFramesOf(spanEnd_ - spanStart_, info_.samplerate);
    doneFrames_ = 0;
    eof_ = false;
    playedOut_ = false;
    readerBehind_ = true;
}

std::uint64_t SoundFile::FilePosition() const
{
    const std::uint64_t pass = loop_ && outFrames_ ? doneFrames_ % outFrames_ : doneFrames_;
    const auto in = std::uint64_t(__int128(pass) * info_.samplerate / kMixRate);
    return std::min(spanStart_ + in, spanEnd_);
}

bool SoundFile::Reopen()
{
    if (file_)
        sf_close(file_);
    file_ = nullptr;
    SF_INFO info{};
    if (lseek(fd_, 0, SEEK_SET) != 0 || !(file_ = sf_open_fd(fd_, SFM_READ, &info, SF_FALSE)))
        return false;
    // Another sound in its place is no longer the song.
    return info.channels == info_.channels && info.samplerate == info_.samplerate;
}

bool SoundFile::SeekToPosition()
{
    const std::uint64_t at = FilePosition();
    // A decoder that met damage (a file cut as it played) may refuse to
    // move: a fresh one reads what is left.
    if (!file_ || sf_seek(file_, sf_count_t(at), SEEK_SET) < 0) {
        if (!Reopen() || sf_seek(file_, sf_count_t(at), SEEK_SET) < 0)
            return false;
    }
    readAt_ = at;
    roundFrames_ = at - spanStart_;
    readerBehind_ = false;
    if (info_.samplerate != kMixRate)
        resampler_ = std::make_unique<Resampler>(info_.samplerate, kMixRate);
    return true;
}

std::size_t SoundFile::ReadFile(float *buffer, std::size_t frames)
{
    const auto channels = std::size_t(info_.channels);
    std::size_t got = 0;
    while (got < frames && !eof_) {
        if (readAt_ >= spanEnd_) {
            // Round again from the start; a round that gives nothing ends.
            if (!loop_ || roundFrames_ == 0 ||
                sf_seek(file_, sf_count_t(spanStart_), SEEK_SET) < 0) {
                eof_ = true;
                break;
            }
            readAt_ = spanStart_;
            roundFrames_ = 0;
        }
        const auto want = sf_count_t(std::min<std::uint64_t>(frames - got, spanEnd_ - readAt_));
        const sf_count_t n =
            std::max<sf_count_t>(sf_readf_float(file_, buffer + got * channels, want), 0);
        got += std::size_t(n);
        readAt_ += std::uint64_t(n);
        roundFrames_ += std::uint64_t(n);
        // Less than the header said (cut short, or shrinking as it plays):
        // the sound ends where the file does.
        if (n < want)
            spanEnd_ = readAt_;
        if (!loop_ && readAt_ >= spanEnd_)
            eof_ = true;
    }
    return got;
}

MixResult SoundFile::Mix(float *out, std::size_t frames, bool audible)
{
    MixResult r;
    if (!audible) {
        // Keep time only: nobody listens under the test clock.
        readerBehind_ = true;
        const std::uint64_t left = outFrames_ - std::min(outFrames_, doneFrames_);
        if (!loop_ && left <= frames) {
            r.frames = std::size_t(left);
            r.ended = r.finished = true;
            doneFrames_ = outFrames_;
            playedOut_ = true;
            return r;
        }
        doneFrames_ += frames;
        r.frames = frames;
        return r;
    }
    if (readerBehind_ && !SeekToPosition()) {
        r.failed = r.finished = true;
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
            if (channels == kMixChannels) {
                resampler_->Put(buffer_.data(), got);
            } else {
                stereo_.assign(got * kMixChannels, 0.0f);
                AddToStereo(stereo_.data(), buffer_.data(), got, channels);
                resampler_->Put(stereo_.data(), got);
            }
            if (eof_)
                resampler_->Finish();
        }
        AddToStereo(out, resampled_.data(), produced, kMixChannels);
    }
    doneFrames_ += produced;
    r.frames = produced;
    if (eof_ && (!resampler_ || resampler_->Available() == 0)) {
        r.ended = r.finished = true;
        playedOut_ = true;
    }
    return r;
}

} // namespace mmsys
