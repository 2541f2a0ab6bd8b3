// The Choose Recorder dialog: which program the Recorder button starts.
#include "dialogs/recorder.h"

#include "platform/commdlg/commdlg.h"
#include "platform/help/winhelp.h"
#include "platform/kernel/kernel.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include <string>

void ReadRecorder(char (&buffer)[PATHBUFSIZE])
{
    GetPrivateProfileString(IniSection, RecorderKey, DefaultRecorder, buffer, sizeof buffer,
                            IniFile);
}

namespace
{

// The system Open dialog, owned by owner, for a program to record with:
// title "Browse", the one filter pair "Programs" matching every file the
// user may run whatever its name, no default extension, the file must
// exist, a Help button (context HelpBrowseRecorder) and no read-only box.
// It starts from path and leaves the chosen program's full path there; true
// when the user chose one.
bool BrowseForProgram(HWND owner, char (&path)[PATHBUFSIZE])
{
    // Translators: the type list of Choose Recorder's Browse dialog.
    const std::string filter = std::string(N_("Programs")) + '\0' + PROGRAMS_PATTERN + '\0';
    OPENFILENAME ofn;
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 0;
    ofn.nMaxFile = sizeof path;
    // Translators: the caption of Choose Recorder's Browse dialog.
    ofn.lpstrTitle = N_("Browse");
    ofn.hwndOwner = owner;
    ofn.lpstrFile = path;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY;
    return GetOpenFileName(&ofn) != 0;
}

} // namespace

TRecorderDialog::TRecorderDialog(TWindowsObject *parent, const char *templateName)
    : TDialog(parent, templateName)
{
    RecorderEdit = new TEdit(this, IdRecorderEdit, PATHBUFSIZE);
    OnChild(IdBrowse, &TRecorderDialog::Browse);
    OnChild(IdHelp, &TRecorderDialog::Help);
}

void TRecorderDialog::SetupWindow()
{
    TDialog::SetupWindow();
    ReadRecorder(RecorderPath);
    HelpMsgId = RegisterWindowMessage(HELPMSGSTRING);
    RecorderEdit->SetText(RecorderPath);
}

void TRecorderDialog::Browse()
{
    // Starts from the command read at set-up or the last program chosen,
    // not from what was typed since.
    if (BrowseForProgram(HWindow, RecorderPath))
        RecorderEdit->SetText(RecorderPath);
}

void TRecorderDialog::Help()
{
    WinHelp(HWindow, HelpFile, HELP_CONTEXT, HelpChooseRecorder);
}

void TRecorderDialog::Ok(TMessage &msg)
{
    RecorderEdit->GetText(RecorderPath, sizeof RecorderPath - 1);
    WritePrivateProfileString(IniSection, RecorderKey, RecorderPath, IniFile);
    TDialog::Ok(msg);
}

void TRecorderDialog::DefWndProc(TMessage &msg)
{
    // The Browse dialog's Help button.
    if (msg.Message == HelpMsgId && HelpMsgId != 0)
        WinHelp(HWindow, HelpFile, HELP_CONTEXT, HelpBrowseRecorder);
    TDialog::DefWndProc(msg);
}
