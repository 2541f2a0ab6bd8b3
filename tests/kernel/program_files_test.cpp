// Finding the program's own files beside the binary or under its prefix.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using kernel_detail::FindProgramFileIn;
using testsupport::FileExists;
using testsupport::TempDir;
using testsupport::WriteFile;

// The folder of the binary is searched first, then share/sonabar beside that folder, and an empty
// string means neither has the file. A folder of the right name doesn't count: the last case makes
// bin/Sonabar.HLP a folder by putting x in it.
TEST(ProgramFiles, FoundBesideTheBinaryOrUnderItsPrefix)
{
    struct Case {
        const char *what;
        std::vector<std::string> files; // made under the temporary prefix
        std::string expected;           // relative to it; empty for none
    };
    const std::vector<Case> cases = {
        {"build folder", {"bin/Sonabar.HLP"}, "bin/Sonabar.HLP"},
        {"installed", {"share/sonabar/Sonabar.HLP"}, "share/sonabar/Sonabar.HLP"},
        {"beside wins", {"bin/Sonabar.HLP", "share/sonabar/Sonabar.HLP"}, "bin/Sonabar.HLP"},
        {"nowhere", {"share/Sonabar.HLP", "Sonabar.HLP"}, ""},
        {"folder is no file", {"bin/Sonabar.HLP/x"}, ""},
    };
    for (const Case &c : cases) {
        TempDir prefix;
        // Made for each case, since some put no file in bin.
        std::filesystem::create_directories(prefix.file("bin"));
        for (const std::string &f : c.files) {
            std::filesystem::create_directories(
                std::filesystem::path(prefix.file(f)).parent_path());
            WriteFile(prefix.file(f), "help");
        }
        // Paths are compared as text, so a result that went through "bin/.." would fail even
        // though it led to the same file.
        EXPECT_EQ(FindProgramFileIn(prefix.file("bin"), "Sonabar.HLP"),
                  c.expected.empty() ? "" : prefix.file(c.expected))
            << c.what;
    }
}

TEST(ProgramFiles, OnlyBareNamesAreLookedUp)
{
    TempDir prefix;
    std::filesystem::create_directories(prefix.file("bin"));
    std::filesystem::create_directories(prefix.file("share/sonabar"));
    // "../secret" seen from bin leads to this file, so the empty result shows that the name was
    // refused and not merely missing.
    WriteFile(prefix.file("secret"), "x");
    WriteFile(prefix.file("share/sonabar/Sonabar.HLP"), "help");
    EXPECT_EQ(FindProgramFileIn(prefix.file("bin"), "../secret"), "");
    EXPECT_EQ(FindProgramFileIn(prefix.file("bin"), ""), "");
    EXPECT_EQ(FindProgramFileIn("", "Sonabar.HLP"), "");
}

TEST(ProgramFiles, ProgramFolderHoldsThisBinary)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The test relies on its own binary being named kernel_tests.
    EXPECT_TRUE(FileExists(folder + "/kernel_tests")) << folder;
    EXPECT_EQ(FindProgramFile("kernel_tests"), folder + "/kernel_tests");
    EXPECT_EQ(FindProgramFile("no-such-file-of-ours"), "");
}

} // namespace
