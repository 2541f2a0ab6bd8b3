#include "dialogs/file_dlg.h"

#include "platform/kernel/kernel.h"
#include "shared/globals.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// The file types: each description, and the patterns of its pair.
constexpr char WaveFilesText[] = "Wave Files (*.WAV)";
constexpr char MidiFilesText[] = "MIDI Files (*.MID;*.RMI)";
constexpr char MidiFilesPatterns[] = "*.MID;*.RMI";
constexpr char CdAudioText[] = "CD Audio";
constexpr char PlayListText[] = "Play List (*.LST)";
constexpr char PlayListPattern[] = "*.LST";

// The texts one after the other, each with its NUL; an empty last text closes
// the table.
template <std::size_t... N>
constexpr std::array<char, (N + ...)> FilterTable(const char (&...texts)[N])
{
    std::array<char, (N + ...)> table{};
    std::size_t at = 0;
    ((std::copy_n(texts, N, table.begin() + at), at += N), ...);
    return table;
}

constexpr auto WaveFirstTable =
    FilterTable(WaveFilesText, WavePattern, MidiFilesText, MidiFilesPatterns, CdAudioText,
                CdPattern, PlayListText, PlayListPattern, "");
constexpr auto MidiFirstTable =
    FilterTable(MidiFilesText, MidiFilesPatterns, WaveFilesText, WavePattern, CdAudioText,
                CdPattern, PlayListText, PlayListPattern, "");
constexpr auto PlayListTable = FilterTable(PlayListText, PlayListPattern, "");

// The pair the dialog opens with: the current audio type's, so that a Cancel
// with the type list untouched keeps it.  Only CD mode's pair is not first.
DWORD PreselectedPair(const char *table)
{
    if (!IsCdType())
        return 1;
    DWORD index = 1;
    for (const char *p = table; *p; ++index) {
        if (std::strcmp(p, CdAudioText) == 0)
            return index;
        p += std::strlen(p) + 1;
        p += std::strlen(p) + 1;
    }
    return 1;
}

} // namespace

const char *const WaveFirstFilters = WaveFirstTable.data();
const char *const MidiFirstFilters = MidiFirstTable.data();
const char *const PlayListFilters = PlayListTable.data();

std::string ExpandFileName(const char *name)
{
    std::string path = name ? name : "";
    if (path.empty() || path[0] != '/') {
        std::string dir = GetCurrentDir();
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        path = dir + path;
    }
    // A name that ends in a folder step names the folder itself.
    const std::string last = path.substr(path.rfind('/') + 1);
    const bool folder = last.empty() || last == "." || last == "..";
    std::vector<std::string> steps;
    for (std::size_t pos = 0; pos < path.size();) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string step = path.substr(pos, end - pos);
        pos = end + 1;
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string out;
    for (const std::string &step : steps)
        out += "/" + step;
    if (out.empty() || folder)
        out += "/";
    return out;
}

TFileDlg::TFileDlg(TWindowsObject *owner, DWORD flags, BYTE mode, char *name, std::size_t size)
    : TDialog(owner, nullptr), Mode(mode), CallerName(name), CallerSize(size),
      NameBuf(PATHBUFSIZE, '\0')
{
    Accepted = false;
    Ofn = OPENFILENAME{};
    Ofn.lStructSize = sizeof(OPENFILENAME);
    Ofn.hwndOwner = owner ? owner->HWindow : 0;
    Ofn.hInstance = GetInstance();
    Ofn.lpstrFilter = GetFilter();
    Ofn.nFilterIndex = PreselectedPair(Ofn.lpstrFilter);
    Ofn.lpstrFile = NameBuf.data();
    Ofn.nMaxFile = static_cast<DWORD>(NameBuf.size());
    Ofn.lpstrTitle = GetTitle();
    Ofn.Flags = flags | OFN_ENABLEHOOK;
    Ofn.lpstrDefExt = GetDefaultExt();
    Ofn.lpfnHook = [this](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (!HWindow)
            HWindow = h;
        return Dispatch(msg, wParam, lParam);
    };

    // The dialog opens in the name's directory with the whole name part in
    // its name box; case is kept and nothing is cut.
    const std::string full = ExpandFileName(CallerName ? CallerName : "");
    const std::size_t slash = full.rfind('/');
    InitialDir = full.substr(0, slash + 1);
    const std::string namePart = full.substr(slash + 1);
    CopyText(NameBuf.data(), NameBuf.size(), namePart.c_str());
    Ofn.lpstrInitialDir = InitialDir.c_str();
}

TFileDlg::~TFileDlg()
{
    if (Accepted && CallerName && CallerSize > 0)
        CopyText(CallerName, CallerSize, NameBuf.data());
}

const char *TFileDlg::GetFilter()
{
    if (PlayingList)
        return PlayListFilters;
    if (IsWaveType())
        return WaveFirstFilters;
    return MidiFirstFilters;
}

const char *TFileDlg::GetTitle()
{
    return Mode == 1 ? "Save File As" : "Open File";
}

const char *TFileDlg::GetDefaultExt()
{
    return nullptr;
}

bool TFileDlg::RunSystemDialog()
{
    return (Mode == 0 ? GetOpenFileName(&Ofn) : GetSaveFileName(&Ofn)) != FALSE;
}

int TFileDlg::Execute()
{
    if (Status != 0)
        return Status;
    Modal = true;
    int result;
    if (RunSystemDialog()) {
        Accepted = true;
        result = IDOK;
    } else {
        const DWORD e = CommDlgExtendedError();
        if (e == 0) {
            result = IDCANCEL;
        } else {
            // Negated in full width: as a 16-bit value a code such as
            // 0xFFFF would turn into a positive result that reads as OK.
            Status = -static_cast<int>(e & 0x7FFFFFFF);
            result = Status;
        }
    }
    Modal = false;
    HWindow = 0;
    return result;
}

void TFileDlg::Ok(TMessage &msg)
{
    CanClose();
    msg.Result = 0; // the system dialog goes on with its own OK
}

void TFileDlg::Cancel(TMessage &msg)
{
    CanClose();
    EndDialog(HWindow, IDCANCEL);
    msg.Result = 0;
}

bool TFileDlg::RecordChosenType()
{
    char text[51] = "";
    GetWindowText(GetDlgItem(HWindow, cmb1), text, sizeof text);
    if (std::strcmp(text, WaveFilesText) == 0) {
        CopyText(FileFilter, WavePattern);
        Ofn.lpstrDefExt = "WAV";
    } else if (std::strcmp(text, MidiFilesText) == 0) {
        CopyText(FileFilter, MidiPattern);
        Ofn.lpstrDefExt = "MID";
    } else if (std::strcmp(text, CdAudioText) == 0) {
        CopyText(FileFilter, CdPattern);
        Ofn.lpstrDefExt = "CD";
    }
    if (PlayingList)
        Ofn.lpstrDefExt = "LST";
    return true;
}
