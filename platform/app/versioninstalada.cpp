/*
 * Reads the version recorded in the update folder's ini file and returns the newer of that and the
 * caller's own, using a numeric comparison of dotted versions.
 */
#include "platform/app/versioninstalada.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QStringList>

namespace kadmo::actualizacion {

int compararVersiones(const QString& a, const QString& b)
{
    const QStringList x = a.trimmed().split(QLatin1Char('.'));
    const QStringList y = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(x.size(), y.size()); ++i) {
        // A missing part counts as 0, so "1.2" equals "1.2.0".
        const QString p = i < x.size() ? x[i] : QStringLiteral("0");
        const QString q = i < y.size() ? y[i] : QStringLiteral("0");
        bool okP = false, okQ = false;
        const qlonglong np = p.toLongLong(&okP), nq = q.toLongLong(&okQ);
        // "1.10" is newer than "1.9" because 10 > 9 as numbers; if either part is not a number,
        // both are compared as text.
        const int c = okP && okQ ? (np < nq ? -1 : np > nq ? 1 : 0) : p.compare(q);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

QString versionInstalada(const QString& propia)
{
    const IniFile ini(Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\") + kInstalada));
    const QString registrada = ini.readString(QStringLiteral("KADMO"), QStringLiteral("version")).trimmed();
    const QString compilada = propia.trimmed();
    if (registrada.isEmpty())
        return compilada;
    if (compilada.isEmpty())
        return registrada;
    return compararVersiones(registrada, compilada) >= 0 ? registrada : compilada;
}

} // namespace kadmo::actualizacion
