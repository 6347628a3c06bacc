#include "discolleno.h"

#include "testinstallation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kadmo::test {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

} // namespace

DiscoDeBases::DiscoDeBases(const QStringList& archivos, const QString& montaje, int megas)
    : m_montaje(QDir(montaje).absolutePath()), m_relleno(QDir(m_montaje).filePath(QStringLiteral("relleno.bin")))
{
    if (geteuid() != 0) {
        m_motivo = QStringLiteral("montar un sistema de archivos pequeño para las bases necesita root");
        return;
    }
    if (!QDir().mkpath(m_montaje)) {
        m_motivo = QStringLiteral("no se pudo crear %1").arg(m_montaje);
        return;
    }
    const QByteArray opciones = QByteArrayLiteral("mode=0755,size=") + QByteArray::number(megas) + 'm';
    if (::mount("kadmo-prueba", QFile::encodeName(m_montaje).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                opciones.constData())
        != 0) {
        m_motivo = QStringLiteral("no se pudo montar un tmpfs en %1: %2").arg(m_montaje, errnoText(errno));
        return;
    }
    m_montado = true;
    for (const QString& a : archivos) {
        const QString destino = QDir(m_montaje).filePath(QFileInfo(a).fileName());
        if (!QFile::copy(a, destino) || !QFile::remove(a) || !QFile::link(destino, a)) {
            m_motivo = QStringLiteral("no se pudo llevar %1 a %2").arg(a, m_montaje);
            return;
        }
        m_archivos << QFileInfo(a).absoluteFilePath();
    }
}

DiscoDeBases::~DiscoDeBases()
{
    if (!m_montado)
        return;
    liberar();
    // The files go back to their places, so the installation is whole again when it goes.
    for (const QString& a : m_archivos) {
        QFile::remove(a);
        QFile::copy(QDir(m_montaje).filePath(QFileInfo(a).fileName()), a);
    }
    // Lazily: an engine that has not let go of a file yet does not keep the mount alive.
    ::umount2(QFile::encodeName(m_montaje).constData(), MNT_DETACH);
    QDir().rmdir(m_montaje);
}

void DiscoDeBases::llenar()
{
    const int fd = ::open(QFile::encodeName(m_relleno).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        throw std::runtime_error("relleno: " + std::string(std::strerror(errno)));
    // Big pieces first, then smaller ones, until the file system refuses a single byte.
    static char trozo[1 << 20];
    int error = 0;
    for (size_t tam : {sizeof trozo, size_t(4096), size_t(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, trozo, tam);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            if (n < ssize_t(tam))
                break;
        }
    }
    ::close(fd);
    if (error != ENOSPC)
        throw std::runtime_error("relleno: " + std::string(std::strerror(error)));
    for (const QString& a : m_archivos)
        ocuparPaginasLibres(a);
}

// A database file has pages it freed or reserved; the engine uses them before it grows the
// file. They go to small tables of rows (one commit each, so no work that fails can give
// them back): a table's first pages are taken one by one, and once the engine refuses even
// the table made next, no single page is left.
void DiscoDeBases::ocuparPaginasLibres(const QString& archivo)
{
    for (;;) {
        const QString tabla = QStringLiteral("kadmo_relleno_%1").arg(++m_tablas);
        try {
            TestInstallation::exec(archivo, QStringLiteral("create table %1 (n integer, t varchar(2000))").arg(tabla));
        } catch (const std::exception&) {
            return;
        }
        const int filas = llenarTabla(
            archivo, QStringLiteral("insert into %1 values (?, lpad('', 2000, uuid_to_char(gen_uuid())))").arg(tabla),
            0);
        if (filas == 0)
            return;
    }
}

int DiscoDeBases::llenarTabla(const QString& archivo, const QString& insercion, int desde)
{
    int filas = 0;
    for (;; ++filas) {
        if (filas > 100000)
            throw std::runtime_error("el disco no se llena: " + archivo.toStdString());
        try {
            TestInstallation::exec(archivo, insercion, {desde + filas});
        } catch (const std::exception&) {
            return filas;
        }
    }
}

void DiscoDeBases::liberar() { QFile::remove(m_relleno); }

qint64 DiscoDeBases::libres() const
{
    struct statvfs s;
    if (::statvfs(QFile::encodeName(m_montaje).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

} // namespace kadmo::test
