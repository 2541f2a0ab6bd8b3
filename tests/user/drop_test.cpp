// Drops from a file manager: a URI list of local files becomes WM_DROPFILES
// with the local paths; names that are not local files are skipped.
#include "test_support.h"

#include "platform/shell/shell.h"
#include "platform/user/seam.h"
#include "platform/user/user.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

// Sends hand-made Qt drag events to a small resource dialog and records what its window procedure
// reads back through DragQueryFile. The fixture registers the resources once, then gives each test
// its own window and its own Received. DropUrls and DropUriList differ only in how they fill the
// QMimeData; both hand it to Drop, which sends the events and dispatches queued messages before
// the test looks at got. A test has to turn acceptance on itself, since a new window takes no
// files. The DropHandleTest cases need no window and query handles from MakeDropHandle directly.
const DialogTemplate DropTarget{"DROPTARGET",          "Drop", nullptr, nullptr, 0, 0, 100, 60,
                                WS_POPUP | WS_CAPTION, {}};
const ResourceTable Resources{{&DropTarget}, {}, {}, {}};

// Messages are counted apart from names, so a WM_DROPFILES that carried no names at all would
// still show.
struct Received {
    std::vector<std::string> names;
    int drops = 0;
};

class DropTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::StartWindows();
        RegisterResources(&Resources);
    }
    void SetUp() override
    {
        // The procedure captures the fixture, so the window must be gone before the fixture is;
        // TearDown destroys it after each test.
        window =
            CreateDialog("DROPTARGET", 0, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_DROPFILES) {
                    const HDROP drop = static_cast<HDROP>(w);
                    ++got.drops;
                    // Index 0xFFFF asks for the number of names instead of a name.
                    const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
                    for (UINT i = 0; i < n; ++i) {
                        // With a null buffer the call returns the length without the terminator.
                        // "/music/a chime.wav" gives 18, and the next call passes 19 so that the
                        // terminator lands on the string's own closing null.
                        std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
                        DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
                        got.names.push_back(name);
                    }
                    DragFinish(drop);
                }
                return DefDlgProc(h, m, w, l);
            });
        ShowWindow(window, SW_SHOWNORMAL);
    }
    void TearDown() override { DestroyWindow(window); }

    void DropUrls(const QList<QUrl> &urls)
    {
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        Drop(mime);
    }

    // A drop of the file manager's own bytes.
    void DropUriList(const QByteArray &list)
    {
        auto *mime = new QMimeData;
        mime->setData("text/uri-list", list);
        Drop(mime);
    }

    // Takes ownership of mime. The events hold only its pointer, so it is deleted after both are
    // sent; queued messages run after that, so the window procedure must get its names from the
    // drop handle alone.
    void Drop(QMimeData *mime)
    {
        QWidget *frame = user::WidgetOfWindow(window);
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &drop);
        delete mime;
        DispatchPendingMessages();
    }

    HWND window = 0;
    Received got;
};

TEST_F(DropTest, LocalFilesArriveAsPathsOthersAreSkipped)
{
    DragAcceptFiles(window, TRUE);
    DropUrls({QUrl::fromLocalFile("/music/a chime.wav"), QUrl("https://example.invalid/b.wav"),
              QUrl::fromLocalFile("/music/caf\u00e9 song.mid")});
    EXPECT_EQ(got.drops, 1);
    EXPECT_EQ(got.names, (std::vector<std::string>{"/music/a chime.wav", "/music/café song.mid"}));
}

TEST_F(DropTest, EscapedBytesArriveAsTheyAreEvenWhenNotUtf8)
{
    DragAcceptFiles(window, TRUE);
    // Seven lines yield four names. The # line is a comment, %E9 becomes the single byte E9, and
    // localhost counts as this machine. In short%form the characters after the percent sign are
    // not two hex digits, so it stays as written. A foreign host and a name holding %00 are
    // skipped, the scheme matches in capitals, and the last line needs no line end.
    DropUriList("# from a file manager\r\n"
                "file:///music/caf%E9.wav\r\n"
                "file://localhost/music/a%20b%2Fc.mid\r\n"
                "file:/music/short%form.wav\r\n"
                "file://elsewhere.invalid/music/remote.wav\r\n"
                "file:///music/nul%00.wav\r\n"
                "FILE:///music/last.wav");
    EXPECT_EQ(got.drops, 1);
    EXPECT_EQ(got.names, (std::vector<std::string>{"/music/caf\xE9.wav", "/music/a b/c.mid",
                                                   "/music/short%form.wav", "/music/last.wav"}));
}

TEST_F(DropTest, AcceptingIsTheWindowsExtendedStyle)
{
    DragAcceptFiles(window, TRUE);
    EXPECT_TRUE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    DragAcceptFiles(window, FALSE);
    EXPECT_FALSE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // Setting the style bit by hand must work as well as DragAcceptFiles, which shows that the
    // style is the state a drop consults.
    SetWindowLong(window, GWL_EXSTYLE, WS_EX_ACCEPTFILES);
    DropUrls({QUrl::fromLocalFile("/music/a.wav")});
    EXPECT_EQ(got.names, (std::vector<std::string>{"/music/a.wav"}));
}

// Covers a window that never accepted, one that accepted and withdrew, and an accepting one
// offered only a remote URL. In the last case no name is left, and then no message is sent either.
TEST_F(DropTest, NothingArrivesUnlessAccepted)
{
    DropUrls({QUrl::fromLocalFile("/music/a.wav")});
    DragAcceptFiles(window, TRUE);
    DragAcceptFiles(window, FALSE);
    DropUrls({QUrl::fromLocalFile("/music/a.wav")});
    DragAcceptFiles(window, TRUE);
    DropUrls({QUrl("https://example.invalid/only-remote.wav")});
    EXPECT_EQ(got.drops, 0);
}

TEST(DropHandleTest, NamesAreCutToTheBufferAndReleased)
{
    const char *names[] = {"/a/very/long/name.wav"};
    const HDROP drop = MakeDropHandle(names, 1);
    char small[8];
    // Eight bytes hold seven characters and the terminator, and the result counts the characters
    // copied. A null buffer, below, still reports the full length.
    EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 7u);
    EXPECT_STREQ(small, "/a/very");
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), std::strlen(names[0]));
    EXPECT_EQ(DragQueryFile(drop, 5, small, sizeof small), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);
}

// Whatever the handle or index, the caller's buffer holds a text afterwards,
// so a drop with no names, or a stray handle, reads as no name at all.
TEST(DropHandleTest, NoNameLeavesAnEmptyBuffer)
{
    const HDROP empty = MakeDropHandle(nullptr, 0);
    const char *one[] = {"/a.wav"};
    const HDROP single = MakeDropHandle(one, 1);
    struct Case {
        const char *what;
        HDROP drop;
        UINT index;
        UINT count;
    } cases[] = {{"no names", empty, 0, 0},
                 {"unknown handle", 0x7FFF, 0, 0},
                 {"handle 0", 0, 0, 0},
                 {"past the last name", single, 1, 1}};
    for (const Case &c : cases) {
        char buffer[16];
        // Filled with x so that a buffer the call never touched cannot pass for an empty text.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(DragQueryFile(c.drop, 0xFFFF, nullptr, 0), c.count) << c.what;
        EXPECT_EQ(DragQueryFile(c.drop, c.index, buffer, sizeof buffer), 0u) << c.what;
        EXPECT_STREQ(buffer, "") << c.what;
    }
    DragFinish(empty);
    DragFinish(single);
}

} // namespace
