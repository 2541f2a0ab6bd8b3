// A stand-in for the window side: its run and its box note what they are
// given.  Built twice, once of the table's version and once of another.
#include "window_side/stand_in_window_side.h"

namespace
{

StandInLog standInLog;

int Run(int &argc, char **argv, int show)
{
    ++standInLog.runs;
    standInLog.argc = &argc;
    standInLog.argv = argv;
    standInLog.show = show;
    return kStandInRunCode;
}

int Box(int &argc, char **argv, HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    ++standInLog.boxes;
    standInLog.argc = &argc;
    standInLog.argv = argv;
    standInLog.owner = owner;
    standInLog.text = text ? text : "";
    standInLog.caption = caption ? caption : "";
    standInLog.style = style;
    return kStandInBoxAnswer;
}

const window_side::Table kTable{STAND_IN_VERSION, &Run, &Box};

} // namespace

extern "C" __attribute__((visibility("default"))) const window_side::Table *sonabar_window_side()
{
    return &kTable;
}

extern "C" __attribute__((visibility("default"))) StandInLog *stand_in_log()
{
    return &standInLog;
}
