// Icons over the program's embedded pictures: which picture serves which
// size, and pictures that are not pictures; what waits for the first window
// on the screen.
#include "platform/user/internal.h"
#include "platform/user/lazy_icon.h"
#include "platform/user/testing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

namespace
{

// A PNG of one colour, side x side.
std::string Png(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

IconImage Image(const std::string &bytes)
{
    return {reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
}

class LazyIconTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::StartWindows(); }
};

TEST_F(LazyIconTest, EachSizeComesFromTheSmallestPictureThatCoversIt)
{
    const std::string small = Png(16, qRgb(255, 0, 0)), mid = Png(32, qRgb(0, 255, 0)),
                      big = Png(48, qRgb(0, 0, 255));
    // Out of order on purpose: the icon sorts them.
    const QIcon icon = user::LazyIcon({Image(big), Image(small), Image(mid)});
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    struct Case {
        int asked, side;
        QRgb colour;
    };
    for (const Case &c : {Case{16, 16, qRgb(255, 0, 0)}, Case{24, 24, qRgb(0, 255, 0)},
                          Case{32, 32, qRgb(0, 255, 0)}, Case{40, 40, qRgb(0, 0, 255)},
                          Case{100, 48, qRgb(0, 0, 255)}}) {
        const QImage got = icon.pixmap(c.asked, c.asked).toImage();
        EXPECT_EQ(got.size(), QSize(c.side, c.side)) << "asked " << c.asked;
        EXPECT_EQ(got.pixel(c.side / 2, c.side / 2) & 0xFFFFFF, c.colour & 0xFFFFFF)
            << "asked " << c.asked;
    }
}

TEST_F(LazyIconTest, BytesThatAreNoPictureAreLeftOut)
{
    const std::string good = Png(32, qRgb(1, 2, 3));
    const std::string text = "not a picture at all";
    const std::string cut = good.substr(0, 20); // a PNG signature without its header
    EXPECT_TRUE(user::LazyIcon({Image(text), Image(cut), {nullptr, 0}}).isNull());
    const QIcon icon = user::LazyIcon({Image(text), Image(good), Image(cut)});
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{32, 32}}));
    EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
}

// The application's icon and each window's come from one icon, so a size the
// window manager is given is decoded once for all of them.
TEST_F(LazyIconTest, AResourceIconIsOneIconForEveryWindow)
{
    static const std::string small = Png(16, qRgb(9, 9, 9)), big = Png(32, qRgb(8, 8, 8));
    static const IconTemplate shared{"SharedIcon", {Image(small), Image(big)}};
    static const ResourceTable table{{}, {}, {}, {&shared}};
    RegisterResources(&table);
    const QIcon first = user::IconFromResource("SharedIcon");
    const QIcon second = user::IconFromResource("sharedicon");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
}

// The icons and the wait cursor cost more than the rest of the window's
// mapping, so the first window goes on the screen without them and gets them
// right after: the class icon, the application's icon, and the hourglass
// asked for while the window was made.
TEST_F(LazyIconTest, IconsAndTheHourglassFollowTheFirstExpose)
{
    static const std::string small = Png(16, qRgb(1, 2, 3)), big = Png(48, qRgb(3, 2, 1));
    static const IconTemplate icon{"ExposeIcon", {Image(small), Image(big)}};
    static const DialogTemplate dialog{"EXPOSED", "Exposed", "ExposeClass",         nullptr, 10, 10,
                                       80,        40,        WS_POPUP | WS_CAPTION, {}};
    static const ResourceTable table{{&dialog}, {}, {}, {&icon}};
    RegisterResources(&table);
    ForgetFirstExposeForTest();
    QApplication::setWindowIcon(QIcon());
    ASSERT_TRUE(RegisterClass("ExposeClass", "ExposeIcon"));

    const HWND hwnd = CreateDialog("EXPOSED", 0, DefDlgProc);
    ASSERT_NE(hwnd, 0);
    QWidget *frame = user::WidgetOf(hwnd);
    ASSERT_NE(frame, nullptr);
    SetCursor(LoadCursor(0, IDC_WAIT));
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(frame->windowIcon().isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::windowIcon().isNull(); }));
    const qint64 key = user::IconFromResource("ExposeIcon").cacheKey();
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), key);
    EXPECT_EQ(frame->windowIcon().cacheKey(), key);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Once a window has been on the screen, the next one has its icon at once.
    const HWND second = CreateDialog("EXPOSED", 0, DefDlgProc);
    ASSERT_NE(second, 0);
    EXPECT_EQ(user::WidgetOf(second)->windowIcon().cacheKey(), key);

    SetCursor(LoadCursor(0, IDC_ARROW));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    DestroyWindow(second);
    DestroyWindow(hwnd);
}

} // namespace
