// The message catalogue: English in C and wherever a text has no
// translation, the catalogue's text where it has one.
#include "test_support.h"

#include "platform/kernel/catalogue.h"
#include "platform/kernel/testing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using testsupport::ScopedLanguage;

TEST(Catalogue, GivesTheTranslationWhereThereIsOneAndTheEnglishElsewhere)
{
    struct Case {
        const char *locale;
        const char *english;
        const char *shown;
    };
    for (const Case &c : {
             // C and POSIX are English, whatever catalogue lies there.
             Case{"C", "&Options", "&Options"},
             Case{"POSIX", "Delete %s?", "Delete %s?"},
             Case{"en_US.UTF-8", "&Options", "&Options"},
             Case{"de_DE.UTF-8", "&Options", "&Optionen"},
             Case{"de_DE.UTF-8", "Delete %s?", "%s löschen?"},
             // What the catalogue leaves out stays English.
             Case{"de_DE.UTF-8", "&Random", "&Random"},
             Case{"de_DE.UTF-8", "Unknown multimedia error.", "Unknown multimedia error."},
             // A language without a catalogue is English.
             Case{"fr_FR.UTF-8", "&Options", "&Options"},
             Case{"es_ES.UTF-8", "Delete %s?", "Delete %s?"},
             // The empty text is no entry, not the catalogue's header.
             Case{"de_DE.UTF-8", "", ""},
         }) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.english);
        ScopedLanguage language(c.locale, testsupport::FixtureCatalogues());
        EXPECT_STREQ(kernel::Translate(c.english), c.shown);
    }
    ScopedLanguage language("de_DE.UTF-8", testsupport::FixtureCatalogues());
    EXPECT_EQ(kernel::Translate(nullptr), nullptr);
}

TEST(Catalogue, IsFoundBesideTheProgramUnlessATestMovesIt)
{
    kernel::SetLocaleDirectoryForTest("/some/where");
    EXPECT_EQ(kernel::LocaleDirectory(), "/some/where");
    kernel::SetLocaleDirectoryForTest("");
    // The tests run from the build folder, which has the catalogues beside
    // the programs; a program installed has them in ../share/locale.
    EXPECT_EQ(kernel::LocaleDirectory(), GetModuleDirectory() + "/locale");
    EXPECT_EQ(kernel::LocaleDirectory(), testsupport::BuiltCatalogues());
}

TEST(Catalogue, TheUsersLanguagesAreLanguagesListThenTheLocalesOwn)
{
    struct Case {
        const char *locale;
        std::optional<std::string> language; // LANGUAGE
        std::vector<std::string> languages;
    };
    for (const Case &c : {
             Case{"C", std::nullopt, {}},
             // LANGUAGE counts for nothing in C: English.
             Case{"C", "de:fr", {}},
             Case{"POSIX", "de", {}},
             Case{"C.UTF-8", "de", {}},
             Case{"de_DE.UTF-8", std::nullopt, {"de_DE", "de"}},
             Case{"fr_FR.UTF-8", "", {"fr_FR", "fr"}},
             Case{"de_DE.UTF-8", "es:fr_CA", {"es", "fr_CA", "fr", "de_DE", "de"}},
             Case{"en_US.UTF-8", std::nullopt, {"en_US", "en"}},
         }) {
        SCOPED_TRACE(c.locale);
        testsupport::ScopedEnv language("LANGUAGE", c.language);
        ScopedLanguage locale(c.locale, testsupport::FixtureCatalogues());
        EXPECT_EQ(kernel::MessageLanguages(), c.languages);
    }
}

TEST(Catalogue, FormatTextFillsInWhateverTheLength)
{
    const std::string longName(5000, 'x');
    EXPECT_EQ(kernel::FormatText("Delete %s?", longName.c_str()), "Delete " + longName + "?");
    // A translation may put the arguments in another order.
    EXPECT_EQ(kernel::FormatText("Datei %2$d von %1$d", 3, 7), "Datei 7 von 3");
    EXPECT_EQ(kernel::FormatText("%d%% Free", 42), "42% Free");
}

} // namespace
