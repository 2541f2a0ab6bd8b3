// The main window's help: F1 and Help > Contents, and the Help button of its
// Change Directory dialog.
#include "app_fixture.h"

#include "platform/help/testing.h"

namespace
{

// Lets a test compare the help calls the window makes as whole records: window, file, command and
// data. The recorder holds a pointer to calls, so TearDown takes it back before the base class
// tears the window down and before the vector dies with the fixture.
class HelpTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RecordWinHelpCallsForTest(&calls);
    }
    void TearDown() override
    {
        RecordWinHelpCallsForTest(nullptr);
        AppTest::TearDown();
    }
    std::vector<WinHelpCall> calls;
};

TEST_F(HelpTest, ContentsFromTheMenuAndFromF1AnywhereInTheWindow)
{
    Start();
    app->HAccTable = LoadAccelerators(GetInstance(), "SONABAR");
    ShowWindow(window->HWindow, SW_SHOWNORMAL);
    const WinHelpCall contents{window->HWindow, "Sonabar.HLP", HELP_INDEX, 0};

    Choose(CmHelpContents);
    EXPECT_EQ(calls, std::vector<WinHelpCall>{contents});
    for (int id : {IdFileList, IdPlay, IdRecorder}) {
        // Cleared for each control, so the comparison asks for exactly one call per key press; a
        // leftover record would make the vector too long.
        calls.clear();
        SetFocus(GetDlgItem(window->HWindow, id));
        TypeKey(GetDlgItem(window->HWindow, id), VK_F1);
        RunLoop();
        EXPECT_EQ(calls, std::vector<WinHelpCall>{contents}) << id;
    }
}

TEST_F(HelpTest, ChangeDirectoryHelpShowsItsTopicAndGoesOn)
{
    Start();
    // What the Change Directory dialog's Help button sends its owner.
    const UINT helpMessage = RegisterWindowMessage("commdlg_help");
    // The number is given out at run time for the string, so the window has to register the same
    // string to know the message again.
    EXPECT_EQ(window->HelpMsgId, helpMessage);
    SendMessage(window->HWindow, helpMessage, 0, 0);
    EXPECT_EQ(calls, (std::vector<WinHelpCall>{
                         {window->HWindow, "Sonabar.HLP", HELP_CONTEXT, HelpChangeDir}}));
}

} // namespace
