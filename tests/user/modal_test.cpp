// Message boxes, template dialogs and the file dialog share one modal run:
// each disables its owner while it is up, and gives the owner back enabled,
// with the focus on the control the user left it on.
#include "test_support.h"

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/testing.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <functional>
#include <vector>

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

// A button that opens a modal window: its mnemonic's letter is that of the
// window's first button, the default one.
const DialogTemplate OpenerTemplate{
    "OPENER",
    "Opener",
    nullptr,
    nullptr,
    0,
    0,
    80,
    30,
    WS_POPUP | WS_CAPTION,
    {{20, ControlKind::Button, "&Yank", 4, 4, 40, 14, WS_VISIBLE | WS_TABSTOP}}};
const DialogTemplate AnswerTemplate{
    "ANSWER",
    "Answer",
    nullptr,
    nullptr,
    0,
    0,
    90,
    30,
    WS_POPUP | WS_CAPTION,
    {{IDYES, ControlKind::Button, "&Yes", 4, 4, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
     {IDNO, ControlKind::Button, "&No", 46, 4, 40, 14, WS_VISIBLE | WS_TABSTOP}}};

LRESULT EndsWithTheButton(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND) {
        EndDialog(h, LOWORD(w));
        return 0;
    }
    return DefDlgProc(h, m, w, l);
}

// A key that presses a button, and how the window system gives it: held
// long enough to repeat, then let go.
struct Stroke {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
};
const Stroke Strokes[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r"},
    {"Space", Qt::Key_Space, Qt::NoModifier, " "},
    {"mnemonic", Qt::Key_Y, Qt::AltModifier, "y"},
};
enum class KeyStep { Press, Repeat, Release };
const std::vector<KeyStep> HeldStroke{KeyStep::Press, KeyStep::Repeat, KeyStep::Repeat,
                                      KeyStep::Release};

// One step of a stroke, to the focus of the window that has the keyboard,
// which a window manager makes the window shown last.
void Give(const Stroke &stroke, KeyStep step, HWND window)
{
    QWidget *frame = user::WidgetOf(window)->window();
    if (QApplication::activeWindow() != frame)
        QApplication::setActiveWindow(frame);
    QWidget *focus = frame->focusWidget() ? frame->focusWidget() : frame;
    QTest::simulateEvent(focus, step != KeyStep::Release, stroke.key, stroke.modifiers, stroke.text,
                         step == KeyStep::Repeat);
}

// Whether a button of the window is pressed: gone, or going down (a
// toolkit box's button shows a mnemonic's press before it acts).
bool Answered(HWND window)
{
    if (!IsWindowVisible(window))
        return true;
    for (const QAbstractButton *button : user::WidgetOf(window)->findChildren<QAbstractButton *>())
        if (button->isDown())
            return true;
    return false;
}

// A key that pressed a button which opened a modal window is not the new
// window's: its repeats and its release leave the window up, and the window
// answers a press of Return of its own.
TEST(ModalRunTest, TheKeyThatOpensAModalWindowIsNotItsAnswer)
{
    testsupport::StartWindows();
    const struct {
        const char *name;
        std::function<int(HWND owner)> run; // its answer
    } modals[] = {
        {"message box", [](HWND owner) { return MessageBox(owner, "Text", "Caption", MB_YESNO); }},
        {"template dialog",
         [](HWND owner) {
             const HWND dialog = CreateDialogIndirect(&AnswerTemplate, owner, EndsWithTheButton);
             const int result = RunModalLoop(dialog, owner);
             DestroyWindow(dialog);
             return result;
         }},
    };
    for (const auto &modal : modals) {
        for (const Stroke &stroke : Strokes) {
            SCOPED_TRACE(std::string(stroke.name) + ", " + modal.name);
            int opened = 0;
            int answer = 0;
            const HWND owner =
                CreateDialogIndirect(&OpenerTemplate, 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
                    if (m == WM_COMMAND && LOWORD(w) == 20) {
                        ++opened;
                        answer = modal.run(h);
                        return LRESULT{0};
                    }
                    return DefDlgProc(h, m, w, l);
                });
            ASSERT_NE(owner, 0);
            ShowWindow(owner, SW_SHOWNORMAL);
            SetFocus(GetDlgItem(owner, 20));
            std::size_t next = 0;
            bool upThroughTheStroke = false;
            SetModalHook([&](const ModalEvent &e) {
                // The rest of the stroke reaches the window that is up now.
                for (; next < HeldStroke.size(); ++next) {
                    Give(stroke, HeldStroke[next], e.hwnd);
                    testsupport::PumpThrough(e.hwnd);
                }
                upThroughTheStroke = !Answered(e.hwnd);
                Give(Strokes[0], KeyStep::Press, e.hwnd);
                testsupport::PumpThrough(e.hwnd);
                Give(Strokes[0], KeyStep::Release, e.hwnd);
                testsupport::PumpThrough(e.hwnd);
                if (IsWindowVisible(e.hwnd))
                    PressButton(e.hwnd, IDNO);
            });
            while (next < HeldStroke.size() && !opened) {
                Give(stroke, HeldStroke[next++], owner);
                testsupport::PumpThrough(owner);
            }
            testsupport::PumpThrough(owner);
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(upThroughTheStroke);
            EXPECT_EQ(answer, IDYES);
            SetModalHook(testsupport::UnexpectedModal);
            DestroyWindow(owner);
        }
    }
}

} // namespace
