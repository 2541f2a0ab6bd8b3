// The program's shared globals and helpers.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

class TWindowsObject;

// Control ids of the main window
constexpr int IdDirLabel = 100;
constexpr int IdFileList = 101;
constexpr int IdChangeDir = 102;
constexpr int IdPlay = 103;
constexpr int IdAutoPlay = 104;
constexpr int IdCountLabel = 105;
constexpr int IdDeleteFile = 106;
constexpr int IdRecorder = 107;
constexpr int IdStop = 108;
constexpr int IdHiddenList = 200;

// Menu commands
constexpr int CmShow = 201;
constexpr int CmChooseRecorder = 202;
constexpr int CmLoop = 203;
constexpr int CmRandom = 204;
constexpr int CmAutoStart = 205;
constexpr int CmWave = 301;
constexpr int CmMidi = 302;
constexpr int CmCd = 303;
constexpr int CmPlayList = 401;
constexpr int CmHelpContents = 911;
constexpr int CmAbout = 999;

// The settings file and its section
constexpr const char *IniFile = "SONABAR.INI";
constexpr const char *IniSection = "Sonabar";
constexpr const char *AppCaption = "Sonabar";
constexpr const char *HelpFile = "Sonabar.HLP";

// Text buffers.  Paths and file names are sized for the longest path.
constexpr std::size_t FileFilterSize = 6;
constexpr std::size_t MciReplySize = PATHBUFSIZE + 512;

extern char FileFilter[FileFilterSize];
extern char SavedPath[PATHBUFSIZE];
extern char PlayListFile[PATHBUFSIZE];
extern bool PlayingList;

// Shared player state
extern DWORD LastMciError;
extern DWORD CdDeviceId;
extern char MciReply[MciReplySize];
extern bool MidiChainActive;
extern LONG MidiChainIndex;
extern bool CdChainActive;
extern LONG CdChainIndex;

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
// The extension of a path, as SplitPath finds it.
void PathExtension(const char *path, char (&ext)[PATHBUFSIZE]);
// The sound type of a file, told by its extension alone.
bool IsWaveName(const char *path);
bool IsMidiName(const char *path); // ".MID" or ".RMI"
// True when two texts are equal without regard to case.
bool SameText(const char *a, const char *b);

// User-interface helpers
void ShowHourglass();
void ToggleMenuCheck(WORD menu, UINT command);
bool IsMenuChecked(WORD menu, UINT command);
int BeepMessage(HWND owner, const char *text, const char *caption, UINT style);
