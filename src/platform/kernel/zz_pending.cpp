// Temporary until the kernel pieces land.
#include "platform/kernel/kernel.h"
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
// Answers the layer's system queries from the process environment, a stored copy of the command
// line and fixed values; SetCommandLine must run before ParamCount and ParamStr can report
// anything.
std::string GetRuntimeDirectory()
{
    const char *x = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset, and the user id then keeps the folders of different users
    // apart.
    std::string d = (x && *x) ? std::string(x) + "/sonabar" : "/tmp/sonabar-" + std::to_string(getuid());
    mkdir(d.c_str(), 0700);
    return d;
}
#include <string>
#include <vector>
static std::vector<std::string> args;
void SetCommandLine(int argc, char **argv) { args.assign(argv, argv + argc); }
// The program name at index 0 is not counted: three stored strings give 2.
int ParamCount() { return args.empty() ? 0 : int(args.size()) - 1; }
std::string ParamStr(int i) { return i >= 0 && i < int(args.size()) ? args[i] : ""; }
BOOL SetCurrentDir(LPCSTR p) { return chdir(p) == 0; }
std::string GetCurrentDir() { char b[4096]; return getcwd(b, sizeof b) ? b : ""; }
HINSTANCE GetInstance() { return 1; }
HINSTANCE GetPrevInstance() { return 0; }
// The default is cut to n - 1 characters to leave room for the terminator: n = 4 turns "abcdef"
// into "abc" and returns 3.
int GetPrivateProfileString(LPCSTR, LPCSTR, LPCSTR d, LPSTR b, int n, LPCSTR) { std::string s = d ? d : ""; if (n <= 0) return 0; s = s.substr(0, n - 1); std::strcpy(b, s.c_str()); return int(s.size()); }
UINT GetPrivateProfileInt(LPCSTR, LPCSTR, int d, LPCSTR) { return d; }
BOOL WritePrivateProfileString(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return TRUE; }
DWORD GetWinFlags() { return 0x25; }
DWORD GetVersion() { return 0x0A03; }
HANDLE GetModuleHandle(LPCSTR) { return 1; }
DWORD GetHeapSpaces(HANDLE) { return 0; }
UINT GetFreeSystemResources(UINT) { return 90; }
std::uint64_t GetFreeSpace(UINT) { return 1u << 30; }
