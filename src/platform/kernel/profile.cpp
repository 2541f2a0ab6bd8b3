// Private settings files: our own reader and a writer that changes only the
// lines it must, through a temporary file and a rename.
#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/testing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kernel
{

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace kernel

namespace
{

using namespace kernel;

// A settings file beyond this is taken for damaged: reads give the defaults
// and writes are refused, so it is never loaded whole nor cut.
constexpr std::size_t kMaxProfileBytes = std::size_t(64) << 20;

enum class ReadResult { Ok, Absent, Failed };

ReadResult ReadProfileBytes(const std::string &path, std::string &bytes, struct stat *info)
{
    switch (ReadRegularFile(path, kMaxProfileBytes, bytes, info)) {
    case FileRead::Ok:
        return ReadResult::Ok;
    case FileRead::Absent:
        return ReadResult::Absent;
    default:
        return ReadResult::Failed;
    }
}

// --- The kept copy ----------------------------------------------------------

// A start reads a dozen keys of one file: its bytes are kept and each read
// costs one stat, not an open and a read.  A kept copy is used while the
// file's identity, size and times are what they were when it was read, and
// only when its last change came clearly before that read: timestamps move in
// ticks, so an edit made within the tick of a read would leave them as they
// were.  Our own writes drop every kept copy.
constexpr long long kTimestampTickNs = 2'000'000'000; // the coarsest, FAT's 2 s
constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxKeptFiles = 4;

std::atomic<unsigned> profileFileReads{0};

struct KeptProfile {
    std::string path;
    struct stat info {
    };
    std::shared_ptr<const std::string> bytes;
};

struct ProfileCache {
    std::mutex mutex;
    std::vector<KeptProfile> files; // the latest read first
};

ProfileCache &Kept()
{
    static ProfileCache cache;
    return cache;
}

long long Nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool SameFileState(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) &&
           Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

// Whether a read at readAt can be kept: the file's content last changed more
// than a tick before it.  (A change of its status alone, which moves only the
// change time, leaves the content as it was read.)
bool ChangedClearlyBefore(const struct stat &info, const timespec &readAt)
{
    return Nanoseconds(readAt) - Nanoseconds(info.st_mtim) > kTimestampTickNs;
}

void ForgetKeptProfiles()
{
    ProfileCache &cache = Kept();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.files.clear();
}

// The file's bytes for a read, or null when it cannot be read (absent,
// damaged, not a regular file): from the kept copy when the file is as it was.
std::shared_ptr<const std::string> ProfileBytesForRead(const std::string &path)
{
    ProfileCache &cache = Kept();
    struct stat now {
    };
    const bool stated = stat(path.c_str(), &now) == 0;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto kept = cache.files.begin(); kept != cache.files.end(); ++kept) {
            if (kept->path != path)
                continue;
            if (stated && SameFileState(kept->info, now))
                return kept->bytes;
            cache.files.erase(kept);
            break;
        }
    }
    if (!stated && errno == ENOENT)
        return nullptr;
    auto bytes = std::make_shared<std::string>();
    struct stat info {
    };
    profileFileReads.fetch_add(1, std::memory_order_relaxed);
    if (ReadProfileBytes(path, *bytes, &info) != ReadResult::Ok)
        return nullptr;
    timespec readAt{};
    clock_gettime(CLOCK_REALTIME, &readAt);
    if (bytes->size() <= kMaxKeptBytes && ChangedClearlyBefore(info, readAt)) {
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.files.insert(cache.files.begin(), KeptProfile{path, info, bytes});
        if (cache.files.size() > kMaxKeptFiles)
            cache.files.pop_back();
    }
    return bytes;
}

// --- Reading -----------------------------------------------------------------

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    std::size_t begin = 0;   // first byte of the line
    std::size_t end = 0;     // end of its text, before the line end
    std::size_t next = 0;    // first byte of the next line
    bool hasNewline = false; // false only for a last line without one
    LineKind kind = LineKind::Other;
    std::string_view name;      // section or key, trimmed
    std::string_view value;     // trimmed
    std::size_t valueBegin = 0; // where a key's value starts, after its blanks
};

// Reads the line starting at pos (pos < bytes.size()).
Line LineAt(std::string_view bytes, std::size_t pos)
{
    Line line;
    line.begin = pos;
    const std::size_t newline = bytes.find('\n', pos);
    line.hasNewline = newline != std::string_view::npos;
    line.end = line.hasNewline ? newline : bytes.size();
    line.next = line.hasNewline ? newline + 1 : bytes.size();
    if (line.end > pos && bytes[line.end - 1] == '\r')
        --line.end;

    const std::string_view text = bytes.substr(pos, line.end - pos);
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
    } else if (trimmed.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = TrimBlanks(trimmed.substr(1, close - 1));
        }
    } else if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = TrimBlanks(text.substr(0, eq));
        std::size_t valueBegin = eq + 1;
        while (valueBegin < text.size() && IsSpaceOrTab(text[valueBegin]))
            ++valueBegin;
        line.valueBegin = pos + valueBegin;
        line.value = TrimBlanks(text.substr(valueBegin));
    }
    return line;
}

// Calls visit(line) for every line until it returns false.
template <typename Visit> void ForEachLine(std::string_view bytes, Visit visit)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Line line = LineAt(bytes, pos);
        if (!visit(line))
            return;
        pos = line.next;
    }
}

// Calls visit(line) for each line inside the first section named `section`,
// header excluded; returns the header, or nothing when there is none.
template <typename Visit>
std::optional<Line> ForEachLineOfSection(std::string_view bytes, std::string_view section,
                                         Visit visit)
{
    std::optional<Line> header;
    ForEachLine(bytes, [&](const Line &line) {
        if (line.kind == LineKind::Section) {
            if (header)
                return false;
            if (EqualsNoCase(line.name, section))
                header = line;
            return true;
        }
        if (header)
            visit(line);
        return true;
    });
    return header;
}

std::optional<Line> FindKey(std::string_view bytes, std::string_view section, std::string_view key)
{
    std::optional<Line> found;
    ForEachLineOfSection(bytes, section, [&](const Line &line) {
        if (!found && line.kind == LineKind::Key && EqualsNoCase(line.name, key))
            found = line;
    });
    return found;
}

// Section names (null section) or the key names of the first such section,
// each followed by a NUL; names no read could reach are left out: an empty
// one, a later copy, and one holding a NUL, which a caller would take for
// two other names.
std::string ListNames(std::string_view bytes, LPCSTR section)
{
    std::vector<std::string_view> names;
    auto add = [&](std::string_view name) {
        if (name.empty() || name.find('\0') != name.npos)
            return;
        for (std::string_view seen : names)
            if (EqualsNoCase(seen, name))
                return;
        names.push_back(name);
    };
    if (section) {
        ForEachLineOfSection(bytes, TrimBlanks(section), [&](const Line &line) {
            if (line.kind == LineKind::Key)
                add(line.name);
        });
    } else {
        ForEachLine(bytes, [&](const Line &line) {
            if (line.kind == LineKind::Section)
                add(line.name);
            return true;
        });
    }
    std::string list;
    for (std::string_view name : names) {
        list.append(name);
        list.push_back('\0');
    }
    return list;
}

int CopyText(std::string_view text, LPSTR buffer, int size)
{
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // memmove: callers may pass their buffer as the default.
    std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// A list ends with an extra NUL; a list cut short still ends with two.
int CopyList(const std::string &list, LPSTR buffer, int size)
{
    const std::size_t room = static_cast<std::size_t>(size);
    if (list.size() + 1 <= room) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<int>(list.size());
    }
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return static_cast<int>(room - 2);
}

// The value of section/key in the file, or nothing when any part is absent.
std::optional<std::string> ReadValue(LPCSTR section, LPCSTR key, LPCSTR fileName)
{
    const std::string path = ProfilePath(fileName);
    const std::shared_ptr<const std::string> bytes =
        path.empty() ? nullptr : ProfileBytesForRead(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<Line> line = FindKey(*bytes, TrimBlanks(section), TrimBlanks(key));
    if (!line)
        return std::nullopt;
    return std::string(line->value);
}

// --- Writing -------------------------------------------------------------

struct Edit {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
};

// Edits are in file order and do not overlap.
std::string ApplyEdits(std::string_view bytes, const std::vector<Edit> &edits)
{
    std::string out;
    out.reserve(bytes.size() + 256);
    std::size_t pos = 0;
    for (const Edit &edit : edits) {
        out.append(bytes.substr(pos, edit.from - pos));
        out.append(edit.text);
        pos = edit.to;
    }
    out.append(bytes.substr(pos));
    return out;
}

// The file's own line end: that of its first line, LF when it has none.
std::string LineEndOf(std::string_view bytes)
{
    const std::size_t newline = bytes.find('\n');
    if (newline != std::string_view::npos && newline > 0 && bytes[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

// Text placed right after `line`; a last line without a line end gets one,
// after every byte it has: one that ends in a CR gets only the LF, as the
// reader took that CR for the line's end already.
Edit InsertAfter(const Line &line, const std::string &text, const std::string &eol)
{
    if (line.hasNewline)
        return {line.next, line.next, text};
    return {line.next, line.next, (line.end < line.next ? "\n" : eol) + text};
}

std::vector<Edit> SetKeyEdits(std::string_view bytes, std::string_view section,
                              std::string_view key, std::string_view value)
{
    const std::string eol = LineEndOf(bytes);
    const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
    std::optional<Line> match;
    std::optional<Line> lastKey;
    const std::optional<Line> header = ForEachLineOfSection(bytes, section, [&](const Line &line) {
        if (line.kind != LineKind::Key)
            return;
        lastKey = line;
        if (!match && EqualsNoCase(line.name, key))
            match = line;
    });
    if (match)
        return {{match->valueBegin, match->end, std::string(value)}};
    if (header)
        return {InsertAfter(lastKey ? *lastKey : *header, keyLine, eol)};

    const std::string sectionLines = "[" + std::string(section) + "]" + eol + keyLine;
    std::optional<Line> last;
    ForEachLine(bytes, [&](const Line &line) {
        last = line;
        return true;
    });
    if (!last)
        return {{0, 0, sectionLines}};
    // A blank line sets the new section apart from the last one.
    const std::string gap = last->kind == LineKind::Blank ? "" : eol;
    return {InsertAfter(*last, gap + sectionLines, eol)};
}

std::vector<Edit> DeleteKeyEdits(std::string_view bytes, std::string_view section,
                                 std::string_view key)
{
    // Every copy in the section goes, or a later duplicate would show through.
    std::vector<Edit> edits;
    ForEachLineOfSection(bytes, section, [&](const Line &line) {
        if (line.kind == LineKind::Key && EqualsNoCase(line.name, key))
            edits.push_back({line.begin, line.next, ""});
    });
    return edits;
}

std::vector<Edit> DeleteSectionEdits(std::string_view bytes, std::string_view section)
{
    std::vector<Edit> edits;
    bool inside = false;
    ForEachLine(bytes, [&](const Line &line) {
        if (line.kind == LineKind::Section) {
            inside = EqualsNoCase(line.name, section);
            if (inside)
                edits.push_back({line.begin, line.next, ""});
        } else if (inside) {
            edits.back().to = line.next;
        }
        return true;
    });
    return edits;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != text.npos;
}

// Names and values that would read back as other lines are refused.
bool IsSafeSection(std::string_view section)
{
    return !HasLineBreak(section) && section.find(']') == section.npos;
}

bool IsSafeKey(std::string_view key)
{
    const std::string_view trimmed = TrimBlanks(key);
    return !HasLineBreak(key) && key.find('=') == key.npos &&
           (trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';'));
}

// A symlinked settings file stays a symlink: the file it names is rewritten.
std::string WriteTarget(const std::string &path)
{
    struct stat st {
    };
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// One writer at a time in this process, so two threads' edits both land.
std::mutex &WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::string GetWindowsDirectory()
{
    std::string base;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        // Relative XDG paths are to be ignored; HOME, else the user database.
        const char *home = std::getenv("HOME");
        if (home && home[0] == '/') {
            base = home;
        } else if (const passwd *pw = getpwuid(geteuid());
                   pw && pw->pw_dir && pw->pw_dir[0] == '/') {
            base = pw->pw_dir;
        } else {
            return "";
        }
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        base += "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return base + "/sonabar";
}

std::string ProfilePath(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return "";
    if (std::strchr(fileName, '/'))
        return fileName;
    const std::string dir = GetWindowsDirectory();
    if (dir.empty())
        return "";
    return dir + "/" + fileName;
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName)
{
    if (!buffer || size <= 0)
        return 0;
    if (!section || !key) {
        const std::string path = ProfilePath(fileName);
        const std::shared_ptr<const std::string> bytes =
            path.empty() ? nullptr : ProfileBytesForRead(path);
        return CopyList(ListNames(bytes ? *bytes : std::string(), section), buffer, size);
    }
    const std::optional<std::string> value = ReadValue(section, key, fileName);
    if (value)
        return CopyText(*value, buffer, size);
    return CopyText(defaultValue ? defaultValue : "", buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    const std::optional<std::string> value = ReadValue(section, key, fileName);
    if (!value)
        return static_cast<UINT>(defaultValue);
    // Clamped to INT_MAX, so a caller keeping it in an int never sees it negative.
    UINT number = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            break;
        const UINT digit = static_cast<UINT>(c - '0');
        if (number > (INT_MAX - digit) / 10)
            return INT_MAX;
        number = number * 10 + digit;
    }
    return number;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !IsSafeSection(section))
        return FALSE;
    if (key && (!IsSafeKey(key) || (value && HasLineBreak(value))))
        return FALSE;
    const std::string named = ProfilePath(fileName);
    if (named.empty())
        return FALSE;
    const std::string path = WriteTarget(named);

    std::lock_guard<std::mutex> lock(WriteMutex());
    std::string bytes;
    struct stat info {
    };
    const ReadResult read = ReadProfileBytes(path, bytes, &info);
    // A file we could not read is never overwritten: it would be lost.
    if (read == ReadResult::Failed)
        return FALSE;
    const bool existed = read == ReadResult::Ok;

    const std::string_view sectionName = TrimBlanks(section);
    std::vector<Edit> edits;
    if (!key)
        edits = DeleteSectionEdits(bytes, sectionName);
    else if (!value)
        edits = DeleteKeyEdits(bytes, sectionName, TrimBlanks(key));
    else
        edits = SetKeyEdits(bytes, sectionName, TrimBlanks(key), value);
    if (edits.empty())
        return TRUE;
    const std::string updated = ApplyEdits(bytes, edits);
    if (existed && updated == bytes)
        return TRUE;

    const std::string dir = kernel::DirName(path);
    if (!existed && !kernel::MakeDirectories(dir, 0700))
        return FALSE;
    const bool replaced = kernel::ReplaceFile(path, updated, existed ? &info : nullptr);
    ForgetKeptProfiles();
    return replaced ? TRUE : FALSE;
}

unsigned kernel::ProfileFileReadsForTest()
{
    return profileFileReads.load(std::memory_order_relaxed);
}
