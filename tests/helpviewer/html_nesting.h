// How deep the elements of the viewer's HTML nest, for its tests and its
// fuzzer.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace helptest
{

// The deepest nesting of elements, or -1 when a tag is closed that is not
// the one open, or one stays open.  <img> has no end tag.
inline int HtmlNestingDepth(const std::string &html)
{
    std::vector<std::string> open;
    int deepest = 0;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const std::size_t end = html.find_first_of(" >", at);
        if (end == std::string::npos)
            return -1;
        const bool closing = html[at + 1] == '/';
        const std::string name = html.substr(at + 1 + closing, end - at - 1 - closing);
        if (name == "img")
            continue;
        if (!closing) {
            open.push_back(name);
            deepest = std::max(deepest, int(open.size()));
        } else if (open.empty() || open.back() != name) {
            return -1;
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? deepest : -1;
}

} // namespace helptest
