// Run-time facilities: the command line, the current folder, random numbers.
#include "platform/kernel/kernel.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <random>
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

struct Generator {
    std::mutex mutex;
    std::mt19937 engine;
};

Generator &TheGenerator()
{
    static Generator generator;
    return generator;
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
    Generator &generator = TheGenerator();
    std::lock_guard<std::mutex> lock(generator.mutex);
    // seed_seq keeps 32 bits of each value, so the 64-bit time goes in as two halves.
    std::seed_seq seed{static_cast<std::uint32_t>(micros),
                       static_cast<std::uint32_t>(micros >> 32)};
    generator.engine.seed(seed);
}

int Random(int n)
{
    if (n <= 0)
        return 0;
    Generator &generator = TheGenerator();
    std::lock_guard<std::mutex> lock(generator.mutex);
    // Both bounds are inclusive: Random(6) gives 0 to 5.
    return std::uniform_int_distribution<int>(0, n - 1)(generator.engine);
}

std::string GetModuleDirectory()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}
