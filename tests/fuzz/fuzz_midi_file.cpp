// Any bytes as a MIDI song: RMID unwrapping, the Standard MIDI File reader
// and the tempo map built from it.
#include "platform/mmsystem/midi_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t offset = 0, length = 0;
    if (mmsys::UnwrapRmid(data, size, offset, length) == mmsys::RmidResult::Ok &&
        (offset > size || length > size - offset))
        __builtin_trap(); // the data chunk must lie inside the file
    mmsys::MidiSong song;
    if (mmsys::ReadMidiSong(data, size, song) == mmsys::MidiLoad::Ok) {
        // What is taken must be playable to its end: ticks a beat, time
        // moving on under every tempo.
        if ((song.division & 0x8000) || song.division == 0)
            __builtin_trap();
        for (const auto &t : song.tempos)
            if (t.microsPerQuarter == 0)
                __builtin_trap();
        const std::uint64_t length = song.LengthMicros();
        song.TickAt(length);
        song.TickAt(length / 2);
        song.MicrosAt(song.totalTicks / 3);
    }
    return 0;
}
