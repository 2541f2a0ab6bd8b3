// File patterns, as LB_DIR and the file dialogs' filters match them.  The
// folder scan itself is tried through LB_DIR (tests/user/listbox_test.cpp).
#include "platform/kernel/file_find.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(FilePattern, MatchesLikeTheFileDialogsOfOld)
{
    struct Case {
        const char *name;
        const char *pattern;
        bool matches;
    };
    const std::string manyAs(60, 'a');
    const Case cases[] = {
        {"chimes.wav", "*.WAV", true},
        {"chimes.wave", "*.WAV", false},
        {"a.b.c.wav", "*.b.*.wav", true},
        {"README", "*.*", true}, // ".*" takes a name without an extension
        {"README", "readme.*", true},
        {"README.txt", "readme", false},
        {"abc.wav", "a?c.wav", true},
        {"ac.wav", "a?c.wav", false},
        {"a\xC3\xA9"
         "c.wav",
         "a?c.wav", true}, // '?' takes a whole UTF-8 character
        {"", "*", true},
        {"x", "", false},
        {manyAs.c_str(), "*a*a*a*a*a*a*a*a*b", false}, // no blow-up
    };
    for (const Case &c : cases)
        EXPECT_EQ(kernel::MatchesFilePattern(c.name, c.pattern), c.matches)
            << c.name << " " << c.pattern;
}

} // namespace
