// A device id is never a window handle: code handed either (the Auto Play
// button's handle, the CD device's id) can tell them apart.
#include "mm_test_support.h"

#include "platform/user/user.h"
#include "test_support.h"

#include <cstdlib>
#include <set>

namespace
{

// Collects the handles of three live dialogs and their controls, then opens the CD device eight
// times and checks that the id in the reply is none of them. A dialog counts for four handles, its
// own and three controls, so twelve are in the set. The dialogs have to stay open until the loop
// ends, since only a live window can clash with an id.
const DialogTemplate Window{"IDWINDOW",
                            "Ids",
                            nullptr,
                            nullptr,
                            0,
                            0,
                            100,
                            60,
                            WS_POPUP | WS_CAPTION,
                            {{1, ControlKind::Button, "OK", 5, 5, 40, 14, WS_VISIBLE},
                             {2, ControlKind::Button, "Cancel", 50, 5, 40, 14, WS_VISIBLE},
                             {3, ControlKind::ListBox, "", 5, 20, 90, 30, WS_VISIBLE}}};

class DeviceIdTest : public mmtest::MmTest
{
};

TEST_F(DeviceIdTest, NeverEqualsAWindowHandle)
{
    testsupport::StartWindows();
    const std::string cue = samples::WriteCdImage(dir.path(), "disc", {75});
    ASSERT_FALSE(cue.empty());
    // Set before the first open, so that the device finds the disc image written above.
    setenv("SONABAR_CDROM", cue.c_str(), 1);

    std::set<HWND> windows;
    std::vector<HWND> dialogs;
    for (int i = 0; i < 3; ++i) {
        const HWND dlg = CreateDialogIndirect(&Window, 0, DefDlgProc);
        ASSERT_NE(dlg, 0);
        dialogs.push_back(dlg);
        windows.insert(dlg);
        for (int id : {1, 2, 3})
            windows.insert(GetDlgItem(dlg, id));
    }
    // Each open takes a new id; none may name a window.
    for (int i = 0; i < 8; ++i) {
        char reply[64] = {};
        ASSERT_EQ(mciSendString("open cdaudio", reply, sizeof reply, 0), 0u);
        // The reply is the id as text; atoi gives 0 for anything that is not a number, which the
        // next check catches.
        const auto id = static_cast<HWND>(std::atoi(reply));
        EXPECT_NE(id, 0);
        EXPECT_FALSE(windows.count(id)) << "device id " << id;
        // Asks the user layer itself, so a window that is not in the set counts too.
        EXPECT_FALSE(IsWindow(id)) << "device id " << id;
        // Without this the next open would meet a device that is still open.
        mciSendString("close cdaudio", nullptr, 0, 0);
    }
    for (HWND dlg : dialogs)
        DestroyWindow(dlg);
    unsetenv("SONABAR_CDROM");
}

} // namespace
