// The .LST format: what the reader makes of odd files, and that the writer's
// bytes read back as they were written.
#include "playlist/play_list_file.h"

#include "platform/wintypes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::FolderEntries;
using testsupport::InChild;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

using namespace std::string_literals;

// A failed read is a non-fatal expectation, so the entries gathered before the failure still come
// back and the caller's comparison shows them too.
std::vector<std::string> Read(const std::string &path)
{
    std::vector<std::string> entries;
    EXPECT_TRUE(ReadPlayListFile(path.c_str(), [&](const char *e) { entries.emplace_back(e); }));
    return entries;
}

// One file's bytes and the entries they must give. The name doubles as the test's suffix, so it
// has to be unique and made of letters and digits.
struct FormatCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> entries;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failure would dump the struct's raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlayListFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(PlayListFormat, ReadsTheEntries)
{
    TempDir dir;
    const std::string path = dir.file("list.lst");
    WriteFile(path, GetParam().bytes);
    EXPECT_EQ(Read(path), GetParam().entries);
}

// 100 bytes over the limit: the case below expects the first MAXPATHLEN to be kept, the rest
// dropped, and the next line to start cleanly after the CR LF.
const std::string LongLine(MAXPATHLEN + 100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayListFormat,
    ::testing::Values(
        FormatCase{
            "TwoPathsWithFinalCrLf", "/a/one.wav\r\n/a/two.wav\r\n", {"/a/one.wav", "/a/two.wav"}},
        FormatCase{
            "TwoPathsWithoutFinalCrLf", "/a/one.wav\r\n/a/two.wav", {"/a/one.wav", "/a/two.wav"}},
        FormatCase{"BlankLineInside", "one.wav\r\n\r\ntwo.wav\r\n", {"one.wav", "", "two.wav"}},
        FormatCase{"BlankLineAtTheEnd", "one.wav\r\n\r\n", {"one.wav", ""}},
        FormatCase{"ZeroBytes", "", {}}, FormatCase{"CtrlZFirst", "\x1a/a/one.wav\r\n", {}},
        FormatCase{
            "NothingAfterCtrlZ", "one.wav\r\ntwo\x1a.wav\r\nthree.wav\r\n", {"one.wav", "two"}},
        FormatCase{"LoneLf", "one.wav\ntwo.wav\n", {"one.wav", "two.wav"}},
        FormatCase{"CrAlone", "one.wav\rtwo.wav\r", {"one.wav", "two.wav"}},
        FormatCase{"MixedLineEnds", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        FormatCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
        FormatCase{"LineLongerThanAPath",
                   LongLine + "\r\nnext.wav\r\n",
                   {std::string(MAXPATHLEN, 'x'), "next.wav"}},
        FormatCase{"BytesAsTheyStand", "caf\xe9 \t.WAV\r\n", {"caf\xe9 \t.WAV"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The reader's rules taken a byte at a time: a line ends at CR (with an LF
// right after it), or at a lone LF; the data ends at the end or at Ctrl-Z; a
// line keeps its first MAXPATHLEN bytes.
std::vector<std::string> ReadByTheRules(const std::string &bytes)
{
    std::vector<std::string> entries;
    std::size_t at = 0;
    // Ctrl-Z is never stepped over, so once it is reached both loops stop there and nothing behind
    // it is looked at.
    const auto ended = [&] { return at == bytes.size() || bytes[at] == '\x1a'; };
    // Checked before an entry is begun, so a final line end adds no empty entry: "a\r\n" gives one
    // entry, "a\r\n\r\n" gives "a" and an empty one.
    while (!ended()) {
        std::string entry;
        while (!ended() && bytes[at] != '\r' && bytes[at] != '\n') {
            // Bytes beyond the limit are dropped, but the position still moves on, so the tail of
            // a long line does not turn into an entry of its own.
            if (entry.size() < std::size_t(MAXPATHLEN))
                entry += bytes[at];
            ++at;
        }
        // CR takes a following LF with it, while LF never takes a CR. So "a\n\rb" gives "a", an
        // empty entry and "b".
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
            if (at < bytes.size() && bytes[at] == '\n')
                ++at;
        } else if (at < bytes.size() && bytes[at] == '\n') {
            ++at;
        }
        // Also reached when the line was stopped by Ctrl-Z or the end of the data: "two\x1a.wav"
        // still yields "two".
        entries.push_back(entry);
    }
    return entries;
}

// Files of some hundred kilobytes, read in blocks: every line end, Ctrl-Z and
// cut line falls somewhere, some of them on the edge of a block.
TEST(PlayListFile, LongFilesReadAsTheRulesSayWhereverTheirLinesFall)
{
    TempDir dir;
    const std::string path = dir.file("long.lst");
    // A fixed seed, so that a failing file comes back on the next run.
    std::uint32_t seed = 5;
    // A linear congruential generator that relies on unsigned wrap-around. The low eight bits are
    // shifted out because they repeat soonest. The result lies in 0 to n - 1, so n must not be
    // zero.
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> files;
    // A line end beginning at each 64 KiB mark, or a byte or two either side.
    for (const std::string lineEnd : {"\r\n", "\r", "\n", "\n\r", "\x1a"})
        for (int shift = -2; shift <= 2; ++shift) {
            std::string bytes;
            // The marks are 65536, 131072 and 196608. With CR LF and shift -1, the CR is the last
            // byte before a mark and the LF the first one after it.
            for (std::size_t mark = 65536; mark <= 3 * 65536; mark += 65536) {
                // Adds 14-byte lines until at most 80 bytes remain to the mark. Between 67 and 80
                // are then left, so the padding below is 65 to 82 bytes long and its unsigned
                // subtraction cannot go below zero, even for shift -2.
                while (bytes.size() + 80 < mark)
                    bytes += "/music/a.wav\r\n";
                bytes += std::string(mark + static_cast<std::size_t>(shift) - bytes.size(), 'x');
                bytes += lineEnd;
            }
            // The tail has no line end, so it must still come out as the last entry, except in the
            // Ctrl-Z files, where reading stops near the first mark.
            files.push_back(bytes + "tail");
        }
    // Random lines of any length, most short, some longer than a path.
    for (int f = 0; f < 10; ++f) {
        std::string bytes;
        while (bytes.size() < 300000) {
            // About one piece in forty is longer than a path, by up to 69999 bytes, so a cut line
            // can run past a whole 64 KiB stretch.
            const std::uint32_t kind = next(40);
            if (kind == 0)
                bytes += std::string(MAXPATHLEN + next(70000), 'L');
            else
                bytes += std::string(next(90), static_cast<char>('a' + next(26)));
            // "\r\r\n" leaves an empty line behind the piece, and the empty string joins the piece
            // to the next one.
            const char *ends[] = {"\r\n", "\r", "\n", "\r\r\n", ""};
            bytes += ends[next(5)];
        }
        // Every second file gets a Ctrl-Z at a random place, so the reader must drop all that
        // follows it.
        if (f % 2)
            bytes.insert(next(static_cast<std::uint32_t>(bytes.size())), 1, '\x1a');
        files.push_back(bytes);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        WriteFile(path, files[i]);
        // The index tells which file failed: 0 to 24 are the mark files, five shifts for each line
        // end, and 25 to 34 the random ones. File 7 is a lone CR at shift 0.
        EXPECT_EQ(Read(path), ReadByTheRules(files[i])) << "file " << i;
    }
}

TEST(PlayListFile, WrittenBytesReadBackAsWritten)
{
    TempDir dir;
    const std::string path = dir.file("list.lst");
    // An empty entry must survive as a blank line, and one of exactly MAXPATHLEN bytes must come
    // back uncut.
    const std::vector<std::string> entries = {"/music/one.wav", "", "relative/two.MID",
                                              std::string(MAXPATHLEN, 'p')};
    ASSERT_TRUE(WritePlayListFile(path.c_str(), entries));
    const std::string expected =
        "/music/one.wav\r\n\r\nrelative/two.MID\r\n" + std::string(MAXPATHLEN, 'p') + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Read(path), entries);
}

TEST(PlayListFile, EmptyListIsZeroBytesAndReadsBackEmpty)
{
    TempDir dir;
    const std::string path = dir.file("empty.lst");
    // The old content makes sure that saving an empty list really clears the file, rather than
    // finding nothing to write and leaving it alone.
    WriteFile(path, "old.wav\r\n");
    ASSERT_TRUE(WritePlayListFile(path.c_str(), {}));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(Read(path).empty());
}

TEST(PlayListFile, ReplacingKeepsTheOldPermissionsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.file("list.lst");
    WriteFile(path, "old.wav\r\n");
    // An unusual mode, so that a match below can only come from the old file and not from a common
    // umask.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(WritePlayListFile(path.c_str(), {"new.wav"}));
    struct stat st {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(path), "new.wav\r\n");
    int files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// The check is non-fatal because GoogleTest's ASSERT macros work only in functions that return
// void.
mode_t ModeOf(const std::string &path)
{
    struct stat st {
    };
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for one scope.
class UmaskScope
{
public:
    // umask() sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, hence the need to put it back.
    explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
    // Runs on an early return from a failed ASSERT as well, so later tests don't inherit the mask.
    ~UmaskScope() { umask(saved_); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t saved_;
};

TEST(PlayListFile, ANewListGetsTheUmasksModeAndAReplacedOneKeepsItsOwn)
{
    // A new file gets 0666 less the mask's bits: 022 leaves 0644 and 077 leaves 0600.
    for (const auto &[mask, created] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const std::string fresh = dir.file("new.lst");
        const std::string replaced = dir.file("old.lst");
        WriteFile(replaced, "old.wav\r\n");
        // 0640 is what neither mask would give a new file, so keeping it can't be mistaken for
        // creating it. chmod() is not subject to the umask.
        ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
        {
            const UmaskScope scope(mask);
            ASSERT_TRUE(WritePlayListFile(fresh.c_str(), {"a.wav"}));
            ASSERT_TRUE(WritePlayListFile(replaced.c_str(), {"b.wav"}));
        }
        EXPECT_EQ(ModeOf(fresh), created);
        EXPECT_EQ(ModeOf(replaced), 0640u);
        EXPECT_EQ(ReadFile(replaced), "b.wav\r\n");
    }
}

TEST(PlayListFile, AListWithNoWriteBitIsNotReplacedByAnyone)
{
    // Root may write anything, but a file with no write bit is read-only to
    // the player whoever runs it, as for Delete File.
    for (const mode_t mode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.file("list.lst");
        WriteFile(path, "old.wav\r\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // Cleared first, so that a leftover EACCES can't satisfy the check below.
        errno = 0;
        EXPECT_FALSE(WritePlayListFile(path.c_str(), {"new.wav"}));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(ReadFile(path), "old.wav\r\n");
        EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"list.lst"});
    }
}

TEST(PlayListFile, ASaveKilledPartWayLeavesATemporaryOfItsListThatTheNextSaveRemoves)
{
    TempDir dir;
    const std::string path = dir.file("My List.LST");
    WriteFile(path, "old.wav\r\n");
    // With CR LF each entry takes 102 bytes, 6528 in all, so a save stopped at 1024 is well short
    // of its end.
    const std::vector<std::string> entries(64, std::string(100, 'n'));
    // The save dies half way through its temporary file.
    EXPECT_TRUE(
        testsupport::KilledPartWay(1024, [&] { WritePlayListFile(path.c_str(), entries); }));
    EXPECT_EQ(ReadFile(path), "old.wav\r\n");
    std::set<std::string> left = FolderEntries(dir.path());
    left.erase("My List.LST");
    // Fatal, because the next line dereferences the first element.
    ASSERT_EQ(left.size(), 1u);
    const std::string stale = *left.begin();
    // Hidden, and it names the list and the player.
    EXPECT_TRUE(std::regex_match(stale, std::regex(R"(\.My List\.LST\.sonabar-[A-Za-z0-9]{6})")))
        << stale;

    // Beside it: what is not that list's temporary, or not a plain file.
    const std::string outside = dir.file("outside.txt");
    WriteFile(outside, "keep");
    // Each name misses the pattern in one way: five or seven characters at the end, characters
    // other than letters and digits, another list's name, no leading dot, something after the end,
    // a shorter name, or other letter case.
    const std::vector<std::string> others = {
        ".My List.LST.sonabar-ABC12",  ".My List.LST.sonabar-ABC1234",
        ".My List.LST.sonabar-AB-12.", ".Other.LST.sonabar-ABC123",
        "My List.LST.sonabar-ABC123",  ".My List.LST.sonabar-ABC123~",
        ".My.LST.sonabar-ABC123",      ".my list.lst.sonabar-ABC123"};
    for (const std::string &name : others)
        WriteFile(dir.file(name), "other");
    // This and the next two have well-formed names, so only their file type can spare them. Should
    // the link be followed, outside.txt would show it at the end.
    ASSERT_EQ(symlink(outside.c_str(), dir.file(".My List.LST.sonabar-LINK00").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file(".My List.LST.sonabar-DIR000").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits for a writer, so a save that opened it carelessly
    // would hang here.
    ASSERT_EQ(mkfifo(dir.file(".My List.LST.sonabar-FIFO00").c_str(), 0600), 0);
    // One that a save running now holds.
    const std::string held = dir.file(".My List.LST.sonabar-HELD00");
    WriteFile(held, "in use");
    // A flock() lock belongs to this open file description, so it also holds against another
    // open() of the file within the same process.
    const int heldFd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
    // And one planted by hand: it has a temporary's name, but no save made it.
    WriteFile(dir.file(".My List.LST.sonabar-Zz09aB"), "the user's");

    ASSERT_TRUE(WritePlayListFile(path.c_str(), {"new.wav"}));
    // Closing drops the lock, so it must wait until the save has run.
    close(heldFd);
    EXPECT_EQ(ReadFile(path), "new.wav\r\n");
    // Everything planted is expected to stay. The one name missing from this set is the temporary
    // left by the killed save.
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({"My List.LST", "outside.txt", ".My List.LST.sonabar-LINK00",
                     ".My List.LST.sonabar-DIR000", ".My List.LST.sonabar-FIFO00",
                     ".My List.LST.sonabar-HELD00", ".My List.LST.sonabar-Zz09aB"});
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    EXPECT_EQ(ReadFile(outside), "keep");
}

TEST(PlayListFile, ATemporaryOfAVeryLongNameStillNamesItsList)
{
    TempDir dir;
    // Two names that share what a temporary's name has room for.
    const std::string shared(NAME_MAX - 10, 'x');
    // Both list names fit in NAME_MAX, but with the leading dot and the ".sonabar-" ending added
    // they would not. They differ only in their last eight characters, which a plain cut would
    // lose.
    const std::string first = dir.file(shared + "-one.lst");
    const std::string second = dir.file(shared + "-two.lst");
    const std::vector<std::string> entries(64, std::string(100, 'n'));
    for (const std::string &path : {first, second}) {
        EXPECT_TRUE(
            testsupport::KilledPartWay(1024, [&] { WritePlayListFile(path.c_str(), entries); }));
    }
    // Neither list existed before and neither save finished, so these two are the temporaries, one
    // for each list.
    ASSERT_EQ(FolderEntries(dir.path()).size(), 2u);
    // The first list's next save takes its own temporary only.
    ASSERT_TRUE(WritePlayListFile(first.c_str(), {"a.wav"}));
    std::set<std::string> left = FolderEntries(dir.path());
    ASSERT_EQ(left.size(), 2u);
    left.erase(shared + "-one.lst");
    ASSERT_EQ(left.size(), 1u);
    // rfind() from position 0 is a starts-with test. Only the first 100 characters are compared,
    // since the name has to be shortened somewhere.
    EXPECT_EQ(left.begin()->rfind("." + shared.substr(0, 100), 0), 0u);
    EXPECT_LE(left.begin()->size(), static_cast<std::size_t>(NAME_MAX));
    ASSERT_TRUE(WritePlayListFile(second.c_str(), {"b.wav"}));
    EXPECT_EQ(FolderEntries(dir.path()),
              (std::set<std::string>{shared + "-one.lst", shared + "-two.lst"}));
}

TEST(PlayListFile, ALinkIsFollowedToTheFileItNames)
{
    TempDir dir;
    const std::string target = dir.file("real.lst");
    const std::string link = dir.file("link.lst");
    WriteFile(target, "old.wav\r\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePlayListFile(link.c_str(), {"new.wav"}));
    // Renaming a temporary onto the link's own path would have replaced the link with a plain
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new.wav\r\n");
}

TEST(PlayListFile, FailedWritesLeaveTheOldFileWholeAndSayWhy)
{
    TempDir dir;
    const std::string path = dir.file("list.lst");
    const std::string before = "old.wav\r\n";
    WriteFile(path, before);
    const std::vector<std::string> entries(64, std::string(100, 'n'));

    // A full disk: the temporary file outgrows the size limit.
    EXPECT_EQ(InChild([&] {
                  // By default SIGXFSZ kills the process. Ignored, it lets the write fail with
                  // EFBIG, so the save can report it.
                  signal(SIGXFSZ, SIG_IGN);
                  // Set in the child, because a lowered hard limit can't be raised again by an
                  // ordinary user and would hamper the later tests.
                  const rlimit limit{1024, 1024};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return 2;
                  return !WritePlayListFile(path.c_str(), entries) && errno == EFBIG ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ReadFile(path), before);

    // A read-only file in a folder anyone may write, tried as an ordinary
    // user (root writes anywhere).
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // With the folder open to everyone, the file's own mode is the only thing left to refuse the
    // save.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    EXPECT_EQ(InChild([&] {
                  // The group goes first, since after setuid() the process may no longer change
                  // it. Exit code 2 tells a failed set-up from a wrong result, which is 1.
                  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                      return 2;
                  return !WritePlayListFile(path.c_str(), entries) && errno == EACCES ? 0 : 1;
              }),
              0);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(path), before);

    // A folder that does not exist.
    errno = 0;
    EXPECT_FALSE(WritePlayListFile(dir.file("missing/list.lst").c_str(), entries));
    EXPECT_EQ(errno, ENOENT);

    // One file means that none of the failed saves left its temporary behind.
    int files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(PlayListFile, ExistsOnlyForAReadableRegularFile)
{
    TempDir dir;
    WriteFile(dir.file("list.lst"), "a.wav\r\n");
    std::filesystem::create_directory(dir.file("folder.LST"));
    // The name ends like a list's, so the answer has to come from the file type, and finding it
    // must not block on the FIFO.
    ASSERT_EQ(mkfifo(dir.file("fifo.lst").c_str(), 0600), 0);
    EXPECT_TRUE(PlayListExists(dir.file("list.lst").c_str()));
    EXPECT_FALSE(PlayListExists(dir.file("folder.LST").c_str()));
    EXPECT_FALSE(PlayListExists(dir.file("fifo.lst").c_str()));
    EXPECT_FALSE(PlayListExists(dir.file("missing.lst").c_str()));
    EXPECT_FALSE(PlayListExists(""));
    EXPECT_FALSE(PlayListExists(nullptr));
}

} // namespace
