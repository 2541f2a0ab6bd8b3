// The small handles of the layer: never 0, within their range, and a freed
// handle comes back only once the rest of its range has been issued.
#include "platform/kernel/handle_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

TEST(HandleTable, IssuesEveryHandleOfItsRangeOnceThenNone)
{
    kernel::HandleTable<std::string> table(0xFFF0, 0xFFF3);
    std::set<WORD> issued;
    for (int i = 0; i < 4; ++i) {
        const WORD h = table.Add("v" + std::to_string(i));
        EXPECT_GE(h, 0xFFF0);
        EXPECT_LE(h, 0xFFF3);
        issued.insert(h);
    }
    EXPECT_EQ(issued.size(), 4u);
    EXPECT_EQ(table.Add("full"), 0);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(0xFFEF), nullptr); // outside the range
    EXPECT_EQ(table.Find(0xFFFF), nullptr);
}

TEST(HandleTable, FreedHandleComesBackOnlyAfterTheRestOfTheRange)
{
    kernel::HandleTable<int> table(1, 5);
    const WORD first = table.Add(10);
    const WORD second = table.Add(20);
    table.Remove(first);
    EXPECT_EQ(table.Find(first), nullptr);
    ASSERT_NE(table.Find(second), nullptr);
    EXPECT_EQ(*table.Find(second), 20);
    std::set<WORD> next;
    for (int i = 0; i < 3; ++i)
        next.insert(table.Add(i));
    EXPECT_FALSE(next.count(first)); // 3, 4, 5 first
    EXPECT_EQ(table.Add(99), first); // then the freed one, the only one left
    EXPECT_EQ(table.Add(100), 0);
}

TEST(HandleTable, RangeSkipsHandlesStillInUse)
{
    kernel::HandleRange range(1, 3);
    std::set<WORD> inUse{2};
    const auto busy = [&](WORD h) { return inUse.count(h) != 0; };
    EXPECT_EQ(range.Issue(busy), 1);
    EXPECT_EQ(range.Issue(busy), 3);
    inUse = {1, 2, 3};
    EXPECT_EQ(range.Issue(busy), 0);
}

TEST(HandleTable, WindowHandlesAndDeviceIdsNeverMeet)
{
    static_assert(kernel::kMciDeviceIdFirst > 0 && kernel::kWindowHandleFirst > 0);
    EXPECT_LT(kernel::kMciDeviceIdLast, kernel::kWindowHandleFirst);
}

} // namespace
