// The progress dialog of the blocking play loops, with its message pump.
#pragma once

#include "framework/framework.h"

class TStatusDialog : public TDialog
{
public:
    TStatusDialog(TWindowsObject *parent, const char *templateName);

    bool Running;

    void StartStatus(const char *text);
    void SetFileLine(const char *text);
    void SetCountLine(const char *text);
    void HideStatus();
    bool IsRunning() const;
    // Takes every waiting message of the program and handles it; never waits.
    virtual void PumpMessages();

protected:
    void CancelResponse(TMessage &msg);
    void WindowDestroyed() override;
};
