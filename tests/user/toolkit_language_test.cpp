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
    // In a child: the toolkit keeps its translations for the process.
    const int result = testsupport::InChild([] {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale("de_DE"));
        user::SpeakTheUsersLanguage();
        if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0)
            return 1;
        if (std::strcmp(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8") != 0)
            return 2;
        char number[16];
        std::snprintf(number, sizeof number, "%.1f", 1.5);
        if (std::strcmp(number, "1.5") != 0)
            return 3;
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        if (box.button(QMessageBox::No)->text() != "&Nein")
            return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(ToolkitLanguage, InEnglishTheToolkitsButtonsStayEnglish)
{
    testsupport::StartWindows();
    const int result = testsupport::InChild([] {
        std::setlocale(LC_ALL, "en_US.UTF-8");
        QLocale::setDefault(QLocale("en_US"));
        user::SpeakTheUsersLanguage();
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::No)->text() == "&No" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

} // namespace
