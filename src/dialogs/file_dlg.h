// The common Open and Save As dialog as a modal dialog object, with the
// program's audio types as its file types.
#pragma once

#include "framework/framework.h"
#include "platform/commdlg/commdlg.h"

#include <cstddef>
#include <string>
#include <vector>

// The file-type tables: (description, patterns) pairs closed by an empty text.
extern const char *const WaveFirstFilters;
extern const char *const MidiFirstFilters;
extern const char *const PlayListFilters;

constexpr DWORD FileDlgFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_PATHMUSTEXIST;

class TFileDlg : public TDialog
{
public:
    // mode 0 opens, 1 saves.  name holds the initial name and, once the
    // object is disposed of, the chosen path: at most size - 1 characters
    // and a NUL are copied back into it, after OK only.
    TFileDlg(TWindowsObject *owner, DWORD flags, BYTE mode, char *name, std::size_t size);
    ~TFileDlg() override;

    int Execute() override;
    // The close check: the type chosen in the dialog's type list becomes the
    // audio type and the default extension.
    BOOL CanClose() override { return RecordChosenType() ? TRUE : FALSE; }
    bool RecordChosenType();

    virtual bool RunSystemDialog();
    virtual const char *GetFilter();
    virtual const char *GetTitle();
    virtual const char *GetDefaultExt();

    // Set when the system dialog returned a name; only then does the
    // destructor copy it back.  A cancelled or failed dialog leaves the
    // caller's name as it was.
    bool Accepted = false;
    OPENFILENAME Ofn;
    BYTE Mode;
    char *CallerName;
    std::size_t CallerSize;
    std::vector<char> NameBuf; // the record's name buffer, sized for a path
    std::string InitialDir;

protected:
    void Ok(TMessage &msg) override;
    void Cancel(TMessage &msg) override;
};

// A name made whole against the current directory, with "." and ".."
// steps taken out; an empty name gives the current directory and "/".
std::string ExpandFileName(const char *name);
