// Any bytes as a .LST play list: what the reader gives back must be what a
// saved list holds, so saving it again and reading gives the same entries.
#include "app/globals.h"
#include "playlist/play_list_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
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

std::string listPath;

void RemoveList()
{
    if (listPath.empty())
        return;
    unlink(listPath.c_str());
    rmdir(listPath.substr(0, listPath.rfind('/')).c_str());
}

void PutFile(const std::string &bytes)
{
    std::FILE *file = std::fopen(listPath.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
}

std::vector<std::string> Entries()
{
    std::vector<std::string> entries;
    if (!ReadPlayListFile(listPath.c_str(), [&](const char *e) { entries.emplace_back(e); }))
        std::abort();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz-play-list-XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    listPath = std::string(dir) + "/LIST.LST";
    std::atexit(RemoveList);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    PutFile(std::string(reinterpret_cast<const char *>(data), size));
    const std::vector<std::string> entries = Entries();
    for (const std::string &entry : entries)
        if (entry.size() > std::size_t(MAXPATHLEN) ||
            entry.find_first_of("\r\n\x1A") != std::string::npos)
            __builtin_trap();
    PutFile(PlayListBytes(entries));
    if (Entries() != entries)
        __builtin_trap();
    return 0;
}
