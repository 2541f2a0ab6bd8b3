// Topic bodies as the HTML the window shows: the part of Markdown that help
// files use (docs/help-format.md), read in one pass.  Whatever the text, the
// time is linear in its length and the markup nests no deeper than a list of
// kMaxListDepth levels holding a link with bold and italic text, so the
// toolkit that lays it out never sees a deep or quadratic document.
#pragma once

#include <string>
#include <string_view>

namespace help
{

// Lists indented deeper than this stay at this level.
constexpr std::size_t kMaxListDepth = 8;

std::string MarkdownToHtml(std::string_view markdown);

} // namespace help
