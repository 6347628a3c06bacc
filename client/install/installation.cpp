/*
 * Builds a KADMO root: five Firebird databases, their first rows and the settings file, with two
 * mark files that tell a finished build from one that stopped. create() drives it. It makes the
 * folders, writes the start mark, creates each database and runs its schema scripts from the
 * compiled-in resources, then loads the demo or the product catalogues, writes the settings and
 * leaves the finish mark. When a step of the database work throws, the files this run made are
 * removed and the error goes on to the caller. A run that died leaves its start mark, which
 * interrupted() detects; discardInterrupted() has to clear that root before create(), which
 * refuses to work while one of the database files exists.
 */
#include "client/install/installation.h"

#include "client/data/conexionconfig.h"
#include "client/install/demoartwork.h"
#include "client/install/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/settings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <stdexcept>

// The schema scripts are compiled into the static library; its resources must be
// registered by hand (outside any namespace, as Qt's macro requires).
static void initDbResources()
{
    // The initialiser of a local static runs once, even when two threads arrive together, so each
    // entry point can call this function without checking first.
    static const bool once = [] {
        Q_INIT_RESOURCE(db);
        return true;
    }();
    (void)once;
}

namespace Installation {

// For callers that need the db resources registered without reading a script through
// schemaScript().
void useSchemaResources() { initDbResources(); }

// The name may carry a folder: "upgrade/esquema" opens :/db/upgrade/esquema.sql. The text is
// decoded as UTF-8, and a name with no resource throws instead of returning an empty script.
QString schemaScript(const QString& name)
{
    initDbResources();
    QFile f(QStringLiteral(":/db/%1.sql").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Falta el guion de base de datos %1.").arg(name).toStdString());
    return QString::fromUtf8(f.readAll());
}

namespace {

QString script(const QString& name) { return schemaScript(name); }

// User and password are loaded from the configuration at each call, so they have to be the ones
// the database was created with. The caller owns the connection and keeps it alive while using the
// QSqlDatabase handle taken from it.
std::unique_ptr<kadmo::Connection> connect(const QString& file)
{
    const ConexionConfig config = ConexionConfig::load();
    auto c = std::make_unique<kadmo::Connection>(QFileInfo(file).baseName(), kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + file, QStringLiteral("User_Name=") + config.usuario,
                  QStringLiteral("Password=") + config.password});
    return c;
}

// Values are bound by position, so the list must follow the order of the question marks. A failed
// execution adds the statement to the error text, which is how a failing row of the demo can be
// traced.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw kadmo::DbError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw kadmo::DbError(q.lastError().text() + QStringLiteral("\n") + sql);
}

// First column of the first row. A failed query and an empty result both give an invalid QVariant,
// with no exception: toInt() makes it 0 and toString() an empty text.
QVariant scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

// `nombres` chooses between the demonstration's names and blanks, and `demo` sets the two file
// options that differ. `campus` is empty unless the demo was loaded. Each key is written outright,
// replacing the value the settings file had.
void writeSettings(const QString& campus, bool nombres, bool demo)
{
    kadmo::IniFile ini(kadmo::Paths::settingsFile());
    const auto w = [&ini](const char* s, const char* k, const QString& v) {
        ini.writeString(QString::fromLatin1(s), QString::fromLatin1(k), v);
    };
    // A new clinic's names are the set-up program's to write.
    w("Cliente", "nombre", nombres ? nombreDeLaDemostracion() : QString());
    w("Cliente", "iniciales", nombres ? QStringLiteral("UDEM") : QString());
    w("Cliente", "facultad", nombres ? QStringLiteral("Facultad de Odontología") : QString());
    w("Cliente", "clinica", nombres ? QStringLiteral("Clínica de Enseñanza") : QString());
    w("Cliente", "sector", QStringLiteral("2"));
    w("Cliente", "maysucula", QStringLiteral("N"));
    w("Usuario", "user", QString());
    // The same text addUser() stores as the users' origen, so the workstation's city and its demo
    // users agree.
    w("Usuario", "ciudad", campus);
    w("Usuario", "estado", QStringLiteral("0"));
    w("Usuario", "cambiar_pass", QStringLiteral("S"));
    w("Sistema", "skinname", QStringLiteral("KadmoBlue"));
    w("Ambiente", "skin", QStringLiteral("C:\\KADMO\\Ini\\skinblue.dll"));
    w("Equipo", "apagar", QStringLiteral("N"));
    // As the shutdown time's 12-hour editor shows it.
    w("Equipo", "hora", QStringLiteral("11:00:00 ") + kadmo::settings::pmText().toUpper());
    // The time of "hora" again in 24-hour parts: 11:00:00 PM is 23, 0 and 0. The two forms have to
    // be changed together, as do "hora", "h", "m" and "s" of Expedientes below (00:05:00 is 0, 5
    // and 0).
    w("Equipo", "h", QStringLiteral("23"));
    w("Equipo", "m", QStringLiteral("0"));
    w("Equipo", "s", QStringLiteral("0"));
    w("Equipo", "actualiza", QStringLiteral("N"));
    w("Equipo", "estadisticas", QStringLiteral("S"));
    w("Equipo", "consulta", QStringLiteral("N"));
    w("Admisiones", "dias", QStringLiteral("30"));
    w("Admisiones", "canalizado", QStringLiteral("N"));
    w("Admisiones", "consentimiento", QStringLiteral("0"));
    w("Expedientes", "controlexp", QStringLiteral("N"));
    // The demo's roads: a file opening charged at the cash box as a sale (the file is
    // written with the note), and paper files lent to students from "Prestamo de
    // Expedientes", up to three each.
    w("Expedientes", "guardar", demo ? QStringLiteral("N") : QStringLiteral("S"));
    w("Expedientes", "sysanterior", QStringLiteral("S"));
    w("Expedientes", "prestamo", QStringLiteral("N"));
    w("Expedientes", "expedientes", demo ? QStringLiteral("3") : QStringLiteral("0"));
    w("Expedientes", "hora", QStringLiteral("00:05:00"));
    w("Expedientes", "h", QStringLiteral("0"));
    w("Expedientes", "m", QStringLiteral("5"));
    w("Expedientes", "s", QStringLiteral("0"));
    w("Impresiones", "duplicado", QStringLiteral("1"));
    w("Impresiones", "des_duplicado", QStringLiteral("N"));
    w("Impresiones", "preliminar", QStringLiteral("S"));
    w("Impresiones", "preliminar_hojas", QStringLiteral("N"));
    w("Contabilidad", "gubernamental", QStringLiteral("N"));
    w("Contabilidad", "polizas", QStringLiteral("N"));
    w("Contabilidad", "cortebanca", QStringLiteral("N"));
    w("SQL", "cliente", QStringLiteral("Firebird"));
}

// Rights of the demo users: the administrator gets every menu item, the cashier the
// cashier's menu.
const QStringList kCajeroDerechos
    = {QStringLiteral("D1"),  QStringLiteral("E1"),  QStringLiteral("E2"),  QStringLiteral("E3"),
       QStringLiteral("E4"),  QStringLiteral("E6"),  QStringLiteral("E7"),  QStringLiteral("E8"),
       QStringLiteral("E9"),  QStringLiteral("F1"),  QStringLiteral("F2"),  QStringLiteral("H2A"),
       QStringLiteral("H2B"), QStringLiteral("H2C"), QStringLiteral("H2D"), QStringLiteral("H2E")};

// One user takes three rows: the login in controlusuarios, the menu rights in usuarios_m and the
// finance user in cg_usuario. The login row gets the hash of the password, not its text.
// `finanzasId` is the key of the finance row, so the caller passes a different one for each user.
void addUser(QSqlDatabase clinic, QSqlDatabase finance, const Usuario& u, const QString& centro, const QString& campus,
             int caja, int finanzasId)
{
    exec(clinic,
         QStringLiteral("insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, centro, turno, "
                        "autoriza, campus, num_caja, origen, mpo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {u.usuario, kadmo::hashPassword(u.password), u.nombre, u.nombre.left(20), u.acceso, centro,
          QStringLiteral("CO"), QString(), QStringLiteral("1"), QString::number(caja), campus, 1});

    // The columns are read from the system tables, so a right that a script adds to USUARIOS_M
    // gets its value with no change here. Firebird pads rdb$field_name with blanks; without the
    // trim the comparisons below would not match.
    QSqlQuery cols(clinic);
    cols.exec(
        QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'USUARIOS_M' "
                       "order by rdb$field_position"));
    QStringList names;
    QVariantList values;
    while (cols.next()) {
        const QString c = cols.value(0).toString();
        names << c;
        // Four columns say whose row it is; the others are taken as rights. Access AM gets S in
        // all of them. For the cashier E1 is in the list and gets S, while a column outside the
        // list gets N.
        if (c == QLatin1String("ORIGEN"))
            values << campus;
        else if (c == QLatin1String("CENTRO"))
            values << centro;
        else if (c == QLatin1String("USUARIO"))
            values << u.usuario;
        else if (c == QLatin1String("ACCESO"))
            values << u.acceso;
        else
            values << ((u.acceso == QLatin1String("AM") || kCajeroDerechos.contains(c)) ? QStringLiteral("S")
                                                                                        : QStringLiteral("N"));
    }
    // One mark per column. Names and values were appended in the same turn of the loop, so their
    // positions match; column names cannot be bound and are joined into the text.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    exec(clinic,
         QStringLiteral("insert into usuarios_m (%1) values (%2)")
             .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);

    // The finance database knows its users by name in capitals.
    exec(finance, QStringLiteral("insert into cg_usuario (usuarioid, app_login, mpo) values (?, ?, ?)"),
         {finanzasId, u.usuario.toUpper(), campus});
}

// Needs the tables made by the local schema script. The two paths are stored in their C:\KADMO
// form, not as Paths::resolve() returns them.
void fillLocalRows()
{
    auto local = connect(localDatabase());
    QSqlDatabase db = local->database();
    const QString insertRow = QStringLiteral("insert into firebird (noidx, base, ruta) values (?, ?, ?)");
    exec(db, insertRow, {1, QStringLiteral("Odontologia"), QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")});
    exec(db, insertRow, {2, QStringLiteral("Finanzas"), QStringLiteral("C:\\KADMO\\DataBase\\BD_FINANZAS.GDB")});
    const QString insertCopy = QStringLiteral("insert into recibos (recibo, descripcion, tipo_serv) values (?, ?, ?)");
    exec(db, insertCopy, {1, QStringLiteral("ORIGINAL"), QString()});
    exec(db, insertCopy, {2, QStringLiteral("COPIA"), QString()});
}

// ---- What a newcomer walks in the demo

struct PacienteDemo {
    // Runs from 1 with no gaps: the next admission number is set to the size of the table plus
    // one, 7 after these six rows.
    int folio;
    const char* paterno;
    const char* materno;
    const char* nombre;
    int edad;
    const char* sexo;
    int numero;     // file number counter; 0: an authorised admission without a file yet
    int prestacion; // the file's patient class (1: general public)
    int numEmpl;    // the employee whose benefit the file carries; 0: none
};

// The two last are the children of employee 1001, whose files carry the employee's class:
// the son of 10 has its discount on the children's services at once (50 %); the daughter
// of 20 is asked "¿Esta estudiando?" on the adults' (30 % or none).
const PacienteDemo kPacientesDemo[] = {
    {1, "GARCIA", "LOPEZ", "MARIA", 34, "F", 1, 1, 0},   {2, "HERNANDEZ", "RUIZ", "JOSE", 8, "M", 2, 1, 0},
    {3, "MARTINEZ", "SOTO", "LAURA", 52, "F", 3, 1, 0},  {4, "TORRES", "MENDOZA", "LUIS", 41, "M", 0, 1, 0},
    {5, "RAMOS", "DIAZ", "CARLOS", 10, "M", 5, 2, 1001}, {6, "PEREZ", "NAVA", "LUCIA", 20, "F", 6, 2, 1001},
};

// A file number as the client forms it: the counter in five digits, "/" and the year's
// last two digits.
QString expedienteDemo(int numero, int anio)
{
    // Counter 3 in 2031 gives "00003/31". Patients and notes both form their file numbers here, so
    // a note finds the file it belongs to.
    return QStringLiteral("%1/%2").arg(numero, 5, 10, QLatin1Char('0')).arg(anio % 100, 2, 10, QLatin1Char('0'));
}

// Writes an admission for each patient, the general data under the same folio and, for those with
// a counter, the file. The admission and file counters are then moved past the rows written.
void seedPacientesDemo(QSqlDatabase cdb, const QString& campus, const QString& centro, int caja)
{
    const QDate hoy = QDate::currentDate();
    int ultimoExpediente = 0;
    for (const PacienteDemo& p : kPacientesDemo) {
        exec(cdb,
             QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, status, centro, "
                            "autorizacion) values (?, ?, ?, 0, 'N', 'AU', ?, 'DEMO')"),
             {p.folio, hoy, caja, centro});
        // Three months beyond the full years: somebody of 34 is born 34 years and 3 months ago, so
        // the stored age agrees with the birth date today and for about nine months more.
        const QDate nacimiento = hoy.addYears(-p.edad).addMonths(-3);
        // Over 13 the patient is written as A, otherwise as I: the children of 8 and 10 get I, the
        // daughter of 20 gets A.
        exec(cdb,
             QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, sexo, tipopaciente, "
                            "fecha_nac, nombre) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {p.folio, QLatin1String(p.paterno), QLatin1String(p.materno), QLatin1String(p.nombre), p.edad,
              QLatin1String(p.sexo), p.edad > 13 ? QStringLiteral("A") : QStringLiteral("I"), nacimiento,
              QStringLiteral("%1 %2 %3")
                  .arg(QLatin1String(p.paterno), QLatin1String(p.materno), QLatin1String(p.nombre))});
        // Patient 4 stops here, with an admission and no file. For the others the insert selects
        // from rdb$database, which has one row, with a left join: a file is written even when no
        // employee has the number, and coalesce leaves name and unit empty.
        if (p.numero == 0)
            continue;
        // The employee as the file opening records one: name and unit from the employees.
        exec(cdb,
             QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, nota_vta, "
                            "status, prestacion, num_empl, empleado, dependencia, centro) select ?, ?, ?, ?, ?, ?, 0, "
                            "'AU', ?, ?, coalesce(trim(e.nombre), ''), coalesce(trim(e.descripcion), ''), ? from "
                            "rdb$database left join empleados e on e.num_empl = ?"),
             {campus, expedienteDemo(p.numero, hoy.year()), hoy,
              QStringLiteral("%1 %2 %3")
                  .arg(QLatin1String(p.paterno), QLatin1String(p.materno), QLatin1String(p.nombre)),
              p.folio, caja, p.prestacion, p.numEmpl, centro, p.numEmpl});
        // The highest counter, not the last, so the table may be reordered. Here it ends at 6 and
        // the next file is number 7.
        ultimoExpediente = std::max(ultimoExpediente, p.numero);
    }
    // The counters go on after the demo's rows.
    exec(cdb, QStringLiteral("update control set folioad = ? where llave = '1'"), {int(std::size(kPacientesDemo)) + 1});
    exec(cdb, QStringLiteral("update controlexpedientes set num_expediente = ? where campus = ?"),
         {ultimoExpediente + 1, campus});
}

// Two students of the school's own faculty, current, for the students' road; the
// workstation knows the faculty as its own. Both take patients at the demo's care centre
// ("Alumnos para Atención"), free, in the eighth semester.
void seedAlumnoDemo(QSqlDatabase rdb, QSqlDatabase ldb, QSqlDatabase cdb, const QString& centro)
{
    // The unit goes into the local database and the students into the registry. Both use key 220,
    // and changing it in one place alone would make the students strangers to the workstation's
    // faculty.
    exec(ldb, QStringLiteral("insert into unidades (unidad, descripcion) values (220, 'FACULTAD DE ODONTOLOGIA')"));
    const struct {
        int matricula;
        const char* nombre;
        const char* paterno;
        const char* materno;
    } alumnos[] = {{20260001, "PABLO", "SOTO", "RUIZ"}, {20260002, "EVA", "LUNA", "MORA"}};
    for (const auto& a : alumnos) {
        exec(rdb,
             QStringLiteral("insert into padron (matricula, nombre_nom, nombre_paterno, nombre_materno, plan_estudio, "
                            "programa_estudio, unidad_clave, unidad_desc, vigencia_clave, vigencia_desc) values "
                            "(?, ?, ?, ?, 1, 1, 220, 'FACULTAD DE ODONTOLOGIA', 1, 'ACTIVO')"),
             {a.matricula, QLatin1String(a.nombre), QLatin1String(a.paterno), QLatin1String(a.materno)});
        // The same matricula as in the registry ties the two rows together. The name is one text
        // here, surnames first: "SOTO RUIZ PABLO".
        exec(cdb,
             QStringLiteral("insert into listalumnos (matricula, nombre, semestre, fecha, grupo, centro, trabajos, "
                            "status) values (?, ?, '8', ?, 'A', ?, 0, 'N')"),
             {a.matricula,
              QStringLiteral("%1 %2 %3")
                  .arg(QLatin1String(a.paterno), QLatin1String(a.materno), QLatin1String(a.nombre)),
              QDate::currentDate(), centro});
    }
}

// One sale with a single line. The names are written out again and not looked up, so a row with a
// file must repeat those of the patient in kPacientesDemo whose `numero` it gives.
struct NotaDemo {
    const char* tipoServ;
    int expediente; // the patient's file counter; 0: by names
    const char* paterno;
    const char* materno;
    const char* nombre;
    const char* area; // place of care
    // In the rows below the code is made of the two numbers after it: 4002 goes with tipoProd 4
    // and cveProd 2.
    int codigo, tipoProd, cveProd, cant;
    double precio;
    const char* descripcion;
    double pesosRecibidos;
    double anticipo; // paid now of a treatment that opens an advance account; 0: none
};

// Three notes of the box, written by the procedures the payment registration calls, in the
// same order, and published to finance: a general-public sale, a root canal on the third
// patient's file paid in part (its advance account is open for payments on account) and a
// clinic service on the first patient's file.
void seedNotasDemo(QSqlDatabase cdb, QSqlDatabase fdb, const QString& centro, int caja)
{
    // The year of this date enters the file numbers, as it did in seedPacientesDemo(), which has
    // to run first.
    const QDate hoy = QDate::currentDate();
    const double tipoCambio = scalar(cdb, QStringLiteral("select tipo_cam from control where llave = '1'")).toDouble();
    const NotaDemo notas[] = {
        {"PUBLICO GENERAL", 0, "LOPEZ", "PEREZ", "ANA", "", 6001, 6, 1, 2, 35, "CEPILLO DENTAL", 100, 0},
        {"ESPECIALIDADES", 3, "MARTINEZ", "SOTO", "LAURA", "01", 5001, 5, 1, 1, 1500, "ENDODONCIA UNIRRADICULAR", 500,
         500},
        {"SERVICIOS DE CLINICA", 1, "GARCIA", "LOPEZ", "MARIA", "01", 4002, 4, 2, 1, 250, "LIMPIEZA DENTAL", 250, 0},
    };
    // The box row holds the number for the next note. Starting from 1, the three notes take 1, 2
    // and 3, and 4 is stored at the end.
    int nota = scalar(cdb, QStringLiteral("select nota_vta from datoscaja where num_caja = %1").arg(caja)).toInt();
    for (const NotaDemo& n : notas) {
        const bool deExpediente = n.expediente > 0;
        const QString expediente = deExpediente ? expedienteDemo(n.expediente, hoy.year()) : QString();
        // What is charged now, and the change from it. The brushes are 2 x 35 = 70, so 100
        // received gives 30 back; the root canal costs 1500 but charges its advance of 500, with
        // no change.
        const double importe = n.anticipo > 0 ? n.anticipo : n.cant * n.precio;
        const double cambio = n.pesosRecibidos - importe;
        const QString paciente = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(n.paterno), QLatin1String(n.materno), QLatin1String(n.nombre));
        // Box and note number identify the sale in this call and in those that follow. A sale
        // without a file passes an empty text, because a null QString would be bound as NULL.
        exec(cdb,
             QStringLiteral("execute procedure kdregistra_pago_odo_p (?, ?, '', 'cajero', ?, ?, 1, ?, 0, '', ?, ?, 0, "
                            "0, 0, ?, 0, '', 0, ?, 'CO', ?, 1, 0, 0, ?, ?, ?, ?, '', '')"),
             {caja, nota, importe, QLatin1String(n.tipoServ), paciente, tipoCambio, importe, cambio,
              deExpediente ? expediente : QStringLiteral(""), centro, QLatin1String(n.area), QLatin1String(n.paterno),
              QLatin1String(n.materno), QLatin1String(n.nombre)});
        // The line carries the full unit price even when part is paid: 1500 for the root canal,
        // against the 500 of the payment. The service type is cut to two letters: PU, ES and SE.
        exec(cdb,
             QStringLiteral("execute procedure kdregistra_spinsdetalle_p (?, ?, ?, ?, ?, 0, ?, 12, 1, ' ', '11', ?, "
                            "'', 1400, ?)"),
             {caja, nota, n.codigo, n.cant, n.precio, paciente.left(40), QStringLiteral("LR"),
              QString::fromLatin1(n.tipoServ).left(2)});
        // The history belongs to a file, so the general-public sale has none.
        if (deExpediente)
            exec(cdb,
                 QStringLiteral(
                     "execute procedure kdregistra_historico_odo_p (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'LR', ?)"),
                 {expediente, n.codigo, n.tipoProd, n.cveProd, caja, nota, hoy, QLatin1String(n.descripcion), n.cant,
                  n.precio, QLatin1String(n.area)});
        exec(fdb, QStringLiteral("execute procedure inserta_vw_recibopago (?, ?)"), {caja, nota});
        exec(cdb,
             QStringLiteral("execute procedure kdregistra_metodopago_p (?, ?, '01', ?, '', '', '', '', '', '', 'MXN', "
                            "?)"),
             {caja, nota, importe, tipoCambio});
        exec(cdb, QStringLiteral("execute procedure kdregistraiva (?, ?)"), {caja, nota});
        // The account opens with the whole price, 1500, and the 500 paid now, which the
        // description repeats as "(PAGO DE ANTICIPO: $500.00)". A row with an advance needs a
        // file, since its number is passed on as it is.
        if (n.anticipo > 0)
            exec(cdb,
                 QStringLiteral("execute procedure kdregistra_anticipo_p ('cajero', ?, ?, ?, ?, ?, ?, 0, '', ?, ?, ?)"),
                 {caja, nota, expediente, QLatin1String(n.paterno), QLatin1String(n.materno), QLatin1String(n.nombre),
                  n.cant * n.precio,
                  QStringLiteral("%1 (PAGO DE ANTICIPO: $%2)")
                      .arg(QLatin1String(n.descripcion), QString::number(n.anticipo, 'f', 2)),
                  n.anticipo});
        ++nota;
    }
    exec(cdb, QStringLiteral("update datoscaja set nota_vta = ? where num_caja = ?"), {nota, caja});
}

// Returns the users with their generated passwords in readable form; the databases do not keep
// that form, so the caller has to pass them on. The scripts run first because the care centre and
// the cash box read below are rows of theirs.
QList<Usuario> seedDemo(QString* campus, bool recorrido)
{
    runScript(clinicDatabase(), QStringLiteral("demo"));
    runScript(financeDatabase(), QStringLiteral("demo_finance"));
    runScript(previousDatabase(), QStringLiteral("demo_previous"));
    auto clinic = connect(clinicDatabase());
    auto finance = connect(financeDatabase());
    QSqlDatabase cdb = clinic->database();
    *campus = scalar(cdb, QStringLiteral("select first 1 trim(ciudad) from ctroatencion order by centro")).toString();
    // Same order as the query for the city above, so centre and campus come from the same row.
    const QString centro
        = scalar(cdb, QStringLiteral("select first 1 trim(centro) from ctroatencion order by centro")).toString();
    const int caja = scalar(cdb, QStringLiteral("select first 1 num_caja from datoscaja order by num_caja")).toInt();
    const QList<Usuario> users
        = {{QStringLiteral("admin"), kadmo::generatePassword(), QStringLiteral("AM"), QStringLiteral("Administrador")},
           {QStringLiteral("cajero"), kadmo::generatePassword(), QStringLiteral("CA"),
            // Within the 20 letters of a user's short name, which the header and the receipt
            // show: a newcomer reads it whole.
            QStringLiteral("Cajero de la Caja 1")}};
    // The finance keys: 1 for admin, 2 for cajero.
    int id = 1;
    for (const Usuario& u : users)
        addUser(cdb, finance->database(), u, centro, *campus, caja, id++);
    // Patients go before notes, which use the files of patients 1 and 3. The registry and local
    // databases are opened just for the students.
    if (recorrido) {
        seedPacientesDemo(cdb, *campus, centro, caja);
        auto registry = connect(registryDatabase());
        auto local = connect(localDatabase());
        seedAlumnoDemo(registry->database(), local->database(), cdb, centro);
        seedNotasDemo(cdb, finance->database(), centro, caja);
    }
    return users;
}

} // namespace

// Relative to the root. Ini has to stay in the list, since the mark files are written there.
const QStringList& folders()
{
    static const QStringList f
        = {QStringLiteral("Ini"), QStringLiteral("Update"), QStringLiteral("DataBase"), QStringLiteral("HelpFile"),
           QStringLiteral("Sql"), QStringLiteral("Images"), QStringLiteral("Chart")};
    return f;
}

QString nombreDeLaDemostracion() { return QStringLiteral("Universidad de Demostración"); }

QString localDatabase() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_LOCAL.GDB")); }
QString clinicDatabase() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")); }
QString financeDatabase() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_FINANZAS.GDB")); }
QString registryDatabase() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ESCOLARES.GDB")); }
QString previousDatabase() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ANTERIOR.GDB")); }

// One of the five files is enough. A partial set counts as an installation too, so create() does
// not build over databases it did not make.
bool exists()
{
    for (const QString& f :
         {localDatabase(), clinicDatabase(), financeDatabase(), registryDatabase(), previousDatabase()})
        if (QFileInfo::exists(f))
            return true;
    return false;
}

namespace {
QString markStarted() { return kadmo::Paths::root() + QStringLiteral("/Ini/instalacion.en-curso"); }
QString markFinished() { return kadmo::Paths::root() + QStringLiteral("/Ini/instalacion.completa"); }

// Callers test only that the file exists; its content is not read. The flush makes a full disk
// show up here as an exception, before the file is closed.
void writeMark(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("KADMO\n") < 0 || !f.flush())
        throw std::runtime_error(QStringLiteral("No se pudo escribir %1.").arg(file).toStdString());
    f.close();
}
} // namespace

// With both marks the installation counts as finished: the process stopped between writing the
// second and removing the first.
bool interrupted() { return QFileInfo::exists(markStarted()) && !QFileInfo::exists(markFinished()); }

// Removes the databases and leaves the connection and settings files, which the next create()
// finds and keeps. Does nothing on a root that is finished or was never started.
void discardInterrupted()
{
    if (!interrupted())
        return;
    for (const QString& f :
         {localDatabase(), clinicDatabase(), financeDatabase(), registryDatabase(), previousDatabase()})
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw std::runtime_error(
                QStringLiteral("No se pudo quitar %1 de la instalación incompleta.").arg(f).toStdString());
    // Last, so that a database that could not be removed leaves the root marked and the clean-up
    // can be tried again.
    QFile::remove(markStarted());
}

// The scripts run in the order listed. A base other than clinic and finance has a single script of
// its own name: "local" gives :/db/local.sql.
QStringList schemaScripts(const QString& base)
{
    if (base == QLatin1String("clinic"))
        return {QStringLiteral("punto_falla"),       base,
                QStringLiteral("clinic_admisiones"), QStringLiteral("clinic_caja"),
                QStringLiteral("clinic_plan"),       QStringLiteral("clinic_corte"),
                QStringLiteral("upgrade/esquema")};
    if (base == QLatin1String("finance"))
        return {QStringLiteral("punto_falla"), base, QStringLiteral("upgrade/esquema")};
    return {base};
}

// Each script gets its own connection, released on return, so nothing of the session passes from
// one script to the next.
void runScript(const QString& databaseFile, const QString& scriptName)
{
    auto c = connect(databaseFile);
    kadmo::runSqlScript(*c, script(scriptName));
}

// The list of users is filled only for the demo. `demo` takes precedence over `producto`, and
// `recorrido` has no effect without it. With neither, the databases keep their schema and the
// local rows.
QList<Usuario> create(const Options& options)
{
    if (exists())
        throw std::runtime_error("La instalación ya existe; no se modifica.");
    const QString root = kadmo::Paths::root();
    for (const QString& f : folders())
        if (!QDir().mkpath(root + QLatin1Char('/') + f))
            throw std::runtime_error(QStringLiteral("No se pudo crear la carpeta %1/%2.").arg(root, f).toStdString());

    // Marked before the first file: an installer that dies from here on leaves a root the
    // next run recognises as unfinished.
    writeMark(markStarted());
    // Holds only files that were not there before, so that undoing a failed run does not delete a
    // connection or settings file that was already on the workstation.
    QStringList created;
    // The databases are created with this user and password. When there is no file yet it is saved
    // now, because connect() loads it again for each script.
    const ConexionConfig config = ConexionConfig::load();
    if (!QFileInfo::exists(ConexionConfig::fileName())) {
        created << ConexionConfig::fileName();
        config.save();
    }
    // Listed now although writeSettings() comes near the end; a failure while writing it must
    // remove it too.
    if (!QFileInfo::exists(kadmo::Paths::settingsFile()))
        created << kadmo::Paths::settingsFile();

    // All five are made before rows are loaded, since the demo writes to several of them at once.
    const struct {
        QString file;
        QStringList scripts;
        const char* nombre;
    } databases[] = {{localDatabase(), schemaScripts(QStringLiteral("local")), "la base local"},
                     {clinicDatabase(), schemaScripts(QStringLiteral("clinic")), "la base de la clínica"},
                     {financeDatabase(), schemaScripts(QStringLiteral("finance")), "la base de finanzas"},
                     {registryDatabase(), schemaScripts(QStringLiteral("registry")), "el padrón de alumnos"},
                     {previousDatabase(), schemaScripts(QStringLiteral("previous")), "la base del sistema anterior"}};
    // The progress callback is optional, and an empty one must not be called.
    const auto avance = [&options](const QString& linea) {
        if (options.avance)
            options.avance(linea);
    };
    QList<Usuario> users;
    try {
        for (const auto& d : databases) {
            // Listed before it is made: a full disk can stop the engine half way through
            // the file.
            if (!QFileInfo::exists(d.file))
                created << d.file;
            avance(QStringLiteral("Creando %1 (%2)…").arg(QString::fromUtf8(d.nombre), QFileInfo(d.file).fileName()));
            kadmo::createFirebirdDatabase(d.file, config.usuario, config.password);
            for (const QString& s : d.scripts)
                runScript(d.file, s);
        }
        // Only these two bases have upgrade scripts. Recording comes after the schema scripts, and
        // without it mejorarEsquema() would apply upgrades to a schema that already contains them.
        for (const QString& base : {QStringLiteral("clinic"), QStringLiteral("finance")})
            registrarEsquemaNuevo(base == QLatin1String("clinic") ? clinicDatabase() : financeDatabase(), base);
        fillLocalRows();
        QString campus;
        if (options.demo) {
            avance(QStringLiteral("Cargando la clínica de demostración…"));
            users = seedDemo(&campus, options.recorrido);
        } else if (options.producto) {
            avance(QStringLiteral("Cargando los catálogos del producto…"));
            runScript(clinicDatabase(), QStringLiteral("producto"));
            runScript(financeDatabase(), QStringLiteral("producto_finance"));
        }
        // After the demo, which fills `campus`. The names are blank only for a product
        // installation without the demo; an installation with neither gets the demonstration's
        // names.
        writeSettings(campus, options.demo || !options.producto, options.demo);
    } catch (...) {
        // A half-made installation would be taken for a finished one at the next run. The
        // mark goes only with everything it marks; what stays is still recognised as
        // unfinished.
        bool quitado = true;
        // Goes on after a file that cannot be removed, so that as little as possible is left
        // behind.
        for (const QString& f : created)
            if (QFileInfo::exists(f) && !QFile::remove(f))
                quitado = false;
        if (quitado)
            QFile::remove(markStarted());
        throw;
    }
    // Outside the try: an exception here leaves the databases in place and the start mark with
    // them.
    if (options.artwork)
        kadmo::shell::writeDemoArtwork(root);
    // The finish mark is written before the start mark goes. In the other order, a stop between
    // the two would leave a complete root with no mark at all.
    writeMark(markFinished());
    QFile::remove(markStarted());
    return users;
}

} // namespace Installation
