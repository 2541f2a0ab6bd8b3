// Every action on an entry of the main list acts on the file in the folder
// the list shows, wherever other dialogs moved the current directory since.
#include "app_fixture.h"

#include "dialogs/status_dialog.h"
#include "platform/commdlg/testing.h"

#include <sys/stat.h>

namespace
{

class ListedFolderTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Whole paths this time: the folder is what is tested.
        SetPlayObserver([this](const char *event, const char *name) {
            std::lock_guard lock(logMutex);
            log.push_back(std::string(event) + " " + name);
        });
        SetModalHook([this](const ModalEvent &e) {
            boxes.push_back(e.text);
            PressButton(e.hwnd, IDOK);
        });
    }

    // What another dialog leaves behind: the current directory elsewhere,
    // where files of the same names wait.
    void MoveAway() { ASSERT_EQ(chdir(other.path().c_str()), 0); }

    void Select(int index)
    {
        UserSelectListEntry(window->FileList->HWindow, index);
        DispatchPendingMessages();
    }

    // The names the log's events of this kind were given.
    std::vector<std::string> Started(const std::string &event)
    {
        std::vector<std::string> out;
        for (const std::string &e : TakeLog())
            if (e.rfind(event + " ", 0) == 0)
                out.push_back(e.substr(event.size() + 1));
        return out;
    }

    testsupport::TempDir other;
    std::vector<std::string> boxes;
};

TEST_F(ListedFolderTest, PlayAndDoubleClickPlayTheListedFile)
{
    const struct {
        const char *name;
        const char *filter;
        const char *file;
        const char *event;
        bool doubleClick;
    } cases[] = {
        {"WavePlay", "*.WAV", "b.wav", "wave-start", false},
        {"WaveDoubleClick", "*.WAV", "b.wav", "wave-start", true},
        {"MidiPlay", "*.MID", "b.mid", "midi-open", false},
        {"MidiDoubleClick", "*.MID", "b.mid", "midi-open", true},
    };
    WaveFile("a.wav");
    WaveFile("b.wav");
    MidiFile("a.mid");
    MidiFile("b.mid");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        WriteSettings(std::string("[Sonabar]\nFile Filter=") + c.filter + "\n");
        Start();
        MoveAway();
        TakeLog();
        Select(1);
        if (c.doubleClick)
            DoubleClick(1);
        else
            Press(IdPlay);
        EXPECT_EQ(Started(c.event), std::vector<std::string>{dir.file(c.file)});
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        boxes.clear();
        Close();
    }
}

TEST_F(ListedFolderTest, AutoPlayAndItsChainsPlayTheListedFiles)
{
    WaveFile("a.wav", 500);
    WaveFile("b.wav", 500);
    Start();
    MoveAway();
    TakeLog();
    Press(IdAutoPlay);
    EXPECT_EQ(Started("wave-start"),
              (std::vector<std::string>{dir.file("a.wav"), dir.file("b.wav")}));
    // The status dialog shows the entry as the list does.
    EXPECT_EQ(Text(GetDlgItem(window->StatusDlg->HWindow, 4)), "b.wav");
    Close();

    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    MidiFile("a.mid");
    MidiFile("b.mid");
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    MoveAway();
    TakeLog();
    Press(IdAutoPlay);
    Advance(2100); // the first song's end starts the second
    EXPECT_EQ(Started("midi-open"),
              (std::vector<std::string>{dir.file("a.mid"), dir.file("b.mid")}));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ListedFolderTest, DeleteFileDeletesTheListedFile)
{
    WaveFile("a.wav");
    WaveFile("b.wav");
    testsupport::WriteFile(other.file("a.wav"), "not listed");
    Start();
    MoveAway();
    Select(0);
    SetModalHook([this](const ModalEvent &e) {
        boxes.push_back(e.text);
        PressButton(e.hwnd, IDYES);
    });
    Press(IdDeleteFile);
    EXPECT_EQ(boxes, std::vector<std::string>{"Delete a.wav?"});
    EXPECT_FALSE(testsupport::FileExists(dir.file("a.wav")));
    EXPECT_EQ(testsupport::ReadFile(other.file("a.wav")), "not listed");
    EXPECT_EQ(Entries(), std::vector<std::string>{"b.wav"});
}

// A hand-written list may name files relative to itself: they are the
// files beside the list, wherever the current directory is at load or later.
TEST_F(ListedFolderTest, RelativePlayListEntriesAreBesideTheList)
{
    testsupport::TempDir lists;
    const std::string list = lists.file("mine.lst");
    const std::string song = lists.file("sub/near.wav");
    ASSERT_EQ(mkdir(lists.file("sub").c_str(), 0700), 0);
    ASSERT_TRUE(samples::WriteWave(song, 0x010002, 22050, 1, samples::Chime(22050, 1, 1, 440.0)));
    testsupport::WriteFile(list, "sub/near.wav\r\n");
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + list + "\n");
    Start();
    ASSERT_EQ(Entries(), std::vector<std::string>{"sub/near.wav"});
    MoveAway();
    TakeLog();
    Select(0);
    Press(IdPlay);
    EXPECT_EQ(Started("wave-start"), std::vector<std::string>{song});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Choose Recorder's Browse really moves the current directory; afterwards
// Play still plays the listed file and Change Directory opens in the listed
// folder.
TEST_F(ListedFolderTest, AfterBrowseElsewherePlayAndChangeDirectoryStayInTheList)
{
    WaveFile("a.wav");
    const std::string program = other.file("record-it");
    testsupport::WriteFile(program, "#!/bin/sh\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    WriteSettings("[Sonabar]\nRECORDER=" + other.file("old-recorder") + "\n");
    Start();
    HWND chooser = 0;
    std::string opened;
    SetModalHook([&](const ModalEvent &e) {
        if (!commdlg::IsFileDialog(e.hwnd)) {
            chooser = e.hwnd;
            PressButton(e.hwnd, IdBrowse);
            return;
        }
        opened = commdlg::Inspect(e.hwnd).directory;
        if (chooser) {
            ASSERT_TRUE(commdlg::TypeName(e.hwnd, "record-it"));
            ASSERT_TRUE(commdlg::Press(e.hwnd, IDOK));
            PostMessage(chooser, WM_COMMAND, IDOK, 0);
            chooser = 0;
        } else {
            ASSERT_TRUE(commdlg::Press(e.hwnd, IDCANCEL));
        }
    });
    Choose(CmChooseRecorder);
    ASSERT_EQ(GetCurrentDir(), other.path()) << "Browse leaves the folder it chose from";
    ASSERT_EQ(Setting("RECORDER"), program);

    SetModalHook([this](const ModalEvent &e) {
        boxes.push_back(e.text);
        PressButton(e.hwnd, IDOK);
    });
    TakeLog();
    Select(0);
    Press(IdPlay);
    EXPECT_EQ(Started("wave-start"), std::vector<std::string>{dir.file("a.wav")});
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    SetModalHook([&](const ModalEvent &e) {
        opened = commdlg::Inspect(e.hwnd).directory;
        EXPECT_TRUE(commdlg::Press(e.hwnd, IDCANCEL));
    });
    Press(IdChangeDir);
    EXPECT_EQ(opened, dir.path());
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.wav"});
}

} // namespace
