// The list box's block storage against a plain vector: the same entries in
// the same places after any mix of inserts, deletes and bulk changes.
#include "platform/user/list_entries.h"
#include "platform/user/testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using user::ListEntries;
using user::ListEntry;

std::vector<std::string> TextsOf(const ListEntries &entries)
{
    std::vector<std::string> texts;
    entries.ForEach([&](std::size_t index, const ListEntry &entry) {
        EXPECT_EQ(index, texts.size());
        EXPECT_EQ(&entries[index], &entry);
        texts.emplace_back(entry.text.View());
    });
    EXPECT_EQ(texts.size(), entries.size());
    return texts;
}

// Text and data carry the same number, so either one tells where an entry came from.
std::vector<ListEntry> Batch(int first, int count)
{
    std::vector<ListEntry> batch;
    for (int i = 0; i < count; ++i)
        batch.push_back({"bulk " + std::to_string(first + i), first + i});
    return batch;
}

TEST(ListEntries, MatchesAVectorThroughEveryMixOfChanges)
{
    ListEntries entries;
    std::vector<std::string> expected;
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Grow past many block splits, shrink to nothing through merges, grow again.
    for (const int phase : {0, 1, 2}) {
        const int steps = phase == 1 ? 6000 : 5000;
        for (int step = 0; step < steps; ++step) {
            const bool insert = phase == 1 ? next(4) == 0 : next(4) != 0;
            if (insert || expected.empty()) {
                const std::size_t at = next(static_cast<std::uint32_t>(expected.size() + 1));
                const std::string text = "e" + std::to_string(step);
                entries.Insert(at, {text, step});
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), text);
            } else {
                const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
                entries.Erase(at);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
            }
            // Between changes, a few entries read in a row, as a program
            // reads a box: each read must see the change before it.
            if (!expected.empty()) {
                std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
                for (int n = 0; n < 3 && at < expected.size(); ++n, ++at)
                    ASSERT_EQ(entries[at].text.View(), expected[at]) << "step " << step;
            }
        }
        ASSERT_EQ(TextsOf(entries), expected) << "phase " << phase;
    }
    while (!expected.empty()) {
        entries.Erase(0);
        expected.erase(expected.begin());
    }
    EXPECT_TRUE(entries.empty());
    entries.Insert(0, {"alone", 7});
    EXPECT_EQ(entries[0].data, 7);
}

// Two lists, texts copied from one to the other through their bytes as a
// program copies them, against two plain vectors: the same texts after every
// change, a copy made right after its text was read out shares its bytes, and
// whatever goes first, the other list keeps its texts whole.
TEST(ListText, CopiesShareBytesAndEachListKeepsItsTexts)
{
    ListEntries lists[2];
    std::vector<std::string> expected[2];
    std::uint32_t seed = 99;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int copiesShared = 0;
    int copies = 0;
    for (int step = 0; step < 30000; ++step) {
        const int l = static_cast<int>(next(2));
        ListEntries &list = lists[l];
        std::vector<std::string> &texts = expected[l];
        const std::uint32_t what = next(16);
        if (what < 6 || texts.empty()) {
            // A new text; now and then one that is already there.
            const std::string text =
                next(4) == 0 && !expected[0].empty()
                    ? expected[0][next(static_cast<std::uint32_t>(expected[0].size()))]
                    : "/music/" + std::to_string(step) + ".wav";
            const std::size_t at = next(static_cast<std::uint32_t>(texts.size() + 1));
            list.Insert(at, {user::ListText::Of(text), step});
            texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
        } else if (what < 12) {
            // Read out of this list and added to the other by its bytes.
            const std::size_t from = next(static_cast<std::uint32_t>(texts.size()));
            const user::ListText &read = list[from].text;
            read.RememberCopiedOut();
            const std::string bytes(read.View());
            ListEntries &other = lists[1 - l];
            const std::size_t at = next(static_cast<std::uint32_t>(expected[1 - l].size() + 1));
            other.Insert(at, {user::ListText::Of(bytes), 0});
            expected[1 - l].insert(expected[1 - l].begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes);
            ++copies;
            copiesShared += other[at].text.SharesBytesWith(list[from].text);
        } else if (what < 15) {
            const std::size_t at = next(static_cast<std::uint32_t>(texts.size()));
            list.Erase(at);
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (next(20) == 0) {
            list.Assign({});
            texts.clear();
        }
        if (step % 1000 == 0) {
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ(TextsOf(lists[k]), expected[k]) << "step " << step;
        }
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(TextsOf(lists[k]), expected[k]);
    EXPECT_EQ(copiesShared, copies);
}

// Only the last few thousand texts read out are remembered, and a freed one
// is forgotten: equal bytes then get bytes of their own.
TEST(ListText, ForgetsTextsReadLongAgoOrFreed)
{
    std::vector<user::ListText> read;
    for (int i = 0; i < 20000; ++i) {
        read.push_back(user::ListText::Of("name " + std::to_string(i)));
        read.back().RememberCopiedOut();
    }
    int shared = 0;
    for (int i = 0; i < 20000; ++i)
        shared += user::ListText::Of("name " + std::to_string(i)).SharesBytesWith(read[i]);
    EXPECT_GT(shared, 1000);
    EXPECT_LT(shared, 10000);
    // The newest are kept.
    EXPECT_TRUE(user::ListText::Of("name 19999").SharesBytesWith(read[19999]));

    read.clear();
    const user::ListText again = user::ListText::Of("name 19999");
    EXPECT_EQ(again.View(), "name 19999");
    const user::ListText copy = again; // a copy of the value shares, as ever
    EXPECT_TRUE(copy.SharesBytesWith(again));
    EXPECT_FALSE(user::ListText::Of("").SharesBytesWith(user::ListText()));
    EXPECT_STREQ(user::ListText().CStr(), "");
}

TEST(ListEntries, BulkChangesKeepOrderAndData)
{
    ListEntries entries;
    entries.Append(Batch(0, 1500));
    entries.Append(Batch(1500, 3));
    entries.Insert(1500, {"between", -1});
    ASSERT_EQ(entries.size(), 1504u);
    EXPECT_EQ(entries[1499].data, 1499);
    EXPECT_EQ(entries[1500].text.View(), "between");
    EXPECT_EQ(entries[1501].data, 1500);
    EXPECT_EQ(entries[1503].data, 1502);

    std::vector<ListEntry> all = entries.TakeAll();
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(all.size(), 1504u);
    EXPECT_EQ(all[1500].text.View(), "between");
    entries.Assign(Batch(10, 2));
    EXPECT_EQ(TextsOf(entries), (std::vector<std::string>{"bulk 10", "bulk 11"}));
    entries.Assign({});
    EXPECT_TRUE(entries.empty());
}

// A list of 100,000 names is held in about the room its entries need.
TEST(ListEntries, KeepsLittleMoreRoomThanItsEntries)
{
    // One by one at the end, as a shuffled copy adds them.
    ListEntries added;
    for (int i = 0; i < 10000; ++i)
        added.Insert(added.size(), {"e", i});
    EXPECT_LE(user::RoomForTest(added), added.size() + 256);

    ListEntries appended;
    appended.Append(Batch(0, 10000));
    appended.AppendMade(300, [](std::size_t i) { return ListEntry{"made", LPARAM(i)}; });
    EXPECT_EQ(user::RoomForTest(appended), appended.size());
    EXPECT_EQ(appended[10299].data, 299);
    EXPECT_EQ(appended[10000].data, 0);
}

TEST(ListEntries, UpperBoundFindsThePlaceAfterEqualEntries)
{
    ListEntries entries;
    std::vector<ListEntry> sorted;
    for (int i = 0; i < 3000; ++i)
        sorted.push_back({std::to_string(10000 + i / 2), i}); // each text twice
    entries.Assign(std::move(sorted));
    const auto less = [](std::string_view t, const ListEntry &e) { return t < e.text.View(); };
    EXPECT_EQ(entries.UpperBound(std::string_view("0"), less), 0u);
    EXPECT_EQ(entries.UpperBound(std::string_view("10000"), less), 2u);
    EXPECT_EQ(entries.UpperBound(std::string_view("10700"), less), 1402u);
    EXPECT_EQ(entries.UpperBound(std::string_view("107005"), less), 1402u);
    EXPECT_EQ(entries.UpperBound(std::string_view("11499"), less), 3000u);
    EXPECT_EQ(entries.UpperBound(std::string_view("9"), less), 3000u);
    EXPECT_EQ(ListEntries().UpperBound(std::string_view("x"), less), 0u);
}

} // namespace
