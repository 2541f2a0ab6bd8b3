/*
 * Shows the Windows mode, the free system resources and the free memory in an about box. The
 * constructor only makes the three text controls; their texts wait for SetupWindow, because the
 * controls are bound to real windows just before it runs.
 */
#include "dialogs/about.h"

#include "platform/kernel/kernel.h"
#include "resources/ids.h"
#include "shared/globals.h"

#include <algorithm>

TAboutDialog::TAboutDialog(TWindowsObject *parent, const char *templateName)
    : TDialog(parent, templateName)
{
    ModeText = new TStatic(this, IdModeText, 20);
    MemoryText = new TStatic(this, IdMemoryText, 20);
    ResourcesText = new TStatic(this, IdResourcesText, 20);
}

void TAboutDialog::SetupWindow()
{
    TDialog::SetupWindow();

    const WORD flags = LOWORD(GetWinFlags());
    if (flags & WF_ENHANCED)
        ModeText->SetText(LoadText(IdsEnhancedMode).c_str());
    else if (flags & WF_STANDARD)
        ModeText->SetText(LoadText(IdsStandardMode).c_str());
    else
        ModeText->SetText(LoadText(IdsUnknownMode).c_str());

    DWORD resources;
    // With minor version 0 the figure is worked out here from the USER and GDI heaps, free bytes
    // in the low word and size in the high word. 12000 free of 60000 gives 20, and the scarcer
    // heap decides: 20 and 35 show 20.
    if (HIBYTE(LOWORD(GetVersion())) == 0) {
        const DWORD user = GetHeapSpaces(GetModuleHandle("USER"));
        const DWORD gdi = GetHeapSpaces(GetModuleHandle("GDI"));
        // An empty heap size would divide by zero; it counts as nothing free.
        const DWORD userPercent = HIWORD(user) ? DWORD(LOWORD(user)) * 100 / HIWORD(user) : 0;
        const DWORD gdiPercent = HIWORD(gdi) ? DWORD(LOWORD(gdi)) * 100 / HIWORD(gdi) : 0;
        resources = std::min(userPercent, gdiPercent);
    } else {
        resources = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    }
    ResourcesText->SetText(FormatLoaded(IdsResourcesFree, static_cast<int>(resources)).c_str());

    const unsigned long kilobytes = static_cast<unsigned long>(GetFreeSpace(0) / 1024);
    MemoryText->SetText(FormatLoaded(IdsMemoryFree, kilobytes).c_str());
}
