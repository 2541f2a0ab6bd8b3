// The signals the window system takes on at its start: requests to end, each
// unless the parent set it to be ignored, and the file-size limit's signal,
// which must not end the program.  Each case runs in a fresh process, where
// the window system starts for the first time.
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

void StartFresh()
{
    static int argc = 1;
    static char name[] = "sonabar-tests";
    static char *argv[] = {name, nullptr};
    if (!StartWindowSystem(argc, argv))
        std::exit(3);
}

// 0 when every end signal is caught but those ignored before the start,
// and SIGXFSZ is ignored; each wrong one is told on stderr.
int CheckDispositions(const sigset_t &ignoredBefore)
{
    int wrong = 0;
    for (const int number : kEndSignals) {
        struct sigaction now {
        };
        sigaction(number, nullptr, &now);
        const bool ignored = sigismember(&ignoredBefore, number);
        const bool right = ignored ? now.sa_handler == SIG_IGN
                                   : now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL;
        if (!right) {
            std::fprintf(stderr, "%s is not %s\n", strsignal(number),
                         ignored ? "ignored" : "caught");
            ++wrong;
        }
    }
    struct sigaction fileSize {
    };
    sigaction(SIGXFSZ, nullptr, &fileSize);
    if (fileSize.sa_handler != SIG_IGN) {
        std::fprintf(stderr, "SIGXFSZ is not ignored\n");
        ++wrong;
    }
    return wrong;
}

TEST(TerminationSignals, EachIsCaughtUnlessIgnoredFromTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        std::initializer_list<int> ignored;
    } cases[] = {
        {"none ignored", {}},
        {"nohup", {SIGHUP}},
        {"a background job", {SIGINT}},
        {"all ignored", {SIGTERM, SIGHUP, SIGINT}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                sigset_t ignored;
                sigemptyset(&ignored);
                for (const int number : c.ignored)
                    sigaddset(&ignored, number);
                for (const int number : kEndSignals)
                    signal(number, sigismember(&ignored, number) ? SIG_IGN : SIG_DFL);
                signal(SIGXFSZ, SIG_DFL);
                StartFresh();
                std::exit(CheckDispositions(ignored));
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// With no window to close, Ctrl+C ends the program as it ends any other.
TEST(TerminationSignals, SigintWithoutAWindowEndsTheProgramByIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            StartFresh();
            raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
