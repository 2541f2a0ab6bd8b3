// Streaming sample-rate converter for interleaved stereo float: a 16-tap
// windowed sinc.  (SDL 2.26's audio stream drops frames at 44.1 -> 48 kHz.)
// Any pair of rates works; what it holds stays bounded however steep the
// ratio, as long as output is taken while input is put.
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
    void Store(const float *stereo, std::size_t frames);

    static constexpr int kHalf = 8;
    static constexpr int kPhases = 512;
    std::uint64_t inRate_, outRate_;
    std::vector<float> table_;  // kPhases x (2 * kHalf) taps
    std::vector<float> input_;  // frames not yet wholly used, kHalf of history first
    std::uint64_t dropped_ = 0; // input frames removed from the front of input_
    std::uint64_t skip_ = 0;    // of those, frames not yet put (skipped on arrival)
    std::uint64_t inTotal_ = 0;
    std::uint64_t outDone_ = 0;
    std::uint64_t whole_ = 0; // outDone_ * in / out, kept without overflow
    std::uint64_t rem_ = 0;   // outDone_ * in % out
    // in / out as a whole and a remainder; rem_ * kPhases / out (the row of
    // table_) as phase_ and phaseRem_, and what a step adds to them.
    std::uint64_t step_, stepRem_, phaseStep_, phaseStepRem_;
    std::uint64_t phase_ = 0, phaseRem_ = 0;
    bool finished_ = false;
};

} // namespace mmsys
