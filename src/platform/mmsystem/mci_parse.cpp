/*
 * Turns one MCI command string into an MciRequest, and a written position into a packed DWORD. The
 * string is first cut into tokens; the first picks a row of kVerbs, the second is the device word,
 * and the rest go one by one through a shared Words cursor. The row's function pointers decide how
 * the device word is read, which keywords are taken and what must be present at the end. Each step
 * returns 0 or an MCIERR code, and the first error ends the parse. Positions stay as text in the
 * request, since their meaning depends on a time format that the command string does not carry.
 */
#include "platform/mmsystem/mci_parse.h"

#include <vector>

namespace mmsys
{

namespace
{

struct Token {
    std::string text;
    bool quoted = false; // held a quoted part (a name)
};

bool IsSpaceTabOrLineBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Cuts the string at blanks, and drops the quotes while noting that they were there. For example,
// open sequencer!"my song.mid" gives the tokens open and sequencer!my song.mid, the second marked
// quoted. Blanks inside the quotes stay in the name. An empty pair of quotes still makes a token,
// with empty text.
MCIERROR Tokenize(std::string_view s, std::vector<Token> &tokens)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (IsSpaceTabOrLineBreak(s[i])) {
            ++i;
            continue;
        }
        Token t;
        while (i < s.size() && !IsSpaceTabOrLineBreak(s[i])) {
            if (s[i] != '"') {
                t.text.push_back(s[i++]);
                continue;
            }
            // A quote opens a name only at the start of a word or after "type!".
            if (!t.text.empty() && t.text.back() != '!')
                return MCIERR_NAME_HAS_QUOTE;
            if (t.quoted)
                return MCIERR_NAME_HAS_QUOTE;
            const std::size_t close = s.find('"', i + 1);
            if (close == std::string_view::npos)
                return MCIERR_NO_CLOSING_QUOTE;
            t.text.append(s.substr(i + 1, close - i - 1));
            t.quoted = true;
            i = close + 1;
            // The closing quote must end the word, so "a"b is refused rather than joined into one
            // name.
            if (i < s.size() && !IsSpaceTabOrLineBreak(s[i]))
                return MCIERR_NAME_HAS_QUOTE;
        }
        tokens.push_back(std::move(t));
    }
    return 0;
}

// A quoted word never matches a keyword, so a file called "notify" in quotes cannot be mistaken
// for the flag.
bool Is(const Token &t, std::string_view word)
{
    return !t.quoted && kernel::EqualsNoCase(t.text, word);
}

// The words after the device name, read left to right.
class Words
{
public:
    Words(const std::vector<Token> &tokens, std::size_t first) : tokens_(tokens), i_(first) {}

    bool Done() const { return i_ >= tokens_.size(); }
    void Step(std::size_t count = 1) { i_ += count; }
    // Needs Done() to be false; there is no bounds check here, unlike in At.
    const Token &Here() const { return tokens_[i_]; }
    // The word `ahead` places on is this keyword.
    bool At(std::string_view word, std::size_t ahead = 0) const
    {
        return i_ + ahead < tokens_.size() && Is(tokens_[i_ + ahead], word);
    }
    // Takes the word after this one as this one's value.
    MCIERROR Value(std::string &value)
    {
        if (i_ + 1 >= tokens_.size())
            return MCIERR_MISSING_PARAMETER;
        if (tokens_[i_ + 1].quoted)
            return MCIERR_NAME_HAS_QUOTE;
        // Moves onto the value and stays there, so the caller's next Step goes past it. The value
        // is not compared with keywords: in "alias wait", wait becomes the alias and sets no flag.
        value = tokens_[++i_].text;
        return 0;
    }

private:
    const std::vector<Token> &tokens_;
    std::size_t i_;
};

// The device word of "open": "type!element", a quoted element, or a name.
MCIERROR OpenDevice(const Token &device, MciRequest &out)
{
    // Looked for before the quoted case, since type!"file" also arrives as a quoted token. The
    // split is at the first '!', so later ones stay in the element.
    const std::size_t bang = device.text.find('!');
    if (bang != std::string::npos) {
        out.type = device.text.substr(0, bang);
        out.element = device.text.substr(bang + 1);
        // Kept apart from the text, so that an element written as empty still differs from none at
        // all.
        out.hasElement = true;
        if (out.type.empty())
            return MCIERR_DEVICE_TYPE_REQUIRED;
    } else if (device.quoted) {
        out.element = device.text;
        out.hasElement = true;
    }
    return 0;
}

// Every other verb names an open device, an alias or "all".
MCIERROR NamedDevice(const Token &device, MciRequest &)
{
    return device.quoted ? MCIERR_NAME_HAS_QUOTE : 0;
}

// Each verb's own keywords: takes the one at `w` (and its values), or answers
// MCIERR_UNRECOGNIZED_KEYWORD.
MCIERROR OpenKeyword(Words &w, MciRequest &out)
{
    if (w.At("alias")) {
        if (!out.alias.empty())
            return MCIERR_DUPLICATE_FLAGS;
        return w.Value(out.alias);
    }
    if (w.At("type")) {
        // The type may already have come from "type!element", so that form followed by "type"
        // counts as a duplicate too.
        if (!out.type.empty())
            return MCIERR_DUPLICATE_FLAGS;
        if (MCIERROR e = w.Value(out.type))
            return e;
        // "open name type t": the device word is the element.
        if (!out.hasElement) {
            out.element = out.device;
            out.hasElement = true;
        }
        return 0;
    }
    if (w.At("shareable")) {
        out.shareable = true;
        return 0;
    }
    return MCIERR_UNRECOGNIZED_KEYWORD;
}

MCIERROR PlayKeyword(Words &w, MciRequest &out)
{
    if (!w.At("from") && !w.At("to"))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    // Chosen before Value is called, because Value moves the cursor off the keyword.
    auto &slot = w.At("from") ? out.from : out.to;
    if (slot)
        return MCIERR_DUPLICATE_FLAGS;
    std::string value;
    if (MCIERROR e = w.Value(value))
        return e;
    slot = value;
    return 0;
}

// "to POSITION", "to start" or "to end": one of them.
MCIERROR SeekKeyword(Words &w, MciRequest &out)
{
    if (!w.At("to"))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    // A position and a named end share this check, so at most one of the two is ever set.
    if (out.to || out.seekEnd != SeekEnd::None)
        return MCIERR_DUPLICATE_FLAGS;
    std::string value;
    if (MCIERROR e = w.Value(value))
        return e;
    if (kernel::EqualsNoCase(value, "start"))
        out.seekEnd = SeekEnd::Start;
    else if (kernel::EqualsNoCase(value, "end"))
        out.seekEnd = SeekEnd::End;
    else
        out.to = value;
    return 0;
}

MCIERROR StatusKeyword(Words &w, MciRequest &out)
{
    // The items named by their words alone.
    static const struct {
        const char *words[3]; // nullptr after the last
        StatusItem item;
    } items[] = {
        {{"number", "of", "tracks"}, StatusItem::NumberOfTracks},
        {{"media", "present"}, StatusItem::MediaPresent},
        {{"time", "format"}, StatusItem::TimeFormat},
        {{"current", "track"}, StatusItem::CurrentTrack},
        {{"mode"}, StatusItem::Mode},
        {{"ready"}, StatusItem::Ready},
    };
    // One status command asks for one item; a second item name is refused as an unknown keyword.
    if (out.item != StatusItem::None)
        return MCIERR_UNRECOGNIZED_KEYWORD;
    if (w.At("length") || w.At("position")) {
        out.item = w.At("length") ? StatusItem::Length : StatusItem::Position;
        if (!w.At("track", 1))
            return 0;
        // For "length track 3" the cursor goes from length to track here, and Value then takes the
        // 3.
        w.Step();
        std::string track;
        if (MCIERROR e = w.Value(track))
            return e;
        out.track = track;
        return 0;
    }
    for (const auto &it : items) {
        std::size_t n = 0;
        // Counts how many words of the entry match in a row. The test of n against 3 comes first,
        // as an entry that fills all three places has no nullptr to stop at.
        while (n < 3 && it.words[n] && w.At(it.words[n], n))
            ++n;
        if (n < 3 && it.words[n])
            continue;
        out.item = it.item;
        // Stops on the item's last word: "number of tracks" has n = 3 and steps 2, while "mode"
        // has n = 1 and steps 0.
        w.Step(n - 1);
        return 0;
    }
    return MCIERR_UNRECOGNIZED_KEYWORD;
}

MCIERROR SetKeyword(Words &w, MciRequest &out)
{
    if (!w.At("time") || !w.At("format", 1))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    if (out.timeFormat)
        return MCIERR_DUPLICATE_FLAGS;
    // Onto "format", so that Value takes the word after it.
    w.Step();
    std::string name;
    if (MCIERROR e = w.Value(name))
        return e;
    if (kernel::EqualsNoCase(name, "tmsf"))
        out.timeFormat = MCI_FORMAT_TMSF;
    else if (kernel::EqualsNoCase(name, "msf"))
        out.timeFormat = MCI_FORMAT_MSF;
    else if (kernel::EqualsNoCase(name, "milliseconds") || kernel::EqualsNoCase(name, "ms"))
        out.timeFormat = MCI_FORMAT_MILLISECONDS;
    else
        return MCIERR_BAD_TIME_FORMAT;
    return 0;
}

bool HasSeekTarget(const MciRequest &r)
{
    return r.to || r.seekEnd != SeekEnd::None;
}

bool HasStatusItem(const MciRequest &r)
{
    return r.item != StatusItem::None;
}

bool HasTimeFormat(const MciRequest &r)
{
    return r.timeFormat.has_value();
}

// What each verb takes: its device word, its keywords beside "notify" and
// "wait" (none: nullptr), and what must have come by the end (nullptr: nothing).
struct VerbSyntax {
    const char *word;
    MciVerb verb;
    MCIERROR (*device)(const Token &, MciRequest &);
    MCIERROR (*keyword)(Words &, MciRequest &);
    bool (*complete)(const MciRequest &);
};

const VerbSyntax kVerbs[] = {
    {"open", MciVerb::Open, OpenDevice, OpenKeyword, nullptr},
    {"close", MciVerb::Close, NamedDevice, nullptr, nullptr},
    {"play", MciVerb::Play, NamedDevice, PlayKeyword, nullptr},
    {"seek", MciVerb::Seek, NamedDevice, SeekKeyword, HasSeekTarget},
    {"stop", MciVerb::Stop, NamedDevice, nullptr, nullptr},
    {"pause", MciVerb::Pause, NamedDevice, nullptr, nullptr},
    {"resume", MciVerb::Resume, NamedDevice, nullptr, nullptr},
    {"status", MciVerb::Status, NamedDevice, StatusKeyword, HasStatusItem},
    {"set", MciVerb::Set, NamedDevice, SetKeyword, HasTimeFormat},
};

MCIERROR FindVerb(const Token &t, const VerbSyntax *&syntax)
{
    for (const auto &v : kVerbs)
        if (Is(t, v.word)) {
            syntax = &v;
            return 0;
        }
    // Is turns down every quoted word, so a quoted verb ends up here and gets the quote error
    // instead of the unknown command one.
    return t.quoted ? MCIERR_NAME_HAS_QUOTE : MCIERR_UNRECOGNIZED_COMMAND;
}

} // namespace

MCIERROR ParseMciCommand(std::string_view text, MciRequest &out)
{
    // Clears what an earlier parse left, as the duplicate checks read the request itself. After an
    // error it may be partly filled.
    out = MciRequest{};
    std::vector<Token> tokens;
    if (MCIERROR e = Tokenize(text, tokens))
        return e;
    if (tokens.empty())
        return MCIERR_MISSING_COMMAND_STRING;
    const VerbSyntax *syntax = nullptr;
    if (MCIERROR e = FindVerb(tokens[0], syntax))
        return e;
    out.verb = syntax->verb;
    if (tokens.size() < 2)
        return MCIERR_MISSING_DEVICE_NAME;

    out.device = tokens[1].text;
    if (MCIERROR e = syntax->device(tokens[1], out))
        return e;
    if (out.device.empty() && !out.hasElement)
        return MCIERR_MISSING_DEVICE_NAME;

    for (Words w(tokens, 2); !w.Done(); w.Step()) {
        // Only words in keyword position reach this test; quoted values are refused in Value.
        if (w.Here().quoted)
            return MCIERR_NAME_HAS_QUOTE;
        // The flags common to all verbs are tried before the verb's own keywords, so no handler
        // has to know them.
        bool *flag = w.At("notify") ? &out.notify : w.At("wait") ? &out.wait : nullptr;
        if (flag) {
            if (*flag)
                return MCIERR_DUPLICATE_FLAGS;
            *flag = true;
            continue;
        }
        if (!syntax->keyword)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        if (MCIERROR e = syntax->keyword(w, out))
            return e;
    }
    // Catches commands whose words were all valid but which lack their object, such as "status cd
    // notify" with no item.
    if (syntax->complete && !syntax->complete(out))
        return MCIERR_MISSING_PARAMETER;
    return 0;
}

// Reads decimal fields parted by colons, as many as the format allows; fields left out count as 0.
// The first field goes in the lowest byte: TMSF "2:1:30" gives 2 | 1 << 8 | 30 << 16 = 0x001E0102.
// `value` is written only on success.
MCIERROR ParseMciPosition(std::string_view text, DWORD timeFormat, DWORD &value)
{
    unsigned long fields[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    const int most = timeFormat == MCI_FORMAT_TMSF ? 4 : timeFormat == MCI_FORMAT_MSF ? 3 : 1;
    while (true) {
        if (count == most)
            return MCIERR_BAD_INTEGER;
        // Each field needs at least one digit, which refuses empty text, signs, blanks and a
        // trailing colon as in "1:".
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return MCIERR_BAD_INTEGER;
        unsigned long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + unsigned(text[i++] - '0');
            if (v > 0xFFFFFFFFul)
                return MCIERR_BAD_INTEGER;
        }
        fields[count++] = v;
        if (i == text.size())
            break;
        if (text[i] != ':')
            return MCIERR_BAD_INTEGER;
        ++i;
    }
    if (timeFormat == MCI_FORMAT_MILLISECONDS) {
        value = DWORD(fields[0]);
        return 0;
    }
    // Each packed field has one byte; 256 would spill into the field above it.
    for (int k = 0; k < most; ++k)
        if (fields[k] > 255)
            return MCIERR_OUTOFRANGE;
    value = DWORD(fields[0]) | DWORD(fields[1]) << 8 | DWORD(fields[2]) << 16 |
            (most == 4 ? DWORD(fields[3]) << 24 : 0);
    return 0;
}

} // namespace mmsys
