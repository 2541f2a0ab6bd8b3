// Any bytes as a song of the waveaudio device: its open (libsndfile's
// reading of the header and the first frames), then plays, positions,
// stops and seeks as MCI gives them, rendered into the mixer on the test
// clock.
#include "platform/mmsystem/modules/devices.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// The position a status gives, read back as milliseconds.
unsigned long StatusMs(mmsys::MciDevice &device, mmsys::StatusItem item)
{
    mmsys::MciRequest request;
    request.verb = mmsys::MciVerb::Status;
    request.item = item;
    std::string reply;
    if (device.Status(request, reply) != 0)
        __builtin_trap(); // a song answers every position it has
    return std::strtoul(reply.c_str(), nullptr, 10);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::MakeFile("input.flac");
    UseTestClock(true);
    SetMixerCaptureForTest([](const float *, std::size_t, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::PutFile(data, size);
    std::shared_ptr<mmsys::MciDevice> song;
    if (mmsys::OpenWaveAudio(fuzz::FilePath(), song) != 0)
        return 0;
    const unsigned long length = StatusMs(*song, mmsys::StatusItem::Length);
    if (song->Play(std::nullopt, std::nullopt, 1) != 0)
        __builtin_trap(); // the whole song always plays
    AdvanceTestClock(60);
    if (StatusMs(*song, mmsys::StatusItem::Position) > length)
        __builtin_trap();
    song->Stop(false);
    song->Seek(mmsys::SeekEnd::None, DWORD(length / 2));
    if (song->Play(std::nullopt, std::nullopt, 2) != 0)
        __builtin_trap();
    AdvanceTestClock(60);
    song->Play(DWORD(length - length / 8), std::nullopt, 3);
    AdvanceTestClock(60);
    if (StatusMs(*song, mmsys::StatusItem::Position) > length)
        __builtin_trap();
    song->Close();
    return 0;
}
