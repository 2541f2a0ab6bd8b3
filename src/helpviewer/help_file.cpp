#include "helpviewer/help_file.h"

#include "platform/kernel/text.h"

#include <algorithm>
#include <charconv>

namespace help
{

namespace
{

constexpr std::string_view Signature = "SONABAR-HELP 1";

bool IsWordByte(unsigned char c)
{
    // Bytes from 0x80 up are the lead and continuation bytes of UTF-8, so a multi-byte character
    // never splits a word.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// The small letter of a capital of Latin-1 and Latin Extended-A, the
// letters of the languages the help is written in, or the letter itself.
// Each pair is two UTF-8 bytes on both sides, so a folded text keeps the
// byte positions of the text it was folded from.
char32_t LowerLatin(char32_t c)
{
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x178) // Y with diaeresis, whose small letter is in Latin-1
        return 0xFF;
    const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1))
        return c + 1;
    return c;
}

// The text with ASCII and the Latin capitals above in small letters, byte
// for byte as long as the text; anything else, invalid UTF-8 included, as
// it is.
std::string FoldCase(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        if (lead < 0x80) {
            out[i] = static_cast<char>(kernel::FoldAscii(lead));
        } else if (lead >= 0xC3 && lead <= 0xC5 && i + 1 < out.size() &&
                   (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80) {
            const char32_t c =
                ((lead & 0x1F) << 6) | (static_cast<unsigned char>(out[i + 1]) & 0x3F);
            const char32_t lower = LowerLatin(c);
            out[i] = static_cast<char>(0xC0 | (lower >> 6));
            out[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
            ++i;
        }
    }
    return out;
}

// Calls found(start, end) for each run of word bytes of text, in order.
template <typename Found> void ForEachWord(std::string_view text, Found found)
{
    std::size_t start = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool wordByte = IsWordByte(static_cast<unsigned char>(text[i]));
        if (wordByte && !inWord)
            start = i;
        else if (!wordByte && inWord)
            found(start, i);
        inWord = wordByte;
    }
    // A word that runs to the end of the text has no following separator to report it.
    if (inWord)
        found(start, text.size());
}

// Neither a blank nor a closing parenthesis can be part of an id, so FirstWord and LinkedIds can
// use them as ends.
bool IsValidId(std::string_view id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits "word rest" at the first blank.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view s)
{
    s = Trim(s);
    const std::size_t blank = s.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return {s, {}};
    return {s.substr(0, blank), Trim(s.substr(blank))};
}

// A name from the file, quoted for a message: a long one is shortened, so a
// hostile file cannot make the message as large as itself.
std::string Quoted(std::string_view name)
{
    constexpr std::size_t kMaxShown = 64;
    if (name.size() <= kMaxShown)
        return "\"" + std::string(name) + "\"";
    return "\"" + std::string(name.substr(0, kMaxShown)) + "...\"";
}

// A view, not a string: a literal reason stays one whole string in the
// binary, where building a string at each call leaves pieces of the texts
// side by side.
bool Fail(std::string &error, std::size_t line, std::string_view what)
{
    error = "line " + std::to_string(line) + ": ";
    error += what;
    return false;
}

} // namespace

// The pointer leads into the topics vector, so it holds only until that vector changes or the
// HelpFile goes.
const Topic *HelpFile::Find(std::string_view id) const
{
    const auto it = topicIndex.find(std::string(id));
    return it == topicIndex.end() ? nullptr : &topics[it->second];
}

const Topic *HelpFile::ForContext(std::int64_t context) const
{
    const auto it = contexts.find(context);
    return it == contexts.end() ? nullptr : Find(it->second);
}

std::vector<std::string> HelpFile::Search(std::string_view query) const
{
    const std::vector<std::string> wanted = Words(query);
    if (wanted.empty())
        return {};
    std::vector<std::pair<std::size_t, std::size_t>> found; // hits, topic index
    for (std::size_t i = 0; i < topics.size(); ++i) {
        // The line break keeps the title's last word from joining the body's first.
        const std::vector<std::string> words = Words(topics[i].title + "\n" + topics[i].body);
        std::size_t hits = 0;
        bool all = true;
        for (const std::string &w : wanted) {
            const std::size_t n = std::count_if(words.begin(), words.end(), [&](const auto &word) {
                // A prefix match: "vol" finds "volume". A word shorter than w compares unequal.
                return word.compare(0, w.size(), w) == 0;
            });
            if (n == 0) {
                all = false;
                break;
            }
            // Hits add up over the query words, so "vol volume" scores 2 for a single "volume".
            hits += n;
        }
        if (all)
            found.emplace_back(hits, i);
    }
    // The sort must be stable, or topics with equal hits would lose their file order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<std::string> ids;
    for (const auto &f : found)
        ids.push_back(topics[f.second].id);
    return ids;
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    ForEachWord(text, [&](std::size_t start, std::size_t end) {
        words.push_back(FoldCase(text.substr(start, end - start)));
    });
    return words;
}

std::vector<WordHit> WordHits(std::string_view text, std::string_view query)
{
    const std::vector<std::string> wanted = Words(query);
    std::vector<WordHit> hits;
    if (wanted.empty())
        return hits;
    const std::string folded = FoldCase(text);
    ForEachWord(folded, [&](std::size_t start, std::size_t end) {
        const std::string_view word = std::string_view(folded).substr(start, end - start);
        std::size_t longest = 0;
        for (const std::string &w : wanted)
            if (w.size() > longest && w.size() <= word.size() && word.starts_with(w))
                longest = w.size();
        if (longest > 0)
            hits.push_back({start, longest});
    });
    return hits;
}

std::vector<std::string> LinkedIds(std::string_view body)
{
    std::vector<std::string> ids;
    constexpr std::string_view opening = "](#";
    // Each search starts past the last link's end, so the body is read once.
    for (std::size_t at = body.find(opening); at != std::string_view::npos;) {
        // In "[a](#b)" the opening is found at 2, so the id starts at 5 and ends before the
        // parenthesis at 6.
        const std::size_t start = at + opening.size();
        const std::size_t end = body.find(')', start);
        // Without a closing parenthesis here, no later link can be complete either.
        if (end == std::string_view::npos)
            break;
        ids.emplace_back(body.substr(start, end - start));
        at = body.find(opening, end + 1);
    }
    return ids;
}

// On failure file may hold the part read so far, so callers should use it only after a true
// result.
bool ParseHelpFile(std::string_view text, HelpFile &file, std::string &error)
{
    file = HelpFile{};
    if (text.size() > kMaxHelpFileBytes)
        return Fail(error, 1, "larger than " + std::to_string(kMaxHelpFileBytes >> 20) + " MiB");
    // Line numbers are kept beside the parsed data so that the checks after the loop can still
    // name the line at fault.
    std::map<std::int64_t, std::size_t> contextLines;
    std::size_t contentsLine = 0;
    std::size_t lineNo = 0;
    Topic *topic = nullptr;
    std::vector<std::size_t> topicLines;

    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A final line break leaves nothing behind it, so it does not count as another line.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (lineNo == 1) {
            if (line.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark is allowed
                line.remove_prefix(3);
            if (Trim(line) != Signature)
                return Fail(error, 1, "not a Sonabar help file (no \"SONABAR-HELP 1\")");
            continue;
        }
        // Tested before the directives, since this line also begins with @. One @ is dropped:
        // "@@topic" becomes the body text "@topic".
        if (line.substr(0, 2) == "@@") {
            if (!topic)
                return Fail(error, lineNo, "text outside a topic");
            topic->body.append(line.substr(1)).push_back('\n');
            continue;
        }
        if (!line.empty() && line.front() == '@') {
            const auto [directive, rest] = FirstWord(line);
            if (directive == "@topic") {
                const auto [id, title] = FirstWord(rest);
                if (!IsValidId(id))
                    return Fail(error, lineNo, "a topic needs an id of a-z, 0-9 and -");
                if (title.empty())
                    return Fail(error, lineNo, "topic " + Quoted(id) + " has no title");
                // The size before the push is the index the new topic will get, so the two steps
                // must stay in this order.
                if (!file.topicIndex.emplace(std::string(id), file.topics.size()).second)
                    return Fail(error, lineNo, "a second topic " + Quoted(id));
                file.topics.push_back({std::string(id), std::string(title), {}});
                topicLines.push_back(lineNo);
                // Taken anew after each push, because growing the vector can move the earlier
                // topics.
                topic = &file.topics.back();
                continue;
            }
            // Contents and context lines therefore have to come before the first topic.
            if (topic)
                return Fail(error, lineNo, "a topic line beginning with @ is written @@");
            if (directive == "@contents") {
                // The whole rest is checked as one id, so a second word fails on the blank between
                // them.
                if (!IsValidId(rest) || contentsLine)
                    return Fail(error, lineNo, "@contents takes one topic id, once");
                file.contents = std::string(rest);
                contentsLine = lineNo;
                continue;
            }
            if (directive == "@context") {
                const auto [number, id] = FirstWord(rest);
                std::int64_t value = 0;
                const auto [end, ec] =
                    std::from_chars(number.data(), number.data() + number.size(), value);
                // The end check refuses trailing characters such as "12x"; a number too large for
                // 64 bits is reported through ec.
                if (ec != std::errc() || end != number.data() + number.size() || !IsValidId(id))
                    return Fail(error, lineNo, "@context takes a number and a topic id");
                if (!file.contexts.emplace(value, std::string(id)).second)
                    return Fail(error, lineNo,
                                "context " + std::to_string(value) + " mapped twice");
                contextLines[value] = lineNo;
                continue;
            }
            return Fail(error, lineNo, "unknown directive " + std::string(directive.substr(0, 64)));
        }
        if (topic) {
            topic->body.append(line).push_back('\n');
        } else if (!Trim(line).empty()) {
            // Blank lines are allowed before the first topic.
            return Fail(error, lineNo, "text outside a topic");
        }
    }
    if (lineNo == 0)
        return Fail(error, 1, "the file is empty");
    if (file.contents.empty())
        return Fail(error, lineNo, "no @contents line");
    // References can be checked only now, because the topics they name come later in the file.
    if (!file.Find(file.contents))
        return Fail(error, contentsLine, "no topic " + Quoted(file.contents) + " for @contents");
    for (const auto &[number, id] : file.contexts)
        if (!file.Find(id))
            return Fail(error, contextLines[number], "no topic " + Quoted(id) + " for its context");
    // Link errors name the line of the topic's heading, not of the link; topicLines runs parallel
    // to file.topics.
    for (std::size_t t = 0; t < file.topics.size(); ++t)
        for (const std::string &id : LinkedIds(file.topics[t].body))
            if (!file.Find(id))
                return Fail(error, topicLines[t],
                            "topic " + Quoted(file.topics[t].id) + " links to " + Quoted(id) +
                                ", which does not exist");
    return true;
}

} // namespace help
