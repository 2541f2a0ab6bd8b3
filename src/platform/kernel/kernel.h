// KERNEL: settings files, run-time facilities, system figures, instances,
// starting programs and deleting files.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Private settings files (INI).  A file named without a directory lives in
// the Windows directory.  Sections and keys match without regard to case.

// Copies the value (or the default) into buffer, cut to size - 1 characters;
// returns the number of characters copied.  A null key lists the section's
// keys, a null section the sections: each name ends in a NUL, the list in one
// more.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);
// The value's leading decimal digits, 0 when it begins with none, the default
// when the key or file is absent.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// Creates or replaces the key, keeping every other line.  The file is written
// to a temporary file and renamed over the old one.  A value holding CR or LF
// is refused.  A null value deletes the key, a null key the whole section.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The Windows directory: ${XDG_CONFIG_HOME:-$HOME/.config}/sonabar.
std::string GetWindowsDirectory();
// Full path of a settings file name as the profile calls resolve it.
std::string ProfilePath(LPCSTR fileName);

// ---------------------------------------------------------------------------
// Run-time facilities

// The program's arguments, from argv (a quoted path with blanks is one).
void SetCommandLine(int argc, char **argv);
int ParamCount();
// Argument i (1-based); empty when absent.
std::string ParamStr(int i);
// Current directory, read and changed.  A drive step does nothing here.
std::string GetCurrentDir();
BOOL SetCurrentDir(LPCSTR path);
// Pseudo-random generator: seeded from the time of day; Random(n) in 0..n-1.
void Randomize();
int Random(int n);

// Plain files, as the run time's text files use them.
// True when name is a regular file that can be opened for reading.
bool IsReadableFile(LPCSTR name);
// Replaces the file's bytes: written to a temporary file beside it, flushed
// and renamed over it; an old file keeps its permission bits, a new one gets
// 0666 less the umask, and a link is followed to the file it names.  A file
// the user may not write, or one with no write bit (also for root), is not
// replaced.  False on failure, with errno telling why; the old file is then
// left whole.
bool ReplaceFileBytes(LPCSTR path, std::string_view bytes);

// ---------------------------------------------------------------------------
// Instances

// True when another copy of the program runs for this user (a lock held for
// the life of the process tells).  The first call takes the lock.
bool IsPreviousInstanceRunning();
// Folder only this user can enter (mode 0700): $XDG_RUNTIME_DIR/sonabar,
// else /tmp/sonabar-<uid>.  Where that one is another user's, or others may
// enter it, "run" in the Windows directory stands in.  Empty when neither can
// be made safely.
std::string GetRuntimeDirectory();
HINSTANCE GetInstance();
HINSTANCE GetPrevInstance();

// ---------------------------------------------------------------------------
// System figures

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
DWORD GetWinFlags();
// Low byte the major version, high byte the minor version: 3.10.
DWORD GetVersion();
HANDLE GetModuleHandle(LPCSTR moduleName);
// Low word free bytes of the module's local heap, high word its size.
DWORD GetHeapSpaces(HANDLE module);
constexpr UINT GFSR_SYSTEMRESOURCES = 0;
constexpr UINT GFSR_GDIRESOURCES = 1;
constexpr UINT GFSR_USERRESOURCES = 2;
// Percent of the process's open-file limit still unused.
UINT GetFreeSystemResources(UINT kind);
// Free memory in bytes, from the kernel's available memory (64 bits).
std::uint64_t GetFreeSpace(UINT flags);

// ---------------------------------------------------------------------------
// Programs and files

// Starts the program named by the first word of the command line with the
// rest as its arguments; returns > 31 on success, else 2 with errno telling
// why the program could not start.  No shell: blanks split words, double
// quotes keep blanks together.  The child is reaped when it ends.
UINT WinExec(LPCSTR commandLine, UINT show);
// The same, with argument (when not null) as exactly one more word, whatever
// it holds.  A command line of no words starts nothing.
UINT WinExecWithArgument(LPCSTR commandLine, LPCSTR argument, UINT show);
// The program a command line names, its first word as WinExec splits it;
// empty when it names none.
std::string CommandLineProgram(LPCSTR commandLine);
// Starts argv[0] with argv, in a session of its own so that it lives on
// after us; reaped like WinExec's children.  TRUE when it started.
BOOL StartDetachedProgram(const std::vector<std::string> &argv);
// The folder of the running program's binary.
std::string GetModuleDirectory();

struct OFSTRUCT {
    BYTE cBytes = 0;
    BYTE fFixedDisk = 0;
    WORD nErrCode = 0;
    char szPathName[PATHBUFSIZE] = {};
    // The reopen information OF_EXIST leaves for OF_REOPEN: the file's folder,
    // held open, and the file's device, inode and last change as they were
    // then (the change time tells a new file that got a freed inode number).
    int heldFolder = -1;
    std::uint64_t heldDevice = 0;
    std::uint64_t heldInode = 0;
    std::int64_t heldChange = 0; // nanoseconds

    OFSTRUCT() = default;
    OFSTRUCT(const OFSTRUCT &) = delete;
    OFSTRUCT &operator=(const OFSTRUCT &) = delete;
    ~OFSTRUCT(); // lets go of the held folder
};
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_REOPEN = 0x8000;
// OF_EXIST also takes hold of the file's folder and notes which file it is.
// OF_DELETE deletes the file when it is a regular file with a write bit (a
// folder, a link or a read-only file stays); with OF_REOPEN it deletes the
// file OF_EXIST noted, in the folder held then, and only while that name
// there is still the same file, unchanged: no path is looked up again, so a folder
// swapped for a link meanwhile leads nowhere.  > 0 on success.
int OpenFile(LPCSTR name, OFSTRUCT *record, UINT style);
