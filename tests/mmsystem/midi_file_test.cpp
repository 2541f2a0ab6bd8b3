// Our reader of Standard MIDI Files and RMID files.
#include "platform/mmsystem/midi_file.h"
#include "sample_writers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using mmsys::MidiLoad;
using mmsys::MidiSong;

// Feeds byte strings built in memory to the song reader and checks the MidiLoad it returns, along
// with the lengths and tempo times of songs that load. Most bad files start as a good song, bare
// or wrapped as RMID, with a few bytes cut or overwritten at fixed offsets. The results are kept
// apart: bytes that are no song, a broken song, and a well-formed one that the player does not
// take.
MidiLoad Read(const std::string &bytes, MidiSong &song)
{
    return mmsys::ReadMidiSong(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(),
                               song);
}

// Overwrites four bytes in place, lowest first, as RIFF sizes are stored; the song's own numbers
// have the highest byte first. The string must already reach past `at` + 3.
void SetLe32(std::string &s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// 120 bpm for two beats, then 240 bpm for two beats: 1 s + 0.5 s.
std::string TempoSong()
{
    return samples::MakeMidi(
        96, {{0, 500000}, {192, 250000}},
        {{0, 96, 60, 100}, {96, 96, 62, 100}, {192, 96, 64, 100}, {288, 96, 65, 100}});
}

TEST(MidiFileTest, LengthFollowsTicksAndTempo)
{
    // The last note starts at tick 288 and lasts 96, hence 384 ticks. The tempo changes at tick
    // 192, after 1000000 microseconds. At 1250000, the 250000 left over are one beat of the faster
    // tempo, so the tick is 192 + 96 = 288.
    MidiSong song;
    ASSERT_EQ(Read(TempoSong(), song), MidiLoad::Ok);
    EXPECT_EQ(song.totalTicks, 384u);
    EXPECT_EQ(song.LengthMicros(), 1500000u);
    EXPECT_EQ(song.MicrosAt(192), 1000000u);
    EXPECT_EQ(song.TickAt(1000000), 192u);
    EXPECT_EQ(song.TickAt(1250000), 288u);
    EXPECT_EQ(song.TickAt(500000), 96u);
}

TEST(MidiFileTest, RmidHoldsTheSameSong)
{
    MidiSong plain, wrapped;
    ASSERT_EQ(Read(TempoSong(), plain), MidiLoad::Ok);
    ASSERT_EQ(Read(samples::WrapRmid(TempoSong()), wrapped), MidiLoad::Ok);
    EXPECT_EQ(wrapped.totalTicks, plain.totalTicks);
    // The wrapper is gone after loading: what is kept is the bare song, byte for byte.
    EXPECT_EQ(wrapped.smf, plain.smf);
}

TEST(MidiFileTest, EndOfTrackLaterThanTheLastNoteCounts)
{
    // The note is over by tick 10, but the track ends at 960: 10 beats of half a second.
    MidiSong song;
    ASSERT_EQ(Read(samples::MakeMidi(96, {}, {{0, 10, 60, 100}}, 0, 960), song), MidiLoad::Ok);
    EXPECT_EQ(song.totalTicks, 960u);
    EXPECT_EQ(song.LengthMicros(), 5000000u); // 120 bpm when no tempo is given
}

// What the header says decides between a song, a damaged file and a
// well-formed song the player does not take.
TEST(MidiFileTest, HeadersSayWhetherTheSongCanBePlayed)
{
    const auto notes = std::vector<samples::Note>{{0, 96, 60, 100}};
    // A division with its top bit set counts frames instead of beats, so 0x7FFF is the largest
    // that can load. Damage outranks a missing feature: a frame-timed song cut short is Damaged,
    // not Unsupported. An empty track takes 12 bytes, so the cut after 127 of them leaves 128
    // tracks with the song's own.
    const struct {
        const char *what;
        std::string bytes;
        MidiLoad expected;
    } cases[] = {
        {"96 ticks a beat", samples::MakeMidi(96, {}, notes), MidiLoad::Ok},
        {"the most ticks a beat", samples::MakeMidi(0x7FFF, {}, notes), MidiLoad::Ok},
        {"25 frames a second, 80 ticks a frame", samples::MakeMidi(0xE750, {}, notes),
         MidiLoad::Unsupported},
        {"30 frames a second, 80 ticks a frame", samples::MakeMidi(0xE250, {}, notes),
         MidiLoad::Unsupported},
        {"SMPTE time in an RMID file", samples::WrapRmid(samples::MakeMidi(0xE750, {}, notes)),
         MidiLoad::Unsupported},
        {"SMPTE time, cut short", samples::MakeMidi(0xE750, {}, notes).substr(0, 30),
         MidiLoad::Damaged},
        {"128 tracks", samples::WithEmptyTracks(TempoSong(), 128), MidiLoad::Ok},
        {"129 tracks", samples::WithEmptyTracks(TempoSong(), 129), MidiLoad::Unsupported},
        {"129 tracks announced, 128 there",
         samples::WithEmptyTracks(TempoSong(), 129).substr(0, TempoSong().size() + 127 * 12),
         MidiLoad::Damaged},
        {"a tempo of 0", samples::MakeMidi(96, {{0, 0}}, notes), MidiLoad::Unplayable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MidiSong song;
        EXPECT_EQ(Read(c.bytes, song), c.expected);
    }
}

TEST(MidiFileTest, DamagedFilesAreRefused)
{
    const std::string smf = TempoSong();
    const std::string rmid = samples::WrapRmid(smf);
    struct Case {
        const char *what;
        std::string bytes;
        MidiLoad expected;
    };
    // Bytes without a known start are NotMidi; once the start is recognised, whatever is broken
    // after it is Damaged. The first 14 bytes of a song are its whole header.
    std::vector<Case> cases = {
        {"empty", "", MidiLoad::NotMidi},
        {"garbage", std::string(300, 'x'), MidiLoad::NotMidi},
        {"a Wave file", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", MidiLoad::NotMidi},
        {"header only", smf.substr(0, 14), MidiLoad::Damaged},
        {"track cut short", smf.substr(0, smf.size() - 5), MidiLoad::Damaged},
        {"RMID cut short", rmid.substr(0, rmid.size() - 9), MidiLoad::Damaged},
        {"RMID header only", rmid.substr(0, 12), MidiLoad::Damaged},
    };
    {
        std::string s = rmid; // RIFF size larger than the file
        // The size field leaves out its own 8 byte header, so the full file size is 8 too many.
        SetLe32(s, 4, std::uint32_t(s.size()));
        cases.push_back({"RIFF size lies", s, MidiLoad::Damaged});
    }
    {
        std::string s = rmid; // data chunk larger than the RIFF chunk
        // Close to the top of 32 bits: added to the chunk's start at 20, it would wrap round to 4
        // and look small.
        SetLe32(s, 16, 0xFFFFFFF0u);
        cases.push_back({"data size lies", s, MidiLoad::Damaged});
    }
    {
        std::string s = rmid; // data chunk shorter than the song inside it
        // 20 bytes hold the 14 byte header and only 6 of the 8 that open a track.
        SetLe32(s, 16, 20);
        cases.push_back({"data size too small", s, MidiLoad::Damaged});
    }
    {
        std::string s = rmid;
        std::memcpy(&s[12], "LIST", 4);
        cases.push_back({"no data chunk", s, MidiLoad::Damaged});
    }
    {
        std::string s = rmid;
        std::memcpy(&s[20], "XXXX", 4);
        cases.push_back({"data chunk holds no song", s, MidiLoad::Damaged});
    }
    {
        std::string s = smf;
        // Low byte of the track count, which is stored highest byte first.
        s[11] = 2; // two tracks announced, one present
        cases.push_back({"missing track", s, MidiLoad::Damaged});
    }
    {
        std::string s = smf;
        s[12] = s[13] = 0;
        cases.push_back({"division 0", s, MidiLoad::Damaged});
    }
    {
        // Keeps the file header and the track's 8 byte header; the events are replaced.
        std::string s = smf.substr(0, 22);
        s += std::string("\0\x3C\x40", 3); // a data byte with no status before it
        // The track length at 18 is set to the 3 new bytes, so that the missing status is the only
        // thing wrong.
        s.replace(18, 4, std::string("\0\0\0\x03", 4));
        cases.push_back({"running status without status", s, MidiLoad::Damaged});
    }
    {
        std::string s = smf.substr(0, 22);
        // A delta may take four bytes at most, and a set top bit means that another follows. The
        // note after it is well formed, so only the delta can be refused.
        s += std::string("\xFF\xFF\xFF\xFF\x7F\x90\x3C\x40", 8); // delta of five bytes
        s.replace(18, 4, std::string("\0\0\0\x08", 4));
        cases.push_back({"delta too long", s, MidiLoad::Damaged});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MidiSong song;
        EXPECT_EQ(Read(c.bytes, song), c.expected);
    }
}

} // namespace
