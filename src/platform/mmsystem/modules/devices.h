// The device modules: what each serves, which the loader lists before it
// loads one (backends.cpp), and the functions each module's table is made of
// (wave.cpp, sequencer.cpp, waveaudio.cpp, cdaudio.cpp, built into their
// modules only).
#pragma once

#include "platform/mmsystem/mci_device.h"

#include <memory>
#include <string>

namespace mmsys
{

// The MCI device types, and the files the sequencer plays opened by name.
inline constexpr char kSequencerType[] = "sequencer";
inline constexpr const char *kSequencerExtensions[] = {".mid", ".rmi", nullptr};
// The songs of sampled sound the waveaudio device plays opened by name (it
// plays any file libsndfile reads when its type is given).
inline constexpr char kWaveAudioType[] = "waveaudio";
inline constexpr const char *kWaveAudioExtensions[] = {".flac", ".ogg", ".oga",
                                                       ".opus", ".mp3", nullptr};
inline constexpr char kCdAudioType[] = "cdaudio";

// The Wave module (wave.cpp): sndPlaySound's sound, the wait for it and how
// far it has played.
BOOL PlayWave(LPCSTR name, UINT flags);
void WaitForWave();
BOOL WavePosition(DWORD *playedMs, DWORD *lengthMs);

// The sequencer module (sequencer.cpp).
MCIERROR OpenSequencer(const std::string &path, std::shared_ptr<MciDevice> &device);
// Lets the SoundFont go, so the next song searches for one again.
void ForgetSoundFont();

// The waveaudio module (waveaudio.cpp).
MCIERROR OpenWaveAudio(const std::string &path, std::shared_ptr<MciDevice> &device);

// The cdaudio module (cdaudio.cpp): the drive, and "status cdaudio ..." while
// it is not open.
MCIERROR OpenCdAudio(std::shared_ptr<MciDevice> &device);
MCIERROR CdStatusClosed(const MciRequest &request, std::string &reply);

} // namespace mmsys
