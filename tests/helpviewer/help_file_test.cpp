// The help file: what a valid file holds, why a broken one is refused, and
// the file the build makes, with its context map, links and search.
#include "helpviewer/help_file.h"
#include "resources/ids.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{

const std::string Header = "SONABAR-HELP 1\n@contents home\n";

// The input mixes a byte order mark, CRLF and LF line ends, and a context that names a topic
// defined further down. Blanks around a title are dropped, "@@" at the start of a line becomes one
// "@" in the body, and a last line without a newline gets one.
TEST(HelpFile, ReadsTopicsContextsAndEscapedLines)
{
    help::HelpFile file;
    std::string error;
    ASSERT_TRUE(help::ParseHelpFile("\xEF\xBB\xBFSONABAR-HELP 1\r\n@contents home\r\n"
                                    "@context 912 other\n\n"
                                    "@topic home  Home page \n"
                                    "See [the other](#other).\n"
                                    "@@mention\n"
                                    "@topic other Other\n"
                                    "Text.",
                                    file, error))
        << error;
    EXPECT_EQ(file.contents, "home");
    ASSERT_EQ(file.topics.size(), 2u);
    EXPECT_EQ(file.topics[0].title, "Home page");
    EXPECT_EQ(file.topics[0].body, "See [the other](#other).\n@mention\n");
    EXPECT_EQ(file.topics[1].body, "Text.\n");
    ASSERT_NE(file.ForContext(912), nullptr);
    EXPECT_EQ(file.ForContext(912)->id, "other");
    EXPECT_EQ(file.ForContext(913), nullptr);
    EXPECT_EQ(file.Find("nothing"), nullptr);
}

TEST(HelpFile, BrokenFilesAreRefusedWithTheLine)
{
    const struct {
        std::string text;
        const char *error;
    } cases[] = {
        {"", "line 1: the file is empty"},
        {"SONABAR-HELP 2\n", "line 1: not a Sonabar help file"},
        {"SONABAR-HELP 1\n@topic home Home\n", "line 2: no @contents line"},
        {Header, "line 2: no topic \"home\" for @contents"},
        {Header + "stray\n@topic home H\n", "line 3: text outside a topic"},
        {Header + "@@stray\n@topic home H\n", "line 3: text outside a topic"},
        {Header + "@topic Home H\n", "line 3: a topic needs an id"},
        {Header + "@topic home\n", "line 3: topic \"home\" has no title"},
        {Header + "@topic home H\n@topic home H\n", "line 4: a second topic \"home\""},
        {Header + "@topic home H\n@context 1 home\n", "line 4: a topic line beginning with @"},
        {Header + "@contents home\n@topic home H\n", "line 3: @contents takes one topic id"},
        {Header + "@context 9x home\n@topic home H\n", "line 3: @context takes a number"},
        {Header + "@context 912\n@topic home H\n", "line 3: @context takes a number"},
        {Header + "@context 1 home\n@context 1 home\n@topic home H\n",
         "line 4: context 1 mapped twice"},
        {Header + "@context 7 gone\n@topic home H\n", "line 3: no topic \"gone\" for its context"},
        {Header + "@index home\n@topic home H\n", "line 3: unknown directive @index"},
        {Header + "@topic home H\n[x](#gone)\n",
         "line 3: topic \"home\" links to \"gone\", which does not exist"},
    };
    for (const auto &c : cases) {
        help::HelpFile file;
        std::string error;
        EXPECT_FALSE(help::ParseHelpFile(c.text, file, error)) << c.text;
        // Finding the text at position 0 makes this a prefix check, so a message may say more
        // after the expected part.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\ngave: " << error;
    }
}

TEST(HelpFile, SearchFindsTopicsHoldingEveryWord)
{
    help::HelpFile file;
    std::string error;
    ASSERT_TRUE(help::ParseHelpFile(Header + "@topic home Home\nplay a sound\n"
                                             "@topic cd CD tracks\nPlay the disc; play it again.\n"
                                             "@topic rec Recorder\nRecords a Sound, näive.\n",
                                    file, error))
        << error;
    using Ids = std::vector<std::string>;
    // The topic cd has "play" twice and home once, so cd leads although it comes later in the
    // file.
    EXPECT_EQ(file.Search("play"), (Ids{"cd", "home"})); // most hits first
    // With one hit each, the two topics come in file order.
    EXPECT_EQ(file.Search("SOUND"), (Ids{"home", "rec"}));
    EXPECT_EQ(file.Search("play sound"), (Ids{"home"}));
    EXPECT_EQ(file.Search("rec"), (Ids{"rec"}));  // the start of a word
    EXPECT_EQ(file.Search("track"), (Ids{"cd"})); // the title counts
    EXPECT_EQ(file.Search("näive"), (Ids{"rec"}));
    // A query word must match from the start of a word, so the tail of "sound" finds nothing.
    EXPECT_EQ(file.Search("ound"), Ids{});
    // A query without a word in it finds no topic, not every topic.
    EXPECT_EQ(file.Search("  ;. "), Ids{});
    EXPECT_EQ(file.Search("play nothing"), Ids{});
}

TEST(HelpFile, WordHitsAreWhereTheSearchMatches)
{
    using Hits = std::vector<std::pair<std::size_t, std::size_t>>;
    // Turns the hits into pairs, which GoogleTest can compare and print.
    auto hits = [](std::string_view text, std::string_view query) {
        Hits found;
        for (const help::WordHit &h : help::WordHits(text, query))
            found.emplace_back(h.start, h.length);
        return found;
    };
    // Starts and lengths are in bytes of UTF-8, not characters: "nä" in "a näive word" starts at 2
    // and is 3 long, as "ä" takes two bytes. An underscore parts words, so "cdrom" is found at 8
    // in "SONABAR_CDROM". The signs × and ÷ are encoded 0x20 apart, just as "Ä" and "ä" are, so
    // folding case by that distance alone would wrongly match them.
    const struct {
        const char *text, *query;
        Hits expected;
    } cases[] = {
        {"Play the disc; PLAY it again.", "play", {{0, 4}, {15, 4}}},
        {"Playing a replay", "play", {{0, 4}}}, // the start of a word only
        {"Records a Sound", "re sound", {{0, 2}, {10, 5}}},
        {"record rec", "re record", {{0, 6}, {7, 2}}}, // the longest word that fits
        {"a näive word", "NÄ", {{2, 3}}},              // case is ignored for the Latin letters
        {"a NÄIVE word", "nä", {{2, 3}}},
        {"Über Öffnen", "über öff", {{0, 5}, {6, 4}}},
        {"Échap ÇA", "échap ça", {{0, 6}, {7, 3}}},
        {"AÑADIR Œuvre Ÿ", "añadir œu ÿ", {{0, 7}, {8, 3}, {15, 2}}},
        {"Łódź", "łó", {{0, 4}}},
        {"a × b", "÷", {}},                       // signs are not letters to fold
        {"bad \xC3 byte \xC3", "byte", {{6, 4}}}, // a lone lead byte stays as it is
        {"SONABAR_CDROM", "cdrom", {{8, 5}}},
        {"anything", "  ;. ", {}},
        {"", "play", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hits(c.text, c.query), c.expected) << c.text << " / " << c.query;
}

// No time is measured; a reader that took quadratic time would show by the test running very long.
TEST(HelpFile, HostileFilesAreReadInLinearTime)
{
    std::string topics = Header;
    // Each topic links to the one after it, so links can be checked only when all topics are
    // known. The loop makes t0 to t99999; with t100000 and home that is 100,002 topics.
    for (int i = 0; i < 100000; ++i)
        topics += "@topic t" + std::to_string(i) + " T\n[next](#t" + std::to_string(i + 1) + ")\n";
    topics += "@topic t100000 Last\n@topic home Home\n";
    std::string links = Header + "@topic home Home\n";
    for (int i = 0; i < 200000; ++i)
        links += "[a](#home) ";
    std::string openings = Header + "@topic home Home\n";
    // Only one ")" follows, at the very end, so a search for it from every opening would cross the
    // rest of the line each time.
    for (int i = 0; i < 200000; ++i)
        openings += "](#";
    openings += ")";
    // An id of 1,048,576 bytes; the message may quote only its first 64, followed by "...".
    const std::string longId(1 << 20, 'x');
    const struct {
        const char *name;
        std::string text;
        bool valid;
        std::size_t topics;
        std::string error;
    } cases[] = {
        {"100,000 topics, each linking on", topics, true, 100002, ""},
        {"200,000 links on one line", links, true, 1, ""},
        {"200,000 link openings", openings, false, 0, "line 3: topic \"home\" links to \"](#"},
        {"a second topic of a long id",
         Header + "@topic home H\n@topic " + longId + " A\n@topic " + longId + " B\n", false, 0,
         "line 5: a second topic \"" + longId.substr(0, 64) + "...\""},
        {"over 16 MiB", Header + "@topic home H\n" + std::string(help::kMaxHelpFileBytes, 'a'),
         false, 0, "line 1: larger than 16 MiB"},
    };
    for (const auto &c : cases) {
        help::HelpFile file;
        std::string error;
        EXPECT_EQ(help::ParseHelpFile(c.text, file, error), c.valid) << c.name << ": " << error;
        // The topic count is compared for valid files only; the 0 in the refused cases is a
        // filler.
        if (c.valid) {
            EXPECT_EQ(file.topics.size(), c.topics) << c.name;
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << "\ngave: " << error.substr(0, 200);
            // Keeps a message short even when the file supplies a huge id or link.
            EXPECT_LT(error.size(), 200u) << c.name;
        }
    }
}

// The file the build puts beside the binaries.
class BuiltHelpFile : public ::testing::Test
{
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test works on a half-read
    // file.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(help::ParseHelpFile(
            testsupport::ReadFile(std::string(SONABAR_BUILT_HELP_DIR) + "/Sonabar.HLP"), file,
            error))
            << error;
    }
    help::HelpFile file;
};

TEST_F(BuiltHelpFile, EveryContextHasItsTopic)
{
    const std::pair<int, const char *> map[] = {
        {HelpChooseRecorder, "choose-recorder"}, {HelpBrowseRecorder, "browse-recorder"},
        {HelpChangeDir, "change-directory"},     {HelpPlayList, "play-list-editor"},
        {HelpOpenPlayList, "open-play-list"},    {HelpSavePlayList, "save-play-list"},
    };
    for (const auto &[context, id] : map) {
        const help::Topic *topic = file.ForContext(context);
        ASSERT_NE(topic, nullptr) << context;
        EXPECT_EQ(topic->id, id);
        EXPECT_FALSE(topic->body.empty()) << id;
    }
    // All six contexts were found above, so equal sizes mean the file maps no others.
    EXPECT_EQ(file.contexts.size(), std::size(map));
}

TEST_F(BuiltHelpFile, ContentsReachesEveryTopic)
{
    // Follows links outward from the contents topic. A topic is queued only when its id is new to
    // the set, so topics that link to each other in a circle do not keep the loop going.
    std::set<std::string> reached{file.contents};
    std::vector<std::string> todo{file.contents};
    while (!todo.empty()) {
        const help::Topic *topic = file.Find(todo.back());
        todo.pop_back();
        ASSERT_NE(topic, nullptr);
        for (const std::string &id : help::LinkedIds(topic->body))
            if (reached.insert(id).second)
                todo.push_back(id);
    }
    for (const help::Topic &topic : file.topics)
        EXPECT_TRUE(reached.count(topic.id)) << topic.id << " cannot be reached";
}

TEST_F(BuiltHelpFile, SearchFindsWhatAUserAsksAbout)
{
    const struct {
        const char *query, *first;
    } cases[] = {
        {"soundfont", "soundfont"},  {"SONABAR_CDROM", "cd-drive"}, {"read-only", "delete-file"},
        {"SONABAR.INI", "settings"}, {"audacity", "recorder"},      {"Tab Alt", "keyboard"},
        {"playerctl", "media-keys"}, {"media keys", "media-keys"},
    };
    for (const auto &c : cases) {
        const auto found = file.Search(c.query);
        // Must stop the test when nothing is found, since front() on an empty vector is undefined.
        ASSERT_FALSE(found.empty()) << c.query;
        EXPECT_EQ(found.front(), c.first) << c.query;
    }
}

// Each translation the build makes beside the English file leads every
// context number, contents and link to the same topic, and translates every
// topic.
TEST(BuiltHelpTranslations, KeepTheEnglishFilesTopicsContextsAndLinks)
{
    const std::string dir = SONABAR_BUILT_HELP_DIR;
    // Reports a parse failure without ending the test, so that the loop can go on to the next
    // translation; the caller decides by the result.
    const auto parse = [](const std::string &path, help::HelpFile &file) {
        std::string error;
        const bool ok = help::ParseHelpFile(testsupport::ReadFile(path), file, error);
        EXPECT_TRUE(ok) << path << ": " << error;
        return ok;
    };
    help::HelpFile english;
    ASSERT_TRUE(parse(dir + "/Sonabar.HLP", english));
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string path = entry.path().string() + "/Sonabar.HLP";
        // Passes over the English file itself, which is no directory, and folders that hold no
        // help file.
        if (!entry.is_directory() || !std::filesystem::is_regular_file(path))
            continue;
        SCOPED_TRACE(path);
        help::HelpFile translated;
        if (!parse(path, translated))
            continue;
        EXPECT_EQ(translated.contents, english.contents);
        EXPECT_EQ(translated.contexts, english.contexts);
        // The loop below indexes both lists with one counter, so unequal sizes must end the test
        // here.
        ASSERT_EQ(translated.topics.size(), english.topics.size());
        for (std::size_t i = 0; i < english.topics.size(); ++i) {
            const help::Topic &want = english.topics[i], &got = translated.topics[i];
            EXPECT_EQ(got.id, want.id);
            const std::vector<std::string> wantLinks = help::LinkedIds(want.body),
                                           gotLinks = help::LinkedIds(got.body);
            // Compared as sets, because a translated sentence may put its links in another order
            // or repeat one.
            EXPECT_EQ(std::set<std::string>(gotLinks.begin(), gotLinks.end()),
                      std::set<std::string>(wantLinks.begin(), wantLinks.end()))
                << want.id;
            // A title or body equal to the English one counts as untranslated, so a translation
            // needs a different wording even for a title that could stay the same.
            EXPECT_NE(got.title, want.title) << want.id;
            EXPECT_NE(got.body, want.body) << want.id;
        }
    }
}

} // namespace
