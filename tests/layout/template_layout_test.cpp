// The program's windows, made from their templates: no two visible controls
// overlap, and each lies within its window, at the scale this binary runs at.
#include "test_support.h"

#include "platform/user/internal.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

namespace
{

class TemplateLayoutTest : public ::testing::TestWithParam<const char *>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_SCALE_FACTOR", LAYOUT_SCALE, 1);
        testsupport::StartWindows();
        RegisterResources(&ProgramResources());
    }
};

std::string Describe(HWND control)
{
    char text[128];
    GetWindowText(control, text, sizeof text);
    return "control " + std::to_string(GetDlgCtrlID(control)) + " \"" + text + "\"";
}

TEST_P(TemplateLayoutTest, VisibleControlsDoNotOverlapAndStayInside)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), std::atof(LAYOUT_SCALE));
    const HWND window = CreateDialog(
        GetParam(), 0, [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProc(h, m, w, l); });
    ASSERT_NE(window, 0);
    ShowWindow(window, SW_SHOWNORMAL);
    const user::RecordPtr record = user::Record(window);
    const QRect client(QPoint(0, 0), record->client->size());
    std::vector<std::pair<HWND, QRect>> shown;
    for (HWND control : record->controls) {
        QWidget *w = user::WidgetOf(control);
        if (w && w->isVisible())
            shown.emplace_back(control, w->geometry());
    }
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(client.contains(shown[i].second)) << Describe(shown[i].first);
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                << Describe(shown[i].first) << " and " << Describe(shown[j].first);
    }
    DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, TemplateLayoutTest,
                         ::testing::Values("SONABAR", "PLAYLIST", "CHOOSE", "ABOUT", "STATUS"));

} // namespace
