// The Choose Recorder dialog: the command the Recorder button starts.
#pragma once

#include "framework/framework.h"

class TRecorderDialog : public TDialog
{
public:
    TRecorderDialog(TWindowsObject *parent, const char *templateName);

    TEdit *RecorderEdit;
    char RecorderPath[PATHBUFSIZE] = "";
    UINT HelpMsgId = 0;

    void DefWndProc(TMessage &msg) override;
    void SetupWindow() override;
    void Browse();
    void Help();

protected:
    void Ok(TMessage &msg) override;
};

// The recorder a settings file without the key names.
constexpr const char *DefaultRecorder = "audacity";

// The recorder command of the settings file, DefaultRecorder without one.
void ReadRecorder(char (&buffer)[PATHBUFSIZE]);
