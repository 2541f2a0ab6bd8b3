// The device back ends (sound output, Wave files, the MIDI synthesizer, the
// CD) are modules of their own, loaded on first use: a start that plays
// nothing maps none of the sound libraries.  Each module exports one C
// function, sonabar_backend, returning its table.  The modules call back into
// the layer through the program's exported mmsys symbols.
#pragma once

#include "platform/mmsystem/mci_device.h"

#include <memory>
#include <string>

namespace mmsys
{

// Raised whenever a table changes, so an old module is refused.
constexpr unsigned kBackendVersion = 1;

struct OutputBackend {
    unsigned version;
    // Opens the output (kMixRate, kMixChannels, float), which then calls
    // mixer.Render from its own thread.  Returns the driver's name, or null.
    const char *(*open)(Mixer &mixer);
};

struct WaveBackend {
    unsigned version;
    BOOL (*play)(LPCSTR name, UINT flags);
    void (*waitForSoundsToEnd)();
    // A sound file streamed at the mixer's rate; null when it cannot be played.
    std::unique_ptr<Source> (*openFile)(const char *path, bool loop);
};

struct SequencerBackend {
    unsigned version;
    MCIERROR (*open)(const std::string &path, std::shared_ptr<MciDevice> &device);
    void (*forgetSoundFont)();
};

struct CdAudioBackend {
    unsigned version;
    MCIERROR (*open)(std::shared_ptr<MciDevice> &device);
    MCIERROR (*statusClosed)(const MciRequest &request, std::string &reply);
};

// A module's table, loaded on the first call; null when the module cannot be
// loaded (said once on standard error, with the reason).
const OutputBackend *OutputModule();
const WaveBackend *WaveModule();
const SequencerBackend *SequencerModule();
const CdAudioBackend *CdAudioModule();

// The Wave module's sound file (beeps use it); null without the module.
std::unique_ptr<Source> OpenSoundFile(const char *path, bool loop);

// Whether the module of that name ("output", "wave", "sequencer", "cdaudio")
// has been loaded, without loading it.
bool ModuleLoaded(const char *name);

// The folder the modules are looked for in: lib/sonabar beside the program
// (the build tree), else ../lib/sonabar (an installed prefix).
std::string ModuleDirectory();

// Tests: look in dir instead (an empty text puts the search back).  Only a
// module not loaded yet is affected.
void SetModuleDirectoryForTest(std::string dir);

} // namespace mmsys

// What every module defines.
extern "C" const void *sonabar_backend();
