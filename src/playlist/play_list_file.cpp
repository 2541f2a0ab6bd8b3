/*
 * Reads and writes play list files and checks that the one named by PlayListFile is there. The
 * writer escapes nothing, so entries have to pass PlayListCanHold beforehand to be read back
 * unchanged.
 */
#include "playlist/play_list_file.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shared/globals.h"

#include <cstdio>

namespace
{

constexpr int CtrlZ = 0x1A;

} // namespace

bool PlayListExists(const char *fileName)
{
    return IsReadableFile(fileName);
}

bool FindPlayList(HWND owner)
{
    if (PlayListExists(PlayListFile))
        return true;
    PlayingList = false;
    // Emptied before the box opens, so nothing that runs meanwhile finds the missing name.
    PlayListFile[0] = '\0';
    BeepMessage(owner, "Play List File does not exist.", AppCaption, MB_ICONEXCLAMATION);
    return false;
}

bool ReadPlayListFile(const char *fileName, const std::function<void(const char *)> &add)
{
    if (!fileName || !*fileName)
        return false;
    std::FILE *file = std::fopen(fileName, "rb");
    if (!file)
        return false;
    std::string entry;
    // From here on c holds the first byte not yet used. "a", CR LF, CR LF, "b" gives "a", an empty
    // entry and "b"; a line end at the very end adds no entry.
    int c = std::fgetc(file);
    // The end is tested before each entry, so an empty file is an empty list.
    while (c != EOF && c != CtrlZ) {
        entry.clear();
        while (c != EOF && c != CtrlZ && c != '\r' && c != '\n') {
            // Bytes beyond the limit are still read, or the rest of a long line would become an
            // entry of its own.
            if (entry.size() < static_cast<std::size_t>(MAXPATHLEN))
                entry += static_cast<char>(c);
            c = std::fgetc(file);
        }
        // A line cut short by a read error is not an entry.
        if (c == EOF && std::ferror(file))
            break;
        if (c == '\r') {
            c = std::fgetc(file);
            if (c == '\n')
                c = std::fgetc(file);
        } else if (c == '\n') {
            c = std::fgetc(file);
        }
        add(entry.c_str());
    }
    std::fclose(file);
    return true;
}

bool PlayListCanHold(const char *entry)
{
    for (const char *p = entry; *p; ++p)
        if (*p == '\r' || *p == '\n' || *p == CtrlZ)
            return false;
    return true;
}

std::string PlayListBytes(const std::vector<std::string> &entries)
{
    std::string bytes;
    for (const std::string &entry : entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

bool WritePlayListFile(const char *fileName, const std::vector<std::string> &entries)
{
    return ReplaceFileBytes(fileName, PlayListBytes(entries));
}
