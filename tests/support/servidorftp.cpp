/*
 * Runs a Python FTP server as a child process for as long as the object lives. The constructor
 * makes a certificate if TLS is asked for, starts the script and blocks until its first output
 * line gives the port. Later lines on the same pipe name the files sent, and enviados() gathers
 * them. When starting fails the port stays at 0 or below and error() holds what was learnt.
 */
#include "servidorftp.h"

#include <QTcpServer>

namespace kadmo::test {

namespace {
// The script unpacks exactly six arguments, so unused ones are still passed, empty. Mitad ends a
// file at half its size: of 1001 bytes it gives 500, then empty reads, which the server takes as
// the end. Sendfile is off so that the bytes pass through that read(). Each print is flushed,
// since Python would otherwise hold back output going to a pipe.
const char* kGuion = R"(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
carpeta, usuario, clave, cortar, certificado, llave = sys.argv[1:7]

class Mitad:
    def __init__(self, f):
        self.f = f
        self.resto = os.fstat(f.fileno()).st_size // 2
        self.name = f.name
        self.closed = False
    def read(self, n):
        d = self.f.read(min(n, self.resto))
        self.resto -= len(d)
        return d
    def seek(self, *a):
        return self.f.seek(*a)
    def close(self):
        self.closed = True
        self.f.close()

class Sistema(AbstractedFS):
    def open(self, filename, mode):
        f = AbstractedFS.open(self, filename, mode)
        if 'r' in mode:
            print('ENVIADO', os.path.basename(filename), flush=True)
        if cortar and os.path.basename(filename) == cortar and 'r' in mode:
            return Mitad(f)
        return f

a = DummyAuthorizer()
a.add_user(usuario, clave, carpeta, perm='elr')
h = FTPHandler
if certificado:
    from pyftpdlib.handlers import TLS_FTPHandler, TLS_DTPHandler
    # libcurl starts the data connection's handshake before it sends the transfer's command;
    # pyftpdlib's data channel closes itself when polled that early unless it is handshaking.
    class Datos(TLS_DTPHandler):
        def readable(self):
            return True if self._ssl_accepting else TLS_DTPHandler.readable(self)
    h = TLS_FTPHandler
    h.certfile = certificado
    h.keyfile = llave
    h.dtp_handler = Datos
    h.tls_control_required = True
    h.tls_data_required = True
h.authorizer = a
h.abstracted_fs = Sistema
h.use_sendfile = False
s = FTPServer(('127.0.0.1', 0), h)
print(s.socket.getsockname()[1], flush=True)
s.serve_forever()
)";
} // namespace

ServidorFtp::ServidorFtp(const QString& carpeta, const QString& usuario, const QString& clave, const QString& cortar,
                         bool tls)
{
    QString llave;
    if (tls) {
        m_certificado = m_claves.filePath(QStringLiteral("servidor.pem"));
        llave = m_claves.filePath(QStringLiteral("servidor.key"));
        QProcess openssl;
        // Merged so that openssl's own complaints are in readAll() for m_error.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), llave,
                       QStringLiteral("-out"), m_certificado});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl: ") + openssl.errorString() + QLatin1Char(' ')
                      + QString::fromUtf8(openssl.readAll());
            // Leaves m_puerto at 0, so activo() is false and no server is started.
            return;
        }
    }
    // Kept apart so that Python's errors cannot mix with the output, whose first line must be the
    // port; they serve as the error text below.
    m_proceso.setProcessChannelMode(QProcess::SeparateChannels);
    m_proceso.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kGuion), carpeta,
                                                         usuario, clave, cortar, m_certificado, llave});
    if (!m_proceso.waitForStarted(5000)) {
        m_error = m_proceso.errorString();
        return;
    }
    // Data may arrive in pieces, so it waits for a complete line or for the child's end.
    while (!m_proceso.canReadLine() && m_proceso.state() == QProcess::Running)
        m_proceso.waitForReadyRead(10000);
    // A script that died before printing leaves an empty line, which toInt() turns into 0.
    m_puerto = QString::fromUtf8(m_proceso.readLine()).trimmed().toInt();
    if (m_puerto <= 0)
        m_error = QString::fromUtf8(m_proceso.readAllStandardError());
}

ServidorFtp::~ServidorFtp()
{
    // The child is stopped here, before the members go and m_claves removes the folder with its
    // certificate and key.
    if (m_proceso.state() != QProcess::NotRunning) {
        m_proceso.kill();
        m_proceso.waitForFinished(5000);
    }
}

QStringList ServidorFtp::enviados()
{
    // The server writes its line before the file's first byte: what a finished download
    // fetched is there already.
    m_proceso.waitForReadyRead(50);
    // canReadLine() sees only what QProcess has already taken from the pipe, hence the short wait
    // above. An incomplete line stays for the next call, and the list keeps growing across calls.
    while (m_proceso.canReadLine()) {
        const QString linea = QString::fromUtf8(m_proceso.readLine()).trimmed();
        if (linea.startsWith(QLatin1String("ENVIADO ")))
            m_enviados.append(linea.mid(8));
    }
    return m_enviados;
}

int ServidorFtp::puertoLibre()
{
    QTcpServer s;
    // Port 0 lets the system choose; the socket closes on return, which frees the port again.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace kadmo::test
