// USER: windows made from dialog templates, controls, menus, accelerators,
// message boxes, the message queue.  Windows 3.1 names and numbers; the
// toolkit underneath never shows through this header.
#pragma once

#include "platform/wintypes.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000; // on top-level windows
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000; // on top-level windows
constexpr DWORD DS_MODALFRAME = 0x0080;

// Button styles
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
// Static styles
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKRECT = 0x4;
// Edit styles
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
// List box styles
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// ---------------------------------------------------------------------------
// Dialog templates (the program's resources are tables of these)

enum class ControlKind { Static, Button, ListBox, Edit };

struct ControlTemplate {
    int id; // -1 for controls the program never addresses
    ControlKind kind;
    const char *text;   // initial text, or the icon's resource name for SS_ICON
    short x, y, cx, cy; // dialog units
    DWORD style;
};

struct DialogTemplate {
    const char *name; // resource name, matched without regard to case
    const char *caption;
    const char *className; // registered class, or nullptr for the dialog class
    const char *menuName;  // menu resource, or nullptr
    short x, y, cx, cy;    // dialog units
    DWORD style;
    std::vector<ControlTemplate> controls; // template order is the Tab order
    // The dialog's Help button, which F1 presses; 0 for none.  Dialogs number
    // their Help buttons as they like, so the template names it.
    int helpButtonId = 0;
};

// Menus
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuItemTemplate {
    const char *text; // "&" marks the mnemonic; nullptr for a separator
    UINT id;          // command id; 0 for popups and separators
    UINT flags;       // MF_CHECKED, MF_GRAYED, MF_SEPARATOR
};

struct MenuPopupTemplate {
    const char *text;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    const char *name;
    std::vector<MenuPopupTemplate> popups;
};

// Accelerators
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct AcceleratorEntry {
    BYTE flags;
    WORD key; // virtual key with FVIRTKEY
    WORD cmd;
};

struct AcceleratorTemplate {
    const char *name;
    std::vector<AcceleratorEntry> entries;
};

// Icons: PNG or SVG pictures of one icon at several sizes.
struct IconImage {
    const unsigned char *data;
    std::size_t size;
};

struct IconTemplate {
    const char *name;
    std::vector<IconImage> images;
};

// The string table: the texts a program formats or sets itself, by number.
struct StringResource {
    UINT id;
    const char *text;
};

struct ResourceTable {
    std::vector<const DialogTemplate *> dialogs;
    std::vector<const MenuTemplate *> menus;
    std::vector<const AcceleratorTemplate *> accelerators;
    std::vector<const IconTemplate *> icons;
    std::vector<StringResource> strings = {};
};

// Makes the program's resources known to the layer; names are looked up
// without regard to case.
void RegisterResources(const ResourceTable *table);
const DialogTemplate *FindDialogTemplate(LPCSTR name);
// Copies the string table's text of this number, in the user's language, into
// buffer (cut to size - 1 characters); its length, or 0 when there is none.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// ---------------------------------------------------------------------------
// Windows

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A registered class gives its windows an icon; FindWindow matches its name.
BOOL RegisterClass(LPCSTR className, LPCSTR iconName);

// Makes a window from a template.  The handler receives every message of the
// window; WM_INITDIALOG (lParam = initParam) comes after the controls are made
// and before the window is shown (when its template says WS_VISIBLE).
HWND CreateDialogIndirect(const DialogTemplate *tmpl, HWND parent, WNDPROC handler,
                          LPARAM initParam = 0);
HWND CreateDialog(LPCSTR templateName, HWND parent, WNDPROC handler, LPARAM initParam = 0);

// Runs a template dialog modally: the owner is disabled, a message loop runs
// (posted messages of every window are dispatched) until EndDialog.
// Returns the EndDialog result, or -1 when the window could not be made.
int DialogBox(LPCSTR templateName, HWND owner, WNDPROC handler, LPARAM initParam = 0);
// The same loop for a window that already exists (a modal run of a made window).
int RunModalLoop(HWND dialog, HWND owner);
BOOL EndDialog(HWND dialog, int result);

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DefDlgProc(HWND, UINT, WPARAM, LPARAM);
BOOL DestroyWindow(HWND);
BOOL IsWindow(HWND);
HWND GetParent(HWND);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM, LPARAM);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND, int cmd);
BOOL IsWindowVisible(HWND);
BOOL IsIconic(HWND);
BOOL EnableWindow(HWND, BOOL enable); // returns TRUE when it was disabled
BOOL IsWindowEnabled(HWND);
BOOL SetWindowText(HWND, LPCSTR);
int GetWindowText(HWND, LPSTR buffer, int size);
int GetWindowTextLength(HWND);
HWND SetFocus(HWND);
HWND GetFocus();
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND);
DWORD GetWindowStyle(HWND);
// Window longs: GWL_STYLE is read only here; GWL_EXSTYLE takes
// WS_EX_ACCEPTFILES, which lets files be dropped on the window.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
LONG GetWindowLong(HWND, int index);
LONG SetWindowLong(HWND, int index, LONG value); // returns the old value
// Class name of a window ("Button", "ListBox", "Static", "Edit", the dialog
// class "#32770", or the registered class of a template).
int GetClassName(HWND, LPSTR buffer, int size);

// Size of a made window's client area, in pixels.
struct SIZE {
    int cx = 0;
    int cy = 0;
};
SIZE GetClientSize(HWND);
// The dialog font's base units in pixels, rounded: its average letter width
// and its height.  A dialog unit is a quarter of the one across, an eighth of
// the other down.
SIZE GetDialogBaseUnits(HWND);

// Finds a top-level window by class and caption (null matches any).  A run
// with windows is the only copy, and finds its own; a run without windows
// finds the running copy's published main window, which can only be raised
// (the executable serves that run's calls: platform/window_side).
HWND FindWindow(LPCSTR className, LPCSTR caption);

// Makes this window the one a later copy finds by FindWindow.
void PublishWindow(HWND);
// The window that a request to end the program from outside (SIGTERM,
// SIGHUP) closes as the user would, or 0: the program then just ends.
void SetTerminationWindow(HWND window);

// Window procedures can be replaced (subclassing); returns the old one.
WNDPROC SetWindowProc(HWND, WNDPROC);

// ---------------------------------------------------------------------------
// The message queue

BOOL PostMessage(HWND, UINT, WPARAM, LPARAM); // safe from any thread
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);
BOOL IsDialogMessage(HWND dialog, MSG *msg);
void PostQuitMessage(int exitCode);
// True once PostQuitMessage was called: a quit request is never lost, even when
// a local pump took the WM_QUIT message itself.
BOOL IsQuitRequested();
UINT RegisterWindowMessage(LPCSTR text);

// Keys
constexpr WORD VK_CANCEL = 0x03; // Ctrl+Break
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_F24 = 0x87;
short GetKeyState(int vk);
// True when Ctrl+Break was pressed in one of our windows since the last call
// (the key is taken from the queue, or from the input a blocking wait holds
// back).  Lets waiting code end early; toolkit events are taken meanwhile,
// but no handler of the program runs.
BOOL CheckBreakKey(); // high bit set while the key was down at the last key message
// A blocking play's wait (the sound layer's) keeps our windows alive: from
// BeginBlockingWait to EndBlockingWait the toolkit runs (it paints, answers
// the window manager and the accessibility bus), while input to our windows
// is held back; it reaches them, in order, at the next pump (PeekMessage,
// GetMessage).  No handler of the program runs meanwhile.
void BeginBlockingWait();
void EndBlockingWait();
// Runs the toolkit until it has handled an event or wakeFd can be read;
// FALSE at once where it cannot (no window system, or off its thread).
BOOL WaitForWindowEvents(int wakeFd);

// Dialog codes (WM_GETDLGCODE)
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;
constexpr UINT DLGC_HASSETSEL = 0x0008;

// Dialog ids
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Button notifications and messages
constexpr WORD BN_CLICKED = 0;
constexpr UINT BM_CLICK = WM_USER + 99; // presses the button as a user would
constexpr UINT DM_GETDEFID = WM_USER + 0;

// Edit messages
constexpr UINT EM_LIMITTEXT = WM_USER + 21;

// List box messages (Windows 3.1 numbers)
constexpr UINT LB_ADDSTRING = 0x0401;
constexpr UINT LB_INSERTSTRING = 0x0402;
constexpr UINT LB_DELETESTRING = 0x0403;
constexpr UINT LB_RESETCONTENT = 0x0405;
constexpr UINT LB_SETSEL = 0x0406;
constexpr UINT LB_SETCURSEL = 0x0407;
constexpr UINT LB_GETSEL = 0x0408;
constexpr UINT LB_GETCURSEL = 0x0409;
constexpr UINT LB_GETTEXT = 0x040A;
constexpr UINT LB_GETTEXTLEN = 0x040B;
constexpr UINT LB_GETCOUNT = 0x040C;
constexpr UINT LB_SELECTSTRING = 0x040D;
constexpr UINT LB_DIR = 0x040E;
constexpr UINT LB_GETTOPINDEX = 0x040F;
constexpr UINT LB_FINDSTRING = 0x0410;
constexpr UINT LB_SETTOPINDEX = 0x0418;
constexpr UINT LB_GETITEMDATA = 0x041A;
constexpr UINT LB_SETITEMDATA = 0x041B;
// Adds many strings at once (lParam: const std::vector<std::string>*), sorting
// once for a sorted box; returns the new count.  Our own addition.
constexpr UINT LB_ADDSTRINGS = WM_USER + 200;
// Copies every entry's text, in order, into lParam (std::vector<std::string>*,
// replacing what it held); returns the count.  Our own addition: a program
// that writes a whole list out needs no message per entry.
constexpr UINT LB_GETTEXTS = WM_USER + 201;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);

// Combo box messages (Windows 3.1 numbers): only the chosen entry is asked.
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr LRESULT CB_ERR = -1;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// LB_DIR attributes
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_READONLY = 0x0001;
constexpr UINT DDL_HIDDEN = 0x0002;
constexpr UINT DDL_SYSTEM = 0x0004;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_ARCHIVE = 0x0020;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;

// ---------------------------------------------------------------------------
// Menus and accelerators

HMENU LoadMenu(LPCSTR name);
HMENU GetMenu(HWND);
// A window's menu goes with the window; others are the program's to destroy.
BOOL DestroyMenu(HMENU);
UINT GetMenuState(HMENU, UINT id, UINT flags); // (UINT)-1 when there is no such item
// The item's text as the menu shows it (MF_BYCOMMAND), or with MF_BYPOSITION
// the text of the menu bar's menu at that place; its length, 0 for none.
int GetMenuString(HMENU, UINT item, LPSTR buffer, int size, UINT flags);
DWORD CheckMenuItem(HMENU, UINT id, UINT flags); // previous check state, or -1
BOOL EnableMenuItem(HMENU, UINT id, UINT flags);
HACCEL LoadAccelerators(HINSTANCE, LPCSTR name);
int TranslateAccelerator(HWND, HACCEL, MSG *msg);

// ---------------------------------------------------------------------------
// Message boxes, beeps, cursors

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(32512);
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(32514);
HCURSOR LoadCursor(HINSTANCE, LPCSTR name);
// The wait cursor stays until the mouse next moves.
HCURSOR SetCursor(HCURSOR);

// ---------------------------------------------------------------------------
// Text comparison without regard to case, of ASCII letters only (the locale
// never changes it): negative, zero or positive like strcmp.  Null reads as
// empty.
int lstrcmpi(LPCSTR a, LPCSTR b);

// Text formatting: "%s", "%d", "%u", "%ld", "%lu", "%x", "%c", "%%", with
// flags, widths and precisions.  Writes at most size - 1 characters.
int wvsprintf(LPSTR buffer, std::size_t size, LPCSTR format, va_list args);
int wsprintf(LPSTR buffer, std::size_t size, LPCSTR format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------
// Start-up of the layer (the toolkit, the display, the resources).

// Starts the window system for this process.  Returns false (with a message
// on stderr) when no display can be reached.
bool StartWindowSystem(int &argc, char **argv);
// For a run that may need no window: the window system starts (with these
// arguments) only when a box or window must be shown.  Where no display can
// be reached then, a message box's text goes to stderr instead.
void DeferWindowSystem(int &argc, char **argv);
// Runs the layer's exit hooks (a sound that must finish) and returns code.
int FinishWindowSystem(int code);
