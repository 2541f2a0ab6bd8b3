// The framework's modal run and window making, and their failure report.
#include "test_support.h"

#include "framework/framework.h"

#include <gtest/gtest.h>

namespace
{

// Runs dialogs built from two in-memory templates and checks what a modal run returns, what a
// failed one reports and which objects stay alive. A modal hook plays the user by pressing a
// button whenever a modal window comes up, so it is set before the call that runs one. TCounted
// keeps a count of its living objects, which shows whether the framework has freed a dialog or
// left it to the caller.
const DialogTemplate Simple{
    "SIMPLE",
    "Simple",
    nullptr,
    nullptr,
    0,
    0,
    80,
    40,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {{IDOK, ControlKind::Button, "OK", 4, 4, 30, 14, WS_VISIBLE | WS_TABSTOP},
     {77, ControlKind::Button, "Other", 40, 4, 30, 14, WS_VISIBLE | WS_TABSTOP}}};
const DialogTemplate WithList{"WITHLIST",
                              "With a list",
                              nullptr,
                              nullptr,
                              0,
                              0,
                              80,
                              60,
                              WS_POPUP | WS_CAPTION,
                              {{101, ControlKind::ListBox, "", 4, 4, 70, 50, WS_VISIBLE}}};
const ResourceTable Resources{{&Simple, &WithList}, {}, {}, {}};

class TCounted : public TDialog
{
public:
    TCounted(TWindowsObject *parent, const char *name) : TDialog(parent, name)
    {
        ++alive;
        // Button 77 ends the run through Other, so the result 77 proves that the child handler was
        // reached.
        OnChild(77, &TCounted::Other);
    }
    ~TCounted() override { --alive; }
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        setUpRan = true;
    }
    void Other() { CloseWindow(77); }
    static inline int alive = 0;
    static inline bool setUpRan = false;
};

class FrameworkTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once per suite, so it runs again for FailedRunTest, which inherits it.
    static void SetUpTestSuite()
    {
        testsupport::StartWindows();
        RegisterResources(&Resources);
    }
    // The tests' hooks capture locals by reference; replacing them here keeps a later modal window
    // from writing to a dead stack frame.
    void TearDown() override { SetModalHook(testsupport::UnexpectedModal); }
    TApplication app{"Test"};
};

TEST_F(FrameworkTest, ModalRunReturnsTheEndingButtonAndFreesTheDialog)
{
    for (int button : {IDOK, 77}) {
        SetModalHook([button](const ModalEvent &e) { PressButton(e.hwnd, button); });
        // The flag is static and would still be true from the first button's run.
        TCounted::setUpRan = false;
        // The lower-case name finds the template SIMPLE, so the lookup ignores case.
        EXPECT_EQ(app.ExecDialog(new TCounted(nullptr, "simple")), button);
        EXPECT_TRUE(TCounted::setUpRan);
        EXPECT_EQ(TCounted::alive, 0);
    }
}

struct FailureCase {
    int answer;
    bool quits;
};

class FailedRunTest : public FrameworkTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailedRunTest, IsReportedAndYesGoesOnWithCancel)
{
    std::string text, caption;
    UINT style = 0;
    // One hook both records the message box and answers it; without the press the box would wait
    // for a user.
    SetModalHook([&](const ModalEvent &e) {
        text = e.text;
        caption = e.caption;
        style = e.style;
        PressButton(e.hwnd, GetParam().answer);
    });
    // Both answers give IDCANCEL; only the quit request tells Yes from No.
    EXPECT_EQ(app.ExecDialog(new TCounted(nullptr, "NO SUCH TEMPLATE")), IDCANCEL);
    EXPECT_EQ(text, "Error code = -1. Continue?");
    EXPECT_EQ(caption, "Application Error");
    EXPECT_EQ(style, MB_YESNO | MB_ICONSTOP);
    EXPECT_EQ(TCounted::alive, 0);
    EXPECT_EQ(bool(IsQuitRequested()), GetParam().quits);
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedRunTest,
                         ::testing::Values(FailureCase{IDYES, false}, FailureCase{IDNO, true}));

TEST_F(FrameworkTest, MakeWindowGivesTheObjectOrNothingAfterTheReport)
{
    auto *made = app.MakeWindow(new TCounted(nullptr, "SIMPLE"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(IsWindow(made->HWindow));
    EXPECT_FALSE(IsWindowVisible(made->HWindow)); // the template is not visible
    int reports = 0;
    SetModalHook([&](const ModalEvent &e) {
        ++reports;
        PressButton(e.hwnd, IDYES);
    });
    EXPECT_EQ(app.MakeWindow(new TCounted(nullptr, "MISSING")), nullptr);
    EXPECT_EQ(reports, 1);
    // The one left is made: the object whose window failed is already freed, so the test must not
    // release it.
    EXPECT_EQ(TCounted::alive, 1);
    TWindowsObject::Release(made);
    EXPECT_EQ(TCounted::alive, 0);
}

// A list box object reads an entry whole when it fits, else its first
// maxChars bytes; a bad index or no selection reads nothing.
TEST_F(FrameworkTest, AListBoxReadsEntriesUpToTheLengthAsked)
{
    auto *dialog = new TDialog(nullptr, "WITHLIST");
    // The list box is tied to the template's control by id 101, and is filled only once MakeWindow
    // has made the windows.
    auto *list = new TListBox(dialog, 101);
    ASSERT_NE(app.MakeWindow(dialog), nullptr);
    for (const char *text : {"", "four", "a longer entry"})
        list->AddString(text);
    struct Case {
        int index;
        int maxChars;
        int length;
        const char *text;
    };
    // Entries 0 to 2 exist. Asking for 3 bytes of "four" gives "fou" and 3, and asking for 0 gives
    // an empty string. A result of -1 leaves the buffer's "#" untouched, which sets it apart from
    // the empty entry 0.
    const Case cases[] = {
        {1, 80, 4, "four"}, {1, 4, 4, "four"}, {1, 3, 3, "fou"},
        {1, 0, 0, ""},      {0, 80, 0, ""},    {2, 8, 8, "a longer"},
        {3, 80, -1, "#"},   {-1, 80, -1, "#"}, {1, -1, -1, "#"},
    };
    for (const Case &c : cases) {
        char buffer[100] = "#";
        EXPECT_EQ(list->GetString(buffer, c.index, c.maxChars), c.length)
            << c.index << " " << c.maxChars;
        EXPECT_STREQ(buffer, c.text) << c.index << " " << c.maxChars;
    }
    char buffer[100] = "#";
    EXPECT_EQ(list->GetSelString(buffer, 80), -1);
    list->SetSelIndex(2);
    EXPECT_EQ(list->GetSelString(buffer, 80), 14);
    EXPECT_STREQ(buffer, "a longer entry");

    // The old element must go: GetStrings replaces the vector's contents instead of adding to
    // them.
    std::vector<std::string> texts{"left over"};
    EXPECT_EQ(list->GetStrings(texts), 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "four", "a longer entry"}));
    TWindowsObject::Release(dialog);
}

} // namespace
