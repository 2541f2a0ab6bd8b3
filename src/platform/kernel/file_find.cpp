/*
 * Lists the entries of the current folder whose names fit a wildcard pattern, told apart as
 * folders and files. FindFiles puts each name through the hidden test and MatchesFilePattern
 * first, and asks for a stat only where the directory entry does not tell enough.
 * MatchesFilePattern touches no disk and can be used on any name by itself. Matches are appended
 * to the caller's vector, which is not cleared.
 */
#include "platform/kernel/file_find.h"

#include "platform/kernel/file_util.h"
#include "platform/kernel/text.h"

#include <cstddef>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kernel
{

namespace
{

// Length of the UTF-8 character at text[i] (1 for a stray byte).
std::size_t CharLength(std::string_view text, std::size_t i)
{
    std::size_t n = 1;
    // Bytes of the form 10xxxxxx continue a character, so "é" (C3 A9) gives 2.
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// '*' and '?' over bytes, backtracking only to the last star: linear enough
// for any pattern a user can type.
bool GlobMatch(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0, p = 0;
    // The last star's place in the pattern, and where in the name the text after it is being
    // tried.
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += CharLength(name, n);
            ++p;
        } else if (p < pattern.size() && FoldAscii(static_cast<unsigned char>(pattern[p])) ==
                                             FoldAscii(static_cast<unsigned char>(name[n]))) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            // The star takes one more character and the rest is tried again. For "*ab" on "aab",
            // "b" fails at the second "a"; starN goes from 0 to 1, and "ab" matches from there.
            p = starP + 1;
            starN += CharLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may stand for nothing, can be left.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern)
{
    if (GlobMatch(name, pattern))
        return true;
    // "README" fails "*.*" for want of a dot, then matches the "*" that is left.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           GlobMatch(name, pattern.substr(0, pattern.size() - 2));
}

bool FindFiles(std::string_view pattern, const FileFindOptions &options,
               std::vector<FoundFile> &found)
{
    if (pattern.find('/') != std::string_view::npos)
        return false;
    DIR *dir = opendir(".");
    if (!dir)
        return false;
    // Belongs to dir: closedir closes it, so it must not be closed separately.
    const int dirFd = dirfd(dir);
    const bool exclusive = options.exclusive;
    const bool wantDirs = options.directories;
    const bool wantHidden = options.hidden;
    const bool wantReadOnly = options.readOnly;

    // No way up from the root, so no "[..]" there.
    bool atRoot = false;
    if (wantDirs) {
        struct stat self, up;
        // The root's ".." is the root itself, hence the same device and inode. If either stat
        // fails, ".." stays in the list.
        atRoot = fstatat(dirFd, ".", &self, 0) == 0 && fstatat(dirFd, "..", &up, 0) == 0 &&
                 self.st_dev == up.st_dev && self.st_ino == up.st_ino;
    }

    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        const bool dotDot = std::strcmp(name, "..") == 0;
        if (std::strcmp(name, ".") == 0 || (dotDot && atRoot) ||
            (name[0] == '.' && !dotDot && !wantHidden))
            continue;
        // Folders must match too: "*.txt" leaves out "..", while "*.*" takes it.
        if (!MatchesFilePattern(name, pattern))
            continue;
        bool isFile = entry->d_type == DT_REG;
        bool isDir = entry->d_type == DT_DIR;
        // May stay false for a read-only file that got no stat; it is read only when exclusive and
        // wantReadOnly are both set, and then the stat is made.
        bool readOnly = false;
        // Links and file systems without d_type need a stat; so does the
        // read-only test.  A broken link fails the stat and is left out.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN ||
            (isFile && exclusive && wantReadOnly)) {
            struct stat st;
            if (fstatat(dirFd, name, &st, 0) != 0)
                continue;
            isFile = S_ISREG(st.st_mode);
            isDir = S_ISDIR(st.st_mode);
            readOnly = IsReadOnlyMode(st.st_mode);
        }
        // Devices, sockets and FIFOs are neither kind and drop out here.
        if (isDir) {
            if (wantDirs)
                found.push_back({name, true});
        } else if (isFile) {
            // One attribute is enough: with both asked for, a writable ".profile" is listed.
            // Folders are not held to exclusive.
            if (!exclusive || (wantReadOnly && readOnly) || (wantHidden && name[0] == '.'))
                found.push_back({name, false});
        }
    }
    closedir(dir);
    return true;
}

} // namespace kernel
