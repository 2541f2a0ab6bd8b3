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

class SoundFile : public Source
{
public:
    // Null when the file is missing, unreadable, not a sound or empty.
    static std::unique_ptr<SoundFile> Open(const char *path, bool loop);
    ~SoundFile() override;
    MixResult Mix(float *out, std::size_t frames, bool audible) override;
    std::uint64_t OutputFrames() const { return outFrames_; }

private:
    SoundFile() = default;
    std::size_t ReadFile(float *buffer, std::size_t frames);

    SNDFILE *file_ = nullptr;
    SF_INFO info_{};
    std::unique_ptr<Resampler> resampler_; // only when the rate differs
    bool loop_ = false;
    bool eof_ = false;
    std::uint64_t done_ = 0; // frames read from the file, all rounds
    std::uint64_t outFrames_ = 0;
    std::uint64_t doneFrames_ = 0;
    std::vector<float> buffer_;
    std::vector<float> stereo_;
};

} // namespace mmsys
