// The toolkit in the user's language: its own texts translated, and numbers
// written as in C whatever the locale.
#include "test_support.h"

#include "platform/user/toolkit_language.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace
{

TEST(ToolkitLanguage, TheToolkitsButtonsSpeakTheLanguageAndNumbersStayC)
{
    testsupport::StartWindows();
    struct Case {
        const char *locale;
        const char *no; // the No button of a box
    };
    for (const Case &c :
         {Case{"de_DE.UTF-8", "&Nein"}, Case{"fr_FR.UTF-8", "&Non"}, Case{"en_US.UTF-8", "&No"}}) {
        SCOPED_TRACE(c.locale);
        // In a child: the toolkit keeps its translations for the process.
        const int result = testsupport::InChild([&c] {
            std::setlocale(LC_ALL, c.locale);
            QLocale::setDefault(QLocale(QString::fromLatin1(c.locale).section('.', 0, 0)));
            user::SpeakTheUsersLanguage();
            if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0)
                return 1;
            if (std::strcmp(std::setlocale(LC_MESSAGES, nullptr), c.locale) != 0)
                return 2;
            char number[16];
            std::snprintf(number, sizeof number, "%.1f", 1.5);
            if (std::strcmp(number, "1.5") != 0)
                return 3;
            QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
            return box.button(QMessageBox::No)->text() == QString::fromUtf8(c.no) ? 0 : 4;
        });
        EXPECT_EQ(result, 0);
    }
}

} // namespace
