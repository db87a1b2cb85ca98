/*
 * Loads Qt's own catalogue for the locale from Qt's translations folder, then the editor's from
 * the resources, and installs each one that loads; only the editor catalogue counts towards the
 * returned languages.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace SBFManager {

QStringList installTranslations(QCoreApplication& app, const QLocale& locale)
{
    QStringList found;
    // Translators installed later are asked first: the editor's catalogue
    // goes in after Qt's.
    auto* qt = new QTranslator(&app);
    // A catalogue that fails to load is deleted at once; one that loads stays owned by app, its
    // parent.
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    auto* own = new QTranslator(&app);
    if (own->load(locale, QStringLiteral("sbfmanager"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(own);
        // A locale with Qt's texts but no editor catalogue still returns an empty list.
        found << own->language();
    } else {
        delete own;
    }
    return found;
}

} // namespace SBFManager
