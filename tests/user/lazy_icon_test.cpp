// Icons over the program's embedded pictures: which picture serves which
// size, and pictures that are not pictures; what waits for the first window
// on the screen; the style's own icons, which load no image plugin, and a
// desktop's icon theme, which keeps its icons.
#include "platform/user/internal.h"
#include "platform/user/lazy_icon.h"
#include "platform/user/testing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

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

// The same size and shape (alpha) and, as drawn over anything
// (premultiplied), the same colours but for a few levels: libpng renders a
// picture's own gamma for an sRGB screen, which the toolkit's conversion
// rounds otherwise near black.
bool SamePicture(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            if (qAlpha(p) != qAlpha(q))
                return false;
            for (const int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 8)
                    return false;
        }
    return true;
}

// The icons of a file dialog (its list, places, tool and dialog buttons) and
// of a line edit's clear button, each drawn as the style's own picture of
// it, without an image plugin loaded.  The faults, counted.
int StandardIconFaults()
{
    const struct {
        QStyle::StandardPixmap icon;
        Qt::LayoutDirection direction;
        const char *picture;
    } cases[] = {
        {QStyle::SP_DirIcon, Qt::LeftToRight, "dirclosed"},
        {QStyle::SP_DirHomeIcon, Qt::LeftToRight, "dirclosed"},
        {QStyle::SP_FileIcon, Qt::LeftToRight, "file"},
        {QStyle::SP_ComputerIcon, Qt::LeftToRight, "computer"},
        {QStyle::SP_DriveHDIcon, Qt::LeftToRight, "harddrive"},
        {QStyle::SP_FileDialogToParent, Qt::LeftToRight, "up"},
        {QStyle::SP_FileDialogNewFolder, Qt::LeftToRight, "newdirectory"},
        {QStyle::SP_FileDialogListView, Qt::LeftToRight, "viewlist"},
        {QStyle::SP_FileDialogDetailedView, Qt::LeftToRight, "viewdetailed"},
        {QStyle::SP_ArrowBack, Qt::LeftToRight, "left"},
        {QStyle::SP_ArrowBack, Qt::RightToLeft, "right"},
        {QStyle::SP_ArrowForward, Qt::LeftToRight, "right"},
        {QStyle::SP_DialogOpenButton, Qt::LeftToRight, "standardbutton-open"},
        {QStyle::SP_DialogSaveButton, Qt::LeftToRight, "standardbutton-save"},
        {QStyle::SP_DialogCancelButton, Qt::LeftToRight, "standardbutton-cancel"},
        {QStyle::SP_DialogHelpButton, Qt::LeftToRight, "standardbutton-help"},
        {QStyle::SP_LineEditClearButton, Qt::LeftToRight, "cleartext"},
    };
    std::vector<QImage> drawn;
    for (const auto &c : cases) {
        QStyleOption option;
        option.direction = c.direction;
        drawn.push_back(
            QApplication::style()->standardIcon(c.icon, &option).pixmap(16, 16).toImage());
    }
    int faults = 0;
    if (testsupport::MapsFile("/imageformats/")) {
        std::fprintf(stderr, "drawing the style's icons mapped an image plugin\n");
        ++faults;
    }
    // The reference pictures are read only now: the toolkit's reader loads
    // the plugins.  Icons decode for an sRGB screen (some pictures name a
    // gamma of their own).
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        QImage picture(
            QString(":/qt-project.org/styles/commonstyle/images/%1-16.png").arg(cases[i].picture));
        if (picture.colorSpace().isValid())
            picture.convertToColorSpace(QColorSpace::SRgb);
        if (picture.isNull() || !SamePicture(drawn[i], picture)) {
            std::fprintf(stderr, "standard icon %d is not the picture %s\n", int(cases[i].icon),
                         cases[i].picture);
            ++faults;
        }
    }
    return faults;
}

// In a process of its own, where no image plugin is loaded yet.
TEST_F(LazyIconTest, TheStylesIconsAreItsPicturesDecodedWithoutImagePlugins)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(StandardIconFaults()), ::testing::ExitedWithCode(0), "");
}

// A desktop's theme that has the icon gives it, as the style would.
TEST_F(LazyIconTest, ADesktopIconThemeKeepsItsIcons)
{
    testsupport::TempDir themes;
    const std::string places = themes.file("Desk/16x16/places");
    QDir().mkpath(QString::fromStdString(places));
    testsupport::WriteFile(themes.file("Desk/index.theme"),
                           "[Icon Theme]\nName=Desk\nDirectories=16x16/places\n\n"
                           "[16x16/places]\nSize=16\nType=Fixed\n");
    testsupport::WriteFile(places + "/folder.png", Png(16, qRgb(10, 200, 30)));
    const QStringList searched = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path())});
    QIcon::setThemeName("Desk");
    const QImage folder =
        QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16).toImage();
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(searched);
    ASSERT_EQ(folder.size(), QSize(16, 16));
    EXPECT_EQ(folder.pixel(8, 8) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
}

} // namespace
