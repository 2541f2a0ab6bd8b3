// How WinHelp starts the viewer: where it looks, what it passes, and the
// recording seam.
#include "platform/help/testing.h"

#include <gtest/gtest.h>

namespace
{

using Words = std::vector<std::string>;

// Checks three separate stages of a help call: the list of paths where the viewer may lie, the
// argument words made from a file, a command and its data, and the capture of whole calls in a
// vector. The first two are plain functions compared with expected lists, so no viewer is needed
// for them. The third goes through WinHelp itself, with recording switched on before the calls and
// off after them.
TEST(WinHelp, ViewerBesideTheBinaryThenInThePrefix)
{
    // The prefix is the parent of the binary's folder, so for /usr/local/bin the third candidate,
    // prefix plus bin, repeats the first; the repeat belongs to the expected list.
    EXPECT_EQ(help_detail::ViewerCandidates("/usr/local/bin"),
              (Words{"/usr/local/bin/sonabar-help", "/usr/local/libexec/sonabar-help",
                     "/usr/local/bin/sonabar-help"}));
    EXPECT_EQ(
        help_detail::ViewerCandidates("/home/u/src/sonabar/build"),
        (Words{"/home/u/src/sonabar/build/sonabar-help", "/home/u/src/sonabar/libexec/sonabar-help",
               "/home/u/src/sonabar/bin/sonabar-help"}));
}

TEST(WinHelp, CommandsBecomeViewerArguments)
{
    // HELP_QUIT, an unlisted command such as 0x0101, and an empty or null file name must all give
    // an empty word list.
    const struct {
        const char *file;
        UINT command;
        DWORD data;
        Words words;
    } cases[] = {
        {"Sonabar.HLP", HELP_INDEX, 0, {"--contents", "Sonabar.HLP"}},
        {"Sonabar.HLP", HELP_CONTEXT, 914, {"--context", "914", "Sonabar.HLP"}},
        // A context widened from a negative 16-bit number stays negative.
        {"Sonabar.HLP", HELP_CONTEXT, 0xFFFFFFFF, {"--context", "-1", "Sonabar.HLP"}},
        {"my help.HLP", HELP_CONTEXT, 912, {"--context", "912", "my help.HLP"}},
        {"Sonabar.HLP", HELP_QUIT, 0, {}},
        {"Sonabar.HLP", 0x0101, 0, {}},
        {"", HELP_INDEX, 0, {}},
        {nullptr, HELP_INDEX, 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(help_detail::ViewerArguments(c.file, c.command, c.data), c.words)
            << (c.file ? c.file : "(null)") << " " << c.command;
}

TEST(WinHelp, RecordsCallsWhileASeamIsSet)
{
    std::vector<WinHelpCall> calls;
    RecordWinHelpCallsForTest(&calls);
    EXPECT_TRUE(WinHelp(7, "Sonabar.HLP", HELP_CONTEXT, 913));
    EXPECT_TRUE(WinHelp(8, "Sonabar.HLP", HELP_INDEX, 0));
    // The seam holds a pointer to the local vector, so it must be taken away before the vector
    // goes.
    RecordWinHelpCallsForTest(nullptr);
    EXPECT_EQ(calls, (std::vector<WinHelpCall>{{7, "Sonabar.HLP", HELP_CONTEXT, 913},
                                               {8, "Sonabar.HLP", HELP_INDEX, 0}}));
    // HELP_QUIT has nothing to stop: the viewer lives on its own.
    EXPECT_TRUE(WinHelp(7, "Sonabar.HLP", HELP_QUIT, 0));
}

} // namespace
