// KERNEL's test seams: the machine's figures, the reaping of children and
// where modules are looked for, and the clock of the sockets' request
// deadlines.  Tests use them; program code never includes this header.
#pragma once

#include "platform/kernel/kernel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

// Figures a test puts in place of the machine's: while active, every system
// figure of kernel.h comes from here (GetHeapSpaces by the USER or GDI handle).
struct SystemFiguresForTest {
    bool active = false;
    DWORD winFlags = 0;
    DWORD version = 0;
    DWORD userHeap = 0; // GetHeapSpaces("USER")
    DWORD gdiHeap = 0;  // GetHeapSpaces("GDI")
    UINT freeResources = 0;
    std::uint64_t freeSpace = 0;
};
void SetSystemFiguresForTest(const SystemFiguresForTest &figures);

namespace kernel
{
// Called from the reaper with each child WinExec started, once it has been
// reaped; lets a test wait for the child instead of for a time.
void SetChildReapedHookForTest(std::function<void(pid_t pid, int status)> hook);
// How many times the settings reader has gone to a file on disk, rather than
// to the copy it keeps.
unsigned ProfileFileReadsForTest();
// Modules are looked for in dir instead of beside the program; empty: beside
// the program again.
void SetModuleDirectoryForTest(std::string dir);
// The message catalogues are looked for in dir (LANG/LC_MESSAGES/sonabar.mo)
// instead of beside the program; empty: beside the program again.
void SetLocaleDirectoryForTest(std::string dir);
// Called once a module's file has passed its checks, before it is loaded.
void SetModuleCheckedHookForTest(std::function<void(const std::string &path)> hook);
// The clock of IncomingLine's deadlines (local_socket.h): while on, it
// stands still but for what AdvanceRequestTestClock adds.
void UseRequestTestClock(bool on);
void AdvanceRequestTestClock(int ms);
} // namespace kernel
