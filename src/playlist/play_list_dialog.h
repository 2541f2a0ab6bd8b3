// The Play List editor: the files of one directory on the left, the play
// list on the right.
#pragma once

#include "framework/framework.h"
#include "resources/ids.h"

// The directory FilesBox lists; entries the editor adds are built from it.
extern char PlayListDir[PATHBUFSIZE];

class TPlayListDialog : public TDialog
{
public:
    TPlayListDialog(TWindowsObject *parent, const char *templateName);

    void DefWndProc(TMessage &msg) override;
    void SetupWindow() override;

    TListBox *FilesBox;
    TListBox *PlayBox;
    bool Modified = false;
    UINT HelpMsgId = 0;
    short HelpContext = 0;

    void FillFiles();
    void ReadPlayList();
    void WritePlayList();
    void AskSaveChanges();

    void AddToList();
    void AddAll();
    void RemoveFrom();
    void ClearPlayList();
    void PlayFile();
    void StopFile();
    void FilesNotify(TMessage &msg);
    void PlayBoxNotify(TMessage &msg);
    void ChangeDirectory();
    void OpenList();
    void SaveAs();
    void Help();

protected:
    void Ok(TMessage &msg) override;

private:
    // PlayListDir, one "/" and the name.
    std::string PathInDir(const char *name) const;
    void ShowListName();
};
