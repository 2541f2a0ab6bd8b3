// The module loader: a whole module loads and hands its table; anything else
// in its place (missing, cut short, a FIFO, a folder, empty, garbage, another
// version) is refused at once with one line, and nothing of it is mapped.
#include "platform/kernel/module_loader.h"
#include "platform/kernel/testing.h"

#include "kernel/module_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Each test puts its file under this name in a fresh folder, and Load asks for the same name
// there.
constexpr const char *kName = "sonabar_fixture.so";

// With fits left empty, only the entry name and the version are asked of the table. Tests that
// want a refusal copy this and change one field.
kernel::ModuleWanted Fixture()
{
    return {.file = kName,
            .what = "the fixture module",
            .entry = kModuleFixtureEntry,
            .version = kModuleFixtureVersion,
            .fits = {}};
}

// Loads what the folder holds under kName; what was said on standard error
// goes to said.
const ModuleFixtureTable *Load(const testsupport::TempDir &dir, std::string &said,
                               const kernel::ModuleWanted &wanted = Fixture())
{
    // The folder is set for this one call and put back with an empty string, so no test leaves its
    // own folder behind. The capture spans LoadModule alone, so said holds just what the loader
    // wrote.
    kernel::SetModuleDirectoryForTest(dir.path());
    ::testing::internal::CaptureStderr();
    const void *table = kernel::LoadModule(wanted);
    said = ::testing::internal::GetCapturedStderr();
    kernel::SetModuleDirectoryForTest("");
    return static_cast<const ModuleFixtureTable *>(table);
}

// Where the fixture's last loadable segment ends in its file, as the dynamic
// loader mapped it.
std::uint64_t EndOfSegments()
{
    // Worked out on the first call and kept, since the fixture on disk is the same for every test.
    static const std::uint64_t end = [] {
        void *loaded = dlopen(MODULE_FIXTURE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(loaded, nullptr) << dlerror();
        // Carries the entry's address into the callback and the result out of it. The callback can
        // capture nothing, because dl_iterate_phdr takes a plain function pointer. If no object
        // holds the entry, end stays 0.
        struct Search {
            const void *entry;
            std::uint64_t end = 0;
        } search{dlsym(loaded, kModuleFixtureEntry)};
        dl_iterate_phdr(
            [](dl_phdr_info *info, std::size_t, void *data) {
                auto &s = *static_cast<Search *>(data);
                std::uint64_t end = 0;
                bool holdsEntry = false;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr) &p = info->dlpi_phdr[i];
                    if (p.p_type != PT_LOAD)
                        continue;
                    // p_filesz counts here, not p_memsz: the zeroed tail of a segment takes no
                    // room in the file. A segment at offset 0x3000 with 0x200 bytes in the file
                    // and 0x400 in memory ends at 0x3200.
                    end = std::max<std::uint64_t>(end, p.p_offset + p.p_filesz);
                    const auto at = reinterpret_cast<std::uintptr_t>(s.entry);
                    // Addresses in the headers are relative to where the object was loaded, so
                    // dlpi_addr is added before comparing.
                    holdsEntry |= at >= info->dlpi_addr + p.p_vaddr &&
                                  at < info->dlpi_addr + p.p_vaddr + p.p_memsz;
                }
                // The callback runs for every loaded object, the program and its libraries
                // included; just the one whose segments hold the entry may set the result.
                if (holdsEntry)
                    s.end = end;
                // Zero tells dl_iterate_phdr to go on to the next object.
                return 0;
            },
            &search);
        return search.end;
    }();
    return end;
}

std::string FixtureBytes()
{
    return testsupport::ReadFile(MODULE_FIXTURE);
}

// substr stops at the end of the string, so UINT64_MAX writes the whole module and 0 an empty
// file.
void WriteCut(const std::string &path, std::uint64_t size)
{
    testsupport::WriteFile(path, FixtureBytes().substr(0, size));
}

TEST(ModuleLoader, AWholeModuleLoadsAndHandsItsTable)
{
    // Stops the test if the search found nothing (0), and makes sure that the cut at 4096 bytes
    // used further down really loses part of a segment.
    ASSERT_GT(EndOfSegments(), 8192u);
    const struct {
        const char *what;
        std::function<void(const std::string &path)> make;
    } cases[] = {
        {"the module", [](const std::string &path) { WriteCut(path, UINT64_MAX); }},
        {"a link to it",
         [](const std::string &path) { ASSERT_EQ(symlink(MODULE_FIXTURE, path.c_str()), 0); }},
        // The section headers lie after the segments; nothing maps them.
        {"the module without what follows its segments",
         [](const std::string &path) { WriteCut(path, EndOfSegments()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        // A failed ASSERT inside make leaves only that lambda; the loop still goes on to Load.
        c.make(dir.file(kName));
        std::string said;
        const ModuleFixtureTable *table = Load(dir, said);
        ASSERT_NE(table, nullptr) << said;
        EXPECT_EQ(table->version, kModuleFixtureVersion);
        EXPECT_EQ(table->mark, kModuleFixtureMark);
        EXPECT_EQ(said, "");
        // Loaded again, the same module.
        EXPECT_EQ(Load(dir, said), table);
    }
}

TEST(ModuleLoader, AnythingElseInItsPlaceIsRefusedWithOneLine)
{
    // The sizes pick the check that refuses. 256 bytes of garbage are long enough not to count as
    // too short, so the ELF header is what fails. The last case is the edge of the one that loads
    // above: cut at EndOfSegments() the module is taken, one byte less and it is refused. Opening
    // a FIFO to read normally waits for a writer, so a loader that did so would hang here.
    const struct {
        const char *what;
        std::function<void(const std::string &path)> make;
        const char *reason;
    } cases[] = {
        {"nothing", [](const std::string &) {}, "No such file or directory"},
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to a FIFO",
         [](const std::string &path) {
             ASSERT_EQ(mkfifo((path + ".fifo").c_str(), 0600), 0);
             ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
         },
         "not a regular file"},
        {"a folder", [](const std::string &path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "not a regular file"},
        {"an empty file", [](const std::string &path) { testsupport::WriteFile(path, ""); },
         "file too short"},
        {"garbage",
         [](const std::string &path) { testsupport::WriteFile(path, std::string(256, 'x')); },
         "invalid ELF header"},
        {"its ELF header alone",
         [](const std::string &path) { WriteCut(path, sizeof(ElfW(Ehdr))); },
         "cut short: a segment it asks to map lies past its end"},
        {"its first page", [](const std::string &path) { WriteCut(path, 4096); },
         "cut short: a segment it asks to map lies past its end"},
        {"all but the last byte of its segments",
         [](const std::string &path) { WriteCut(path, EndOfSegments() - 1); },
         "cut short: a segment it asks to map lies past its end"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        c.make(dir.file(kName));
        std::string said;
        EXPECT_EQ(Load(dir, said), nullptr);
        // The whole output is compared, so a second line would fail too. The path named is the one
        // asked for, even where it is a link.
        EXPECT_EQ(said, "sonabar: cannot load the fixture module: " + dir.file(kName) + ": " +
                            c.reason + "\n");
    }
}

TEST(ModuleLoader, ATableOfAnotherKindIsRefusedWithOneLine)
{
    // The file is whole in all three cases and each request differs from Fixture() in one field,
    // so the refusal can come only from the table.
    kernel::ModuleWanted otherVersion = Fixture();
    otherVersion.version = kModuleFixtureVersion + 1;
    kernel::ModuleWanted otherEntry = Fixture();
    otherEntry.entry = "no_such_table";
    kernel::ModuleWanted unfit = Fixture();
    // False from fits means refused: the fixture's mark is 1234, and 1234 != 1234 is false.
    unfit.fits = [](const void *table) {
        return static_cast<const ModuleFixtureTable *>(table)->mark != kModuleFixtureMark;
    };
    for (const kernel::ModuleWanted &wanted : {otherVersion, otherEntry, unfit}) {
        SCOPED_TRACE(wanted.entry);
        testsupport::TempDir dir;
        WriteCut(dir.file(kName), UINT64_MAX);
        std::string said;
        EXPECT_EQ(Load(dir, said, wanted), nullptr);
        EXPECT_EQ(said, "sonabar: cannot load the fixture module: " + dir.file(kName) +
                            ": not a module of this version of the program\n");
    }
}

// What is loaded is the file checked, whatever its name holds by then.
TEST(ModuleLoader, AFileSwappedInAfterTheCheckIsNotTheOneLoaded)
{
    for (const std::uint64_t cut : {std::uint64_t{4096}, std::uint64_t{0}}) {
        SCOPED_TRACE(cut);
        testsupport::TempDir dir;
        WriteCut(dir.file(kName), UINT64_MAX);
        WriteCut(dir.file("swapped"), cut);
        // rename gives the name to another file and leaves the checked one unchanged for whoever
        // holds it open. Writing over it in place would alter the checked file itself.
        kernel::SetModuleCheckedHookForTest([&](const std::string &path) {
            EXPECT_EQ(path, dir.file(kName));
            EXPECT_EQ(rename(dir.file("swapped").c_str(), path.c_str()), 0);
        });
        std::string said;
        const ModuleFixtureTable *table = Load(dir, said);
        // The hook refers to dir, which ends with this pass of the loop, so it is cleared first.
        kernel::SetModuleCheckedHookForTest({});
        ASSERT_NE(table, nullptr) << said;
        EXPECT_EQ(table->mark, kModuleFixtureMark);
        // Shows that the swap took place; without this, a hook that never ran would pass
        // unnoticed.
        EXPECT_EQ(testsupport::ReadFile(dir.file(kName)).size(), cut);
    }
}

TEST(ModuleLoader, ModulesLieBesideTheProgramUnlessATestSaysOtherwise)
{
    EXPECT_EQ(kernel::ModuleDirectory(), GetModuleDirectory() + "/lib/sonabar");
    kernel::SetModuleDirectoryForTest("/elsewhere");
    EXPECT_EQ(kernel::ModuleDirectory(), "/elsewhere");
    // An empty string brings back the usual folder, which Load relies on after each call.
    kernel::SetModuleDirectoryForTest("");
    EXPECT_EQ(kernel::ModuleDirectory(), GetModuleDirectory() + "/lib/sonabar");
}

} // namespace
