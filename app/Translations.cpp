/*
 * Loads the program's translations and Qt's for the locale and installs each one that loaded. The
 * two flags record which were installed, so the destructor removes only those.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

Translations::Translations(const QLocale& locale)
{
    own_ = program_.load(locale, QStringLiteral("servoprog"), QStringLiteral("_"), QStringLiteral(":/i18n"))
        && QCoreApplication::installTranslator(&program_);
    qtOwn_ = qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&qt_);
}

Translations::~Translations()
{
    if (own_)
        QCoreApplication::removeTranslator(&program_);
    if (qtOwn_)
        QCoreApplication::removeTranslator(&qt_);
}
