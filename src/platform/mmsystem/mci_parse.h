// The MCI command-string parser.  Needs neither SDL nor the toolkit (the
// fuzzers build it alone).
#pragma once

#include "platform/kernel/text.h"
#include "platform/mmsystem/mmsystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace mmsys
{

enum class MciVerb { Open, Close, Play, Seek, Stop, Pause, Resume, Status, Set };

// Where "seek ... to" goes besides a position.
enum class SeekEnd { None, Start, End };

enum class StatusItem {
    None,
    NumberOfTracks,
    Length,
    Position,
    Mode,
    Ready,
    MediaPresent,
    TimeFormat,
    CurrentTrack,
};

struct MciRequest {
    MciVerb verb = MciVerb::Open;
    std::string device;  // name, alias or type as written ("all" for every device)
    std::string type;    // open: the part before '!', or the "type" keyword
    std::string element; // open: the file after '!', or the device word when a type is given
    bool hasElement = false;
    std::string alias;
    bool notify = false;
    bool wait = false;
    bool shareable = false;
    std::optional<std::string> from, to; // positions as written
    SeekEnd seekEnd = SeekEnd::None;     // seek: "to start", "to end"
    StatusItem item = StatusItem::None;
    std::optional<std::string> track; // "length track N", "position track N"
    std::optional<DWORD> timeFormat;  // set ... time format
};

// Splits and checks a command string.  A double-quoted word is taken whole
// (also after "type!"); quoted words are allowed only as names, so a name that
// held a double quote shows up as MCIERR_NAME_HAS_QUOTE.
MCIERROR ParseMciCommand(std::string_view text, MciRequest &out);

// A position in a time format: TMSF "t[:m[:s[:f]]]", MSF "m[:s[:f]]",
// milliseconds "n".  Gives the packed value (milliseconds as they are).
MCIERROR ParseMciPosition(std::string_view text, DWORD timeFormat, DWORD &value);

} // namespace mmsys
