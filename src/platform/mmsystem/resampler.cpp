#include "platform/mmsystem/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mmsys
{

Resampler::Resampler(int inRate, int outRate)
    : inRate_(std::uint64_t(std::max(inRate, 1))), outRate_(std::uint64_t(std::max(outRate, 1))),
      table_(std::size_t(kPhases) * 2 * kHalf), input_(std::size_t(kHalf) * 2, 0.0f),
      step_(inRate_ / outRate_), stepRem_(inRate_ % outRate_),
      phaseStep_(stepRem_ * kPhases / outRate_), phaseStepRem_(stepRem_ * kPhases % outRate_)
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
    inTotal_ += frames;
    Store(stereo, frames);
}

void Resampler::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    const std::vector<float> silence(std::size_t(kHalf) * 2, 0.0f);
    Store(silence.data(), kHalf);
}

void Resampler::Store(const float *stereo, std::size_t frames)
{
    // Input that the output has already jumped past is never kept.
    const std::size_t skip = std::size_t(std::min<std::uint64_t>(skip_, frames));
    skip_ -= skip;
    input_.insert(input_.end(), stereo + skip * 2, stereo + frames * 2);
}

std::size_t Resampler::Available() const
{
    using Wide = unsigned __int128;
    const std::uint64_t total = std::uint64_t((Wide(inTotal_) * outRate_ + inRate_ - 1) / inRate_);
    std::uint64_t n = total;
    if (!finished_) {
        // Output k sits at input position k * in / out and needs kHalf
        // frames after it: count the outputs whose last tap has arrived.
        n = 0;
        if (inTotal_ > std::uint64_t(kHalf)) {
            const std::uint64_t lastWhole = inTotal_ - kHalf - 1;
            n = std::uint64_t((Wide(lastWhole + 1) * outRate_ + inRate_ - 1) / inRate_);
        }
        n = std::min(n, total);
    }
    return n > outDone_ ? std::size_t(std::min<std::uint64_t>(n - outDone_, SIZE_MAX)) : 0;
}

std::size_t Resampler::Get(float *stereo, std::size_t frames)
{
    const std::size_t n = std::min(frames, Available());
    for (std::size_t i = 0; i < n; ++i, ++outDone_) {
        // whole_ is the input frame at or before this output, rem_ / outRate_
        // the fraction beyond it, phase_ that fraction in table rows.
        const float *taps = &table_[std::size_t(phase_) * 2 * kHalf];
        // Input frame j is frame j + kHalf - dropped_ of the buffer (history
        // first); the taps start kHalf - 1 frames before whole_.
        const std::size_t first = std::size_t(whole_ + 1 - dropped_);
        const float *in = &input_[first * 2];
        float l = 0, r = 0;
        for (int k = 0; k < 2 * kHalf; ++k) {
            l += taps[k] * in[2 * k];
            r += taps[k] * in[2 * k + 1];
        }
        stereo[2 * i] = l;
        stereo[2 * i + 1] = r;
        // The next position by adding, not dividing: each frame of output
        // passes here.
        whole_ += step_;
        rem_ += stepRem_;
        phase_ += phaseStep_;
        phaseRem_ += phaseStepRem_;
        if (phaseRem_ >= outRate_) {
            phaseRem_ -= outRate_;
            ++phase_;
        }
        if (rem_ >= outRate_) {
            rem_ -= outRate_;
            ++whole_;
            phase_ -= kPhases;
        }
    }
    // Drop input that no later output reaches.  A steep ratio jumps past the
    // end of what is held: the rest is skipped as it arrives.
    if (whole_ > dropped_ + 4096 || whole_ - dropped_ > input_.size() / 2) {
        const std::uint64_t drop = whole_ - dropped_;
        const std::size_t held = input_.size() / 2;
        const std::size_t now = std::size_t(std::min<std::uint64_t>(drop, held));
        input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(now * 2));
        skip_ += drop - now;
        dropped_ = whole_;
    }
    return n;
}

} // namespace mmsys
