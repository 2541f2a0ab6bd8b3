// The program's windows, made from their templates: no two visible controls
// overlap, each lies within its window, and every text is drawn whole, at the
// scale this binary runs at, in the default font and in other common ones.
#include "test_support.h"

#include "platform/user/seam.h"
#include "platform/user/testing.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyleOptionButton>

#include <cstdlib>
#include <string>
#include <tuple>

namespace
{

const char *const kTemplates[] = {"SONABAR", "PLAYLIST", "CHOOSE", "ABOUT", "STATUS"};
// Empty: the toolkit's default font.
const char *const kFamilies[] = {"", "DejaVu Sans", "Liberation Sans", "Noto Sans"};

class TemplateLayoutTest : public ::testing::TestWithParam<std::tuple<const char *, const char *>>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_SCALE_FACTOR", LAYOUT_SCALE, 1);
        testsupport::StartWindows();
        RegisterResources(&ProgramResources());
        defaultFont_ = new QFont(QApplication::font());
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), std::atof(LAYOUT_SCALE));
        const QString family = QString::fromUtf8(std::get<1>(GetParam()));
        QFont font = *defaultFont_;
        if (!family.isEmpty()) {
            if (!QFontDatabase::families().contains(family))
                GTEST_SKIP() << family.toStdString() << " is not installed";
            font.setFamily(family);
        }
        QApplication::setFont(font);
        window_ = CreateDialog(std::get<0>(GetParam()), 0, [](HWND h, UINT m, WPARAM w, LPARAM l) {
            return DefDlgProc(h, m, w, l);
        });
        ASSERT_NE(window_, 0);
        ShowWindow(window_, SW_SHOWNORMAL);
    }

    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
        QApplication::setFont(*defaultFont_);
    }

    // The shown controls of the window, with their widgets.
    std::vector<std::pair<HWND, QWidget *>> Shown() const
    {
        std::vector<std::pair<HWND, QWidget *>> shown;
        for (HWND control : ControlsForTest(window_)) {
            QWidget *w = user::WidgetOfWindow(control);
            if (w && w->isVisible())
                shown.emplace_back(control, w);
        }
        return shown;
    }

    HWND window_ = 0;
    static QFont *defaultFont_;
};

QFont *TemplateLayoutTest::defaultFont_ = nullptr;

std::string Describe(HWND control)
{
    char text[128];
    GetWindowText(control, text, sizeof text);
    const QWidget *w = user::WidgetOfWindow(control);
    return "control " + std::to_string(GetDlgCtrlID(control)) + " \"" + text + "\" in " +
           QFontInfo(w->font()).family().toStdString();
}

TEST_P(TemplateLayoutTest, VisibleControlsDoNotOverlapAndStayInside)
{
    const QRect client(QPoint(0, 0), ClientAreaForTest(window_)->size());
    const auto shown = Shown();
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QRect a = shown[i].second->geometry();
        EXPECT_TRUE(client.contains(a)) << Describe(shown[i].first);
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(a.intersects(shown[j].second->geometry()))
                << Describe(shown[i].first) << " and " << Describe(shown[j].first);
    }
}

// Each text, measured in its control's font as the control draws it, fits
// the room the control draws it in; and nothing is drawn elided.
TEST_P(TemplateLayoutTest, EveryTextIsDrawnWhole)
{
    for (const auto &[control, w] : Shown()) {
        QRect room;
        QString text;
        int flags = Qt::TextShowMnemonic;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!label->pixmap().isNull())
                continue;
            text = label->text();
            room = label->contentsRect();
            if (!label->buddy())
                flags = 0; // a label of no control draws its "&" as it is
            EXPECT_EQ(ShownTextForTest(control), text.toStdString()) << Describe(control);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text = button->text();
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        } else {
            continue;
        }
        const QSize needed = QFontMetrics(w->font()).size(flags, text);
        EXPECT_LE(needed.width(), room.width()) << Describe(control);
        EXPECT_LE(needed.height(), room.height()) << Describe(control);
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, TemplateLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(kTemplates),
                                            ::testing::ValuesIn(kFamilies)),
                         [](const auto &info) {
                             std::string family = std::get<1>(info.param);
                             std::erase(family, ' ');
                             return std::string(std::get<0>(info.param)) + "_" +
                                    (family.empty() ? "DefaultFont" : family);
                         });

} // namespace
