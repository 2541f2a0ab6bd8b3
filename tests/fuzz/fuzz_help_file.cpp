// Any bytes as a help file: the reader, the search and every topic's body
// as the HTML the window shows, which must be well formed and shallow.
#include "helpviewer/help_file.h"
#include "helpviewer/html_nesting.h" // tests/helpviewer
#include "helpviewer/markdown.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Tags close in the order they opened and nest no deeper than lists of the
// deepest level holding a link, bold and italic.
void CheckHtml(const std::string &html)
{
    const int depth = helptest::HtmlNestingDepth(html);
    if (depth < 0 || depth > int(2 * help::kMaxListDepth + 4))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    // Every body, valid file or not, is something a topic could hold.
    CheckHtml(help::MarkdownToHtml(text));
    help::HelpFile file;
    std::string error;
    if (!help::ParseHelpFile(text, file, error)) {
        if (error.rfind("line ", 0) != 0)
            __builtin_trap(); // every refusal names its line
        return 0;
    }
    if (!file.Find(file.contents))
        __builtin_trap();
    for (const help::Topic &topic : file.topics) {
        if (file.Find(topic.id) != &topic)
            __builtin_trap();
        for (const std::string &id : help::LinkedIds(topic.body))
            if (!file.Find(id))
                __builtin_trap(); // a valid file links only to its own topics
        CheckHtml(help::MarkdownToHtml(topic.body));
    }
    for (const auto &[number, id] : file.contexts)
        if (file.ForContext(number) != file.Find(id) || !file.Find(id))
            __builtin_trap();
    if (!file.topics.empty())
        file.Search(file.topics.front().title);
    return 0;
}
