/*
 * Describes the program's windows, menu, F1 key and icons as constant data and gathers them into
 * one table. The dialog templates hold starting texts, positions and styles, and window code finds
 * the controls again by the numbers from ids.h. On the first call of ProgramResources the icons
 * are built from the embedded pictures, then the table is filled with the addresses of templates
 * and icons together with the string table. Later calls return that same table, so whatever it
 * points to has to live as long as the program.
 */
#include "resources/resources.h"

#include "resources/embedded_icons.h"
#include "resources/ids.h"

#include <cstring>

namespace
{

constexpr DWORD Visible = WS_VISIBLE;
// Adds a stop for the Tab key to Visible; used for controls the user can reach from the keyboard.
constexpr DWORD Tab = WS_VISIBLE | WS_TABSTOP;
// WS_GROUP starts a new control group, so arrow keys moving through the buttons before such a
// label do not run past it.
constexpr DWORD StaticGroup = WS_VISIBLE | WS_GROUP;
// Leaves out WS_VISIBLE, unlike the status dialog's own style.
constexpr DWORD ModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

using K = ControlKind;

// A control reads as number, kind, text, x, y, width, height, style. The six buttons stand 16
// units apart from y 20 to y 100, but Stop, at y 68, is listed last, and list order is what the
// Tab key follows. IdHiddenList lacks WS_VISIBLE and sorts its entries, while the list on show
// keeps the order it is filled in.
const DialogTemplate MainTemplate{
    "SONABAR",
    "Sonabar",
    "Sonabar",
    "SONABAR",
    76,
    28,
    175,
    144,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    {
        {IdFileList, K::ListBox, "", 8, 20, 77, 112, Visible | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
        {IdDirLabel, K::Static, "Directory", 8, 8, 159, 8, StaticGroup | SS_LEFT},
        {IdChangeDir, K::Button, "&Change Directory...", 93, 20, 73, 14, Tab},
        {IdPlay, K::Button, ">&Play    ", 93, 36, 73, 14, Tab},
        {IdAutoPlay, K::Button, ">&Auto Play>", 93, 52, 73, 14, Tab},
        {IdCountLabel, K::Static, "X .WAV Files", 94, 120, 73, 8, StaticGroup | SS_CENTER},
        {IdDeleteFile, K::Button, "&Delete File", 93, 84, 73, 14, Tab},
        {IdRecorder, K::Button, "&Recorder", 93, 100, 73, 14, Tab},
        {IdStop, K::Button, "&Stop", 93, 68, 73, 14, Tab},
        {IdHiddenList, K::ListBox, "", 95, 132, 49, 8,
         WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
    }};

// Controls numbered -1 are fixed; the three with real numbers hold placeholder texts until code
// sets them. For an SS_ICON control the text is an icon's name, so "Sonabar", "Note" and "Disc"
// must match the names given to MakeIcon below.
const DialogTemplate AboutTemplate{
    "ABOUT",
    "About Sonabar",
    nullptr,
    nullptr,
    0,
    9,
    192,
    95,
    ModalDialog,
    {
        {-1, K::Static, "Sonabar", 41, 6, 84, 8, StaticGroup | SS_LEFT},
        {-1, K::Static, "Version 2.5", 41, 16, 84, 8, StaticGroup | SS_LEFT},
        {-1, K::Static, "Plays Wave, MIDI and audio CD on Linux.", 41, 26, 147, 8,
         StaticGroup | SS_LEFT},
        {IDOK, K::Button, "&Ok", 161, 8, 24, 14, Tab | BS_PUSHBUTTON},
        {-1, K::Static, "Sonabar", 8, 8, 16, 16, Visible | SS_ICON},
        {IdModeText, K::Static, "Mode", 41, 60, 122, 8, StaticGroup | SS_LEFT},
        {-1, K::Static, "Memory:", 41, 70, 61, 8, StaticGroup | SS_LEFT},
        {-1, K::Static, "System Resources:", 41, 80, 67, 8, StaticGroup | SS_LEFT},
        {IdMemoryText, K::Static, "Text", 112, 70, 70, 8, StaticGroup | SS_LEFT},
        {IdResourcesText, K::Static, "Text", 112, 80, 73, 8, StaticGroup | SS_LEFT},
        {-1, K::Static, "", 41, 51, 144, 1, Visible | SS_BLACKRECT},
        {-1, K::Static, "Note", 8, 39, 16, 16, Visible | SS_ICON},
        {-1, K::Static, "Disc", 8, 70, 16, 16, Visible | SS_ICON},
    }};

// WS_VISIBLE shows this window as soon as it is created. Its three lines start empty and are told
// apart only by their numbers.
const DialogTemplate StatusTemplate{
    "STATUS",
    "STATUS",
    nullptr,
    nullptr,
    55,
    51,
    190,
    93,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    {
        {IdTitleLine, K::Static, "", 3, 7, 183, 13, Visible | SS_CENTER},
        {IdFileLine, K::Static, "", 3, 24, 183, 13, Visible | SS_CENTER},
        {IdCountLine, K::Static, "", 3, 41, 183, 13, Visible | SS_CENTER},
        {IDCANCEL, K::Button, "&Cancel", 75, 65, 35, 14, Tab},
    }};

// The "&Recorder:" label must stay directly before the edit field, because a label's mnemonic
// moves the focus to the control after it. The buttons are 42 wide and 45 apart, so the last ends
// at 141 + 42 = 183, level with the edit field's right edge.
const DialogTemplate ChooseTemplate{
    "CHOOSE",
    "Choose Recorder",
    nullptr,
    nullptr,
    0,
    57,
    189,
    44,
    ModalDialog,
    {
        {-1, K::Static, "&Recorder:", 6, 8, 32, 8, StaticGroup | SS_LEFT},
        {IdRecorderEdit, K::Edit, "", 41, 6, 142, 12, Tab | WS_BORDER | ES_AUTOHSCROLL},
        {IDOK, K::Button, "&Ok", 6, 26, 42, 14, Tab | BS_PUSHBUTTON},
        {IDCANCEL, K::Button, "&Cancel", 51, 26, 42, 14, Tab},
        {IdBrowse, K::Button, "&Browse...", 96, 26, 42, 14, Tab},
        {IdHelp, K::Button, "&Help", 141, 26, 42, 14, Tab},
    },
    IdHelp};

// Only the left list has LBS_SORT: the right one is saved in the order it stands, which sorting
// would lose. Both need LBS_NOTIFY for the editor's double-click and selection handling. Save
// starts disabled, and the editor enables it after a change once the play list has a file name.
const DialogTemplate PlayListTemplate{
    "PLAYLIST",
    "Play List",
    nullptr,
    nullptr,
    -21,
    -2,
    272,
    162,
    ModalDialog,
    {
        {-1, K::Static, "Files to Choose From", 6, 6, 76, 8, Visible | SS_LEFT},
        {-1, K::Static, "Play List", 140, 6, 80, 8, Visible | SS_LEFT},
        {IdFilesLabel, K::Static, "C:/Windows/MIDI/*.MID", 6, 15, 129, 8, Visible | SS_LEFT},
        {IdFilesBox, K::ListBox, "", 6, 25, 68, 102,
         Tab | LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL},
        {IdListChangeDir, K::Button, "Change &Directory...", 6, 125, 68, 14, Tab},
        {IdAddToList, K::Button, "Add to &List", 77, 25, 60, 14, Tab},
        {IdAddAll, K::Button, "Add All", 77, 40, 60, 14, Tab},
        {IdClearList, K::Button, "&Clear List", 77, 55, 60, 14, Tab},
        {IdRemoveFrom, K::Button, "&Remove From", 77, 70, 60, 14, Tab},
        {IdListPlay, K::Button, "&Play", 77, 92, 60, 14, Tab},
        {IdListStop, K::Button, "S&top", 77, 107, 60, 14, Tab},
        {IdEntryLabel, K::Static, "", 140, 15, 124, 8, Visible | SS_CENTER},
        {IdPlayBox, K::ListBox, "", 140, 25, 124, 102,
         Tab | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL},
        {IdOpenList, K::Button, "&Open...", 140, 125, 38, 14, Tab},
        {IdSaveList, K::Button, "&Save", 183, 125, 38, 14, Tab | WS_DISABLED},
        {IdSaveListAs, K::Button, "Save &As...", 226, 125, 38, 14, Tab},
        {IDOK, K::Button, "OK", 88, 145, 38, 14, Tab | BS_DEFPUSHBUTTON},
        {IdHelp, K::Button, "&Help", 145, 145, 38, 14, Tab},
    },
    IdHelp};

// Separators have no text and the number 0. Show is the one item that starts checked.
const MenuTemplate MainMenu{"SONABAR",
                            {
                                {"&Options",
                                 {
                                     {"&Show", CmShow, MF_CHECKED},
                                     {"&Auto Play on Startup", CmAutoStart, 0},
                                     {nullptr, 0, MF_SEPARATOR},
                                     {"&Loop", CmLoop, 0},
                                     {"&Random", CmRandom, 0},
                                     {nullptr, 0, MF_SEPARATOR},
                                     {"&Choose Recorder...", CmChooseRecorder, 0},
                                 }},
                                {"&Audio Type",
                                 {
                                     {"&Wave", CmWave, 0},
                                     {"&MIDI", CmMidi, 0},
                                     {"&CD", CmCd, 0},
                                     {"M&usic", CmMusic, 0},
                                     {nullptr, 0, MF_SEPARATOR},
                                     {"&Play List...", CmPlayList, 0},
                                 }},
                                {"&Help",
                                 {
                                     {"&Contents", CmHelpContents, 0},
                                     {nullptr, 0, MF_SEPARATOR},
                                     {"&About Sonabar...", CmAbout, 0},
                                 }},
                            }};

// F1 sends the same number as the Contents menu item, which is also the number of the dialogs'
// Help buttons.
const AcceleratorTemplate MainAccelerators{"SONABAR", {{FVIRTKEY, VK_F1, CmHelpContents}}};

// Icons are the embedded pictures whose file names start with the icon's
// name in lower case ("sonabar-16", "sonabar-32", ...).
IconTemplate MakeIcon(const char *name, const char *prefix)
{
    // With no matching picture the icon is returned with an empty image list.
    IconTemplate icon{name, {}};
    const std::size_t n = std::strlen(prefix);
    // Pictures are added in table order. The "-" must follow the prefix at once: for "note", n is
    // 4, so "note-16" matches and "notebook-16" does not. Reading file[n] stays within the name,
    // since the comparison before it has shown that the name has at least n characters.
    for (std::size_t i = 0; i < EmbeddedIconCount; ++i)
        if (std::strncmp(EmbeddedIcons[i].file, prefix, n) == 0 && EmbeddedIcons[i].file[n] == '-')
            icon.images.push_back({EmbeddedIcons[i].data, EmbeddedIcons[i].size});
    return icon;
}

} // namespace

const ResourceTable &ProgramResources()
{
    // The icons are static because the table below keeps their addresses, and they come before it
    // so that they are complete when it is built.
    static const IconTemplate programIcon = MakeIcon("Sonabar", "sonabar");
    static const IconTemplate noteIcon = MakeIcon("Note", "note");
    static const IconTemplate discIcon = MakeIcon("Disc", "disc");
    // The order of the lists is fixed by ResourceTable's fields: dialogs, menus, accelerators,
    // icons, strings. A new template has to be added here as well, or the table will not hold it.
    static const ResourceTable table{
        {&MainTemplate, &AboutTemplate, &StatusTemplate, &ChooseTemplate, &PlayListTemplate},
        {&MainMenu},
        {&MainAccelerators},
        {&programIcon, &noteIcon, &discIcon},
        ProgramStrings(),
    };
    return table;
}
