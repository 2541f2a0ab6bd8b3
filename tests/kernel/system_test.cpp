// System figures: the fixed answers, the ones read from the machine, and the
// test's own figures.
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/kernel_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

using kernel::ParseMemAvailable;

// Checks system figures in three ways: constants against literal numbers, machine-dependent
// figures against a limit the test sets or its own reading of /proc/meminfo, and replaced figures
// against the values handed in. Two fixtures undo what their tests change, the open-file limit and
// the replacement figures, because both would otherwise leak into later tests in the same process.
TEST(SystemFigures, FixedAnswers)
{
    EXPECT_EQ(GetWinFlags(), 0x0001u | 0x0004u | 0x0020u);
    EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 3);
    EXPECT_EQ(HIBYTE(LOWORD(GetVersion())), 10);
}

// Names match in any letter case but only as a whole, so "USER.EXE" finds nothing. Unknown, empty
// and null names give 0, and a handle that is neither USER nor GDI has no heap space.
TEST(SystemFigures, ModuleHandles)
{
    const struct {
        const char *name;
        HANDLE handle;
    } cases[] = {{"USER", 1},   {"user", 1},     {"uSeR", 1}, {"GDI", 2},  {"gdi", 2},
                 {"KERNEL", 0}, {"USER.EXE", 0}, {"", 0},     {nullptr, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(GetModuleHandle(c.name), c.handle) << (c.name ? c.name : "(null)");
    EXPECT_EQ(GetHeapSpaces(0), 0u);
    EXPECT_EQ(GetHeapSpaces(3), 0u);
}

// Lowers the open-file limit for one test, so the figures are exact.
class OpenFileLimit : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0); }
    void TearDown() override
    {
        // Close the extra files here, or they would still count as open in the next test.
        for (int fd : extra)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    bool SetSoftLimit(rlim_t soft)
    {
        // Starts from the saved limits so the hard limit stays as it was; without privileges a
        // lowered hard limit could not be raised again in TearDown.
        rlimit limit = saved;
        limit.rlim_cur = soft;
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    void OpenMore(int count)
    {
        for (int i = 0; i < count; ++i)
            extra.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    rlimit saved{};
    std::vector<int> extra;
};

TEST_F(OpenFileLimit, FreeResourcesFollowOpenFiles)
{
    ASSERT_TRUE(SetSoftLimit(400));
    const UINT before = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    // The figures are unsigned, so before - 25 would wrap if less than 25 were free.
    ASSERT_GE(before, 25u);
    OpenMore(100); // a quarter of the limit
    // 100 of 400 descriptors is exactly 25 percent, so the drop is 25 whatever the test binary
    // already had open, with no rounding to allow for.
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), before - 25);
    EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), before - 25);
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), before - 25);

    const DWORD heap = GetHeapSpaces(GetModuleHandle("USER"));
    EXPECT_EQ(HIWORD(heap), 0xFFFF);
    // The low word is the free percentage scaled to 0xFFFF, rounded down: 73 percent gives 73 *
    // 65535 / 100 = 47840.
    EXPECT_EQ(LOWORD(heap), (before - 25) * 0xFFFFu / 100u);
    EXPECT_EQ(GetHeapSpaces(GetModuleHandle("GDI")), heap);
}

TEST_F(OpenFileLimit, NoFreeDescriptorMeansNoResources)
{
    ASSERT_TRUE(SetSoftLimit(64));
    // Fill every slot below the limit.
    for (;;) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        extra.push_back(fd);
    }
    // Read while every slot is taken; the figure must be 0 even though the query itself can open
    // no file.
    const UINT free = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    close(extra.back());
    // Dropped from the list as well, so TearDown doesn't close the same number twice, when it may
    // already belong to another file.
    extra.pop_back();
    EXPECT_EQ(free, 0u);
}

// A second reading of the figure, independent of the code under test. Gives bytes, or 0 when the
// file can't be opened or has no such line.
std::uint64_t OwnMemAvailable()
{
    FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib * 1024;
}

TEST(SystemFigures, FreeSpaceIsTheKernelsAvailableMemory)
{
    const std::uint64_t before = OwnMemAvailable();
    const std::uint64_t free = GetFreeSpace(0);
    // Readings on both sides of the call bracket it: with 8 GiB before and 7 GiB after, anything
    // from 3.5 to 16 GiB passes.
    const std::uint64_t after = OwnMemAvailable();
    if (before == 0)
        GTEST_SKIP() << "no MemAvailable here";
    // Other programs move the figure; a wrong unit or a wrap would be far off.
    EXPECT_GE(free, std::min(before, after) / 2);
    EXPECT_LE(free, std::max(before, after) * 2);
    // Above 5 GiB the result must also pass 4 GiB, which no 32-bit count of bytes can do; the
    // spare gigabyte allows for drift between the readings.
    if (std::min(before, after) > (std::uint64_t(5) << 30)) {
        EXPECT_GT(free, std::uint64_t(4) << 30);
    }
}

// The name must start its line, the first match wins, and a missing line or number gives 0.
// Results that don't fit stop at UINT64_MAX: 18014398509481984 is 2^54, and times 1024 that is
// 2^64, one more than fits.
TEST(SystemFigures, ParsesMeminfo)
{
    const struct {
        const char *text;
        std::uint64_t bytes;
    } cases[] = {
        {"MemTotal:       24576000 kB\nMemFree:  100 kB\nMemAvailable:   24308880 kB\n",
         24308880ull * 1024},
        {"MemAvailable: 4194304 kB", 4194304ull * 1024},
        {"MemAvailable:\t12 kB\nMemAvailable: 99 kB\n", 12 * 1024},
        {"MemFree: 100 kB\n", 0},
        {"XMemAvailable: 5 kB\n", 0},
        {"MemAvailable: kB\n", 0},
        {"MemAvailable: 999999999999999999999999 kB\n", UINT64_MAX},
        {"MemAvailable: 18014398509481984 kB\n", UINT64_MAX},
        {"", 0},
        {"\xff\x00garbage", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseMemAvailable(c.text), c.bytes) << c.text;
}

class TestFigures : public ::testing::Test
{
protected:
    void TearDown() override { SetSystemFiguresForTest({}); }
};

TEST_F(TestFigures, ReplaceEveryFigureWhileActive)
{
    SystemFiguresForTest figures;
    figures.active = true;
    figures.winFlags = WF_PMODE | WF_STANDARD;
    figures.version = 0x0003;
    // USER and GDI get different values, so an answer taken from the wrong heap shows up.
    figures.userHeap = MAKELONG(100, 0xFFFF);
    figures.gdiHeap = MAKELONG(200, 0xFFFF);
    figures.freeResources = 0; // out of resources is a figure too
    figures.freeSpace = std::uint64_t(6) << 30;
    SetSystemFiguresForTest(figures);

    EXPECT_EQ(GetWinFlags(), WF_PMODE | WF_STANDARD);
    EXPECT_EQ(GetVersion(), 0x0003u);
    EXPECT_EQ(GetHeapSpaces(GetModuleHandle("USER")), MAKELONG(100, 0xFFFF));
    EXPECT_EQ(GetHeapSpaces(GetModuleHandle("GDI")), MAKELONG(200, 0xFFFF));
    EXPECT_EQ(GetHeapSpaces(0), 0u);
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 0u);
    EXPECT_EQ(GetFreeSpace(0), std::uint64_t(6) << 30);

    // Default figures switch the replacement off, and the built-in answers return.
    SetSystemFiguresForTest({});
    EXPECT_EQ(GetWinFlags(), WF_PMODE | WF_CPU386 | WF_ENHANCED);
    EXPECT_EQ(GetVersion(), 0x0A03u);
}

} // namespace
