// The device back ends (sound output, Wave files, the MIDI synthesizer, the
// CD) are modules of their own, loaded on first use: a start that plays
// nothing maps none of the sound libraries.  Each module exports one C
// function, sonabar_backend, returning its table.
//
// Across the boundary:
// - A module links the layer's core (libsonabar_mmcore: the mixer, the engine
//   lock, the play observer and BlockUntil, media files, the MCI device base,
//   the command parser and the position formats) and its own sound library.
//   It calls nothing else: not the program, not USER, not the toolkit.  The
//   core never calls into a module but through its table.
// - The core owns the mixer, the engine lock and the notifications.  A module
//   posts no message: its device reports the end of a play through
//   MciDevice::PlayEnded.
// - A device a module opens belongs to MCI's device table, which closes it
//   (MciDevice::Close) before letting it go; a source put on the mixer is
//   shared with the mixer until it is removed or finished.
// - A module, its table and the texts the table points to stay loaded until
//   the process ends.
#pragma once

#include "platform/mmsystem/mci_device.h"

#include <memory>
#include <string>
#include <string_view>

namespace mmsys
{

// Raised whenever DeviceModuleTable or MciDevice changes, so an old module
// is refused.
constexpr unsigned kDeviceModuleVersion = 5;

// What a device module hands over: the device it serves and its entry points.
struct DeviceModuleTable {
    unsigned version; // kDeviceModuleVersion
    // The MCI device type it serves ("sequencer"); null in a module that is
    // no MCI device (the Wave sounds).
    const char *type;
    // The files it plays when "open" names no type: their extensions with
    // the dot, ending in null.  A device that has none opens on no file.
    const char *const *extensions;

    // MCI: opens a device of the type on a file (empty for a device without
    // extensions).  Null in a module that is no MCI device.
    MCIERROR (*open)(const std::string &file, std::shared_ptr<MciDevice> &device);
    // Answers "status TYPE ..." while no device of the type is open; null
    // where such a status is no device's.
    MCIERROR (*statusClosed)(const MciRequest &request, std::string &reply);

    // Wave sounds: sndPlaySound, the wait for its sound, how far it has
    // played, and a sound file streamed at the mixer's rate (null when it
    // cannot be played).  Null in the other modules.
    BOOL (*playSound)(LPCSTR name, UINT flags);
    void (*waitForSound)();
    BOOL (*soundPosition)(DWORD *playedMs, DWORD *lengthMs);
    std::unique_ptr<Source> (*openSoundFile)(const char *path, bool loop);

    // Drops what the module keeps from one device to the next (the
    // SoundFont), so a test can make it search again; may be null.
    void (*forgetForTest)();
};

// The output module keeps a shape of its own: it serves the mixer, not a
// device.  Raised whenever OutputModuleTable changes.
constexpr unsigned kOutputModuleVersion = 3;

struct OutputModuleTable {
    unsigned version; // kOutputModuleVersion
    // Opens the lane's device (kMixRate, kMixChannels, float, blocks of
    // blockFrames), which then calls mixer.Render for the lane from its own
    // thread.  Returns the driver's name, or null; null too where the device
    // cannot be opened beside the other lane's.
    const char *(*open)(Mixer &mixer, OutputLane lane, std::size_t blockFrames);
    // Closes the lane's device, waiting out what it holds.
    void (*close)(OutputLane lane);
    // Starts what the first open needs before any device (the sound
    // library's audio), opening none, so that open is quick; any thread,
    // any number of times.  May be null.
    void (*prepare)();
};

// The MCI device types the modules serve, and the files the sequencer and
// the waveaudio device play opened by name: the loader lists them before it
// loads a module, and each module's table says them again.
inline constexpr char kSequencerType[] = "sequencer";
inline constexpr const char *kSequencerExtensions[] = {".mid", ".rmi", nullptr};
// The songs of sampled sound (the waveaudio device plays any file libsndfile
// reads when its type is given).
inline constexpr char kWaveAudioType[] = "waveaudio";
inline constexpr const char *kWaveAudioExtensions[] = {".flac", ".ogg", ".oga",
                                                       ".opus", ".mp3", nullptr};
inline constexpr char kCdAudioType[] = "cdaudio";

// A module that can be loaded, listed with what it serves, which is known
// before the module is loaded (once loaded, its table says it).
struct Module;

// The module serving the MCI device type (any case), or the one playing the
// file by its extension (any case); null when none does.  Neither loads it.
const Module *FindDeviceModule(std::string_view type);
const Module *FindDeviceModuleForFile(std::string_view file);
// The type the module serves, in its own case.
const char *DeviceType(const Module &module);
// Whether its device is opened on a file (it plays some), else on none.
bool PlaysFiles(const Module &module);
// Whether it answers "status TYPE ..." while no device of its type is open.
bool AnswersWhileClosed(const Module &module);

// A module's table, loaded on the first call; null when the module cannot be
// loaded (said once on standard error, with the reason).
const DeviceModuleTable *LoadDeviceModule(const Module &module);
const DeviceModuleTable *WaveModule();
const OutputModuleTable *OutputModule();
// Loads the output module and prepares it, opening no device: what the
// mixer's first open waits for, done ahead on another thread.
void PrepareOutput();

// The Wave module's sound file (beeps use it); null without the module.
std::unique_ptr<Source> OpenSoundFile(const char *path, bool loop);

// Whether the module of that name ("output", "wave", "sequencer", "waveaudio",
// "cdaudio") has been loaded, without loading it.
bool ModuleLoaded(std::string_view name);

} // namespace mmsys

// What every module defines.
extern "C" const void *sonabar_backend();
