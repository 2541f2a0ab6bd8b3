// Shared set-up of the multimedia tests: the test clock, a recorder of what
// plays, fixture files, and the commands and notifications of a song.
#pragma once

#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "posted_messages.h"
#include "sample_writers.h"
#include "song_sequences.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// MCI_STATUS in the command form: the item (of track N where track is not
// 0), and the number it answered.
inline MCIERROR CommandStatus(MCIDEVICEID id, DWORD item, DWORD track, DWORD &value)
{
    MCI_STATUS_PARMS p;
    p.dwItem = item;
    p.dwTrack = track;
    const MCIERROR e =
        mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0), &p);
    value = p.dwReturn;
    return e;
}

inline MCIERROR CommandSetTimeFormat(MCIDEVICEID id, DWORD format)
{
    MCI_SET_PARMS set;
    set.dwTimeFormat = format;
    return mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
}

// One status asked in both forms in a time format: the command form's
// number, and the text of "status NAME COMMAND".
struct StatusInBothForms {
    DWORD format;
    DWORD item, track, value;
    const char *command, *reply;
};

inline void ExpectStatusInBothForms(MCIDEVICEID id, const std::string &name,
                                    const std::vector<StatusInBothForms> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(CommandSetTimeFormat(id, c.format), 0u);
        DWORD value = 0;
        ASSERT_EQ(CommandStatus(id, c.item, c.track, value), 0u);
        EXPECT_EQ(value, c.value);
        char reply[64] = "";
        const std::string command = "status " + name + " " + c.command;
        ASSERT_EQ(mciSendString(command.c_str(), reply, sizeof reply, 0), 0u);
        EXPECT_EQ(std::string(reply), c.reply);
    }
}

// The window a song's notifications go to.
inline constexpr HWND kWindow = 7;

// A device that plays songs, opened under the alias "song" and driven by
// command strings as the program sends them.
class SongTest : public MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        TakePostedMessages();
    }

    MCIERROR Send(const std::string &command, HWND callback = 0)
    {
        char reply[513] = "";
        const MCIERROR e = mciSendString(command.c_str(), reply, sizeof reply, callback);
        lastReply = reply;
        return e;
    }

    // Opens the file with "open TYPE!" ("" names no type: the extension
    // finds the device).
    MCIERROR OpenSong(const std::string &type, const std::string &path)
    {
        const MCIERROR e = Send("open " + type + "\"" + path + "\" alias song");
        songId = e ? 0 : MCIDEVICEID(std::atoi(lastReply.c_str()));
        return e;
    }

    // The flags of the notifications posted since the last call, checking
    // that each went to the window for the song.
    std::vector<WPARAM> Flags()
    {
        std::vector<WPARAM> flags;
        for (const auto &m : TakePostedMessages()) {
            EXPECT_EQ(m.hwnd, kWindow);
            EXPECT_EQ(m.message, MM_MCINOTIFY);
            EXPECT_EQ(m.lParam, MAKELPARAM(WORD(songId), 0));
            flags.push_back(m.wParam);
        }
        return flags;
    }

    // Moves the clock on in steps of 10 ms until a notification comes, for
    // `most` milliseconds at the most; gives its flags.
    std::vector<WPARAM> AdvanceUntilNotified(unsigned most = 3000)
    {
        std::vector<WPARAM> flags;
        for (unsigned t = 0; t < most && flags.empty(); t += 10) {
            AdvanceTestClock(10);
            flags = Flags();
        }
        return flags;
    }

    // Runs the sequence on the song open now, checking the notifications
    // of each step; gives them, and closes the song.
    std::vector<std::vector<WPARAM>> RunSequence(const SongSequence &sequence)
    {
        std::vector<std::vector<WPARAM>> seen;
        for (const auto &step : sequence.steps) {
            SCOPED_TRACE(step.command ? step.command : std::to_string(step.advanceMs) + " ms");
            if (step.command)
                Send(step.command, kWindow);
            else
                AdvanceTestClock(step.advanceMs);
            seen.push_back(Flags());
            EXPECT_EQ(seen.back(), step.flags);
        }
        Send("close song");
        TakePostedMessages();
        return seen;
    }

    std::string lastReply;
    MCIDEVICEID songId = 0;
};

} // namespace mmtest
