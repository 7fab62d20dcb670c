/*
 * Gives the application its name, a Russian default locale, Qt's own Russian translations, and an
 * 8-point Liberation Sans font for every widget.
 */
#include "platform/gui/appsetup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setupApplication(QApplication &app, const QString &name)
{
    app.setApplicationName(name);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The translator is owned by app and installed only if the qtbase file loads; otherwise Qt's
    // texts stay untranslated.
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTexts);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8);
    app.setFont(f);
}
