#include "helpviewer/markdown.h"

#include <algorithm>
#include <array>
#include <vector>

namespace help
{

namespace
{

// The quote is escaped as well because this also fills attribute values (href, src, alt), which a
// bare quote would end early.
void AppendEscaped(std::string &out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

// Text without a blank longer than this gets a zero-width space, a place
// where the line may break: the toolkit's line breaking takes time growing
// with the square of an unbroken run.
constexpr std::size_t kMaxUnbrokenRun = 256;
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

// Appends text as HTML content, run counting the bytes since the last blank.
void AppendText(std::string &out, std::string_view text, std::size_t &run)
{
    // The caller keeps run, so the count goes on across calls that pass one byte at a time. In 300
    // letters without a blank, the 257th takes run to 257: the space goes in before it and run
    // restarts at 1. If that byte continues a UTF-8 sequence, the break waits for the next byte
    // that doesn't.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            run = 0;
        } else if (++run > kMaxUnbrokenRun && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            out += kZeroWidthSpace; // never inside a UTF-8 sequence
            run = 1;
        }
        AppendEscaped(out, text.substr(i, 1));
    }
}

// These are the characters a backslash can escape. In C:\help the backslash stands before a
// letter, so it is printed as it is.
bool IsAsciiPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsWordByte(char ch)
{
    // char may be signed, so without the cast bytes from 0x80 up would compare as negative. They
    // count as word bytes to keep an underscore between accented letters literal.
    const auto c = static_cast<unsigned char>(ch);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The text of one paragraph, heading or list item: code spans, links,
// images, bold and italic.
class InlineText
{
public:
    InlineText(std::string_view text, std::string &out) : text_(text), out_(out) {}

    void Render()
    {
        std::size_t i = 0;
        const std::size_t n = text_.size();
        // Every step moves i forward; the link ends once i reaches the end of
        // its text, however far the last step went.
        while (i < n) {
            if (inLink_ && i >= linkTextEnd_) {
                Close('a');
                inLink_ = false;
                i = linkEnd_ + 1;
                continue;
            }
            const char c = text_[i];
            if (c == '\\' && i + 1 < n && IsAsciiPunctuation(text_[i + 1])) {
                AppendText(out_, text_.substr(i + 1, 1), run_);
                i += 2;
            } else if (c == '`') {
                i = CodeSpan(i);
            } else if (c == '!' && i + 1 < n && text_[i + 1] == '[') {
                i = Image(i);
            } else if (c == '[' && !inLink_) {
                i = LinkStart(i);
            } else if (c == '*' || c == '_') {
                i = Emphasis(i);
            } else {
                AppendText(out_, text_.substr(i, 1), run_);
                ++i;
            }
        }
        while (!open_.empty())
            Close(open_.back());
    }

private:
    // A search's last question and answer.
    struct Search {
        std::size_t from = std::string_view::npos; // npos: never searched
        std::size_t at = std::string_view::npos;
    };

    // Where c next occurs at or after from, or npos.  A search is made again
    // only once its last answer lies behind, so over a text each byte is
    // looked at once for each character searched.
    std::size_t Next(char c, std::size_t from)
    {
        return Cached(searches_[static_cast<unsigned char>(c)], from,
                      [&] { return text_.find(c, from); });
    }

    // Where the next ']' that no backslash escapes lies, the end of a link's
    // text; cached as Next is, so each escaping run is counted once.
    std::size_t NextClosingBracket(std::size_t from)
    {
        return Cached(closingBracket_, from, [&] {
            std::size_t at = text_.find(']', from);
            while (at != std::string_view::npos && IsEscaped(at))
                at = text_.find(']', at + 1);
            return at;
        });
    }

    template <typename Find> std::size_t Cached(Search &last, std::size_t from, Find find)
    {
        if (last.from != std::string_view::npos && from >= last.from &&
            (last.at == std::string_view::npos || last.at >= from))
            return last.at;
        last = {from, find()};
        return last.at;
    }

    // An odd run of backslashes before at escapes it.
    bool IsEscaped(std::size_t at) const
    {
        std::size_t backslashes = 0;
        while (backslashes < at && text_[at - backslashes - 1] == '\\')
            ++backslashes;
        return backslashes % 2 == 1;
    }

    // Within a link, what it holds must end before the link text does.
    bool FitsInLink(std::size_t end) const { return !inLink_ || end < linkTextEnd_; }

    std::size_t CodeSpan(std::size_t i)
    {
        // What lies between the backticks goes straight to AppendText, so stars, brackets and
        // backslashes in it stay literal. A backtick without a partner is printed and reading goes
        // on right behind it.
        const std::size_t close = Next('`', i + 1);
        if (close == std::string_view::npos || !FitsInLink(close)) {
            AppendText(out_, "`", run_);
            return i + 1;
        }
        out_ += "<code>";
        AppendText(out_, text_.substr(i + 1, close - i - 1), run_);
        out_ += "</code>";
        return close + 1;
    }

    // "[text](target)" from the '[' at i: the end of text and of target.
    bool LinkParts(std::size_t i, std::size_t &textEnd, std::size_t &targetEnd)
    {
        textEnd = NextClosingBracket(i + 1);
        if (textEnd == std::string_view::npos || textEnd + 1 >= text_.size() ||
            text_[textEnd + 1] != '(')
            return false;
        targetEnd = Next(')', textEnd + 2);
        return targetEnd != std::string_view::npos && FitsInLink(targetEnd);
    }

    std::size_t Image(std::size_t i)
    {
        std::size_t textEnd = 0, targetEnd = 0;
        if (!LinkParts(i + 1, textEnd, targetEnd)) {
            AppendText(out_, "!", run_);
            return i + 1;
        }
        out_ += "<img src=\"";
        // Attribute values use AppendEscaped, not AppendText: a zero-width space put into a long
        // file name would make it a different name.
        AppendEscaped(out_, TrimBlanks(text_.substr(textEnd + 2, targetEnd - textEnd - 2)));
        out_ += "\" alt=\"";
        AppendEscaped(out_, text_.substr(i + 2, textEnd - i - 2));
        out_ += "\">";
        return targetEnd + 1;
    }

    std::size_t LinkStart(std::size_t i)
    {
        std::size_t textEnd = 0, targetEnd = 0;
        if (!LinkParts(i, textEnd, targetEnd)) {
            AppendText(out_, "[", run_);
            return i + 1;
        }
        std::string href = "a href=\"";
        AppendEscaped(href, TrimBlanks(text_.substr(textEnd + 2, targetEnd - textEnd - 2)));
        href += '"';
        // This opens the tag and leaves the link text to Render, so emphasis works inside it. For
        // "[Go](x)" at 0, textEnd is 3 and targetEnd 6: Render closes the tag at 3 and goes on at
        // 7.
        Open('a', href);
        inLink_ = true;
        linkTextEnd_ = textEnd;
        linkEnd_ = targetEnd;
        return i + 1;
    }

    // A run of * or _: each pair turns bold on or off, a single one italic.
    // An _ inside a word (SONABAR_CDROM) is a letter.
    std::size_t Emphasis(std::size_t i)
    {
        const char c = text_[i];
        std::size_t end = i + 1;
        while (end < text_.size() && text_[end] == c && FitsInLink(end))
            ++end;
        const char before = i > 0 ? text_[i - 1] : ' ';
        const char after = end < text_.size() ? text_[end] : ' ';
        if (c == '_' && IsWordByte(before) && IsWordByte(after)) {
            AppendText(out_, text_.substr(i, end - i), run_);
            return end;
        }
        const bool canOpen = !IsSpace(after), canClose = !IsSpace(before);
        for (std::size_t left = end - i; left > 0;) {
            const std::size_t take = left >= 2 ? 2 : 1;
            const char tag = take == 2 ? 'b' : 'i';
            const bool on = std::find(open_.begin(), open_.end(), tag) != open_.end();
            if (on && canClose)
                Close(tag);
            else if (!on && canOpen)
                Open(tag, std::string(1, tag));
            else
                AppendText(out_, text_.substr(i, take), run_);
            left -= take;
        }
        return end;
    }

    // The open tags nest in the order they were opened; closing one closes
    // and reopens those inside it, so the HTML is always well formed.
    void Open(char tag, const std::string &start)
    {
        open_.push_back(tag);
        starts_.push_back(start);
        out_ += '<' + start + '>';
    }

    void Close(char tag)
    {
        // The tag must be open, or the erase calls below would be given end(). With b and then a
        // open, closing b writes </a></b> and the link's full start tag again, so the rest of the
        // link text still leads to the same target.
        const auto at = std::find(open_.begin(), open_.end(), tag) - open_.begin();
        for (std::size_t k = open_.size(); k-- > std::size_t(at);)
            out_ += std::string("</") + open_[k] + '>';
        open_.erase(open_.begin() + at);
        starts_.erase(starts_.begin() + at);
        for (std::size_t k = std::size_t(at); k < open_.size(); ++k)
            out_ += '<' + starts_[k] + '>';
    }

    std::string_view text_;
    std::string &out_;
    std::array<Search, 256> searches_;
    Search closingBracket_;
    std::vector<char> open_;          // at most a, b and i
    std::vector<std::string> starts_; // their opening tags
    bool inLink_ = false;
    // Meaningful while inLink_ is set: the positions of the ']' and of the closing ')'.
    std::size_t linkTextEnd_ = 0, linkEnd_ = 0;
    // Kept for the whole text and not reset at tags, since a word that is partly bold is still one
    // unbroken run.
    std::size_t run_ = 0; // for AppendText
};

void RenderInline(std::string_view text, std::string &out)
{
    InlineText(text, out).Render();
}

struct ListItem {
    bool ordered = false;
    std::size_t indent = 0; // blanks before the marker
    std::size_t number = 1;
    std::string_view text;
};

// A blank or the line's end must follow the marker: "-x", "1.5" and "**bold**" are ordinary text,
// while a lone "-" is an empty item. Nine digits at most are read, so number can't overflow; a
// tenth makes the line text. item.indent is set even when the result is false.
bool ParseListItem(std::string_view line, ListItem &item)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    item.indent = i;
    if (i < line.size() && (line[i] == '-' || line[i] == '*' || line[i] == '+')) {
        item.ordered = false;
        ++i;
    } else {
        const std::size_t digits = i;
        std::size_t number = 0;
        while (i < line.size() && i - digits < 9 && line[i] >= '0' && line[i] <= '9')
            number = number * 10 + std::size_t(line[i++] - '0');
        if (i == digits || i >= line.size() || (line[i] != '.' && line[i] != ')'))
            return false;
        item.ordered = true;
        item.number = number;
        ++i;
    }
    if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        return false;
    item.text = TrimBlanks(line.substr(i));
    return true;
}

// Headings "# " to "###### ": the level, or 0.
std::size_t HeadingLevel(std::string_view line)
{
    // Counting goes up to 7 so that seven hashes can be told from six and refused. The hashes must
    // begin the line; a blank before them makes it ordinary text.
    std::size_t level = 0;
    while (level < line.size() && level < 7 && line[level] == '#')
        ++level;
    if (level == 0 || level > 6 || (level < line.size() && line[level] != ' '))
        return 0;
    return level;
}

// Sorts lines into blocks. Text waits in text_, open lists are stacked in lists_, and a list's
// last <li> stays open so that more text or an inner list can go into it.
class Blocks
{
public:
    explicit Blocks(std::string &out) : out_(out) {}

    void Line(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Tested before anything else because inside a fence no other markup counts. Whatever
        // follows the three backticks on the line is dropped.
        const bool fence = TrimBlanks(line).substr(0, 3) == "```";
        if (inCode_) {
            if (fence) {
                out_ += "</pre>\n";
                inCode_ = false;
            } else {
                std::size_t run = 0;
                AppendText(out_, line, run);
                out_ += '\n';
            }
            return;
        }
        ListItem item;
        if (TrimBlanks(line).empty()) {
            // A blank line ends every open list too, so items on either side of it form separate
            // lists.
            EndBlock();
        } else if (fence) {
            EndBlock();
            out_ += "<pre>";
            inCode_ = true;
        } else if (const std::size_t level = HeadingLevel(line)) {
            EndBlock();
            const std::string tag = "h" + std::to_string(level);
            out_ += '<' + tag + '>';
            RenderInline(TrimBlanks(line.substr(level)), out_);
            out_ += "</" + tag + ">\n";
        } else if (ParseListItem(line, item)) {
            Item(item);
        } else {
            // The newline keeps the words of two lines apart and shows as a space in HTML. Joining
            // first lets a link or bold text run over a line end.
            if (!text_.empty())
                text_ += '\n';
            text_ += TrimBlanks(line);
        }
    }

    void End()
    {
        // Does nothing inside an open fence, since the fence line already ended the block before
        // it.
        EndBlock();
        if (inCode_)
            out_ += "</pre>\n";
    }

private:
    void Item(const ListItem &item)
    {
        // The waiting text belongs to the item or paragraph before, so it must be written before
        // any tag of this item.
        FlushText();
        // An item indented more than the one before starts a list inside it.
        while (!lists_.empty() && item.indent < lists_.back().indent)
            CloseList();
        if (!lists_.empty() && item.indent == lists_.back().indent &&
            item.ordered != lists_.back().ordered)
            CloseList();
        // Indents in lists_ grow strictly from outer to inner. With items at 0, 4 and 2, the third
        // closes the list at 4 and, being deeper than 0, opens a new one at 2. At kMaxListDepth a
        // deeper item joins the innermost list instead.
        if (!lists_.empty() &&
            (item.indent <= lists_.back().indent || lists_.size() == kMaxListDepth)) {
            out_ += "</li>\n<li>";
        } else {
            // The start number keeps the count going when a blank line has split a list: "2."
            // after the gap still shows as 2.
            out_ += item.ordered ? "<ol start=\"" + std::to_string(item.number) + "\">\n<li>"
                                 : std::string("<ul>\n<li>");
            lists_.push_back({item.ordered, item.indent});
        }
        text_ = item.text;
    }

    void FlushText()
    {
        if (text_.empty())
            return;
        // An item's text goes out bare because its <li> is already written. lists_ must therefore
        // still hold the item's list when this runs.
        if (lists_.empty()) {
            out_ += "<p>";
            RenderInline(text_, out_);
            out_ += "</p>\n";
        } else {
            RenderInline(text_, out_);
        }
        text_.clear();
    }

    void CloseList()
    {
        // Flush before the pop, or the item's text would land behind its </li> and be wrapped as a
        // paragraph.
        FlushText();
        out_ += lists_.back().ordered ? "</li>\n</ol>\n" : "</li>\n</ul>\n";
        lists_.pop_back();
    }

    void EndBlock()
    {
        FlushText();
        while (!lists_.empty())
            CloseList();
    }

    struct OpenList {
        bool ordered;
        std::size_t indent;
    };

    std::string &out_;
    std::string text_; // the open paragraph or item, lines joined
    std::vector<OpenList> lists_;
    bool inCode_ = false;
};

} // namespace

std::string MarkdownToHtml(std::string_view markdown)
{
    std::string out;
    out.reserve(markdown.size() + markdown.size() / 4);
    Blocks blocks(out);
    while (!markdown.empty()) {
        // A last line without a newline is taken whole, as substr accepts npos; a final newline
        // adds no empty line.
        const std::size_t nl = markdown.find('\n');
        blocks.Line(markdown.substr(0, nl));
        markdown = nl == std::string_view::npos ? std::string_view() : markdown.substr(nl + 1);
    }
    // Without this the last paragraph or item would stay in text_ and be missing from the result.
    blocks.End();
    return out;
}

} // namespace help
