// What the help says, held against what the program does.  The main list
// has no Tab stop: the ways the keys reach its entries, as the keyboard topic
// gives them, and the window doing each.
#include "app_fixture.h"

#include <algorithm>
#include <string>

namespace
{

// The help file's topic with this id, its line included, with each line end
// a blank so a phrase may run across lines; empty when absent.
std::string HelpTopic(const std::string &id)
{
    const std::string file = testsupport::ReadFile(SONABAR_HELP_SOURCE);
    const std::size_t start = file.find("\n@topic " + id + " ");
    if (start == std::string::npos)
        return {};
    std::string topic = file.substr(start, file.find("\n@topic ", start + 1) - start);
    std::replace(topic.begin(), topic.end(), '\n', ' ');
    return topic;
}

class KeyboardTest : public AppTest
{
protected:
    // Three two-second songs, shown.
    void StartWithSongs()
    {
        for (int i = 0; i < 3; ++i)
            MidiFile("song" + std::to_string(i) + ".mid");
        WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
        Start();
        ShowWindow(window->HWindow, SW_SHOWNORMAL);
        RunLoop();
    }
    static int Focused()
    {
        const HWND focus = GetFocus();
        return focus ? GetDlgCtrlID(focus) : 0;
    }
    void Type(WORD vk, bool shift = false)
    {
        TypeKey(GetFocus(), vk, shift);
        RunLoop();
    }
    int Selected() const { return window->FileList->GetSelIndex(); }
};

TEST(HelpTopics, TheKeyboardTopicNamesTheWaysToTheEntriesAndNeverTheMouse)
{
    const std::string topic = HelpTopic("keyboard");
    ASSERT_FALSE(topic.empty());
    for (const char *mouse : {"click", "mouse"})
        EXPECT_EQ(topic.find(mouse), std::string::npos) << mouse;
    // Each is checked against the window below, or by the media controls' tests.
    for (const char *way : {"not on the Tab path", "**Auto Play** (Alt+A) begins at the selected",
                            "**Next** and **Previous**", "When Stop has the focus",
                            "Tab leaves it for Change Directory"})
        EXPECT_NE(topic.find(way), std::string::npos) << way;
}

// A SONABAR_SOUNDFONT that names no file is no SoundFont, whatever else is
// installed (SequencerTest.NoSoundFontSaysSo): the topic may not offer the
// others as a fallback.
TEST(HelpTopics, TheSoundFontTopicOffersNoFallbackForTheVariable)
{
    const std::string topic = HelpTopic("soundfont");
    ASSERT_FALSE(topic.empty());
    EXPECT_NE(topic.find("`SONABAR_SOUNDFONT` is set, Sonabar uses the file it names and no other"),
              std::string::npos);
}

TEST_F(KeyboardTest, TabPassesTheListByAndLeavesItForChangeDirectory)
{
    StartWithSongs();
    EXPECT_EQ(Focused(), IdChangeDir);
    for (const bool back : {false, true})
        for (int i = 0; i < 8; ++i) {
            Type(VK_TAB, back);
            EXPECT_NE(Focused(), IdFileList);
        }
    SetFocus(window->FileList->HWindow);
    Type(VK_TAB);
    EXPECT_EQ(Focused(), IdChangeDir);
}

TEST_F(KeyboardTest, AutoPlaySelectsEachEntryAndStopPausesOnIt)
{
    StartWithSongs();
    Press(IdAutoPlay); // as Alt+A does
    EXPECT_EQ(Selected(), 0);
    Advance(2100);
    EXPECT_EQ(Selected(), 1);
    Press(IdStop);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Text(IdStop), "Re&sume");
}

TEST_F(KeyboardTest, AStopThatEndsHandsTheFocusToTheList)
{
    StartWithSongs();
    window->FileList->SetSelIndex(0);
    Press(IdPlay);
    SetFocus(window->StopButton->HWindow);
    Advance(2100);
    RunLoop();
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
    EXPECT_EQ(Focused(), IdFileList);
    const struct {
        WORD vk;
        int selected;
    } keys[] = {{VK_DOWN, 1}, {VK_HOME, 0}, {VK_END, 2}, {VK_UP, 1}, {VK_PRIOR, 0}, {VK_NEXT, 2}};
    for (const auto &k : keys) {
        Type(k.vk);
        EXPECT_EQ(Selected(), k.selected) << k.vk;
        EXPECT_EQ(Focused(), IdFileList) << k.vk;
    }
}

} // namespace
