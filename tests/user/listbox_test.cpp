// The list box control: LB_* messages, sorted order, LB_DIR over a real
// folder, and which actions tell the program (LBN_*).
#include "platform/user/listbox.h"

#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{

// Creates the one QApplication that the widgets need, on first use, and never deletes it. argc and
// argv are static because QApplication keeps referring to them for as long as it lives; as locals
// they would dangle once this function returned.
void EnsureApplication()
{
    // Qt allows a single application object per process, so one that is already there is used as
    // it is.
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "listbox_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// Packs an index into a message parameter. Going through intptr_t extends the sign, so W(-1) has
// every bit set and casts back to -1 at full width; several messages take that value to mean
// "before the first entry", "at the end" or "no selection".
WPARAM W(int index)
{
    return static_cast<WPARAM>(static_cast<std::intptr_t>(index));
}
// Passes the bare pointer, so the text must outlive the message call; a temporary string lasts
// just long enough when it is made within the same full expression. L(nullptr) gives 0, which the
// error cases and the steps without a text rely on.
LPARAM L(const char *text)
{
    return reinterpret_cast<LPARAM>(text);
}

using Texts = std::vector<std::string>;

// Reads the whole box through its messages as a program would: the count, then for each row the
// length, then the text. Because it sends messages, calling it on a hidden box also makes that box
// put pending bulk adds in order.
Texts TextsOf(ListBoxWidget &box)
{
    Texts texts;
    const int count = static_cast<int>(box.HandleMessage(LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The string is sized to the text alone. LB_GETTEXT also writes a closing NUL, which lands
        // on the terminator that std::string already keeps just past its last character.
        std::string text(static_cast<std::size_t>(box.HandleMessage(LB_GETTEXTLEN, W(i), 0)), '\0');
        box.HandleMessage(LB_GETTEXT, W(i), reinterpret_cast<LPARAM>(text.data()));
        texts.push_back(text);
    }
    return texts;
}

// The selected row as a program sees it, or LB_ERR when nothing is selected. It is not the caret:
// after a selection is cleared the caret stays where it was, which is read through currentIndex()
// instead.
LRESULT CurSel(ListBoxWidget &box)
{
    return box.HandleMessage(LB_GETCURSEL, 0, 0);
}

// Gives each test an application, boxes that record what they notify, and ways to send keys and
// clicks. GoogleTest builds a new fixture object per test, so codes starts empty each time, but
// all boxes that one test makes with MakeBox write into the same codes.
class ListBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }

    // A box whose notifications land in codes.
    std::unique_ptr<ListBoxWidget> MakeBox(DWORD style, const Texts &texts = {})
    {
        auto box = std::make_unique<ListBoxWidget>(nullptr, style);
        // The callback holds the fixture's address, so a box must not outlive its test. It is set
        // before the texts are added, so a notification sent wrongly while filling the box would
        // be recorded too.
        box->notify = [this](WORD code) { codes.push_back(code); };
        // The texts go in one by one through LB_ADDSTRING, so a box with LBS_SORT sorts them. Row
        // numbers in the tests therefore mean sorted places, not places in the list passed here.
        for (const std::string &text : texts)
            box->HandleMessage(LB_ADDSTRING, 0, L(text.c_str()));
        return box;
    }

    // Shown offscreen at a fixed size, so rows have places on the screen.
    static void Show(ListBoxWidget &box)
    {
        // The size comes before show(), and the events run after it, so that by the time this
        // returns the view has been laid out for 160 by 120 pixels and visualRect and the scroll
        // bars can be relied on.
        box.resize(160, 120);
        box.show();
        QCoreApplication::processEvents();
    }

    // Sends a press and a release straight to the box, without needing keyboard focus. The box has
    // no parent, so an ignored key goes nowhere else and the accepted flag tells what the box
    // itself decided.
    void Key(ListBoxWidget &box, Qt::Key key, const QString &text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&box, &press);
        // Read between the two events, because only the press says whether the box used the key;
        // the release is a separate event with a flag of its own.
        lastKeyAccepted = press.isAccepted();
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&box, &release);
    }

    // Sends one mouse event to the middle of a row. The box must have been shown and the row be in
    // view, or visualRect has no usable place to give. A full click takes two calls, a press and
    // then a release.
    static void Mouse(ListBoxWidget &box, QEvent::Type type, int row,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at = box.visualRect(box.model()->index(row, 0)).center();
        // Qt reports the buttons still down after the event, so a release of the left button
        // carries none while a press or double click carries the left one.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, box.viewport()->mapToGlobal(at), Qt::LeftButton, held,
                          modifiers);
        // An item view receives its mouse events on the viewport, and visualRect is in viewport
        // coordinates, so the event goes there and not to the box itself.
        QCoreApplication::sendEvent(box.viewport(), &event);
    }

    // Returns the codes recorded since the last call and leaves the list empty, so that each check
    // sees only what the action just before it caused.
    std::vector<WORD> TakeCodes() { return std::exchange(codes, {}); }

    std::vector<WORD> codes;
    bool lastKeyAccepted = false;
};

const std::vector<WORD> kNone;
const std::vector<WORD> kSelChange{LBN_SELCHANGE};

// A sorted box's order, said plainly: ASCII letters folded to lower case,
// then the plain bytes, each byte as unsigned.
std::string Folded(std::string text)
{
    // Folds by hand and not with tolower, whose result depends on the current locale. Bytes from
    // 0x80 up stay as they are, so accented letters are not folded.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
// The folded texts decide first and the raw bytes break a tie. "A.WAV" and "a.wav" both fold to
// "a.wav", so 'A' (0x41) before 'a' (0x61) puts the capitals first. std::string compares its bytes
// as unsigned, which places 0xC3 after every ASCII letter.
bool SortsBefore(const std::string &a, const std::string &b)
{
    const std::string fa = Folded(a);
    const std::string fb = Folded(b);
    return fa != fb ? fa < fb : a < b;
}
// An unstable sort is enough: SortsBefore calls two texts equal only when their bytes are the
// same, so swapping them cannot be seen.
Texts SortedPlainly(Texts texts)
{
    std::sort(texts.begin(), texts.end(), SortsBefore);
    return texts;
}

// Names that sort by what follows a long beginning they share, by case
// alone, or by a byte past the first eight after it; a name that begins
// another; "_" between the capitals and the small letters it folds past;
// bytes past ASCII; the same name twice.
const std::vector<Texts> kOrderCases{
    {"Collected works volume 1 - Track 10.wav", "Collected works volume 1 - track 10.wav",
     "Collected works volume 1 - Track 1.wav", "Collected works volume 1 - Track 1",
     "Collected works volume 1 - Track 100.wav", "Collected works volume 1 - Track_1.wav",
     "Collected works volume 2 - Track 1.wav", "collected Works Volume 1 - Track 10.wav",
     "Collected works volume 1 - Track 10.w\xC3\xA9v", "Collected works volume 1 - Track 10.wav"},
    {"a", "A", "B", "ab", "aB", "_", "Z_", "z", "\xC3\xA9", "", "abcdefgh", "abcdefgH", "abcdefghi",
     "ABCDEFGHI", "abcdefg"},
    {"Chime 10.wav", "Chime 9.wav", "chime 10.WAV", "Chime 100.wav", "Chime 1.wav"},
};

// ---------------------------------------------------------------------------
// Order and insertion

TEST_F(ListBoxTest, SortedBoxInsertsWithoutRegardToCaseThenByBytes)
{
    struct Step {
        const char *text;
        LRESULT index;
    };
    // The steps share one box, so each index depends on those before it. After five adds the box
    // holds A.WAV, a.wav, a.wav, b.wav, C.wav; "\xC3\xA9.wav" then goes to the end at 5, "B" goes
    // before "b.wav" at 3, and "a" goes before everything at 0.
    const Step steps[] = {
        {"b.wav", 0},
        {"A.WAV", 0},
        {"a.wav", 1},
        {"C.wav", 3},
        {"a.wav", 2},        // after its equal
        {"\xC3\xA9.wav", 5}, // non-ASCII bytes after every ASCII letter
        {"B", 3},            // a prefix sorts first
        {"a", 0},
    };
    auto box = MakeBox(LBS_SORT);
    for (const Step &step : steps)
        EXPECT_EQ(box->HandleMessage(LB_ADDSTRING, 0, L(step.text)), step.index) << step.text;
    EXPECT_EQ(TextsOf(*box),
              (Texts{"a", "A.WAV", "a.wav", "a.wav", "B", "b.wav", "C.wav", "\xC3\xA9.wav"}));
}

// Reaches the same ten entries by three routes: single adds, a bulk add merged into a box that
// already holds four, and one bulk add into an empty box. LB_ADDSTRINGS answers with the new
// count, 4 + 6 = 10, not with an index.
TEST_F(ListBoxTest, AddStringsMergesIntoTheSameOrderAsSingleAdds)
{
    const Texts first{"song.MID", "Zulu", "alpha", "Alpha"};
    const Texts more{"zulu", "ALPHA", "beta", "Song.mid", "_x", "alpha"};
    auto single = MakeBox(LBS_SORT, first);
    for (const std::string &text : more)
        single->HandleMessage(LB_ADDSTRING, 0, L(text.c_str()));

    auto bulk = MakeBox(LBS_SORT, first);
    EXPECT_EQ(bulk->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&more)), 10);
    EXPECT_EQ(TextsOf(*bulk), TextsOf(*single));

    auto fresh = MakeBox(LBS_SORT);
    Texts all = first;
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_EQ(fresh->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&all)), 10);
    EXPECT_EQ(TextsOf(*fresh), TextsOf(*single));
}

// However the entries come, one by one in any order or all at once, a
// sorted box holds them in the one order.
TEST_F(ListBoxTest, SortedOrderIsTheSameHoweverTheEntriesCome)
{
    for (const Texts &texts : kOrderCases) {
        const Texts expected = SortedPlainly(texts);
        auto single = MakeBox(LBS_SORT, texts);
        EXPECT_EQ(TextsOf(*single), expected);
        // Adding the same texts backwards catches an order that depends on arrival, which would
        // show first among entries that differ only by case.
        auto reversed = MakeBox(LBS_SORT, Texts(texts.rbegin(), texts.rend()));
        EXPECT_EQ(TextsOf(*reversed), expected);
        auto bulk = MakeBox(LBS_SORT);
        bulk->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
        EXPECT_EQ(TextsOf(*bulk), expected);
    }
}

// The order of the names below as each language sorts them, case aside:
// under C the bytes with ASCII letters folded; in German, French and Spanish
// "Äpfel" with "apfel", accented letters with their base letters, and
// Spanish "ñ" a letter of its own after "n".  Names equal but for the case of
// a letter past ASCII keep the order of their bytes.
struct LanguageOrder {
    // One locale with the order it must give to kLanguageNames. The lists are built from the
    // string constants below, so those must stay defined before them: globals in one source file
    // are initialised from top to bottom.
    const char *locale;
    Texts sorted;
};
const std::string kUmlautApfel = "\xC3\x84pfel";
const std::string kSmallUmlautApfel = "\xC3\xA4pfel";
const std::string kAerger = "\xC3\x84RGER";
const std::string kElan = "\xC3\xA9lan";
// The literal is split because a hex escape takes in every hex digit that follows. Joined up,
// "\x91" and "and" would be read as one escape, \x91a. The same goes for "\xB6" before "ckchen";
// 'p', 'l' and 'R' are no hex digits, so the other names need no split.
const std::string kNandu = "\xC3\x91"
                           "and\xC3\xBA";
const std::string kGloeckchen = "Gl\xC3\xB6"
                                "ckchen";
// Mixed on purpose, so that no language finds the names already in order. The merge test cuts the
// list after its fifth name, which puts accented and plain names in both halves.
const Texts kLanguageNames{"Zebra", kUmlautApfel, "Eden", kSmallUmlautApfel,
                           "apfel", "oso",        kElan,  "Apfel",
                           kAerger, "nube",       kNandu, kGloeckchen};
// German and French alike.
const Texts kAccentsWithTheirLetters{"Apfel", "apfel", kUmlautApfel, kSmallUmlautApfel,
                                     kAerger, "Eden",  kElan,        kGloeckchen,
                                     kNandu,  "nube",  "oso",        "Zebra"};
// Under C the five accented names come last, since they begin with 0xC3, and their second byte
// orders them: 0x84 twice, where 'p' comes before the folded 'r', then 0x91, 0xA4 and 0xA9.
// Spanish differs from the German and French list only in placing the "\xC3\x91" name after
// "nube".
const LanguageOrder kLanguageOrders[] = {
    {"C",
     {"Apfel", "apfel", "Eden", kGloeckchen, "nube", "oso", "Zebra", kUmlautApfel, kAerger, kNandu,
      kSmallUmlautApfel, kElan}},
    {"de_DE.UTF-8", kAccentsWithTheirLetters},
    {"fr_FR.UTF-8", kAccentsWithTheirLetters},
    {"es_ES.UTF-8",
     {"Apfel", "apfel", kUmlautApfel, kSmallUmlautApfel, kAerger, "Eden", kElan, kGloeckchen,
      "nube", kNandu, "oso", "Zebra"}},
};

// However the names come, one by one in any order or in bulk into a box
// that is empty, hidden or already holds some, a sorted box holds them in
// its language's order, and each single add says where it went.
TEST_F(ListBoxTest, SortedBoxesSortAsTheLanguageSorts)
{
    for (const LanguageOrder &c : kLanguageOrders) {
        testsupport::ScopedLocale locale(c.locale);
        // Stops when the locale cannot be set, for instance because the system does not have it
        // installed. Carrying on would compare the box with the order of some other language.
        ASSERT_TRUE(locale.switched()) << c.locale;
        auto single = MakeBox(LBS_SORT);
        for (const std::string &name : kLanguageNames) {
            // The returned place is checked right after each add, because a later add may push the
            // entry down. It must be known not to be negative before it is cast to an unsigned
            // index.
            const LRESULT at = single->HandleMessage(LB_ADDSTRING, 0, L(name.c_str()));
            ASSERT_GE(at, 0);
            EXPECT_EQ(TextsOf(*single)[static_cast<std::size_t>(at)], name) << c.locale;
        }
        EXPECT_EQ(TextsOf(*single), c.sorted) << c.locale;
        auto reversed = MakeBox(LBS_SORT, Texts(kLanguageNames.rbegin(), kLanguageNames.rend()));
        EXPECT_EQ(TextsOf(*reversed), c.sorted) << c.locale;

        auto bulk = MakeBox(LBS_SORT);
        bulk->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&kLanguageNames));
        EXPECT_EQ(TextsOf(*bulk), c.sorted) << c.locale;

        // Five names go in singly and seven in bulk, so the bulk add has to merge with entries
        // that are already sorted.
        const Texts firstHalf(kLanguageNames.begin(), kLanguageNames.begin() + 5);
        const Texts secondHalf(kLanguageNames.begin() + 5, kLanguageNames.end());
        auto merged = MakeBox(LBS_SORT, firstHalf);
        merged->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&secondHalf));
        EXPECT_EQ(TextsOf(*merged), c.sorted) << c.locale;
    }
}

// The collation's keys, which bulk adds sort by, give the order that single
// adds find by comparing, for many names of letters that collate alike.
TEST_F(ListBoxTest, BulkAndSingleAddsAgreeInEveryLanguage)
{
    // Letters that differ only by case or accent, "ss" beside "\xC3\x9F", and punctuation that a
    // language may give little weight. "\xFF" is never valid in UTF-8, so sort keys and direct
    // comparison have to agree on malformed text as well.
    const char *const pieces[] = {"a", "A", "\xC3\xA4", "\xC3\x84", "e",        "\xC3\xA9", " ",
                                  "_", "n", "\xC3\xB1", "ss",       "\xC3\x9F", "1",        "\xFF"};
    std::uint32_t seed = 11;
    // A small generator with a fixed seed, so a failure comes back with the same names on every
    // run. It returns 0 to n - 1; the shift drops the low bits, which repeat after short periods
    // in this kind of generator.
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Enough that a bulk sort goes by bytes, not by comparisons.
    Texts names;
    // Each name is one to five pieces, and about a third begin with "Track ", which gives many
    // shared beginnings and many names that are exactly the same.
    for (int i = 0; i < 3000; ++i) {
        std::string name = next(3) == 0 ? "Track " : "";
        for (std::uint32_t n = next(5) + 1; n > 0; --n)
            name += pieces[next(std::size(pieces))];
        names.push_back(name);
    }
    for (const LanguageOrder &c : kLanguageOrders) {
        testsupport::ScopedLocale locale(c.locale);
        ASSERT_TRUE(locale.switched()) << c.locale;
        auto single = MakeBox(LBS_SORT, names);
        auto bulk = MakeBox(LBS_SORT);
        bulk->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&names));
        const Texts sorted = TextsOf(*single);
        EXPECT_EQ(TextsOf(*bulk), sorted) << c.locale;
        // Agreement of the two boxes alone would not prove the order right, so neighbours are also
        // compared directly. A result of 0 is allowed because the names contain duplicates.
        for (std::size_t i = 1; i < sorted.size(); ++i)
            ASSERT_LT(CompareListBoxText(sorted[i - 1], sorted[i]), 1)
                << c.locale << " \"" << sorted[i - 1] << "\" \"" << sorted[i] << "\"";
    }
}

// A sorted box that is not shown sorts what it was given in bulk in once;
// whatever reads or changes it next finds every entry in its place.
TEST_F(ListBoxTest, BulkAddsToAHiddenBoxAreInPlaceForWhateverComesNext)
{
    const Texts first{"m", "c", "x"};
    const Texts second{"a", "q"};
    struct Case {
        const char *what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        Texts after;
    };
    // The two bulk adds leave a, c, m, q, x once sorted, and the cases count on it: "q" is found
    // at 3, "b" goes in at 1, and deleting row 0 removes "a" and answers 4, the number left.
    // LB_INSERTSTRING does not sort, so "z" stays at the top.
    const Case cases[] = {
        {"count", LB_GETCOUNT, 0, 0, 5, {"a", "c", "m", "q", "x"}},
        {"text length", LB_GETTEXTLEN, W(4), 0, 1, {"a", "c", "m", "q", "x"}},
        {"find", LB_FINDSTRING, W(-1), L("q"), 3, {"a", "c", "m", "q", "x"}},
        {"select", LB_SELECTSTRING, W(-1), L("m"), 2, {"a", "c", "m", "q", "x"}},
        {"add one", LB_ADDSTRING, 0, L("b"), 1, {"a", "b", "c", "m", "q", "x"}},
        {"insert", LB_INSERTSTRING, W(0), L("z"), 0, {"z", "a", "c", "m", "q", "x"}},
        {"delete", LB_DELETESTRING, W(0), 0, 4, {"c", "m", "q", "x"}},
        {"reset", LB_RESETCONTENT, 0, 0, LB_OKAY, {}},
    };
    // Every case gets a new box, since the message under test has to be the first thing that
    // touches the entries after the bulk adds. A count or a read before it would already have put
    // them in order.
    for (const Case &c : cases) {
        auto box = MakeBox(LBS_SORT);
        EXPECT_EQ(box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&first)), 3);
        EXPECT_EQ(box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&second)), 5);
        EXPECT_EQ(box->HandleMessage(c.msg, c.wParam, c.lParam), c.result) << c.what;
        EXPECT_EQ(TextsOf(*box), c.after) << c.what;
    }

    // Here showing the box is what follows the bulk add. The check uses Count and ShownText and
    // not messages, so no message can do the sorting first.
    auto box = MakeBox(LBS_SORT);
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&first));
    box->show();
    EXPECT_EQ(box->Count(), 3);
    EXPECT_EQ(box->ShownText(0), "c");
}

TEST_F(ListBoxTest, TextComparisonFoldsLettersThenComparesBytes)
{
    // Few characters, so random texts often match for a while or differ by case alone. "_" and the
    // space lie below the small letters, and 0xC3 shows whether bytes are compared as unsigned.
    const char alphabet[] = "aAbB_ z\xC3.";
    std::uint32_t seed = 7;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // The array size counts the closing NUL, so one is taken off to keep NUL characters out of the
    // texts.
    const auto text = [&](std::size_t length) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i)
            t += alphabet[next(sizeof alphabet - 1)];
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        // A shared beginning of any length, so every way through the word
        // comparison is taken.
        const std::string shared = text(next(20));
        const std::string a = shared + text(next(12));
        // One pair in eight is made equal on purpose; otherwise the answer 0 would hardly ever be
        // tested on long texts.
        const std::string b = next(8) == 0 ? a : shared + text(next(12));
        const int sign = CompareListBoxText(a, b);
        const int expected = SortsBefore(a, b) ? -1 : SortsBefore(b, a) ? 1 : 0;
        // Only the sign of the comparison is promised, so both sides are reduced to -1, 0 or 1
        // before they are compared.
        ASSERT_EQ(sign < 0 ? -1 : sign > 0 ? 1 : 0, expected) << "\"" << a << "\" \"" << b << "\"";
    }
}

TEST_F(ListBoxTest, UnsortedBoxKeepsOrderAndInsertNeverSorts)
{
    // Index -1 and an index equal to the count both append: with three entries "z" lands at 3, and
    // with four entries "end" goes in at 4. LB_ADDSTRINGS answers with the count, 7, where
    // LB_ADDSTRING would give the place.
    auto box = MakeBox(0);
    EXPECT_EQ(box->HandleMessage(LB_ADDSTRING, 0, L("c")), 0);
    EXPECT_EQ(box->HandleMessage(LB_ADDSTRING, 0, L("a")), 1);
    EXPECT_EQ(box->HandleMessage(LB_INSERTSTRING, W(0), L("b")), 0);
    EXPECT_EQ(box->HandleMessage(LB_INSERTSTRING, W(-1), L("z")), 3);
    EXPECT_EQ(box->HandleMessage(LB_INSERTSTRING, W(4), L("end")), 4);
    const Texts more{"y", "x"};
    EXPECT_EQ(box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&more)), 7);
    EXPECT_EQ(TextsOf(*box), (Texts{"b", "c", "a", "z", "end", "y", "x"}));

    // Positions given to LB_INSERTSTRING hold even with LBS_SORT, so "zz" stays first and "0"
    // last. A program that mixes the two kinds of insert gives up the sorted order.
    auto sorted = MakeBox(LBS_SORT, {"a", "m"});
    EXPECT_EQ(sorted->HandleMessage(LB_INSERTSTRING, W(0), L("zz")), 0);
    EXPECT_EQ(sorted->HandleMessage(LB_INSERTSTRING, W(-1), L("0")), 3);
    EXPECT_EQ(TextsOf(*sorted), (Texts{"zz", "a", "m", "0"}));
}

TEST_F(ListBoxTest, BadIndexesAndMissingTextsAreErrorsThatChangeNothing)
{
    char buffer[16] = {};
    struct Case {
        const char *what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The box holds three entries, so row 3 is the first bad one for reading or deleting, while
    // inserting still allows 3 and fails from 4. The huge index has zeros in its low 32 bits: cut
    // down to an int it would pass for row 0, so the range has to be checked at full width.
    const Case cases[] = {
        {"delete past end", LB_DELETESTRING, W(3), 0},
        {"delete -1", LB_DELETESTRING, W(-1), 0},
        {"text length past end", LB_GETTEXTLEN, W(3), 0},
        {"text -1", LB_GETTEXT, W(-1), reinterpret_cast<LPARAM>(buffer)},
        {"text without buffer", LB_GETTEXT, W(0), 0},
        {"item data past end", LB_GETITEMDATA, W(3), 0},
        {"set item data -1", LB_SETITEMDATA, W(-1), 5},
        {"insert past end", LB_INSERTSTRING, W(4), L("x")},
        {"insert -2", LB_INSERTSTRING, W(-2), L("x")},
        {"insert huge index", LB_INSERTSTRING, W(0) + (WPARAM(1) << 40), L("x")},
        {"insert null", LB_INSERTSTRING, W(0), 0},
        {"add null", LB_ADDSTRING, 0, 0},
        {"add many null", LB_ADDSTRINGS, 0, 0},
        {"get all into null", LB_GETTEXTS, 0, 0},
        {"find null", LB_FINDSTRING, W(-1), 0},
        {"select null", LB_SELECTSTRING, W(-1), 0},
        {"top index past end", LB_SETTOPINDEX, W(3), 0},
        {"get sel past end", LB_GETSEL, W(3), 0},
        {"multiple selection", LB_SETSEL, TRUE, 0},
        {"dir null", LB_DIR, 0, 0},
        {"not a list box message", WM_USER + 1234, 0, 0},
    };
    // A new box for each case keeps a message that did change something from upsetting the cases
    // after it.
    for (const Case &c : cases) {
        auto box = MakeBox(LBS_SORT, {"a", "b", "c"});
        EXPECT_EQ(box->HandleMessage(c.msg, c.wParam, c.lParam), LB_ERR) << c.what;
        EXPECT_EQ(TextsOf(*box), (Texts{"a", "b", "c"})) << c.what;
    }
}

TEST_F(ListBoxTest, DeleteAndResetTellWhatIsLeft)
{
    // LB_DELETESTRING answers with the number of entries left, so deleting one of three gives 2.
    // It does not give an index.
    auto box = MakeBox(0, {"a", "b", "c"});
    EXPECT_EQ(box->HandleMessage(LB_DELETESTRING, W(1), 0), 2);
    EXPECT_EQ(TextsOf(*box), (Texts{"a", "c"}));
    EXPECT_EQ(box->HandleMessage(LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(box->HandleMessage(LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(box->HandleMessage(LB_GETTEXTLEN, W(0), 0), LB_ERR);
}

TEST_F(ListBoxTest, GetTextsCopiesEveryEntryInOrder)
{
    const std::string longText(5000, 'x');
    for (DWORD style : {DWORD(LBS_SORT), DWORD(0)}) {
        auto box = MakeBox(style, {"b", "", longText, "a"});
        // The old element shows that LB_GETTEXTS replaces what the vector held and does not add to
        // it; for an empty box the vector comes back empty and the answer is 0.
        Texts texts{"left over"};
        EXPECT_EQ(box->HandleMessage(LB_GETTEXTS, 0, reinterpret_cast<LPARAM>(&texts)), 4);
        EXPECT_EQ(texts, TextsOf(*box));
        box->HandleMessage(LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(box->HandleMessage(LB_GETTEXTS, 0, reinterpret_cast<LPARAM>(&texts)), 0);
        EXPECT_TRUE(texts.empty());
    }
}

// A text read out of one box and added to another, as a program copies its
// hidden list to the shown one, is kept once for both; the boxes still hold
// their entries as their own.
TEST_F(ListBoxTest, ATextCopiedFromOneBoxToAnotherIsKeptOnce)
{
    Texts texts;
    // 7919 shares no factor with 3000, so i * 7919 % 3000 takes each value from 0 to 2999 once, in
    // scattered order. The names are all different and reach the box unsorted.
    for (int i = 0; i < 3000; ++i)
        texts.push_back("/home/user/Music/Track " + std::to_string(i * 7919 % 3000) + ".wav");
    // Reads as a program does, by length and then by text. Reading a text out through a message is
    // what lets the next add of the same bytes share them.
    const auto read = [](ListBoxWidget &box, int row) {
        std::string text(static_cast<std::size_t>(box.HandleMessage(LB_GETTEXTLEN, W(row), 0)),
                         '\0');
        box.HandleMessage(LB_GETTEXT, W(row), reinterpret_cast<LPARAM>(text.data()));
        return text;
    };
    // Counts the rows at which both boxes hold the very same bytes in memory. It compares equal
    // row numbers, so it means something only when the two boxes list their entries in the same
    // order.
    const auto shared = [](ListBoxWidget &a, ListBoxWidget &b) {
        int count = 0;
        for (int row = 0; row < b.Count(); ++row)
            count += a.SharesTextForTest(row, b, row);
        return count;
    };

    // One at a time, through each way of adding.
    for (const UINT add : {LB_ADDSTRING, LB_INSERTSTRING}) {
        auto hidden = MakeBox(LBS_SORT, {"b.wav", "a.wav", "c.wav"});
        auto shown = MakeBox(0);
        // For LB_INSERTSTRING the row always equals the count so far, so each text is appended and
        // both messages fill the shown box in the hidden box's order. The temporary string lives
        // until the message has returned.
        for (int row = 0; row < 3; ++row)
            shown->HandleMessage(add, W(row), L(read(*hidden, row).c_str()));
        EXPECT_EQ(shared(*hidden, *shown), 3) << add;
        // A text added to both, never read out of either, is a copy each.
        hidden->HandleMessage(LB_ADDSTRING, 0, L("z.wav"));
        shown->HandleMessage(LB_ADDSTRING, 0, L("z.wav"));
        EXPECT_FALSE(shown->SharesTextForTest(3, *hidden, 3));
    }

    // In batches of a thousand or so, as the main list copies its hidden one.
    auto hidden = MakeBox(LBS_SORT);
    hidden->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
    auto shown = MakeBox(0);
    // Batches of 1024, 1024 and 952 rows: each batch is read out completely before it is added, so
    // many texts have to be remembered at once.
    for (int first = 0; first < 3000; first += 1024) {
        Texts batch;
        for (int row = first; row < std::min(3000, first + 1024); ++row)
            batch.push_back(read(*hidden, row));
        shown->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&batch));
    }
    EXPECT_EQ(TextsOf(*shown), TextsOf(*hidden));
    // A lower bound and not 3000, so a few texts may miss being shared; that costs memory and
    // never changes an entry, which the comparison just above has already shown.
    EXPECT_GE(shared(*hidden, *shown), 2900);

    // Each box lets go of its own entries only.
    const Texts kept = TextsOf(*shown);
    // Emptying the box the texts came from must not take the bytes away from the box that shares
    // them.
    hidden->HandleMessage(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(TextsOf(*shown), kept);
    // Read out and freed, a text is forgotten: the same bytes again are new.
    const std::string last = read(*shown, 2999);
    shown->HandleMessage(LB_RESETCONTENT, 0, 0);
    hidden->HandleMessage(LB_ADDSTRING, 0, L(last.c_str()));
    EXPECT_EQ(TextsOf(*hidden), Texts{last});
}

TEST_F(ListBoxTest, GetTextCopiesTheWholeText)
{
    // The accented letter takes two bytes, so the expected length is 5002: lengths are counted in
    // bytes, not in characters.
    const std::string longText = std::string(5000, 'x') + "\xC3\xA9";
    auto box = MakeBox(0, {"short", longText});
    const LRESULT length = box->HandleMessage(LB_GETTEXTLEN, W(1), 0);
    ASSERT_EQ(length, static_cast<LRESULT>(longText.size()));
    // Filled with '#' and not with zeros, so the NUL that ends the text below can only have come
    // from the box.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '#'); // sized as callers do
    EXPECT_EQ(box->HandleMessage(LB_GETTEXT, W(1), reinterpret_cast<LPARAM>(buffer.data())),
              length);
    EXPECT_EQ(std::string(buffer.data()), longText);
}

// A bounded read copies the text only when it fits with its NUL, and tells
// its length either way; a bad index or no buffer is an error.
TEST_F(ListBoxTest, BoundedGetTextCopiesOnlyWhatFits)
{
    auto box = MakeBox(0, {"chimes.wav", ""});
    struct Case {
        const char *what;
        int index;
        std::size_t size;
        bool buffer;
        LRESULT result;
        const char *after;
    };
    // The size includes the closing NUL: "chimes.wav" has 10 bytes and needs 11, so 11 is just
    // enough and 10 copies nothing. The answer is 10 in both cases, which lets a caller find out
    // how much room to bring. An empty text still needs one byte.
    const Case cases[] = {
        {"room to spare", 0, 64, true, 10, "chimes.wav"},
        {"just room", 0, 11, true, 10, "chimes.wav"},
        {"one byte short", 0, 10, true, 10, "##"},
        {"no room", 0, 0, true, 10, "##"},
        {"no bytes", 0, 64, false, 10, "##"},
        {"empty text", 1, 1, true, 0, ""},
        {"past the end", 2, 64, true, LB_ERR, "##"},
        {"before the start", -1, 64, true, LB_ERR, "##"},
    };
    for (const Case &c : cases) {
        // The marker stays readable as "##" when nothing is written, so a partial copy or a stray
        // NUL would show.
        char bytes[64] = "##";
        const LBTEXTBUFFER into{c.buffer ? bytes : nullptr, c.size};
        EXPECT_EQ(
            box->HandleMessage(LB_GETTEXTBOUNDED, W(c.index), reinterpret_cast<LPARAM>(&into)),
            c.result)
            << c.what;
        EXPECT_STREQ(bytes, c.after) << c.what;
    }
    EXPECT_EQ(box->HandleMessage(LB_GETTEXTBOUNDED, W(0), 0), LB_ERR);
}

// ---------------------------------------------------------------------------
// Selection and entry data

TEST_F(ListBoxTest, SelectionFollowsItsEntryAndBadIndexesClearIt)
{
    struct Step {
        const char *what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        LRESULT curSel; // after the step
    };
    // The steps run on one box in this order. With "d" selected at 3, deleting row 0 moves the
    // selection to 2 and inserting at 0 moves it back to 3, while appending leaves it. Deleting
    // the selected row clears the selection and does not pass it to a neighbour.
    const Step steps[] = {
        {"select 2", LB_SETCURSEL, W(2), 0, 2, 2},
        {"select past end", LB_SETCURSEL, W(7), 0, LB_ERR, LB_ERR},
        {"select 3", LB_SETCURSEL, W(3), 0, 3, 3},
        {"select -1 clears, as LB_ERR", LB_SETCURSEL, W(-1), 0, LB_ERR, LB_ERR},
        {"select 3 again", LB_SETCURSEL, W(3), 0, 3, 3},
        {"delete before it", LB_DELETESTRING, W(0), 0, 4, 2},
        {"insert before it", LB_INSERTSTRING, W(0), L("new"), 0, 3},
        {"append after it", LB_ADDSTRING, 0, L("last"), 5, 3},
        {"is it selected", LB_GETSEL, W(3), 0, 1, 3},
        {"is another selected", LB_GETSEL, W(2), 0, 0, 3},
        {"delete it", LB_DELETESTRING, W(3), 0, 5, LB_ERR},
        {"select 0", LB_SETCURSEL, W(0), 0, 0, 0},
        {"clear, leaving the caret on 0", LB_SETCURSEL, W(-1), 0, LB_ERR, LB_ERR},
        {"delete the caret's entry", LB_DELETESTRING, W(0), 0, 4, LB_ERR},
        {"reset", LB_RESETCONTENT, 0, 0, LB_OKAY, LB_ERR},
    };
    auto box = MakeBox(0, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(CurSel(*box), LB_ERR);
    for (const Step &s : steps) {
        EXPECT_EQ(box->HandleMessage(s.msg, s.wParam, s.lParam), s.result) << s.what;
        EXPECT_EQ(CurSel(*box), s.curSel) << s.what;
    }
}

TEST_F(ListBoxTest, ItemDataDefaultsToZeroAndMovesWithItsEntry)
{
    // The value must travel with "m": adding "a" moves it from row 0 to row 1, and merging "z" and
    // "b" gives a, b, m, z, so it is then read at row 2. The new entries around it start with 0.
    auto box = MakeBox(LBS_SORT, {"m"});
    EXPECT_EQ(box->HandleMessage(LB_GETITEMDATA, W(0), 0), 0);
    EXPECT_EQ(box->HandleMessage(LB_SETITEMDATA, W(0), 0x12345678), LB_OKAY);
    box->HandleMessage(LB_ADDSTRING, 0, L("a"));
    EXPECT_EQ(box->HandleMessage(LB_GETITEMDATA, W(0), 0), 0);
    EXPECT_EQ(box->HandleMessage(LB_GETITEMDATA, W(1), 0), 0x12345678);
    const Texts more{"z", "b"};
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&more));
    EXPECT_EQ(box->HandleMessage(LB_GETITEMDATA, W(2), 0), 0x12345678);
    EXPECT_EQ(box->HandleMessage(LB_GETITEMDATA, W(3), 0), 0);
}

TEST_F(ListBoxTest, MergeKeepsTheSelectedEntrySelected)
{
    // "golf" is selected at row 1. The merge puts "alpha" and "echo" before it, so the selection
    // has to move to row 3 with its entry; keeping the number 1 would leave "delta" selected.
    auto box = MakeBox(LBS_SORT, {"delta", "golf"});
    box->HandleMessage(LB_SETCURSEL, W(1), 0);
    const Texts more{"hotel", "alpha", "echo"};
    EXPECT_EQ(box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&more)), 5);
    EXPECT_EQ(TextsOf(*box), (Texts{"alpha", "delta", "echo", "golf", "hotel"}));
    EXPECT_EQ(CurSel(*box), 3);
}

// ---------------------------------------------------------------------------
// Finding

TEST_F(ListBoxTest, FindStringIsACaseInsensitivePrefixSearchThatWraps)
{
    struct Case {
        int start;
        const char *prefix;
        LRESULT found;
    };
    // The search begins after the start row, wraps round, and tries the start row last. From row 2
    // a "d" search goes through 3 and 0 and finds "ding.wav" at 1; from row 3 "tada.wav" is found
    // only once everything else has been passed. An empty prefix fits the first row tried.
    const Case cases[] = {
        {-1, "d", 1},        {1, "d", 2},  {2, "d", 1}, // wraps past the end
        {-1, "DING", 1},     {3, "c", 0},  {-1, "", 0},
        {-1, "wav", LB_ERR},               // a prefix, not a substring
        {-1, "x", LB_ERR},   {99, "t", 3}, // a start past the end searches all
        {3, "tada.wav", 3},                // only the start itself is left
    };
    auto box = MakeBox(0, {"Chimes.wav", "ding.wav", "Dong.wav", "tada.wav"});
    for (const Case &c : cases)
        EXPECT_EQ(box->HandleMessage(LB_FINDSTRING, W(c.start), L(c.prefix)), c.found)
            << c.start << " " << c.prefix;
    // Finding reports a row and leaves the selection alone; LB_SELECTSTRING is the message that
    // also selects.
    EXPECT_EQ(CurSel(*box), LB_ERR);
}

TEST_F(ListBoxTest, SelectStringSelectsWhatItFinds)
{
    auto box = MakeBox(0, {"Chimes.wav", "ding.wav", "Dong.wav"});
    EXPECT_EQ(box->HandleMessage(LB_SELECTSTRING, W(-1), L("DO")), 2);
    EXPECT_EQ(CurSel(*box), 2);
    // A search that fails keeps the old selection, unlike LB_SETCURSEL with a bad index, which
    // clears it.
    EXPECT_EQ(box->HandleMessage(LB_SELECTSTRING, W(-1), L("nothing")), LB_ERR);
    EXPECT_EQ(CurSel(*box), 2);
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(ListBoxTest, SelectingScrollsIntoViewAndTopIndexRoundTrips)
{
    Texts texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back("entry " + std::to_string(i));
    auto box = MakeBox(WS_VSCROLL | WS_BORDER);
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
    Show(*box);
    EXPECT_EQ(box->HandleMessage(LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(box->HandleMessage(LB_SETTOPINDEX, W(500), 0), LB_OKAY);
    EXPECT_EQ(box->HandleMessage(LB_GETTOPINDEX, 0, 0), 500);

    // A jump down, a jump back up and the last row, so that scrolling is tried in both directions
    // and at the end of the range.
    for (int row : {900, 3, 999}) {
        box->HandleMessage(LB_SETCURSEL, W(row), 0);
        const QRect rect = box->visualRect(box->model()->index(row, 0));
        EXPECT_TRUE(box->viewport()->rect().contains(rect)) << row;
        const LRESULT top = box->HandleMessage(LB_GETTOPINDEX, 0, 0);
        EXPECT_LE(top, row);
        // Few rows fit into 120 pixels, so the top row has to be within twenty rows of the
        // selected one. Together with the check before it, this bounds the answer without
        // depending on the font's height.
        EXPECT_GT(top, row - 20);
    }
}

// What the program does to a box while it is hidden shows, once the box is
// shown, as if it had been done to the shown box: the same entries, the same
// selection, the caret where the keys go on from, the caret's entry in view.
TEST_F(ListBoxTest, AHiddenBoxEndsAsAShownOneWould)
{
    struct Step {
        UINT msg;
        int index;
        const char *text;
    };
    // The steps go to a shown box and to a hidden one, and the shown box serves as the expected
    // result, so no row numbers have to be worked out by hand.
    struct Case {
        const char *what;
        DWORD style;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"select far down, then delete and insert before it",
         LBS_SORT,
         {{LB_SETCURSEL, 900, nullptr},
          {LB_DELETESTRING, 0, nullptr},
          {LB_DELETESTRING, 5, nullptr},
          {LB_ADDSTRING, 0, "a first"},
          {LB_INSERTSTRING, 3, "inserted"}}},
        {"delete the selected entry: the caret goes to the next",
         0,
         {{LB_SETCURSEL, 500, nullptr}, {LB_DELETESTRING, 500, nullptr}}},
        {"delete the selected last entry: the caret goes to the one before",
         0,
         {{LB_SETCURSEL, 999, nullptr}, {LB_DELETESTRING, 999, nullptr}}},
        {"a selection cleared keeps its caret",
         0,
         {{LB_SETCURSEL, 700, nullptr}, {LB_SETCURSEL, -1, nullptr}}},
        {"select a found entry", LBS_SORT, {{LB_SELECTSTRING, -1, "entry 64"}}},
        {"take the box apart from the middle",
         LBS_SORT,
         {{LB_SETCURSEL, 400, nullptr},
          {LB_DELETESTRING, 400, nullptr},
          {LB_SETCURSEL, 399, nullptr},
          {LB_DELETESTRING, 399, nullptr},
          {LB_SETCURSEL, 600, nullptr}}},
    };
    Texts texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back("entry " + std::to_string(i));
    for (const Case &c : cases) {
        auto shown = MakeBox(WS_VSCROLL | c.style);
        auto hidden = MakeBox(WS_VSCROLL | c.style);
        shown->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
        Show(*shown);
        hidden->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
        for (const Step &s : c.steps)
            for (ListBoxWidget *box : {shown.get(), hidden.get()})
                box->HandleMessage(s.msg, W(s.index), L(s.text));
        // Compared once before the hidden box is shown, since a program may ask at that point, and
        // again afterwards, when the view has taken the entries over.
        EXPECT_EQ(CurSel(*hidden), CurSel(*shown)) << c.what;
        Show(*hidden);
        EXPECT_EQ(TextsOf(*hidden), TextsOf(*shown)) << c.what;
        EXPECT_EQ(CurSel(*hidden), CurSel(*shown)) << c.what;
        const int caret = shown->currentIndex().row();
        EXPECT_EQ(hidden->currentIndex().row(), caret) << c.what;
        // The caret's row has to be in view after a step that selects, inserts or clears. A case
        // that ends with a delete is left out, as nothing here requires a delete to scroll.
        if (c.steps.back().msg != LB_DELETESTRING) {
            const QRect rect = hidden->visualRect(hidden->model()->index(caret, 0));
            EXPECT_TRUE(hidden->viewport()->rect().contains(rect)) << c.what;
        }
        // One press of Down shows where the keyboard goes on from. That matters most when nothing
        // is selected, because only the caret tells the two boxes apart then.
        for (ListBoxWidget *box : {shown.get(), hidden.get()})
            Key(*box, Qt::Key_Down);
        EXPECT_EQ(CurSel(*hidden), CurSel(*shown)) << c.what;
    }
}

TEST_F(ListBoxTest, AHiddenBoxKeepsTheTopItWasGiven)
{
    Texts texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back("entry " + std::to_string(i));
    auto box = MakeBox(WS_VSCROLL);
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
    // Resized without being shown: the size settles how many rows make up a page, and with it how
    // far selecting row 800 has to scroll.
    box->resize(160, 120);
    EXPECT_EQ(box->HandleMessage(LB_SETTOPINDEX, W(300), 0), LB_OKAY);
    // Both changes lie below row 300, one appended at 1000 and one deleted at 999, so neither may
    // move the top row.
    box->HandleMessage(LB_ADDSTRING, 0, L("one more"));
    box->HandleMessage(LB_DELETESTRING, W(999), 0);
    EXPECT_EQ(box->HandleMessage(LB_GETTOPINDEX, 0, 0), 300);
    box->HandleMessage(LB_SETCURSEL, W(800), 0);
    const LRESULT top = box->HandleMessage(LB_GETTOPINDEX, 0, 0);
    EXPECT_LE(top, 800);
    EXPECT_GT(top, 780);
    // The top row that was reported while the box was hidden has to be the one really shown later.
    Show(*box);
    EXPECT_EQ(box->HandleMessage(LB_GETTOPINDEX, 0, 0), top);
}

// A hidden box does no work for its view per change: its view hears of all
// the changes at once, when the box is shown.
TEST_F(ListBoxTest, AHiddenBoxTellsItsViewOnlyWhenShown)
{
    auto box = MakeBox(LBS_SORT | WS_VSCROLL);
    // Counting the model's signals shows what the view is told. Rows inserted or removed are
    // counted together, and resets apart, because one reset stands for all that changed while the
    // box was hidden.
    int rowChanges = 0;
    int resets = 0;
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, [&] { ++rowChanges; });
    QObject::connect(box->model(), &QAbstractItemModel::rowsRemoved, [&] { ++rowChanges; });
    QObject::connect(box->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (int i = 0; i < 200; ++i)
        box->HandleMessage(LB_ADDSTRING, 0, L(("entry " + std::to_string(i * 37 % 200)).c_str()));
    // Selecting and deleting row 50 takes entries from the middle until 100 of the 200 are left.
    // The count, the selection and the deletes must all be answered without a signal to the view.
    while (box->HandleMessage(LB_GETCOUNT, 0, 0) > 100) {
        box->HandleMessage(LB_SETCURSEL, W(50), 0);
        box->HandleMessage(LB_DELETESTRING, W(50), 0);
    }
    EXPECT_EQ(rowChanges, 0);
    EXPECT_EQ(resets, 0);
    Show(*box);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(box->model()->rowCount(), 100);
    // Once the box is on the screen a single add is reported as a single row, with no further
    // reset.
    box->HandleMessage(LB_ADDSTRING, 0, L("shown"));
    EXPECT_EQ(rowChanges, 1);
}

TEST_F(ListBoxTest, HorizontalScrollReachesTheWidestEntryWhereverItIs)
{
    // The wide entry is in the first row, so a range measured only from the last rows would be too
    // small. The bar's maximum plus the width of the viewport is how far to the right the user can
    // see.
    const std::string wide(300, 'W');
    auto box = MakeBox(WS_HSCROLL | WS_VSCROLL, {wide, "a", "b"});
    Show(*box);
    box->HandleMessage(LB_GETTOPINDEX, 0, 0); // lays the entries out
    const int textWidth = box->fontMetrics().horizontalAdvance(QString::fromStdString(wide));
    EXPECT_GE(box->horizontalScrollBar()->maximum() + box->viewport()->width(), textWidth);
}

// The widest entry is kept as entries come and go one at a time: the scroll
// range is what a box filled afresh with the same entries has.
TEST_F(ListBoxTest, TheWidestEntryIsKeptThroughEachChange)
{
    struct Step {
        UINT msg;
        int index;
        std::string text;
    };
    const std::string wide(120, 'W');
    // In order: the box grows to wide, "wider than narrow", "narrow", wide; the two deletes then
    // remove both wide entries, so a narrower one has to be found as the widest. Later the entry
    // with 121 W's is deleted while the one with the accented letter stays, and a reset must
    // forget every width.
    const Step steps[] = {
        {LB_ADDSTRING, 0, "narrow"},
        {LB_ADDSTRING, 0, wide},
        {LB_INSERTSTRING, 0, "wider than narrow"},
        {LB_INSERTSTRING, 0, wide}, // as wide, before it: the first of the widest
        {LB_DELETESTRING, 3, ""},   // the later of the two widest
        {LB_DELETESTRING, 0, ""},   // the last widest
        {LB_ADDSTRING, 0, wide + "W"},
        {LB_DELETESTRING, 0, ""}, // not the widest
        {LB_INSERTSTRING, 1, "\xC3\xA9" + wide},
        {LB_DELETESTRING, 2, ""},
        {LB_RESETCONTENT, 0, ""},
        {LB_ADDSTRING, 0, "alone"},
    };
    auto box = MakeBox(WS_HSCROLL | WS_VSCROLL);
    Show(*box);
    for (const Step &step : steps) {
        box->HandleMessage(step.msg, W(step.index), L(step.text.c_str()));
        box->HandleMessage(LB_GETTOPINDEX, 0, 0); // lays the entries out
        // A new box filled with the same texts measures everything from the start, so its scroll
        // range is the right answer for whatever the font and platform make of the widths.
        auto fresh = MakeBox(WS_HSCROLL | WS_VSCROLL, TextsOf(*box));
        Show(*fresh);
        fresh->HandleMessage(LB_GETTOPINDEX, 0, 0);
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), fresh->horizontalScrollBar()->maximum())
            << step.msg << " " << step.index << " " << step.text.size();
    }
}

// Adding entries one at a time to a long shown list measures the entries
// added, not the whole list each time.
TEST_F(ListBoxTest, EachAddMeasuresOnlyTheEntryAdded)
{
    Texts texts;
    for (int i = 0; i < 2000; ++i)
        texts.push_back("/home/user/Music/Track " + std::to_string(i) + ".wav");
    auto box = MakeBox(WS_HSCROLL | WS_VSCROLL);
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts));
    Show(*box);
    box->HandleMessage(LB_GETTOPINDEX, 0, 0);
    // The bulk add has been laid out by now, so its 2000 measurements fall before this mark and
    // only later work counts.
    const long before = box->EntriesMeasuredForTest();
    for (int i = 0; i < 50; ++i) {
        box->HandleMessage(LB_ADDSTRING, 0, L("/home/user/Music/Added.wav"));
        box->HandleMessage(LB_SETCURSEL, W(box->Count() - 1), 0);
        box->HandleMessage(LB_GETTOPINDEX, 0, 0); // lays the entries out
        QCoreApplication::processEvents();        // and draws them
    }
    // The 50 adds must cost 50 measurements and this delete none: removing an entry that is not
    // the widest leaves the known width valid.
    box->HandleMessage(LB_DELETESTRING, W(10), 0); // not the widest
    box->HandleMessage(LB_GETTOPINDEX, 0, 0);
    EXPECT_EQ(box->EntriesMeasuredForTest() - before, 50);
}

// ---------------------------------------------------------------------------
// Notifications

TEST_F(ListBoxTest, ProgramCallsNeverNotify)
{
    // LBS_NOTIFY is set and the box is shown, so silence cannot come from the style or from an
    // idle view. Each message below changes the selection or moves the selected entry, and none
    // may be mistaken for the user doing it.
    auto box = MakeBox(LBS_NOTIFY | LBS_SORT, {"b", "d", "f"});
    Show(*box);
    const Texts more{"a", "c"};
    box->HandleMessage(LB_SETCURSEL, W(1), 0);
    box->HandleMessage(LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&more)); // moves it
    box->HandleMessage(LB_ADDSTRING, 0, L("0"));                           // moves it
    box->HandleMessage(LB_SELECTSTRING, W(-1), L("f"));
    box->HandleMessage(LB_DELETESTRING, W(box->HandleMessage(LB_GETCURSEL, 0, 0)), 0);
    box->HandleMessage(LB_SETCURSEL, W(2), 0);
    box->HandleMessage(LB_SETCURSEL, W(-1), 0);
    box->HandleMessage(LB_SETCURSEL, W(0), 0);
    box->HandleMessage(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(codes, kNone);
}

TEST_F(ListBoxTest, UserSelectionNotifiesWhenTheSelectionChanges)
{
    auto box = MakeBox(LBS_NOTIFY, {"a", "b", "c"});
    box->UserSelect(1);
    EXPECT_EQ(TakeCodes(), kSelChange);
    EXPECT_EQ(CurSel(*box), 1);
    box->UserSelect(1);
    EXPECT_EQ(TakeCodes(), kNone);
    // Row 3 does not exist in a box of three: the call is ignored and row 1 stays selected. A bad
    // LB_SETCURSEL from the program would clear the selection instead.
    box->UserSelect(3);
    EXPECT_EQ(TakeCodes(), kNone);
    EXPECT_EQ(CurSel(*box), 1);
    // A double click on another row selects it first, so LBN_SELCHANGE has to come before
    // LBN_DBLCLK and the program already finds the new selection when it acts. Repeated on the
    // same row, it sends LBN_DBLCLK alone.
    box->UserDoubleClick(2);
    EXPECT_EQ(TakeCodes(), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
    box->UserDoubleClick(2);
    EXPECT_EQ(TakeCodes(), (std::vector<WORD>{LBN_DBLCLK}));
    box->UserDoubleClick(-1);
    EXPECT_EQ(TakeCodes(), kNone);
}

TEST_F(ListBoxTest, NotifyMayAskTheBoxAboutTheNewSelection)
{
    auto box = MakeBox(LBS_NOTIFY, {"a", "b", "c"});
    // Starts at -2, which is neither a row nor LB_ERR, so a callback that never ran differs from
    // one that found nothing selected. The test requires the selection to be in place before the
    // callback is called.
    LRESULT seen = -2;
    box->notify = [&](WORD) { seen = CurSel(*box); };
    box->UserSelect(2);
    EXPECT_EQ(seen, 2);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAsAUserWould)
{
    struct Step {
        const char *what;
        Qt::Key key;
        const char *text;
        LRESULT curSel;
        bool notifies;
    };
    // The steps follow on from one another, starting at row 2. A key that leaves the selection
    // where it was, such as End on the last row or a letter that no entry begins with, must not
    // notify. Letters match whatever their case: "D" finds "delta" at 3.
    const Step steps[] = {
        {"down", Qt::Key_Down, "", 3, true},
        {"up", Qt::Key_Up, "", 2, true},
        {"end", Qt::Key_End, "", 9, true},
        {"end again", Qt::Key_End, "", 9, false},
        {"down at the end", Qt::Key_Down, "", 9, false},
        {"home", Qt::Key_Home, "", 0, true},
        {"a letter", Qt::Key_H, "h", 7, true},
        {"a capital", Qt::Key_D, "D", 3, true},
        {"a letter no entry begins with", Qt::Key_Q, "q", 3, false},
        {"page up at the top half", Qt::Key_PageUp, "", 0, true},
    };
    auto box = MakeBox(LBS_NOTIFY, {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                    "hotel", "india", "juliet"});
    Show(*box);
    box->HandleMessage(LB_SETCURSEL, W(2), 0);
    for (const Step &s : steps) {
        Key(*box, s.key, QString::fromLatin1(s.text));
        EXPECT_EQ(CurSel(*box), s.curSel) << s.what;
        EXPECT_EQ(TakeCodes(), s.notifies ? kSelChange : kNone) << s.what;
    }

    // How far a page goes depends on the font's height, so the test asks only that the selection
    // leaves row 0.
    Key(*box, Qt::Key_PageDown);
    EXPECT_GT(CurSel(*box), 0);
    EXPECT_EQ(TakeCodes(), kSelChange);
}

TEST_F(ListBoxTest, TypingTheSameLetterCyclesThroughItsEntries)
{
    auto box = MakeBox(LBS_NOTIFY, {"tada", "Tick", "toot", "zip"});
    box->HandleMessage(LB_SETCURSEL, W(0), 0);
    // From "tada" the presses go to "Tick", "toot", round to "tada" and to "Tick" again. Quick
    // repeats must therefore not be gathered into a search for "tt", which would fit no entry and
    // stay put.
    for (LRESULT expected : {1, 2, 0, 1}) {
        Key(*box, Qt::Key_T, "t");
        EXPECT_EQ(CurSel(*box), expected);
    }
    EXPECT_EQ(TakeCodes().size(), 4u);
}

TEST_F(ListBoxTest, EnterAndEscapeAreLeftToTheDialog)
{
    auto box = MakeBox(LBS_NOTIFY, {"a", "b"});
    box->HandleMessage(LB_SETCURSEL, W(0), 0);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        Key(*box, key, key == Qt::Key_Escape ? "\x1b" : "\r");
        // An ignored key press can travel on to the dialog, which uses it for its default or
        // cancel button. If the box accepted it, Enter and Escape would do nothing while the list
        // has the focus.
        EXPECT_FALSE(lastKeyAccepted) << key;
        EXPECT_EQ(CurSel(*box), 0) << key;
    }
    EXPECT_EQ(codes, kNone);
}

TEST_F(ListBoxTest, MouseClicksAndDoubleClicksNotify)
{
    auto box = MakeBox(LBS_NOTIFY, {"a", "b", "c"});
    Show(*box);
    Mouse(*box, QEvent::MouseButtonPress, 2);
    Mouse(*box, QEvent::MouseButtonRelease, 2);
    EXPECT_EQ(CurSel(*box), 2);
    EXPECT_EQ(TakeCodes(), kSelChange);

    // The order in which Qt delivers a double click: press, release, double click, release. The
    // first click lands on the row that is already selected, so only LBN_DBLCLK is expected.
    Mouse(*box, QEvent::MouseButtonPress, 2);
    Mouse(*box, QEvent::MouseButtonRelease, 2);
    Mouse(*box, QEvent::MouseButtonDblClick, 2);
    Mouse(*box, QEvent::MouseButtonRelease, 2);
    EXPECT_EQ(TakeCodes(), (std::vector<WORD>{LBN_DBLCLK}));
    // Item views open an editor on a double click unless told otherwise, and a list box entry must
    // not become editable that way.
    EXPECT_EQ(box->findChild<QLineEdit *>(), nullptr); // no editor opened

    // Ctrl+click cannot leave a single-selection box without a selection.
    Mouse(*box, QEvent::MouseButtonPress, 2, Qt::ControlModifier);
    Mouse(*box, QEvent::MouseButtonRelease, 2, Qt::ControlModifier);
    EXPECT_EQ(CurSel(*box), 2);
    EXPECT_EQ(TakeCodes(), kNone);
}

TEST_F(ListBoxTest, WithoutNotifyStyleUserActionsTellNobody)
{
    // Without LBS_NOTIFY the actions still work: select 1, double click 2, Up to 1, click on 0.
    // The final selection proves that they took effect and that only the telling was left out.
    auto box = MakeBox(WS_VSCROLL, {"a", "b", "c"});
    Show(*box);
    box->UserSelect(1);
    box->UserDoubleClick(2);
    Key(*box, Qt::Key_Up);
    Mouse(*box, QEvent::MouseButtonPress, 0);
    Mouse(*box, QEvent::MouseButtonRelease, 0);
    EXPECT_EQ(CurSel(*box), 0);
    EXPECT_EQ(codes, kNone);
}

// ---------------------------------------------------------------------------
// LB_DIR

class ListBoxDirTest : public ListBoxTest
{
protected:
    // Fills a folder with one of each kind that LB_DIR has to tell apart and then moves into it,
    // because the patterns are matched in the current folder. The names mix cases, dots and an
    // accented letter for the pattern tests.
    void SetUp() override
    {
        ListBoxTest::SetUp();
        for (const char *name :
             {"chimes.wav", "DING.WAV", "Tada.Wav", "abc.wav", "aXc.wav",
              "a\xC3\xA9"
              "c.wav",
              "ac.wav", "abbc.wav", "a.b.c.wav", "song.mid", "CANYON.MID", "several.dots.cd",
              "disc.cda", "README", ".hidden.wav", "readonly.wav"})
            testsupport::WriteFile(folder.file(name), "RIFF");
        ASSERT_EQ(chmod(folder.file("readonly.wav").c_str(), 0444), 0);
        // From here on come things named like sound files that are not plain ones: a folder, a
        // link to a file, a link to nothing, a pipe and a socket. Of these, an ordinary listing
        // must show the link to a file alone.
        ASSERT_EQ(mkdir(folder.file("folder.wav").c_str(), 0755), 0);
        ASSERT_EQ(symlink("chimes.wav", folder.file("link.wav").c_str()), 0);
        ASSERT_EQ(symlink("missing.wav", folder.file("broken.wav").c_str()), 0);
        ASSERT_EQ(mkfifo(folder.file("pipe.wav").c_str(), 0644), 0);
        MakeSocket(folder.file("sock.wav"));
        char cwd[PATHBUFSIZE];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // The current folder belongs to the whole process, so it is kept here for TearDown to go
        // back to. It stays empty if set-up stops earlier, which tells TearDown that there is
        // nothing to undo.
        oldCwd = cwd;
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }

    // GoogleTest runs this even when SetUp stopped halfway, hence the two guards. Members are
    // destroyed after it, so the process has already left the folder when the folder object goes
    // away.
    void TearDown() override
    {
        if (!oldCwd.empty()) {
            EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        }
        if (socketFd >= 0)
            close(socketFd);
    }

    // bind creates the socket's file at the path. The length must be strictly smaller than
    // sun_path, because the copy takes the closing NUL along. The descriptor is kept for TearDown
    // to close.
    void MakeSocket(const std::string &path)
    {
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socketFd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    testsupport::TempDir folder;
    std::string oldCwd;
    // -1 means that no socket was opened; 0 would be a valid descriptor.
    int socketFd = -1;
};

TEST_F(ListBoxDirTest, ListsTheMatchingFilesOfTheCurrentFolder)
{
    // In sorted order: '.' comes before the letters, "aXc.wav" sorts as if it had a small x, and
    // the accented name follows every plain name in "a". The folder, the broken link, the pipe,
    // the socket and the hidden file are missing on purpose.
    const Texts wavs{"a.b.c.wav",
                     "abbc.wav",
                     "abc.wav",
                     "ac.wav",
                     "aXc.wav",
                     "a\xC3\xA9"
                     "c.wav",
                     "chimes.wav",
                     "DING.WAV",
                     "link.wav",
                     "readonly.wav",
                     "Tada.Wav"};
    Texts withHidden{".hidden.wav"};
    withHidden.insert(withHidden.end(), wavs.begin(), wavs.end());
    // Folders are listed in brackets, and '[' (0x5B) sorts before the folded letters, which start
    // at 0x61, so the entry comes first.
    Texts withFolder{"[folder.wav]"};
    withFolder.insert(withFolder.end(), wavs.begin(), wavs.end());

    struct Case {
        UINT attributes;
        const char *pattern;
        Texts listed;
    };
    // "*.*" also takes "README", which has no dot, while "*.CD" does not take "disc.cda". '?'
    // stands for one character and not one byte, so it covers the two-byte accented letter but
    // neither "ac.wav" nor "abbc.wav". With DDL_EXCLUSIVE only the named kind is listed, without
    // the ordinary files.
    const Case cases[] = {
        {DDL_READWRITE, "*.WAV", wavs},
        {DDL_READWRITE, "*.MID", {"CANYON.MID", "song.mid"}},
        {DDL_READWRITE, "*.CD", {"several.dots.cd"}},
        {DDL_READWRITE,
         "*.*",
         {"a.b.c.wav", "abbc.wav", "abc.wav", "ac.wav", "aXc.wav",
          "a\xC3\xA9"
          "c.wav",
          "CANYON.MID", "chimes.wav", "DING.WAV", "disc.cda", "link.wav", "README", "readonly.wav",
          "several.dots.cd", "song.mid", "Tada.Wav"}},
        {DDL_READWRITE,
         "a?c.wav",
         {"abc.wav", "aXc.wav",
          "a\xC3\xA9"
          "c.wav"}},
        {DDL_READWRITE, "A.B.*", {"a.b.c.wav"}},
        {DDL_READWRITE, "*.xyz", {}},
        {DDL_READWRITE, "folder.wav/*.*", {}},
        {DDL_READWRITE, "../*.*", {}},
        {DDL_READWRITE, "", {}},
        {DDL_HIDDEN, "*.wav", withHidden},
        {DDL_DIRECTORY, "*.wav", withFolder},
        {DDL_DIRECTORY | DDL_EXCLUSIVE, "*.*", {"[..]", "[folder.wav]"}},
        {DDL_READONLY | DDL_EXCLUSIVE, "*.*", {"readonly.wav"}},
    };
    for (const Case &c : cases) {
        // Both styles expect the same list, so LB_DIR has to add its names in order even to a box
        // that does not sort.
        for (DWORD style : {DWORD(LBS_SORT), DWORD(0)}) {
            auto box = MakeBox(style);
            // The answer is the index of the last name added: eleven files give 10. With no match
            // it is LB_ERR, which cannot be confused with a single file at index 0.
            const LRESULT last = box->HandleMessage(LB_DIR, c.attributes, L(c.pattern));
            EXPECT_EQ(last, c.listed.empty() ? LB_ERR : LRESULT(c.listed.size()) - 1)
                << c.pattern << " " << c.attributes;
            EXPECT_EQ(TextsOf(*box), c.listed) << c.pattern << " " << c.attributes;
        }
    }
}

TEST_F(ListBoxDirTest, ListsInTheOrderOfAnySortedBox)
{
    for (std::size_t i = 0; i < kOrderCases.size(); ++i) {
        const std::string sub = folder.file("order" + std::to_string(i));
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
        // A folder cannot hold an empty name or the same name twice, so those are dropped before
        // the expected order is worked out; "_" is left out too. Names differing only by case
        // remain, which needs a file system that keeps case apart.
        Texts files;
        for (const std::string &name : kOrderCases[i])
            if (!name.empty() && name != "_" && std::count(files.begin(), files.end(), name) == 0)
                files.push_back(name);
        for (const std::string &name : files)
            testsupport::WriteFile(sub + "/" + name, "");
        ASSERT_EQ(chdir(sub.c_str()), 0);
        auto box = MakeBox(LBS_SORT);
        box->HandleMessage(LB_DIR, DDL_READWRITE, L("*"));
        EXPECT_EQ(TextsOf(*box), SortedPlainly(files)) << i;
    }
}

TEST_F(ListBoxDirTest, ListsInTheOrderOfTheLanguage)
{
    const std::string sub = folder.file("language");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    // The files are made once and listed again under each locale, so the order can only come from
    // the language at the time of listing and not from how the folder was filled.
    for (const std::string &name : kLanguageNames)
        testsupport::WriteFile(sub + "/" + name, "");
    ASSERT_EQ(chdir(sub.c_str()), 0);
    for (const LanguageOrder &c : kLanguageOrders) {
        testsupport::ScopedLocale locale(c.locale);
        ASSERT_TRUE(locale.switched()) << c.locale;
        auto box = MakeBox(LBS_SORT);
        box->HandleMessage(LB_DIR, DDL_READWRITE, L("*"));
        EXPECT_EQ(TextsOf(*box), c.sorted) << c.locale;
    }
}

TEST_F(ListBoxDirTest, MergesIntoASortedBoxWithoutNotifying)
{
    auto box = MakeBox(LBS_SORT | LBS_NOTIFY, {"zeta.wav", "Beta.wav"});
    // Selects "zeta.wav", since the box has already sorted "Beta.wav" to row 0. The two listed
    // files go in between at 1 and 2, so LB_DIR answers 2 and the selected entry ends at 3.
    // LBS_NOTIFY is set, yet the move must not be reported.
    box->HandleMessage(LB_SETCURSEL, W(1), 0);
    EXPECT_EQ(box->HandleMessage(LB_DIR, DDL_READWRITE, L("*.MID")), 2); // song.mid
    EXPECT_EQ(TextsOf(*box), (Texts{"Beta.wav", "CANYON.MID", "song.mid", "zeta.wav"}));
    EXPECT_EQ(CurSel(*box), 3);
    EXPECT_EQ(codes, kNone);
}

} // namespace
