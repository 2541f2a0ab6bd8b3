// The Play List editor: the files of one directory on the left, the play
// list on the right.
#pragma once

#include "framework/framework.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include <string>
#include <vector>

// The window that plays the editor's files: a song's notification, its error
// box and the Stop button that ends it are that window's own.  The editor
// asks it through its parent.
class TSongPlayer
{
public:
    // Plays a file as the audio type plays it (a song with songCommand); a
    // Wave sound's failure is the caller's to show.
    virtual FilePlay PlayFile(const AudioType *type, const char *path, UINT soundFlags,
                              const char *songCommand) = 0;

protected:
    ~TSongPlayer() = default;
};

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
    // False, with the user told why, when the file could not be written.
    bool WritePlayList();
    // False when the user asked for a save and it failed.
    bool AskSaveChanges();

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
    // False when a name was chosen and the save failed; a cancelled dialog
    // saves nothing and is no failure.
    bool SaveAs();
    void Help();

protected:
    void Ok(TMessage &msg) override;

private:
    // PlayListDir, one "/" and the name.
    std::string PathInDir(const char *name) const;
    // Add to List for the selected file; a name a play list cannot hold is
    // not added but put on leftOut.
    void AddSelected(std::vector<std::string> &leftOut);
    // One box naming the files left out, and why.
    void TellLeftOut(const std::vector<std::string> &leftOut);
    void ShowListName();
};
