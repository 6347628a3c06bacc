/*
 * Moves a workstation from its own clinic and finance databases to those of a Firebird server, and
 * makes the copies such a server starts from. usarServidor enters as administrator, settles the
 * account and its rights, logs in as that account, and only then rewrites the local connection
 * rows and the saved account. The account travels by pointer through these steps, so a password
 * made for one server is reused on the other. prepararServidor checks everything before it copies
 * and removes its copies if a later step fails. Failures of the engine are turned into
 * ErrorDeServidor with a Spanish message.
 */
#include "client/install/servidor.h"

#include "client/data/conexionconfig.h"
#include "client/install/cuentaservidor.h"
#include "client/install/identidad.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace Installation {

// The message is stored in the base class as UTF-8, so whoever shows what() has to read it back
// with QString::fromUtf8 to keep the accents.
ErrorDeServidor::ErrorDeServidor(const QString& mensaje, const QString& d)
    : std::runtime_error(mensaje.toStdString()), detalles(d)
{}

namespace {

using Conexion = std::unique_ptr<kadmo::Connection>;

// Only sets the parameters; a wrong password or path shows up when the caller opens or first uses
// the connection. The caller owns the result, which ends with its scope.
Conexion conexion(const QString& nombre, const QString& base, const QString& usuario, const QString& clave)
{
    auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + base, QStringLiteral("User_Name=") + usuario,
                  QStringLiteral("Password=") + clave});
    return c;
}

// An empty answer is what comprobarRutas takes as a path that names no server; usarServidor also
// compares two answers to learn whether both databases share one.
QString servidorDe(const QString& ruta) { return kadmo::Connection::serverOf(ruta); }

// Why the server refused an attachment, as whoever sets the workstation up can act on it; the
// engine's own words (in English) are kept only for a cause the engine did not tell.
QString porQueNoEntro(const kadmo::DbError& e, const QString& usuario)
{
    // The texts are fragments placed after a colon in the callers' sentences, so they begin in
    // lower case and carry no final period. With no default label, a compiler that checks enum
    // switches can point here when a cause is added.
    switch (e.openFailure()) {
    case kadmo::DbError::OpenFailure::AccountRefused:
        return QStringLiteral("el servidor rechazó al usuario %1 con la contraseña escrita (la de SYSDBA está, en el "
                              "servidor, en /etc/firebird/3.0/SYSDBA.password)")
            .arg(usuario);
    case kadmo::DbError::OpenFailure::NoServer:
        return QStringLiteral("el servidor no responde: revise que esté encendido, que su servicio de Firebird corra, "
                              "que escuche en la red (RemoteBindAddress en /etc/firebird/3.0/firebird.conf) y que "
                              "esta estación alcance su puerto");
    case kadmo::DbError::OpenFailure::FileMissing:
        return QStringLiteral("el servidor no tiene esa base: revise el nombre después de «:» y su línea en "
                              "/etc/firebird/3.0/databases.conf");
    case kadmo::DbError::OpenFailure::NoPermission:
        return QStringLiteral("el servidor no puede abrir el archivo de la base: debe ser del usuario firebird "
                              "(chown firebird:firebird, chmod 660)");
    case kadmo::DbError::OpenFailure::InUse:
        return QStringLiteral("otro programa del servidor tiene abierta la base");
    case kadmo::DbError::OpenFailure::Other:
        break;
    }
    return QStringLiteral("el servidor respondió con un error (el detalle dice cuál)");
}

// Empty for the causes porQueNoEntro explains itself; only for Other does the message send the
// reader to the detail, so only then is there one.
QString detalleDelMotor(const kadmo::DbError& e)
{
    return e.openFailure() == kadmo::DbError::OpenFailure::Other ? e.message() : QString();
}

// Gives back a connection already open, or throws. ErrorDeServidor derives straight from
// std::runtime_error, so the DbError handler in usarServidor does not catch it and this more exact
// message reaches the user unchanged.
Conexion entrarComoAdministrador(const Servidor& s, const QString& base, const QString& nombre)
{
    Conexion c = conexion(nombre, base, s.administrador, s.claveAdministrador);
    try {
        c->open();
    } catch (const kadmo::DbError& e) {
        throw ErrorDeServidor(QStringLiteral("No se pudo entrar a %1 como %2: %3. La estación no cambió.")
                                  .arg(base, s.administrador, porQueNoEntro(e, s.administrador)),
                              detalleDelMotor(e));
    }
    return c;
}

// Runs before any attachment is tried, so a path without a server stops the set-up while nothing
// has been touched, on the server or here.
void comprobarRutas(const Servidor& s)
{
    for (const QString& ruta : {s.clinica, s.finanzas})
        if (servidorDe(ruta).isEmpty())
            throw ErrorDeServidor(
                QStringLiteral("«%1» no nombra una base de un servidor; escríbala como servidor/puerto:base.")
                    .arg(ruta));
}

// Needs an administrator's connection: Firebird shows an ordinary user only its own row of
// sec$users. The comparison is exact, and names created without quotes are stored in upper case,
// so the caller must pass the name already in capitals.
bool cuentaExiste(kadmo::Connection& administrador, const QString& usuario)
{
    QSqlQuery q(administrador.database());
    if (!q.prepare(QStringLiteral("select count(*) from sec$users where sec$user_name = ?")))
        throw kadmo::DbError::fromDriver(q.lastError().text());
    q.addBindValue(usuario);
    // A count gives one row even when it is zero, so a missing row is treated as a failure and not
    // as "no such account".
    if (!q.exec() || !q.next())
        throw kadmo::DbError::fromDriver(q.lastError().text());
    return q.value(0).toInt() > 0;
}

// The account on one server: made with a new password, or the one given checked against it.
void cuentaEnElServidor(kadmo::Connection& administrador, const Servidor& s, const QString& base,
                        CuentaDeLaEstacion* cuenta)
{
    const bool existe = cuentaExiste(administrador, cuenta->usuario);
    // The password is checked only if the account exists, no new one was asked for, and this run
    // has not made one. If the first server has just got a new password, `nueva` is true and an
    // account already on the second server is given that same password instead of being tested
    // with it.
    if (existe && !s.nuevaClave && !cuenta->nueva) {
        if (cuenta->clave.isEmpty()) {
            ErrorDeServidor e(
                QStringLiteral("La cuenta %1 ya existe en el servidor (otra estación la usa): escriba su contraseña, "
                               "la que se mostró al crearla, o pida una nueva (las estaciones que usan la de ahora "
                               "tendrán que configurarse otra vez). La estación no cambió.")
                    .arg(cuenta->usuario));
            // Lets the caller tell this case from other failures without reading the text, so it
            // can ask for the password and try again.
            e.faltaClaveCliente = true;
            throw e;
        }
        // The engine does not give out stored passwords, so the one typed is proved by logging in
        // with it to the base being set up.
        Conexion prueba = conexion(QStringLiteral("prueba"), base, cuenta->usuario, cuenta->clave);
        try {
            prueba->open();
        } catch (const kadmo::DbError& e) {
            throw ErrorDeServidor(
                e.openFailure() == kadmo::DbError::OpenFailure::AccountRefused
                    ? QStringLiteral("La contraseña escrita no es la de la cuenta %1 en el servidor. La estación no "
                                     "cambió.")
                          .arg(cuenta->usuario)
                    : QStringLiteral("No se pudo entrar a %1 como %2: %3. La estación no cambió.")
                          .arg(base, cuenta->usuario, porQueNoEntro(e, cuenta->usuario)),
                detalleDelMotor(e));
        }
        // The password is right, so the account is left as it is and other workstations that use
        // it keep working.
        return;
    }
    // A password is made when none was given, or once per run when a new one was asked for. With
    // nuevaClave on two servers, the first call makes it and sets `nueva`; the second finds
    // `nueva` true and keeps it, so one saved password opens both. A password typed for an account
    // that does not exist yet is used as given, and `nueva` stays false.
    if (cuenta->clave.isEmpty() || (s.nuevaClave && !cuenta->nueva)) {
        cuenta->clave = nuevaContrasenaDelCliente();
        cuenta->nueva = true;
    }
    // Reached for an account that is missing and also for an existing one whose password is being
    // replaced.
    crearCuentaDelCliente(administrador, cuenta->usuario, cuenta->clave);
}

// `duena` must be connected with the power to grant on that base. The engine's error is rethrown
// here so the message can name which of the five databases refused.
void conceder(kadmo::Connection& duena, const QString& usuario, const QString& base)
{
    try {
        concederDerechosDelCliente(duena, usuario);
    } catch (const kadmo::DbError& e) {
        throw ErrorDeServidor(
            QStringLiteral("No se pudieron dar a la cuenta %1 sus derechos en %2. La estación no cambió.")
                .arg(usuario, base),
            e.message());
    }
}

// What the client does first on each of the server's databases, as the account.
void probarCuenta(const QString& base, const CuentaDeLaEstacion& cuenta, const QString& tabla)
{
    // Logs in with the account's own name and password and not the administrator's, so a missing
    // grant is found here, before the workstation depends on it.
    Conexion c = conexion(QStringLiteral("cliente"), base, cuenta.usuario, cuenta.clave);
    try {
        QSqlQuery q(c->database());
        if (!q.exec(QStringLiteral("select count(*) from ") + tabla))
            throw kadmo::DbError::fromDriver(q.lastError().text());
    } catch (const kadmo::DbError& e) {
        throw ErrorDeServidor(
            QStringLiteral("La cuenta %1 no pudo leer %2. La estación no cambió.").arg(cuenta.usuario, base),
            e.message());
    }
}

// The rows and the account change together: the rows are committed only once the account is
// saved, and the account is put back when the rows cannot be.
void apuntarLaEstacion(const Servidor& s, const CuentaDeLaEstacion& cuenta, const ConexionConfig& antes)
{
    // Opened with the account the workstation had until now: the new one is not saved yet, and
    // changing these rows is set-up work.
    Conexion local = conexion(QStringLiteral("local"), localDatabase(), QStringLiteral("SYSDBA"), antes.password);
    try {
        local->startTransaction();
        for (const auto& [base, ruta] :
             {std::pair{QStringLiteral("Odontologia"), s.clinica}, std::pair{QStringLiteral("Finanzas"), s.finanzas}}) {
            QSqlQuery q(local->database());
            if (!q.prepare(QStringLiteral("update firebird set ruta = ? where base = ?")))
                throw kadmo::DbError::fromDriver(q.lastError().text());
            q.addBindValue(ruta);
            q.addBindValue(base);
            if (!q.exec())
                throw kadmo::DbError::fromDriver(q.lastError().text());
            // An update that matches no row succeeds in SQL, so the count is checked; otherwise
            // the workstation would keep opening its old path with no error.
            if (q.numRowsAffected() != 1)
                throw kadmo::DbError(QStringLiteral("La base local no tiene la fila de conexión %1.").arg(base));
        }
    } catch (const kadmo::DbError& e) {
        // Closed without a commit, so a first row already updated does not stay pointing at the
        // server while the second still has the old path.
        local->close();
        throw ErrorDeServidor(
            QStringLiteral("No se pudieron cambiar las filas de conexión de la base local. La estación no cambió."),
            e.message());
    }
    // Starts from the old settings so that whatever else they hold is kept; only the user and the
    // password change.
    ConexionConfig nueva = antes;
    nueva.usuario = cuenta.usuario;
    nueva.password = cuenta.clave;
    try {
        // Saved while the row changes are still pending. If the rows were committed first and this
        // failed, the workstation would look for the server's databases with its old account.
        nueva.save();
    } catch (const std::exception& e) {
        local->close();
        throw ErrorDeServidor(
            QStringLiteral("No se pudo guardar la cuenta de la estación en %1. La estación no cambió.")
                .arg(ConexionConfig::fileName()),
            QString::fromUtf8(e.what()));
    }
    try {
        local->commit();
    } catch (const kadmo::DbError& e) {
        // The new account is already on disk by now, so the old one is written back to match the
        // rows, which still hold the old paths.
        antes.save();
        throw ErrorDeServidor(
            QStringLiteral("No se pudieron cambiar las filas de conexión de la base local. La estación no cambió."),
            e.message());
    }
}

} // namespace

// Each connection is closed before the next is opened, and nothing is written on the server or the
// workstation, so it can be repeated after a wrong answer.
void probarAdministrador(const Servidor& s)
{
    comprobarRutas(s);
    for (const QString& ruta : {s.clinica, s.finanzas})
        entrarComoAdministrador(s, ruta, QStringLiteral("admin-prueba"))->close();
}

CuentaDeLaEstacion usarServidor(const Servidor& s)
{
    // An interrupted installation is refused too, since its databases may be present but
    // incomplete.
    if (!exists() || interrupted())
        throw ErrorDeServidor(QStringLiteral("No hay una instalación terminada en %1 (la carpeta de KADMO_ROOT, o "
                                             "~/.local/share/kadmo sin ella): créela primero con kadmo-instalar.")
                                  .arg(kadmo::Paths::root()));
    comprobarRutas(s);

    // The name is put in capitals to match how the server stores it: "caja1" becomes "CAJA1", the
    // form cuentaExiste looks for. `nueva` starts false and turns true only if a password is
    // generated.
    CuentaDeLaEstacion cuenta{
        s.usuario.isEmpty() ? usuarioDelCliente() : s.usuario.toUpper(), s.claveCliente, false, {}};
    // Read before anything changes: its password opens the local databases below, and
    // apuntarLaEstacion restores it if the commit fails.
    const ConexionConfig antes = ConexionConfig::load();
    QString identidad;
    try {
        // Both administrator connections stay open until the end of this block because the grants
        // need them, after the account has been settled on every server involved.
        Conexion clinica = entrarComoAdministrador(s, s.clinica, QStringLiteral("admin-clinica"));
        // Only read at this point; it is applied last, once the workstation really points at the
        // server.
        identidad = leerIdentidad(*clinica);
        cuentaEnElServidor(*clinica, s, s.clinica, &cuenta);
        Conexion finanzas = entrarComoAdministrador(s, s.finanzas, QStringLiteral("admin-finanzas"));
        // Users belong to a server: a finance database on another one needs the account there too.
        if (servidorDe(s.finanzas) != servidorDe(s.clinica))
            cuentaEnElServidor(*finanzas, s, s.finanzas, &cuenta);
        conceder(*clinica, cuenta.usuario, s.clinica);
        conceder(*finanzas, cuenta.usuario, s.finanzas);
    } catch (const kadmo::DbError& e) {
        throw ErrorDeServidor(QStringLiteral("No se pudo preparar la cuenta %1 en el servidor. La estación no cambió.")
                                  .arg(cuenta.usuario),
                              e.message());
    }
    // The databases the workstation keeps opening on its own disk are embedded: the engine
    // takes the name without a password there, and applies its rights. (Its own copies of the
    // clinic and finance databases are no longer opened.)
    for (const QString& f : {localDatabase(), registryDatabase(), previousDatabase()}) {
        Conexion duena = conexion(QStringLiteral("local"), f, QStringLiteral("SYSDBA"), antes.password);
        conceder(*duena, cuenta.usuario, f);
    }
    // One table from each base is read as the account before the switch, so a bad login or a
    // missing right ends here with the connection rows and the saved account untouched.
    probarCuenta(s.clinica, cuenta, QStringLiteral("datoscaja"));
    probarCuenta(s.finanzas, cuenta, QStringLiteral("recibopago"));
    // The turning point: earlier failures can say the workstation did not change, while later ones
    // have to say it already works with the server.
    apuntarLaEstacion(s, cuenta, antes);
    // The receipts, the reports and the login name the clinic of the server, not the one this
    // workstation was made with.
    if (!identidad.isEmpty()) {
        try {
            cuenta.clinica = aplicarIdentidad(identidad);
        } catch (const std::exception& e) {
            throw ErrorDeServidor(
                QStringLiteral("La estación ya trabaja con el servidor, pero no se pudieron escribir los datos de la "
                               "clínica en %1: corríjalo y vuelva a correr el instalador con --servidor.")
                    .arg(kadmo::Paths::settingsFile()),
                QString::fromUtf8(e.what()));
        }
    }
    return cuenta;
}

BasesParaElServidor prepararServidor(const QString& carpeta, bool demostracion,
                                     const std::function<void(const QString&)>& avance)
{
    const QString raiz = kadmo::Paths::root();
    if (!exists() || interrupted())
        throw ErrorDeServidor(
            QStringLiteral("No hay una instalación terminada en %1: no hay bases que llevar al servidor. Si la clínica "
                           "se hizo con primera-vez.sh, está en ~/.local/share/kadmo-nueva: nómbrela con "
                           "KADMO_ROOT=~/.local/share/kadmo-nueva antes de la orden.")
                .arg(raiz));
    const QString nombre
        = kadmo::IniFile(kadmo::Paths::settingsFile()).readString(QStringLiteral("Cliente"), QStringLiteral("nombre"));
    // The demonstration is recognised by the name in the settings file, and this is tested before
    // the folder is created, so a refusal leaves nothing behind.
    if (nombre == nombreDeLaDemostracion() && !demostracion)
        throw ErrorDeServidor(
            QStringLiteral("La instalación en %1 es la de demostración («%2»): no se lleva al servidor. Nombre la "
                           "carpeta de la clínica con KADMO_ROOT (primera-vez.sh la hace en "
                           "~/.local/share/kadmo-nueva), o agregue --demo si de verdad quiere servir la demostración. "
                           "No se copió nada.")
                .arg(raiz, nombre));
    const QString destino = QDir(carpeta).absolutePath();
    if (!QDir().mkpath(destino))
        throw ErrorDeServidor(QStringLiteral("No se pudo crear la carpeta %1.").arg(destino));
    const ConexionConfig config = ConexionConfig::load();
    BasesParaElServidor bases;
    // Pairs each source with the field of `bases` that receives its copy's path, so the loops
    // below fill the result as they work.
    const struct {
        QString origen;
        QString* copia;
    } archivos[] = {{clinicDatabase(), &bases.clinica}, {financeDatabase(), &bases.finanzas}};
    // Both targets are checked before either file is copied. Besides protecting existing files,
    // this is what lets quitarCopias delete both paths: neither existed before this call. Copying
    // inside this loop would break that.
    for (const auto& a : archivos) {
        *a.copia = destino + QLatin1Char('/') + QFileInfo(a.origen).fileName();
        if (QFileInfo::exists(*a.copia))
            throw ErrorDeServidor(
                QStringLiteral("%1 ya existe: no se sobrescribe. Elija una carpeta vacía o quite ese archivo.")
                    .arg(*a.copia));
    }
    // Both sources are tried before the first copy, so a base in use stops the work while the
    // folder has no new file.
    for (const auto& a : archivos) {
        // Opened and closed first: a program of this workstation that holds the file makes the
        // engine refuse it, and a file copied while another engine writes it would be torn.
        try {
            Conexion prueba = conexion(QStringLiteral("prueba-copia"), a.origen, config.usuario, config.password);
            prueba->open();
            prueba->close();
        } catch (const kadmo::DbError& e) {
            throw ErrorDeServidor(
                e.openFailure() == kadmo::DbError::OpenFailure::InUse
                    ? QStringLiteral("%1 está abierta en otro programa de esta estación: cierre el cliente y los "
                                     "demás programas de KADMO y vuelva a intentarlo. No se copió nada.")
                          .arg(a.origen)
                    : QStringLiteral("No se pudo abrir %1. No se copió nada.").arg(a.origen),
                e.message());
        }
    }
    // The callback is optional, and calling an empty std::function would throw.
    if (avance)
        avance(QStringLiteral("Se copian las bases de la clínica «%1» de la instalación en %2 a %3…")
                   .arg(nombre.isEmpty() ? QStringLiteral("(sin nombre: configúrela antes con startup)") : nombre, raiz,
                        destino));
    // Also works after a partial copy: removing a file that is not there merely returns false,
    // which is ignored here.
    const auto quitarCopias = [&] {
        for (const auto& a : archivos)
            QFile::remove(*a.copia);
    };
    for (const auto& a : archivos) {
        if (!QFile::copy(a.origen, *a.copia)) {
            quitarCopias();
            throw ErrorDeServidor(
                QStringLiteral("No se pudo copiar %1 a %2 (¿espacio en disco, permisos?). No quedó ninguna copia.")
                    .arg(a.origen, *a.copia));
        }
    }
    try {
        Conexion copia = conexion(QStringLiteral("copia-clinica"), bases.clinica, config.usuario, config.password);
        // The identity is written into the copy, so the workstation's own clinic database stays as
        // it was.
        grabarIdentidad(*copia, identidadDeLaEstacion());
        // The name is reported only if an identity can be read back from the copy; otherwise it
        // stays empty, as the workstations that join would find none to take.
        bases.nombre = leerIdentidad(*copia).isEmpty()
                           ? QString()
                           : kadmo::IniFile(kadmo::Paths::settingsFile())
                                 .readString(QStringLiteral("Cliente"), QStringLiteral("nombre"));
        // Closed before returning, so the caller does not move a file the engine still holds.
        copia->close();
    } catch (const kadmo::DbError& e) {
        // `copia` was destroyed when the exception left the try block, so its connection object is
        // gone before the files are removed.
        quitarCopias();
        throw ErrorDeServidor(QStringLiteral("No se pudieron guardar los datos de la clínica en la copia de su base. "
                                             "No quedó ninguna copia."),
                              e.message());
    }
    return bases;
}

} // namespace Installation
