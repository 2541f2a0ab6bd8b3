// The program's shared globals and helpers.
#pragma once

#include "platform/wintypes.h"
#include "shared/audio_types.h"

#include <cstddef>
#include <string>

class TWindowsObject;

// The settings file, its section and its keys
constexpr const char *IniFile = "SONABAR.INI";
constexpr const char *IniSection = "Sonabar";
constexpr const char *PathKey = "Path";
constexpr const char *FileFilterKey = "File Filter";
constexpr const char *ShowKey = "SHOW";
constexpr const char *LoopKey = "LOOP";
constexpr const char *RandomKey = "Random";
constexpr const char *AutoStartKey = "Auto Start";
constexpr const char *PlayingListKey = "Playing List";
constexpr const char *PlayListKey = "Play List";
constexpr const char *RecorderKey = "RECORDER";
constexpr const char *VolumeKey = "Volume"; // the output's volume in percent
constexpr const char *AppCaption = "Sonabar";
// The main window's class name, by which a later copy finds it.
constexpr const char *MainWindowClass = "Sonabar";
constexpr const char *HelpFile = "Sonabar.HLP";

// The song on the sequencer, as the MCI commands of every room name it.
constexpr const char *CloseSongCommand = "Close Song";
constexpr const char *StopSongCommand = "Stop Song";
// The song plays from its start, its end notified later, or before the
// command returns.
constexpr const char *PlayNotifyCommand = "play song notify";
constexpr const char *PlayWaitCommand = "play song wait";

// What playing a file by its kind came to: Nothing when its type plays no
// files, or it has none.
enum class FilePlay { Nothing, SoundPlays, SoundFailed, SongPlays, SongFailed };

// Texts of the boxes the rooms share.
// Translators: a box when a sound cannot play.
constexpr const char *CannotPlayText = N_("Cannot play this file.");
// Translators: a box of Play and Delete File with no file selected.
constexpr const char *NoFileSelectedText = N_("No file selected.");
// Translators: the caption of the boxes of Delete File and Clear List.
constexpr const char *ConfirmationCaption = N_("Confirmation");

// Text buffers.  Paths and file names are sized for the longest path.
constexpr std::size_t FileFilterSize = 6;
constexpr std::size_t MciReplySize = PATHBUFSIZE + 512;

extern char FileFilter[FileFilterSize];
extern char SavedPath[PATHBUFSIZE];
extern char PlayListFile[PATHBUFSIZE];
extern bool PlayingList;

// Shared player state
extern DWORD LastMciError;
extern char MciReply[MciReplySize];

// The current audio type, from FileFilter (the table is audio_types.h).
bool IsWaveType();
bool IsMidiType();
bool IsCdType();
// How the current type's entries play: HowItPlays of CurrentAudioType.
PlayedAs HowCurrentTypePlays();

// Copies src into a buffer of size bytes, cut to size - 1 characters.
void CopyText(char *dst, std::size_t size, const char *src);
template <std::size_t N> void CopyText(char (&dst)[N], const char *src)
{
    CopyText(dst, N, src);
}

// Takes a path apart: the name part begins after the last "/"; the extension
// runs from the last "." of the name part.  Any of the outputs may be null.
void SplitPath(const char *path, char *dir, std::size_t dirSize, char *name, std::size_t nameSize,
               char *ext, std::size_t extSize);
// The directory and a name with a single separator, also at the root.
std::string JoinPath(const std::string &dir, const char *name);
// The extension of a path, as SplitPath finds it.
void PathExtension(const char *path, char (&ext)[PATHBUFSIZE]);
// The sound output's master volume, 0 to 100.
void SetVolumePercent(int percent);
int VolumePercent();
// The volume the settings keep: a whole number from 1 to 100; anything else,
// or none, is 100, so no start is ever silent by a setting.
int KeptVolumePercent();

// The sound type of a file, told by its extension alone.
bool IsWaveName(const char *path);
bool IsMidiName(const char *path);
// True when two texts are equal without regard to case.
bool SameText(const char *a, const char *b);
// A whole decimal number, blanks around it allowed; anything else counts as 0.
long WholeNumber(const char *text);

// User-interface helpers.  These are for windows only (window_helpers.cpp);
// the boxes a run without a window shows too.
// The string table's text of this number (resources/ids.h), in the user's
// language.
std::string LoadText(UINT id);
// The string table's format text of this number with printf's conversions
// filled in, whatever its length.
std::string FormatLoaded(UINT id, ...);
void ShowHourglass();
// Lists the current directory's ordinary files of FileFilter into a list box,
// and those of the patterns its audio type adds.
void ListFilesOfType(HWND listBox);
void ToggleMenuCheck(WORD menu, UINT command);
bool IsMenuChecked(WORD menu, UINT command);
int BeepMessage(HWND owner, const char *text, const char *caption, UINT style);
// A box as MessageBox shows it.
int ShowBox(HWND owner, const char *text, const char *caption, UINT style);
// While one lives the program shows no box and sounds no beep: BeepMessage
// and ShowBox answer IDCANCEL at once.  What the desktop's media controls
// ask is done under one: a call that cannot act does nothing.
class TNoBoxes
{
public:
    TNoBoxes();
    ~TNoBoxes();
    TNoBoxes(const TNoBoxes &) = delete;
    TNoBoxes &operator=(const TNoBoxes &) = delete;
    static bool Active();
};
