// Test seam of the file dialogs: tests find a dialog through the window
// layer's modal hook (a DialogShown event) and drive the real dialog with
// these, as a user would.  The overwrite question and the dialog's other
// messages are ordinary message boxes, answered through the same hook.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <vector>

namespace commdlg
{

struct FileDialogView {
    std::string title;
    std::string directory;            // the folder shown
    std::string name;                 // the name box
    std::vector<std::string> filters; // the type list, as it shows the descriptions
    int filterIndex = 0;              // 1-based
    bool save = false;
    bool help = false; // a Help button is shown
};

// True when the handle is a file dialog that is open now.
bool IsFileDialog(HWND dialog);
FileDialogView Inspect(HWND dialog);
// Picks pair `index` (1-based) in the type list.
bool ChooseFilter(HWND dialog, int index);
// Types into the name box, replacing what it held.
bool TypeName(HWND dialog, const std::string &name);
// Presses IDOK, IDCANCEL or pshHelp; false when there is no such button or
// it is disabled.
bool Press(HWND dialog, int id);
// The detail view's columns as shown: each one's width, what its header
// needs and what its widest row shown needs; and the width they share.
struct DetailColumn {
    std::string title;
    int width = 0;
    int headerNeeds = 0;
    int rowsNeed = 0;
};
struct DetailView {
    std::vector<DetailColumn> columns;
    int viewportWidth = 0;
};
DetailView Details(HWND dialog);
// Types F1 where the dialog's focus is, as the keyboard would.
bool PressHelpKey(HWND dialog);
// The names the dialog lists now (files and folders), sorted.
std::vector<std::string> ListedNames(HWND dialog);
// The names the list shows, in its order, once the folder is read.
std::vector<std::string> ShownNames(HWND dialog);

} // namespace commdlg
