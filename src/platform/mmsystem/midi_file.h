// Standard MIDI Files and their RIFF RMID wrapping, read by our own code:
// FluidSynth cannot read RMID and accepts damaged files only to fail later.
// Needs neither SDL nor FluidSynth (the fuzzers build it alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mmsys
{

enum class RmidResult { NotRmid, Damaged, Ok };
// Finds the Standard MIDI File inside a RIFF RMID file, checking every chunk
// size against the RIFF chunk and the data.
RmidResult UnwrapRmid(const std::uint8_t *data, std::size_t size, std::size_t &offset,
                      std::size_t &length);

struct MidiSong {
    struct Tempo {
        std::uint32_t tick;
        std::uint32_t microsPerQuarter;
    };
    std::uint16_t format = 0;
    std::uint16_t division = 0;
    std::uint32_t totalTicks = 0;  // the last event of the longest track
    std::vector<Tempo> tempos;     // by tick, the first at tick 0
    std::vector<std::uint8_t> smf; // the Standard MIDI File itself

    std::uint64_t MicrosAt(std::uint32_t tick) const;
    std::uint32_t TickAt(std::uint64_t micros) const;
    std::uint64_t LengthMicros() const { return MicrosAt(totalTicks); }
};

// Unplayable: a song that FluidSynth's player would fail to load or
// would never play to its end (a tempo of 0, meta events of lengths it
// refuses). Unsupported: a well-formed song in a form the player does not
// take (SMPTE time, more tracks than it holds).
enum class MidiLoad { Ok, NotMidi, Damaged, Unplayable, Unsupported };
// Reads a Standard MIDI File or an RMID file holding one.
MidiLoad ReadMidiSong(const std::uint8_t *data, std::size_t size, MidiSong &song);

} // namespace mmsys
