#include "app/windowless.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "platform/window_side/window_side.h"
#include "shared/audio_types.h"

#include <cstdio>
#include <string>

namespace
{

// The files it plays come from the table of audio types.
std::string UsageText()
{
    const std::string played = "FILE, a " + PlayedExtensionsText() + " file, is played at start.\n";
    return "Usage: sonabar [FILE]\n"
           "       sonabar --help | --version\n"
           "\n"
           "Plays the Wave, MIDI and music files of a folder, or the tracks of an audio CD.\n" +
           played +
           "\n"
           "  --help     print this text and end\n"
           "  --version  print the version and end\n"
           "\n"
           "Settings: ${XDG_CONFIG_HOME:-$HOME/.config}/sonabar/SONABAR.INI\n"
           "Environment: SONABAR_SOUNDFONT, SONABAR_CDROM, SDL_AUDIODRIVER\n"
           "See sonabar(1) for more.\n";
}

// Answers --help and --version given as the only argument; false for any
// other command line, whose argument is a file.
bool AnswerInfoOption(int &exitCode)
{
    if (ParamCount() != 1)
        return false;
    const std::string option = ParamStr(1);
    if (option == "--help")
        std::fputs(UsageText().c_str(), stdout);
    else if (option == "--version")
        std::fputs("sonabar " SONABAR_VERSION "\n", stdout);
    else
        return false;
    // A text that could not be written is no success.
    exitCode = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    SetCommandLine(argc, argv);
    if (int exitCode = 0; AnswerInfoOption(exitCode))
        return exitCode;
    // Decided once: a later copy and a hidden start-up play run here, and
    // reach the display only when they must show a box; a windowed run is
    // the window side's.
    if (StartsWithoutWindow()) {
        DeferWindowSystem(argc, argv);
        return RunWithoutWindow();
    }
    return RunWindowSide(argc, argv, SW_SHOWNORMAL);
}
