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

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

MCIERROR Tokenize(std::string_view s, std::vector<Token> &tokens)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        Token t;
        while (i < s.size() && !IsBlank(s[i])) {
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
            if (i < s.size() && !IsBlank(s[i]))
                return MCIERR_NAME_HAS_QUOTE;
        }
        tokens.push_back(std::move(t));
    }
    return 0;
}

bool Is(const Token &t, std::string_view word)
{
    return !t.quoted && EqualNoCase(t.text, word);
}

MCIERROR ParseVerb(const Token &t, MciVerb &verb)
{
    static const struct {
        const char *word;
        MciVerb verb;
    } verbs[] = {{"open", MciVerb::Open},     {"close", MciVerb::Close},
                 {"play", MciVerb::Play},     {"stop", MciVerb::Stop},
                 {"pause", MciVerb::Pause},   {"resume", MciVerb::Resume},
                 {"status", MciVerb::Status}, {"set", MciVerb::Set}};
    for (const auto &v : verbs)
        if (Is(t, v.word)) {
            verb = v.verb;
            return 0;
        }
    return t.quoted ? MCIERR_NAME_HAS_QUOTE : MCIERR_UNRECOGNIZED_COMMAND;
}

} // namespace

MCIERROR ParseMciCommand(std::string_view text, MciRequest &out)
{
    out = MciRequest{};
    std::vector<Token> tokens;
    if (MCIERROR e = Tokenize(text, tokens))
        return e;
    if (tokens.empty())
        return MCIERR_MISSING_COMMAND_STRING;
    if (MCIERROR e = ParseVerb(tokens[0], out.verb))
        return e;
    if (tokens.size() < 2)
        return MCIERR_MISSING_DEVICE_NAME;

    const Token &device = tokens[1];
    out.device = device.text;
    if (out.verb == MciVerb::Open) {
        const std::size_t bang = device.text.find('!');
        if (bang != std::string::npos) {
            out.type = device.text.substr(0, bang);
            out.element = device.text.substr(bang + 1);
            out.hasElement = true;
            if (out.type.empty())
                return MCIERR_DEVICE_TYPE_REQUIRED;
        } else if (device.quoted) {
            out.element = device.text;
            out.hasElement = true;
        }
    } else if (device.quoted) {
        return MCIERR_NAME_HAS_QUOTE;
    }
    if (out.device.empty() && !out.hasElement)
        return MCIERR_MISSING_DEVICE_NAME;

    auto value = [&](std::size_t &i, std::string &v) -> MCIERROR {
        if (i + 1 >= tokens.size())
            return MCIERR_MISSING_PARAMETER;
        if (tokens[i + 1].quoted)
            return MCIERR_NAME_HAS_QUOTE;
        v = tokens[++i].text;
        return 0;
    };
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.quoted)
            return MCIERR_NAME_HAS_QUOTE;
        if (Is(t, "notify")) {
            if (out.notify)
                return MCIERR_DUPLICATE_FLAGS;
            out.notify = true;
            continue;
        }
        if (Is(t, "wait")) {
            if (out.wait)
                return MCIERR_DUPLICATE_FLAGS;
            out.wait = true;
            continue;
        }
        switch (out.verb) {
        case MciVerb::Open:
            if (Is(t, "alias")) {
                if (!out.alias.empty())
                    return MCIERR_DUPLICATE_FLAGS;
                if (MCIERROR e = value(i, out.alias))
                    return e;
                continue;
            }
            if (Is(t, "type")) {
                if (!out.type.empty())
                    return MCIERR_DUPLICATE_FLAGS;
                if (MCIERROR e = value(i, out.type))
                    return e;
                if (!out.hasElement) {
                    out.element = out.device;
                    out.hasElement = true;
                }
                continue;
            }
            if (Is(t, "shareable")) {
                out.shareable = true;
                continue;
            }
            break;
        case MciVerb::Play:
            if (Is(t, "from") || Is(t, "to")) {
                auto &slot = Is(t, "from") ? out.from : out.to;
                if (slot)
                    return MCIERR_DUPLICATE_FLAGS;
                std::string v;
                if (MCIERROR e = value(i, v))
                    return e;
                slot = v;
                continue;
            }
            break;
        case MciVerb::Status: {
            if (out.item != StatusItem::None)
                break;
            auto next = [&](std::size_t k, std::string_view w) {
                return i + k < tokens.size() && Is(tokens[i + k], w);
            };
            if (Is(t, "number") && next(1, "of") && next(2, "tracks")) {
                out.item = StatusItem::NumberOfTracks;
                i += 2;
            } else if (Is(t, "length") || Is(t, "position")) {
                out.item = Is(t, "length") ? StatusItem::Length : StatusItem::Position;
                if (next(1, "track")) {
                    ++i;
                    std::string v;
                    if (MCIERROR e = value(i, v))
                        return e;
                    out.track = v;
                }
            } else if (Is(t, "mode")) {
                out.item = StatusItem::Mode;
            } else if (Is(t, "ready")) {
                out.item = StatusItem::Ready;
            } else if (Is(t, "media") && next(1, "present")) {
                out.item = StatusItem::MediaPresent;
                ++i;
            } else if (Is(t, "time") && next(1, "format")) {
                out.item = StatusItem::TimeFormat;
                ++i;
            } else if (Is(t, "current") && next(1, "track")) {
                out.item = StatusItem::CurrentTrack;
                ++i;
            } else {
                break;
            }
            continue;
        }
        case MciVerb::Set:
            if (Is(t, "time") && i + 1 < tokens.size() && Is(tokens[i + 1], "format")) {
                if (out.timeFormat)
                    return MCIERR_DUPLICATE_FLAGS;
                ++i;
                std::string v;
                if (MCIERROR e = value(i, v))
                    return e;
                if (EqualNoCase(v, "tmsf"))
                    out.timeFormat = MCI_FORMAT_TMSF;
                else if (EqualNoCase(v, "msf"))
                    out.timeFormat = MCI_FORMAT_MSF;
                else if (EqualNoCase(v, "milliseconds") || EqualNoCase(v, "ms"))
                    out.timeFormat = MCI_FORMAT_MILLISECONDS;
                else
                    return MCIERR_BAD_TIME_FORMAT;
                continue;
            }
            break;
        default:
            break;
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (out.verb == MciVerb::Status && out.item == StatusItem::None)
        return MCIERR_MISSING_PARAMETER;
    if (out.verb == MciVerb::Set && !out.timeFormat)
        return MCIERR_MISSING_PARAMETER;
    return 0;
}

MCIERROR ParseMciPosition(std::string_view text, DWORD timeFormat, DWORD &value)
{
    unsigned long fields[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    const int most = timeFormat == MCI_FORMAT_TMSF ? 4 : timeFormat == MCI_FORMAT_MSF ? 3 : 1;
    while (true) {
        if (count == most)
            return MCIERR_BAD_INTEGER;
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
    for (int k = 0; k < most; ++k)
        if (fields[k] > 255)
            return MCIERR_OUTOFRANGE;
    value = DWORD(fields[0]) | DWORD(fields[1]) << 8 | DWORD(fields[2]) << 16 |
            (most == 4 ? DWORD(fields[3]) << 24 : 0);
    return 0;
}

} // namespace mmsys
