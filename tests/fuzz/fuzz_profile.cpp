// Any bytes as a settings file: every key reads, and writing or deleting
// one key changes that key alone, byte for byte (NUL bytes too, which no
// listing can show).  The input's first three bytes choose the section, key
// and value written; the rest is the file.
#include "platform/kernel/kernel.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{

// The NUL-separated names GetPrivateProfileString lists.
std::vector<std::string> Names(const char *section, std::size_t room)
{
    std::vector<char> buffer(room);
    const int n = GetPrivateProfileString(section, nullptr, "", buffer.data(), int(room),
                                          fuzz::FilePath().c_str());
    std::vector<std::string> names;
    for (int at = 0; at < n;) {
        const std::string name(buffer.data() + at);
        names.push_back(name);
        at += int(name.size()) + 1;
    }
    return names;
}

std::string Value(const std::string &section, const std::string &key, std::size_t room)
{
    std::vector<char> buffer(room);
    GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer.data(), int(room),
                            fuzz::FilePath().c_str());
    return buffer.data();
}

using Keys = std::map<std::pair<std::string, std::string>, std::string>;

// Every key of the file as the reader sees it; the first of equal names counts.
Keys AllKeys(std::size_t room)
{
    Keys keys;
    for (const std::string &section : Names(nullptr, room))
        for (const std::string &key : Names(section.c_str(), room))
            keys.emplace(std::make_pair(section, key), Value(section, key, room));
    return keys;
}

bool Same(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Traps when a key other than section/key differs between before and after.
void CheckOthersKept(const Keys &before, const Keys &after, const std::string &section,
                     const std::string &key)
{
    for (const auto &[name, value] : before) {
        if (Same(name.first, section) && Same(name.second, key))
            continue;
        const auto it = after.find(name);
        if (it == after.end() || it->second != value)
            __builtin_trap();
    }
}

// Traps unless after is before with one run of bytes within a line put in
// another's place: a value replaced, or lines inserted.
void CheckOneLineChanged(const std::string &before, const std::string &after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    if (before.substr(prefix, before.size() - prefix - suffix).find('\n') != std::string::npos)
        __builtin_trap();
}

std::vector<std::string> Lines(const std::string &bytes)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t newline = bytes.find('\n', at);
        const std::size_t next = newline == std::string::npos ? bytes.size() : newline + 1;
        lines.push_back(bytes.substr(at, next - at));
        at = next;
    }
    return lines;
}

// Traps unless after is before with whole lines taken out.
void CheckOnlyLinesRemoved(const std::string &before, const std::string &after)
{
    const std::vector<std::string> kept = Lines(after);
    std::size_t matched = 0;
    for (const std::string &line : Lines(before))
        if (matched < kept.size() && kept[matched] == line)
            ++matched;
    if (matched != kept.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::MakeFile("FUZZ.INI");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Names of letters, a value of printable bytes without blanks at its ends.
    const std::string section(1 + data[0] % 3, char('a' + data[0] % 26));
    const std::string key(1 + data[1] % 3, char('A' + data[1] % 26));
    const std::string value = "v" + std::string(data[2] % 5, char('!' + data[2] % 94)) + "v";
    fuzz::PutFile(data + 3, size - 3);

    const std::size_t room = 2 * size + 64;
    const Keys before = AllKeys(room);
    const std::string bytesBefore(reinterpret_cast<const char *>(data + 3), size - 3);
    if (WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(),
                                  fuzz::FilePath().c_str())) {
        if (Value(section, key, room) != value)
            __builtin_trap();
        const Keys written = AllKeys(room + value.size() + 16);
        CheckOthersKept(before, written, section, key);
        const std::string bytesWritten = fuzz::GetFile();
        CheckOneLineChanged(bytesBefore, bytesWritten);
        if (WritePrivateProfileString(section.c_str(), key.c_str(), nullptr,
                                      fuzz::FilePath().c_str())) {
            CheckOthersKept(written, AllKeys(room + 16), section, key);
            CheckOnlyLinesRemoved(bytesWritten, fuzz::GetFile());
        }
    }
    return 0;
}
