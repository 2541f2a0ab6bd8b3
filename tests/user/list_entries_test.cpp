// The list box's block storage against a plain vector: the same entries in
// the same places after any mix of inserts, deletes and bulk changes.
#include "platform/user/list_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using user::ListEntries;
using user::ListEntry;

// Checks ListEntries by doing the same changes to it and to plain expected data, then comparing.
// TextsOf reads the entries back in order and on the way proves that ForEach and operator[] agree
// on the index and on the very object. Batch makes numbered entries for the bulk calls, so a
// misplaced one shows by its number. The later tests use sizes in the thousands and pin down room,
// seams between appended batches and search results.
std::vector<std::string> TextsOf(const ListEntries &entries)
{
    std::vector<std::string> texts;
    entries.ForEach([&](std::size_t index, const ListEntry &entry) {
        EXPECT_EQ(index, texts.size());
        EXPECT_EQ(&entries[index], &entry);
        texts.push_back(entry.text);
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
    // A fixed seed makes each run repeat the same changes, so a failure can be reproduced. The
    // shift drops the low bits, which repeat with short periods in a generator of this kind. n
    // must not be 0.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Grow past many block splits, shrink to nothing through merges, grow again.
    for (const int phase : {0, 1, 2}) {
        const int steps = phase == 1 ? 6000 : 5000;
        for (int step = 0; step < steps; ++step) {
            // Phases 0 and 2 insert three times in four, phase 1 once in four. 5000 steps leave
            // about 2500 entries, which the 6000 steps of phase 1, losing about one entry in two
            // steps, are enough to use up.
            const bool insert = phase == 1 ? next(4) == 0 : next(4) != 0;
            if (insert || expected.empty()) {
                // The bound is size + 1 because inserting at the end is allowed; erasing below
                // draws from size alone.
                const std::size_t at = next(static_cast<std::uint32_t>(expected.size() + 1));
                const std::string text = "e" + std::to_string(step);
                entries.Insert(at, {text, step});
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), text);
            } else {
                const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
                entries.Erase(at);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        // Compared once per phase, as reading everything back after each step would cost far more
        // than the step.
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

TEST(ListEntries, BulkChangesKeepOrderAndData)
{
    ListEntries entries;
    entries.Append(Batch(0, 1500));
    entries.Append(Batch(1500, 3));
    // Position 1500 is the seam between the two batches. "bulk 1500" moves to 1501, and the last
    // entry, with data 1502, to 1503.
    entries.Insert(1500, {"between", -1});
    ASSERT_EQ(entries.size(), 1504u);
    EXPECT_EQ(entries[1499].data, 1499);
    EXPECT_EQ(entries[1500].text, "between");
    EXPECT_EQ(entries[1501].data, 1500);
    EXPECT_EQ(entries[1503].data, 1502);

    std::vector<ListEntry> all = entries.TakeAll();
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(all.size(), 1504u);
    EXPECT_EQ(all[1500].text, "between");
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
    // Single inserts at the end may leave unused room, but no more than 256 entries of it.
    EXPECT_LE(added.RoomForTest(), added.size() + 256);

    ListEntries appended;
    appended.Append(Batch(0, 10000));
    // The maker is given the index within the new run, not in the list, so entry 10299 gets data
    // 299 and entry 10000 gets 0.
    appended.AppendMade(300, [](std::size_t i) { return ListEntry{"made", LPARAM(i)}; });
    EXPECT_EQ(appended.RoomForTest(), appended.size());
    EXPECT_EQ(appended[10299].data, 299);
    EXPECT_EQ(appended[10000].data, 0);
}

TEST(ListEntries, UpperBoundFindsThePlaceAfterEqualEntries)
{
    ListEntries entries;
    std::vector<ListEntry> sorted;
    // Text 10000 + k stands at 2k and 2k + 1, so "10700" is at 1400 and 1401 and its upper bound
    // is 1402. "107005" sorts between "10700" and "10701" and gives the same place; "9" sorts
    // after them all because texts are compared, not numbers.
    for (int i = 0; i < 3000; ++i)
        sorted.push_back({std::to_string(10000 + i / 2), i}); // each text twice
    entries.Assign(std::move(sorted));
    const auto less = [](const std::string &t, const ListEntry &e) { return t < e.text; };
    EXPECT_EQ(entries.UpperBound("0", less), 0u);
    EXPECT_EQ(entries.UpperBound("10000", less), 2u);
    EXPECT_EQ(entries.UpperBound("10700", less), 1402u);
    EXPECT_EQ(entries.UpperBound("107005", less), 1402u);
    EXPECT_EQ(entries.UpperBound("11499", less), 3000u);
    EXPECT_EQ(entries.UpperBound("9", less), 3000u);
    EXPECT_EQ(ListEntries().UpperBound("x", less), 0u);
}

} // namespace
