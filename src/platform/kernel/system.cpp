// System figures: the old resource and memory questions answered from what
// limits this process today (open files, available memory).
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/kernel_internal.h"

#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace
{

// Answers each system question from the test's figures while they are active, and otherwise from
// the machine or a fixed constant. ActiveTestFigures hands the getters a copy taken under the
// lock. Free resources are the share of the open-file limit still unused, which GetHeapSpaces
// rescales to a word; free space is parsed from /proc/meminfo. GetModuleHandle gives out the two
// handles GetHeapSpaces accepts, with 0 for an unknown module.
constexpr HANDLE kUserModule = 1;
constexpr HANDLE kGdiModule = 2;

struct TestFigures {
    std::mutex mutex;
    SystemFiguresForTest figures;
};

TestFigures &TheTestFigures()
{
    static TestFigures testFigures;
    return testFigures;
}

// The test's figures, or nothing when the machine's are wanted.
std::optional<SystemFiguresForTest> ActiveTestFigures()
{
    TestFigures &testFigures = TheTestFigures();
    std::lock_guard<std::mutex> lock(testFigures.mutex);
    if (!testFigures.figures.active)
        return std::nullopt;
    return testFigures.figures;
}

// Open descriptors of this process, the one used for counting left out;
// -1 when they cannot be counted.
long CountOpenFiles(const rlimit &limit)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        // Not even one more descriptor: every one is in use.
        return errno == EMFILE ? static_cast<long>(limit.rlim_cur) : -1;
    long count = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    // The folder's own descriptor is listed too: with 0, 1 and 2 open the loop counts 4 and this
    // returns 3.
    return count > 0 ? count - 1 : 0;
}

// Percentage of the soft descriptor limit still free, rounded down; 100 when the limit is
// unlimited, zero or unreadable, or the count fails.
UINT RealFreeResources()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur == 0)
        return 100;
    const long open = CountOpenFiles(limit);
    if (open < 0)
        return 100;
    const auto used = static_cast<rlim_t>(open);
    // rlim_t is unsigned, so without this check a count above the limit would wrap in the
    // subtraction below.
    if (used >= limit.rlim_cur)
        return 0;
    // With a limit of 1024 and 256 open, 768 * 100 / 1024 gives 75.
    return static_cast<UINT>((limit.rlim_cur - used) * 100 / limit.rlim_cur);
}

} // namespace

namespace kernel
{

// Returns bytes, or 0 when the label is missing or no digit follows it; a figure too large for 64
// bits saturates at the maximum.
std::uint64_t ParseMemAvailable(std::string_view meminfo)
{
    constexpr std::string_view label = "MemAvailable:";
    std::size_t pos = 0;
    while (pos < meminfo.size()) {
        std::size_t end = meminfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, label.size()) != label)
            continue;
        line = TrimBlanks(line.substr(label.size()));
        std::uint64_t kib = 0;
        std::size_t i = 0;
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            const auto digit = static_cast<std::uint64_t>(line[i] - '0');
            // Tested before multiplying, so the product cannot wrap; once at kMax, kib stays there
            // for the remaining digits.
            kib = kib > (kMax - digit) / 10 ? kMax : kib * 10 + digit;
        }
        if (i == 0)
            return 0;
        // The kernel writes "kB" and means KiB.
        return kib > kMax / 1024 ? kMax : kib * 1024;
    }
    return 0;
}

} // namespace kernel

DWORD GetWinFlags()
{
    if (const auto test = ActiveTestFigures())
        return test->winFlags;
    return WF_PMODE | WF_CPU386 | WF_ENHANCED;
}

DWORD GetVersion()
{
    if (const auto test = ActiveTestFigures())
        return test->version;
    return 0x0A03;
}

HANDLE GetModuleHandle(LPCSTR moduleName)
{
    if (!moduleName)
        return 0;
    if (kernel::EqualsNoCase(moduleName, "USER"))
        return kUserModule;
    if (kernel::EqualsNoCase(moduleName, "GDI"))
        return kGdiModule;
    return 0;
}

DWORD GetHeapSpaces(HANDLE module)
{
    // Checked before the test's figures, so other handles get 0 even in a test.
    if (module != kUserModule && module != kGdiModule)
        return 0;
    if (const auto test = ActiveTestFigures())
        return module == kUserModule ? test->userHeap : test->gdiHeap;
    // Scales 0 to 100 percent onto 0 to 0xFFFF: 50 gives 32767. This becomes the low word, under a
    // high word of 0xFFFF.
    const auto free = static_cast<WORD>(RealFreeResources() * 0xFFFFu / 100u);
    return MAKELONG(free, 0xFFFF);
}

UINT GetFreeSystemResources(UINT)
{
    if (const auto test = ActiveTestFigures())
        return test->freeResources;
    return RealFreeResources();
}

std::uint64_t GetFreeSpace(UINT)
{
    if (const auto test = ActiveTestFigures())
        return test->freeSpace;
    std::ifstream in("/proc/meminfo");
    std::ostringstream text;
    text << in.rdbuf();
    // If the file cannot be opened the text stays empty, and the answer is 0.
    return kernel::ParseMemAvailable(text.str());
}

void SetSystemFiguresForTest(const SystemFiguresForTest &figures)
{
    TestFigures &testFigures = TheTestFigures();
    std::lock_guard<std::mutex> lock(testFigures.mutex);
    // Replaces the whole set; passing a default-built one, with active false, brings the machine's
    // figures back.
    testFigures.figures = figures;
}
