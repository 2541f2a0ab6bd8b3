// LoadString: a text of the string table by its number, in the user's
// language, cut to the buffer between characters.
#include "test_support.h"

#include <gtest/gtest.h>

namespace
{

const ResourceTable Strings{{}, {}, {}, {}, {{7001, N_("Delete %s?")}, {7002, N_("&Random")}}};

TEST(LoadString, GivesTheTextOfItsNumberInTheLanguageCutBetweenCharacters)
{
    static const bool registered = (RegisterResources(&Strings), true);
    (void)registered;
    struct Case {
        const char *locale;
        UINT id;
        int size;
        std::string text;
    };
    for (const Case &c : {
             Case{"C", 7001, 64, "Delete %s?"},
             Case{"de_DE.UTF-8", 7001, 64, "%s löschen?"},
             // Untranslated: the English.
             Case{"de_DE.UTF-8", 7002, 64, "&Random"},
             // "ö" is two bytes: a cut never keeps one of them alone.
             Case{"de_DE.UTF-8", 7001, 6, "%s l"},
             Case{"de_DE.UTF-8", 7001, 7, "%s lö"},
             Case{"C", 7001, 4, "Del"},
             // No such text.
             Case{"C", 7999, 64, ""},
         }) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.id) + " " +
                     std::to_string(c.size));
        testsupport::ScopedLanguage language(c.locale, testsupport::FixtureCatalogues());
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(LoadString(0, c.id, buffer, c.size), static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

} // namespace
