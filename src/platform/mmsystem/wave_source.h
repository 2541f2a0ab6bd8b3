// A sound file streamed through libsndfile and converted to the mixer's
// rate and channels; shared by sndPlaySound and MessageBeep.
#pragma once

#include "platform/mmsystem/mm_internal.h"
#include "platform/mmsystem/resampler.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace mmsys
{

// The sample rates a sound file may have: what the mixer's converter is
// asked to take.  A header beyond them is damage, not a sound.
constexpr int kMinSoundRate = 1;
constexpr int kMaxSoundRate = 768000;

class SoundFile : public Source
{
public:
    // Null when the file is missing, unreadable, not a regular file, not a
    // sound, empty, or of a rate outside the range above.
    static std::unique_ptr<SoundFile> Open(const char *path, bool loop);
    ~SoundFile() override;
    MixResult Mix(float *out, std::size_t frames, bool audible) override;
    std::uint64_t LengthFrames() const override { return outFrames_; }

private:
    SoundFile() = default;
    std::size_t ReadFile(float *buffer, std::size_t frames);

    int fd_ = -1; // ours: libsndfile reads it but leaves it open
    SNDFILE *file_ = nullptr;
    SF_INFO info_{};
    std::unique_ptr<Resampler> resampler_; // only when the rate differs
    bool loop_ = false;
    bool eof_ = false;
    std::uint64_t done_ = 0; // frames read from the file, all rounds
    std::uint64_t outFrames_ = 0;
    std::uint64_t doneFrames_ = 0;
    std::vector<float> buffer_;
    std::vector<float> stereo_;    // input, made stereo
    std::vector<float> resampled_; // at the mixer's rate
};

} // namespace mmsys
