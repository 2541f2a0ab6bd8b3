// The mixer's sums and its output volume, which every block of sound passes
// through in runs of vector code: the same samples as one at a time, for any
// length of block.
#include "platform/mmsystem/mm_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using mmsys::kVectorFrames;

// Lengths around the runs: none, less than one, exactly some, some and more.
const std::size_t kBlockLengths[] = {
    0, 1, kVectorFrames - 1, kVectorFrames, kVectorFrames + 1, 3 * kVectorFrames + 5, 640};

// A sample of every kind the volume meets: quiet, loud beyond the range,
// negative zero, and the odd value a damaged decoder gives.
float SampleAt(std::size_t i)
{
    static const float kinds[] = {0.25f,
                                  -0.5f,
                                  1.75f,
                                  -3.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  1e-30f,
                                  0.999f};
    return kinds[i % std::size(kinds)] * (i % 3 == 2 ? 0.5f : 1.0f);
}

// Equal as sound: the same value, with the same sign of zero.
bool SameSample(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST(MixingTest, TheVolumeScalesEachChannelWithinTheRange)
{
    const struct {
        const char *name;
        float left, right;
    } cases[] = {
        {"full", 1.0f, 1.0f},           {"half", 0.5f, 0.5f},
        {"uneven", 0.25f, 0.8f},        {"left silenced", 0.0f, 1.0f},
        {"right silenced", 0.6f, 0.0f}, {"both silenced", 0.0f, 0.0f},
    };
    for (const auto &c : cases)
        for (std::size_t frames : kBlockLengths) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(frames) + " frames");
            std::vector<float> block(frames * 2);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = SampleAt(i);
            const std::vector<float> before = block;
            mmsys::ApplyVolume(block.data(), frames, c.left, c.right);
            for (std::size_t i = 0; i < block.size(); ++i) {
                const float gain = i % 2 ? c.right : c.left;
                // A silenced channel is true zeros, never -0 nor NaN.
                const float expected =
                    gain == 0.0f ? 0.0f : std::clamp(before[i] * gain, -1.0f, 1.0f);
                EXPECT_TRUE(SameSample(block[i], expected))
                    << "sample " << i << ": " << block[i] << ", not " << expected;
            }
        }
}

TEST(MixingTest, AddingInKeepsTheFirstTwoChannels)
{
    for (int channels : {1, 2, 3, 6})
        for (std::size_t frames : kBlockLengths) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) +
                         " frames");
            std::vector<float> in(frames * std::size_t(channels));
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = float(i % 17) / 16 - 0.5f;
            std::vector<float> out(frames * 2);
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = float(i % 5) / 8;
            const std::vector<float> before = out;
            mmsys::AddToStereo(out.data(), in.data(), frames, channels);
            for (std::size_t f = 0; f < frames; ++f)
                for (std::size_t side = 0; side < 2; ++side) {
                    const float from = in[f * std::size_t(channels) + (channels == 1 ? 0 : side)];
                    EXPECT_EQ(out[2 * f + side], before[2 * f + side] + from)
                        << "frame " << f << ", channel " << side;
                }
        }
}

} // namespace
