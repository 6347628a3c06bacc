#pragma once
// The files of an installation as the update tests set them up and look at them: written
// with the rights a test gives them, read back, and the whole installation taken as a
// snapshot to compare before and after a run.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTest>

namespace kadmo::test {

// rwxr-xr-x, what a program's file gets from `chmod +x` under the usual umask.
inline constexpr QFileDevice::Permissions kEjecutable
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Writes `datos` as the whole of `archivo`, making its folder; with `permisos` those are the
// file's rights, without them a new file gets the usual ones and an old one keeps its own. A
// file that cannot be written fails the running test (naming it) and gives false, so a
// caller that cannot go on without it stops there.
inline bool escribir(const QString& archivo, const QByteArray& datos, QFileDevice::Permissions permisos = {})
{
    QDir().mkpath(QFileInfo(archivo).path());
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        return QTest::qVerify(false, "escribir", qPrintable(archivo + QStringLiteral(": ") + f.errorString()), __FILE__,
                              __LINE__);
    f.close();
    if (permisos != QFileDevice::Permissions{} && !f.setPermissions(permisos))
        return QTest::qVerify(false, "escribir", qPrintable(archivo + QStringLiteral(": sus permisos")), __FILE__,
                              __LINE__);
    return true;
}

// The bytes of `archivo`; `siNoExiste` when there is no such file (or it cannot be read), so
// that a file missing where one with contents was expected never compares equal to it.
inline QByteArray leer(const QString& archivo, const QByteArray& siNoExiste = QByteArrayLiteral("<no existe>"))
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : siNoExiste;
}

// What foto keeps of each file: its bytes alone, or its permissions too (for a run that must
// leave the programs runnable as they were).
enum class FotoCon { Bytes, BytesYPermisos };

// Every file under `raiz` but the databases (DataBase/, and the engine's files "firebird*"
// at its top), by relative path, each with the hash of its bytes.
inline QMap<QString, QByteArray> foto(const QString& raiz, FotoCon con = FotoCon::Bytes)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(raiz, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(raiz).relativeFilePath(f);
        if (rel.startsWith(QLatin1String("DataBase/")) || rel.startsWith(QLatin1String("firebird")))
            continue;
        QByteArray huella = QCryptographicHash::hash(leer(f), QCryptographicHash::Sha256).toHex();
        if (con == FotoCon::BytesYPermisos)
            huella += ' ' + QByteArray::number(int(QFile::permissions(f)));
        m.insert(rel, huella);
    }
    return m;
}

} // namespace kadmo::test
