// What the stand-in window side notes, for the executable side's tests.
#pragma once

#include "platform/window_side/window_side.h"

#include <string>

struct StandInLog {
    int runs = 0;
    int boxes = 0;
    int *argc = nullptr;
    char **argv = nullptr;
    int show = -1;
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0;
};

// What the stand-in's calls answer, to tell them from the executable's own.
constexpr int kStandInRunCode = 42;
constexpr int kStandInBoxAnswer = 7;
constexpr const char *kStandInLogSymbol = "stand_in_log";
