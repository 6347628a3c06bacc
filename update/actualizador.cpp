#include "update/actualizador.h"

#include "client/data/conexionconfig.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmlocal.h"
#include "update/propios.h"

#include "platform/app/appcontrol.h"
#include "platform/app/terminacion.h"
#include "platform/archivozip.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/inifile.h"
#include "platform/net/ftp.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <unistd.h>

namespace kadmo::actualizacion {

QStringList secciones()
{
    return {QStringLiteral("app"), QStringLiteral("help"), QStringLiteral("ini"),   QStringLiteral("images"),
            QStringLiteral("dll"), QStringLiteral("sql"),  QStringLiteral("delete")};
}

QString nombreDeEntrada(const QString& seccion, const QString& linea)
{
    QString t = linea;
    const auto es = [&](const char* s) { return seccion.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (es("dll"))
        return t.mid(1).remove(QLatin1Char('='));
    t.remove(QLatin1Char('='));
    if (es("app") || es("delete"))
        t.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    else if (es("help"))
        t.remove(QStringLiteral(".chm"), Qt::CaseInsensitive);
    if (!t.isEmpty() && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9'))
        t.remove(t.at(0));
    return t;
}

QString carpetaDeActualizacion() { return Paths::resolve(QStringLiteral("C:\\KADMO\\Update")); }

namespace {
QString enActualizacion(const QString& nombre)
{
    return Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\") + nombre);
}

// What a resumed run fetches from the server is kept beside the downloads of the cut run
// (under this prefix) until it has proved to be a signed publication of that version or newer.
const QString kDelServidor = QStringLiteral("servidor-");

QByteArray huella(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

// A file name with no folder in it: what the copy sections may name.
bool nombreSimple(const QString& n)
{
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/'))
           && !n.contains(QLatin1Char('\\')) && !n.contains(QLatin1Char(':'));
}

// Why the run may not write, replace or remove `ruta` (a path of the installation as Paths
// gives it): where it lands is outside the installation once the links on its way are
// followed (a folder of the installation may be a link to anywhere), or it is the
// workstation's own. Empty when it may. The last part is not followed: what the run
// removes or replaces there is the link itself.
QString intocable(const QString& ruta)
{
    const QString fuera = QStringLiteral("está fuera de la instalación");
    const QString raiz = QFileInfo(Paths::root()).canonicalFilePath();
    const QFileInfo destino(QDir::cleanPath(ruta));
    QString carpeta = destino.path();
    QString resto = destino.fileName();
    // The nearest folder of the way that is there; a link counts even when it leads nowhere,
    // and then nothing is written through it.
    while (!QFileInfo::exists(carpeta) && !QFileInfo(carpeta).isSymLink()) {
        const QString arriba = QFileInfo(carpeta).path();
        if (arriba == carpeta)
            return fuera;
        resto = QFileInfo(carpeta).fileName() + QLatin1Char('/') + resto;
        carpeta = arriba;
    }
    const QString real = QFileInfo(carpeta).canonicalFilePath();
    if (raiz.isEmpty() || real.isEmpty())
        return fuera;
    const QString donde = QDir::cleanPath(real + QLatin1Char('/') + resto);
    if (!donde.startsWith(raiz + QLatin1Char('/')))
        return fuera;
    return propioDeLaEstacion(donde.mid(raiz.size() + 1));
}

// Where a copy section's entry comes from in the update folder and where it goes, as the run
// copies it: both must be places the run may touch (the copy removes its origin).
QStringList copiaDe(const QString& seccion, const QString& n)
{
    const auto par = [&](const QString& nombre, const QString& carpeta) {
        return QStringList{Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\") + nombre),
                           Paths::resolve(QStringLiteral("C:\\KADMO\\") + carpeta + nombre)};
    };
    if (seccion == QLatin1String("help"))
        return par(n + QStringLiteral(".chm"), QStringLiteral("HelpFile\\"));
    if (seccion == QLatin1String("ini"))
        return par(n + QStringLiteral(".ini"), QStringLiteral("ini\\"));
    if (seccion == QLatin1String("images"))
        return par(n, QStringLiteral("images\\KADMO\\"));
    if (seccion == QLatin1String("dll"))
        return par(n + QStringLiteral(".dll"), QStringLiteral("Ini\\"));
    if (seccion == QLatin1String("sql"))
        return par(n + QStringLiteral(".ini"), QStringLiteral("Sql\\"));
    return {};
}

// An entry's name as it is written to disk: the installation's programs by their own names
// (KADMO.exe is the client), as the list's names are.
QString nombreEnDisco(const QString& entrada)
{
    const qsizetype barra = entrada.lastIndexOf(QLatin1Char('/'));
    return entrada.left(barra + 1) + Paths::programName(entrada.mid(barra + 1));
}

// `desde` takes the place of `hacia` in one step, replacing it: whoever looks finds the old
// file or the new one, never none.
bool volverEnSuLugar(const QString& desde, const QString& hacia)
{
    return ::rename(QFile::encodeName(desde).constData(), QFile::encodeName(hacia).constData()) == 0;
}

bool escribirSeguro(const QString& archivo, const QByteArray& datos)
{
    QFile f(archivo + QStringLiteral(".nuevo"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size() || !f.flush())
        return false;
    ::fsync(f.handle());
    f.close();
    return volverEnSuLugar(f.fileName(), archivo);
}
} // namespace

void atenderTerminacion() { terminacion::atender(QStringLiteral("el programa de actualización termina.")); }

QByteArray claveDeLaInstalacion(const QByteArray& compilada, QString* porQue)
{
    QByteArray clave = firma::deTexto(compilada, firma::kBytesPublica);
    if (clave.size() == firma::kBytesPublica)
        return clave;
    const QString archivo = enActualizacion(kClave);
    const QFileInfo info(archivo);
    if (!info.isFile()) {
        *porQue = QStringLiteral("Este programa de actualización no tiene la clave de publicación de KADMO (ni el "
                                 "archivo %1 junto a él); no se instaló nada.")
                      .arg(kClave);
        return {};
    }
    const bool dueno = info.ownerId() == ::getuid() || info.ownerId() == 0;
    if (!dueno || (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))) {
        *porQue = QStringLiteral("El archivo de la clave de publicación %1 puede modificarlo alguien más que su "
                                 "dueño; no se confía en él y no se instaló nada.")
                      .arg(archivo);
        return {};
    }
    QFile f(archivo);
    if (f.open(QIODevice::ReadOnly))
        clave = firma::deTexto(f.readAll().trimmed(), firma::kBytesPublica);
    if (clave.size() != firma::kBytesPublica) {
        *porQue = QStringLiteral("El archivo %1 no tiene una clave de publicación válida; no se instaló nada.")
                      .arg(archivo);
        return {};
    }
    return clave;
}

// The steps of a run that change the installation, written down (and on disk) before each
// is taken, so that a run cut by a crash or a power failure can be put back or completed.
// One line each, fields separated by tabs:
//   inicio V        the run installs version V
//   creado F        F is about to be written in the update folder
//   aparte R A      R is about to be kept aside as A (a second name: R stays in place)
//   nuevo R         the new R is about to replace it, in one rename
//   base K          the upgrade statement K is about to run
//   hecha K         K is committed
//   confirmado      every file is in place: what follows is only clean-up
class Actualizador::Diario {
public:
    static QString ruta() { return enActualizacion(kDiario); }
    static bool existe() { return QFileInfo::exists(ruta()); }

    static QStringList leer()
    {
        QFile f(ruta());
        QStringList lineas;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (!l.trimmed().isEmpty())
                    lineas.append(QString::fromUtf8(l));
        return lineas;
    }

    // False when the line could not be made durable (a full disk): the step is not taken.
    bool anotar(const QStringList& campos)
    {
        QFile f(ruta());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray linea = campos.join(QLatin1Char('\t')).toUtf8() + '\n';
        if (f.write(linea) != linea.size() || !f.flush())
            return false;
        return ::fsync(f.handle()) == 0;
    }

    static void borrar() { QFile::remove(ruta()); }
};

// What the run changed in the installation, so that a stop puts it back: each replaced or
// removed file is first renamed beside itself, and renamed back on a stop.
class Actualizador::Colocacion {
public:
    Colocacion(const Entorno& entorno, Diario& diario) : m_entorno(entorno), m_diario(diario) {}

    // Copies `origen` over `destino`, the old file kept aside; the copy is read back.
    // Returns why it failed, empty when it went through.
    QString colocar(const QString& origen, const QString& destino)
    {
        if (!QFileInfo(origen).isFile())
            return QStringLiteral("no se encontró %1 en la carpeta de actualización").arg(QFileInfo(origen).fileName());
        if (m_entorno.bloqueado && m_entorno.bloqueado(destino))
            return QStringLiteral("%1 está en uso").arg(destino);
        QDir().mkpath(QFileInfo(destino).path());
        const QString nuevo = destino + QStringLiteral(".nuevo");
        QFile::remove(nuevo);
        if (!QFile::copy(origen, nuevo))
            return QStringLiteral("no se pudo copiar %1 a %2").arg(origen, destino);
        const QByteArray esperada = huella(origen);
        if (esperada.isEmpty() || huella(nuevo) != esperada) {
            QFile::remove(nuevo);
            return QStringLiteral("la copia de %1 no es igual a su origen").arg(QFileInfo(origen).fileName());
        }
        if (const QString por = apartar(destino); !por.isEmpty()) {
            QFile::remove(nuevo);
            return por;
        }
        if (!m_diario.anotar({QStringLiteral("nuevo"), destino})) {
            QFile::remove(nuevo);
            return QStringLiteral("no se pudo anotar el paso en el diario de la actualización");
        }
        if (!volverEnSuLugar(nuevo, destino)) {
            QFile::remove(nuevo);
            return QStringLiteral("no se pudo poner %1 en su lugar").arg(destino);
        }
        m_colocados.append(destino);
        if (m_entorno.alPaso)
            m_entorno.alPaso(QStringLiteral("colocado ") + QFileInfo(destino).fileName());
        return QString();
    }

    // Removes the file, kept aside until the run ends well.
    QString quitar(const QString& ruta)
    {
        if (!QFileInfo::exists(ruta))
            return QString();
        if (m_entorno.bloqueado && m_entorno.bloqueado(ruta))
            return QStringLiteral("%1 está en uso").arg(ruta);
        if (const QString por = apartar(ruta); !por.isEmpty())
            return por;
        m_colocados.removeAll(ruta);
        if (!QFile::remove(ruta))
            return QStringLiteral("no se pudo borrar %1").arg(ruta);
        if (m_entorno.alPaso)
            m_entorno.alPaso(QStringLiteral("borrado ") + QFileInfo(ruta).fileName());
        return QString();
    }

    // A stop: everything back as it was, the last change first.
    void deshacer()
    {
        QSet<QString> conAparte;
        for (const auto& a : m_apartados)
            conAparte.insert(a.first);
        for (auto it = m_colocados.crbegin(); it != m_colocados.crend(); ++it)
            if (!conAparte.contains(*it))
                QFile::remove(*it);
        // The old file comes back over the new one in one step: the path never goes empty.
        for (auto it = m_apartados.crbegin(); it != m_apartados.crend(); ++it)
            if (volverEnSuLugar(it->second, it->first))
                QFile::remove(it->second);
        m_colocados.clear();
        m_apartados.clear();
    }

    // The run went through: the old files go.
    void confirmar()
    {
        for (const auto& a : m_apartados)
            QFile::remove(a.second);
        m_colocados.clear();
        m_apartados.clear();
    }

private:
    const Entorno& m_entorno;
    Diario& m_diario;
    QStringList m_colocados;
    QList<QPair<QString, QString>> m_apartados; // file, where it was kept

    // Keeps the old file aside as a second name of the same file (a hard link, a copy where
    // the disk has none): the file itself stays where it is until the new one replaces it
    // in one rename, so a run cut at any instant leaves a client program in place.
    QString apartar(const QString& ruta)
    {
        if (!QFileInfo::exists(ruta))
            return QString();
        for (const auto& a : m_apartados)
            if (a.first == ruta) // replaced twice in one run: the first copy is the old one
                return QString();
        const QString aparte = ruta + QStringLiteral(".anterior");
        QFile::remove(aparte);
        if (!m_diario.anotar({QStringLiteral("aparte"), ruta, aparte}))
            return QStringLiteral("no se pudo anotar el paso en el diario de la actualización");
        if (::link(QFile::encodeName(ruta).constData(), QFile::encodeName(aparte).constData()) != 0
            && !QFile::copy(ruta, aparte))
            return QStringLiteral("no se pudo apartar %1").arg(ruta);
        m_apartados.append({ruta, aparte});
        if (m_entorno.alPaso)
            m_entorno.alPaso(QStringLiteral("apartado ") + QFileInfo(ruta).fileName());
        return QString();
    }
};

struct Actualizador::Plan {
    QList<QPair<QString, QStringList>> secciones; // in their order, with their names
    QStringList de(const QString& s) const
    {
        for (const auto& p : secciones)
            if (p.first == s)
                return p.second;
        return {};
    }
};

Actualizador::Actualizador(Entorno entorno)
    : m_entorno(std::move(entorno)), m_diario(std::make_unique<Diario>()),
      m_colocacion(std::make_unique<Colocacion>(m_entorno, *m_diario))
{}

Actualizador::~Actualizador() = default;

void Actualizador::titulo(const QString& t)
{
    if (alTitulo)
        alTitulo(t);
}
void Actualizador::detalle(const QString& t)
{
    if (alDetalle)
        alDetalle(t);
}
void Actualizador::esperar()
{
    if (m_entorno.esperar)
        m_entorno.esperar(2000);
}
void Actualizador::procesar()
{
    if (m_entorno.procesar)
        m_entorno.procesar();
}

void Actualizador::paso(const QString& nombre)
{
    if (m_entorno.alPaso)
        m_entorno.alPaso(nombre);
}

void Actualizador::detener(const QString& texto, const QString& detalleTecnico)
{
    if (m_baseTocada)
        Messages::failure(texto
                              + QStringLiteral(" La base de datos ya cambió, así que lo que se colocó se queda y KADMO "
                                               "no se iniciará hasta que la actualización se complete. Al ejecutar de "
                                               "nuevo la actualización se descargará otra vez la publicación del "
                                               "servidor y se seguirá desde ahí (sin servidor, con lo ya descargado)."),
                          detalleTecnico);
    else
        Messages::failure(texto, detalleTecnico);
    throw Parada{};
}

void Actualizador::detenerColocando(const QString& causa, const QString& detalleTecnico)
{
    detener(m_baseTocada
                ? causa + QLatin1Char('.')
                : causa + QStringLiteral("; la actualización se deshizo y KADMO sigue con la versión anterior."),
            detalleTecnico);
}

bool Actualizador::ejecutar()
{
    m_detenida = false;
    m_baseTocada = false;
    m_reanudando = false;
    m_mejoraCorrida = false;
    m_version.clear();
    m_hashArchivo.clear();
    Recuperacion recuperada = Recuperacion::Nada;
    try {
        procesar();
        titulo(QStringLiteral("Actualizando KADMO, espere un momento..."));
        recuperada = recuperar();
        if (recuperada != Recuperacion::Completada) {
            // Completing a cut update takes what the server publishes now (the cut one may be
            // the very reason it stopped); the downloads it kept serve only without that. Without
            // them either (removed by hand) they are fetched again.
            const bool delServidor = m_reanudando && publicacionDelServidor();
            const bool guardadas = m_reanudando && QFileInfo::exists(enActualizacion(kLista))
                                   && QFileInfo::exists(enActualizacion(kArchivo));
            if (!delServidor && !guardadas)
                descargar();
            else {
                verificarLista();
                verificarVersion();
                verificarArchivo();
            }
            const Plan plan = planear();
            // A newer publication supersedes the cut one: the journal goes on under its version.
            if ((!m_reanudando || m_version != m_versionReanudada)
                && !m_diario->anotar({QStringLiteral("inicio"), m_version}))
                detener(QStringLiteral("No se pudo escribir el diario de la actualización en %1 (¿disco lleno?); no "
                                       "se instaló nada.")
                            .arg(carpetaDeActualizacion()));
            paso(QStringLiteral("inicio"));

            for (const auto& [seccion, nombres] : plan.secciones) {
                if (seccion == QLatin1String("app")) {
                    ExtraerArchivos(nombres);
                } else if (seccion == QLatin1String("delete")) {
                    DeleteFiles(nombres);
                } else {
                    for (const QString& n : nombres)
                        copiar(seccion, n);
                    // The upgrade statements run once their file is in place.
                    if (seccion == QLatin1String("sql") && !nombres.isEmpty())
                        actualizarBase();
                }
                procesar();
            }
            if (m_ftp)
                m_ftp->desconectar();
            if (alPosicion)
                alPosicion(0);
            Asistente();
        }
    } catch (const Parada&) {
        m_detenida = true;
        if (m_ftp)
            m_ftp->desconectar();
        if (!m_baseTocada) {
            m_colocacion->deshacer();
            limpiar();
            Diario::borrar();
        }
        if (alPosicion)
            alPosicion(0);
        return false;
    }
    if (m_reanudando && m_version != m_versionReanudada)
        Messages::information(QStringLiteral("La actualización a la versión %1, que había quedado interrumpida, se "
                                             "completó con la versión %2 que el servidor publica ahora.")
                                  .arg(m_versionReanudada, m_version));
    else if (recuperada == Recuperacion::Completada || m_reanudando)
        Messages::information(
            QStringLiteral("La actualización a la versión %1, que había quedado interrumpida, se completó.")
                .arg(m_reanudando ? m_versionReanudada : m_version));
    if (!AppControl::startProgram(Paths::clientProgram())) {
        Messages::failure(QStringLiteral("KADMO quedó actualizado, pero no se pudo iniciar. Inícielo de nuevo."),
                          Paths::clientProgram());
        return false;
    }
    return true;
}

// The journal of a run that did not end: every file back as it was before it, the last
// change first.
void Actualizador::restaurar(const QStringList& lineas)
{
    QSet<QString> conAparte;
    for (const QString& l : lineas) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c.size() >= 3 && c[0] == QLatin1String("aparte"))
            conAparte.insert(c[1]);
    }
    for (auto it = lineas.crbegin(); it != lineas.crend(); ++it) {
        const QStringList c = it->split(QLatin1Char('\t'));
        if (c.size() >= 2 && c[0] == QLatin1String("nuevo")) {
            QFile::remove(c[1] + QStringLiteral(".nuevo"));
            if (!conAparte.contains(c[1]))
                QFile::remove(c[1]);
        } else if (c.size() >= 3 && c[0] == QLatin1String("aparte")) {
            QFile::remove(c[1] + QStringLiteral(".nuevo"));
            // A second name of the file still in place: the rename leaves both names.
            if (QFileInfo::exists(c[2]) && volverEnSuLugar(c[2], c[1]))
                QFile::remove(c[2]);
        } else if (c.size() >= 2 && c[0] == QLatin1String("creado")) {
            QFile::remove(c[1]);
        }
    }
}

void Actualizador::quitarDescargas()
{
    for (const QString& f : {kArchivo, kArchivo + kFirma, kLista, kLista + kFirma}) {
        QFile::remove(enActualizacion(f));
        QFile::remove(enActualizacion(f + QStringLiteral(".descarga")));
        QFile::remove(enActualizacion(kDelServidor + f));
        QFile::remove(enActualizacion(kDelServidor + f + QStringLiteral(".descarga")));
    }
}

Actualizador::Recuperacion Actualizador::recuperar()
{
    if (!Diario::existe())
        return Recuperacion::Nada;
    const QStringList lineas = Diario::leer();
    QString version;
    QStringList bases;
    QStringList hechas; // a hint: the clinic database records what committed
    bool confirmado = false;
    for (const QString& l : lineas) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c[0] == QLatin1String("inicio") && c.size() >= 2)
            version = c[1];
        else if (c[0] == QLatin1String("base") && c.size() >= 2)
            bases.append(c[1]);
        else if (c[0] == QLatin1String("hecha") && c.size() >= 2)
            hechas.append(c[1]);
        else if (c[0] == QLatin1String("confirmado"))
            confirmado = true;
    }
    paso(QStringLiteral("recuperar"));
    if (confirmado) {
        // Every file was in place: only the clean-up was left.
        for (const QString& l : lineas) {
            const QStringList c = l.split(QLatin1Char('\t'));
            if (c.size() >= 3 && c[0] == QLatin1String("aparte"))
                QFile::remove(c[2]);
            else if (c.size() >= 2 && c[0] == QLatin1String("creado"))
                QFile::remove(c[1]);
        }
        quitarDescargas();
        escribirSeguro(enActualizacion(kInstalada), "[KADMO]\r\nversion=" + version.toUtf8() + "\r\n");
        Diario::borrar();
        m_version = version;
        return Recuperacion::Completada;
    }
    restaurar(lineas);
    if (bases.isEmpty()) {
        quitarDescargas();
        Diario::borrar();
        Messages::information(
            QStringLiteral("La actualización a la versión %1 se interrumpió antes de cambiar la base de datos; se "
                           "restauraron los archivos de la versión anterior.")
                .arg(version));
        return Recuperacion::Restaurada;
    }
    // The database went ahead: the files follow it, from the publication of the server or
    // the downloads the run kept. The journal starts again from what the database holds.
    Diario::borrar();
    QStringList nuevo{QStringLiteral("inicio\t") + version};
    for (const QString& b : bases)
        nuevo.append(QStringLiteral("base\t") + b);
    for (const QString& h : hechas)
        nuevo.append(QStringLiteral("hecha\t") + h);
    for (const QString& l : nuevo)
        if (!m_diario->anotar(l.split(QLatin1Char('\t'))))
            break;
    m_reanudando = true;
    m_baseTocada = true;
    m_versionReanudada = version;
    return Recuperacion::Reanudar;
}

bool Actualizador::terminarTrasParada()
{
    if (!m_detenida)
        return true;
    m_detenida = false;
    // The old client does not run on the upgraded database.
    if (m_baseTocada)
        return false;
    if (!QFileInfo(Paths::clientProgram()).isFile())
        return false;
    if (AppControl::startProgram(Paths::clientProgram(), {kTrasFalla}))
        return true;
    Messages::failure(QStringLiteral("No se pudo iniciar KADMO de nuevo. Inícielo usted."), Paths::clientProgram());
    return false;
}

void Actualizador::Conectar()
{
    const QString archivo = enActualizacion(QStringLiteral("update.per"));
    ftp::Cuenta cuenta;
    try {
        cuenta = ftp::Cuenta::leer(archivo);
    } catch (const ftp::FtpError& e) {
        detener(e.texto(), e.detalle());
    }
    m_ftp = std::make_unique<ftp::Cliente>(cuenta);
    try {
        m_ftp->conectar();
    } catch (const ftp::FtpError& e) {
        detener(QStringLiteral("No se ha podido conectar con el servidor") + cuenta.host, e.detalle());
    }
}

// The server for a run that can do without it: false, with nothing shown, when it is out of
// reach.
bool Actualizador::conectarSiSePuede()
{
    try {
        m_ftp = std::make_unique<ftp::Cliente>(ftp::Cuenta::leer(enActualizacion(QStringLiteral("update.per"))));
        m_ftp->conectar();
        return true;
    } catch (const ftp::FtpError& e) {
        qWarning("Actualización: sin servidor (%s); se sigue con lo ya descargado.", qPrintable(e.detalle()));
        m_ftp.reset();
        return false;
    }
}

bool Actualizador::Bajar(const QString& local, bool avisar, const QString& remoto)
{
    const QString nombre = remoto.isEmpty() ? QFileInfo(local).fileName() : remoto;
    if (!m_ftp)
        return false;
    const qint64 tam = m_ftp->tamano(nombre);
    if (alMaximo)
        alMaximo(tam > 0 ? int(tam / 1024) : 0);
    QFile::remove(local);
    procesar();
    try {
        m_ftp->bajar(nombre, local, [this](qint64 recibidos) {
            if (alPosicion)
                alPosicion(int(recibidos / 1024));
            procesar();
        });
    } catch (const ftp::FtpError& e) {
        if (avisar)
            Messages::failure(e.texto(), e.detalle());
        procesar();
        return false;
    }
    m_creados.append(local);
    procesar();
    return true;
}

// A new run: the small signed list first, so that a version that is not to be installed is
// refused before its archive (the bulk of a publication) is fetched.
void Actualizador::descargar()
{
    // What a run cut before its journal began left behind.
    quitarDescargas();
    Conectar();
    Bajar(enActualizacion(kLista));
    Bajar(enActualizacion(kLista + kFirma), false);
    verificarLista();
    verificarVersion();
    Bajar(enActualizacion(kArchivo));
    Bajar(enActualizacion(kArchivo + kFirma), false);
    paso(QStringLiteral("descargado"));
    verificarArchivo();
}

// Completing a cut update: the publication of the server when it is signed and of the cut
// version or newer. It then takes the place of the downloads the cut run kept; otherwise
// they stay as they are. False when the server is out of reach or has no such publication.
bool Actualizador::publicacionDelServidor()
{
    if (!conectarSiSePuede())
        return false;
    const auto aparte = [](const QString& f) { return enActualizacion(kDelServidor + f); };
    const auto descartar = [&] {
        for (const QString& f : {kArchivo, kArchivo + kFirma, kLista, kLista + kFirma})
            QFile::remove(aparte(f));
    };
    QString version;
    QByteArray hash;
    QString por;
    if (Bajar(aparte(kLista), false, kLista) && Bajar(aparte(kLista + kFirma), false, kLista + kFirma))
        por = revisarLista(aparte(kLista), &version, &hash);
    else
        por = QStringLiteral("el servidor no tiene la lista de descarga");
    if (por.isEmpty() && compararVersiones(version, m_versionReanudada) < 0)
        por = QStringLiteral("el servidor publica la versión %1, anterior a la interrumpida").arg(version);
    if (por.isEmpty()) {
        // The archive kept is fetched again only when it is not the one the list names.
        const QString guardado = enActualizacion(kArchivo);
        const bool sirve = QFileInfo::exists(guardado) && huella(guardado).toHex() == hash
                           && revisarArchivo(guardado, hash, version).isEmpty();
        if (!sirve) {
            if (!Bajar(aparte(kArchivo), false, kArchivo)
                || !Bajar(aparte(kArchivo + kFirma), false, kArchivo + kFirma))
                por = QStringLiteral("no se pudo descargar su archivo %1").arg(kArchivo);
            else
                por = revisarArchivo(aparte(kArchivo), hash, version);
        }
        paso(QStringLiteral("descargado"));
        if (por.isEmpty()) {
            for (const QString& f : sirve ? QStringList{kLista, kLista + kFirma}
                                          : QStringList{kArchivo, kArchivo + kFirma, kLista, kLista + kFirma}) {
                if (!volverEnSuLugar(aparte(f), enActualizacion(f)))
                    por = QStringLiteral("no se pudo poner %1 en la carpeta de actualización").arg(f);
            }
        }
    }
    descartar();
    if (!por.isEmpty()) {
        qWarning("Actualización: %s; se sigue con lo ya descargado.", qPrintable(por));
        return false;
    }
    return true;
}

// Why a list cannot be taken for a signed publication (empty when it can), with the version
// and the archive's hash it names.
QString Actualizador::revisarLista(const QString& lista, QString* version, QByteArray* hash) const
{
    if (!QFileInfo::exists(lista))
        return QStringLiteral("No se pudo obtener la lista de descarga %1; no se instaló nada.").arg(kLista);
    if (!firma::verificarArchivo(lista, lista + kFirma, m_entorno.clavePublica))
        return QStringLiteral("La lista de descarga %1 no tiene una firma válida de KADMO; no se instaló nada.")
            .arg(kLista);
    // The signed list names its version and its archive: a signed file of another
    // publication does not pass for one of this.
    const IniFile ini(lista);
    *version = ini.readString(kPublicacion, QStringLiteral("version")).trimmed();
    *hash = ini.readString(kPublicacion, kArchivo).trimmed().toLatin1().toLower();
    if (version->isEmpty() || hash->isEmpty())
        return QStringLiteral("La lista de descarga %1 no nombra la versión que publica ni su archivo; no se instaló "
                              "nada.")
            .arg(kLista);
    return {};
}

QString Actualizador::revisarArchivo(const QString& archivo, const QByteArray& hash, const QString& version) const
{
    if (!firma::verificarArchivo(archivo, archivo + kFirma, m_entorno.clavePublica))
        return QStringLiteral("El archivo %1 no tiene una firma válida de KADMO; no se instaló nada.").arg(kArchivo);
    if (huella(archivo).toHex() != hash)
        return QStringLiteral("El archivo %1 no es el de la publicación %2 que nombra la lista de descarga; no se "
                              "instaló nada.")
            .arg(kArchivo, version);
    return {};
}

void Actualizador::verificarLista()
{
    if (m_entorno.clavePublica.size() != firma::kBytesPublica)
        detener(m_entorno.sinClave.isEmpty()
                    ? QStringLiteral("Este programa de actualización no tiene la clave de publicación de KADMO; no se "
                                     "instaló nada.")
                    : m_entorno.sinClave);
    if (const QString por = revisarLista(enActualizacion(kLista), &m_version, &m_hashArchivo); !por.isEmpty())
        detener(por);
}

void Actualizador::verificarArchivo()
{
    const QString archivo = enActualizacion(kArchivo);
    // A missing archive stops the run where the list first needs it.
    if (!QFileInfo::exists(archivo))
        return;
    if (const QString por = revisarArchivo(archivo, m_hashArchivo, m_version); !por.isEmpty())
        detener(por);
    m_verificados.append(QFileInfo(archivo).fileName().toLower());
}

void Actualizador::verificarVersion()
{
    if (m_reanudando) {
        // A newer publication supersedes the cut one; an older one cannot complete it.
        if (compararVersiones(m_version, m_versionReanudada) < 0)
            detener(QStringLiteral("La publicación es la versión %1, anterior a la %2 que se estaba instalando cuando "
                                   "la actualización se interrumpió. Publique en el servidor una versión %2 corregida "
                                   "o una más nueva.")
                        .arg(m_version, m_versionReanudada));
        return;
    }
    const QString instalada = versionInstalada(m_entorno.versionPropia);
    if (instalada.isEmpty())
        return;
    const int c = compararVersiones(m_version, instalada);
    if (c < 0)
        detener(QStringLiteral("La publicación del servidor es la versión %1, anterior a la instalada (%2); no se "
                               "instaló nada.")
                    .arg(m_version, instalada));
    if (c == 0 && !m_entorno.deNuevo)
        detener(QStringLiteral("La publicación del servidor es la versión %1, la que ya está instalada; no se instaló "
                               "nada.")
                    .arg(m_version));
}

Actualizador::Plan Actualizador::planear()
{
    const IniFile ini(enActualizacion(kLista));
    Plan plan;
    for (const QString& s : secciones()) {
        QStringList nombres;
        for (const QString& linea : ini.sectionLines(s)) {
            const QString n = nombreDeEntrada(s, linea);
            const auto rechazar = [&](const QString& por) {
                detener(QStringLiteral("La lista de descarga nombra en [%1] %2, que %3; no se instaló nada.")
                            .arg(s, n.isEmpty() ? linea : n, por));
            };
            if (s == QLatin1String("delete")) {
                const std::optional<QString> relativa = relativaDeBorrado(n);
                if (!relativa)
                    rechazar(QStringLiteral("está fuera de la instalación"));
                const QString ruta = QDir::cleanPath(Paths::inRoot(*relativa));
                if (const QString por = intocable(ruta); !por.isEmpty())
                    rechazar(por);
                if (QFileInfo(ruta).isDir())
                    rechazar(QStringLiteral("es una carpeta"));
                nombres.append(ruta);
                continue;
            }
            if (!nombreSimple(n))
                rechazar(QStringLiteral("no es un simple nombre de archivo"));
            for (const QString& ruta : copiaDe(s, n))
                if (const QString por = intocable(ruta); !por.isEmpty())
                    rechazar(por);
            nombres.append(n);
        }
        plan.secciones.append({s, nombres});
    }
    return plan;
}

void Actualizador::ExtraerArchivos(const QStringList& nombres)
{
    for (const QString& n : nombres) {
        if (alPosicion)
            alPosicion(0);
        const QString archivo = enActualizacion(n + QStringLiteral(".zip"));
        procesar();
        if (!QFileInfo(archivo).isFile())
            detener(QStringLiteral("No se pudo abrir el archivo %1; KADMO no se modificó.")
                        .arg(n + QStringLiteral(".zip")));
        // Only what the signature covers is unpacked: the signed archive, or an archive that
        // came out of it in this run.
        if (!m_verificados.contains(QFileInfo(archivo).fileName().toLower()))
            detener(QStringLiteral("El archivo %1 no viene de una publicación firmada de KADMO; no se instaló nada.")
                        .arg(n + QStringLiteral(".zip")));
        try {
            const QStringList entradas = zip::revisar(archivo);
            for (const QString& e : entradas)
                if (const QString por = intocable(carpetaDeActualizacion() + QLatin1Char('/') + nombreEnDisco(e));
                    !por.isEmpty())
                    detener(QStringLiteral("El archivo %1 trae %2, que no se reemplaza: %3; no se instaló nada.")
                                .arg(n + QStringLiteral(".zip"), e, por));
            for (const QString& e : entradas)
                if (!m_diario->anotar(
                        {QStringLiteral("creado"), carpetaDeActualizacion() + QLatin1Char('/') + nombreEnDisco(e)}))
                    detenerColocando(QStringLiteral("No se pudo escribir el diario de la actualización"));
            const QStringList escritos = zip::extraer(archivo, carpetaDeActualizacion(), nombreEnDisco);
            for (const QString& e : escritos) {
                m_creados.append(e);
                if (QFileInfo(e).path() == QFileInfo(archivo).path())
                    m_verificados.append(QFileInfo(e).fileName().toLower());
            }
        } catch (const zip::ZipError& e) {
            detener(e.texto(), e.detalle());
        }
        paso(QStringLiteral("extraido ") + n);
        procesar();
        detalle(QStringLiteral("Extrayendo archivo..."));
        procesar();
    }
}

void Actualizador::copiar(const QString& seccion, const QString& nombre)
{
    if (alPosicion)
        alPosicion(0);
    const QStringList de = copiaDe(seccion, nombre);
    if (const QString por = m_colocacion->colocar(de.at(0), de.at(1)); !por.isEmpty())
        detenerColocando(QStringLiteral("No se pudo copiar %1 a su carpeta").arg(QFileInfo(de.at(0)).fileName()), por);
    QFile::remove(de.at(0));
}

namespace {
// The updater's own record, in the clinic database, of the upgrade statements that committed:
// written in the statement's own transaction, so that a run cut between the commit and its
// journal line never runs the statement again.
const QString kRegistro = QStringLiteral("KADMO_ACTUALIZACION");

bool hayRegistro(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = ?")))
        throw DbError::fromDriver(q.lastError().text());
    q.addBindValue(kRegistro);
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
    return q.next();
}

// The statements of a version recorded as committed: key and hash of the text.
QSet<QString> registradas(QSqlDatabase& db, const QString& version)
{
    QSet<QString> r;
    if (!hayRegistro(db))
        return r;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select trim(CLAVE), trim(HUELLA) from %1 where VERSION = ?").arg(kRegistro)))
        throw DbError::fromDriver(q.lastError().text());
    q.addBindValue(version);
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
    while (q.next())
        r.insert(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString());
    return r;
}

QString huellaDe(const QString& texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

// The client that handed over ends right after it started this program; until its engine
// lets go of the local databases another process's engine cannot open them ("Database
// already opened with engine instance"). A client that does not end within the bound is left
// to the open's own error.
void Actualizador::esperarAlCliente()
{
    const QString cliente = QFileInfo(Paths::clientProgram()).canonicalFilePath();
    if (cliente.isEmpty())
        return;
    const auto corre = [&] {
        for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (n.at(0).isDigit() && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(n)) == cliente)
                return true;
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (corre() && t.elapsed() < 30000) {
        procesar();
        QThread::msleep(100);
    }
}

void Actualizador::actualizarBase()
{
    detalle(QStringLiteral("Validando Base de Datos..."));
    esperar();
    procesar();
    const IniFile sql(Paths::resolve(QStringLiteral("C:\\KADMO\\Sql\\sql.ini")));
    // The engine's factory password stands in only when the installation names none, and
    // says so.
    QString avisoCuenta;
    if (IniFile(ConexionConfig::fileName())
            .readString(QStringLiteral("Firebird"), QStringLiteral("password"))
            .isEmpty()) {
        avisoCuenta = QStringLiteral("conexion.ini no tiene la contraseña de la base de datos; se usó la de fábrica "
                                     "de Firebird");
        qWarning("Actualización: %s.", qPrintable(avisoCuenta));
    }
    // The clinic database the workstation really uses, opened as the client opens it: the one
    // its local connection rows name (a server's, on a workstation of a server), with the
    // workstation's account.
    TDMLocal filas;
    TDMConexion conexiones({}, &filas);
    Connection& base = *conexiones.FBOdonto;
    const auto cerrar = [&] {
        for (Connection* c : {conexiones.FBOdonto, conexiones.FBFinanzas, conexiones.FBLocal})
            c->close();
        atenderTerminacion();
    };
    QString paso;
    QStringList hechas;
    esperarAlCliente();
    // The connection being opened, so a failure to open it names which database and why.
    Connection* abriendo = conexiones.FBLocal;
    try {
        conexiones.FBLocal->open();
        conexiones.applyLocalRows();
        const QString servidor = Connection::serverOf(base.param(QStringLiteral("Database")));
        abriendo = &base;
        base.ensureOpen();
        abriendo = nullptr;
        QSqlDatabase db = base.database();
        const QString consulta = sql.readString(QStringLiteral("sql"), QStringLiteral("SQL1")).trimmed();
        const QSet<QString> registro = registradas(db, m_version);
        QList<QPair<QString, QString>> pendientes; // key, text
        for (const char* clave : {"SQL2", "SQL3", "SQL4"}) {
            const QString texto = sql.readString(QStringLiteral("sql"), QLatin1String(clave)).trimmed();
            if (texto.isEmpty())
                continue;
            if (registro.contains(QLatin1String(clave) + QLatin1Char(' ') + huellaDe(texto)))
                hechas.append(QLatin1String(clave));
            else
                pendientes.append({QLatin1String(clave), texto});
        }
        bool aplicada = false;
        // Completing an interrupted upgrade: it goes on after the statements that committed,
        // as those already make SQL1 find it.
        if (!consulta.isEmpty() && hechas.isEmpty()) {
            paso = QStringLiteral("SQL1");
            QSqlQuery q(db);
            if (!q.exec(consulta))
                throw DbError::fromDriver(q.lastError().text());
            aplicada = q.next();
        }
        if (!aplicada && !pendientes.isEmpty() && !servidor.isEmpty()) {
            // The workstation's account is the client's, which may not change the schema of
            // a server's database; its owner upgrades it there.
            cerrar();
            detener(QStringLiteral("La base de datos de la clínica está en el servidor %1, y esta estación no cambia "
                                   "su esquema: allí no está aplicada la mejora de la base de la versión %2. El "
                                   "administrador del servidor debe aplicarla primero en el servidor "
                                   "(kadmo-instalar --mejorar en el servidor, como dueño de las bases, con los guiones "
                                   "db/upgrade de la nueva versión); después ejecute de nuevo la actualización en esta "
                                   "estación. No se instaló nada y KADMO sigue con la versión anterior.")
                        .arg(servidor, m_version));
        }
        if (!aplicada && !pendientes.isEmpty()) {
            if (!hayRegistro(db)) {
                paso = kRegistro;
                base.startTransaction();
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("create table %1 (VERSION varchar(40) not null, CLAVE varchar(10) not null, "
                                           "HUELLA char(64) not null, FECHA timestamp default current_timestamp, "
                                           "constraint PK_%1 primary key (VERSION, CLAVE, HUELLA))")
                                .arg(kRegistro)))
                    throw DbError::fromDriver(q.lastError().text());
                base.commit();
            }
            // Each statement on its own: the engine does not let a transaction fill the
            // table it created. Its record goes in the same transaction.
            for (const auto& [clave, texto] : pendientes) {
                paso = clave;
                if (!m_diario->anotar({QStringLiteral("base"), paso}))
                    throw DbError::fromDriver(QStringLiteral("no se pudo anotar el paso en el diario"));
                this->paso(QStringLiteral("base ") + paso);
                base.startTransaction();
                {
                    QSqlQuery q(db);
                    if (!q.exec(texto))
                        throw DbError::fromDriver(q.lastError().text());
                    QSqlQuery r(db);
                    if (!r.prepare(
                            QStringLiteral("insert into %1 (VERSION, CLAVE, HUELLA) values (?, ?, ?)").arg(kRegistro)))
                        throw DbError::fromDriver(r.lastError().text());
                    r.addBindValue(m_version);
                    r.addBindValue(clave);
                    r.addBindValue(huellaDe(texto));
                    if (!r.exec())
                        throw DbError::fromDriver(r.lastError().text());
                }
                base.commit();
                m_baseTocada = true;
                m_mejoraCorrida = true;
                hechas.append(paso);
                this->paso(QStringLiteral("comprometida ") + paso);
                m_diario->anotar({QStringLiteral("hecha"), paso});
                this->paso(QStringLiteral("hecha ") + paso);
            }
        }
        cerrar();
    } catch (const DbError& e) {
        if (base.inTransaction())
            base.rollback();
        cerrar();
        const QString detalleTecnico
            = avisoCuenta.isEmpty() ? e.message() : e.message() + QStringLiteral(" (") + avisoCuenta + QLatin1Char(')');
        const QString que = abriendo ? QStringLiteral("No se pudo actualizar la base de datos. ")
                                           + TDMConexion::causaDeLaFalla(*abriendo, e).chopped(1)
                                     : QStringLiteral("No se pudo actualizar la base de datos (%1)")
                                           .arg(paso.isEmpty() ? QStringLiteral("conexión") : paso);
        if (m_baseTocada)
            detener(que
                        + QStringLiteral("; ya se habían aplicado %1. El responsable de sistemas debe publicar en el "
                                         "servidor de actualizaciones una versión %2 corregida o una más nueva.")
                              .arg(hechas.isEmpty() ? QStringLiteral("otras sentencias")
                                                    : hechas.join(QStringLiteral(", ")),
                                   m_version),
                    detalleTecnico);
        detener(que + QStringLiteral("; no se aplicó ningún cambio y la actualización se deshizo."), detalleTecnico);
    }
    if (m_mejoraCorrida) {
        detalle(QStringLiteral("Base de Datos Actualizada..."));
        esperar();
    }
}

void Actualizador::DeleteFiles(const QStringList& rutas)
{
    for (const QString& r : rutas) {
        if (alPosicion)
            alPosicion(0);
        if (const QString por = m_colocacion->quitar(r); !por.isEmpty())
            detenerColocando(QStringLiteral("No se pudo borrar %1").arg(QFileInfo(r).fileName()), por);
    }
}

void Actualizador::Asistente()
{
    procesar();
    titulo(QStringLiteral("Actualizando archivos..."));
    esperar();
    detalle(QStringLiteral("Copiando KADMO.exe..."));
    // The old program stays aside until the new one is in place, and comes back on a stop.
    const QString programa = enActualizacion(QStringLiteral("KADMO.exe"));
    if (const QString por = m_colocacion->colocar(programa, Paths::clientProgram()); !por.isEmpty())
        detenerColocando(QStringLiteral("No se pudo poner en su lugar el nuevo programa de KADMO"), por);
    if (const QString por = m_colocacion->colocar(enActualizacion(QStringLiteral("KADMO.chm")),
                                                  Paths::resolve(QStringLiteral("C:\\KADMO\\HelpFile\\KADMO.chm")));
        !por.isEmpty())
        detenerColocando(QStringLiteral("No se pudo poner en su lugar la nueva ayuda de KADMO"), por);
    titulo(QStringLiteral("Descargando..."));
    detalle(QStringLiteral("Espere un momento..."));
    esperar();
    // From here on the update has gone through: an interruption only leaves clean-up to do.
    if (!m_diario->anotar({QStringLiteral("confirmado")}))
        detenerColocando(QStringLiteral("No se pudo escribir el diario de la actualización"));
    paso(QStringLiteral("confirmado"));
    m_colocacion->confirmar();
    for (const QString& f : {programa, enActualizacion(QStringLiteral("KADMO.chm"))})
        QFile::remove(f);
    quitarDescargas();
    limpiar();
    paso(QStringLiteral("limpio"));
    escribirSeguro(enActualizacion(kInstalada), "[KADMO]\r\nversion=" + m_version.toUtf8() + "\r\n");
    Diario::borrar();
    m_baseTocada = false;
    titulo(QStringLiteral("Inicializando Aplicación..."));
    detalle(QStringLiteral("Espere..."));
    procesar();
    esperar();
}

// What this run left in the update folder goes: downloads and unpacked files.
void Actualizador::limpiar()
{
    for (const QString& f : m_creados)
        QFile::remove(f);
    m_creados.clear();
    m_verificados.clear();
}

} // namespace kadmo::actualizacion
