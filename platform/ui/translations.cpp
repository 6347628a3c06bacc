/*
 * Sets the default locale, then loads Qt's Spanish catalogue into a translator owned by the
 * application. A static pointer remembers success, so repeated calls install it once, while a
 * failed load leaves it null and the next call tries again.
 */
#include "platform/ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kadmo::translations {

QString translationsPath()
{
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (QDir(path).exists())
        return path;
    return QStringLiteral("/usr/share/qt6/translations");
}

bool install()
{
    const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
    QLocale::setDefault(mexico);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    static QTranslator* installed = nullptr;
    if (installed)
        return true;

    auto* translator = new QTranslator(app);
    // The locale's longer names are tried before shorter ones, so es_MX ends up finding qtbase_es.
    if (!translator->load(mexico, QStringLiteral("qtbase"), QStringLiteral("_"), translationsPath())) {
        delete translator;
        qWarning("No se encontró la traducción al español de Qt (qtbase_es) en %s", qPrintable(translationsPath()));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace kadmo::translations
