// The executable's side of the window side, over a stand-in module: a run
// without windows loads nothing, finding and raising the running copy over
// KERNEL's socket; a box loads the window side and shows the box there; a
// windowed run hands over its arguments and show command; a window side
// that cannot be loaded is said in one line, and the run fails.  Each test is
// its own process (a module loads once per process).
#include "platform/kernel/local_socket.h"
#include "platform/kernel/published_window.h"
#include "platform/kernel/testing.h"
#include "platform/user/user.h"
#include "window_side/stand_in_window_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

class WindowSideTest : public ::testing::Test
{
protected:
    void SetUp() override { kernel::SetModuleDirectoryForTest(STAND_IN_DIR); }

    static bool Loaded()
    {
        void *module = dlopen(STAND_IN, RTLD_NOW | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    }

    // The stand-in's notes; only once it is loaded.
    static StandInLog &Log()
    {
        void *module = dlopen(STAND_IN, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(module, nullptr);
        auto get = reinterpret_cast<StandInLog *(*)()>(dlsym(module, kStandInLogSymbol));
        return *get();
    }

    int argc = 2;
    char arg0[8] = "sonabar";
    char arg1[12] = "chime.wav";
    char *argv[3] = {arg0, arg1, nullptr};
};

// A running copy that has published its main window: it greets every caller
// with its caption and answers a request to raise the window.
class RunningCopy
{
public:
    explicit RunningCopy(const char *caption)
        : listener_(kernel::ListenAt(kernel::PublishedWindowPath("Sonabar"), 8)),
          thread_([this, caption] { Serve(caption); })
    {
    }
    ~RunningCopy()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    bool Listening() const { return listener_ >= 0; }
    int RaisesAsked() const { return raises_; }

private:
    void Serve(const std::string &caption)
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            const int fd = kernel::AcceptFrom(listener_);
            if (fd < 0 || !kernel::GreetLaterCopy(fd, caption)) {
                close(fd);
                continue;
            }
            // Finding hangs up after the greeting; raising asks in a line.
            std::string request;
            if (kernel::ReadLineFrom(fd, request, 1000) && kernel::IsRaiseRequest(request)) {
                ++raises_;
                kernel::AnswerRaised(fd);
            }
            close(fd);
        }
    }

    int listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> raises_{0};
    std::thread thread_;
};

TEST_F(WindowSideTest, ARunWithoutWindowsLoadsNothing)
{
    DeferWindowSystem(argc, argv);
    EXPECT_EQ(FindWindow("Sonabar", "Sonabar"), 0); // no copy runs
    EXPECT_EQ(FindWindow(nullptr, nullptr), 0);     // no window of its own
    EXPECT_FALSE(BringWindowToTop(0x1000));
    EXPECT_FALSE(Loaded());
}

TEST_F(WindowSideTest, TheRunningCopysWindowIsFoundByItsCaptionAndRaised)
{
    RunningCopy running("Sonabar");
    ASSERT_TRUE(running.Listening());
    EXPECT_EQ(FindWindow("Sonabar", "Another"), 0);
    const HWND found = FindWindow("Sonabar", "Sonabar");
    ASSERT_NE(found, 0);
    EXPECT_NE(FindWindow("Sonabar", nullptr), 0);
    EXPECT_TRUE(BringWindowToTop(found));
    EXPECT_EQ(running.RaisesAsked(), 1);
    EXPECT_FALSE(BringWindowToTop(found + 100)); // a handle it never gave
    EXPECT_EQ(running.RaisesAsked(), 1);
    EXPECT_FALSE(Loaded());
}

TEST_F(WindowSideTest, ABoxLoadsTheWindowSideAndIsShownThereWithTheArguments)
{
    DeferWindowSystem(argc, argv);
    EXPECT_EQ(MessageBox(0, "Cannot play this file.", "Sonabar", MB_ICONEXCLAMATION),
              kStandInBoxAnswer);
    ASSERT_TRUE(Loaded());
    const StandInLog &log = Log();
    EXPECT_EQ(log.boxes, 1);
    EXPECT_EQ(log.runs, 0);
    EXPECT_EQ(log.argc, &argc);
    EXPECT_EQ(log.argv, argv);
    EXPECT_EQ(log.owner, 0);
    EXPECT_EQ(log.text, "Cannot play this file.");
    EXPECT_EQ(log.caption, "Sonabar");
    EXPECT_EQ(log.style, MB_ICONEXCLAMATION);
}

TEST_F(WindowSideTest, AWindowedRunHandsOverItsArgumentsAndShowCommand)
{
    EXPECT_EQ(RunWindowSide(argc, argv, SW_SHOWMINIMIZED), kStandInRunCode);
    const StandInLog &log = Log();
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(log.boxes, 0);
    EXPECT_EQ(log.argc, &argc);
    EXPECT_EQ(log.argv, argv);
    EXPECT_EQ(log.show, SW_SHOWMINIMIZED);
}

// What lies where the window side should be.
enum class InPlace { Nothing, Garbage, AnotherVersion };

struct UnusableCase {
    const char *name;
    InPlace inPlace;
    const char *reason; // in the line said
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnusableWindowSideTest : public WindowSideTest,
                               public ::testing::WithParamInterface<UnusableCase>
{
};

TEST_P(UnusableWindowSideTest, TheRunFailsAndABoxIsNotShownWithOneLineSaid)
{
    const UnusableCase &c = GetParam();
    std::string dir = (std::filesystem::temp_directory_path() / "sonabar-side-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    switch (c.inPlace) {
    case InPlace::Nothing:
        break;
    case InPlace::Garbage:
        std::ofstream(dir + "/" + window_side::kModuleFile) << "not a module";
        break;
    case InPlace::AnotherVersion:
        dir = OTHER_VERSION_DIR;
        break;
    }
    kernel::SetModuleDirectoryForTest(dir);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunWindowSide(argc, argv, SW_SHOWNORMAL), 1);
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_OK), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string line = "sonabar: cannot load the window system: " + dir + "/" +
                             window_side::kModuleFile + ": " + c.reason;
    EXPECT_EQ(said.rfind(line, 0), 0u) << said;
    // Said once, not for every call.
    EXPECT_EQ(said.find("cannot load", said.find("cannot load") + 1), std::string::npos) << said;
    if (c.inPlace != InPlace::AnotherVersion)
        std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Unusable, UnusableWindowSideTest,
    ::testing::Values(UnusableCase{"Missing", InPlace::Nothing, "No such file or directory"},
                      UnusableCase{"Garbage", InPlace::Garbage, ""},
                      UnusableCase{"AnotherVersion", InPlace::AnotherVersion,
                                   "not a module of this version of the program"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
