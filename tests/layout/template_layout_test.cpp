// The program's windows, made from their templates: no two visible controls
// overlap, each lies within its window, every text is drawn whole and no two
// mnemonics of a window (or of a menu) share a letter, at the scale this
// binary runs at, in the default font and in other common ones, in English
// and in every language the build has a catalogue for.
#include "mnemonic.h"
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
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace
{

const char *const kTemplates[] = {"SONABAR", "PLAYLIST", "CHOOSE", "ABOUT", "STATUS"};
// Empty: the toolkit's default font.
const char *const kFamilies[] = {"", "DejaVu Sans", "Liberation Sans", "Noto Sans"};

// English, and the language of each catalogue the build compiled.
std::vector<std::string> Locales()
{
    std::vector<std::string> locales{"C"};
    for (const std::string &locale : testsupport::TranslatedLocales())
        locales.push_back(locale);
    return locales;
}

class TemplateLayoutTest
    : public ::testing::TestWithParam<std::tuple<const char *, const char *, std::string>>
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
        language_.emplace(std::get<2>(GetParam()));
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
        language_.reset();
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
    std::optional<testsupport::ScopedLanguage> language_;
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

// Within one window, and within its menu bar and each of its menus, no two
// mnemonics share a letter: the second could never be reached by its key.
// (A control's mnemonic may share a letter with a menu's: the control's wins,
// and the menu is still reached by Alt alone.)
TEST_P(TemplateLayoutTest, NoTwoMnemonicsShareALetter)
{
    const auto unique = [](const std::string &where, const std::vector<std::string> &texts) {
        std::map<QString, std::string> seen;
        for (const std::string &text : texts) {
            const QString letter = testsupport::MnemonicOf(QString::fromStdString(text));
            if (letter.isEmpty())
                continue;
            const auto [at, added] = seen.emplace(letter, text);
            EXPECT_TRUE(added) << where << ": \"" << text << "\" and \"" << at->second
                               << "\" share their mnemonic";
        }
    };
    std::vector<std::string> controls;
    for (HWND control : ControlsForTest(window_)) {
        QWidget *w = user::WidgetOfWindow(control);
        // A label marks a mnemonic only for the control after it.
        const auto *label = qobject_cast<QLabel *>(w);
        if (w && w->isVisible() && (!label || label->buddy()))
            controls.push_back(ShownTextForTest(control));
    }
    unique("the window", controls);
    const HMENU menu = GetMenu(window_);
    const MenuTemplate *tmpl = nullptr;
    for (const MenuTemplate *m : ProgramResources().menus)
        if (std::string(m->name) == std::get<0>(GetParam()))
            tmpl = m;
    if (!menu || !tmpl)
        return;
    const auto shown = [menu](UINT item, UINT flags) {
        char text[128] = "";
        GetMenuString(menu, item, text, sizeof text, flags);
        return std::string(text);
    };
    std::vector<std::string> bar;
    for (std::size_t i = 0; i < tmpl->popups.size(); ++i) {
        bar.push_back(shown(static_cast<UINT>(i), MF_BYPOSITION));
        std::vector<std::string> items;
        for (const MenuItemTemplate &item : tmpl->popups[i].items)
            if (item.text)
                items.push_back(shown(item.id, MF_BYCOMMAND));
        unique("the menu " + bar.back(), items);
    }
    unique("the menu bar", bar);
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, TemplateLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(kTemplates),
                                            ::testing::ValuesIn(kFamilies),
                                            ::testing::ValuesIn(Locales())),
                         [](const auto &info) {
                             std::string family = std::get<1>(info.param);
                             std::erase(family, ' ');
                             std::string locale = std::get<2>(info.param);
                             locale = locale.substr(0, locale.find('.'));
                             return std::string(std::get<0>(info.param)) + "_" +
                                    (family.empty() ? "DefaultFont" : family) + "_" + locale;
                         });

} // namespace
