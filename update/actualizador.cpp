#include "update/actualizador.h"

#include "platform/app/appcontrol.h"
#include "platform/archivozip.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/inifile.h"
#include "platform/net/ftp.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/ui/messages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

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

bool dentroDe(const QString& ruta, const QString& raiz)
{
    const QString r = QDir::cleanPath(raiz);
    return QDir::cleanPath(ruta).startsWith(r + QLatin1Char('/'));
}
} // namespace

// What the run changed in the installation, so that a stop puts it back: each replaced or
// removed file is first renamed beside itself, and renamed back on a stop.
class Actualizador::Colocacion {
public:
    explicit Colocacion(const Entorno& entorno) : m_entorno(entorno) {}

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
        if (!QFile::rename(nuevo, destino)) {
            QFile::remove(nuevo);
            return QStringLiteral("no se pudo poner %1 en su lugar").arg(destino);
        }
        m_colocados.append(destino);
        return QString();
    }

    // Removes the file, kept aside until the run ends well.
    QString quitar(const QString& ruta)
    {
        if (!QFileInfo::exists(ruta))
            return QString();
        if (m_entorno.bloqueado && m_entorno.bloqueado(ruta))
            return QStringLiteral("%1 está en uso").arg(ruta);
        return apartar(ruta);
    }

    // A stop: everything back as it was, the last change first.
    void deshacer()
    {
        for (auto it = m_colocados.crbegin(); it != m_colocados.crend(); ++it)
            QFile::remove(*it);
        for (auto it = m_apartados.crbegin(); it != m_apartados.crend(); ++it) {
            QFile::remove(it->first);
            QFile::rename(it->second, it->first);
        }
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
    QStringList m_colocados;
    QList<QPair<QString, QString>> m_apartados; // file, where it was kept

    QString apartar(const QString& ruta)
    {
        if (!QFileInfo::exists(ruta))
            return QString();
        for (const auto& a : m_apartados)
            if (a.first == ruta) { // replaced twice in one run: the first copy is the old one
                QFile::remove(ruta);
                m_colocados.removeAll(ruta);
                return QString();
            }
        const QString aparte = ruta + QStringLiteral(".anterior");
        QFile::remove(aparte);
        if (!QFile::rename(ruta, aparte))
            return QStringLiteral("no se pudo apartar %1").arg(ruta);
        m_apartados.append({ruta, aparte});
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
    : m_entorno(std::move(entorno)), m_colocacion(std::make_unique<Colocacion>(m_entorno))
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

void Actualizador::detener(const QString& texto, const QString& detalleTecnico)
{
    Messages::failure(texto, detalleTecnico);
    throw Parada{};
}

bool Actualizador::ejecutar()
{
    m_detenida = false;
    try {
        procesar();
        titulo(QStringLiteral("Actualizando KADMO, espere un momento..."));
        Conectar();
        Bajar(enActualizacion(kArchivo));
        Bajar(enActualizacion(kArchivo + kFirma), false);
        QFile::remove(enActualizacion(kLista));
        Bajar(enActualizacion(kLista));
        Bajar(enActualizacion(kLista + kFirma), false);
        verificarFirmas();
        const Plan plan = planear();

        for (const auto& [seccion, nombres] : plan.secciones) {
            if (seccion == QLatin1String("app")) {
                ExtraerArchivos(nombres);
            } else if (seccion == QLatin1String("help")) {
                for (const QString& n : nombres)
                    copiar(n + QStringLiteral(".chm"),
                           QStringLiteral("C:\\KADMO\\HelpFile\\") + n + QStringLiteral(".chm"));
            } else if (seccion == QLatin1String("ini")) {
                for (const QString& n : nombres)
                    copiar(n + QStringLiteral(".ini"), QStringLiteral("C:\\KADMO\\ini\\") + n + QStringLiteral(".ini"));
            } else if (seccion == QLatin1String("images")) {
                for (const QString& n : nombres)
                    copiar(n, QStringLiteral("C:\\KADMO\\images\\KADMO\\") + n);
            } else if (seccion == QLatin1String("dll")) {
                for (const QString& n : nombres)
                    copiar(n + QStringLiteral(".dll"), QStringLiteral("C:\\KADMO\\Ini\\") + n + QStringLiteral(".dll"));
            } else if (seccion == QLatin1String("sql")) {
                SQLFiles(nombres);
            } else if (seccion == QLatin1String("delete")) {
                DeleteFiles(nombres);
            }
            procesar();
        }
        if (m_ftp)
            m_ftp->desconectar();
        if (alPosicion)
            alPosicion(0);
        Asistente();
    } catch (const Parada&) {
        m_detenida = true;
        if (m_ftp)
            m_ftp->desconectar();
        m_colocacion->deshacer();
        limpiar();
        if (alPosicion)
            alPosicion(0);
        return false;
    }
    if (!AppControl::startProgram(Paths::clientProgram())) {
        Messages::failure(QStringLiteral("KADMO quedó actualizado, pero no se pudo iniciar. Inícielo de nuevo."),
                          Paths::clientProgram());
        return false;
    }
    return true;
}

bool Actualizador::terminarTrasParada()
{
    if (!m_detenida)
        return true;
    m_detenida = false;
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

bool Actualizador::Bajar(const QString& local, bool avisar)
{
    const QString nombre = QFileInfo(local).fileName();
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

void Actualizador::verificarFirmas()
{
    const QString lista = enActualizacion(kLista);
    const QString archivo = enActualizacion(kArchivo);
    if (m_entorno.clavePublica.size() != firma::kBytesPublica)
        detener(QStringLiteral("Este programa de actualización no tiene la clave de publicación de KADMO; no se "
                               "instaló nada."));
    if (!QFileInfo::exists(lista))
        detener(QStringLiteral("No se pudo obtener la lista de descarga %1; no se instaló nada.").arg(kLista));
    if (!firma::verificarArchivo(lista, lista + kFirma, m_entorno.clavePublica))
        detener(QStringLiteral("La lista de descarga %1 no tiene una firma válida de KADMO; no se instaló nada.")
                    .arg(kLista));
    if (QFileInfo::exists(archivo)) {
        if (!firma::verificarArchivo(archivo, archivo + kFirma, m_entorno.clavePublica))
            detener(
                QStringLiteral("El archivo %1 no tiene una firma válida de KADMO; no se instaló nada.").arg(kArchivo));
        m_verificados.append(QFileInfo(archivo).fileName().toLower());
    }
}

Actualizador::Plan Actualizador::planear()
{
    const IniFile ini(enActualizacion(kLista));
    Plan plan;
    const QString raiz = QDir::cleanPath(Paths::root());
    for (const QString& s : secciones()) {
        QStringList nombres;
        for (const QString& linea : ini.sectionLines(s)) {
            const QString n = nombreDeEntrada(s, linea);
            const auto rechazar = [&](const QString& por) {
                detener(QStringLiteral("La lista de descarga nombra en [%1] %2, que %3; no se instaló nada.")
                            .arg(s, n.isEmpty() ? linea : n, por));
            };
            if (s == QLatin1String("delete")) {
                QString ruta = n;
                ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
                const bool enLaRaiz = Paths::resolve(ruta) != ruta;
                if (!enLaRaiz && (ruta.startsWith(QLatin1Char('/')) || ruta.contains(QLatin1Char(':'))))
                    rechazar(QStringLiteral("está fuera de la instalación"));
                if (ruta.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                    rechazar(QStringLiteral("está fuera de la instalación"));
                ruta = enLaRaiz ? Paths::resolve(ruta) : carpetaDeActualizacion() + QLatin1Char('/') + ruta;
                if (!dentroDe(ruta, raiz))
                    rechazar(QStringLiteral("está fuera de la instalación"));
                if (QFileInfo(ruta).isDir())
                    rechazar(QStringLiteral("es una carpeta"));
                nombres.append(QDir::cleanPath(ruta));
                continue;
            }
            if (!nombreSimple(n))
                rechazar(QStringLiteral("no es un simple nombre de archivo"));
            if (s == QLatin1String("ini") && n.compare(QLatin1String("kadmo"), Qt::CaseInsensitive) == 0)
                rechazar(QStringLiteral("es la configuración propia de la estación"));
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
            // The account file and the updater itself are the workstation's own.
            for (const QString& e : zip::revisar(archivo)) {
                const QString destino = QFileInfo(e).fileName();
                if (!e.contains(QLatin1Char('/'))
                    && (destino.compare(QLatin1String("update.per"), Qt::CaseInsensitive) == 0
                        || Paths::programName(destino).compare(QFileInfo(Paths::updaterProgram()).fileName(),
                                                               Qt::CaseInsensitive)
                               == 0))
                    detener(QStringLiteral("El archivo %1 trae %2, que no se reemplaza; no se instaló nada.")
                                .arg(n + QStringLiteral(".zip"), e));
            }
            const QStringList escritos = zip::extraer(archivo, carpetaDeActualizacion());
            for (const QString& e : escritos) {
                m_creados.append(e);
                if (QFileInfo(e).path() == QFileInfo(archivo).path())
                    m_verificados.append(QFileInfo(e).fileName().toLower());
            }
        } catch (const zip::ZipError& e) {
            detener(e.texto(), e.detalle());
        }
        procesar();
        detalle(QStringLiteral("Extrayendo archivo..."));
        procesar();
    }
}

void Actualizador::copiar(const QString& origen, const QString& destino)
{
    if (alPosicion)
        alPosicion(0);
    const QString desde = enActualizacion(origen);
    const QString hacia = Paths::resolve(destino);
    if (const QString por = m_colocacion->colocar(desde, hacia); !por.isEmpty())
        detener(QStringLiteral("No se pudo copiar %1 a su carpeta; la actualización se deshizo.").arg(origen), por);
    QFile::remove(desde);
}

void Actualizador::SQLFiles(const QStringList& nombres)
{
    for (const QString& n : nombres)
        copiar(n + QStringLiteral(".ini"), QStringLiteral("C:\\KADMO\\Sql\\") + n + QStringLiteral(".ini"));
    if (!nombres.isEmpty())
        actualizarBase();
}

void Actualizador::actualizarBase()
{
    detalle(QStringLiteral("Validando Base de Datos..."));
    esperar();
    procesar();
    const IniFile sql(Paths::resolve(QStringLiteral("C:\\KADMO\\Sql\\sql.ini")));
    const IniFile cuenta(Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\conexion.ini")));
    Connection base(QStringLiteral("Actualizacion"), DriverKind::Firebird);
    base.setParams(
        {QStringLiteral("Database=") + Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")),
         QStringLiteral("User_Name=")
             + cuenta.readString(QStringLiteral("Firebird"), QStringLiteral("usuario"), QStringLiteral("SYSDBA")),
         QStringLiteral("Password=")
             + cuenta.readString(QStringLiteral("Firebird"), QStringLiteral("password"), QStringLiteral("masterkey"))});
    QString paso;
    try {
        base.open();
        QSqlDatabase db = base.database();
        bool aplicada = false;
        const QString consulta = sql.readString(QStringLiteral("sql"), QStringLiteral("SQL1")).trimmed();
        if (!consulta.isEmpty()) {
            paso = QStringLiteral("SQL1");
            QSqlQuery q(db);
            if (!q.exec(consulta))
                throw DbError::fromDriver(q.lastError().text());
            aplicada = q.next();
        }
        if (!aplicada) {
            // All three or none: a half-applied upgrade would fail again at every later try.
            base.startTransaction();
            for (const char* clave : {"SQL2", "SQL3", "SQL4"}) {
                const QString texto = sql.readString(QStringLiteral("sql"), QLatin1String(clave)).trimmed();
                if (texto.isEmpty())
                    continue;
                paso = QLatin1String(clave);
                QSqlQuery q(db);
                if (!q.exec(texto))
                    throw DbError::fromDriver(q.lastError().text());
            }
            paso = QStringLiteral("COMMIT");
            base.commit();
        }
        base.close();
    } catch (const DbError& e) {
        if (base.inTransaction())
            base.rollback();
        base.close();
        detener(QStringLiteral("No se pudo actualizar la base de datos (%1); no se aplicó ningún cambio y la "
                               "actualización se deshizo.")
                    .arg(paso.isEmpty() ? QStringLiteral("conexión") : paso),
                e.message());
    }
    detalle(QStringLiteral("Base de Datos Actualizada..."));
    esperar();
}

void Actualizador::DeleteFiles(const QStringList& rutas)
{
    for (const QString& r : rutas) {
        if (alPosicion)
            alPosicion(0);
        if (const QString por = m_colocacion->quitar(r); !por.isEmpty())
            detener(QStringLiteral("No se pudo borrar %1; la actualización se deshizo.").arg(QFileInfo(r).fileName()),
                    por);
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
        detener(QStringLiteral("No se pudo poner en su lugar el nuevo programa de KADMO; se dejó el anterior."), por);
    if (const QString por = m_colocacion->colocar(enActualizacion(QStringLiteral("KADMO.chm")),
                                                  Paths::resolve(QStringLiteral("C:\\KADMO\\HelpFile\\KADMO.chm")));
        !por.isEmpty())
        detener(QStringLiteral("No se pudo poner en su lugar la nueva ayuda de KADMO; se dejó la versión anterior."),
                por);
    titulo(QStringLiteral("Descargando..."));
    detalle(QStringLiteral("Espere un momento..."));
    esperar();
    m_colocacion->confirmar();
    for (const QString& f :
         {programa, enActualizacion(QStringLiteral("KADMO.chm")), enActualizacion(kArchivo), enActualizacion(kLista)})
        QFile::remove(f);
    limpiar();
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
