// Whole-file replacement: what a save killed part way leaves, and which of
// the files beside a file the next save of it removes; and the replacement
// itself: whole or not at all, keeping the mode and a link.
#include "platform/kernel/kernel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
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

namespace
{

// --- The replacement itself -------------------------------------------------

const std::string kOld = "old\r\n" + std::string(8192, 'o');
// Shorter than the old bytes, and not text: nothing of the old may remain.
const std::string kNew("new\0\r\nbytes", 11);

struct ReplaceCase {
    const char *name;
    // Makes what lies at the name before the save; returns the name saved to.
    std::function<std::string(const TempDir &dir)> make;
    // The file whose bytes the save replaces, or keeps when refused.
    const char *written;
    int error; // 0 when the save replaces the file, else the errno it fails with
};

const ReplaceCase kReplaceCases[] = {
    {"AWholeFile",
     [](const TempDir &dir) {
         WriteFile(dir.file("song.LST"), kOld);
         return dir.file("song.LST");
     },
     "song.LST", 0},
    {"NoFileYet", [](const TempDir &dir) { return dir.file("song.LST"); }, "song.LST", 0},
    // The link stays and the file it names gets the bytes.
    {"ThroughALink",
     [](const TempDir &dir) {
         EXPECT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
         WriteFile(dir.file("real/song.LST"), kOld);
         EXPECT_EQ(symlink("real/song.LST", dir.file("song.LST").c_str()), 0);
         return dir.file("song.LST");
     },
     "real/song.LST", 0},
    // No write bit: kept, also for root.
    {"ReadOnlyFile",
     [](const TempDir &dir) {
         WriteFile(dir.file("song.LST"), kOld);
         EXPECT_EQ(chmod(dir.file("song.LST").c_str(), 0444), 0);
         return dir.file("song.LST");
     },
     "song.LST", EACCES},
    {"AFolderInItsPlace",
     [](const TempDir &dir) {
         EXPECT_EQ(mkdir(dir.file("song.LST").c_str(), 0700), 0);
         return dir.file("song.LST");
     },
     nullptr, EISDIR},
    {"ALinkToAFolder",
     [](const TempDir &dir) {
         EXPECT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
         EXPECT_EQ(symlink("real", dir.file("song.LST").c_str()), 0);
         return dir.file("song.LST");
     },
     nullptr, EISDIR},
    {"AMissingFolder", [](const TempDir &dir) { return dir.file("gone/song.LST"); }, nullptr,
     ENOENT},
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every file and folder under dir, by its path from dir; a link's ends in "@".
std::set<std::string> Tree(const std::string &dir, const std::string &under = "")
{
    std::set<std::string> all;
    for (const std::string &name : FolderEntries(dir + "/" + under)) {
        const std::string path = under.empty() ? name : under + "/" + name;
        struct stat st {
        };
        const bool known = lstat((dir + "/" + path).c_str(), &st) == 0;
        all.insert(known && S_ISLNK(st.st_mode) ? path + "@" : path);
        if (known && S_ISDIR(st.st_mode))
            all.merge(Tree(dir, path));
    }
    return all;
}

class ReplaceFileBytesTest : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplaceFileBytesTest, ReplacesWholeOrKeepsWhatWasThere)
{
    const ReplaceCase &c = GetParam();
    TempDir dir;
    const std::string path = c.make(dir);
    std::set<std::string> expected = Tree(dir.path());
    const std::string kept = c.written ? ReadFile(dir.file(c.written)) : std::string();
    if (c.error == 0)
        expected.insert(c.written);

    errno = 0;
    const bool replaced = ReplaceFileBytes(path.c_str(), kNew);
    const int error = errno;
    if (c.error == 0) {
        EXPECT_TRUE(replaced);
        EXPECT_EQ(ReadFile(dir.file(c.written)), kNew);
    } else {
        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, c.error);
        if (c.written) {
            EXPECT_EQ(ReadFile(dir.file(c.written)), kept);
        }
    }
    // A link stays a link, and no temporary stays beside the file.
    EXPECT_EQ(Tree(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileBytesTest, ::testing::ValuesIn(kReplaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

mode_t ModeOf(const std::string &path)
{
    struct stat st {
    };
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// An old file keeps its permission bits, whatever the umask; a new one gets
// 0666 less the umask.
TEST(ReplaceFileBytesMode, OldFileKeepsItsBitsAndNewFileFollowsTheUmask)
{
    TempDir dir;
    const mode_t oldMask = umask(027);
    for (const mode_t mode : {0600u, 0664u, 0755u, 0646u}) {
        const std::string path = dir.file("mode" + std::to_string(mode));
        WriteFile(path, kOld);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(ReplaceFileBytes(path.c_str(), kNew));
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    const std::string made = dir.file("made");
    EXPECT_TRUE(ReplaceFileBytes(made.c_str(), kNew));
    umask(oldMask);
    EXPECT_EQ(ModeOf(made), 0640u);
}

// A write that fails part way (the file size limit) keeps the old file whole,
// removes its temporary and says why.
TEST(ReplaceFileBytesFailure, AFailedWriteKeepsTheOldFileAndTellsWhy)
{
    TempDir dir;
    const std::string path = dir.file("song.LST");
    WriteFile(path, kOld);
    const std::string bigger(64 * 1024, 'n');
    const int error = testsupport::InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return -1;
        errno = 0;
        return ReplaceFileBytes(path.c_str(), bigger) ? 0 : errno;
    });
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFile(path), kOld);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"song.LST"});
}

} // namespace
