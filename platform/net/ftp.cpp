/*
 * Reads an update account from a four-line file and fetches files from its FTP folder through
 * libcurl. The account also takes its TLS demands from conexion.ini, so a connection depends on
 * both files. One curl handle serves the folder check, size queries and downloads; its options are
 * wiped and set again before each request, so nothing set for one leaks into the next. A download
 * asks for the size first, writes to a temporary file while counting bytes, and replaces the
 * destination once the transfer, the write and the count agree. Failures surface as FtpError,
 * except that an unanswered size query gives -1.
 */
#include "platform/net/ftp.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

namespace kadmo::ftp {

namespace {
void iniciarCurl()
{
    // The static runs the global initialisation once per process and keeps its result, so after a
    // failure each later call throws too, without trying again.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ok)
        throw FtpError(QStringLiteral("No se pudo iniciar la biblioteca de transferencias."));
}

// State shared by the two callbacks of one download. It only borrows its pointers, so the file and
// the progress function must outlive the curl_easy_perform call.
struct Descarga {
    QFile* archivo = nullptr;
    qint64 recibidos = 0;
    const Cliente::Progreso* progreso = nullptr;
};

size_t escribir(char* datos, size_t tam, size_t n, void* usuario)
{
    auto* d = static_cast<Descarga*>(usuario);
    const qint64 bytes = qint64(tam * n);
    // Returning fewer bytes than were delivered makes libcurl abort the transfer with a write
    // error, so a full disk ends the download here.
    if (d->archivo->write(datos, bytes) != bytes)
        return 0;
    d->recibidos += bytes;
    return size_t(bytes);
}

// What a request without a transfer answers (the size, the folder) is not kept.
size_t descartar(char*, size_t tam, size_t n, void*) { return tam * n; }

int progreso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Reports the bytes written by escribir rather than libcurl's own counters, so the caller sees
    // what reached the file object.
    auto* d = static_cast<Descarga*>(usuario);
    if (d->progreso && *d->progreso)
        (*d->progreso)(d->recibidos);
    // Any value but 0 would cancel the transfer.
    return 0;
}
} // namespace

bool Cuenta::exigeTls()
{
    // Only the first letter counts, in either case: "S", "si" and " Sí" all demand TLS, while a
    // missing key reads as empty and does not.
    const IniFile ajustes(Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\conexion.ini")));
    return ajustes.readString(QStringLiteral("FTP"), QStringLiteral("exigirTLS"))
        .trimmed()
        .startsWith(QLatin1Char('S'), Qt::CaseInsensitive);
}

QString Cuenta::certificadoDelServidor()
{
    const QString ini = Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\conexion.ini"));
    const QString nombre = IniFile(ini).readString(QStringLiteral("FTP"), QStringLiteral("certificado")).trimmed();
    if (nombre.isEmpty())
        return QString();
    // A relative name is joined to the folder of conexion.ini, not to the process's working
    // directory, and cleanPath then folds any "..".
    const QString ruta = Paths::resolve(nombre);
    return QDir::cleanPath(QFileInfo(ruta).isRelative() ? QFileInfo(ini).path() + QLatin1Char('/') + ruta : ruta);
}

Cuenta Cuenta::leer(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FtpError(QStringLiteral("No se pudo leer el archivo de la cuenta de actualización %1.")
                           .arg(QFileInfo(archivo).fileName()),
                       f.errorString());
    // It holds the account's password: nobody but its owner reads it.
    const QFileDevice::Permissions ajenos = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (f.permissions() & ajenos)
        f.setPermissions(f.permissions() & ~ajenos);
    QStringList lineas;
    // Only the line ends are removed here. Host and folder are trimmed below, but user and
    // password keep their blanks, which may belong to them.
    while (lineas.size() < 4 && !f.atEnd())
        lineas.append(QString::fromUtf8(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    // Padding to four lets the fixed indexes below work on a short or empty file.
    while (lineas.size() < 4)
        lineas.append(QString());
    Cuenta c;
    c.host = lineas[0].trimmed();
    c.usuario = lineas[1];
    c.password = lineas[2];
    c.carpeta = lineas[3].trimmed();
    const qsizetype dos = c.host.lastIndexOf(QLatin1Char(':'));
    // Exactly one colon is required, so an address with several, such as an IPv6 one, stays whole.
    // "host:2121" gives host "host" and port 2121; "host:70000" is out of range, so the text stays
    // as it is with port 21.
    if (dos > 0 && c.host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = c.host.mid(dos + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            c.puerto = p;
            c.host.truncate(dos);
        }
    }
    // A certificate that is not there would leave the system's store alone to judge a server
    // whose certificate it does not know: the update does not go on as if it had been named.
    c.certificado = certificadoDelServidor();
    if (!c.certificado.isEmpty() && !QFileInfo(c.certificado).isFile())
        throw FtpError(QStringLiteral("No se encontró el certificado del servidor de actualizaciones %1, que nombra "
                                      "[FTP] certificado en conexion.ini; no se conectó con el servidor.")
                           .arg(c.certificado));
    c.exigirTls = exigeTls() || !c.certificado.isEmpty();
    return c;
}

// Keeps the handle and its error buffer together because libcurl stores only the buffer's address:
// it must stay valid as long as the handle may write to it.
struct Cliente::Curl {
    CURL* h = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    ~Curl()
    {
        if (h)
            curl_easy_cleanup(h);
    }
};

Cliente::Cliente(Cuenta cuenta) : m_cuenta(std::move(cuenta)) {}
// Defined here, where Curl is a complete type, as the unique_ptr needs that to delete it.
Cliente::~Cliente() = default;

QByteArray Cliente::url(const QString& nombre) const
{
    // The folder is relative to the account's login folder; one written from the server's
    // root keeps its leading slash as %2F.
    QByteArray camino;
    const QString carpeta = m_cuenta.carpeta;
    if (carpeta.startsWith(QLatin1Char('/')))
        camino += "%2F";
    // Each part is encoded on its own so the separators survive, and empty parts are dropped:
    // "/a//b c/" becomes "%2Fa/b%20c/". An empty nombre leaves the address ending in a slash,
    // which names the folder itself.
    for (const QString& parte : carpeta.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        camino += QUrl::toPercentEncoding(parte) + '/';
    camino += QUrl::toPercentEncoding(nombre);
    return "ftp://" + QUrl::toAce(m_cuenta.host) + ':' + QByteArray::number(m_cuenta.puerto) + '/' + camino;
}

// Every request starts here. It creates the handle on first use, so tamano and bajar also work
// without a previous conectar, and leaves the options common to all requests; the caller adds its
// own afterwards.
void Cliente::preparar()
{
    iniciarCurl();
    if (!m_curl) {
        m_curl = std::make_unique<Curl>();
        m_curl->h = curl_easy_init();
        if (!m_curl->h)
            throw FtpError(QStringLiteral("No se pudo iniciar la biblioteca de transferencias."));
    }
    CURL* h = m_curl->h;
    // The reset clears the options but keeps the open connection, so successive requests can reuse
    // the login.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_curl->error);
    m_curl->error[0] = 0;
    // libcurl copies string options, so these temporaries may die at the end of each statement.
    curl_easy_setopt(h, CURLOPT_USERNAME, m_cuenta.usuario.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_cuenta.password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(m_cuenta.exigirTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!m_cuenta.certificado.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(m_cuenta.certificado).constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(15));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(1));
    // Gives up when the speed stays below 1 byte per second for m_espera seconds; a slow but
    // moving download has no overall limit.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_espera));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, long(1));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, long(0));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, descartar);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, descartar);
}

namespace {
// Joins libcurl's generic text for the code with the specific message in the buffer, if there is
// one, and puts advice on conexion.ini before the two certificate errors.
QString detalleDe(CURLcode r, const char* buffer)
{
    QString d = QString::fromUtf8(curl_easy_strerror(r));
    if (r == CURLE_PEER_FAILED_VERIFICATION)
        d = QStringLiteral("El certificado del servidor no es de confianza para esta estación: si es propio de la "
                           "clínica, nómbrelo (o el de su autoridad) en [FTP] certificado de conexion.ini. ")
            + d;
    else if (r == CURLE_SSL_CACERT_BADFILE)
        d = QStringLiteral("No se pudo leer el certificado que nombra [FTP] certificado de conexion.ini. ") + d;
    if (buffer && *buffer)
        d += QStringLiteral(": ") + QString::fromUtf8(buffer).trimmed();
    return d;
}
} // namespace

void Cliente::conectar()
{
    // Dropping the old handle closes its connection, so the login is really tried again, and
    // m_conectado stays false if anything below throws.
    desconectar();
    preparar();
    // The folder itself, listed by name only and not transferred: login and folder change.
    const QByteArray u = url(QString());
    curl_easy_setopt(m_curl->h, CURLOPT_URL, u.constData());
    curl_easy_setopt(m_curl->h, CURLOPT_NOBODY, long(1));
    const CURLcode r = curl_easy_perform(m_curl->h);
    if (r != CURLE_OK)
        throw FtpError(QStringLiteral("No se ha podido conectar con el servidor") + m_cuenta.host,
                       detalleDe(r, m_curl->error));
    m_conectado = true;
}

void Cliente::desconectar()
{
    m_curl.reset();
    m_conectado = false;
}

// A refused or failed query gives -1 just like an unknown size, so bajar can still try the
// transfer; only preparar can throw here.
qint64 Cliente::tamano(const QString& nombre)
{
    preparar();
    const QByteArray u = url(nombre);
    curl_easy_setopt(m_curl->h, CURLOPT_URL, u.constData());
    curl_easy_setopt(m_curl->h, CURLOPT_NOBODY, long(1));
    curl_easy_setopt(m_curl->h, CURLOPT_FILETIME, long(0));
    if (curl_easy_perform(m_curl->h) != CURLE_OK)
        return -1;
    curl_off_t tam = -1;
    if (curl_easy_getinfo(m_curl->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tam) != CURLE_OK)
        return -1;
    return qint64(tam);
}

void Cliente::bajar(const QString& nombre, const QString& destino, const Progreso& alProgresar)
{
    const qint64 esperado = tamano(nombre);
    // Needed again because tamano left the handle set to skip the body; without the reset nothing
    // would be downloaded.
    preparar();
    const QString temporal = destino + QStringLiteral(".descarga");
    QFile::remove(temporal);
    QFile f(temporal);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FtpError(QStringLiteral("No se pudo escribir %1.").arg(QFileInfo(destino).fileName()), f.errorString());
    Descarga d{&f, 0, &alProgresar};
    const QByteArray u = url(nombre);
    CURL* h = m_curl->h;
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, escribir);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progreso);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &d);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, long(0));
    const CURLcode r = curl_easy_perform(h);
    // Flushing before the close brings out write errors still hidden in Qt's buffer, which
    // escribir could not see.
    const bool escrito = f.flush() && f.error() == QFileDevice::NoError;
    f.close();
    QString falla;
    // The first cause found is the one reported. The byte count is compared only if the server
    // gave a size: with 1000 expected and 900 received the download fails, with -1 it is accepted.
    if (r != CURLE_OK)
        falla = detalleDe(r, m_curl->error);
    else if (!escrito)
        falla = f.errorString();
    else if (esperado >= 0 && d.recibidos != esperado)
        falla = QStringLiteral("se recibieron %1 de %2 bytes").arg(d.recibidos).arg(esperado);
    if (falla.isEmpty()) {
        // QFile::rename does not overwrite an existing file, so the old one has to go first.
        QFile::remove(destino);
        if (!QFile::rename(temporal, destino))
            falla = QStringLiteral("no se pudo renombrar %1").arg(temporal);
    }
    if (!falla.isEmpty()) {
        QFile::remove(temporal);
        throw FtpError(QStringLiteral("No se pudo descargar %1 del servidor de actualizaciones.").arg(nombre), falla);
    }
    // A last call with the final total, since libcurl's own progress calls need not coincide with
    // the last bytes.
    if (alProgresar)
        alProgresar(d.recibidos);
}

} // namespace kadmo::ftp
