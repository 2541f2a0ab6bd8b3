#include "dialogs/file_dlg.h"

#include "platform/kernel/kernel.h"
#include "shared/audio_types.h"
#include "shared/globals.h"

#include <cstring>
#include <span>

namespace
{

// Translators: the file dialog's type list, in Play List mode and the
// editor; the patterns in parentheses stay as they are.
constexpr char PlayListText[] = N_("Play List (*.LST)");
constexpr char PlayListPattern[] = "*.LST";

// The audio types in the order each table offers them: music after MIDI.
constexpr const AudioType *WaveFirstOrder[] = {&WaveType, &MidiType, &MusicType, &CdType};
constexpr const AudioType *MidiFirstOrder[] = {&MidiType, &MusicType, &WaveType, &CdType};

// Each pair's description and patterns one after the other, each with its
// NUL; the Play List pair closes the audio types' tables, and an empty text
// closes every table.
std::string FilterTable(std::span<const AudioType *const> types)
{
    std::string table;
    for (const AudioType *type : types) {
        table.append(type->dialogText).push_back('\0');
        table.append(ListedPatterns(*type)).push_back('\0');
    }
    table.append(PlayListText).push_back('\0');
    table.append(PlayListPattern).push_back('\0');
    table.push_back('\0');
    return table;
}

const std::string &WaveFirstTable()
{
    static const std::string table = FilterTable(WaveFirstOrder);
    return table;
}
const std::string &MidiFirstTable()
{
    static const std::string table = FilterTable(MidiFirstOrder);
    return table;
}
const std::string &PlayListTable()
{
    static const std::string table = FilterTable({});
    return table;
}

// The pair the dialog opens with: the current audio type's, so that a Cancel
// with the type list untouched keeps it.  Only CD mode's pair is not first.
DWORD PreselectedPair(const char *table)
{
    const AudioType *current = CurrentAudioType();
    if (!current)
        return 1;
    DWORD index = 1;
    for (const char *p = table; *p; ++index) {
        if (std::strcmp(p, current->dialogText) == 0)
            return index;
        p += std::strlen(p) + 1;
        p += std::strlen(p) + 1;
    }
    return 1;
}

// The description of the table's pair at this place, from 0; null past its end.
const char *PairDescription(const char *table, LRESULT index)
{
    if (!table || index < 0)
        return nullptr;
    for (const char *p = table; *p; --index) {
        if (index == 0)
            return p;
        p += std::strlen(p) + 1;
        p += std::strlen(p) + 1;
    }
    return nullptr;
}

} // namespace

const char *const WaveFirstFilters = WaveFirstTable().data();
const char *const MidiFirstFilters = MidiFirstTable().data();
const char *const PlayListFilters = PlayListTable().data();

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
    if (Mode == 1)
        // Translators: the caption of the file dialog that saves.
        return N_("Save File As");
    // Translators: the caption of the file dialog that opens.
    return N_("Open File");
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
    // The chosen pair by its place in the table we passed: the list shows
    // its description in the user's language.
    const LRESULT chosen = SendDlgItemMessage(HWindow, cmb1, CB_GETCURSEL, 0, 0);
    const char *description = PairDescription(Ofn.lpstrFilter, chosen);
    for (const AudioType *type : AudioTypes) {
        if (description && std::strcmp(description, type->dialogText) == 0) {
            CopyText(FileFilter, type->filterKey);
            Ofn.lpstrDefExt = DefaultExtension(*type);
            break;
        }
    }
    if (PlayingList)
        Ofn.lpstrDefExt = "LST";
    return true;
}
