// Streaming sample-rate converter for interleaved stereo float: a 16-tap
// windowed sinc.  (SDL 2.26's audio stream drops frames at 44.1 -> 48 kHz.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mmsys
{

class Resampler
{
public:
    Resampler(int inRate, int outRate);
    void Put(const float *stereo, std::size_t frames);
    // No more input: what is left comes out, up to the exact output length.
    void Finish();
    // Output frames that Get can give now.
    std::size_t Available() const;
    std::size_t Get(float *stereo, std::size_t frames);

private:
    static constexpr int kHalf = 8;
    static constexpr int kPhases = 512;
    std::uint64_t inRate_, outRate_;
    std::vector<float> table_;  // kPhases x (2 * kHalf) taps
    std::vector<float> input_;  // frames not yet wholly used, kHalf of history first
    std::uint64_t dropped_ = 0; // input frames removed from the front of input_
    std::uint64_t inTotal_ = 0;
    std::uint64_t outDone_ = 0;
    bool finished_ = false;
};

} // namespace mmsys
