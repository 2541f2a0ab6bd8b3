// What breaks off a blocking wait when no test check stands in: Ctrl+Break in
// a window of the program, SIGINT while it has no window.
#include "mm_test_support.h"
#include "posted_messages.h"

#include "platform/user/user.h"

#include <csignal>

namespace
{

const DialogTemplate PlainWindow{
    "BREAKTARGET", "Break target", nullptr, nullptr, 0, 0, 100, 40, WS_POPUP | WS_CAPTION, {}};

// A song of 1.5 s that plays on while a longer Wave sound is waited for; its
// end is where the wait is broken off.
std::string SongBytes()
{
    return samples::MakeMidi(96, {{0, 500000}}, {{0, 90, 60, 100}}, 0, 288);
}

class BreakKeyTest : public mmtest::MmTest
{
};

TEST_F(BreakKeyTest, WaitEndsOnCtrlBreakInAWindowAndOnSigintWithoutOne)
{
    testsupport::StartWindows();
    const struct {
        const char *what;
        bool window;
        bool sigintIgnored; // by the parent, from the start
        void (*interrupt)(HWND window);
    } cases[] = {
        {"Ctrl+Break in a window", true, false,
         [](HWND window) { PostMessage(window, WM_KEYDOWN, VK_CANCEL, 0); }},
        // Without the watch SIGINT would end the test process.
        {"SIGINT, the window gone", false, false, [](HWND) { std::raise(SIGINT); }},
        // Ignored it stays ignored: the sound plays to its end.
        {"SIGINT ignored, the window gone", false, true, [](HWND) { std::raise(SIGINT); }},
    };
    const std::string song = dir.file("song.mid");
    ASSERT_TRUE(samples::WriteBytes(song, SongBytes()));
    const std::string wave = Wave("long.wav", 8000, 5000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HWND window = CreateDialogIndirect(&PlainWindow, 0, DefDlgProc);
        ASSERT_NE(window, 0);
        if (!c.window)
            DestroyWindow(window);
        std::vector<std::string> events;
        SetPlayObserver([&](const char *event, const char *) {
            events.push_back(event);
            if (std::string(event) == "midi-end")
                c.interrupt(window);
        });
        ASSERT_EQ(mciSendString(("open sequencer!" + song + " alias song").c_str(), nullptr, 0, 0),
                  0u);
        ASSERT_EQ(mciSendString("play song", nullptr, 0, 0), 0u);
        struct sigaction before {
        };
        sigaction(SIGINT, nullptr, &before);
        if (c.sigintIgnored)
            signal(SIGINT, SIG_IGN);
        const auto start = TestClockNow();
        ASSERT_TRUE(sndPlaySound(wave.c_str(), SND_SYNC));
        EXPECT_EQ(TestClockNow() - start, c.sigintIgnored ? 5000u : 1500u);
        EXPECT_EQ(events,
                  (std::vector<std::string>{"midi-open", "midi-play", "wave-start", "midi-end",
                                            c.sigintIgnored ? "wave-end" : "wave-stop"}));
        struct sigaction after {
        };
        sigaction(SIGINT, &before, &after);
        EXPECT_EQ(after.sa_handler, c.sigintIgnored ? SIG_IGN : before.sa_handler);
        SetPlayObserver({});
        mciSendString("close song", nullptr, 0, 0);
        if (c.window)
            DestroyWindow(window);
        TakePostedMessages();
    }
}

} // namespace
