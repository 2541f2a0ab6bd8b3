// The help file: topics with an id, a title and a Markdown body, a contents
// topic and a map from context numbers to topics (docs/help-format.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace help
{

// A help file beyond this is taken for damaged and never loaded.  The
// player's own file is about 10 KiB; 16 MiB leaves room for any real help
// while keeping what one file can make the viewer hold small.
constexpr std::size_t kMaxHelpFileBytes = std::size_t(16) << 20;

struct Topic {
    std::string id;
    std::string title;
    std::string body; // Markdown
};

struct HelpFile {
    std::string contents; // id of the contents topic
    std::map<std::int64_t, std::string> contexts;
    std::vector<Topic> topics;
    std::unordered_map<std::string, std::size_t> topicIndex; // id -> index in topics

    // The topic with this id, or null.
    const Topic *Find(std::string_view id) const;
    // The topic a context number maps to, or null.
    const Topic *ForContext(std::int64_t context) const;
    // Ids of the topics holding every word of the query, most hits first
    // (then in file order).  An empty query finds nothing.
    std::vector<std::string> Search(std::string_view query) const;
};

// Reads a help file's text.  On failure returns false with a message naming
// the line in error.
bool ParseHelpFile(std::string_view text, HelpFile &file, std::string &error);

// The topic ids a body links to ("[text](#id)"), in order.
std::vector<std::string> LinkedIds(std::string_view body);

// Lower-case words of a text: runs of letters and digits (any byte above
// ASCII counts as a letter, so UTF-8 words stay whole).
std::vector<std::string> Words(std::string_view text);

// Where a text holds what the search box finds for query: each word of the
// text that a query word begins, as its byte offset and the length of the
// longest such query word.
struct WordHit {
    std::size_t start;
    std::size_t length;
};
std::vector<WordHit> WordHits(std::string_view text, std::string_view query);

} // namespace help
