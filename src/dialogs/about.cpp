/*
 * Fills the About box with the mode, the free system resources and the free memory, read once at
 * set-up. The constructor only creates the text objects; the framework binds them to their
 * controls just before SetupWindow, the first place where they can take text.
 */
#include "dialogs/about.h"

#include "platform/kernel/kernel.h"
#include "resources/ids.h"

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
        ModeText->SetText("Enhanced Mode");
    else if (flags & WF_STANDARD)
        ModeText->SetText("Standard Mode");
    else
        ModeText->SetText("Unknown Mode");

    char text[32];
    DWORD resources;
    // This byte is the minor version: for 0 the percentage is worked out from two heaps, otherwise
    // the system supplies it.
    if (HIBYTE(LOWORD(GetVersion())) == 0) {
        const DWORD user = GetHeapSpaces(GetModuleHandle("USER"));
        const DWORD gdi = GetHeapSpaces(GetModuleHandle("GDI"));
        // An empty heap size would divide by zero; it counts as nothing free.
        const DWORD userPercent = HIWORD(user) ? DWORD(LOWORD(user)) * 100 / HIWORD(user) : 0;
        const DWORD gdiPercent = HIWORD(gdi) ? DWORD(LOWORD(gdi)) * 100 / HIWORD(gdi) : 0;
        // The scarcer heap decides: 30000 free of 60000 is 50, 12000 of 48000 is 25, so 25 is
        // shown.
        resources = std::min(userPercent, gdiPercent);
    } else {
        resources = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    }
    wsprintf(text, sizeof text, "%d%% Free", static_cast<int>(resources));
    ResourcesText->SetText(text);

    const unsigned long kilobytes = static_cast<unsigned long>(GetFreeSpace(0) / 1024);
    wsprintf(text, sizeof text, "%lu KB Free", kilobytes);
    MemoryText->SetText(text);
}
