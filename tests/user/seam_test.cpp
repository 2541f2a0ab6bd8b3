// A toolkit window a sibling piece makes, adopted as a window of the layer:
// its messages come through the queue, it runs modally, and it goes with
// DestroyWindow.
#include "test_support.h"

#include "platform/user/seam.h"
#include "platform/user/user.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

class SeamTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::StartWindows(); }

    // Adopts a fresh widget; its handler notes every message it gets.
    HWND Adopt(HWND owner = 0)
    {
        widget = new QWidget(nullptr, Qt::Window);
        widget->setWindowTitle("Adopted");
        return user::AdoptWidget(widget, owner, "TestPicker",
                                 [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                     messages.push_back(m);
                                     if (m == WM_USER)
                                         EndDialog(h, static_cast<int>(w));
                                     return DefWindowProc(h, m, w, l);
                                 });
    }

    QPointer<QWidget> widget;
    std::vector<UINT> messages;
};

TEST_F(SeamTest, AdoptedWidgetIsAWindowOfItsOwn)
{
    const HWND hwnd = Adopt();
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(user::WidgetOfWindow(hwnd), widget.data());
    char text[32];
    GetWindowText(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Adopted");
    GetClassName(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "TestPicker");
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(widget.isNull()); // the layer owned it
}

TEST_F(SeamTest, ClosingPostsWmCloseAndTheDefaultDestroys)
{
    const HWND hwnd = Adopt();
    QCloseEvent close;
    QCoreApplication::sendEvent(widget, &close);
    EXPECT_TRUE(messages.empty()); // not from inside the toolkit's handler
    DispatchPendingMessages();
    EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(SeamTest, RunsModallyUntilEndDialogWithTheOwnerDisabled)
{
    static const DialogTemplate Owner{
        "SEAMOWNER", "Owner", nullptr, nullptr, 0, 0, 60, 40, WS_POPUP | WS_CAPTION, {}};
    const HWND owner = CreateDialogIndirect(&Owner, 0, DefDlgProc);
    const HWND hwnd = Adopt(owner);
    bool ownerDisabledMeanwhile = false;
    SetModalHook([&](const ModalEvent &event) {
        EXPECT_EQ(event.hwnd, hwnd);
        ownerDisabledMeanwhile = !IsWindowEnabled(owner);
        PostMessage(hwnd, WM_USER, 42, 0);
    });
    EXPECT_EQ(user::RunModal(hwnd, owner), 42);
    SetModalHook(testsupport::UnexpectedModal);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindow(hwnd)); // still made
    DestroyWindow(hwnd);
    DestroyWindow(owner);
}

} // namespace
