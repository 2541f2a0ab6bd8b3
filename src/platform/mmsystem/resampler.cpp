#include "platform/mmsystem/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mmsys
{

Resampler::Resampler(int inRate, int outRate)
    : inRate_(std::uint64_t(std::max(inRate, 1))), outRate_(std::uint64_t(std::max(outRate, 1))),
      table_(std::size_t(kPhases) * 2 * kHalf), input_(std::size_t(kHalf) * 2, 0.0f)
{
    // Below the lower Nyquist frequency, a little under it against aliasing.
    const double cutoff = std::min(1.0, double(outRate_) / double(inRate_)) * 0.95;
    for (int p = 0; p < kPhases; ++p) {
        const double frac = double(p) / kPhases;
        double sum = 0;
        float *taps = &table_[std::size_t(p) * 2 * kHalf];
        for (int k = 0; k < 2 * kHalf; ++k) {
            const double x = double(k - kHalf + 1) - frac;
            const double sinc =
                x == 0 ? 1.0
                       : std::sin(std::numbers::pi * cutoff * x) / (std::numbers::pi * cutoff * x);
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / kHalf); // Hann
            taps[k] = float(sinc * std::max(w, 0.0));
            sum += taps[k];
        }
        for (int k = 0; k < 2 * kHalf; ++k)
            taps[k] = float(taps[k] / sum); // unity gain at DC
    }
}

void Resampler::Put(const float *stereo, std::size_t frames)
{
    input_.insert(input_.end(), stereo, stereo + frames * 2);
    inTotal_ += frames;
}

void Resampler::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    input_.insert(input_.end(), std::size_t(kHalf) * 2, 0.0f);
}

std::size_t Resampler::Available() const
{
    // Output n sits at input position n * in / out and needs kHalf frames after it.
    // Frames held, counting the history and what was dropped.
    const std::uint64_t have = dropped_ + input_.size() / 2;
    const std::uint64_t total = (inTotal_ * outRate_ + inRate_ - 1) / inRate_;
    std::uint64_t n = 0;
    if (have > std::uint64_t(2 * kHalf)) {
        const std::uint64_t lastWhole = have - 2 * kHalf - 1;
        n = ((lastWhole + 1) * outRate_ + inRate_ - 1) / inRate_;
    }
    if (finished_)
        n = total;
    n = std::min(n, total);
    return n > outDone_ ? std::size_t(n - outDone_) : 0;
}

std::size_t Resampler::Get(float *stereo, std::size_t frames)
{
    const std::size_t n = std::min(frames, Available());
    for (std::size_t i = 0; i < n; ++i, ++outDone_) {
        const std::uint64_t num = outDone_ * inRate_;
        const std::uint64_t whole = num / outRate_; // input frame at or before this output
        const int phase = int(((num % outRate_) * kPhases) / outRate_);
        const float *taps = &table_[std::size_t(phase) * 2 * kHalf];
        // Input frame j is frame j + kHalf of the buffer (history first); the
        // taps start kHalf - 1 frames before `whole`.
        const std::size_t first = std::size_t(whole + 1 - dropped_);
        const float *in = &input_[first * 2];
        float l = 0, r = 0;
        for (int k = 0; k < 2 * kHalf; ++k) {
            l += taps[k] * in[2 * k];
            r += taps[k] * in[2 * k + 1];
        }
        stereo[2 * i] = l;
        stereo[2 * i + 1] = r;
    }
    // Drop input that no later output reaches.
    const std::uint64_t nextWhole = (outDone_ * inRate_) / outRate_;
    if (nextWhole > dropped_ + 4096) {
        const std::size_t drop = std::size_t(nextWhole - dropped_);
        input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(drop * 2));
        dropped_ += drop;
    }
    return n;
}

} // namespace mmsys
