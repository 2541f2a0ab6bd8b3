#include "platform/user/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace user
{

void SpeakTheUsersLanguage()
{
    std::setlocale(LC_NUMERIC, "C");
    if (!QCoreApplication::instance())
        return;
    // The widgets we show are all of qtbase; none is found for English.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace user
