// The viewer: where it finds the file, what it shows for each request, its
// history and links, and a later start handing its request to it.
#include "helpviewer/help_window.h"
#include "helpviewer/instance.h"
#include "helpviewer/locate.h"
#include "helpviewer/testing.h"
#include "helpviewer/viewer.h"
#include "mnemonic.h"
#include "platform/kernel/local_socket.h"
#include "platform/kernel/testing.h"
#include "test_support.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <linux/sockios.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using testsupport::TempDir;
using testsupport::WriteFile;

// Holds the built Sonabar.HLP and, under de, the German one. Tests pass it to the viewer in place
// of the binary's folder.
const std::string BuiltDir = SONABAR_BUILT_HELP_DIR;

// Checks the order of the candidates as plain strings first, with paths that need not exist, then
// the choice among real files.
TEST(LocateHelpFile, BesideTheBinaryThenShareThenSettings)
{
    using Paths = std::vector<std::string>;
    EXPECT_EQ(help::HelpFileCandidates("Sonabar.HLP", "/opt/s/bin", "/home/u/.config/sonabar"),
              (Paths{"/opt/s/bin/Sonabar.HLP", "/opt/s/share/sonabar/Sonabar.HLP",
                     "/home/u/.config/sonabar/Sonabar.HLP"}));
    // From a folder other than bin, the bin beside it is searched too, between the binary's own
    // folder and share.
    EXPECT_EQ(help::HelpFileCandidates("Sonabar.HLP", "/opt/s/libexec", "/cfg"),
              (Paths{"/opt/s/libexec/Sonabar.HLP", "/opt/s/bin/Sonabar.HLP",
                     "/opt/s/share/sonabar/Sonabar.HLP", "/cfg/Sonabar.HLP"}));
    // An absolute name is its own sole candidate; neither the binary's folder nor the settings are
    // tried.
    EXPECT_EQ(help::HelpFileCandidates("/x/y.hlp", "/opt/s/bin", "/cfg"), (Paths{"/x/y.hlp"}));
    // In each place the user's languages first, then the English; a
    // language is never a path.
    EXPECT_EQ(help::HelpFileCandidates("Sonabar.HLP", "/opt/s/libexec", "",
                                       {"de_AT", "de", "../x", ".."}),
              (Paths{"/opt/s/libexec/de_AT/Sonabar.HLP", "/opt/s/libexec/de/Sonabar.HLP",
                     "/opt/s/libexec/Sonabar.HLP", "/opt/s/bin/de_AT/Sonabar.HLP",
                     "/opt/s/bin/de/Sonabar.HLP", "/opt/s/bin/Sonabar.HLP",
                     "/opt/s/share/sonabar/de_AT/Sonabar.HLP",
                     "/opt/s/share/sonabar/de/Sonabar.HLP", "/opt/s/share/sonabar/Sonabar.HLP"}));

    // Files are added from the last place searched to the first, so each new one has to win over
    // those already there.
    TempDir top;
    const std::string bin = top.file("bin"), share = top.file("share/sonabar"),
                      settings = top.file("settings");
    for (const std::string &d : {bin, share, settings})
        std::filesystem::create_directories(d);
    // An empty path is the answer when no candidate exists.
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings), "");
    WriteFile(settings + "/Sonabar.HLP", "s");
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings), settings + "/Sonabar.HLP");
    WriteFile(share + "/Sonabar.HLP", "s");
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings), share + "/Sonabar.HLP");
    std::filesystem::create_directories(bin + "/Sonabar.HLP"); // a folder is no file
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings), share + "/Sonabar.HLP");
    // The folder has to go before a file can be written under the same name.
    std::filesystem::remove(bin + "/Sonabar.HLP");
    WriteFile(bin + "/Sonabar.HLP", "s");
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings), bin + "/Sonabar.HLP");
    // A translation the user reads comes first; one they do not is passed over.
    std::filesystem::create_directories(share + "/fr");
    WriteFile(share + "/fr/Sonabar.HLP", "s");
    // The French file is skipped because the user reads only German, and with no German file
    // anywhere the English one beside the binary wins.
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings, {"de"}), bin + "/Sonabar.HLP");
    std::filesystem::create_directories(bin + "/fr");
    WriteFile(bin + "/fr/Sonabar.HLP", "s");
    // German comes first in the list but has no file, so the search falls to French, which still
    // goes before the English file in the same folder.
    EXPECT_EQ(help::FindHelpFile("Sonabar.HLP", bin, settings, {"de", "fr"}),
              bin + "/fr/Sonabar.HLP");
}

TEST(ViewerRequest, LinesRoundTripAndNonsenseIsRefused)
{
    // The second name holds single and double blanks, so the file must be taken as the unsplit
    // rest of the line. The third shows that a negative number survives.
    for (const help::Request &r :
         {help::Request{"Sonabar.HLP", false, 0}, help::Request{"/a b/c  d.HLP", true, 914},
          help::Request{"x", true, -3}}) {
        help::Request back;
        ASSERT_TRUE(help::DecodeRequest(help::EncodeRequest(r), back)) << r.file;
        EXPECT_EQ(back.file, r.file);
        EXPECT_EQ(back.context, r.context);
        EXPECT_EQ(back.number, r.number);
    }
    help::Request r;
    // Besides missing fields, these lines have a number with a letter stuck to it, an unknown kind
    // of request, and two blanks with no number between them.
    for (const char *line : {"", "raise", "show", "show context", "show context 9x f",
                             "show topic 1 f", "show contents  f"})
        EXPECT_FALSE(help::DecodeRequest(line, r)) << line;
}

// Gives each test a viewer of its own over the built help, with an empty settings folder in which
// a test can place help files. Requests go straight to the viewer, with no socket between, and its
// problem reports are collected as text.
class ViewerTest : public ::testing::Test
{
protected:
    // Runs before the first fixture is built, because the viewer is a member that owns a window,
    // and Qt needs its application object before any widget.
    static void SetUpTestSuite() { testsupport::StartWindows(); }
    void SetUp() override
    {
        viewer.SetReportObserver([this](const std::string &text) { reports.push_back(text); });
    }
    void TearDown() override
    {
        // Problem boxes are top-level widgets of their own, so a test that provokes one would
        // leave it open for the next, where the boxes are counted. The viewer's own window is left
        // to the fixture's destructor.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &viewer.Window())
                w->close();
        QApplication::processEvents();
    }
    // The number matters for a context request; tests that ask for the contents pass 0.
    void Show(bool context, std::int64_t number, const std::string &file = "Sonabar.HLP")
    {
        viewer.Handle({file, context, number});
    }
    std::string Title() { return viewer.Window().windowTitle().toStdString(); }

    // Shows the contents and types into the search box, so that its clear
    // button is drawn; then counts the faults: an image plugin mapped (the
    // toolkit's reader would load them all for the window's icon or the
    // button's), or no 48-pixel window icon.
    int IconFaults()
    {
        Show(false, 0);
        help::HelpWindow &window = viewer.Window();
        // A window that is not exposed in time counts as a fault, since the checks below would
        // then say nothing about what gets drawn.
        int faults = QTest::qWaitForWindowExposed(&window) ? 0 : 1;
        QTest::keyClicks(window.findChild<QLineEdit *>(), "play");
        QApplication::processEvents();
        // QIcon never scales a pixmap up, so a size other than 48 by 48 means the icon has no
        // image that large.
        if (window.windowIcon().pixmap(48, 48).size() != QSize(48, 48)) {
            // Printed rather than asserted: this runs in a child process whose exit code is the
            // number of faults, and the text tells which one it was.
            std::fprintf(stderr, "no window icon\n");
            ++faults;
        }
        if (testsupport::MapsFile("/imageformats/")) {
            std::fprintf(stderr, "the window mapped an image plugin\n");
            ++faults;
        }
        return faults;
    }

    // Declared before the viewer, which takes its path on construction. Members are destroyed in
    // reverse, so the folder also outlives the viewer.
    TempDir settings;
    help::Viewer viewer{BuiltDir, settings.path()};
    std::vector<std::string> reports;
};

TEST_F(ViewerTest, ShowsTheContentsOrTheTopicOfEachContext)
{
    Show(false, 0);
    EXPECT_EQ(viewer.Window().CurrentTopic(), "contents");
    EXPECT_EQ(Title(), "Contents - Sonabar Help");
    EXPECT_TRUE(viewer.Window().isVisible());
    // Pairs of context number and topic title. The viewer is kept across them, so each request
    // must replace the topic left by the one before.
    const std::pair<int, const char *> map[] = {
        {912, "Choose Recorder"},      {913, "Browse for a recorder"}, {914, "Change Directory"},
        {915, "The Play List editor"}, {916, "Opening a play list"},   {917, "Saving a play list"},
    };
    for (const auto &[context, title] : map) {
        Show(true, context);
        EXPECT_EQ(Title(), std::string(title) + " - Sonabar Help") << context;
    }
    // Reports are not reset between requests, so this covers the contents and all six contexts at
    // once.
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewerTest, UnknownContextAndMissingFileAreReported)
{
    // Nothing is open yet, so the viewer reports the number and falls back to the contents.
    Show(true, 42);
    ASSERT_EQ(reports.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the path that follows depends on the build folder.
    EXPECT_EQ(reports[0].rfind("There is no help topic for context 42 in \"", 0), 0u);
    EXPECT_EQ(viewer.Window().CurrentTopic(), "contents"); // something to read meanwhile

    // The same mistake with a topic already open must leave that topic alone rather than go to the
    // contents.
    Show(true, 912);
    Show(true, 43);
    EXPECT_EQ(viewer.Window().CurrentTopic(), "choose-recorder"); // the open topic stays

    // The report for context 43 is still in the list and would break the exact comparison below.
    reports.clear();
    Show(false, 0, "Missing.HLP");
    EXPECT_EQ(reports, (std::vector<std::string>{"Cannot find the help file \"Missing.HLP\"."}));

    reports.clear();
    WriteFile(settings.file("Broken.HLP"), "SONABAR-HELP 1\n@contents x\n");
    Show(false, 0, "Broken.HLP");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("is damaged (line 2: no topic \"x\" for @contents)"),
              std::string::npos)
        << reports[0];
}

// The viewer's own texts in the user's language, English where the
// catalogue has none; the help file's own are its language's.
TEST_F(ViewerTest, ItsOwnTextsAreInTheLanguageAndEnglishElsewhere)
{
    // Set before the viewer is made, so that its window is built in German, and undone after the
    // viewer is gone, as locals are destroyed in reverse.
    testsupport::ScopedLanguage german("de_DE.UTF-8", testsupport::FixtureCatalogues());
    help::Viewer translated{BuiltDir, settings.path()};
    translated.SetReportObserver([this](const std::string &text) { reports.push_back(text); });
    translated.Handle({"Sonabar.HLP", false, 0});
    const std::string title = translated.Window().windowTitle().toStdString();
    // Only the ending is compared, since what stands before the dash is the topic's title and
    // comes from the help file.
    EXPECT_TRUE(title.ends_with(" – Sonabar-Hilfe")) << title;
    std::vector<std::string> tools;
    // Separators and actions without text, such as one that merely holds a widget, have no label
    // to compare.
    for (QAction *action : translated.Window().findChild<QToolBar *>()->actions())
        if (!action->isSeparator() && !action->text().isEmpty())
            tools.push_back(action->text().toStdString());
    // The third label stays English because the test catalogue has no translation for it; one
    // missing text must not turn the others back.
    EXPECT_EQ(tools, (std::vector<std::string>{"&Inhalt", "&Zurück", "&Forward"}));
    EXPECT_EQ(translated.Window().findChild<QLineEdit *>()->placeholderText(), "Suchen");
    translated.Handle({"Missing.HLP", false, 0});
    EXPECT_EQ(reports,
              (std::vector<std::string>{"Die Hilfedatei „Missing.HLP“ ist nicht zu finden."}));
    translated.Window().close();
}

// In every language, each of the viewer's tool buttons is reached by a
// letter of its own.
TEST_F(ViewerTest, NoTwoToolButtonsShareAMnemonic)
{
    // The untranslated labels are checked too, under the C locale, together with those of each
    // translated one.
    std::vector<std::string> locales{"C"};
    for (const std::string &locale : testsupport::TranslatedLocales())
        locales.push_back(locale);
    for (const std::string &locale : locales) {
        SCOPED_TRACE(locale);
        testsupport::ScopedLanguage language(locale);
        help::Viewer translated{BuiltDir, settings.path()};
        translated.Handle({"Sonabar.HLP", false, 0});
        // Maps a mnemonic to the label that claimed it first, so that a clash can name both
        // buttons.
        std::map<QString, QString> seen;
        for (QAction *action : translated.Window().findChild<QToolBar *>()->actions()) {
            const QString letter = testsupport::MnemonicOf(action->text());
            if (action->isSeparator() || letter.isEmpty())
                continue;
            // On a duplicate, emplace changes nothing and returns the entry already there, so "at"
            // then points to the earlier button.
            const auto [at, added] = seen.emplace(letter, action->text());
            EXPECT_TRUE(added) << action->text().toStdString() << " and "
                               << at->second.toStdString() << " share their mnemonic";
        }
        // Without a minimum the test would pass on a toolbar that had no mnemonics at all.
        EXPECT_GE(seen.size(), 3u); // Contents, Back and Forward
        translated.Window().close();
    }
}

// The help file of the user's language where there is one, else the English.
TEST_F(ViewerTest, ShowsTheHelpOfTheUsersLanguage)
{
    // Stands in for the binary's folder, with an English file in it and a German one in its de
    // subfolder. The two differ in the title of their contents, which shows which one was opened.
    TempDir exe;
    WriteFile(exe.file("Sonabar.HLP"), "SONABAR-HELP 1\n@contents contents\n"
                                       "@topic contents Contents\nEnglish.\n");
    std::filesystem::create_directories(exe.file("de"));
    WriteFile(exe.file("de/Sonabar.HLP"), "SONABAR-HELP 1\n@contents contents\n"
                                          "@topic contents Inhalt\nDeutsch.\n");
    struct Case {
        const char *locale;
        const char *title;
    };
    // French has no file here, so it falls back to English just as the C locale does.
    for (const Case &c :
         {Case{"de_DE.UTF-8", "Inhalt"}, Case{"fr_FR.UTF-8", "Contents"}, Case{"C", "Contents"}}) {
        SCOPED_TRACE(c.locale);
        testsupport::ScopedLanguage language(c.locale, testsupport::FixtureCatalogues());
        help::Viewer shown{exe.path(), settings.path()};
        shown.Handle({"Sonabar.HLP", false, 0});
        // The rest of the title is the viewer's own text and changes with the language, so only
        // the start is compared.
        EXPECT_TRUE(shown.Window().windowTitle().toStdString().starts_with(c.title))
            << shown.Window().windowTitle().toStdString();
        shown.Window().close();
    }
}

// The built help: the German file for a German locale, or for a LANGUAGE
// list whose first languages have none, region and modifier aside; English
// otherwise.
TEST_F(ViewerTest, ShowsTheBuiltHelpOfTheFirstLanguageThatHasOne)
{
    const std::string german = BuiltDir + "/de/Sonabar.HLP", english = BuiltDir + "/Sonabar.HLP";
    // In "pt_BR:de_AT@euro" the first language has no help, and the second leads to the de folder
    // once its modifier and region are dropped. Under the C locale LANGUAGE has no effect, so "de"
    // there still gives English.
    const struct {
        const char *locale;
        std::optional<std::string> language; // LANGUAGE
        std::string file, title915;
    } cases[] = {
        {"de_DE.UTF-8", std::nullopt, german, "Der Wiedergabelisten-Editor"},
        {"en_US.UTF-8", "pt_BR:de_AT@euro", german, "Der Wiedergabelisten-Editor"},
        {"en_US.UTF-8", std::nullopt, english, "The Play List editor"},
        {"en_US.UTF-8", "pt_BR", english, "The Play List editor"},
        {"C", "de", english, "The Play List editor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.language.value_or("(no LANGUAGE)"));
        // Both settings are in place before the viewer is made, and are restored in reverse order
        // after it is destroyed.
        testsupport::ScopedEnv language("LANGUAGE", c.language);
        testsupport::ScopedLanguage locale(c.locale);
        help::Viewer translated{BuiltDir, settings.path()};
        translated.Handle({"Sonabar.HLP", true, 915});
        EXPECT_EQ(translated.Window().Path(), c.file);
        // Topic names are the same in both files; only titles are translated. A context number
        // therefore leads to the same name in either language.
        EXPECT_EQ(translated.Window().CurrentTopic(), "play-list-editor");
        // Stops the test here if the context is unknown, because the next line dereferences the
        // result.
        ASSERT_NE(translated.Window().File().ForContext(915), nullptr);
        EXPECT_EQ(translated.Window().File().ForContext(915)->title, c.title915);
        translated.Window().close();
    }
}

TEST_F(ViewerTest, LinksBackAndForward)
{
    Show(false, 0);
    auto *browser = viewer.Window().findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    // Emitting the signal stands for a click on the link, so the test does not depend on where the
    // link is laid out.
    emit browser->anchorClicked(QUrl("#options"));
    EXPECT_EQ(viewer.Window().CurrentTopic(), "options");
    emit browser->anchorClicked(QUrl("#settings"));
    emit browser->anchorClicked(QUrl("https://example.org/#about")); // not ours: ignored
    emit browser->anchorClicked(QUrl("#no-such-topic"));
    // The history now holds contents, options and settings: neither the foreign address nor the
    // unknown topic has added a step or moved the viewer.
    EXPECT_EQ(viewer.Window().CurrentTopic(), "settings");
    viewer.Window().Back();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "options");
    viewer.Window().Back();
    viewer.Window().Back(); // past the start: stays
    EXPECT_EQ(viewer.Window().CurrentTopic(), "contents");
    // The extra step back at the start must not have been counted, or a single step forward would
    // not reach options.
    viewer.Window().Forward();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "options");
    // A new step drops the steps ahead.
    emit browser->anchorClicked(QUrl("#about"));
    // Options was the current step when about was opened, so settings has been dropped and there
    // is nothing to go forward to.
    viewer.Window().Forward();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "about");
    viewer.Window().Back();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "options");
    // A later request keeps the history of the same file.
    Show(true, 914);
    // The request was added behind options, the step it was made from, so one step back returns
    // there.
    viewer.Window().Back();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "options");
}

TEST_F(ViewerTest, SearchBoxListsWhatItFindsAndEnterShowsTheBest)
{
    Show(false, 0);
    auto *box = viewer.Window().findChild<QLineEdit *>();
    auto *list = viewer.Window().findChild<QListWidget *>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(list, nullptr);
    // With an empty search box the list holds all it can show; this count is what clearing the box
    // must bring back.
    const int all = list->count();
    EXPECT_GT(all, 1);
    box->setText("SoundFont sf2");
    ASSERT_GE(list->count(), 1);
    // The first entry matters beyond its looks, as Enter opens whatever stands there.
    EXPECT_EQ(list->item(0)->text(), "The SoundFont for MIDI songs");
    emit box->returnPressed();
    EXPECT_EQ(viewer.Window().CurrentTopic(), "soundfont");
    box->setText("zzzz-no-such-word");
    EXPECT_EQ(list->count(), 0);
    emit box->returnPressed(); // nothing found: the topic stays
    EXPECT_EQ(viewer.Window().CurrentTopic(), "soundfont");
    box->clear();
    EXPECT_EQ(list->count(), all);
    // A topic chosen from the list is shown.
    emit list->itemActivated(list->item(0));
    // With the search cleared, the contents topic heads the list again.
    EXPECT_EQ(viewer.Window().CurrentTopic(), "contents");
    EXPECT_FALSE(viewer.Window().windowIcon().isNull());
}

TEST_F(ViewerTest, SearchHitsAreMarkedInTheTopicShown)
{
    Show(true, 914); // Change Directory
    auto *box = viewer.Window().findChild<QLineEdit *>();
    auto *browser = viewer.Window().findChild<QTextBrowser *>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(browser, nullptr);
    // Reads the marks from the view's extra selections, which lie over the text and leave the
    // document itself unchanged.
    auto marked = [browser] {
        std::vector<std::string> texts;
        for (const QTextEdit::ExtraSelection &mark : browser->extraSelections())
            texts.push_back(mark.cursor.selectedText().toStdString());
        return texts;
    };
    EXPECT_TRUE(marked().empty());
    // Each word the search matches, as far as the typed word goes, in any case.
    box->setText("fold LST");
    // A mark covers just the typed part of a word: "folder" is marked as "fold". Typed capitals
    // find small letters, so "LST" marks "lst".
    const std::vector<std::string> hits = marked();
    ASSERT_FALSE(hits.empty());
    for (const std::string &hit : hits)
        EXPECT_TRUE(hit == "fold" || hit == "lst") << hit;
    // The loop above would accept marks for one word alone, so each word is also required to
    // appear.
    EXPECT_NE(std::count(hits.begin(), hits.end(), "fold"), 0);
    EXPECT_NE(std::count(hits.begin(), hits.end(), "lst"), 0);
    // The topic chosen from the found ones is marked too.
    emit box->returnPressed();
    EXPECT_FALSE(marked().empty());
    box->setText("zzzz-no-such-word");
    EXPECT_TRUE(marked().empty());
    box->setText("Sonabar");
    // The topic changes while the search text stays, so the marks must be made anew for the new
    // document.
    viewer.Window().ShowTopic("settings");
    // Compares with a plain count over the shown text, so that a missed occurrence is noticed as
    // well as a surplus one.
    EXPECT_EQ(marked().size(),
              std::size_t(browser->toPlainText().count("Sonabar", Qt::CaseInsensitive)));
    box->clear();
    EXPECT_TRUE(marked().empty());
}

TEST_F(ViewerTest, EscapeAndCtrlWCloseCtrlFFindsTheSearchBox)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } closers[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}};
    // The second round also shows that a request brings back a window the user has closed.
    for (const auto &c : closers) {
        Show(false, 0);
        help::HelpWindow &window = viewer.Window();
        // Qt reports focus only for widgets in the active window, so hasFocus below depends on
        // this call.
        QApplication::setActiveWindow(&window);
        auto *box = window.findChild<QLineEdit *>();
        auto *browser = window.findChild<QTextBrowser *>();
        // Starting from the topic text makes sure that it is the shortcut that moves the focus.
        browser->setFocus();
        QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(box->hasFocus());
        // Typing then goes to the search.
        QTest::keyClicks(box, "sound");
        EXPECT_EQ(box->text(), "sound");
        // The key goes to the search box, not the window: closing must work while the user is
        // typing there.
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_FALSE(window.isVisible()) << c.key;
        // The viewer lives on into the next round, where leftover text would turn the typed word
        // into "soundsound".
        box->clear();
    }
}

TEST_F(ViewerTest, IdleViewerRunsNoTimer)
{
    Show(false, 0);
    help::HelpWindow &window = viewer.Window();
    QApplication::setActiveWindow(&window);
    window.findChild<QLineEdit *>()->setFocus(); // where a blinking cursor would tick
    // Lets work queued by showing the window finish, so that what is left registered is what an
    // idle viewer would keep.
    QApplication::processEvents();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // Timers are registered per object, so the window's whole tree of children is asked. The
    // search for children leaves out the window itself, which is added below.
    QList<QObject *> objects = window.findChildren<QObject *>();
    objects.append(&window);
    for (QObject *object : objects)
        EXPECT_TRUE(dispatcher->registeredTimers(object).isEmpty())
            << object->metaObject()->className();
}

// A start lays out the topic asked for, once: not the contents first.
TEST_F(ViewerTest, TheFirstRequestLaysOutItsTopicOnce)
{
    for (const help::Request &request :
         {help::Request{"Sonabar.HLP", false, 0}, help::Request{"Sonabar.HLP", true, 912}}) {
        // A viewer that has already shown something would not do, as the test is about the first
        // layout.
        help::Viewer fresh{BuiltDir, settings.path()};
        int laidOut = 0;
        // The window and its text view exist before the first request, so counting can start ahead
        // of it and an early layout of the contents would be seen as a second change.
        QObject::connect(fresh.Window().findChild<QTextBrowser *>(), &QTextEdit::textChanged,
                         [&] { ++laidOut; });
        fresh.Handle(request);
        EXPECT_EQ(laidOut, 1) << request.number;
    }
}

// In a process of its own, where no image plugin is loaded yet.
TEST_F(ViewerTest, ItsIconsLoadNoImagePlugin)
{
    // This style starts the test program again for the child. A plain fork would inherit the
    // plugins earlier tests had mapped, and the check would fail for their sake.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(IconFaults()), ::testing::ExitedWithCode(0), "");
}

TEST(HelpWindowPlace, TheFrameFitsTheScreenItGoesTo)
{
    // In the first case the left edge is (1920 - 780) / 2 = 570 and the top (1080 - 560) / 2 =
    // 260. Elsewhere the screen's own origin is added: 1920 + (1280 - 780) / 2 = 2170. It may be
    // negative, as in -1024 + (1024 - 500) / 2 = -762. A side longer than the screen is cut to it
    // and starts at its edge.
    const struct {
        QSize frame;
        QRect available, placed;
    } cases[] = {
        // Centred where it fits.
        {{780, 560}, {0, 0, 1920, 1080}, {570, 260, 780, 560}},
        // A screen right of the first, and a panel at the top.
        {{780, 560}, {1920, 32, 1280, 992}, {2170, 248, 780, 560}},
        // Larger than the screen, in one direction or both: shrunk to it.
        {{1540, 1090}, {0, 28, 1920, 1052}, {190, 28, 1540, 1052}},
        {{1540, 1090}, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {{500, 900}, {-1024, 0, 1024, 768}, {-762, 0, 500, 768}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(help::FitFrame(c.frame, c.available), c.placed)
            << c.available.x() << "," << c.available.y() << " " << c.frame.width();
}

TEST_F(ViewerTest, OpensWhollyOnTheScreen)
{
    help::HelpWindow &window = viewer.Window();
    window.resize(4000, 3000); // more than any screen
    Show(false, 0);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame is measured, not the window's inside, so title bar and borders have to fit as
    // well.
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    // Guards the other side: a window shrunk to almost nothing would also fit the screen.
    EXPECT_GT(window.width(), available.width() / 2);
}

TEST_F(ViewerTest, LaterStartHandsItsRequestToTheOpenViewer)
{
    TempDir runtime;
    // Leaves the folder that holds the socket open to its owner alone, whatever mode it was
    // created with.
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    const std::string socket = runtime.file("help.socket");
    help::ViewerServer server;
    ASSERT_TRUE(server.Listen(socket));
    // Joins the two halves: the server takes a line from the socket and emits the request, and the
    // viewer handles it as it would one of its own.
    QObject::connect(&server, &help::ViewerServer::requested, &viewer, &help::Viewer::Handle);
    Show(false, 0);

    // A second viewer cannot take over the socket of a live one.
    help::ViewerServer second;
    EXPECT_FALSE(second.Listen(socket));

    // The later start talks from a thread of its own, as another process would.
    auto sent = std::async(std::launch::async, [&] {
        // The call waits for the server's answer, and the server runs on the test's thread. Made
        // there, it would hold up the very events that produce the answer.
        return help::SendToRunningViewer(socket, {"Sonabar.HLP", true, 915});
    });
    // Polls without waiting, so that this thread goes on serving the socket until the sender is
    // done.
    while (sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(viewer.Window().CurrentTopic(), "play-list-editor");
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewerTest, OneProblemBoxShowsTheLatest)
{
    // Only visible boxes count, since a closed one may still exist as a widget for a while.
    auto boxes = [] {
        std::vector<QMessageBox *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                found.push_back(box);
        return found;
    };
    for (int context = 1; context <= 50; ++context)
        Show(true, context);
    // Sharing one box loses no report: the observer is told of all fifty, while the box shows the
    // last.
    EXPECT_EQ(reports.size(), 50u);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->text().toStdString(), reports.back());
    // Once closed, the next problem has a box again.
    boxes()[0]->close();
    // Lets the closing run its course before the boxes are counted again and a new problem is
    // reported.
    QApplication::processEvents();
    EXPECT_TRUE(boxes().empty());
    Show(false, 0, "Missing.HLP");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->text().toStdString(), "Cannot find the help file \"Missing.HLP\".");
}

TEST_F(ViewerTest, AHelpFileOverItsBoundIsDamaged)
{
    // A sparse file: its size alone refuses it, nothing is read.
    const std::string big = settings.file("Big.HLP");
    // The text itself is valid, so size is the one thing wrong with the file below.
    WriteFile(big, "SONABAR-HELP 1\n@contents home\n@topic home Home\n");
    ASSERT_EQ(truncate(big.c_str(), off_t(help::kMaxHelpFileBytes) + 1), 0);
    Show(false, 0, "Big.HLP");
    EXPECT_EQ(reports, (std::vector<std::string>{"The help file \"" + big +
                                                 "\" is damaged (larger than 16 MiB)."}));
    // One byte less is exactly the bound, which is still accepted. The zero bytes that fill the
    // file after the topic do no harm to it.
    ASSERT_EQ(truncate(big.c_str(), off_t(help::kMaxHelpFileBytes)), 0);
    reports.clear();
    Show(false, 0, "Big.HLP");
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(viewer.Window().CurrentTopic(), "home");
}

TEST_F(ViewerTest, ImagesOnlyFromSmallRegularFiles)
{
    const std::string fifo = settings.file("fifo"), dir = settings.file("dir"),
                      huge = settings.file("huge.png"), picture = settings.file("pic.png");
    // Nobody writes to this pipe, so a plain open for reading would block and the viewer would
    // hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir);
    WriteFile(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), off_t(64) << 20), 0);
    // Not a real picture: the resource is handed back as raw bytes, so its content can be compared
    // without decoding an image.
    WriteFile(picture, "bytes of a picture");
    std::string text = "SONABAR-HELP 1\n@contents home\n@topic home Home\n";
    // Names without a leading slash are looked up beside the help file, here the settings folder.
    // /dev/zero is a device that never ends, so reading it whole would fill memory.
    for (const char *name : {"/dev/zero", "fifo", "dir", "huge.png", "pic.png"})
        text += std::string("![x](") + name + ")\n";
    WriteFile(settings.file("Pictures.HLP"), text);
    Show(false, 0, "Pictures.HLP"); // shows, and neither hangs nor fills memory
    EXPECT_EQ(viewer.Window().CurrentTopic(), "home");
    EXPECT_TRUE(reports.empty());

    auto *browser = viewer.Window().findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    // A missing, remote or unsuitable picture gives an empty result, and a relative name works
    // with or without the file scheme.
    const struct {
        const char *url;
        bool shown;
    } cases[] = {
        {"/dev/zero", false},
        {"fifo", false},
        {"dir", false},
        {"huge.png", false},
        {"missing.png", false},
        {"pic.png", true},
        {"https://example.org/pic.png", false},
        {"file:pic.png", true},
    };
    for (const auto &c : cases) {
        const QVariant loaded = browser->loadResource(QTextDocument::ImageResource, QUrl(c.url));
        EXPECT_FALSE(loaded.isNull()) << c.url; // else the document reads the file itself
        EXPECT_EQ(loaded.toByteArray().toStdString(), c.shown ? "bytes of a picture" : "") << c.url;
    }
    // An absolute path to a small regular file is accepted too, so being outside the relative form
    // is not what rules out /dev/zero.
    const QVariant absolute = browser->loadResource(
        QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(picture)));
    EXPECT_EQ(absolute.toByteArray().toStdString(), "bytes of a picture");
    // Nothing but images is loaded.
    EXPECT_EQ(
        browser->loadResource(QTextDocument::StyleSheetResource, QUrl("pic.png")).toByteArray(),
        QByteArray());
}

TEST_F(ViewerTest, HostileTopicsAreShown)
{
    std::string emphasis, divs;
    for (int i = 0; i < 50000; ++i) {
        emphasis += i % 2 ? '_' : '*';
        divs += "<div>";
    }
    // The three topics come to about 16.0 million bytes, below the bound of 16 MiB (16,777,216),
    // so the file is opened and the layout has to cope with it.
    WriteFile(settings.file("Hostile.HLP"),
              "SONABAR-HELP 1\n@contents emphasis\n@topic emphasis Deep emphasis\n" + emphasis +
                  "x\n@topic divs Deep divs\n" + divs + "\n@topic line Long line\n" +
                  std::string(15 << 20, 'a') + "\n");
    Show(false, 0, "Hostile.HLP");
    EXPECT_EQ(Title(), "Deep emphasis - Sonabar Help");
    viewer.Window().ShowTopic("divs");
    EXPECT_EQ(Title(), "Deep divs - Sonabar Help");
    auto *browser = viewer.Window().findChild<QTextBrowser *>();
    // The viewer puts zero-width spaces into long runs, and one could fall inside the text looked
    // for.
    EXPECT_NE(browser->toPlainText().remove(QChar(0x200B)).indexOf("<div><div>"), -1);
    viewer.Window().ShowTopic("line");
    EXPECT_EQ(Title(), "Long line - Sonabar Help");
    const QString shown = browser->toPlainText();
    EXPECT_TRUE(shown.trimmed().endsWith("(The rest of this topic is too long to show.)"))
        << shown.right(80).toStdString();
    // At most 307,200 characters of a line of 15.7 million reach the view; the cut is what keeps
    // such a topic quick to lay out.
    EXPECT_LT(shown.size(), 300 << 10);
    EXPECT_TRUE(reports.empty());
}

// A raw peer of the viewer's socket, in this thread: the server answers as
// events are processed.
class ViewerPeerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::StartWindows(); }
    void SetUp() override
    {
        ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
        ASSERT_TRUE(server.Listen(socket));
        // Records the requests instead of showing them, so these tests need no viewer and can tell
        // a refused line from one that was passed on.
        QObject::connect(&server, &help::ViewerServer::requested,
                         [this](const help::Request &r) { requests.push_back(r); });
    }
    // The timeout and the clock are set for the whole process. Resetting them here keeps a test
    // that stops at a failed assertion from slowing or failing the next.
    void TearDown() override
    {
        help::SetViewerRequestTimeoutForTest(-1);
        kernel::UseRequestTestClock(false);
    }

    // Runs events until the server has closed the peer's connection.
    static void UntilClosed(QLocalSocket &peer)
    {
        // Server and peer share this thread, so the loop serves them in turn; the short wait lets
        // the peer notice an answer or the end of the connection.
        while (peer.state() != QLocalSocket::UnconnectedState) {
            QApplication::processEvents();
            peer.waitForReadyRead(10);
        }
    }
    // Runs events until the server has read all the peer has sent, or has
    // closed the connection.
    static void UntilRead(QLocalSocket &peer)
    {
        // Moves the bytes from Qt's buffer into the kernel's, where the query below can count
        // them.
        peer.flush();
        int unread = 0;
        // SIOCOUTQ tells how many sent bytes the other end has not read yet; zero means the server
        // has taken them all.
        while (peer.state() == QLocalSocket::ConnectedState &&
               ioctl(int(peer.socketDescriptor()), SIOCOUTQ, &unread) == 0 && unread > 0)
            QApplication::processEvents();
    }
    static void Connect(QLocalSocket &peer, const std::string &path)
    {
        // The kernel completes a connection to a listening socket before the server accepts it, so
        // this does not need the event loop to run.
        peer.connectToServer(QString::fromStdString(path));
        ASSERT_TRUE(peer.waitForConnected(5000));
    }

    // The order of the members matters: the socket's path is made from the folder, and the server,
    // destroyed before both, can still remove its socket.
    TempDir runtime;
    std::string socket = runtime.file("help.socket");
    help::ViewerServer server;
    std::vector<help::Request> requests;
};

TEST_F(ViewerPeerTest, ALongLineIsRefusedAndClosed)
{
    // A line as long as the longest path still is a request.
    const std::string longest = "/" + std::string(4094, 'p');
    // A slash and 4094 letters make 4095 bytes, the longest path Linux takes when the closing null
    // is counted in its 4096.
    QLocalSocket fits;
    Connect(fits, socket);
    // The encoded request has no line end of its own; the newline is what tells the server it is
    // complete.
    fits.write(QByteArray::fromStdString(help::EncodeRequest({longest, true, 7}) + "\n"));
    UntilClosed(fits);
    // What the server sent before closing stays in the peer's buffer and can be read afterwards.
    EXPECT_EQ(fits.readAll().toStdString(), "ok\n");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file, longest);

    QLocalSocket endless;
    Connect(endless, socket);
    const QByteArray chunk(64 * 1024, 'a');
    endless.write("show contents 0 ");
    for (int i = 0; i < 16; ++i)
        endless.write(chunk); // 1 MB with no line end
    // The server has to give up by itself, as no newline ever comes; a reader that waited for one
    // would keep storing the input.
    UntilClosed(endless);
    EXPECT_EQ(endless.readAll().toStdString(), "refused\n");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ViewerPeerTest, ASilentPeerIsLetGo)
{
    // With no time allowed, a peer that has sent nothing is overdue as soon as it is taken, so the
    // test need not wait.
    help::SetViewerRequestTimeoutForTest(0);
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        Connect(*silent.back(), socket);
        QApplication::processEvents(); // the viewer takes it
    }
    for (auto &peer : silent)
        UntilClosed(*peer);
    // A silent peer gets no answer at all, unlike one whose line is refused.
    for (auto &peer : silent)
        EXPECT_EQ(peer->readAll().toStdString(), "");
    // Back to the usual timeout, or the next peer would be dropped before its line arrived.
    EXPECT_TRUE(requests.empty());
    // The viewer still takes a request afterwards.
    help::SetViewerRequestTimeoutForTest(-1);
    QLocalSocket later;
    Connect(later, socket);
    later.write("show contents 0 Sonabar.HLP\n");
    UntilClosed(later);
    EXPECT_EQ(later.readAll().toStdString(), "ok\n");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ViewerPeerTest, ARequestHasAFewSecondsInAllToArrive)
{
    // Time for requests now moves only when the test advances it, so a slow machine cannot change
    // the outcome.
    kernel::UseRequestTestClock(true);
    const std::string line = help::EncodeRequest({"Sonabar.HLP", false, 0}) + "\n";
    // Makes sure the first case fits: even at 100 ms for each byte, the line arrives within the
    // limit.
    ASSERT_LT(line.size() * 100, std::size_t(kernel::kRequestTimeoutMs));
    ASSERT_GT(line.size(), 6u);
    const struct {
        int msPerByte; // on the request clock
        const char *answer;
    } cases[] = {{100, "ok\n"}, {1000, ""}};
    // The limit is on the whole request, not on the gap between bytes. A line of 28 bytes has 27
    // gaps, which add up to 2.7 s in the first case and 27 s in the second; a limit restarted by
    // each byte would let the slow one through.
    for (const auto &c : cases) {
        // Requests pile up over the cases, so each case compares with the count it started from.
        const std::size_t before = requests.size();
        QLocalSocket peer;
        Connect(peer, socket);
        // The server may close in mid-line, after which there is nobody left to write to.
        for (std::size_t i = 0; i < line.size() && peer.state() == QLocalSocket::ConnectedState;
             ++i) {
            if (i > 0)
                kernel::AdvanceRequestTestClock(c.msPerByte);
            peer.write(line.data() + i, 1);
            // The byte must be read before the clock moves on, or several would arrive at one
            // moment and the pace would be lost.
            UntilRead(peer);
        }
        UntilClosed(peer);
        // Reading from a socket that is no longer open is an error in Qt, so that case counts as
        // no answer.
        const std::string answer = peer.isOpen() ? peer.readAll().toStdString() : "";
        EXPECT_EQ(answer, c.answer) << c.msPerByte << " ms a byte";
        // A non-empty answer goes with exactly one new request, an empty one with none.
        EXPECT_EQ(requests.size(), before + (c.answer[0] ? 1 : 0)) << c.msPerByte << " ms a byte";
    }
    kernel::UseRequestTestClock(false);
}

TEST(ViewerSocket, NoViewerNoHandOver)
{
    TempDir runtime;
    // With no socket file there is nobody to connect to; a false result tells the caller that the
    // request was not taken.
    EXPECT_FALSE(help::SendToRunningViewer(runtime.file("help.socket"), {"Sonabar.HLP", false, 0}));
    // A socket file left by a viewer that died is taken over.
    const std::string socket = runtime.file("stale.socket");
    {
        // The inner block ends the server's life before the path is looked at again.
        help::ViewerServer dead;
        ASSERT_TRUE(dead.Listen(socket));
    }
    EXPECT_FALSE(std::filesystem::exists(socket)) << "a viewer that closes takes its socket along";
    WriteFile(socket, ""); // the file stays behind, nobody listens
    help::ViewerServer fresh;
    // A file at the path does not by itself mean a live viewer. This one must succeed, whereas
    // listening on the socket of a running viewer is refused.
    EXPECT_TRUE(fresh.Listen(socket));
}

} // namespace
