// Settings files: what reads see in odd files, that writes change only their
// own lines, and that a failed write leaves the old file whole.
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::InChild;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace
{

using namespace std::string_literals;

// Reads one string and checks the contract on the way: the count leaves out the ending NUL, so it
// stays below size, and the byte at that index is the NUL. The result is cut by the count and not
// at the first NUL, so a value such as "a\0b" comes back whole. Size must be at least 1, since a
// count of 0 is not below 0.
std::string ReadString(const std::string &file, LPCSTR section, LPCSTR key, LPCSTR def,
                       int size = 4096)
{
    // The filler is not NUL, so a call that forgets to end its string fails the check below
    // instead of passing on leftover zeros.
    std::string buffer(static_cast<std::size_t>(size), '\x7f');
    const int n = GetPrivateProfileString(section, key, def, buffer.data(), size, file.c_str());
    EXPECT_GE(n, 0);
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0');
    return buffer.substr(0, static_cast<std::size_t>(n));
}

// --- Reading ---------------------------------------------------------------

struct ReadCase {
    const char *name;
    std::optional<std::string> file; // nothing: no file at all
    const char *section;
    const char *key;
    const char *def;
    std::string expected;
};

// Far longer than ReadString's default buffer of 4096, so a reader with a fixed line length would
// stumble on it. It must be defined above the tables that use it, because objects in one source
// file are initialized in order of definition.
const std::string kLongValue(100 * 1024, 'x');

// Contents with NUL bytes need the s suffix: a plain literal would turn into a string that ends at
// its first NUL. A lookup stops at the first section of the name, even when the key is only in a
// later one: "[S] j=1 [s] k=2" gives the default for k. An unclosed "[T" starts no section, so the
// keys after it still belong to S.
const ReadCase kReadCases[] = {
    {"AbsentFile", std::nullopt, "S", "k", "dflt", "dflt"},
    {"AbsentFileNullDefault", std::nullopt, "S", "k", nullptr, ""},
    {"EmptyFile", "", "S", "k", "dflt", "dflt"},
    {"Garbage", "\xff\xfe\0\0[\x01=\n=\n]]]\n[\n\0\0\0k=\x80"s, "S", "k", "dflt", "dflt"},
    {"GarbageAroundSection", "\xff\0\xfe\n[S]\n\x01\x02\nk=v\n\0\0"s, "S", "k", "d", "v"},
    {"LongLineThenKey", "[S]\nlong=" + kLongValue + "\nk=after\n", "S", "k", "d", "after"},
    {"LongLineNoNewline", "[S]\nk=v\n" + kLongValue, "S", "k", "d", "v"},
    {"AbsentSection", "[A]\nk=1\n", "S", "k", "d", "d"},
    {"AbsentKey", "[S]\nj=1\n", "S", "k", "d", "d"},
    {"KeyInNextSectionOnly", "[S]\n[T]\nk=1\n", "S", "k", "d", "d"},
    {"KeyBeforeAnySection", "k=1\n[S]\n", "S", "k", "d", "d"},
    {"FirstDuplicateKeyWins", "[S]\nk=first\nk=second\n", "S", "k", "d", "first"},
    {"FirstDuplicateSectionWins", "[S]\nk=first\n[S]\nk=second\n", "S", "k", "d", "first"},
    {"LaterDuplicateSectionUnseen", "[S]\nj=1\n[s]\nk=2\n", "S", "k", "d", "d"},
    {"MixedCase", "[SeTtInGs]\nVoLuMe=3\n", "settings", "VOLUME", "d", "3"},
    {"CrLf", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "d", "v"},
    {"NoTrailingNewline", "[S]\nk=v", "S", "k", "d", "v"},
    {"BlanksAround", "  [ S ]  \n \t k \t=  v w \t\n", "S", "k", "d", "v w"},
    {"BlanksInRequest", "[S]\nk=v\n", " S ", "\tk ", "d", "v"},
    {"Comment", "[S]\n;k=commented\n  ; k=indented\nk=real\n", "S", "k", "d", "real"},
    {"EmptyValue", "[S]\nk=\n", "S", "k", "d", ""},
    {"EqualsInValue", "[S]\nk=a=b\n", "S", "k", "d", "a=b"},
    {"NulInValue", "[S]\nk=a\0b\n"s, "S", "k", "d", "a\0b"s},
    {"UnclosedBracketIsNoSection", "[S]\n[T\nk=v\n", "S", "k", "d", "v"},
};

class ProfileRead : public ::testing::TestWithParam<ReadCase>
{
};

// Each case gets its own folder, and the file is made only when the case has contents. An empty
// string thus tests an empty file, while nothing tests a missing one.
TEST_P(ProfileRead, GivesValueOrDefault)
{
    const ReadCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.file("test.ini");
    if (c.file)
        WriteFile(file, *c.file);
    EXPECT_EQ(ReadString(file, c.section, c.key, c.def), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One byte of the size goes to the ending NUL: size 4 leaves room for "hel" of "hello", and size 1
// for the NUL alone. The default is cut by the same rule, so "default" in 3 bytes gives "de".
TEST(ProfileReadBuffer, CutsToSizeAndCountsWhatItCopied)
{
    TempDir dir;
    const std::string file = dir.file("t.ini");
    WriteFile(file, "[S]\nk=hello\nlong=" + kLongValue + "\n");
    EXPECT_EQ(ReadString(file, "S", "k", "", 4), "hel");
    EXPECT_EQ(ReadString(file, "S", "k", "", 1), "");
    EXPECT_EQ(ReadString(file, "S", "absent", "default", 3), "de");
    EXPECT_EQ(ReadString(file, "S", "long", "", 256), kLongValue.substr(0, 255));

    // With size 0 there is no room even for a NUL, so the buffer must not be written at all.
    // ReadString can't test this, as it expects a terminator.
    char untouched[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", untouched, 0, file.c_str()), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", nullptr, 10, file.c_str()), 0);
}

// Callers may pass the same memory as default and as destination. Clearing the buffer before
// copying the default would lose it; the whole "fallback" must survive and be counted as 8.
TEST(ProfileReadBuffer, DefaultMayBeTheBufferItself)
{
    TempDir dir;
    char buffer[16] = "fallback";
    EXPECT_EQ(GetPrivateProfileString("S", "k", buffer, buffer, sizeof buffer,
                                      dir.file("none.ini").c_str()),
              8);
    EXPECT_STREQ(buffer, "fallback");
}

// A list is each name with its NUL, then one more NUL. The count takes in every byte but that last
// one: "x\0Y\0" gives 4, and the checks read one byte more to see the closing NUL. Names keep the
// case of the file, comments are skipped, and a repeated name shows once. The second "[a]" is the
// same section as "[A]", so neither it nor its key w is listed.
TEST(ProfileReadList, NullKeyListsKeysAndNullSectionListsSections)
{
    TempDir dir;
    const std::string file = dir.file("t.ini");
    WriteFile(file, "[A]\nx=1\n;c=2\nY=2\nx=3\n[b]\nz=1\n[a]\nw=1\n");
    char buffer[64];
    int n = GetPrivateProfileString("a", nullptr, "d", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), "x\0Y\0\0"s);
    n = GetPrivateProfileString(nullptr, nullptr, "d", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), "A\0b\0\0"s);

    // Cut short, the list still ends with two NULs.
    n = GetPrivateProfileString("A", nullptr, "", buffer, 4, file.c_str());
    // The full list needs 5 bytes and the buffer has 4. The last two are kept for the closing
    // NULs, so Y is dropped and the count is size less 2.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buffer, 4), "x\0\0\0"s);
    // The default "d" plays no part when a section's keys are listed: an absent section gives an
    // empty list, still ended by two NULs.
    n = GetPrivateProfileString("none", nullptr, "d", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(std::string(buffer, 2), "\0\0"s);
}

// A caller reads a list up to each NUL: a name holding one would read as two
// names that are not there ("" and " V" for "\0 V", the second the same
// section as "v" once trimmed).  No read can name it, so it is not listed.
TEST(ProfileReadList, ANameHoldingANulIsLeftOut)
{
    TempDir dir;
    const std::string file = dir.file("t.ini");
    // The s suffix keeps the NULs inside the section name and the key. The key "k\0j" comes before
    // the real k, so a comparison that stopped at the NUL would find the wrong line.
    WriteFile(file, "[\0 V]\nx=1\n[v]\nk\0j=1\nk=2\n"s);
    char buffer[64];
    int n = GetPrivateProfileString(nullptr, nullptr, "d", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), "v\0\0"s);
    n = GetPrivateProfileString("v", nullptr, "d", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), "k\0\0"s);
    // Were "k\0j" taken for k, this would give "1".
    EXPECT_EQ(ReadString(file, "v", "k", "d"), "2");
}

struct IntCase {
    const char *name;
    std::optional<std::string> value; // nothing: the key is absent
    UINT expected;
};

// Blanks before the number are skipped and reading stops at the first character that is no digit,
// so "7abc" gives 7. A sign is no digit, so "-1" and "+5" give 0. A number too large stops at
// INT_MAX instead of wrapping round. A negative default comes back as its unsigned equivalent.
const IntCase kIntCases[] = {
    {"Plain", "12", 12},
    {"Blanks", "  42 \t", 42},
    {"LeadingDigitsOnly", "7abc", 7},
    {"Negative", "-1", 0},
    {"Plus", "+5", 0},
    {"Letters", "abc", 0},
    {"Empty", "", 0},
    {"Zeros", "007", 7},
    {"IntMax", "2147483647", INT_MAX},
    {"JustOverIntMax", "2147483648", INT_MAX},
    {"Huge", "99999999999999999999999999", INT_MAX},
    {"AbsentKey", std::nullopt, static_cast<UINT>(-5)},
};

class ProfileReadInt : public ::testing::TestWithParam<IntCase>
{
};

// The default of -5 is expected by no case but the absent key. A 0 for "abc" therefore shows that
// the value was found and read as 0, not that the default was used.
TEST_P(ProfileReadInt, ReadsLeadingDigits)
{
    const IntCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.file("t.ini");
    WriteFile(file, c.value ? "[S]\nk=" + *c.value + "\n" : "[S]\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", -5, file.c_str()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileReadInt, ::testing::ValuesIn(kIntCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileReadInt, AbsentFileGivesDefault)
{
    TempDir dir;
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 77, dir.file("none.ini").c_str()), 77u);
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, and here
// none does. Both calls must turn it down, or the test would never end.
TEST(ProfileRead, FifoInPlaceOfFileGivesDefaultWithoutHanging)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadString(fifo, "S", "k", "d"), "d");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", fifo.c_str()));
}

TEST(ProfileName, BareNameLivesInWindowsDirectory)
{
    const std::string windows = testsupport::ConfigHome() + "/sonabar";
    EXPECT_EQ(GetWindowsDirectory(), windows);
    // Only a name without a slash is placed in the Windows directory, with its case kept. A
    // relative path with a folder in it stays relative to the current directory, and null gives an
    // empty path.
    EXPECT_EQ(ProfilePath("SONABAR.INI"), windows + "/SONABAR.INI");
    EXPECT_EQ(ProfilePath("rel/x.ini"), "rel/x.ini");
    EXPECT_EQ(ProfilePath("/abs/x.ini"), "/abs/x.ini");
    EXPECT_EQ(ProfilePath(nullptr), "");

    // The folder is made on the first write.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "BARE.INI"));
    EXPECT_EQ(ReadFile(windows + "/BARE.INI"), "[S]\nk=v\n");
    EXPECT_EQ(ReadString("BARE.INI", "S", "k", "d"), "v");
    EXPECT_EQ(GetPrivateProfileInt("s", "K", 0, "BARE.INI"), 0u);
}

// --- Writing ---------------------------------------------------------------

struct WriteCase {
    const char *name;
    std::optional<std::string> before; // nothing: no file
    const char *section;
    // Null deletes the whole section, whatever the value is.
    const char *key;
    // Null together with a key deletes that key.
    const char *value;
    // Nothing means that the file must not exist afterwards: deleting from an absent file must not
    // create one.
    std::optional<std::string> after;
};

// Holds several lines that a careless replace could hit instead of the right one: a commented k, a
// second k in the same section, a k in another section, and a line with no equals sign. Only
// "k=old" may change.
const std::string kMixed = "; top comment\n"
                           "[A]\n"
                           "x=1\n"
                           "[S]\n"
                           ";k=commented\n"
                           "odd line\n"
                           "k=old\n"
                           "unknown = 2\n"
                           "k=duplicate\n"
                           "\n"
                           "[B]\n"
                           "k=b\n";

// A replace changes the first matching key, the one a read would find, while a delete takes its
// duplicates in the section too, or the next one would show up in reads. A new key goes after the
// section's last key, ahead of the blank lines and comments that lead to the next header. In the
// cases here, new lines end as the file's first line does. An unfinished last line that already
// ends in CR gets just an LF: "a=1\r\r" becomes "a=1\r\r\n", with no third CR.
const WriteCase kWriteCases[] = {
    {"NewFile", std::nullopt, "S", "k", "v", "[S]\nk=v\n"},
    {"EmptyFile", "", "S", "k", "v", "[S]\nk=v\n"},
    {"ReplaceKeepsEveryOtherLine", kMixed, "S", "k", "new",
     "; top comment\n[A]\nx=1\n[S]\n;k=commented\nodd line\nk=new\nunknown = 2\n"
     "k=duplicate\n\n[B]\nk=b\n"},
    {"ReplaceKeepsBlanksBeforeValue", "[S]\n  k = old  \n", "S", "k", "new", "[S]\n  k = new\n"},
    {"ReplaceMatchesCase", "[sEcT]\nKEY=1\n", "Sect", "key", "2", "[sEcT]\nKEY=2\n"},
    {"ReplaceKeepsCrLf", "[S]\r\nk=1\r\nj=2\r\n", "S", "k", "3", "[S]\r\nk=3\r\nj=2\r\n"},
    {"ReplaceLastLineWithoutNewline", "[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
    {"ReplaceAmongBinaryLines", "\xff\0\n[S]\n\x01\nk=1\n\0"s, "S", "k", "2",
     "\xff\0\n[S]\n\x01\nk=2\n\0"s},
    {"NewSectionKeepsNulBytes", "[\0 V]"s, "v", "III", "vv", "[\0 V]\n\n[v]\nIII=vv\n"s},
    {"NewKeyAfterLastKeyOfSection", "[S]\na=1\n\n; about T\n[T]\nb=2\n", "S", "k", "v",
     "[S]\na=1\nk=v\n\n; about T\n[T]\nb=2\n"},
    {"NewKeyInEmptySection", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
    {"NewKeyGoesToFirstDuplicateSection", "[S]\na=1\n[T]\n[S]\nk=2\n", "S", "k", "3",
     "[S]\na=1\nk=3\n[T]\n[S]\nk=2\n"},
    {"NewKeyCrLf", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
    {"NewKeyAfterLastLineWithoutNewline", "[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
    {"NewKeyAfterLastLineEndingInCr", "[S]\na=1\r", "S", "k", "v", "[S]\na=1\r\nk=v\n"},
    {"NewKeyAfterLastLineEndingInTwoCrs", "[S]\r\na=1\r\r", "S", "k", "v",
     "[S]\r\na=1\r\r\nk=v\r\n"},
    {"NewSectionAfterLastLineEndingInTwoCrs", "[A]\nx=1\r\r", "S", "k", "v",
     "[A]\nx=1\r\r\n\n[S]\nk=v\n"},
    {"NewSectionSetApart", "[A]\nx=1\n", "S", "k", "v", "[A]\nx=1\n\n[S]\nk=v\n"},
    {"NewSectionAfterBlankLine", "[A]\nx=1\n\n", "S", "k", "v", "[A]\nx=1\n\n[S]\nk=v\n"},
    {"NewSectionCrLf", "[A]\r\nx=1\r\n", "S", "k", "v", "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n"},
    {"NewSectionNoTrailingNewline", "[A]\nx=1", "S", "k", "v", "[A]\nx=1\n\n[S]\nk=v\n"},
    {"NamesTrimmed", std::nullopt, " S ", " k ", "v", "[S]\nk=v\n"},
    {"DeleteKey", "[S]\na=1\nk=2\nb=3\n[T]\nk=4\n", "S", "k", nullptr, "[S]\na=1\nb=3\n[T]\nk=4\n"},
    {"DeleteKeyTakesDuplicatesInSection", "[S]\nk=1\nK=2\n[T]\nk=3\n", "S", "k", nullptr,
     "[S]\n[T]\nk=3\n"},
    {"DeleteLastKeyWithoutNewline", "[S]\na=1\nk=2", "S", "k", nullptr, "[S]\na=1\n"},
    {"DeleteAbsentKey", "[S]\na=1\n", "S", "k", nullptr, "[S]\na=1\n"},
    {"DeleteKeyOfAbsentFile", std::nullopt, "S", "k", nullptr, std::nullopt},
    {"DeleteSection", "; c\n[A]\nx=1\n[S]\nk=1\n;c\n\n[B]\ny=2\n", "S", nullptr, nullptr,
     "; c\n[A]\nx=1\n[B]\ny=2\n"},
    {"DeleteSectionAndDuplicates", "[S]\nk=1\n[A]\n[s]\nk=2", "S", nullptr, nullptr, "[A]\n"},
    {"DeleteSectionIgnoresValue", "[A]\n[S]\nk=1\n", "S", nullptr, "v", "[A]\n"},
    {"DeleteAbsentSection", "[A]\nx=1\n", "S", nullptr, nullptr, "[A]\nx=1\n"},
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase>
{
};

// Compares the bytes first, then reads the key back through the API, so the writer and the reader
// must agree on what the file means. Deleting something absent still counts as success.
TEST_P(ProfileWrite, ChangesOnlyItsOwnLines)
{
    const WriteCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.file("test.ini");
    if (c.before)
        WriteFile(file, *c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
    if (c.after) {
        EXPECT_EQ(ReadFile(file), *c.after);
    } else {
        EXPECT_FALSE(FileExists(file));
    }
    // A null key would ask for a list of keys, so cases that delete a section skip the read back.
    if (c.key) {
        EXPECT_EQ(ReadString(file, c.section, c.key, "(none)"), c.value ? c.value : "(none)");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    const char *section;
    const char *key;
    const char *value;
};

// Each of these would read back as something else than was asked for. "a\nj=injected" would add a
// second key, "k=j" would become key k with value "j=v", ";k" would be a comment, and "S]x" would
// close the header early. Leading blanks don't hide a bad first character, since names are
// trimmed. Names are checked for deletes as well.
const RefusedCase kRefusedCases[] = {
    {"ValueWithLf", "S", "k", "a\nj=injected"},
    {"ValueWithCr", "S", "k", "a\rb"},
    {"KeyWithLf", "S", "k\nj", "v"},
    {"KeyWithCr", "S", "k\r", "v"},
    {"KeyWithEquals", "S", "k=j", "v"},
    {"KeyStartingSection", "S", "[T]", "v"},
    {"KeyStartingSectionAfterBlanks", "S", "  [T", "v"},
    {"KeyStartingComment", "S", ";k", "v"},
    {"KeyStartingCommentAfterBlanks", "S", "\t;k", "v"},
    {"SectionWithBracket", "S]x", "k", "v"},
    {"SectionWithLf", "S\n[T", "k", "v"},
    {"SectionWithCrWhenDeleting", "S\r", nullptr, nullptr},
    {"NullSection", nullptr, "k", "v"},
};

class ProfileWriteRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(ProfileWriteRefused, LeavesFileUntouched)
{
    const RefusedCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.file("test.ini");
    const std::string before = "[S]\nk=1\n";
    WriteFile(file, before);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(ReadFile(file), before);

    // The refusal must come before a file is made, so an absent file has to stay absent.
    const std::string absent = dir.file("absent.ini");
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, absent.c_str()));
    EXPECT_FALSE(FileExists(absent));
}

INSTANTIATE_TEST_SUITE_P(Names, ProfileWriteRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Temporary file and rename ---------------------------------------------

TEST(ProfileReplace, KeepsPermissionsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string file = dir.file("perm.ini");
    WriteFile(file, "[S]\nk=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", file.c_str()));
    struct stat st {
    };
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits along with set-user-ID,
    // set-group-ID and sticky. Since the write puts a new file in place of the old one, the mode
    // has to be carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"perm.ini"});
}

TEST(ProfileReplace, RemovesAStaleTemporaryOfItsOwnFileOnly)
{
    TempDir dir;
    const std::string file = dir.file("SONABAR.INI");
    const std::string other = dir.file("OTHER.INI");
    // Makes the file outgrow the 4096 bytes allowed below, so that the write is killed with its
    // temporary only partly written.
    const std::string fill = "fill=" + std::string(8192, 'f') + "\n";
    WriteFile(file, "[S]\nk=1\n" + fill);
    WriteFile(other, "[S]\nk=1\n" + fill);
    // What a write killed part way leaves, of this file and of another.
    for (const std::string &path : {file, other})
        EXPECT_TRUE(testsupport::KilledPartWay(
            4096, [&] { WritePrivateProfileString("S", "k", "2", path.c_str()); }));
    std::set<std::string> left = FolderEntries(dir.path());
    // The two settings files and one temporary for each of them.
    ASSERT_EQ(left.size(), 4u);
    left.erase("SONABAR.INI");
    left.erase("OTHER.INI");
    // The set is sorted, and ".OTHER.INI" comes before ".SONABAR.INI", so the first entry left is
    // the temporary of the other file. The next check confirms that by its prefix.
    const std::string otherTemporary = *left.begin();
    ASSERT_EQ(otherTemporary.rfind(".OTHER.INI.sonabar-", 0), 0u) << otherTemporary;
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", file.c_str()));
    EXPECT_EQ(ReadFile(file), "[S]\nk=2\n" + fill);
    // The stale temporary of SONABAR.INI is gone, while the one beside it stays, because it may
    // belong to a save of the other file.
    EXPECT_EQ(FolderEntries(dir.path()),
              (std::set<std::string>{"SONABAR.INI", "OTHER.INI", otherTemporary}));
}

// Neither a nor a/b exists yet. This is more than ReplaceFileBytes does, which fails with ENOENT
// when the folder is missing.
TEST(ProfileReplace, MakesMissingFolders)
{
    TempDir dir;
    const std::string file = dir.file("a/b/c.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", file.c_str()));
    EXPECT_EQ(ReadFile(file), "[S]\nk=v\n");
}

// A rename onto the link's own name would put a plain file in its place and leave the target old.
// The write therefore has to replace the file the link leads to.
TEST(ProfileReplace, SymlinkedFileStaysALink)
{
    TempDir dir;
    const std::string target = dir.file("real.ini");
    const std::string link = dir.file("link.ini");
    WriteFile(target, "[S]\nk=1\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link.c_str()));
    struct stat st {
    };
    // lstat looks at the link itself; stat would follow it and report the target.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(target), "[S]\nk=2\n");
}

TEST(ProfileReplace, FolderInPlaceOfFileIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("dir.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path.c_str()));
    EXPECT_TRUE(FolderEntries(path).empty());
}

TEST(ProfileReplace, ReadOnlyFolderFailsAndKeepsOldFile)
{
    TempDir dir;
    const std::string file = dir.file("ro.ini");
    const std::string before = "[S]\nk=1\n; keep me\n";
    WriteFile(file, before);
    // Lets the ordinary user read the file, so that the folder, where no temporary can be made, is
    // what stops the write.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // Root writes anywhere, so the write is tried as an ordinary user.
    const int result = InChild([&] {
        // The group must go first, as a process that has given up root can no longer change it.
        // The 2 keeps a failed switch from passing for a refused write, which gives 0.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        return WritePrivateProfileString("S", "k", "2", file.c_str()) ? 1 : 0;
    });
    // Done before the checks, so that the folder can be emptied again however they turn out.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"ro.ini"});
}

TEST(ProfileReplace, FailedWriteRemovesTemporaryFileAndKeepsOldFile)
{
    TempDir dir;
    const std::string file = dir.file("big.ini");
    const std::string before = "[S]\nk=1\nfill=" + std::string(8192, 'f') + "\n";
    WriteFile(file, before);
    // The temporary file outgrows the file size limit halfway.
    const int result = InChild([&] {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with an error instead, so the code gets the chance to remove its temporary.
        signal(SIGXFSZ, SIG_IGN);
        // A lowered hard limit can't be raised again without privilege, which is one reason to set
        // it in a child process.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return WritePrivateProfileString("S", "k", "2", file.c_str()) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"big.ini"});
}

// --- The kept copy ---------------------------------------------------------

// Sets the file's modification time to `ago` seconds before now.
void SetModifiedAgo(const std::string &file, time_t ago)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The first entry is the access time, the second the modification time. The change time can't
    // be set and becomes the present, yet the tests below expect a copy of such a file to be kept.
    const timespec times[2] = {now, {now.tv_sec - ago, now.tv_nsec}};
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Rewrites the file's bytes where they are, same inode.
void OverwriteInPlace(const std::string &file, const std::string &bytes)
{
    // "r+" opens the existing file without emptying it or making a new one.
    FILE *out = std::fopen(file.c_str(), "r+");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    // Cuts off what is left of longer old contents. The stream is closed first, so its buffered
    // bytes are already in the file.
    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(bytes.size())), 0);
}

TEST(ProfileKeptCopy, ManyReadsOfAnUnchangedFileReadItOnce)
{
    TempDir dir;
    const std::string file = dir.file("kept.ini");
    WriteFile(file, "[S]\na=1\nb=2\n");
    // An hour is well past the time in which a file counts as just changed; without this, each
    // read would go to the file.
    SetModifiedAgo(file, 3600);
    // The counter runs on across tests in the process, so only the difference from here counts.
    const unsigned before = kernel::ProfileFileReadsForTest();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ReadString(file, "S", "a", "d"), "1");
        EXPECT_EQ(GetPrivateProfileInt("S", "b", 0, file.c_str()), 2u);
    }
    // Twenty calls, strings and integers alike, share one reading of the file.
    EXPECT_EQ(kernel::ProfileFileReadsForTest() - before, 1u);

    // Our own write is read back from the file.
    ASSERT_TRUE(WritePrivateProfileString("S", "a", "3", file.c_str()));
    EXPECT_EQ(ReadString(file, "S", "a", "d"), "3");
    EXPECT_EQ(kernel::ProfileFileReadsForTest() - before, 2u);
}

// A file changed just now may change again within the same tick, leaving its
// times as they were: it is read again each time.
TEST(ProfileKeptCopy, AFileChangedJustNowIsReadEachTime)
{
    TempDir dir;
    const std::string file = dir.file("fresh.ini");
    WriteFile(file, "[S]\na=1\n");
    const unsigned before = kernel::ProfileFileReadsForTest();
    EXPECT_EQ(ReadString(file, "S", "a", "d"), "1");
    EXPECT_EQ(ReadString(file, "S", "a", "d"), "1");
    EXPECT_EQ(kernel::ProfileFileReadsForTest() - before, 2u);
}

struct OutsideEditCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*edit)(const std::string &file);
};

// "one" and "two" are equally long, so in two of the cases the size gives nothing away. Each edit
// leaves a modification time about an hour old; otherwise the file would be read again simply for
// being fresh, and the edit would not be what the test detects.
const OutsideEditCase kOutsideEdits[] = {
    // Another program's save: a new file renamed into place, same size and time.
    {"ReplacedByRename",
     [](const std::string &file) {
         const std::string other = file + ".new";
         WriteFile(other, "[S]\nk=two\n");
         SetModifiedAgo(other, 3600);
         ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
     }},
    {"LongerInPlace",
     [](const std::string &file) {
         OverwriteInPlace(file, "[S]\nk=two and more\n");
         SetModifiedAgo(file, 3600);
     }},
    // Same size and the very same time put back: only the change time tells.
    {"SameSizeTimeRestored",
     [](const std::string &file) {
         struct stat before {
         };
         ASSERT_EQ(stat(file.c_str(), &before), 0);
         OverwriteInPlace(file, "[S]\nk=two\n");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
     }},
};

class ProfileOutsideEdit : public ::testing::TestWithParam<OutsideEditCase>
{
};

TEST_P(ProfileOutsideEdit, IsSeenByTheNextRead)
{
    const OutsideEditCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.file("edited.ini");
    WriteFile(file, "[S]\nk=one\n");
    // Makes the first read below leave a kept copy, which the edit then has to make stale.
    SetModifiedAgo(file, 3600);
    EXPECT_EQ(ReadString(file, "S", "k", "d"), "one");
    c.edit(file);
    const std::string after = ReadString(file, "S", "k", "d");
    EXPECT_NE(after, "one");
    // Only the start is compared, so that "two and more" from the longer edit passes too.
    EXPECT_EQ(after.substr(0, 3), "two");
}

INSTANTIATE_TEST_SUITE_P(Edits, ProfileOutsideEdit, ::testing::ValuesIn(kOutsideEdits),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
