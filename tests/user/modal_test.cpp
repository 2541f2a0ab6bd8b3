// Message boxes, template dialogs and the file dialog share one modal run:
// each disables its owner while it is up, and gives the owner back enabled,
// with the focus on the control the user left it on.
#include "test_support.h"

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/testing.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

const DialogTemplate AskTemplate{
    "ASK",
    "Ask",
    nullptr,
    nullptr,
    0,
    0,
    80,
    30,
    WS_POPUP | WS_CAPTION,
    {{IDCANCEL, ControlKind::Button, "Cancel", 4, 4, 40, 14, WS_VISIBLE | WS_TABSTOP}}};

LRESULT EndsOnCancel(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) {
        EndDialog(h, IDCANCEL);
        return 0;
    }
    return DefDlgProc(h, m, w, l);
}

struct ModalCase {
    const char *name;
    // Runs one over the owner; the modal hook answers it with answer.
    std::function<void(HWND owner)> run;
    std::function<bool(HWND shown)> answer;
};

const ModalCase Cases[] = {
    {"message box", [](HWND owner) { MessageBox(owner, "Text", "Caption", MB_OK); },
     [](HWND box) { return PressButton(box, IDOK); }},
    {"template dialog",
     [](HWND owner) {
         const HWND dialog = CreateDialogIndirect(&AskTemplate, owner, EndsOnCancel);
         ASSERT_NE(dialog, 0);
         EXPECT_EQ(RunModalLoop(dialog, owner), IDCANCEL);
         DestroyWindow(dialog);
     },
     [](HWND dialog) { return PressButton(dialog, IDCANCEL); }},
    {"file dialog",
     [](HWND owner) {
         char name[PATHBUFSIZE] = "";
         OPENFILENAME ofn{};
         ofn.lStructSize = sizeof ofn;
         ofn.hwndOwner = owner;
         ofn.lpstrFile = name;
         ofn.nMaxFile = sizeof name;
         ofn.Flags = OFN_NOCHANGEDIR;
         EXPECT_FALSE(GetOpenFileName(&ofn));
     },
     [](HWND dialog) { return commdlg::Press(dialog, IDCANCEL); }},
};

// Runs body once for each case, over a fresh owner shown on the screen.
void ForEachCase(const std::function<void(const ModalCase &, HWND owner)> &body)
{
    testsupport::StartWindows();
    for (const ModalCase &c : Cases) {
        SCOPED_TRACE(c.name);
        const HWND owner = CreateDialogIndirect(&testsupport::TwoButtonOwner, 0, DefDlgProc);
        ASSERT_NE(owner, 0);
        ShowWindow(owner, SW_SHOWNORMAL);
        body(c, owner);
        SetModalHook(testsupport::UnexpectedModal);
        DestroyWindow(owner);
    }
}

TEST(ModalRunTest, EachModalWindowGivesItsOwnerBackEnabledWithItsFocus)
{
    ForEachCase([](const ModalCase &c, HWND owner) {
        SetFocus(GetDlgItem(owner, 11));
        ASSERT_EQ(GetFocus(), GetDlgItem(owner, 11));
        int shown = 0;
        bool ownerDisabledMeanwhile = false;
        SetModalHook([&](const ModalEvent &e) {
            ++shown;
            ownerDisabledMeanwhile = !IsWindowEnabled(owner);
            EXPECT_TRUE(c.answer(e.hwnd));
        });
        c.run(owner);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(ownerDisabledMeanwhile);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetFocus(), GetDlgItem(owner, 11));
    });
}

// A modal window destroyed while it is up ends its run, and the owner is
// given back as after any other end.
TEST(ModalRunTest, DestroyingTheModalWindowEndsItsRun)
{
    ForEachCase([](const ModalCase &c, HWND owner) {
        SetModalHook([](const ModalEvent &e) { EXPECT_TRUE(DestroyWindow(e.hwnd)); });
        c.run(owner);
        EXPECT_TRUE(IsWindowEnabled(owner));
    });
}

} // namespace
