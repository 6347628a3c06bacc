/*
 * Sets up, upgrades or joins to a server the databases of one installation root, one command per
 * run. main first takes a snapshot of the root, then prepares the run folder and the embedded
 * engine, and picks the command from the arguments. The snapshot passes on to the server join,
 * whose failure path compares it with the disk to delete only what the run added. Commands write
 * progress and results to one shared text stream and signal failure mostly by exceptions, which
 * main turns into messages and exit code 1; wrong arguments give 2.
 */
#include "client/install/esquema.h"
#include "client/install/installation.h"
#include "client/install/servidor.h"
#include "platform/app/carpetaejecucion.h"
#include "platform/data/dberror.h"
#include "platform/data/motorembebido.h"
#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <iostream>
#include <string>
#include <termios.h>
#include <tuple>
#include <unistd.h>

namespace {

// Printed to standard error together with exit code 2 when the arguments fit no command. The text
// is kept by hand, so an option added to main or to usarServidor has to be described here too.
const char* const kUso
    = "uso: kadmo-instalar                        crea la instalación de demostración si no hay una\n"
      "     kadmo-instalar --nueva                crea una instalación sin datos de clínica (una clínica\n"
      "                                           nueva: la configuran el programa startup y el primer\n"
      "                                           ingreso), si no hay una\n"
      "     kadmo-instalar --preparar-servidor CARPETA [--demo]\n"
      "                    copia las bases de la clínica y de finanzas de esta instalación a CARPETA, con\n"
      "                    los datos de la clínica (nombres, ciudad) que tomarán las estaciones, y dice\n"
      "                    cómo servirlas desde el servidor Firebird; la clínica de demostración, sólo\n"
      "                    con --demo\n"
      "     kadmo-instalar --servidor --clinica SERVIDOR/PUERTO:BASE --finanzas SERVIDOR/PUERTO:BASE\n"
      "                    [--administrador NOMBRE] [--cuenta NOMBRE] [--nueva-clave]\n"
      "                    pone esta estación a trabajar con las bases de un servidor con la cuenta propia\n"
      "                    del cliente (crea antes una instalación sin datos de clínica si no hay una) y\n"
      "                    toma de la base del servidor los datos de la clínica; lee de la entrada la\n"
      "                    contraseña del administrador del servidor y, si la cuenta ya existe en él, la\n"
      "                    de la cuenta.\n"
      "     kadmo-instalar --mejorar              lleva las bases de clínica y de finanzas de la instalación\n"
      "                                           al esquema de esta versión (db/upgrade)\n"
      "     kadmo-instalar --sql-ini              escribe el sql.ini del actualizador para esta versión\n"
      "La instalación es la carpeta de KADMO_ROOT, o ~/.local/share/kadmo sin ella (la de demostración;\n"
      "primera-vez.sh hace la clínica nueva en ~/.local/share/kadmo-nueva).\n";

// A password from the standard input, not echoed when it is a terminal.
QString leerClave(const char* pregunta)
{
    // Decides both the prompt and the echo handling. With piped input neither happens and the line
    // is simply read, so scripts can feed the passwords one per line.
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::cerr << pregunta << std::flush;
        tcgetattr(STDIN_FILENO, &antes);
        // Works on a copy so that the saved settings stay intact for the restore after the read;
        // clearing only ECHO leaves line editing as it was.
        termios sinEco = antes;
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sinEco);
    }
    std::string linea;
    // At end of input the string stays empty, so the caller gets an empty password and no error
    // from here.
    std::getline(std::cin, linea);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        // The user's Enter was not echoed, so the cursor is still on the prompt's line; this moves
        // later output to a new one.
        std::cerr << "\n";
    }
    // Blanks at both ends are dropped, as is a carriage return left by piped text: " abc\r" comes
    // back as "abc".
    return QString::fromStdString(linea).trimmed();
}

// A line for each database as it is begun: the installation takes several seconds.
Installation::Options conAvance(Installation::Options options, QTextStream& out)
{
    // The callback holds a reference to the stream, so the returned options must not be used after
    // the stream is gone. Each line is flushed, since otherwise it would sit in the buffer until
    // the long step it announces was over.
    options.avance = [&out](const QString& linea) {
        out << linea << "\n";
        out.flush();
    };
    return options;
}

// Creates either the demonstration or, with `nueva`, an installation without clinic data. A
// finished installation is left untouched and counts as success, whichever kind was asked for:
// --nueva over an existing demonstration changes nothing and returns 0.
int crearDemostracion(QTextStream& out, bool nueva)
{
    const QString root = kadmo::Paths::root();
    // Tested before exists() so that a half-made installation is discarded and created again, not
    // reported as one ready for use. This branch falls through to the creation below.
    if (Installation::interrupted()) {
        out << "La instalación en " << root
            << " quedó incompleta (se interrumpió su creación o faltó espacio en disco): se crea de nuevo.\n";
        out.flush();
        Installation::discardInterrupted();
    } else if (Installation::exists()) {
        out << "Instalación existente en " << root << ": se usa tal como está.\n";
        return 0;
    }
    if (nueva) {
        Installation::Options options;
        options.demo = false;
        options.producto = true;
        Installation::create(conAvance(options, out));
        out << "Instalación nueva creada en " << root
            << ", sin datos de clínica: configure el equipo con el programa startup.\n"
            << "Trae del producto las áreas de venta, las clases de paciente, las formas de pago, las unidades, las "
               "cuentas de finanzas y un tipo de cambio de 17.50 (cámbielo en el catálogo de tipo de cambio); la "
               "lista de precios está vacía.\n";
        return 0;
    }
    // The returned list is the one chance to show the passwords in clear, so it is printed in full
    // before returning. Names are padded to 8 columns; a longer name is not cut and only shifts
    // its row.
    const QList<Installation::Usuario> users = Installation::create(conAvance({}, out));
    out << "Instalación de demostración creada en " << root << ".\n"
        << "Anote estas contraseñas; no se volverán a mostrar:\n";
    for (const Installation::Usuario& u : users)
        out << "  " << u.usuario.leftJustified(8) << "  " << u.password << "   (" << u.nombre << ")\n";
    return 0;
}

// The folder of --preparar-servidor, then the steps on the server, as its administrator follows
// them: the files, their owner, the names the workstations give, the password, the service.
int prepararServidor(const QString& carpeta, bool demostracion, QTextStream& out)
{
    const Installation::BasesParaElServidor b
        = Installation::prepararServidor(carpeta, demostracion, [&out](const QString& linea) {
              out << linea << "\n";
              out.flush();
          });
    // These paths are only text for the instructions; nothing is written to them on this machine.
    // The aliases of step 3, `odontologia` and `finanzas`, must stay the same as those in the
    // workstation command printed at the end, because that is how the server finds each file.
    const QString datos = QStringLiteral("/var/lib/firebird/3.0/data/kadmo");
    const QString conf = QStringLiteral("/etc/firebird/3.0/firebird.conf");
    out << "Copiadas, con los datos de la clínica «" << b.nombre << "»:\n  " << b.clinica << "\n  " << b.finanzas
        << "\n\nLleve los dos archivos al servidor (por ejemplo: scp " << b.clinica << " " << b.finanzas
        << " root@SERVIDOR:/root/).\n"
        << "En el servidor (Debian, paquete firebird3.0-server), como root:\n"
        << "  1. mkdir -p " << datos << " y copie ahí los dos archivos.\n"
        << "  2. chown firebird:firebird " << datos << " " << datos << "/*.GDB; chmod 660 " << datos << "/*.GDB\n"
        << "  3. Agregue a /etc/firebird/3.0/databases.conf:\n"
        << "       odontologia = " << datos << "/BD_ODONTOLOGIA.GDB\n"
        << "       finanzas = " << datos << "/BD_FINANZAS.GDB\n"
        << "  4. Debian deja el servidor escuchando sólo a su propia máquina (RemoteBindAddress = localhost en " << conf
        << "): para que lo alcancen las estaciones, comente esa línea:\n"
        << "       sed -i 's/^RemoteBindAddress/#RemoteBindAddress/' " << conf << "\n"
        << "  5. La contraseña de SYSDBA está en /etc/firebird/3.0/SYSDBA.password.\n"
        << "  6. service firebird3.0 restart (o systemctl restart firebird3.0); el puerto es el 3050.\n"
        << "     ss -ltn | grep 3050 debe mostrar 0.0.0.0:3050 (o *:3050), no 127.0.0.1:3050.\n"
        << "Luego, en cada estación:\n"
        << "  kadmo-instalar --servidor --clinica SERVIDOR/3050:odontologia --finanzas SERVIDOR/3050:finanzas\n";
    return 0;
}

// What the root held when the installer started, before the engine's lock folder was made in it.
struct RaizAlEmpezar {
    // Chooses the kind of clean-up: when false the whole root may be deleted, when true only the
    // entries missing from the set below.
    bool existia = false;
    QSet<QString> entradas;
};

// Lists the root recursively, hidden and system entries included. Paths are kept as the iterator
// builds them from `raiz`, so a later listing must start from the same string to be comparable. A
// root that does not exist gives an empty set.
RaizAlEmpezar loQueHay(const QString& raiz)
{
    RaizAlEmpezar r;
    r.existia = QFileInfo::exists(raiz);
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        r.entradas.insert(it.next());
    return r;
}

// What an installer that made an installation for a workstation leaves when the join fails:
// nothing of its own. A lock folder that was there is the other programs' too: it stays whole.
void quitarLoCreado(const QString& raiz, const RaizAlEmpezar& antes)
{
    // With no root at the start, everything under it came after the snapshot, so the tree goes in
    // one step.
    if (!antes.existia) {
        QDir(raiz).removeRecursively();
        return;
    }
    const QString bloqueos = kadmo::carpetaDeBloqueos(raiz);
    // When the lock folder was already there, entries that appeared inside it since may belong to
    // other running programs and are spared. The slash added to the prefix in the test below keeps
    // a sibling whose name merely begins the same from being spared too.
    const bool bloqueosAjenos = antes.entradas.contains(bloqueos);
    QStringList nuevos;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!antes.entradas.contains(f) && !(bloqueosAjenos && f.startsWith(bloqueos + QLatin1Char('/'))))
            nuevos << f;
    }
    // The deepest first: a folder is empty by the time its turn comes.
    std::sort(nuevos.begin(), nuevos.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // A path inside a folder is always longer than the folder's own, so sorting by length is
    // enough: "/r/a/b" (6 characters) goes before "/r/a" (4). rmdir removes only empty folders, so
    // one that still holds a spared entry stays.
    for (const QString& f : nuevos) {
        const QFileInfo info(f);
        // isDir() follows links, so a link to a folder would pass as a folder; the second test
        // sends it to QFile::remove, which deletes the link and leaves its target alone.
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(f);
        else
            QFile::remove(f);
    }
}

// Returns 2 for bad arguments before any password is read or anything is created. Later failures
// leave as exceptions, after the clean-up, and main reports them.
int usarServidor(const QStringList& args, const RaizAlEmpezar& alEmpezar, QTextStream& out)
{
    Installation::Servidor s;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // An option that needs a value matches only when another argument follows, and ++i then
        // consumes that value. A final "--cuenta" with nothing after it therefore ends in the
        // invalid-option branch.
        const bool conValor = i + 1 < args.size();
        if (a == QLatin1String("--servidor"))
            continue;
        if (a == QLatin1String("--nueva-clave"))
            s.nuevaClave = true;
        else if (a == QLatin1String("--clinica") && conValor)
            s.clinica = args.at(++i);
        else if (a == QLatin1String("--finanzas") && conValor)
            s.finanzas = args.at(++i);
        else if (a == QLatin1String("--administrador") && conValor)
            s.administrador = args.at(++i);
        else if (a == QLatin1String("--cuenta") && conValor)
            s.usuario = args.at(++i);
        else {
            std::cerr << "Opción no válida: " << a.toStdString() << "\n" << kUso;
            return 2;
        }
    }
    // Only the two databases are required; the administrator and the account keep the defaults of
    // Servidor when not given.
    if (s.clinica.isEmpty() || s.finanzas.isEmpty()) {
        std::cerr << "Falta la base de la clínica o la de finanzas.\n" << kUso;
        return 2;
    }
    // On piped input the order is fixed: the administrator's password on the first line, the
    // account's on the second. With --nueva-clave the second line is not read.
    s.claveAdministrador = leerClave("Contraseña del administrador del servidor: ");
    // Asked for only when the account is there already; read now so a pipe can give both.
    if (!s.nuevaClave && !isatty(STDIN_FILENO))
        s.claveCliente = leerClave("");
    // A workstation that joins a server needs no clinic of its own: its local databases suffice.
    // They are made only once the server has let its administrator in, and go again when the
    // join fails: the workstation is left as it was, without an installation.
    const QString raiz = kadmo::Paths::root();
    // Fixed before anything is made, because exists() changes its answer once the creation below
    // succeeds. The catch block relies on this value to know whether the installation is this
    // run's to remove; one that was already finished is never touched there.
    const bool crear = !Installation::exists() || Installation::interrupted();
    Installation::CuentaDeLaEstacion cuenta;
    try {
        if (crear) {
            Installation::probarAdministrador(s);
            Installation::discardInterrupted();
            Installation::Options options;
            options.demo = false;
            options.producto = true;
            Installation::create(conAvance(options, out));
            out << "Instalación nueva creada en " << raiz << " para trabajar con el servidor.\n";
            out.flush();
        }
        try {
            cuenta = Installation::usarServidor(s);
        } catch (const Installation::ErrorDeServidor& e) {
            // At a terminal the account's password is asked for once and the join repeated. A
            // second failure, or any failure with piped input, goes on to the outer handler.
            if (e.faltaClaveCliente && isatty(STDIN_FILENO)) {
                s.claveCliente = leerClave("Contraseña de la cuenta del cliente en el servidor: ");
                cuenta = Installation::usarServidor(s);
            } else {
                throw;
            }
        }
    } catch (...) {
        if (crear) {
            // Read before the removal, which would make it false. It keeps the message from
            // announcing a removal when the failure came before the installation was made, for
            // instance when the administrator was refused.
            const bool habiaCreado = Installation::exists();
            quitarLoCreado(raiz, alEmpezar);
            if (habiaCreado) {
                out << "Se quitó la instalación que se había creado en " << raiz << ".\n";
                out.flush();
            }
        }
        throw;
    }
    out << "Esta estación trabaja ahora con el servidor: clínica " << s.clinica << ", finanzas " << s.finanzas
        << ", con la cuenta " << cuenta.usuario << ".\n";
    if (!cuenta.clinica.isEmpty())
        out << "Tomó de la base del servidor los datos de la clínica «" << cuenta.clinica
            << "»: sus recibos y reportes la nombran.\n";
    else
        out << "La base del servidor no guarda los datos de la clínica (no se preparó con --preparar-servidor): "
               "escriba el nombre de la clínica y su ciudad con el programa startup o en el Panel de Control.\n";
    // Only a newly made account has its password shown; with an account that existed already the
    // user has just supplied it.
    if (cuenta.nueva)
        out << "Anote la contraseña de la cuenta " << cuenta.usuario << ": " << cuenta.clave
            << "\nLas demás estaciones de este servidor la piden al configurarse; no se volverá a mostrar.\n";
    return 0;
}

// Takes the clinic database first and the finance one second, and stops at the first failure, so
// finance is not attempted when clinic fails. It never creates an installation: without a finished
// one it returns 1.
int mejorar(QTextStream& out)
{
    if (!Installation::exists() || Installation::interrupted()) {
        QTextStream(stderr) << "No hay una instalación terminada en " << kadmo::Paths::root()
                            << ": no hay bases que llevar al esquema de esta versión (nombre su carpeta con "
                               "KADMO_ROOT).\n";
        return 1;
    }
    for (const auto& [base, archivo, nombre] :
         {std::tuple{QStringLiteral("clinic"), Installation::clinicDatabase(), "clínica"},
          std::tuple{QStringLiteral("finance"), Installation::financeDatabase(), "finanzas"}}) {
        QList<int> hechas;
        try {
            // Gives the schema steps applied in this run. An empty list means the database was
            // already current; otherwise the last element is the schema reported, so {3, 4} prints
            // "llevada al esquema 4".
            hechas = Installation::mejorarEsquema(archivo, base);
        } catch (const std::exception& e) {
            // The two streams are buffered separately; flushing this one first keeps the result of
            // the earlier database ahead of the error.
            out.flush();
            QTextStream(stderr) << "No se pudo llevar la base de " << nombre << " (" << archivo
                                << ") al esquema de esta versión; lo ya aplicado queda anotado y la próxima vez "
                                   "se sigue desde ahí.\nDetalle: "
                                << QString::fromUtf8(e.what()) << "\n";
            return 1;
        }
        out << "Base de " << nombre << " (" << archivo << "): "
            << (hechas.isEmpty() ? QStringLiteral("ya tenía el esquema %1").arg(Installation::versionActual(base))
                                 : QStringLiteral("llevada al esquema %1").arg(hechas.last()))
            << ".\n";
    }
    return 0;
}

} // namespace

// Creates the default installation when the root has none, and says the demo users'
// passwords once: they are kept only as hashes. With --servidor, sets a workstation up to
// work with a server's databases.
int main(int argc, char** argv)
{
    // Before the engine's lock folder is made in it: a workstation's failed join takes away what
    // it made there, and a command that found no installation leaves no folder behind.
    const RaizAlEmpezar alEmpezar = loQueHay(kadmo::Paths::root());
    // Cleans up on every return from main, whichever command ran. It removes the root only if it
    // was absent at the start and still holds no installation, as after --sql-ini on a fresh
    // machine. The snapshot it refers to is declared earlier and so outlives it.
    struct SinCarpetaSuelta {
        const RaizAlEmpezar& alEmpezar;
        ~SinCarpetaSuelta()
        {
            if (!alEmpezar.existia && !Installation::exists())
                QDir(kadmo::Paths::root()).removeRecursively();
        }
    } sinCarpetaSuelta{alEmpezar};
    kadmo::prepararCarpetaDeEjecucion();
    // A problem here is only printed and the run goes on; a command that needs the engine then
    // fails with its own error.
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::cerr << problema.toStdString() << "\n";
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. The offscreen default lets the installer run without a display; a value already in
    // the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    try {
        // Looked for anywhere in the arguments, since its options may come in any order and
        // usarServidor checks them itself. The commands below are matched by exact position and
        // count.
        if (args.contains(QStringLiteral("--servidor")))
            return usarServidor(args, alEmpezar, out);
        if (args.size() >= 3 && args.at(1) == QLatin1String("--preparar-servidor")
            && (args.size() == 3 || (args.size() == 4 && args.at(3) == QLatin1String("--demo"))))
            return prepararServidor(args.at(2), args.size() == 4, out);
        if (args.size() == 2 && args.at(1) == QLatin1String("--sql-ini")) {
            out << Installation::sentenciasDelActualizador();
            return 0;
        }
        if (args.size() == 2 && args.at(1) == QLatin1String("--mejorar"))
            return mejorar(out);
        const bool nueva = args.size() == 2 && args.at(1) == QLatin1String("--nueva");
        // Whatever matched no command above is rejected here, so the creation is reached only with
        // no arguments or with --nueva alone.
        if (args.size() > 1 && !nueva) {
            std::cerr << kUso;
            return 2;
        }
        return crearDemostracion(out, nueva);
    } catch (const Installation::ErrorDeServidor& e) {
        std::cerr << e.what() << "\n";
        if (!e.detalles.isEmpty())
            std::cerr << "Detalle: " << e.detalles.toStdString() << "\n";
        return 1;
    } catch (const std::exception& e) {
        const QString detalle = QString::fromUtf8(e.what());
        const auto* db = dynamic_cast<const kadmo::DbError*>(&e);
        // A database error answers for itself whether the disk was full; for other exceptions the
        // message text is examined. The answer only chooses the wording, and the exit code is 1
        // either way.
        const bool lleno = db ? db->diskFull() : kadmo::DbError::saysDiskFull(detalle);
        QTextStream err(stderr);
        err << "No se pudo crear la instalación en " << kadmo::Paths::root() << ": "
            << (lleno ? "falta espacio en disco" : "falló la creación de sus bases de datos")
            << ". Se quitó lo que se había creado; cuando se corrija, vuelva a correr el instalador y se creará "
               "completa.\nDetalle: "
            << detalle << "\n";
        return 1;
    }
}
