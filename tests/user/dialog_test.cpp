// Windows from templates, the dialog manager's keys, modal loops, message
// boxes and menus.
#include "test_support.h"

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using K = ControlKind;
using testsupport::PumpThrough;
// For controls the Tab key may stop at. The list boxes are written without it, so Tab passes them
// by.
constexpr DWORD Tab = WS_VISIBLE | WS_TABSTOP;

// The order of the controls is the order Tab and the arrows follow. No button has
// BS_DEFPUSHBUTTON, so Enter on the list has no button to press, and the disabled 13 sits between
// two enabled ones so that tests can see it skipped. Without WS_VISIBLE the window starts hidden.
const DialogTemplate PlainDialog{
    "PLAIN",
    "Plain",
    nullptr,
    "TESTMENU",
    10,
    10,
    120,
    80,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {10, K::ListBox, "", 4, 4, 50, 60, WS_VISIBLE | WS_BORDER | LBS_NOTIFY},
        {11, K::Button, "&One", 60, 4, 40, 14, Tab},
        {12, K::Button, "&Two", 60, 20, 40, 14, Tab},
        {13, K::Button, "Off", 60, 36, 40, 14, Tab | WS_DISABLED},
        {IDCANCEL, K::Button, "&Cancel", 60, 52, 40, 14, Tab},
    }};

// The counterpart of PLAIN: it has a default button, 20, but no Cancel button and no menu.
const DialogTemplate DefaultButtonDialog{
    "WITHDEFAULT",
    "With default",
    nullptr,
    nullptr,
    10,
    10,
    120,
    80,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {10, K::ListBox, "", 4, 4, 50, 60, WS_VISIBLE | WS_BORDER},
        {20, K::Button, "Go", 60, 4, 40, 14, Tab | BS_DEFPUSHBUTTON},
    }};

// A control's mnemonic shares its letter with a menu title; the last button
// is the dialog's Help button.
const DialogTemplate KeysDialog{"KEYS",
                                "Keys",
                                nullptr,
                                "TESTMENU",
                                10,
                                10,
                                120,
                                60,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                {
                                    {10, K::ListBox, "", 4, 4, 50, 40, WS_VISIBLE | WS_BORDER},
                                    {14, K::Button, "&Fetch", 60, 4, 40, 14, Tab},
                                    {15, K::Button, "&Help", 60, 20, 40, 14, Tab},
                                },
                                15};

// Narrow controls for long texts; the last list box scrolls sideways, and the
// last static is a label.
const DialogTemplate NarrowDialog{
    "NARROW",
    "Narrow",
    nullptr,
    nullptr,
    10,
    10,
    200,
    90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {20, K::Static, "", 4, 4, 60, 8, WS_VISIBLE | SS_LEFT},
        {21, K::ListBox, "", 4, 16, 60, 60, WS_VISIBLE | WS_BORDER | WS_VSCROLL},
        {22, K::ListBox, "", 70, 16, 60, 60, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL},
        {-1, K::Static, "A label far wider than its room", 134, 4, 20, 8, WS_VISIBLE | SS_LEFT},
    }};

// Lists and an edit field with their labels: two headings over two lists
// with a caption the program fills between them, a list whose only label is
// such a caption, and a field whose label stands before it on its row.
const DialogTemplate LabelledDialog{
    "LABELLED",
    "Labelled",
    nullptr,
    nullptr,
    10,
    10,
    200,
    90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {-1, K::Static, "Files to Choose From", 4, 4, 60, 8, WS_VISIBLE | SS_LEFT},
        {-1, K::Static, "Chosen", 70, 4, 60, 8, WS_VISIBLE | SS_LEFT},
        {30, K::Static, "/some/folder/*.WAV", 4, 13, 126, 8, WS_VISIBLE | SS_LEFT},
        {31, K::ListBox, "", 4, 23, 60, 40, Tab | WS_BORDER | LBS_NOTIFY},
        {32, K::ListBox, "", 70, 23, 60, 40, Tab | WS_BORDER},
        {33, K::Static, "Directory", 136, 4, 60, 8, WS_VISIBLE | SS_LEFT},
        {34, K::ListBox, "", 136, 13, 60, 50, WS_VISIBLE | WS_BORDER},
        {-1, K::Static, "&Name:", 4, 70, 30, 8, WS_VISIBLE | SS_LEFT},
        {35, K::Edit, "typed", 36, 68, 60, 12, Tab | WS_BORDER},
        {36, K::Button, "&Go", 100, 68, 30, 14, Tab},
    }};

// Item 201 starts checked and 202 does not, so both states can be read before a test changes one.
// The separator has neither text nor id.
const MenuTemplate TestMenu{
    "TESTMENU",
    {{"&File", {{"&Checked", 201, MF_CHECKED}, {nullptr, 0, MF_SEPARATOR}, {"&Plain", 202, 0}}}}};

const ResourceTable Resources{
    {&PlainDialog, &DefaultButtonDialog, &KeysDialog, &NarrowDialog, &LabelledDialog},
    {&TestMenu},
    {},
    {}};

// Records what reaches a window's procedure.
struct Recorder {
    // The second value is the WPARAM as it came: the control or menu id in the low word, the
    // notification code in the high word.
    std::vector<std::pair<UINT, WPARAM>> commands;
    WNDPROC Proc()
    {
        return [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_COMMAND)
                commands.emplace_back(m, w);
            // Commands go on to the default procedure after being noted, so recording does not
            // change what the window does.
            return DefDlgProc(h, m, w, l);
        };
    }
};

class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::StartWindows();
        RegisterResources(&Resources);
    }
    void TearDown() override
    {
        for (HWND h : made)
            DestroyWindow(h);
        SetModalHook(testsupport::UnexpectedModal);
    }
    HWND Make(const char *name, Recorder &rec)
    {
        HWND h = CreateDialog(name, 0, rec.Proc());
        made.push_back(h);
        return h;
    }
    static MSG Key(HWND target, WORD vk)
    {
        MSG m;
        m.hwnd = target;
        m.message = WM_KEYDOWN;
        m.wParam = vk;
        return m;
    }
    static int CountCommands(const Recorder &rec, WORD id)
    {
        int n = 0;
        for (const auto &c : rec.commands)
            n += LOWORD(c.second) == id;
        return n;
    }
    static void ClosePopups()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    std::vector<HWND> made;
};

TEST_F(DialogTest, MadeFromTemplateWithControlsInOrder)
{
    Recorder rec;
    HWND dlg = Make("plain", rec); // names match without regard to case
    ASSERT_NE(dlg, 0);
    EXPECT_FALSE(IsWindowVisible(dlg)); // no WS_VISIBLE in the template
    char text[32];
    GetWindowText(GetDlgItem(dlg, 11), text, sizeof text);
    EXPECT_STREQ(text, "&One");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 13)));
    EXPECT_EQ(GetDlgItem(dlg, 99), 0);
    // A dialog unit is a quarter of the average letter width of the
    // dialog's font, unrounded, and an eighth of its line height.
    const QFont font = user::WidgetOf(dlg)->font();
    const double letterWidth = QFontMetricsF(font).horizontalAdvance(
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                               52;
    const int lineHeight = QFontMetrics(font).height();
    const SIZE client = GetClientSize(dlg);
    EXPECT_EQ(client.cx, std::lround(120 * letterWidth / 4));
    EXPECT_EQ(client.cy, 80 * lineHeight / 8);
    const SIZE base = GetDialogBaseUnits(dlg);
    EXPECT_EQ(base.cx, std::lround(letterWidth));
    EXPECT_EQ(base.cy, lineHeight);
}

// One key press and the command it must cause. The focus is given by control id because handles
// exist only once the dialog is made.
struct KeyCase {
    const char *name;
    const char *dialog;
    int focusId;
    WORD vk;
    WPARAM expectedCommand;
};

// GoogleTest finds this by argument type and prints the case's name in messages instead of its raw
// bytes.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture with the parameter, so the key cases use the same Make, Key and cleanup as the
// plain tests.
class DialogKeyTest : public DialogTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(DialogKeyTest, EnterAndEscapeBecomeCommands)
{
    const KeyCase &c = GetParam();
    Recorder rec;
    HWND dlg = Make(c.dialog, rec);
    MSG m = Key(GetDlgItem(dlg, c.focusId), c.vk);
    EXPECT_TRUE(IsDialogMessage(dlg, &m));
    // Nothing is dispatched between the key and this check, so the command has to be sent from
    // within IsDialogMessage. A posted one would still be waiting and the count would be 0.
    ASSERT_EQ(rec.commands.size(), 1u);
    EXPECT_EQ(LOWORD(rec.commands[0].second), c.expectedCommand);
}

// The focused button wins over the rest, then the default button, then plain IDOK: Enter gives 12
// on button 12, 20 on the list of WITHDEFAULT, and IDOK on the list of PLAIN. Escape gives
// IDCANCEL even where no control has that id. The last argument names each test after its case, so
// names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(KeyCase{"EnterOnListIsOk", "PLAIN", 10, VK_RETURN, IDOK},
                      KeyCase{"EnterOnButtonPressesIt", "PLAIN", 12, VK_RETURN, 12},
                      KeyCase{"EnterOnListPressesDefault", "WITHDEFAULT", 10, VK_RETURN, 20},
                      KeyCase{"EscapeIsCancel", "PLAIN", 10, VK_ESCAPE, IDCANCEL},
                      KeyCase{"EscapeWithoutCancelButton", "WITHDEFAULT", 20, VK_ESCAPE, IDCANCEL}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogTest, OtherWindowsMessagesAreNotTaken)
{
    Recorder a, b;
    HWND one = Make("PLAIN", a);
    HWND two = Make("PLAIN", b);
    // The key belongs to a control of the second dialog while the first is asked. Taking it would
    // press a button in the wrong window, so the answer must be false and the message is left to
    // the caller.
    MSG m = Key(GetDlgItem(two, 10), VK_RETURN);
    EXPECT_FALSE(IsDialogMessage(one, &m));
    EXPECT_TRUE(a.commands.empty());
}

TEST_F(DialogTest, TabMovesThroughTabStopsInTemplateOrder)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    SetFocus(GetDlgItem(dlg, 11));
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 11));
    // The target is read from GetFocus for each key, as each Tab has moved the focus since the
    // last.
    MSG m = Key(GetFocus(), VK_TAB);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 12));
    // The disabled button is passed over, and the list has no tab stop.
    m = Key(GetFocus(), VK_TAB);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    // From the last tab stop the search wraps to the start, passes list box 10 and comes to 11.
    m = Key(GetFocus(), VK_TAB);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 11));
}

// A window disabled while a modal box or dialog of its own runs gets the
// control back that had the focus, as the user left it.
TEST_F(DialogTest, FocusComesBackAfterAModalRun)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    SetFocus(GetDlgItem(dlg, 12));
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 12));
    // The hook has to be in place before the call, because MessageBox does not return until a
    // button is pressed.
    SetModalHook([](const ModalEvent &e) { PressButton(e.hwnd, IDOK); });
    EXPECT_EQ(MessageBox(dlg, "Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 12));

    // Moves to a different control than in the first half, so the last check cannot pass on a
    // focus left over from the message box.
    SetFocus(GetDlgItem(dlg, 11));
    SetModalHook([](const ModalEvent &e) { PressButton(e.hwnd, IDCANCEL); });
    const auto endsOnCancel = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) {
            // Ends the modal loop and makes IDCANCEL the result of DialogBox; returning 0 here
            // keeps the command from the default procedure.
            EndDialog(h, IDCANCEL);
            return 0;
        }
        return DefDlgProc(h, m, w, l);
    };
    EXPECT_EQ(DialogBox("PLAIN", dlg, endsOnCancel, 0), IDCANCEL);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 11));
}

TEST_F(DialogTest, ArrowsMoveWithinTheGroupUnlessTheControlWantsThem)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    SetFocus(GetDlgItem(dlg, 11));
    MSG m = Key(GetFocus(), VK_DOWN);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 12));
    m = Key(GetFocus(), VK_DOWN); // past the disabled button
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    // Going up must skip the disabled 13 as well, so from Cancel the focus lands on 12.
    m = Key(GetFocus(), VK_UP);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 12));
    // A list box keeps its arrows for itself.
    SetFocus(GetDlgItem(dlg, 10));
    m = Key(GetFocus(), VK_DOWN);
    IsDialogMessage(dlg, &m);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
}

TEST_F(DialogTest, ControlsAreNamedForScreenReadersByTheirText)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    EXPECT_EQ(user::WidgetOf(GetDlgItem(dlg, 11))->accessibleName().toStdString(), "One");
    // The accessible name has to follow a later text change, and the mark is dropped wherever it
    // stands: "Re&sume" is read as "Resume".
    SetWindowText(GetDlgItem(dlg, 11), "Re&sume");
    EXPECT_EQ(user::WidgetOf(GetDlgItem(dlg, 11))->accessibleName().toStdString(), "Resume");
    EXPECT_EQ(user::WidgetOf(dlg)->accessibleName().toStdString(), "Plain");
}

struct NameCase {
    int id;
    const char *name;
};

// A control without a text of its own takes its label's: the nearest static
// above it or before it on its row, a fixed label before a caption the
// program fills in; its own text, an edit field's, is not its name.
TEST_F(DialogTest, ListsAndFieldsAreNamedByTheirLabels)
{
    Recorder rec;
    HWND dlg = Make("LABELLED", rec);
    const NameCase cases[] = {
        {31, "Files to Choose From"},
        {32, "Chosen"},
        {34, "Directory"},
        {35, "Name:"}, // the accelerator is not spoken
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(AccessibleNameForTest(GetDlgItem(dlg, c.id)), c.name) << c.id;

    // The name follows the caption that gives it; a heading stays.
    SetWindowText(GetDlgItem(dlg, 33), "/music/*.MID");
    SetWindowText(GetDlgItem(dlg, 30), "/other/*.MID");
    EXPECT_EQ(AccessibleNameForTest(GetDlgItem(dlg, 34)), "/music/*.MID");
    EXPECT_EQ(AccessibleNameForTest(GetDlgItem(dlg, 31)), "Files to Choose From");
}

// Every object of a window's accessible tree that says it is focused.
void CollectFocused(QAccessibleInterface *access, std::vector<std::string> &focused)
{
    if (!access)
        return;
    if (access->state().focused)
        focused.push_back(access->text(QAccessible::Name).toStdString());
    for (int i = 0; i < access->childCount(); ++i)
        CollectFocused(access->child(i), focused);
}

// The caret's entry is focused while its box has the focus, and only then:
// one object at a time says it holds the focus.
TEST_F(DialogTest, AListEntryIsFocusedOnlyWhileItsBoxHasTheFocus)
{
    Recorder rec;
    HWND dlg = Make("LABELLED", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    const HWND list = GetDlgItem(dlg, 31);
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessage(dlg, 32, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x.wav"));
    SendDlgItemMessage(dlg, 32, LB_SETCURSEL, 0, 0);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(user::WidgetOf(list));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->childCount(), 3);
    const auto focusedNow = [&] {
        std::vector<std::string> focused;
        CollectFocused(QAccessible::queryAccessibleInterface(user::WidgetOf(dlg)), focused);
        return focused;
    };

    QApplication::setActiveWindow(user::WidgetOf(dlg));
    SetFocus(list);
    UserSelectListEntry(list, 1);
    ASSERT_TRUE(user::WidgetOf(list)->hasFocus());
    EXPECT_TRUE(box->child(1)->state().focused);
    EXPECT_TRUE(box->child(1)->state().selected);
    EXPECT_EQ(box->child(1)->text(QAccessible::Name).toStdString(), "b.wav");

    SetFocus(GetDlgItem(dlg, 36));
    EXPECT_FALSE(box->child(1)->state().focused);
    EXPECT_TRUE(box->child(1)->state().selected);
    EXPECT_EQ(focusedNow(), std::vector<std::string>{"Go"});
}

TEST_F(DialogTest, TemplateWindowsAreNotResizable)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    QWidget *frame = user::WidgetOf(dlg);
    // Equal minimum and maximum sizes are how Qt fixes a window's size.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
}

TEST_F(DialogTest, TypedKeysReachTheQueueAsMessages)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    // Unlike Key, this goes in through the toolkit, so the test covers the whole way from key
    // event to queued message to command.
    TypeKey(GetDlgItem(dlg, 12), VK_RETURN);
    MSG msg;
    bool sawKey = false;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // Collected with |= because other messages may follow the key and must not reset the
        // result. The loop is written out here since PumpThrough does not let a test look at the
        // messages.
        sawKey |= msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        if (!IsDialogMessage(dlg, &msg))
            DispatchMessage(&msg);
    }
    EXPECT_TRUE(sawKey);
    ASSERT_FALSE(rec.commands.empty());
    EXPECT_EQ(LOWORD(rec.commands.back().second), 12u);
}

// Keys that reach the toolkit together, before the program has read the
// first (a busy program), go where the focus is when each is read: a Tab
// typed ahead moves on from where the Tab before it left the focus, and a
// Return presses the button that Tab came to.
TEST_F(DialogTest, KeysTypedAheadFollowTheFocusTheEarlierOnesMove)
{
    struct Case {
        std::vector<WORD> keys;
        HWND (*expectedFocus)(HWND dialog);
        int pressed; // 0: none
    };
    const Case cases[] = {
        {{VK_TAB, VK_TAB}, [](HWND d) { return GetDlgItem(d, IDCANCEL); }, 0},
        {{VK_TAB, VK_RETURN}, [](HWND d) { return GetDlgItem(d, 12); }, 12},
        {{VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, [](HWND d) { return GetDlgItem(d, 11); }, 11},
    };
    for (const Case &c : cases) {
        Recorder rec;
        HWND dlg = Make("PLAIN", rec);
        ShowWindow(dlg, SW_SHOWNORMAL);
        DispatchPendingMessages();
        SetFocus(GetDlgItem(dlg, 11));
        ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 11));
        // The toolkit hands each key to the control that has the focus now.
        for (WORD vk : c.keys)
            TypeKey(GetFocus(), vk);
        PumpThrough(dlg);
        EXPECT_EQ(GetFocus(), c.expectedFocus(dlg)) << c.keys.size() << " keys";
        std::vector<int> pressed;
        for (const auto &[message, wParam] : rec.commands)
            pressed.push_back(LOWORD(wParam));
        EXPECT_EQ(pressed, c.pressed ? std::vector<int>{c.pressed} : std::vector<int>{})
            << c.keys.size() << " keys";
        DestroyWindow(dlg);
        made.pop_back();
    }
}

TEST_F(DialogTest, MnemonicPressesItsButtonAtOnce)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    QWidget *frame = user::WidgetOf(dlg);
    ASSERT_NE(frame, nullptr);
    // Qt matches mnemonics only in the active window, so without this the key would find no
    // button.
    QApplication::setActiveWindow(frame);
    // Alt+T is "&Two"; the command is there as soon as the key has been
    // handled, with no time for an animation to run.
    QTest::keyClick(frame, Qt::Key_T, Qt::AltModifier);
    // A button's click is posted as a command, so it reaches the procedure only when the queue is
    // dispatched.
    DispatchPendingMessages();
    ASSERT_FALSE(rec.commands.empty());
    EXPECT_EQ(LOWORD(rec.commands.back().second), 12u);
    EXPECT_EQ(HIWORD(rec.commands.back().second), BN_CLICKED);
}

TEST_F(DialogTest, AltLetterPressesTheControlBeforeTheMenuTitle)
{
    Recorder rec;
    HWND dlg = Make("KEYS", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    QWidget *frame = user::WidgetOf(dlg);
    QApplication::setActiveWindow(frame);
    SetFocus(GetDlgItem(dlg, 10));
    // Alt+F is "&Fetch" and the menu's "&File": the button, every time.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
        PumpThrough(dlg);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "press " << i;
        // If a menu did open, it is closed so that the next press starts from the same state.
        ClosePopups();
    }
    EXPECT_EQ(CountCommands(rec, 14), 3);
    // The title stays reachable: Alt, then its letter.
    SetFocus(GetDlgItem(dlg, 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
    auto *bar = frame->findChild<QMenuBar *>();
    ASSERT_TRUE(bar && bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_F);
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    ClosePopups();
    // Still 3: with the menu bar in charge, the letter opened the menu and did not press "&Fetch"
    // as well.
    EXPECT_EQ(CountCommands(rec, 14), 3);
}

TEST_F(DialogTest, MenuIsReachedByItsLetterAltAloneAndF10)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec); // no control has "&F"
    ShowWindow(dlg, SW_SHOWNORMAL);
    QWidget *frame = user::WidgetOf(dlg);
    QApplication::setActiveWindow(frame);
    SetFocus(GetDlgItem(dlg, 10));
    auto *bar = frame->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);

    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+F";
    ClosePopups();

    // Alt alone puts the menu bar in keyboard mode: its first title lit,
    // the arrows and the titles' letters there.
    SetFocus(GetDlgItem(dlg, 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
    EXPECT_TRUE(bar->hasFocus()) << "Alt";
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    // Escape leaves keyboard mode, so the F10 check below does not start with the bar already
    // active.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar->hasFocus());

    SetFocus(GetDlgItem(dlg, 10));
    // F10 arrives as a key message and acts when the dialog manager reads it, hence the pump; the
    // Alt key above took effect without one.
    TypeKey(GetDlgItem(dlg, 10), VK_F10);
    PumpThrough(dlg);
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "F10";
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    ClosePopups();
    // Opening and closing menus three ways chose no item, so no command may have reached the
    // window.
    EXPECT_TRUE(rec.commands.empty());
}

TEST_F(DialogTest, F1PressesTheHelpButtonTheTemplateNames)
{
    Recorder keys;
    // This template ends with 15, the id of its Help button. F1 goes by that field and not by the
    // caption.
    HWND dlg = Make("KEYS", keys);
    ShowWindow(dlg, SW_SHOWNORMAL);
    TypeKey(GetDlgItem(dlg, 10), VK_F1);
    PumpThrough(dlg);
    EXPECT_EQ(CountCommands(keys, 15), 1);
    // Disabled, it is not pressed.
    EnableWindow(GetDlgItem(dlg, 15), FALSE);
    TypeKey(GetDlgItem(dlg, 10), VK_F1);
    PumpThrough(dlg);
    // The count stays at 1 from the first press, which shows that the second F1 did nothing.
    EXPECT_EQ(CountCommands(keys, 15), 1);

    Recorder plain;
    HWND other = Make("PLAIN", plain); // no Help button named
    ShowWindow(other, SW_SHOWNORMAL);
    TypeKey(GetDlgItem(other, 10), VK_F1);
    PumpThrough(other);
    EXPECT_TRUE(plain.commands.empty());
}

TEST_F(DialogTest, TextsWiderThanTheirControlShowTheirEndAndStayWhole)
{
    const std::string whole = "/home/user/Music/Collections/Of/Many/Old/Folders/chimes.wav";
    const std::string shortName = "a.wav";
    Recorder rec;
    HWND dlg = Make("NARROW", rec);
    ShowWindow(dlg, SW_SHOWNORMAL);
    const HWND label = GetDlgItem(dlg, 20);
    SetWindowText(label, whole.c_str());
    for (int id : {21, 22}) {
        SendDlgItemMessage(dlg, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(whole.c_str()));
        SendDlgItemMessage(dlg, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shortName.c_str()));
    }
    // Some of the start, an ellipsis, and the file name whole.
    const auto elidedKeepingItsEnds = [&](const std::string &shown) {
        const std::size_t cut = shown.find("\u2026");
        return cut != std::string::npos && cut > 0 && whole.starts_with(shown.substr(0, cut)) &&
               shown.substr(cut + std::strlen("\u2026")) == "/chimes.wav";
    };

    // The caption: drawn elided, held whole.
    EXPECT_TRUE(elidedKeepingItsEnds(ShownTextForTest(label))) << ShownTextForTest(label);
    EXPECT_EQ(ToolTipForTest(label), whole);
    char text[256];
    GetWindowText(label, text, sizeof text);
    EXPECT_EQ(text, whole);
    QAccessibleInterface *labelAccess =
        QAccessible::queryAccessibleInterface(user::WidgetOf(label));
    ASSERT_NE(labelAccess, nullptr);
    EXPECT_EQ(labelAccess->text(QAccessible::Name).toStdString(), whole);

    // The list box entry likewise; a short entry is drawn as it is.
    const HWND list = GetDlgItem(dlg, 21);
    EXPECT_TRUE(elidedKeepingItsEnds(ShownTextForTest(list, 0))) << ShownTextForTest(list, 0);
    EXPECT_EQ(ToolTipForTest(list, 0), whole);
    EXPECT_EQ(ShownTextForTest(list, 1), shortName);
    EXPECT_EQ(ToolTipForTest(list, 1), "");
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(text, whole);
    QAccessibleInterface *listAccess = QAccessible::queryAccessibleInterface(user::WidgetOf(list));
    ASSERT_NE(listAccess, nullptr);
    ASSERT_GE(listAccess->childCount(), 1);
    EXPECT_EQ(listAccess->child(0)->text(QAccessible::Name).toStdString(), whole);

    // A long name without a folder keeps its start and its extension.
    const std::string name = "A rather long name of a chime sound in the tower.WAV";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    const std::string shownName = ShownTextForTest(list, 2);
    const std::size_t cut = shownName.find("\u2026");
    ASSERT_NE(cut, std::string::npos) << shownName;
    EXPECT_TRUE(cut > 0 && name.starts_with(shownName.substr(0, cut))) << shownName;
    EXPECT_TRUE(shownName.ends_with(".WAV")) << shownName;

    // A box that scrolls sideways shows the whole entry, to scroll to.
    EXPECT_EQ(ShownTextForTest(GetDlgItem(dlg, 22), 0), whole);

    // A label is never elided.
    const HWND fixed = user::Record(dlg)->controls.back();
    EXPECT_EQ(ShownTextForTest(fixed), "A label far wider than its room");
    EXPECT_EQ(ToolTipForTest(fixed), "");
}

TEST_F(DialogTest, ButtonClickPostsCommandWithControlAndCode)
{
    LPARAM seen = 0;
    HWND dlg = CreateDialog("PLAIN", 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && LOWORD(w) == 11)
            seen = l;
        return DefDlgProc(h, m, w, l);
    });
    made.push_back(dlg);
    ASSERT_TRUE(PressButton(dlg, 11));
    EXPECT_EQ(seen, 0); // posted, not sent
    DispatchPendingMessages();
    // The LPARAM holds the control's handle in its low word and the notification code in its high
    // word, the layout of 16-bit Windows. The comparison therefore relies on handles that fit in
    // 16 bits.
    EXPECT_EQ(LOWORD(seen), GetDlgItem(dlg, 11));
    EXPECT_EQ(HIWORD(seen), BN_CLICKED);
    EXPECT_FALSE(PressButton(dlg, 13)); // disabled
}

TEST_F(DialogTest, MenuChecksAreTheProgramsToSet)
{
    Recorder rec;
    HWND dlg = Make("PLAIN", rec);
    HMENU menu = GetMenu(dlg);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 202, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // All bits set means there is no such item, which differs from 0, an item without any flags.
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    // CheckMenuItem returns the state before the change. Setting 202 answers unchecked and
    // clearing it answers checked, so the second call also proves that the first one worked.
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // Choosing an item sends its command and leaves its check mark alone.
    ASSERT_TRUE(ChooseMenuCommand(dlg, 201));
    DispatchPendingMessages();
    ASSERT_EQ(rec.commands.size(), 1u);
    // Compares the whole WPARAM: for a menu item the high word is 0, so it equals the bare id.
    EXPECT_EQ(rec.commands[0].second, 201u);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

TEST_F(DialogTest, RegisteredMessagesShareNumbersByText)
{
    const UINT a = RegisterWindowMessage("commdlg_help");
    EXPECT_GE(a, REGISTERED_MESSAGE_FIRST);
    // The same text must give the same number again, as that is how separate parts of a program
    // agree on a message.
    EXPECT_EQ(RegisterWindowMessage("commdlg_help"), a);
    EXPECT_NE(RegisterWindowMessage("another"), a);
}

TEST_F(DialogTest, MessageBoxAnswersThroughTheHookAndKeepsDispatching)
{
    // A message posted while the box is open is dispatched by the box's own
    // loop: its handler is what answers the box.
    HWND box = 0;
    bool delivered = false;
    HWND dlg = CreateDialog("PLAIN", 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 7) {
            delivered = true;
            // This is the only thing that answers the box. If its loop did not dispatch messages
            // for other windows, MessageBox would not return.
            PressButton(box, IDNO);
        }
        return DefDlgProc(h, m, w, l);
    });
    made.push_back(dlg);
    std::string shownText, shownCaption;
    SetModalHook([&](const ModalEvent &e) {
        box = e.hwnd;
        shownText = e.text;
        shownCaption = e.caption;
        EXPECT_EQ(e.kind, ModalEvent::MessageBoxShown);
        EXPECT_FALSE(IsWindowEnabled(dlg)); // the owner is disabled meanwhile
        // Disabling the owner stops input, not posted messages, so this still arrives.
        PostMessage(dlg, WM_USER + 7, 0, 0);
    });
    const int answer =
        MessageBox(dlg, "Clear Play List?", "Confirmation", MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(shownText, "Clear Play List?");
    EXPECT_EQ(shownCaption, "Confirmation");
    EXPECT_TRUE(IsWindowEnabled(dlg));
}

TEST_F(DialogTest, MessageBoxButtonsByStyle)
{
    struct Case {
        UINT style;
        int press;
        int expected;
    } cases[] = {{MB_OK, IDOK, IDOK},
                 {MB_YESNO, IDYES, IDYES},
                 {MB_YESNO, IDNO, IDNO},
                 {MB_OK | MB_ICONSTOP, IDNO, 0}};
    for (const Case &c : cases) {
        bool pressed = false;
        SetModalHook([&](const ModalEvent &e) {
            pressed = PressButton(e.hwnd, c.press);
            // An MB_OK box has no No button, so pressing IDNO fails. OK is pressed instead so the
            // box closes and the test can go on; an expected 0 marks that case and its answer is
            // not compared.
            if (!pressed)
                PressButton(e.hwnd, IDOK);
        });
        const int answer = MessageBox(0, "text", "Sonabar", c.style);
        if (c.expected == 0) {
            EXPECT_FALSE(pressed) << "style " << c.style;
        } else {
            EXPECT_TRUE(pressed);
            EXPECT_EQ(answer, c.expected) << "style " << c.style;
        }
    }
}

TEST_F(DialogTest, ModalDialogEndsWithTheButtonsId)
{
    SetModalHook([](const ModalEvent &e) {
        EXPECT_EQ(e.kind, ModalEvent::DialogShown);
        // Presses "&Two". Its command reaches the procedure below, which passes the id 12 to
        // EndDialog, and DialogBox returns it.
        PressButton(e.hwnd, 12);
    });
    const int result = DialogBox("PLAIN", 0, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND)
            EndDialog(h, static_cast<int>(LOWORD(w)));
        return DefDlgProc(h, m, w, l);
    });
    EXPECT_EQ(result, 12);
    // An unknown template gives -1 before any dialog is shown, which a caller can tell from a
    // button's id.
    EXPECT_EQ(DialogBox("NO SUCH TEMPLATE", 0, {}), -1);
}

TEST_F(DialogTest, PeekNeverWaitsAndQuitIsNotLostToAPump)
{
    MSG msg;
    // Returns at once with false on an empty queue; it also shows that no earlier message will be
    // taken for the quit message below.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    PostQuitMessage(0);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // The pump took the message; the loop that owns the program still ends.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // The quit message is delivered once, but the request is remembered apart from the queue. That
    // is why GetMessage still answers false after a pump has removed the message.
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
}

TEST_F(DialogTest, DestroyedWindowsTakeNoMoreMessages)
{
    int destroyed = 0, after = 0;
    HWND dlg = CreateDialog("PLAIN", 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY)
            ++destroyed;
        else if (m == WM_USER)
            ++after;
        return DefDlgProc(h, m, w, l);
    });
    // Posted while the window still exists, so the message is waiting when the window goes. It
    // must be dropped and not delivered, leaving the second counter at 0.
    PostMessage(dlg, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(dlg));
    // Destroying twice is refused the second time, and so WM_DESTROY is counted once.
    EXPECT_FALSE(DestroyWindow(dlg));
    DispatchPendingMessages();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(SendMessage(dlg, WM_USER, 0, 0), 0);
}

// A handler may end its own window or put another procedure in its place,
// and still runs to its end on what it holds; later messages see the change.
TEST_F(DialogTest, AHandlerOutlivesWhatItEndsOfItsOwnWindow)
{
    struct Case {
        const char *what;
        std::function<void(HWND)> end;
        bool stays;          // the window is still there afterwards
        LRESULT answerAfter; // to the next WM_USER
    };
    const Case cases[] = {
        {"destroyed", [](HWND h) { DestroyWindow(h); }, false, 0},
        {"destroyed one message deeper", [](HWND h) { SendMessage(h, WM_USER + 1, 0, 0); }, false,
         0},
        {"procedure taken away", [](HWND h) { SetWindowProc(h, {}); }, true, 0},
        {"procedure replaced",
         [](HWND h) { SetWindowProc(h, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; }); },
         true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept(40, 'k'); // held by the procedure, so freed with it
        HWND dlg =
            CreateDialog("PLAIN", 0, [&c, kept](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_USER + 1) {
                    DestroyWindow(h);
                    return 0;
                }
                if (m != WM_USER)
                    return DefDlgProc(h, m, w, l);
                c.end(h);
                // Its own copies, then the window's answers, which follow what it did.
                return static_cast<LRESULT>(kept.size()) + DefDlgProc(h, DM_GETDEFID, 0, 0);
            });
        ASSERT_NE(dlg, 0);
        made.push_back(dlg);
        const HWND list = GetDlgItem(dlg, 10);
        ASSERT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("entry")), 0);

        EXPECT_EQ(SendMessage(dlg, WM_USER, 0, 0), 40);
        EXPECT_EQ(IsWindow(dlg), c.stays);
        EXPECT_EQ(IsWindow(list), c.stays);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), c.stays ? 1 : 0);
        EXPECT_EQ(SendMessage(dlg, WM_USER, 0, 0), c.answerAfter);
    }
}

TEST(FormatTest, WideNumbersDoNotWrap)
{
    char text[64];
    // 24 times 1024 times 1024 is 25165824, far above the 65535 that 16 bits can hold.
    wsprintf(text, sizeof text, "%lu KB Free", 24ul * 1024 * 1024);
    EXPECT_STREQ(text, "25165824 KB Free");
    wsprintf(text, sizeof text, "%d%% Free", 85);
    EXPECT_STREQ(text, "85% Free");
    // The size counts the closing null, so 6 leaves room for "longe". The result is the 5
    // characters written, not the 15 of the full text as snprintf would report.
    EXPECT_EQ(wsprintf(text, 6, "%s", "longer than six"), 5);
    EXPECT_STREQ(text, "longe");
}

// ASCII letters only fold, whatever the locale: a name in another script
// never matches by accident.
TEST(FormatTest, CompareNoCaseFoldsAsciiOnly)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    } cases[] = {{"song.MID", "SONG.mid", 0}, {"abc", "ABD", -1}, {"b", "A", 1},
                 {"ab", "AB.", -1},           {nullptr, "", 0},   {"\xC4\xB0", "i", 1},
                 {"\xC3\x89", "\xC3\xA9", -1}};
    // A null string equals an empty one, and a text that runs out first sorts first, so "ab" comes
    // before "AB.". Other bytes compare unsigned and unfolded: C4 is above the letter i, giving 1,
    // and 89 is below A9, giving -1.
    for (const Case &c : cases) {
        const int got = lstrcmpi(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only the sign of a comparison is promised.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << (c.a ? c.a : "(null)") << " " << c.b;
    }
}

// In the user's language the compare orders as the language sorts, case
// aside; still only names equal but for ASCII case compare equal, and names
// the language holds equal compare as their bytes.
TEST(FormatTest, CompareNoCaseOrdersAsTheLanguageSorts)
{
    struct Case {
        const char *locale;
        const char *a;
        const char *b;
        int sign;
    } cases[] = {
        {"C", "\xC3\x84pfel", "Zebra", 1},
        {"POSIX", "\xC3\xA9lan", "Fable", 1},
        {"de_DE.UTF-8", "\xC3\x84pfel", "Zebra", -1},
        {"de_DE.UTF-8", "\xC3\x84RGER",
         "Gl\xC3\xB6"
         "ckchen",
         -1},
        {"de_DE.UTF-8", "apfel", "\xC3\x84pfel", -1},
        {"de_DE.UTF-8", "song.MID", "SONG.mid", 0},
        {"de_DE.UTF-8", "\xC3\x84pfel", "\xC3\xA4pfel", -1},
        {"de_DE.UTF-8",
         "\xC3\xB1"
         "and\xC3\xBA",
         "nube", -1},
        {"de_DE.UTF-8", nullptr, "", 0},
        {"fr_FR.UTF-8", "\xC3\xA9lan", "Fable", -1},
        {"fr_FR.UTF-8", "Eden", "\xC3\x89LAN", -1},
        {"es_ES.UTF-8",
         "\xC3\xB1"
         "and\xC3\xBA",
         "nube", 1},
        {"es_ES.UTF-8",
         "\xC3\x91"
         "and\xC3\xBA",
         "oso", -1},
        {"es_ES.UTF-8", "a\xFF", "A\xFF", 0},
    };
    for (const Case &c : cases) {
        testsupport::ScopedLocale locale(c.locale);
        ASSERT_TRUE(locale.switched()) << c.locale;
        const int got = lstrcmpi(c.a, c.b);
        const int back = lstrcmpi(c.b, c.a);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.locale << " " << (c.a ? c.a : "(null)");
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.locale << " " << c.b;
    }
}

} // namespace
