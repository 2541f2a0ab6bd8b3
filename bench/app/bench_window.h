// The main window made the way a normal start makes it, once per benchmark
// program, on the multimedia test clock.  The caller picks the platform and
// the folder first.
#pragma once

#include "app/player_app.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/testing.h"
#include "resources/resources.h"

inline TPlayerWindow *BenchWindow()
{
    static TPlayerApp *app = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "sonabar-bench";
        static char *argv[] = {name, nullptr};
        StartWindowSystem(argc, argv);
        RegisterResources(&ProgramResources());
        SetCommandLine(argc, argv);
        UseTestClock(true);
        app = new TPlayerApp("Sonabar");
        app->CreateMainWindow();
        app->MainWindow = app->MakeWindow(app->MainWindow);
    }
    return static_cast<TPlayerWindow *>(app->MainWindow);
}

// Lets the window draw and answer what a step left, as the message loop would.
inline void SettleBenchWindow()
{
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
