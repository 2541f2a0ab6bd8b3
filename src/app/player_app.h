// The application object, in the window side: the program's windowed run
// (WindowedMain, platform/window_side/window_side.h) makes it and runs it.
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

private:
    // The desktop's media keys reach the main window while it exists.
    void OfferMediaControls();
    void WithdrawMediaControls();

    std::unique_ptr<TMediaControl> mediaControl_;
    int playListener_ = 0;
};
