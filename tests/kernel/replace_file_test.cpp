// Whole-file replacement: what a save killed part way leaves, and which of
// the files beside a file the next save of it removes.
#include "platform/kernel/kernel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FolderEntries;
using testsupport::KilledPartWay;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

// The name of the temporary that a save of path, killed while it writes,
// leaves in dir; empty when none was left.
std::string KilledSaveLeaves(const TempDir &dir, const std::string &path)
{
    const std::set<std::string> before = FolderEntries(dir.path());
    EXPECT_TRUE(KilledPartWay(1024, [&] {
        ReplaceFileBytes(path.c_str(), std::string(64 * 1024, 'n'));
    })) << "the save was not killed";
    std::set<std::string> left;
    for (const std::string &name : FolderEntries(dir.path()))
        if (!before.count(name))
            left.insert(name);
    return left.size() == 1 ? *left.begin() : std::string();
}

struct StaleCase {
    const char *name;
    bool removed;
    bool rootOnly;
    // Makes of the temporary a killed save left what the case is about; it
    // may hand back a descriptor to keep open over the next save.
    std::function<int(const TempDir &dir, const std::string &temp)> make;
};

const StaleCase kStaleCases[] = {
    {"LeftByAKilledSave", true, false, [](const TempDir &, const std::string &) { return -1; }},
    {"HeldByARunningSave", false, false,
     [](const TempDir &, const std::string &temp) {
         const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
         EXPECT_EQ(flock(fd, LOCK_EX), 0);
         return fd;
     }},
    {"WithASecondLink", false, false,
     [](const TempDir &dir, const std::string &temp) {
         EXPECT_EQ(link(temp.c_str(), dir.file("kept elsewhere").c_str()), 0);
         return -1;
     }},
    {"AnotherUsersFile", false, true,
     [](const TempDir &, const std::string &temp) {
         EXPECT_EQ(chown(temp.c_str(), 65534, 65534), 0);
         return -1;
     }},
    // The user's own file that only has such a name, two days old.
    {"AUsersFileUnderThatName", false, false,
     [](const TempDir &, const std::string &temp) {
         EXPECT_EQ(unlink(temp.c_str()), 0);
         WriteFile(temp, "the user's own");
         const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0},
                                         {time(nullptr) - 2 * 86400, 0}};
         EXPECT_EQ(utimensat(AT_FDCWD, temp.c_str(), twoDaysAgo, 0), 0);
         return -1;
     }},
};

void PrintTo(const StaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaleTemporary : public ::testing::TestWithParam<StaleCase>
{
};

TEST_P(StaleTemporary, IsRemovedOnlyWhenOursByEverySign)
{
    const StaleCase &c = GetParam();
    if (c.rootOnly && geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string path = dir.file("list.LST");
    WriteFile(path, "old\r\n");
    const std::string temp = KilledSaveLeaves(dir, path);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(ReadFile(path), "old\r\n");
    const int held = c.make(dir, dir.file(temp));
    std::set<std::string> expected = FolderEntries(dir.path());
    if (c.removed)
        expected.erase(temp);

    ASSERT_TRUE(ReplaceFileBytes(path.c_str(), "new\r\n"));
    if (held >= 0)
        close(held);
    EXPECT_EQ(ReadFile(path), "new\r\n");
    // Nothing else goes, and the save leaves no temporary of its own.
    EXPECT_EQ(FolderEntries(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleTemporary, ::testing::ValuesIn(kStaleCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
