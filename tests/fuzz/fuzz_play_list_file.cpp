// Any bytes as a .LST play list: what the reader gives back must be what a
// saved list holds, so saving it again and reading gives the same entries.
#include "shared/globals.h"
#include "playlist/play_list_file.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The program's state the reader's file links against; the fuzzer never
// looks for a list through it.
char PlayListFile[PATHBUFSIZE];
bool PlayingList;
int BeepMessage(HWND, const char *, const char *, UINT)
{
    return 0;
}

namespace
{

std::vector<std::string> Entries()
{
    std::vector<std::string> entries;
    if (!ReadPlayListFile(fuzz::FilePath().c_str(),
                          [&](const char *e) { entries.emplace_back(e); }))
        std::abort();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::MakeFile("LIST.LST");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::PutFile(data, size);
    const std::vector<std::string> entries = Entries();
    for (const std::string &entry : entries)
        if (entry.size() > std::size_t(MAXPATHLEN) ||
            entry.find_first_of("\r\n\x1A") != std::string::npos)
            __builtin_trap();
    const std::string saved = PlayListBytes(entries);
    fuzz::PutFile(saved.data(), saved.size());
    if (Entries() != entries)
        __builtin_trap();
    return 0;
}
