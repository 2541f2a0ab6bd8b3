// WinHelp starts our own viewer, sonabar-help, detached: it outlives the
// player and a later call reaches the viewer already open.
#include "platform/help/winhelp.h"

#include "platform/help/testing.h"
#include "platform/kernel/kernel.h"

#include <cstdint>
#include <filesystem>
#include <unistd.h>

namespace
{

// Borrowed from the test: the vector must live until null is set again.
std::vector<WinHelpCall> *recordedCalls = nullptr;

constexpr const char *ViewerName = "sonabar-help";

} // namespace

void RecordWinHelpCallsForTest(std::vector<WinHelpCall> *calls)
{
    recordedCalls = calls;
}

namespace help_detail
{

std::vector<std::string> ViewerCandidates(const std::string &exeDir)
{
    const std::filesystem::path exe(exeDir);
    // For "/opt/app/bin" the prefix is "/opt/app". With a slash at the end parent_path would only
    // drop the slash, and libexec would be looked for inside bin.
    const std::filesystem::path prefix = exe.parent_path();
    return {(exe / ViewerName).string(), (prefix / "libexec" / ViewerName).string(),
            (prefix / "bin" / ViewerName).string()};
}

std::vector<std::string> ViewerArguments(LPCSTR helpFile, UINT command, DWORD data)
{
    if (!helpFile || !*helpFile)
        return {};
    switch (command) {
    // A data of 0xFFFFFFFF goes to the viewer as "-1".
    case HELP_CONTEXT:
        // The number is a signed 32-bit value, as the callers widen it.
        return {"--context", std::to_string(static_cast<std::int32_t>(data)), helpFile};
    case HELP_INDEX:
        return {"--contents", helpFile};
    default:
        return {};
    }
}

} // namespace help_detail

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data)
{
    // Stands before the checks, so a test also sees calls that would fail below, and gets TRUE for
    // them.
    if (recordedCalls) {
        recordedCalls->push_back({window, helpFile ? helpFile : "", command, data});
        return TRUE;
    }
    // Answered here because ViewerArguments has nothing for this command, which would turn into
    // FALSE.
    if (command == HELP_QUIT)
        return TRUE;
    std::vector<std::string> argv = help_detail::ViewerArguments(helpFile, command, data);
    if (argv.empty())
        return FALSE;
    for (const std::string &viewer : help_detail::ViewerCandidates(GetModuleDirectory())) {
        if (access(viewer.c_str(), X_OK) != 0)
            continue;
        // The first executable candidate decides: if it fails to start, the later ones are not
        // tried. Returning at once also keeps argv from getting a second program name.
        argv.insert(argv.begin(), viewer);
        return StartDetachedProgram(argv);
    }
    return FALSE;
}
