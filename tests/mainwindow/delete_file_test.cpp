// Delete File: the question, what is deleted and what stays, and the list
// and caption afterwards.
#include "app_fixture.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{

// Presses Delete File and checks three things: the question shown, what is left on disk, and the
// list and caption. A test makes its files, calls Start, picks an entry with Select and installs a
// modal hook, usually through Answer. The hook must be in place before Press, because the box
// opens and is answered while Press is running. Each box is kept as a Box, so a count of one
// proves there was no second message.
struct Box {
    std::string text, caption;
    UINT style;
};

class DeleteFileTest : public AppTest
{
protected:
    // Answers every box with `answer` (OK for a box without that button)
    // and keeps what was asked.
    void Answer(int answer)
    {
        // The answer is captured by value because the hook stays installed after this call
        // returns.
        SetModalHook([this, answer](const ModalEvent &e) {
            boxes.push_back({e.text, e.caption, e.style});
            if (!PressButton(e.hwnd, answer))
                PressButton(e.hwnd, IDOK);
        });
    }
    // Selects the way a user does and dispatches the messages that follow, so the window has
    // reacted before the test goes on.
    void Select(int index)
    {
        UserSelectListEntry(window->FileList->HWindow, index);
        DispatchPendingMessages();
    }
    bool Exists(const std::string &path)
    {
        struct stat st {
        };
        // lstat looks at the name itself and does not follow a link, so a link counts as present
        // whatever its target is.
        return lstat(path.c_str(), &st) == 0;
    }

    // Grows with each box; a test that asks more than once clears it between rounds.
    std::vector<Box> boxes;
};

// Pairs a filter for the settings with the extension given to the files. The cases differ in
// letter case, so matching has to ignore it.
struct FiveCase {
    const char *name;
    const char *filter;
    const char *ext;
};

class FiveFilesTest : public DeleteFileTest, public ::testing::WithParamInterface<FiveCase>
{
};

TEST_P(FiveFilesTest, ThirdOfFiveGoesAfterYes)
{
    const FiveCase &c = GetParam();
    for (const char *n : {"a", "b", "c", "d", "e"}) {
        if (std::string(c.ext) == ".wav")
            WaveFile(std::string(n) + c.ext);
        else
            MidiFile(std::string(n) + c.ext);
    }
    WriteSettings(std::string("[Sonabar]\nFile Filter=") + c.filter + "\n");
    Start();
    // Index 2 is c, the third of the five.
    Select(2);
    Answer(IDYES);
    Press(IdDeleteFile);

    // Stops the test here if no box came, because the next lines read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Delete c") + c.ext + "?");
    EXPECT_EQ(boxes[0].caption, "Confirmation");
    EXPECT_EQ(boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(Exists(dir.file(std::string("c") + c.ext)));
    const std::string a = std::string("a") + c.ext, b = std::string("b") + c.ext,
                      d = std::string("d") + c.ext, e = std::string("e") + c.ext;
    EXPECT_EQ(Entries(), (std::vector<std::string>{a, b, d, e}));
    // A negative index means no selection: the entry after the deleted one is not selected in its
    // place, and the caption goes back to the count.
    EXPECT_LT(window->FileList->GetSelIndex(), 0);
    EXPECT_EQ(Text(IdCountLabel), "4 Files");
}

INSTANTIATE_TEST_SUITE_P(Types, FiveFilesTest,
                         ::testing::Values(FiveCase{"Wave", "*.WAV", ".wav"},
                                           FiveCase{"Midi", "*.MID", ".mid"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeleteFileTest, LastEntryLeavesNoFiles)
{
    WaveFile("only.wav");
    Start();
    Select(0);
    Answer(IDYES);
    Press(IdDeleteFile);
    EXPECT_FALSE(Exists(dir.file("only.wav")));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Text(IdCountLabel), "0 Files");
}

TEST_F(DeleteFileTest, NothingSelectedSaysSoAndLeavesTheSongPlaying)
{
    MidiFile("song.mid", 8);
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    DoubleClick(0);
    // Takes the selection away while the song goes on playing.
    window->FileList->SetSelIndex(-1);
    // Drops the events from opening the song, so any "midi-" entry found later was caused by the
    // button.
    TakeLog();
    Answer(IDYES);
    Press(IdDeleteFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No file selected.");
    EXPECT_EQ(boxes[0].caption, "Sonabar");
    EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_ICONEXCLAMATION));
    for (const std::string &event : TakeLog())
        EXPECT_NE(event.rfind("midi-", 0), 0u) << "the song must play on: " << event;
    EXPECT_TRUE(Exists(dir.file("song.mid")));
}

TEST_F(DeleteFileTest, AnswerNoStopsTheSongAndKeepsTheFile)
{
    MidiFile("song.mid", 8);
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    DoubleClick(0);
    TakeLog();
    Answer(IDNO);
    Press(IdDeleteFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete song.mid?");
    const auto events = TakeLog();
    // The song is closed for the question itself, whatever the answer, unlike the case above where
    // nothing was selected.
    EXPECT_NE(std::find(events.begin(), events.end(), "midi-close song.mid"), events.end());
    EXPECT_TRUE(Exists(dir.file("song.mid")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"song.mid"}));
    EXPECT_EQ(window->FileList->GetSelIndex(), 0);
}

// Entries that must not go: asked about, answered Yes, and then nothing
// happens, with no further message.
TEST_F(DeleteFileTest, WhatCannotGoStaysSilently)
{
    const std::string readOnly = WaveFile("read-only.wav");
    // On POSIX systems, removing a file depends on the rights of its folder, not of the file. The
    // system would allow this one to go, so the program has to refuse it.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string target = WaveFile("target.wav");
    // Neither the link nor the file it points to may go, which is why target is checked at the end
    // as well.
    const std::string link = dir.file("link.wav");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // A folder whose name ends like a sound file.
    const std::string folder = dir.file("folder.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Start();
    // Full paths, as a play list shows them.
    window->FileList->ClearList();
    for (const std::string &path : {readOnly, link, folder})
        window->FileList->AddString(path.c_str());

    for (int i = 0; i < 3; ++i) {
        boxes.clear();
        Select(i);
        // Read after Select, as choosing an entry can change the caption. It must then be the same
        // after the refused delete.
        const std::string caption = Text(IdCountLabel);
        Answer(IDYES);
        Press(IdDeleteFile);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Delete " + Entries()[i] + "?");
        EXPECT_EQ(window->FileList->GetSelIndex(), i);
        EXPECT_EQ(Text(IdCountLabel), caption);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{readOnly, link, folder}));
    for (const std::string &path : {readOnly, link, folder, target})
        EXPECT_TRUE(Exists(path)) << path;
}

// The names change while the question is up: what goes after Yes is the
// file asked about, from the folder it was in, or nothing.
TEST_F(DeleteFileTest, SwapWhileAskedNeverDeletesAnotherFile)
{
    const struct {
        const char *name;
        bool folderSwapped; // else the file itself is replaced
    } cases[] = {{"FolderBecomesALink", true}, {"FileReplaced", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has its own folder, so the renames of one round do not reach the next.
        testsupport::TempDir pl;
        const std::string folder = pl.file("d"), moved = pl.file("d.moved");
        const std::string elsewhere = pl.file("elsewhere");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
        testsupport::WriteFile(folder + "/v.WAV", "asked about");
        testsupport::WriteFile(elsewhere + "/v.WAV", "never seen");
        Start();
        window->FileList->ClearList();
        window->FileList->AddString((folder + "/v.WAV").c_str());
        Select(0);
        // Used in place of Answer, because the names have to change after the question appears and
        // before Yes is pressed.
        SetModalHook([&](const ModalEvent &e) {
            boxes.push_back({e.text, e.caption, e.style});
            if (c.folderSwapped) {
                // After these two steps the path that was asked about leads to the v.WAV in
                // elsewhere, while the real file sits under d.moved.
                ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
                ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
            } else {
                testsupport::WriteFile(folder + "/new", "new");
                // Renaming over the old file puts a different file under the same name.
                ASSERT_EQ(rename((folder + "/new").c_str(), (folder + "/v.WAV").c_str()), 0);
            }
            PressButton(e.hwnd, IDYES);
        });
        Press(IdDeleteFile);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Delete " + folder + "/v.WAV?");
        EXPECT_EQ(testsupport::ReadFile(elsewhere + "/v.WAV"), "never seen");
        if (c.folderSwapped) {
            // The file asked about is gone from the folder's new place, so the delete followed the
            // folder itself and not its path.
            EXPECT_FALSE(Exists(moved + "/v.WAV"));
            EXPECT_TRUE(Entries().empty());
        } else {
            // The replacement is not the file that was asked about, so it stays and so does its
            // entry.
            EXPECT_EQ(testsupport::ReadFile(folder + "/v.WAV"), "new");
            EXPECT_EQ(Entries().size(), 1u);
        }
        boxes.clear();
        // Ends the application, so the next round can call Start again.
        Close();
    }
}

TEST_F(DeleteFileTest, LongPathIsAskedAboutWhole)
{
    std::string folder = dir.path();
    for (int i = 0; i < 3; ++i) {
        // Three nested folders of 60 letters each, k, l and m. Each name is short enough for the
        // file system, but the path grows by 183 characters.
        folder += "/" + std::string(60, static_cast<char>('k' + i));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    // WaveFile is given a path relative to the test folder, so the folder and the slash after it
    // are cut off.
    const std::string path = WaveFile(folder.substr(dir.path().size() + 1) + "/long name.wav");
    Start();
    window->FileList->ClearList();
    window->FileList->AddString(path.c_str());
    Select(0);
    Answer(IDYES);
    Press(IdDeleteFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete " + path + "?");
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Text(IdCountLabel), "0 Files");
}

} // namespace
