// Drops from a file manager: a URI list of local files becomes WM_DROPFILES
// with the local paths; names that are not local files are skipped.
#include "test_support.h"

#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "platform/user/internal.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{

const DialogTemplate DropTarget{"DROPTARGET",          "Drop", nullptr, nullptr, 0, 0, 100, 60,
                                WS_POPUP | WS_CAPTION, {}};
const ResourceTable Resources{{&DropTarget}, {}, {}, {}};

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
        window =
            CreateDialog("DROPTARGET", 0, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_DROPFILES) {
                    const HDROP drop = static_cast<HDROP>(w);
                    ++got.drops;
                    const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
                    for (UINT i = 0; i < n; ++i) {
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
        QWidget *frame = user::WidgetOf(window);
        auto *mime = new QMimeData;
        mime->setUrls(urls);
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
    EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 7u);
    EXPECT_STREQ(small, "/a/very");
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), std::strlen(names[0]));
    EXPECT_EQ(DragQueryFile(drop, 5, small, sizeof small), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);
}

} // namespace
