// The player's front for the toolkit module, over a stand-in module: what a
// windowless run calls loads nothing; the first call that needs a window
// loads the module and hands it what was kept.  Each test is its own process
// (the module loads once per process).
#include "platform/kernel/testing.h"
#include "toolkit/fake_toolkit.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>

using toolkit::ToolkitTable;

namespace
{

class ToolkitFrontTest : public ::testing::Test
{
protected:
    void SetUp() override { kernel::SetModuleDirectoryForTest(FAKE_TOOLKIT_DIR); }

    static bool ModuleLoaded()
    {
        void *module = dlopen(FAKE_TOOLKIT, RTLD_NOW | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    }

    // The stand-in's notes; only once it is loaded.
    static FakeToolkitLog &Log()
    {
        void *module = dlopen(FAKE_TOOLKIT, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(module, nullptr);
        auto get = reinterpret_cast<FakeToolkitLog *(*)()>(dlsym(module, "fake_toolkit_log"));
        return *get();
    }

    int argc = 1;
    char arg0[8] = "sonabar";
    char *argv[2] = {arg0, nullptr};
};

const ResourceTable kFirstResources{};
const ResourceTable kSecondResources{};
const ResourceTable kLaterResources{};

TEST_F(ToolkitFrontTest, TheCallsOfAWindowlessRunLoadNothing)
{
    DeferWindowSystem(argc, argv);
    RegisterResources(&kFirstResources);
    EXPECT_NE(LoadAccelerators(0, kFakeAcceleratorName), 0);
    EXPECT_FALSE(IsWindow(0x4001));
    EXPECT_FALSE(CheckBreakKey());
    BeginBlockingWait();
    EXPECT_FALSE(WaitForWindowEvents(0));
    EndBlockingWait();
    EXPECT_FALSE(PostMessage(0x4001, WM_USER, 1, 2));
    EXPECT_EQ(FindWindow(nullptr, nullptr), 0);
    RemoveMainThreadPlayListener(3);
    RevokeMediaPlayer();
    EXPECT_EQ(FinishWindowSystem(7), 7);
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(ToolkitFrontTest, TheFirstOtherCallLoadsTheModuleAndHandsItWhatWasKept)
{
    DeferWindowSystem(argc, argv);
    RegisterResources(&kFirstResources);
    RegisterResources(&kSecondResources);
    EXPECT_EQ(SendMessage(3, 4, 0, 0), 3004);
    ASSERT_TRUE(ModuleLoaded());
    FakeToolkitLog &log = Log();
    EXPECT_EQ(log.deferredArgc, &argc);
    EXPECT_EQ(log.deferredArgv, argv);
    RegisterResources(&kLaterResources);
    EXPECT_EQ(log.resources, (std::vector<const ResourceTable *>{
                                 &kFirstResources, &kSecondResources, &kLaterResources}));
    // Loaded, the module answers what the front answered before.
    EXPECT_EQ(FinishWindowSystem(7), 7 + kFakeFinishOffset);
    log.calls.clear();
    IsWindow(5);
    RevokeMediaPlayer();
    EXPECT_EQ(log.calls, (std::vector<std::size_t>{offsetof(ToolkitTable, IsWindow),
                                                   offsetof(ToolkitTable, RevokeMediaPlayer)}));
}

// A message for the queue itself, or a window another copy may own, needs
// the module.
TEST_F(ToolkitFrontTest, AMessageForTheQueueLoadsTheModule)
{
    PostMessage(0, WM_USER, 0, 0);
    ASSERT_TRUE(ModuleLoaded());
    EXPECT_EQ(Log().calls, (std::vector<std::size_t>{offsetof(ToolkitTable, PostMessage)}));
}

TEST_F(ToolkitFrontTest, AWindowByNameLoadsTheModule)
{
    FindWindow("Sonabar", nullptr);
    ASSERT_TRUE(ModuleLoaded());
    EXPECT_EQ(Log().calls, (std::vector<std::size_t>{offsetof(ToolkitTable, FindWindow)}));
}

TEST_F(ToolkitFrontTest, AnAcceleratorTableKeptBeforeTheModuleLoadsWithTheFirstKey)
{
    const HACCEL keys = LoadAccelerators(0, kFakeAcceleratorName);
    const HACCEL missing = LoadAccelerators(0, "MISSING");
    ASSERT_NE(keys, 0);
    ASSERT_NE(missing, 0); // cannot be known before the module is there
    EXPECT_FALSE(ModuleLoaded());

    MSG msg{};
    EXPECT_EQ(TranslateAccelerator(3, keys, &msg), 1);
    ASSERT_TRUE(ModuleLoaded());
    EXPECT_EQ(TranslateAccelerator(3, missing, &msg), 0);
    EXPECT_EQ(TranslateAccelerator(3, keys, &msg), 1);
    EXPECT_EQ(TranslateAccelerator(3, 0, &msg), 0);
    EXPECT_EQ(TranslateAccelerator(3, 99, &msg), 0);
    // The module's own handle, and its table loaded once.
    FakeToolkitLog &log = Log();
    EXPECT_EQ(log.translatedWith,
              (std::vector<HACCEL>{kFakeAcceleratorHandle, kFakeAcceleratorHandle}));
    // Once the module is there, a missing table is known at once.
    EXPECT_EQ(LoadAccelerators(0, "MISSING"), 0);
    const HACCEL again = LoadAccelerators(0, kFakeAcceleratorName);
    EXPECT_EQ(TranslateAccelerator(3, again, &msg), 1);
}

TEST_F(ToolkitFrontTest, WithoutTheModuleTheStartFailsAndSaysWhy)
{
    kernel::SetModuleDirectoryForTest("/nonexistent");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(StartWindowSystem(argc, argv));
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_OK), 0);
    EXPECT_EQ(SendMessage(3, 4, 0, 0), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("sonabar: cannot load the window system"), std::string::npos) << said;
    // Said once, not for every call.
    EXPECT_EQ(said.find("cannot load", said.find("cannot load") + 1), std::string::npos) << said;
}

} // namespace
