#pragma once
#include "platform/fallo.h"

#include <QString>

#include <functional>
#include <memory>

namespace kadmo::ftp {

// The update server's account: the account file's four lines. The port is 21; a first line
// written "host:port" names another one.
struct Cuenta {
    QString host;
    QString usuario;
    QString password;
    QString carpeta;
    int puerto = 21;
    // The server must speak TLS: a server (or a man in the middle) that does not is refused
    // before the account is sent. Otherwise TLS is used when the server offers it.
    bool exigirTls = false;
    // The certificate (of the server itself, or of the authority that signed it: a clinic's
    // own) the server's certificate is checked against besides the system's; empty for the
    // system's alone. Naming one requires TLS.
    QString certificado;

    // Reads the file line by line: host, user, password, remote folder; a missing line
    // leaves its value empty and lines after the fourth are ignored. A file others could read
    // is made its owner's only. Throws FtpError when the file is missing or cannot be read.
    // `exigirTls` and `certificado` come from the installation's settings (exigeTls,
    // certificadoDelServidor); a certificate named there that is not a file throws FtpError.
    static Cuenta leer(const QString& archivo);
    // The installation's setting [FTP] exigirTLS=S of C:\KADMO\Ini\conexion.ini.
    static bool exigeTls();
    // [FTP] certificado= of the same file: a path, or one relative to the Ini folder.
    static QString certificadoDelServidor();
};

// A failure, in Spanish; the library's own words in `detalle` (never the password).
class FtpError : public Fallo {
public:
    using Fallo::Fallo;
};

// A client of one FTP account: passive mode, binary transfers, TLS when the server offers
// it or the account requires it (and then with the certificate checked). The user and password go to the library as
// options, never inside an address.
class Cliente {
public:
    explicit Cliente(Cuenta cuenta);
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    const Cuenta& cuenta() const { return m_cuenta; }

    // Logs in and checks the remote folder. Throws FtpError.
    void conectar();
    void desconectar();
    bool conectado() const { return m_conectado; }

    // The size of a file of the remote folder, asked without transferring it; -1 when the
    // server does not say.
    qint64 tamano(const QString& nombre);

    // Called while a transfer runs with the bytes received so far; the window repaints in it.
    using Progreso = std::function<void(qint64 recibidos)>;
    // Downloads a file of the remote folder to `destino`: into a temporary name beside it,
    // renamed over `destino` only once the whole file arrived (a size the server gave must
    // match). Throws FtpError; `destino` is then as it was.
    void bajar(const QString& nombre, const QString& destino, const Progreso& progreso = {});

    // Seconds without progress after which a transfer is given up (tests shorten it).
    void setEspera(int segundos) { m_espera = segundos; }

private:
    struct Curl;
    Cuenta m_cuenta;
    std::unique_ptr<Curl> m_curl;
    bool m_conectado = false;
    int m_espera = 30;

    QByteArray url(const QString& nombre) const;
    void preparar();
};

} // namespace kadmo::ftp
