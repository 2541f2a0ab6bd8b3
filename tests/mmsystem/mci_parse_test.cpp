// The MCI command-string parser, as a table of commands and what they mean.
#include "platform/mmsystem/mci_parse.h"

#include <gtest/gtest.h>

namespace
{

using mmsys::MciRequest;
using mmsys::MciVerb;
using mmsys::StatusItem;

// One row is a command and everything the parser should make of it. Rows are filled by position,
// so a new field belongs at the end, with a default that means "not given". Fields a row leaves
// out are still compared on success: "Stop Song" also checks that no type, alias, flag or position
// was reported.
struct Case {
    const char *command;
    MCIERROR error;
    // Rows that expect an error leave this at Open, which says nothing about them: the verb is
    // compared only after a successful parse.
    MciVerb verb = MciVerb::Open;
    // An empty string here means the device is not compared, unlike type and alias, where an empty
    // string is itself the expected value. The rows with a quoted file name after the "!" use
    // this.
    const char *device = "";
    const char *type = "";
    // An empty element differs from none: "open sequencer! alias song" has an element of no
    // characters, while "open cdaudio" has no element at all.
    const char *element = nullptr; // nullptr: no element
    const char *alias = "";
    bool notify = false;
    bool wait = false;
    // Positions are expected as the text of the command, such as "3:0:10:0", because their meaning
    // depends on the device's time format; ParseMciPosition turns them into numbers.
    const char *from = nullptr; // nullptr: absent
    const char *to = nullptr;
    StatusItem item = StatusItem::None;
    const char *track = nullptr;
    // "to start" and "to end" are reported here and leave `to` absent, whereas "to 1500" fills
    // `to` and leaves this at None.
    mmsys::SeekEnd seekEnd = mmsys::SeekEnd::None;
};

// Keywords match in any case, but names keep the case they were typed in: "Open
// Sequencer!\"x.mid\" Alias Song Wait" gives the type "Sequencer" and the alias "Song". Words
// inside a quoted file name are not keywords, so "a wait notify.mid" sets neither flag.
const Case kCases[] = {
    // The commands the program sends, in its own spellings.
    {"open sequencer!/music/song.mid alias song", 0, MciVerb::Open, "sequencer!/music/song.mid",
     "sequencer", "/music/song.mid", "song"},
    {"open sequencer!\"/my music/a wait notify.mid\" alias song", 0, MciVerb::Open, "", "sequencer",
     "/my music/a wait notify.mid", "song"},
    {"Open Sequencer!\"x.mid\" Alias Song Wait", 0, MciVerb::Open, "", "Sequencer", "x.mid", "Song",
     false, true},
    {"open \"/tmp/b c.mid\" type sequencer alias song", 0, MciVerb::Open, "/tmp/b c.mid",
     "sequencer", "/tmp/b c.mid", "song"},
    {"open /tmp/x.rmi alias song", 0, MciVerb::Open, "/tmp/x.rmi", "", nullptr, "song"},
    {"open sequencer! alias song", 0, MciVerb::Open, "sequencer!", "sequencer", "", "song"},
    {"open sequencer!\"\" alias song", 0, MciVerb::Open, "", "sequencer", "", "song"},
    {"open cdaudio", 0, MciVerb::Open, "cdaudio", "", nullptr, ""},
    {"Close Song", 0, MciVerb::Close, "Song"},
    {"close all", 0, MciVerb::Close, "all"},
    {"play song notify", 0, MciVerb::Play, "song", "", nullptr, "", true},
    {"Play Song Notify", 0, MciVerb::Play, "Song", "", nullptr, "", true},
    {"play song wait", 0, MciVerb::Play, "song", "", nullptr, "", false, true},
    {"play song Wait", 0, MciVerb::Play, "song", "", nullptr, "", false, true},
    {"  play\tsong   notify  ", 0, MciVerb::Play, "song", "", nullptr, "", true},
    {"Stop Song", 0, MciVerb::Stop, "Song"},
    {"Pause cdAudio", 0, MciVerb::Pause, "cdAudio"},
    {"resume cdaudio", 0, MciVerb::Resume, "cdaudio"},
    {"play cdAudio to 3 notify", 0, MciVerb::Play, "cdAudio", "", nullptr, "", true, false, nullptr,
     "3"},
    {"play cdaudio from 2 to 3:0:10:0", 0, MciVerb::Play, "cdaudio", "", nullptr, "", false, false,
     "2", "3:0:10:0"},
    {"status cdaudio number of tracks", 0, MciVerb::Status, "cdaudio", "", nullptr, "", false,
     false, nullptr, nullptr, StatusItem::NumberOfTracks},
    {"status cdaudio length track 12", 0, MciVerb::Status, "cdaudio", "", nullptr, "", false, false,
     nullptr, nullptr, StatusItem::Length, "12"},
    {"STATUS CDAUDIO LENGTH", 0, MciVerb::Status, "CDAUDIO", "", nullptr, "", false, false, nullptr,
     nullptr, StatusItem::Length},
    {"status song mode", 0, MciVerb::Status, "song", "", nullptr, "", false, false, nullptr,
     nullptr, StatusItem::Mode},
    {"set cdaudio time format tmsf", 0, MciVerb::Set, "cdaudio"},
    {"seek song to 1500", 0, MciVerb::Seek, "song", "", nullptr, "", false, false, nullptr, "1500"},
    {"Seek Song To 0:1:30 notify", 0, MciVerb::Seek, "Song", "", nullptr, "", true, false, nullptr,
     "0:1:30"},
    {"Seek CDAudio To Start Wait", 0, MciVerb::Seek, "CDAudio", "", nullptr, "", false, true,
     nullptr, nullptr, StatusItem::None, nullptr, mmsys::SeekEnd::Start},
    {"seek song to END notify", 0, MciVerb::Seek, "song", "", nullptr, "", true, false, nullptr,
     nullptr, StatusItem::None, nullptr, mmsys::SeekEnd::End},

    // Errors.
    {"", MCIERR_MISSING_COMMAND_STRING},
    {"   ", MCIERR_MISSING_COMMAND_STRING},
    {"dance song", MCIERR_UNRECOGNIZED_COMMAND},
    {"play", MCIERR_MISSING_DEVICE_NAME},
    {"play song loudly", MCIERR_UNRECOGNIZED_KEYWORD},
    {"play song notify notify", MCIERR_DUPLICATE_FLAGS},
    {"play song from", MCIERR_MISSING_PARAMETER},
    {"open sequencer!x.mid alias", MCIERR_MISSING_PARAMETER},
    {"open sequencer!x.mid alias a alias b", MCIERR_DUPLICATE_FLAGS},
    {"open !x.mid alias song", MCIERR_DEVICE_TYPE_REQUIRED},
    {"status cdaudio", MCIERR_MISSING_PARAMETER},
    {"status cdaudio colour", MCIERR_UNRECOGNIZED_KEYWORD},
    {"status cdaudio length track", MCIERR_MISSING_PARAMETER},
    {"set cdaudio time format hours", MCIERR_BAD_TIME_FORMAT},
    {"set cdaudio", MCIERR_MISSING_PARAMETER},
    {"seek song", MCIERR_MISSING_PARAMETER},
    {"seek song notify", MCIERR_MISSING_PARAMETER},
    {"seek song to", MCIERR_MISSING_PARAMETER},
    {"seek song to 1 to 2", MCIERR_DUPLICATE_FLAGS},
    {"seek song to start to end", MCIERR_DUPLICATE_FLAGS},
    {"seek song to end to 2", MCIERR_DUPLICATE_FLAGS},
    {"seek song from 1", MCIERR_UNRECOGNIZED_KEYWORD},
    {"open sequencer!\"/tmp/x.mid alias song", MCIERR_NO_CLOSING_QUOTE},
    // A name holding a double quote, inserted in quotes by the program: the
    // quote can never open or close a part of the command.
    {"open sequencer!\"/tmp/a\"b.mid\" alias song", MCIERR_NAME_HAS_QUOTE},
    {"open sequencer!\"/tmp/a\" alias x notify \"b.mid\" alias song", MCIERR_NAME_HAS_QUOTE},
    {"open sequencer!\"x\" wait \"\" alias song", MCIERR_NAME_HAS_QUOTE},
    {"open sequencer!/tmp/a\"b.mid alias song", MCIERR_NAME_HAS_QUOTE},
    {"open sequencer!x.mid alias \"song\"", MCIERR_NAME_HAS_QUOTE},
    {"play \"song\"", MCIERR_NAME_HAS_QUOTE},
    {"\"play\" song", MCIERR_NAME_HAS_QUOTE},
};

// Runs each row through ParseMciCommand and compares the error first, then the fields of the
// request.
TEST(MciParseTest, CommandsAndTheirMeaning)
{
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.command);
        // A new request for each row keeps the fields set by one command from showing up in the
        // next.
        MciRequest r;
        const MCIERROR e = mmsys::ParseMciCommand(c.command, r);
        // A wrong error code ends the whole test here, so the rows after it are not tried; the
        // field checks below report a mismatch and carry on.
        ASSERT_EQ(e, c.error);
        // What a failed parse leaves in the request is not checked.
        if (e)
            continue;
        EXPECT_EQ(r.verb, c.verb);
        if (*c.device) {
            EXPECT_EQ(r.device, c.device);
        }
        EXPECT_EQ(r.type, c.type);
        // Presence is compared apart from the text, so an element that is there but empty cannot
        // pass for a missing one.
        EXPECT_EQ(r.hasElement, c.element != nullptr);
        if (c.element) {
            EXPECT_EQ(r.element, c.element);
        }
        EXPECT_EQ(r.alias, c.alias);
        EXPECT_EQ(r.notify, c.notify);
        EXPECT_EQ(r.wait, c.wait);
        EXPECT_EQ(r.from.has_value(), c.from != nullptr);
        if (c.from) {
            EXPECT_EQ(*r.from, c.from);
        }
        EXPECT_EQ(r.to.has_value(), c.to != nullptr);
        if (c.to) {
            EXPECT_EQ(*r.to, c.to);
        }
        // Commands other than status expect None here, so an item reported for a play or a seek
        // fails the row.
        EXPECT_EQ(r.item, c.item);
        EXPECT_EQ(r.seekEnd, c.seekEnd);
        EXPECT_EQ(r.track.has_value(), c.track != nullptr);
        if (c.track) {
            EXPECT_EQ(*r.track, c.track);
        }
    }
}

// The main table checks only the verb and device of a set command; the format it names is checked
// here. "MSF" shows that the names match in any case, and "ms" gives the same format as
// "milliseconds".
TEST(MciParseTest, SetTimeFormatNames)
{
    const struct {
        const char *command;
        DWORD format;
    } cases[] = {{"set cdaudio time format tmsf", MCI_FORMAT_TMSF},
                 {"set cdaudio time format MSF", MCI_FORMAT_MSF},
                 {"set cdaudio time format milliseconds", MCI_FORMAT_MILLISECONDS},
                 {"set cdaudio time format ms", MCI_FORMAT_MILLISECONDS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        MciRequest r;
        ASSERT_EQ(mmsys::ParseMciCommand(c.command, r), 0u);
        EXPECT_EQ(r.timeFormat, c.format);
    }
}

// The first field goes in the lowest byte and fields left out count as 0: "2:30" in MSF is 2 + 30
// * 256 = 7682, and "3" in TMSF is just 3. A field too big for its byte, such as 256, is out of
// range. Too many fields, an empty field, a sign, a stray letter or a millisecond count beyond 32
// bits is a bad integer.
TEST(MciParseTest, PositionsInEachTimeFormat)
{
    const struct {
        const char *text;
        DWORD format;
        MCIERROR error;
        // The zeros in the failing rows are only fillers, as the value is compared just where the
        // error is 0.
        DWORD value;
    } cases[] = {
        {"3", MCI_FORMAT_TMSF, 0, MCI_MAKE_TMSF(3, 0, 0, 0)},
        {"3:1:2:4", MCI_FORMAT_TMSF, 0, MCI_MAKE_TMSF(3, 1, 2, 4)},
        {"2:30", MCI_FORMAT_MSF, 0, 2 | (30 << 8)},
        {"125000", MCI_FORMAT_MILLISECONDS, 0, 125000},
        {"256", MCI_FORMAT_TMSF, MCIERR_OUTOFRANGE, 0},
        {"1:2:3:4:5", MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0},
        {"1:2", MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0},
        {"", MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0},
        {"3:", MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0},
        {"-1", MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0},
        {"99999999999", MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0},
        {"4x", MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        DWORD v = 0;
        // The same text can be right in one format and wrong in another, so the format is passed
        // with each: "1:2" fails in milliseconds, which take a single number.
        ASSERT_EQ(mmsys::ParseMciPosition(c.text, c.format, v), c.error);
        if (!c.error) {
            EXPECT_EQ(v, c.value);
        }
    }
}

} // namespace
