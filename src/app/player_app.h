// The application object.
#pragma once

#include "framework/framework.h"

#include <memory>

class TMediaControl;

class TPlayerApp : public TApplication
{
public:
    explicit TPlayerApp(const char *name);
    ~TPlayerApp() override;
    void StartInstance() override;
    void CreateMainWindow() override;
    BOOL PreFilterMessage(MSG *msg) override;

    // True when the argument was played without a window.
    bool PlayedHidden = false;

private:
    // The desktop's media keys reach the main window while it exists.
    void OfferMediaControls();
    void WithdrawMediaControls();

    std::unique_ptr<TMediaControl> mediaControl_;
    int playListener_ = 0;
};

// True when this start shows no window of its own: a later copy, or a hidden
// start-up play (Show off and a file named).
bool StartsWithoutWindow();

// The later-instance path: raise the running window, play our own argument.
void PlayInLaterInstance();

// Program entry after the run time's and the window system's start-up.
int SonabarMain();
