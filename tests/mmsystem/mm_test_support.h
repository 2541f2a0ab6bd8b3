// Shared set-up of the multimedia tests: the test clock, a recorder of what
// plays, and fixture files.
#pragma once

#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "sample_writers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace mmtest
{

// What the play observer saw, as "event name" strings.
class PlayLog
{
public:
    void Start()
    {
        SetPlayObserver([this](const char *event, const char *name) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::string(event) + " " + name);
        });
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        out.swap(events_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

// Every test starts from silence on the test clock.
class MmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTestClock(true);
        sndPlaySound(nullptr, SND_SYNC);
        mciSendString("close all", nullptr, 0, 0);
        log.Start();
    }
    void TearDown() override
    {
        sndPlaySound(nullptr, SND_SYNC);
        mciSendString("close all", nullptr, 0, 0);
        SetPlayObserver({});
        SetBreakCheckForTest({});
        SetMixerCaptureForTest({});
    }

    // A mono 16-bit Wave file of `ms` milliseconds at `rate`.
    std::string Wave(const std::string &name, int rate, int ms)
    {
        const std::string path = dir.file(name);
        const auto samples = samples::Chime(rate, 1, ms / 1000.0, 440.0);
        EXPECT_TRUE(samples::WriteWave(path, 0x010002 /* WAV | PCM_16 */, rate, 1, samples));
        return path;
    }

    testsupport::TempDir dir;
    PlayLog log;
};

} // namespace mmtest
