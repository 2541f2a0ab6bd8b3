// Test entry: every test process runs in folders of its own, on the offscreen
// platform, with no sound device and no desktop theme.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

std::string MakeTempDir(const char *what)
{
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string("sonabar-") + what + "-XXXXXX"))
            .string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string config = MakeTempDir("config");
    const std::string runtime = MakeTempDir("runtime");
    chmod(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("SONABAR_CDROM");
    // The language is the test's to choose (ScopedLanguage), never the
    // caller's: English, in UTF-8; a child the test starts may be given
    // another with LANG or LC_ALL.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    // German, French, Spanish and US English are there whatever the machine
    // has generated; the test's own locale stays C unless it switches.
#ifdef SONABAR_TEST_LOCPATH
    setenv("LOCPATH", SONABAR_TEST_LOCPATH, 0);
#endif
    // No session bus: a test's main window never shows on the desktop's.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    std::filesystem::remove_all(runtime, ec);
    return result;
}
