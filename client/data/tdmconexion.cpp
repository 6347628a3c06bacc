/*
 * Builds the client's connections, opens those the configured engine needs and checks mandatory
 * input fields. DataModuleCreate() opens the local database first, because on Firebird its rows
 * give the paths of the clinic and finance databases. When an open fails, m_abriendo still points
 * at the connection concerned, and causaDeLaFalla() turns it and the error into a readable line.
 * DataModuleDestroy() reads the engine again to choose what to close.
 */
#include "client/data/tdmconexion.h"

#include "client/data/conexionconfig.h"
#include "client/data/tdmlocal.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QLineEdit>

TDMConexion* DMConexion = nullptr;

const QString TDMConexion::ErrorConexion
    = QStringLiteral("Error en conexión, algún servicio no está disponible, inténtelo más tarde.");

namespace {
const QString kFirebird = QStringLiteral("Firebird");
const QString kInformix = QStringLiteral("Informix");
} // namespace

// Members are initialised in the order the class declares them, so FBOdonto exists before
// FDTransaction1 takes it. firebird() and informix() run before m_settings and m_local are set and
// must not use either; they need only the QObject base, as parent of the connections.
TDMConexion::TDMConexion(std::function<const kadmo::IniFile*()> settings, TDMLocal* local, QObject* parent)
    : QObject(parent),
      FBLocal(firebird(QStringLiteral("FBLocal"), QStringLiteral("C:\\KADMO\\DataBase\\BD_LOCAL.GDB"))),
      FBOdonto(firebird(QStringLiteral("FBOdonto"), QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"))),
      FBFinanzas(firebird(QStringLiteral("FBFinanzas"), QStringLiteral("C:\\KADMO\\DataBase\\BD_FINANZAS.GDB"))),
      FBEscolares(firebird(QStringLiteral("FBEscolares"), QStringLiteral("C:\\KADMO\\DataBase\\BD_ESCOLARES.GDB"))),
      FBCtrclinicas(firebird(QStringLiteral("FBCtrclinicas"), QStringLiteral("C:\\KADMO\\DataBase\\BD_ANTERIOR.GDB"))),
      InfxOdonto(informix(QStringLiteral("InfxOdonto"))), InfxFinanzas(informix(QStringLiteral("InfxFinanzas"))),
      InfxEscolar(informix(QStringLiteral("InfxEscolar"))),
      InfxCtrClinicas(informix(QStringLiteral("InfxCtrClinicas"))), FDTransaction1(FBOdonto),
      m_settings(std::move(settings)), m_local(local)
{
    if (m_local)
        m_local->setDefinedConnection(FBLocal);
}

TDMConexion::~TDMConexion() = default;

// The account is loaded on each call, and the connection belongs to this object. The path is a
// starting value: applyLocalRows() overwrites it for the clinic and finance databases.
kadmo::Connection* TDMConexion::firebird(const QString& name, const QString& database)
{
    const ConexionConfig config = ConexionConfig::load();
    auto* c = new kadmo::Connection(name, kadmo::DriverKind::Firebird, this);
    c->setParams({QStringLiteral("Database=") + kadmo::Paths::resolve(database),
                  QStringLiteral("User_Name=") + config.usuario, QStringLiteral("Password=") + config.password,
                  QStringLiteral("DriverID=FB")});
    return c;
}

// Only the driver is known at this point; DataModuleCreate() adds the server just before opening.
kadmo::Connection* TDMConexion::informix(const QString& name)
{
    auto* c = new kadmo::Connection(name, kadmo::DriverKind::Informix, this);
    c->setParams({QStringLiteral("DriverID=Infx")});
    return c;
}

QString TDMConexion::engineValue() const
{
    const kadmo::IniFile* ini = m_settings ? m_settings() : nullptr;
    // Without settings the result matches neither engine name, so start-up opens just the local
    // connection.
    if (!ini)
        return {};
    return ini->readString(QStringLiteral("SQL"), QStringLiteral("cliente"), QString());
}

void TDMConexion::applyLocalRows()
{
    kadmo::Dataset* rows = m_local->Firebird1;
    // Reopened so that paths changed since the last read are used.
    rows->reopen();
    rows->first();
    while (!rows->eof()) {
        const QString base = rows->fieldByName(QStringLiteral("BASE")).asString();
        kadmo::Connection* target = nullptr;
        if (base == QLatin1String("Odontologia"))
            target = FBOdonto;
        else if (base == QLatin1String("Finanzas"))
            target = FBFinanzas;
        // Rows with another BASE are passed over. If two rows name the same base, both are opened
        // in turn and the last one stays.
        if (target) {
            // Closed before the path changes, so that the open below goes to the new database.
            target->close();
            target->setParam(QStringLiteral("Database"),
                             kadmo::Paths::resolve(rows->fieldByName(QStringLiteral("RUTA")).asString()));
            abrir(target);
        }
        rows->next();
    }
}

void TDMConexion::abrir(kadmo::Connection* c)
{
    // An exception from open() skips the reset below. That is how the catch in DataModuleCreate()
    // learns which connection failed, so the pointer must be set before the call.
    m_abriendo = c;
    c->open();
    m_abriendo = nullptr;
}

QString TDMConexion::causaDeLaFalla(const kadmo::Connection& connection, const kadmo::DbError& error)
{
    // By the connection's name, which the client's modules and the set-up program share.
    const QString n = connection.name().toLower();
    // Endings cover both engines: FBOdonto and InfxOdonto give the same text. The school database
    // needs contains(), because FBEscolares and InfxEscolar end differently. A name that fits no
    // test is reported as the previous system's database.
    const QString base = n == QLatin1String("fblocal")           ? QStringLiteral("la base local de este equipo")
                         : n.endsWith(QLatin1String("odonto"))   ? QStringLiteral("la base de la clínica")
                         : n.endsWith(QLatin1String("finanzas")) ? QStringLiteral("la base de finanzas")
                         : n.contains(QLatin1String("escolar"))  ? QStringLiteral("la base de control escolar")
                                                                 : QStringLiteral("la base del sistema anterior");
    QString donde = connection.param(QStringLiteral("Database"));
    // With both values the place reads server:path; with one of them, that one alone.
    if (const QString server = connection.param(QStringLiteral("Server")); !server.isEmpty())
        donde = donde.isEmpty() ? server : server + QLatin1Char(':') + donde;
    QString por;
    switch (error.openFailure()) {
    case kadmo::DbError::OpenFailure::FileMissing:
        por = QStringLiteral("no se encontró el archivo.");
        break;
    case kadmo::DbError::OpenFailure::InUse:
        por = QStringLiteral("otro programa la tiene abierta; si es KADMO, ya está abierto en este equipo: use ese o "
                             "ciérrelo antes de abrirlo otra vez.");
        break;
    case kadmo::DbError::OpenFailure::NoServer:
        por = QStringLiteral("el servidor no responde; revise que esté encendido, que su servicio de Firebird corra y "
                             "que este equipo lo alcance por la red.");
        break;
    case kadmo::DbError::OpenFailure::AccountRefused:
        por = QStringLiteral("la cuenta de Ini/conexion.ini fue rechazada; su usuario o su contraseña no son los del "
                             "servidor.");
        break;
    case kadmo::DbError::OpenFailure::NoPermission:
        // When USER is not set, the sentence reads "al usuario de este programa".
        por = QStringLiteral("el sistema no deja al usuario %1 abrir el archivo o la carpeta de bloqueos del motor; "
                             "la instalación debe ser de ese usuario.")
                  .arg(qEnvironmentVariable("USER", QStringLiteral("de este programa")));
        break;
    case kadmo::DbError::OpenFailure::Other:
        por = QStringLiteral("no se pudo abrir (los detalles dicen lo que respondió el motor).");
        break;
    }
    return QStringLiteral("No se pudo abrir %1 (%2): %3").arg(base, donde, por);
}

void TDMConexion::DataModuleCreate()
{
    const QString engine = engineValue();
    // Loaded outside the try block because both the catch and the final warning need its problem
    // text.
    const ConexionConfig cuenta = ConexionConfig::load();
    try {
        abrir(FBLocal);
        if (engine == kFirebird) {
            applyLocalRows();
        } else if (engine == kInformix) {
            // InfxCtrClinicas is not opened here. A failure ends the loop: if InfxFinanzas fails,
            // InfxOdonto stays open and InfxEscolar is not tried.
            for (kadmo::Connection* c : {InfxOdonto, InfxFinanzas, InfxEscolar}) {
                c->addParam(QStringLiteral("Server=") + cuenta.servidorInformix);
                c->addParam(QStringLiteral("ODBCAdvanced=Odontologia"));
                abrir(c);
            }
        }
    } catch (const kadmo::DbError& e) {
        // The user reads the one message with the database and the cause in Spanish, the
        // driver's words go to the log and the details; start-up goes on with what was opened
        // (the start-up check decides whether to end).
        QString texto = ErrorConexion;
        // The pointer is null when the error came from reading the local rows and not from opening
        // a connection; then the general text stands without a cause.
        if (m_abriendo)
            texto += QLatin1Char('\n') + causaDeLaFalla(*m_abriendo, e);
        if (!cuenta.problema.isEmpty())
            texto += QLatin1Char('\n') + cuenta.problema + QLatin1Char('.');
        m_abriendo = nullptr;
        kadmo::Messages::failure(texto, e.message());
        // The account problem is already in this box, so leaving here avoids a second one.
        return;
    }
    // Every database opened, but not with the installation's account: nobody should take
    // the factory's for it.
    if (!cuenta.problema.isEmpty())
        kadmo::Messages::warning(cuenta.problema
                                 + QStringLiteral(". Vuelva a escribirlo (sección [Firebird], claves usuario y "
                                                  "password) o configure otra vez el equipo con kadmo-instalar."));
}

void TDMConexion::DataModuleDestroy()
{
    const QString engine = engineValue();
    if (engine == kFirebird) {
        // FBEscolares and FBCtrclinicas are not opened by DataModuleCreate(), but are closed here
        // too in case they were opened later.
        for (kadmo::Connection* c : {FBOdonto, FBFinanzas, FBEscolares, FBCtrclinicas, FBLocal})
            c->close();
    } else if (engine == kInformix) {
        for (kadmo::Connection* c : {InfxOdonto, InfxFinanzas, InfxEscolar})
            c->close();
    }
}

// ---------------------------------------------------------------- mandatory fields

const QString TDMConexion::MascaraTelefonoVacia = QStringLiteral("(   )   -    ");

namespace {

void campoObligatorio(QLineEdit* edit, const QString& campo)
{
    kadmo::Messages::information(QStringLiteral("Campo ") + campo + QStringLiteral(" Obligatorio."));
    // Focus is requested after the box, so the field is the last to ask for it.
    edit->setFocus();
}

} // namespace

QString TDMConexion::textoConMascara(const QLineEdit* edit)
{
    if (edit->inputMask().isEmpty())
        return edit->text();
    // displayText() keeps the literals and shows each empty position as the mask's
    // blank character (after the last ';', a blank when none is given).
    const QString mask = edit->inputMask();
    // With the mask "(999)999-9999;_" the separator is at 13 and the blank is "_". An untouched
    // edit shows "(___)___-____", which becomes "(   )   -    " and equals MascaraTelefonoVacia.
    // With 55 typed it becomes "(55 )   -    " and differs.
    const int sep = int(mask.lastIndexOf(QLatin1Char(';')));
    const QChar blank = sep >= 0 && sep + 1 < mask.size() ? mask.at(sep + 1) : QLatin1Char(' ');
    QString text = edit->displayText();
    if (blank != QLatin1Char(' '))
        text.replace(blank, QLatin1Char(' '));
    return text;
}

void TDMConexion::Obligatorio(QLineEdit* ObjEdit, const QString& Campo)
{
    if (ObjEdit && ObjEdit->text().isEmpty())
        campoObligatorio(ObjEdit, Campo);
}

void TDMConexion::Obligatorio1(QLineEdit* ObjEdit, const QString& Campo)
{
    if (ObjEdit && ObjEdit->text().isEmpty())
        campoObligatorio(ObjEdit, Campo);
}

void TDMConexion::Obligatorio2(QLineEdit* ObjEdit, const QString& Campo)
{
    // text() would not do here: under a mask it drops the blanks but keeps the literals, so an
    // untouched telephone gives "()-" and is not empty.
    if (ObjEdit && textoConMascara(ObjEdit) == MascaraTelefonoVacia)
        campoObligatorio(ObjEdit, Campo);
}
