// Run-time facilities: the command line, the current folder, random numbers.
#include "platform/kernel/kernel.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace
{

// Keeps the argument words and the random engine in two function-local statics, each built on
// first use and guarded by its own mutex, and wraps the folder calls. SetCommandLine stores the
// words that ParamCount and ParamStr read; until it runs they answer 0 and an empty string. Random
// draws from the engine that Randomize reseeds; without Randomize, mt19937's default seed gives
// the same sequence in every run.
struct CommandLine {
    std::mutex mutex;
    std::vector<std::string> words; // argv as given, program name first
};

CommandLine &TheCommandLine()
{
    static CommandLine commandLine;
    return commandLine;
}

// splitmix64 over one atomic counter: a draw is one atomic add and no lock,
// which matters where a list of 100,000 entries is shuffled a draw at a time.
constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15u;
std::atomic<std::uint64_t> generatorState{kGoldenGamma};

std::uint64_t NextRandom()
{
    std::uint64_t z =
        generatorState.fetch_add(kGoldenGamma, std::memory_order_relaxed) + kGoldenGamma;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

} // namespace

void SetCommandLine(int argc, char **argv)
{
    std::vector<std::string> words;
    // Stops at argc or at the first null pointer, whichever comes first; a null argv leaves the
    // list empty.
    for (int i = 0; argv && i < argc && argv[i]; ++i)
        words.emplace_back(argv[i]);
    CommandLine &commandLine = TheCommandLine();
    std::lock_guard<std::mutex> lock(commandLine.mutex);
    commandLine.words = std::move(words);
}

int ParamCount()
{
    CommandLine &commandLine = TheCommandLine();
    std::lock_guard<std::mutex> lock(commandLine.mutex);
    // The program name is not counted: three words give 2. An empty list must give 0, not -1.
    return commandLine.words.empty() ? 0 : static_cast<int>(commandLine.words.size()) - 1;
}

std::string ParamStr(int i)
{
    CommandLine &commandLine = TheCommandLine();
    std::lock_guard<std::mutex> lock(commandLine.mutex);
    if (i < 0 || static_cast<std::size_t>(i) >= commandLine.words.size())
        return "";
    return commandLine.words[static_cast<std::size_t>(i)];
}

std::string GetCurrentDir()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE)
            return "";
        // ERANGE means the path did not fit, so the buffer doubles (256, 512, 1024) until it does;
        // other errors end the loop.
        buffer.resize(buffer.size() * 2);
    }
}

BOOL SetCurrentDir(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    // "C:" alone chooses a drive; there are none here, so there is nothing to do.
    const char letter = static_cast<char>(path[0] | 0x20);
    if (letter >= 'a' && letter <= 'z' && path[1] == ':' && path[2] == '\0')
        return TRUE;
    return chdir(path) == 0 ? TRUE : FALSE;
}

void Randomize()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const auto micros =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_usec);
    generatorState.store(micros, std::memory_order_relaxed);
}

int Random(int n)
{
    if (n <= 0)
        return 0;
    // Lemire's multiply-and-shift, drawing again in the rare case that would
    // favour some values.
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t product = (NextRandom() >> 32) * range;
    if (static_cast<std::uint32_t>(product) < range) {
        const std::uint32_t threshold = (0u - range) % range;
        while (static_cast<std::uint32_t>(product) < threshold)
            product = (NextRandom() >> 32) * range;
    }
    return static_cast<int>(product >> 32);
}

std::string GetModuleDirectory()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}
