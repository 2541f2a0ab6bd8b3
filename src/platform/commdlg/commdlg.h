// COMMDLG: the common Open and Save As dialogs.  Windows 3.1 names and
// numbers; the dialog is the toolkit's own file dialog, the same on every
// desktop.
#pragma once

#include "platform/user/user.h"

// The hook sees the dialog's messages first: WM_INITDIALOG when it opens,
// then WM_COMMAND with IDOK or IDCANCEL when the user presses OK or Cancel
// (also Esc and the window's Close).  A zero result lets the dialog go on.
using LPOFNHOOKPROC = WNDPROC;

struct OPENFILENAME {
    DWORD lStructSize = 0; // sizeof(OPENFILENAME)
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;
    // Pairs of NUL-terminated texts (description, patterns separated by
    // ";"), closed by an empty text.
    LPCSTR lpstrFilter = nullptr;
    LPSTR lpstrCustomFilter = nullptr; // not supported
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;    // 1-based; the chosen pair on return
    LPSTR lpstrFile = nullptr; // the initial name; the chosen full path on return
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr; // the chosen name without its directory
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;         // where the name part begins in lpstrFile
    WORD nFileExtension = 0;      // where the extension begins (after the ".")
    LPCSTR lpstrDefExt = nullptr; // appended (after a ".") to a name without one
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName = nullptr; // not supported
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
// The toolkit's dialog has no Read Only check box, so it is always hidden.
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;

// A pattern of our own for a filter pair: every file the user may run,
// whatever its name.  Programs here carry no extension to match them by.
constexpr const char *PROGRAMS_PATTERN = "<programs>";

// Control ids of the dialog
// The file-type list: its text is the chosen pair's description as shown,
// CB_GETCURSEL its place in the filter table, from 0.
constexpr int cmb1 = 1136;
constexpr int pshHelp = 1038;

// Extended errors
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_REGISTERMSGFAIL = 0x000C;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The message the Help button (OFN_SHOWHELP) sends to hwndOwner, with the
// dialog in wParam and the record in lParam; the dialog stays open.
constexpr const char *HELPMSGSTRING = "commdlg_help";

// Run the dialog modally; messages of other windows are still dispatched.
// Nonzero when the user accepted a name, which then stands as a full path in
// lpstrFile.  After OK and after Cancel the current directory is the one
// the dialog showed, unless OFN_NOCHANGEDIR.
BOOL GetOpenFileName(OPENFILENAME *ofn);
BOOL GetSaveFileName(OPENFILENAME *ofn);
// 0 after a Cancel; otherwise the code of the last failure.
DWORD CommDlgExtendedError();
