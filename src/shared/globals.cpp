/*
 * Holds the settings and player state the program shares, with the helpers for text, paths, volume
 * and message boxes built around them. Questions about a file's or the current type go to the
 * audio type table and compare the address that comes back. Message boxes pass through ShowBox,
 * which a count of living TNoBoxes objects can silence.
 */
#include "shared/globals.h"

#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

char FileFilter[FileFilterSize] = "*.WAV"; // the Wave type's, until SetUp reads the settings
char SavedPath[PATHBUFSIZE] = "";
char PlayListFile[PATHBUFSIZE] = "";
bool PlayingList = false;

DWORD LastMciError = 0;
char MciReply[MciReplySize] = "";

void CopyText(char *dst, std::size_t size, const char *src)
{
    if (!dst || size == 0)
        return;
    if (!src)
        src = "";
    // strnlen reads no further than what fits, and memmove allows src to lie within dst.
    const std::size_t n = strnlen(src, size - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

void SplitPath(const char *path, char *dir, std::size_t dirSize, char *name, std::size_t nameSize,
               char *ext, std::size_t extSize)
{
    if (!path)
        path = "";
    const char *slash = std::strrchr(path, '/');
    const char *namePart = slash ? slash + 1 : path;
    // Searching the name part alone keeps a dot in a directory out of it: "/a.b/c" has no
    // extension, while "/m/a.tar.gz" splits into "/m/", "a.tar" and ".gz".
    const char *dot = std::strrchr(namePart, '.');
    const char *nameEnd = dot ? dot : namePart + std::strlen(namePart);
    if (dir) {
        const std::size_t n = static_cast<std::size_t>(namePart - path);
        if (dirSize > 0) {
            const std::size_t m = n < dirSize - 1 ? n : dirSize - 1;
            std::memcpy(dir, path, m);
            dir[m] = '\0';
        }
    }
    if (name && nameSize > 0) {
        const std::size_t n = static_cast<std::size_t>(nameEnd - namePart);
        const std::size_t m = n < nameSize - 1 ? n : nameSize - 1;
        std::memcpy(name, namePart, m);
        name[m] = '\0';
    }
    if (ext)
        CopyText(ext, extSize, dot ? dot : "");
}

std::string JoinPath(const std::string &dir, const char *name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

void PathExtension(const char *path, char (&ext)[PATHBUFSIZE])
{
    SplitPath(path, nullptr, 0, nullptr, 0, ext, sizeof ext);
}

void SetVolumePercent(int percent)
{
    // Rounds down: 50 percent gives 32767, set alike in both channels' words.
    const DWORD level = static_cast<WORD>(std::clamp(percent, 0, 100) * 0xFFFF / 100);
    waveOutSetVolume(0, MAKELONG(level, level));
}

int KeptVolumePercent()
{
    char text[16] = "";
    GetPrivateProfileString(IniSection, VolumeKey, "", text, sizeof text, IniFile);
    const long percent = WholeNumber(text);
    return percent >= 1 && percent <= 100 ? static_cast<int>(percent) : 100;
}

int VolumePercent()
{
    // Reads as 100 percent if the call leaves it unwritten.
    DWORD volume = 0xFFFFFFFF;
    waveOutGetVolume(0, &volume);
    // Adding half the divisor rounds to the nearest percent, so 32767 comes back as 50; plain
    // division would give 49.
    return static_cast<int>((LOWORD(volume) * 100 + 0x7FFF) / 0xFFFF);
}

bool IsWaveName(const char *path)
{
    return AudioTypeOfFile(path) == &WaveType;
}

bool IsMidiName(const char *path)
{
    return AudioTypeOfFile(path) == &MidiType;
}

bool IsWaveType()
{
    return CurrentAudioType() == &WaveType;
}
bool IsMidiType()
{
    return CurrentAudioType() == &MidiType;
}
bool IsCdType()
{
    return CurrentAudioType() == &CdType;
}
PlayedAs HowCurrentTypePlays()
{
    return HowItPlays(CurrentAudioType());
}

bool SameText(const char *a, const char *b)
{
    return lstrcmpi(a ? a : "", b ? b : "") == 0;
}

long WholeNumber(const char *text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    // Asking for a digit first refuses the signs strtol would take, so "-5" counts as 0.
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return 0;
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // Text left after the number voids it: "50 " is 50, "50%" is 0.
    return *end == '\0' ? n : 0;
}

namespace
{

// A count, not a flag, so that an inner TNoBoxes ending does not lift an outer one.
int boxesHeld = 0;

} // namespace

TNoBoxes::TNoBoxes()
{
    ++boxesHeld;
}

TNoBoxes::~TNoBoxes()
{
    --boxesHeld;
}

bool TNoBoxes::Active()
{
    return boxesHeld > 0;
}

int ShowBox(HWND owner, const char *text, const char *caption, UINT style)
{
    if (TNoBoxes::Active())
        return IDCANCEL;
    return MessageBox(owner, text, caption, style);
}

int BeepMessage(HWND owner, const char *text, const char *caption, UINT style)
{
    // Tested here as well as in ShowBox, because the beep comes before the box.
    if (TNoBoxes::Active())
        return IDCANCEL;
    MessageBeep(style);
    return ShowBox(owner, text, caption, style);
}
