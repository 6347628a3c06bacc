#include "servidorftp.h"

#include <QTcpServer>

namespace kadmo::test {

namespace {
const char* kGuion = R"(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
carpeta, usuario, clave, cortar = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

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
h.authorizer = a
h.abstracted_fs = Sistema
h.use_sendfile = False
s = FTPServer(('127.0.0.1', 0), h)
print(s.socket.getsockname()[1], flush=True)
s.serve_forever()
)";
} // namespace

ServidorFtp::ServidorFtp(const QString& carpeta, const QString& usuario, const QString& clave, const QString& cortar)
{
    m_proceso.setProcessChannelMode(QProcess::SeparateChannels);
    m_proceso.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromUtf8(kGuion), carpeta, usuario, clave, cortar});
    if (!m_proceso.waitForStarted(5000)) {
        m_error = m_proceso.errorString();
        return;
    }
    while (!m_proceso.canReadLine() && m_proceso.state() == QProcess::Running)
        m_proceso.waitForReadyRead(10000);
    m_puerto = QString::fromUtf8(m_proceso.readLine()).trimmed().toInt();
    if (m_puerto <= 0)
        m_error = QString::fromUtf8(m_proceso.readAllStandardError());
}

ServidorFtp::~ServidorFtp()
{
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
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace kadmo::test
