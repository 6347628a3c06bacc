#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kadmo::test {

// A real FTP server on loopback for one test (Debian's pyftpdlib under Debian's own python3),
// serving `carpeta` to one account, on a free port. With `cortar` the transfers of that file
// stop half way, as a dropped connection would leave them. With `tls` it speaks FTPS only
// (control and data, as a clinic's server would), with a certificate of its own for 127.0.0.1
// made by openssl and known to no system: certificado() is the file a workstation names to
// trust it. Stopped with the object.
class ServidorFtp {
public:
    ServidorFtp(const QString& carpeta, const QString& usuario, const QString& clave, const QString& cortar = {},
                bool tls = false);
    ~ServidorFtp();
    ServidorFtp(const ServidorFtp&) = delete;
    ServidorFtp& operator=(const ServidorFtp&) = delete;

    bool activo() const { return m_puerto > 0; }
    int puerto() const { return m_puerto; }
    QString error() const { return m_error; }
    // The files it has sent (each transfer begun), in order, since it started.
    QStringList enviados();
    QString certificado() const { return m_certificado; }

    // A port nobody listens on: an unreachable server.
    static int puertoLibre();

private:
    QTemporaryDir m_claves;
    QString m_certificado;
    QProcess m_proceso;
    int m_puerto = 0;
    QString m_error;
    QStringList m_enviados;
};

} // namespace kadmo::test
