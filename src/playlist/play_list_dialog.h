// The Play List editor: the files of one directory on the left, the play
// list on the right.
#pragma once

#include "framework/framework.h"

// The directory FilesBox lists; entries the editor adds are built from it.
extern char PlayListDir[PATHBUFSIZE];

// Control ids of the editor
constexpr int IdFilesBox = 101;
constexpr int IdFilesChangeDir = 102;
constexpr int IdPlayBox = 103;
constexpr int IdOpenList = 104;
constexpr int IdSaveList = 105;
constexpr int IdSaveListAs = 106;
constexpr int IdAddToList = 201;
constexpr int IdRemoveFrom = 202;
constexpr int IdClearList = 203;
constexpr int IdPlayFile = 204;
constexpr int IdStopFile = 205;
constexpr int IdAddAll = 206;
constexpr int IdEntryLabel = 300;
constexpr int IdFilesLabel = 301;
constexpr int IdHelp = 911;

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
