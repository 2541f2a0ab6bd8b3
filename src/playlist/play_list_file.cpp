#include "playlist/play_list_file.h"

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shared/globals.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int CtrlZ = 0x1A;

// The file's bytes a block at a time: a byte each from stdio would take its
// lock for each.
class BlockReader
{
public:
    explicit BlockReader(std::FILE *file) : file_(file), block_(1 << 16) {}

    // The next byte, or EOF at the end of the file or on a read error.
    int Next()
    {
        if (at_ == end_ && !Refill())
            return EOF;
        return static_cast<unsigned char>(block_[at_++]);
    }

    // Takes the bytes up to the first that ends a line or the data, appending
    // them to entry while it is shorter than room; returns that byte, taken
    // too (EOF at the end of the file or on a read error).
    int TakeLine(std::string &entry, std::size_t room)
    {
        for (;;) {
            if (at_ == end_ && !Refill())
                return EOF;
            const std::size_t from = at_;
            while (at_ < end_ && !EndsLine(block_[at_]))
                ++at_;
            const std::size_t kept = std::min(at_ - from, room - std::min(room, entry.size()));
            entry.append(block_.data() + from, kept);
            if (at_ < end_)
                return static_cast<unsigned char>(block_[at_++]);
        }
    }

    bool Failed() const { return std::ferror(file_) != 0; }

private:
    static bool EndsLine(char c) { return c == '\r' || c == '\n' || c == CtrlZ; }

    bool Refill()
    {
        at_ = 0;
        end_ = std::fread(block_.data(), 1, block_.size(), file_);
        return end_ > 0;
    }

    std::FILE *file_;
    std::vector<char> block_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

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
    PlayListFile[0] = '\0';
    // Translators: a box when a play list's file is gone.
    BeepMessage(owner, N_("Play List File does not exist."), AppCaption, MB_ICONEXCLAMATION);
    return false;
}

bool ReadPlayListFile(const char *fileName, const std::function<void(const char *)> &add)
{
    if (!fileName || !*fileName)
        return false;
    std::FILE *file = std::fopen(fileName, "rb");
    if (!file)
        return false;
    BlockReader reader(file);
    std::string entry;
    int c = reader.Next();
    // The end is tested before each entry, so an empty file is an empty list.
    while (c != EOF && c != CtrlZ) {
        entry.clear();
        if (c != '\r' && c != '\n') {
            entry += static_cast<char>(c);
            c = reader.TakeLine(entry, static_cast<std::size_t>(MAXPATHLEN));
        }
        // A line cut short by a read error is not an entry.
        if (c == EOF && reader.Failed())
            break;
        if (c == '\r') {
            c = reader.Next();
            if (c == '\n')
                c = reader.Next();
        } else if (c == '\n') {
            c = reader.Next();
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
    std::size_t size = 0;
    for (const std::string &entry : entries)
        size += entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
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
