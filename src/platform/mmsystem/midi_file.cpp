/*
 * Parses a Standard MIDI File, bare or wrapped in RIFF RMID, into a MidiSong and converts between
 * its ticks and microseconds. ReadMidiSong unwraps first, then ReadSmf walks the chunks and hands
 * each track to ReadTrack, which collects tempo changes and the longest track's end. The
 * conversions depend on what ReadSmf sets up last: tempos sorted by tick, the first at tick 0, and
 * a division that is not zero. Other results than Ok can leave the song half filled.
 */
#include "platform/mmsystem/midi_file.h"

#include <algorithm>
#include <cstring>

namespace mmsys
{

namespace
{

// RIFF sizes are little-endian, MIDI sizes big-endian. Each byte is widened before its shift,
// since a high byte moved up by 24 would not fit an int.
std::uint32_t Le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint32_t Be32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
std::uint16_t Be16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}

// Ticks beyond this are taken for damage (FluidSynth keeps ticks in an int).
constexpr std::uint64_t kMaxTicks = 0x7FFFFFFF;
// FluidSynth's player holds no more tracks than this; it fails to load a
// song with more, and then never reaches its end.
constexpr unsigned kMaxTracks = 128;

// The meta events whose length FluidSynth checks: a song with another
// length fails to load there.
bool MetaLengthPlayable(std::uint8_t type, std::uint32_t len)
{
    switch (type) {
    case 0x2F: // End of Track
        return len == 0;
    case 0x51: // Set Tempo
        return len == 3;
    case 0x54: // SMPTE Offset
        return len == 5;
    case 0x58: // Time Signature
        return len == 4;
    case 0x59: // Key Signature
        return len == 2;
    default:
        return true;
    }
}

// A cursor that checks each read against the end of one track. Byte, Peek and Skip move nothing
// when they fail; VarLen may already have taken bytes.
class Reader
{
public:
    Reader(const std::uint8_t *p, std::size_t n) : p_(p), end_(p + n) {}
    bool AtEnd() const { return p_ >= end_; }
    bool Byte(std::uint8_t &b)
    {
        if (p_ >= end_)
            return false;
        b = *p_++;
        return true;
    }
    bool Peek(std::uint8_t &b) const
    {
        if (p_ >= end_)
            return false;
        b = *p_;
        return true;
    }
    bool VarLen(std::uint32_t &v)
    {
        v = 0;
        // Seven bits a byte, the highest first, with the top bit meaning that more follow: 0x81
        // 0x48 gives (1 << 7) | 0x48 = 200. Four bytes give at most 0x0FFFFFFF.
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(b))
                return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false; // longer than the four bytes a file may use
    }
    bool Skip(std::uint32_t n)
    {
        // Compares with the bytes left, so that no pointer beyond the end is ever formed from a
        // large n.
        if (std::size_t(end_ - p_) < n)
            return false;
        p_ += n;
        return true;
    }
    const std::uint8_t *Here() const { return p_; }

private:
    const std::uint8_t *p_;
    const std::uint8_t *end_;
};

MidiLoad ReadTrack(const std::uint8_t *data, std::size_t size, MidiSong &song)
{
    Reader r(data, size);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!r.AtEnd()) {
        std::uint32_t delta;
        if (!r.VarLen(delta))
            return MidiLoad::Damaged;
        // Ticks count from the track's start. The check after each addition keeps the sum far from
        // overflow and makes the later casts to 32 bits lossless.
        tick += delta;
        if (tick > kMaxTicks)
            return MidiLoad::Damaged;
        std::uint8_t status;
        // Only peeked: without the top bit this is already the first data byte of a message under
        // running status, and must stay unread for the Skip below.
        if (!r.Peek(status))
            return MidiLoad::Damaged;
        if (status & 0x80) {
            r.Byte(status);
            // Channel messages set the running status; system exclusive and meta events clear it,
            // and the other system messages leave it as it was.
            if (status < 0xF0)
                running = status;
            else if (status == 0xF0 || status == 0xF7 || status == 0xFF)
                running = 0;
        } else {
            if (!running)
                return MidiLoad::Damaged;
            status = running;
        }
        if (status == 0xFF) {
            std::uint8_t type;
            std::uint32_t len;
            if (!r.Byte(type) || !r.VarLen(len))
                return MidiLoad::Damaged;
            const std::uint8_t *body = r.Here();
            if (!r.Skip(len))
                return MidiLoad::Damaged;
            // Comes before the tempo is read: a type 0x51 that passes has exactly the three bytes
            // used below.
            if (!MetaLengthPlayable(type, len))
                return MidiLoad::Unplayable;
            if (type == 0x51) {
                // Three bytes, highest first: 07 A1 20 is 500000 microseconds a quarter note.
                const auto tempo = std::uint32_t(body[0] << 16 | body[1] << 8 | body[2]);
                // No time between beats: the player's clock would stand still.
                if (tempo == 0)
                    return MidiLoad::Unplayable;
                song.tempos.push_back({std::uint32_t(tick), tempo});
            }
            // Bytes after End of Track are ignored, and a track that runs out without one is
            // accepted too.
            if (type == 0x2F)
                break;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t len;
            if (!r.VarLen(len) || !r.Skip(len))
                return MidiLoad::Damaged;
        } else if (status >= 0xF1) {
            const std::uint32_t n = (status == 0xF2)                     ? 2
                                    : (status == 0xF1 || status == 0xF3) ? 1
                                                                         : 0;
            if (!r.Skip(n))
                return MidiLoad::Damaged;
        } else {
            const std::uint8_t kind = status & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            if (!r.Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
                return MidiLoad::Damaged;
        }
    }
    song.totalTicks = std::max(song.totalTicks, std::uint32_t(tick));
    return MidiLoad::Ok;
}

MidiLoad ReadSmf(const std::uint8_t *data, std::size_t size, MidiSong &song)
{
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0)
        return MidiLoad::NotMidi;
    const std::uint32_t headerLen = Be32(data + 4);
    // The size test above keeps size - 8 from wrapping. A header longer than six bytes is allowed,
    // and its extra bytes are stepped over.
    if (headerLen < 6 || headerLen > size - 8)
        return MidiLoad::Damaged;
    song.format = Be16(data + 8);
    const std::uint16_t tracks = Be16(data + 10);
    song.division = Be16(data + 12);
    if (song.format > 2 || tracks == 0 || song.division == 0)
        return MidiLoad::Damaged;
    // SMPTE time (frames a second, not ticks a beat) is not played by
    // FluidSynth; nor are more tracks than its player holds. The song is
    // still read to its end, so that a damaged one is called damaged.
    const bool unsupported = (song.division & 0x8000) || tracks > kMaxTracks;
    song.tempos.clear();
    song.totalTicks = 0;
    std::size_t p = 8 + headerLen;
    unsigned found = 0;
    while (p + 8 <= size && found < tracks) {
        const std::uint32_t len = Be32(data + p + 4);
        // The loop condition guarantees p + 8 <= size, so this subtraction cannot wrap.
        if (len > size - p - 8)
            return MidiLoad::Damaged;
        // Other chunk types are passed over and do not count towards the declared tracks.
        if (std::memcmp(data + p, "MTrk", 4) == 0) {
            if (const MidiLoad track = ReadTrack(data + p + 8, len, song); track != MidiLoad::Ok)
                return track;
            ++found;
        }
        p += 8 + std::size_t(len);
    }
    if (found < tracks)
        return MidiLoad::Damaged;
    if (unsupported)
        return MidiLoad::Unsupported;
    // Tracks append their tempos one after another, so the merged list needs sorting. Stable, so
    // that of several changes at one tick the last read stays last and takes effect; the earlier
    // ones span zero ticks.
    std::stable_sort(
        song.tempos.begin(), song.tempos.end(),
        [](const MidiSong::Tempo &a, const MidiSong::Tempo &b) { return a.tick < b.tick; });
    // Until the first tempo event a quarter note lasts 500000 microseconds, which is 120 beats a
    // minute.
    if (song.tempos.empty() || song.tempos.front().tick != 0)
        song.tempos.insert(song.tempos.begin(), {0, 500000});
    song.smf.assign(data, data + size);
    return MidiLoad::Ok;
}

} // namespace

RmidResult UnwrapRmid(const std::uint8_t *data, std::size_t size, std::size_t &offset,
                      std::size_t &length)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "RMID", 4) != 0)
        return RmidResult::NotRmid;
    const std::uint32_t riffLen = Le32(data + 4);
    // The RIFF length counts the four bytes of "RMID" but not the eight before them.
    if (riffLen < 4 || riffLen > size - 8)
        return RmidResult::Damaged;
    const std::size_t end = 8 + std::size_t(riffLen);
    std::size_t p = 12;
    while (p + 8 <= end) {
        const std::uint32_t len = Le32(data + p + 4);
        if (len > end - p - 8)
            return RmidResult::Damaged;
        if (std::memcmp(data + p, "data", 4) == 0) {
            offset = p + 8;
            length = len;
            return RmidResult::Ok;
        }
        // RIFF pads odd chunks to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        p += 8 + std::size_t(len) + (len & 1);
    }
    return RmidResult::Damaged;
}

MidiLoad ReadMidiSong(const std::uint8_t *data, std::size_t size, MidiSong &song)
{
    std::size_t offset = 0, length = 0;
    switch (UnwrapRmid(data, size, offset, length)) {
    case RmidResult::Ok: {
        const MidiLoad inner = ReadSmf(data + offset, length, song);
        // Inside an RMID wrapper, data that is not MIDI means a broken file, not another file
        // type.
        return inner == MidiLoad::NotMidi ? MidiLoad::Damaged : inner;
    }
    case RmidResult::Damaged:
        return MidiLoad::Damaged;
    case RmidResult::NotRmid:
        break;
    }
    return ReadSmf(data, size, song);
}

namespace
{

// Microseconds of one tick under a tempo, as a fraction num / den (ticks
// a quarter note: SMPTE time is refused).
void TickLength(const MidiSong &song, std::uint32_t microsPerQuarter, std::uint64_t &num,
                std::uint64_t &den)
{
    num = microsPerQuarter;
    den = song.division;
}

} // namespace

// Adds up the stretches between tempo changes, each rounded down. With division 480 and tempos
// 500000 at tick 0 and 250000 at tick 480, tick 960 gives 500000 + 250000 = 750000.
std::uint64_t MidiSong::MicrosAt(std::uint32_t tick) const
{
    std::uint64_t micros = 0;
    for (std::size_t i = 0; i < tempos.size(); ++i) {
        const std::uint32_t from = tempos[i].tick;
        if (from >= tick)
            break;
        const std::uint32_t to = i + 1 < tempos.size() ? std::min(tempos[i + 1].tick, tick) : tick;
        std::uint64_t num, den;
        TickLength(*this, tempos[i].microsPerQuarter, num, den);
        micros += std::uint64_t((unsigned __int128)(to - from) * num / den);
    }
    return micros;
}

// Walks the same stretches as MicrosAt, so both round alike at tempo changes. In the example
// there, 625000 passes the first stretch, and the 125000 left give 125000 * 480 / 250000 = 240
// ticks, so tick 720.
std::uint32_t MidiSong::TickAt(std::uint64_t micros) const
{
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < tempos.size(); ++i) {
        std::uint64_t num, den;
        TickLength(*this, tempos[i].microsPerQuarter, num, den);
        const bool last = i + 1 == tempos.size();
        const std::uint64_t span =
            last ? 0
                 : std::uint64_t((unsigned __int128)(tempos[i + 1].tick - tempos[i].tick) * num /
                                 den);
        // The last tempo has no end. A time exactly on a change belongs to the new tempo, and at
        // never exceeds micros, so the subtraction cannot wrap.
        if (last || at + span > micros) {
            const unsigned __int128 ticks = num ? (unsigned __int128)(micros - at) * den / num : 0;
            // Limited before narrowing, as a large time could give more ticks than 32 bits hold.
            return std::uint32_t(std::min<unsigned __int128>(tempos[i].tick + ticks, kMaxTicks));
        }
        at += span;
    }
    // Reached only when there are no tempos, as in a song not yet loaded.
    return 0;
}

} // namespace mmsys
