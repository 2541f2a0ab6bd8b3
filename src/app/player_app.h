// The application object.
#pragma once

#include "framework/framework.h"

class TPlayerApp : public TApplication
{
public:
    explicit TPlayerApp(const char *name) : TApplication(name) {}
    void StartInstance() override;
    void CreateMainWindow() override;
    BOOL PreFilterMessage(MSG *msg) override;

    // True when the argument was played without a window.
    bool PlayedHidden = false;
};

// True when this start shows no window of its own: a later copy, or a hidden
// start-up play (Show off and a file named).
bool StartsWithoutWindow();

// The later-instance path: raise the running window, play our own argument.
void PlayInLaterInstance();

// Program entry after the run time's and the window system's start-up.
int SonabarMain();
