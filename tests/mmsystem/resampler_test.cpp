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
    // Besides the common rates, rates a frame off the mixer's and its double,
    // whose position moves on by a remainder of almost a whole frame.
    for (int rate : {8000, 11025, 22050, 32000, 44100, 47999, 48001, 95999, 96000}) {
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

// Any ratio at all, fed the way the Wave player feeds it: blocks of 1024
// frames until a block of output can be had.  A steady level comes out at
// the same level, for exactly as long as it went in.
TEST(ResamplerTest, CopesWithAnyRatio)
{
    const struct {
        int in, out;
        std::size_t inFrames;
    } cases[] = {
        {1, 48000, 20},
        {7, 48000, 30},
        {48000, 1, 100000},
        {816000, 48000, 200000},
        {5000000, 48000, 700000},
        {100000000, 48000, 3000000},
        {0x7FFFFFFF, 48000, 5000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        mmsys::Resampler r(c.in, c.out);
        const std::vector<float> block(2 * 1024, 0.25f);
        std::vector<float> out(2 * 480);
        std::size_t fed = 0, made = 0;
        double worst = 0;
        auto take = [&] {
            const std::size_t got = r.Get(out.data(), 480);
            for (std::size_t i = 0; i < got; ++i) {
                // Away from the silence before the start and after the end.
                const double at = double(made + i) * c.in / c.out;
                if (at >= 8 && at + 8 <= double(c.inFrames))
                    worst = std::max({worst, std::fabs(double(out[2 * i]) - 0.25),
                                      std::fabs(double(out[2 * i + 1]) - 0.25)});
            }
            made += got;
            return got;
        };
        while (fed < c.inFrames) {
            while (fed < c.inFrames && r.Available() < 480) {
                const std::size_t n = std::min<std::size_t>(1024, c.inFrames - fed);
                r.Put(block.data(), n);
                fed += n;
            }
            take();
        }
        r.Finish();
        while (take() > 0) {
        }
        const std::uint64_t expected =
            (std::uint64_t(c.inFrames) * std::uint64_t(c.out) + std::uint64_t(c.in) - 1) /
            std::uint64_t(c.in);
        EXPECT_EQ(made, expected);
        EXPECT_LT(worst, 0.01);
    }
}

} // namespace
