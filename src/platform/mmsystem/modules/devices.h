// The functions each device module's table is made of (wave.cpp,
// sequencer.cpp, waveaudio.cpp, cdaudio.cpp, built into their modules only).
// What each serves is the contract's (backends.h).
#pragma once

#include "platform/mmsystem/mci_device.h"

#include <memory>
#include <string>

namespace mmsys
{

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
