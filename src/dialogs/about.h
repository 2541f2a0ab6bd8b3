// The About box.
#pragma once

#include "framework/framework.h"

// A dialog whose three texts, owned as its children, are filled at set-up.
class TAboutDialog : public TDialog
{
public:
    TAboutDialog(TWindowsObject *parent, const char *templateName);
    void SetupWindow() override;

    TStatic *ModeText;
    TStatic *MemoryText;
    TStatic *ResourcesText;
};
