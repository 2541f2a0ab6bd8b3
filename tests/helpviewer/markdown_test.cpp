// Topic bodies as HTML: what each piece of markup becomes, and hostile
// bodies that must come out whole, shallow and in linear time.
#include "helpviewer/markdown.h"
#include "html_nesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using help::MarkdownToHtml;

// Overlapping hits count too, because the search resumes one byte after the last hit: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The HTML without the zero-width spaces that let long runs break.
std::string WithoutBreaks(std::string html)
{
    const std::string zwsp = "\xE2\x80\x8B";
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t next = html.find(zwsp, at);
        // With no break left the count is npos, which append takes as "up to the end", so the tail
        // is copied before the loop returns. Otherwise the copy stops just short of the break, and
        // the next round starts behind its three bytes.
        out.append(html, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos)
            return out;
        at = next + zwsp.size();
    }
}

// The longest run of text between blanks, tags and zero-width spaces.
std::size_t LongestRun(const std::string &html)
{
    // Text inside a tag counts as well, since '<' and '>' merely end a run: the attribute
    // href="#b" is a run of 9.
    std::size_t longest = 0, run = 0;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html.compare(i, 3, "\xE2\x80\x8B") == 0 || html[i] == ' ' || html[i] == '\n' ||
            html[i] == '<' || html[i] == '>')
            run = 0;
        else
            longest = std::max(longest, ++run);
    }
    return longest;
}

// The whole output is compared, down to the newline after each block, so a change in spacing fails
// here as much as a wrong tag.
TEST(Markdown, EachPieceOfMarkup)
{
    // Elements must nest even where markers cross. In "*a **b* c**" the second single star ends
    // the italics while bold is open, so bold is closed first, then the italics, and bold opens
    // again around " c".
    const struct {
        const char *markdown, *html;
    } cases[] = {
        {"One\nline.\n\nTwo", "<p>One\nline.</p>\n<p>Two</p>\n"},
        {"# Title *x*\n###### Six", "<h1>Title <i>x</i></h1>\n<h6>Six</h6>\n"},
        {"#Not a heading", "<p>#Not a heading</p>\n"},
        {"**bold** and _it_ and *it*", "<p><b>bold</b> and <i>it</i> and <i>it</i></p>\n"},
        {"SONABAR_CDROM and a * b", "<p>SONABAR_CDROM and a * b</p>\n"},
        {"`a <b> & **c**` \\*d\\*", "<p><code>a &lt;b&gt; &amp; **c**</code> *d*</p>\n"},
        {"See [the **other**](#other).", "<p>See <a href=\"#other\">the <b>other</b></a>.</p>\n"},
        {"**[x](#y) z**", "<p><b><a href=\"#y\">x</a> z</b></p>\n"},
        {"[no target] and [open](#x", "<p>[no target] and [open](#x</p>\n"},
        // An escaped bracket is text: it never ends a link's text.
        {"[a\\](#a)_", "<p>[a](#a)_</p>\n"},
        {"[x \\] y](#c)", "<p><a href=\"#c\">x ] y</a></p>\n"},
        {"[a\\\\](#b)_", "<p><a href=\"#b\">a\\</a>_</p>\n"},
        {"![a\\](b)", "<p>![a](b)</p>\n"},
        {"![a \"b\"](pic.png)", "<p><img src=\"pic.png\" alt=\"a &quot;b&quot;\"></p>\n"},
        {"<div>raw</div>", "<p>&lt;div&gt;raw&lt;/div&gt;</p>\n"},
        {"**open", "<p><b>open</b></p>\n"},
        {"*a **b* c**", "<p><i>a <b>b</b></i><b> c</b></p>\n"},
        {"- one\n- two\n  more\n  - inner\n- three",
         "<ul>\n<li>one</li>\n<li>two\nmore<ul>\n<li>inner</li>\n</ul>\n</li>\n<li>three</li>\n"
         "</ul>\n"},
        {"3. c\n4. d\n- e", "<ol start=\"3\">\n<li>c</li>\n<li>d</li>\n</ol>\n<ul>\n<li>e</li>\n"
                            "</ul>\n"},
        {"```\n<x> *y*\n```\nafter", "<pre>&lt;x&gt; *y*\n</pre>\n<p>after</p>\n"},
        {"```\nnever closed", "<pre>never closed\n</pre>\n"},
        {"`0123456789` 0123456789abcdef",
         "<p><code>0123456789</code> 0123456789abcdef</p>\n"}, // runs up to 256 bytes stay whole
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownToHtml(c.markdown), c.html) << c.markdown;
}

TEST(Markdown, HostileBodiesComeOutWholeAndShallow)
{
    constexpr std::size_t kDeep = 50000;
    std::string emphasis, divs, links, lists, brackets, escaped;
    for (std::size_t i = 0; i < kDeep; ++i) {
        // Alternating the markers keeps each a separate opener; two stars in a row would read as
        // one bold marker.
        emphasis += i % 2 ? '_' : '*';
        divs += "<div>";
        // Indentation grows by one space an item and stops at 256. Without that cap the 50,000
        // items would need about 1.25 GB of blanks.
        lists += std::string(std::min<std::size_t>(i, 256), ' ') + "- x\n";
        brackets += "[![(";
        escaped += "[a\\]";
    }
    // The reversed copy closes the markers in the opposite order to their opening, so the pairs
    // match all the way out from the "x".
    emphasis += "x" + std::string(emphasis.rbegin(), emphasis.rend());
    divs += "x";
    for (std::size_t i = 0; i < kDeep; ++i)
        divs += "</div>";
    for (std::size_t i = 0; i < 200000; ++i)
        links += "[a](#b) ";
    // The count must be exact: fewer hits mean text was lost, more that it was repeated.
    const struct {
        const char *name;
        std::string markdown;
        std::string mustHold;
        std::size_t times;
    } cases[] = {
        {"emphasis nested 50,000 deep", emphasis, "x", 1},
        {"50,000 nested <div>", divs, "&lt;div&gt;", kDeep},
        {"200,000 links on one line", links, "<a href=\"#b\">a</a>", 200000},
        {"lists indented ever deeper", lists, "<li>x", kDeep},
        {"openers that never close", brackets, "[![(", kDeep},
        {"links whose brackets are all escaped", escaped + "(#b)", "[a]", kDeep},
        {"a 20 MB line", std::string(20 << 20, 'a'), "<p>aaaa", 1},
        {"a body of 2 million lines", std::string(2000000, '\n') + "end", "<p>end</p>", 1},
    };
    for (const auto &c : cases) {
        const std::string html = MarkdownToHtml(c.markdown);
        // Breaks may fall inside the text looked for, so they are taken out before counting.
        EXPECT_EQ(Count(WithoutBreaks(html), c.mustHold), c.times) << c.name;
        EXPECT_LE(LongestRun(html), 6 * 256u) << c.name; // an entity is up to 6 bytes
        const int depth = helptest::HtmlNestingDepth(html);
        // Tags that do not match give -1, so this lower bound also checks that the HTML is
        // balanced.
        EXPECT_GE(depth, 1) << c.name;
        // A list level adds two elements, the list and its item, hence the factor 2; the 4 leaves
        // room for other elements.
        EXPECT_LE(depth, int(2 * help::kMaxListDepth + 4)) << c.name;
        // Output must stay proportional to input. The link "[a](#b) " grows from 8 bytes to 19,
        // well under the 64 allowed; the constant 64 is for short bodies.
        EXPECT_LE(html.size(), 8 * c.markdown.size() + 64) << c.name;
    }
}

} // namespace
