// Command line, current folder and random numbers.
#include "platform/kernel/kernel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <set>

namespace
{

TEST(CommandLine, ArgumentsComeFromArgv)
{
    char program[] = "/usr/bin/sonabar";
    char first[] = "/music/my song.wav";
    char second[] = "-x";
    char *argv[] = {program, first, second, nullptr};
    SetCommandLine(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), program);
    EXPECT_EQ(ParamStr(1), "/music/my song.wav");
    EXPECT_EQ(ParamStr(2), "-x");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    SetCommandLine(1, argv);
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(1), "");

    SetCommandLine(0, nullptr);
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), "");
}

class CurrentDir : public ::testing::Test
{
protected:
    void TearDown() override { ASSERT_TRUE(SetCurrentDir(start.c_str())); }
    const std::string start = GetCurrentDir();
    testsupport::TempDir temp;
};

TEST_F(CurrentDir, ChangesAndReads)
{
    ASSERT_FALSE(start.empty());
    ASSERT_TRUE(SetCurrentDir(temp.path().c_str()));
    char *real = realpath(temp.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(GetCurrentDir(), real);
    std::free(real);
}

TEST_F(CurrentDir, FailureChangesNothing)
{
    testsupport::WriteFile(temp.file("file"), "x");
    const char *const badPaths[] = {"/nonexistent/folder", "", nullptr};
    for (const char *bad : badPaths) {
        EXPECT_FALSE(SetCurrentDir(bad)) << (bad ? bad : "(null)");
        EXPECT_EQ(GetCurrentDir(), start);
    }
    EXPECT_FALSE(SetCurrentDir(temp.file("file").c_str()));
    EXPECT_EQ(GetCurrentDir(), start);
}

TEST_F(CurrentDir, DriveStepDoesNothing)
{
    EXPECT_TRUE(SetCurrentDir("C:"));
    EXPECT_TRUE(SetCurrentDir("a:"));
    EXPECT_EQ(GetCurrentDir(), start);
}

TEST(Random, StaysInRange)
{
    Randomize();
    for (const int n : {0, -1, INT_MIN})
        EXPECT_EQ(Random(n), 0) << n;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = Random(6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        seen.insert(r);
        EXPECT_EQ(Random(1), 0);
        const int big = Random(INT_MAX);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, INT_MAX);
    }
    // Missing a value in 2000 draws of six would take odds of about 10^-158.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Random, FavoursNoValue)
{
    Randomize();
    // 60,000 draws of six give each value 10,000 times give or take 91 (one
    // standard deviation): 10 % off is eleven of them, a skewed generator.
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i)
        ++counts[Random(6)];
    for (int value = 0; value < 6; ++value)
        EXPECT_NEAR(counts[value], 10000, 1000) << value;
    // The high values of a wide range come as often as the low ones.
    int high = 0;
    for (int i = 0; i < 10000; ++i)
        high += Random(INT_MAX) >= INT_MAX / 2;
    EXPECT_NEAR(high, 5000, 500);
}

} // namespace
