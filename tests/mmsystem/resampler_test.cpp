// The rate converter keeps the length exact and the waveform in place.
#include "platform/mmsystem/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

TEST(ResamplerTest, KeepsLengthAndWaveformAtEveryRate)
{
    for (int rate : {8000, 11025, 22050, 32000, 44100, 96000}) {
        SCOPED_TRACE(rate);
        const std::size_t inFrames = std::size_t(rate) / 2 + 7;
        std::vector<float> in(inFrames * 2);
        for (std::size_t i = 0; i < inFrames; ++i)
            in[2 * i] = in[2 * i + 1] =
                float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / rate));
        mmsys::Resampler r(rate, 48000);
        std::vector<float> out;
        std::vector<float> block(2 * 300);
        // Uneven pieces in and out, as the mixer feeds it.
        for (std::size_t done = 0, step = 1; done < inFrames; done += step, step = step * 3 % 997) {
            const std::size_t n = std::min(step, inFrames - done);
            r.Put(&in[2 * done], n);
            const std::size_t got = r.Get(block.data(), 1 + step % 300);
            out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(2 * got));
        }
        r.Finish();
        while (std::size_t got = r.Get(block.data(), 300))
            out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(2 * got));
        const std::size_t expected = (inFrames * 48000 + std::size_t(rate) - 1) / std::size_t(rate);
        ASSERT_EQ(out.size() / 2, expected);
        double worst = 0;
        for (std::size_t i = 100; i + 100 < expected; ++i)
            worst =
                std::max(worst, std::fabs(out[2 * i] - 0.5 * std::sin(2 * std::numbers::pi * 440.0 *
                                                                      double(i) / 48000)));
        EXPECT_LT(worst, 0.01);
    }
}

} // namespace
