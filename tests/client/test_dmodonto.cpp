/*
 * Checks the datasets of the TDMOdonto module against an installation that the test program
 * creates and seeds for itself. A table gives, for one dataset per row, how to run it, its
 * parameter values and the fields to expect; one case opens or prepares the rows and another
 * compares the table's names with the module's own list, so the two cannot drift apart. Further
 * cases cover the choice of connection, cached key changes, query edges, stored filters and
 * look-up fields. Cases that depend on a setting or on the published globals build a module set of
 * their own; the others share one and close a dataset before reopening it. Expected counts and
 * lists rest on the rows seeded in initTestCase.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmodonto.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

using kadmo::test::TestInstallation;

namespace {

// How the table below runs a dataset: open a query, prepare a statement, open a
// selectable procedure, prepare a procedure that writes, or nothing (no fixed SQL).
enum Kind { Query, Statement, Select, Write, Scratch };

// Builds a parameter map from literals. The map is ordered by key, so values are later set in name
// order rather than in the order written, and a name given twice keeps its last value.
QVariantMap p(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap m;
    for (const auto& v : values)
        m.insert(QString::fromLatin1(v.first), v.second);
    return m;
}

// A fixed day, used both for the seeded admissions and for the date parameters, so that results do
// not depend on the day the tests run.
const QDate kDia(2025, 3, 14);

// Turns literals into a field list, keeping order and duplicates. The order carries no meaning for
// the checks, which look the names up one at a time.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList l;
    for (const char* n : list)
        l << QString::fromLatin1(n);
    return l;
}

// Every dataset of the module with plausible parameter values and the fields its users
// rely on; for procedures also the number of inputs (-1: not checked).
struct Fila {
    // Also becomes the data tag of the test row, from which the dataset is looked up again, so it
    // has to match the module's dataset name exactly, letter case included.
    const char* name;
    Kind kind;
    // Need not cover every input: a parameter left out is simply not set by the case.
    QVariantMap params;
    // Names that must exist once the dataset is open. Further fields in the dataset do not fail
    // the case, and Statement, Write and Scratch rows end before this list is looked at.
    QStringList fields;
    // Compared with the inputs a stored procedure reports after being prepared. The value has no
    // effect on rows that are not stored procedures.
    int inputs;
};

// Builds the table anew on each call. It feeds both the data-driven case and the completeness
// check, so a dataset added to or removed from the module needs the same change here.
std::vector<Fila> tabla()
{
    std::vector<Fila> t;
    // The defaults let a row stop at the last column it needs: a Scratch row gives a name and a
    // kind, and its input count becomes -1, which switches that check off.
    auto row = [&t](const char* name, Kind kind, const QVariantMap& params = {}, const QStringList& fields = {},
                    int inputs = -1) {
        t.push_back({name, kind, params, fields, inputs});
    };
    // The five inputs shared by the statistics procedures that expect a count of 5. The range
    // covers one year, from 14 March 2024 to 14 March 2025. est_caja has inputs of its own and
    // does not use this map.
    const QVariantMap estadistica = p({{"P_FECHA_INI", kDia.addYears(-1)},
                                       {"P_FECHA_FIN", kDia},
                                       {"P_CIUDAD", "LRV"},
                                       {"P_CENTRO", "CA"},
                                       {"P_OPCION", "1"}});

    // Control row, counters, users and rights
    row("Control", Query, {}, names({"LLAVE", "FOLIOAD", "TIPO_CAM", "VERSION", "SISTEMA_VER"}));
    row("ControlExpedientes", Query, p({{"CAMPUS", "LRV"}}), names({"CAMPUS", "NUM_EXPEDIENTE"}));
    row("ControlExpediente", Query, p({{"CAMPUS", "000"}}), names({"NUM_EXPEDIENTE"}));
    row("TipoCambio", Query, {}, names({"CONSEC", "FECHA", "TIPO_CAM"}));
    row("TipoCambio1", Query, {}, names({"CONSEC", "FECHA", "TIPO_CAM"}));
    // LKCentro takes its values from this same module and is expected here. LKCaja is left out on
    // purpose: it joins the fields once the globals are published, which the shared module set
    // does not do.
    row("ControlUsuarios", Query, p({{"ORIGEN", "LRV"}}), names({"USUARIO", "NUM_CAJA", "LKCentro"}));
    row("ControlUsuarios1", Query, p({{"USR", "ADMIN"}}), names({"USUARIO", "PASS", "ACCESO"}));
    row("ControlUsuarios2", Query, p({{"CAJA", 1}, {"TURNO", "M"}}), names({"USUARIO"}));
    // Statement rows are prepared and not executed, so the password of the demo user stays as it
    // is. The values merely prove that the parameter names exist.
    row("CambiaPass", Statement, p({{"PASS", "x"}, {"USUARIO", "ADMIN"}}));
    row("Usuarios_Mant", Query, p({{"USUARIO", "ADMIN"}}), names({"USUARIO", "A3", "B1", "J3"}));
    row("Usuarios_Mant1", Query, p({{"USUARIO", "ADMIN"}}), names({"H2F"}));
    // Care centres
    row("CtroAtencion", Query, p({{"CD", "LRV"}}), names({"CENTRO", "DESCR", "PROG"}));
    row("CtroAtencion1", Query, p({{"CD", "LRV"}}), names({"CENTRO"}));
    row("CtroAtencionF", Query, {}, names({"CENTRO", "CIUDAD"}));
    row("CtroAtencion2", Query, p({{"CENTRO", "CA"}}), names({"DESCR"}));
    row("CtroAtencion3", Query, {}, names({"CIUDAD"}));
    row("CtroAtencion4", Query, p({{"CENTRO", "CA"}}), names({"DESCR"}));
    // Sales areas
    row("AreaVenta", Query, p({{"CD", "LRV"}}), names({"TIPO_PROD", "DESCR", "SUBCTAID"}));
    row("AreaVenta1", Query, p({{"TIPO_PROD", 1}}), names({"DESCR"}));
    row("AreaVenta2", Query, p({{"CD", "LRV"}}), names({"TIPO_PROD"}));
    row("AreaVenta3", Query, p({{"CD", "LRV"}}), names({"TIPO_PROD"}));
    row("AreaVenta4", Query, p({{"DESCR", "ADULTOS"}}), names({"TIPO_PROD"}));
    row("AreaVentaT", Query, {}, names({"MAX"}));
    row("ConsultaAreas", Query, p({{"CENTRO", "CA"}, {"CD", "LRV"}}), names({"TIPO_PROD", "DESCR"}));
    row("Qry000a", Statement, p({{"CD", "LRV"}, {"ORG", "LR"}}));
    row("ServxCtro", Query, p({{"CENT", "CA"}}), names({"CENTRO", "TIPO_PROD", "DESCR"}));
    row("ServxCtro1", Query, p({{"CTRO", "CA"}}), names({"CENTRO", "TIPO_PROD"}));
    row("ServxCtro2", Query, p({{"TIPO", 3}}), names({"CENTRO"}));
    row("ServxCtroR", Query, p({{"CD", "LRV"}}), names({"CENTRO", "TIPO_PROD", "DESCR", "DESCR_1", "CIUDAD"}));
    // A procedure that returns rows, not to be confused with the table serviciosxctro, whose name
    // is one letter shorter and which initTestCase fills.
    row("serviciosxctros", Select, p({{"P_CENTRO", "CA"}, {"P_DIRIGIDO", "AP"}}),
        names({"TIPO_PROD", "DESCR", "ANTICIPO", "EDADMIN", "EDADMAX"}), 2);
    // Patient classes, discounts, rules and clinics
    row("Prestaciones", Query, {}, names({"PRESTACION", "DESCRIPCION", "BENEFICIARIO", "Descrip"}));
    row("Prestaciones1", Query, p({{"PRESTACION", 1}}), names({"DESCRIPCION"}));
    row("PrestacionSB", Query, {}, names({"PRESTACION"}));
    row("Prestacionxserv", Query, p({{"CENTRO", "CA"}, {"TIPO", 4}}),
        names({"PORCENT", "EDAD", "CLDescr", "LKPrestacion"}));
    row("Prestacionxserv2", Query, p({{"TIPO_PROD", 4}, {"PRESTA", "2"}}), names({"PRESTACION", "PORCENT", "EDAD"}));
    row("ClasifServicios", Query, p({{"CD", "LRV"}, {"TIPO_PROD", 4}}), names({"EDADMIN", "EDADMAX", "CLDescr"}));
    row("ClasifServiciosR", Query, p({{"CD", "LRV"}}),
        names({"CENTRO", "TIPO_PROD", "DESCR", "EDADMIN", "EDADMAX", "REQUIERE_EDAD", "APLICADESC", "APLICA_ANTICIPO",
               "DESCR_1", "PRESTACION", "PORCENT", "DESCRIPCION"}));
    row("AreaAtencion", Query, p({{"CENTRO", "CA"}, {"TIPO", 4}}), names({"AREA", "DESCR", "PROG"}));
    row("AreaAtencionR", Query, p({{"CD", "LRV"}}), names({"AREA", "CIUDAD", "DESCR_1", "CLDescr"}));
    // Laboratories, units, prices and payment catalogs
    row("LabExterno", Query, p({{"CAMPUS", "LRV"}}), names({"SUBSUBCTA", "DESCR"}));
    row("UMedida", Query, {}, names({"UNIMED", "DESCR"}));
    row("Listaprecios", Query, p({{"CD", "LRV"}}),
        names({"TIPO_PROD", "DESCR", "CODIGO", "DESCR_1", "MENUDEO", "CLAVEPRODSERV", "LKUnidad"}));
    row("Listaprecios1", Query, p({{"TIPOPROD", 4}}), names({"CODIGO", "MENUDEO", "LKUnidad"}));
    row("Listaprecios3", Query, p({{"TIPOPROD", 4}}), names({"CODIGO"}));
    row("TipoForma", Query, {}, names({"IDTIPO", "TIPOPAGO"}));
    row("Metodopagocfdi", Query, {}, names({"CLAVE", "DESCRIPCION"}));
    // Admissions
    row("Admision1", Query, p({{"FOLIO", 1}, {"CENT", "CA"}}), names({"FOLIO", "CANALIZADOA", "NOMBRE"}));
    row("DatosGenerales1", Query, p({{"FOLIO", 1}}), names({"FOLIO", "NOMBRE"}));
    row("Antecedentes1", Query, p({{"FOLIO", 1}}), names({"FOLIO", "ESPECIFIQUEHABITOS"}));
    row("AdmisionUrgente1", Query, p({{"FOLIO", 1}}), names({"TIPOURGENCIA"}));
    row("PlanTratamiento1", Query, p({{"FOLIO", 1}}), names({"PRIORIDAD", "ESPECILIDAD"}));
    row("CargarAdmisiones", Query, p({{"FECHA", kDia}, {"CENT", "CA"}}),
        names({"FOLIO", "FECHA", "STATUS", "PATERNO", "MATERNO", "PACIENTE", "FECHA_NAC"}));
    // The three name patterns bring their own percent signs, so the wildcards are part of the
    // parameter value.
    row("ConsultaAdmision", Query, p({{"C1", "%A%"}, {"C2", "%B%"}, {"C3", "%C%"}, {"FEC", kDia}}),
        names({"FOLIO", "FECHA", "NUM_CAJA", "NOTA_VTA", "STATUS", "PATERNO", "MATERNO", "PACIENTE", "EDAD",
               "FECHA_NAC", "NOMBRE"}));
    row("DatosGenerales1a", Query, p({{"CAJA", 1}, {"NOTA", "7"}}), names({"FOLIO", "NUM_CAJA", "PATERNO"}));
    row("ExpedienteAdmision", Query, p({{"FOLIO", 1}}), names({"FOLIO", "EXPEDIENTE"}));
    row("AdmisionNota", Query, p({{"CAJA", 1}, {"NOTA", 7}}), names({"FOLIO"}));
    row("AdmStatus", Statement, p({{"STATUS", "AU"}, {"FOLIO", 1}}));
    row("AdmisionesAU", Select,
        p({{"CANCELA", "CA"}, {"STATUS", "AU"}, {"FECHA", kDia}, {"CENT", "CA"}, {"CD", "LRV"}, {"BAN", "1"}}),
        names({"FOLIO", "PATERNO", "MATERNO", "PACIENTE", "FECHA_NAC", "EDAD", "CENTRO", "CANALIZADOA", "NOMBRE",
               "NOMBREPACIENTE", "CENTRO_DESC"}),
        6);
    // All sixteen inputs are set by name, so this row checks the names as well as the count. Being
    // a Write row, it stops before execution and registers nothing.
    row("registra_admision_p", Write,
        p({{"P_FOLIO", 1},
           {"P_NUMCAJA", 1},
           {"P_NOTAVTA", 1},
           {"P_TIPOADMISION", "N"},
           {"P_MATRICULA", 1},
           {"P_ALUMNO", "x"},
           {"P_CANALIZADOA", 1},
           {"P_NOMBRE", "x"},
           {"P_STATUS", "PD"},
           {"P_AUTORIZACION", "x"},
           {"P_TIPOURGENCIA", "x"},
           {"P_SIGNOSVITALES", "x"},
           {"P_NIVELGLUCOSA", 1},
           {"P_HORA", "10:00"},
           {"P_TRATAMIENTO", "x"},
           {"P_CENTRO", "CA"}}),
        {}, 16);
    // Sets five of the thirty inputs as a sample of the names; the count of 30 covers the rest.
    row("registra_datosgenerales_p", Write,
        p({{"FOLIO", 1}, {"PATERNO", "x"}, {"EMERGENCIA", "x"}, {"TELPADRE", "x"}, {"NOMBRE", "x"}}), {}, 30);
    // Five names out of 97 inputs are tried here. An input added to or dropped from the procedure
    // shows up through the count.
    row("registra_antecedentes_p", Write,
        p({{"FOLIO", 1}, {"HEREDO_FAM", "x"}, {"NIVELGLUCOSA", 1}, {"HABITO_CEP", "1"}, {"ESPECIFIQUEHABITOS", "x"}}),
        {}, 97);
    // Prepared and not run, like the other Write rows, so the seeded admissions are still there
    // for the cases that follow.
    row("BorrarAdmision", Write, p({{"NUM_CAJA", 1}, {"NOTA_VTA", 1}, {"CIUDAD", "LRV"}}), {}, 3);
    // Patient files
    row("Expe", Query, p({{"EXPEDIENTE", "00001/25"}, {"CENTRO", "CA"}}),
        names({"EXPEDIENTE", "FOLIO", "PRESTACION", "CENTRO", "NUM_EMPL", "EMPLEADO", "DEPENDENCIA", "STATUS",
               "PATERNO", "MATERNO", "PACIENTE", "EDAD", "TIPOPACIENTE", "FECHA_NAC", "CANALIZADOA", "NOMBRE",
               "DESCR"}));
    row("Expedientes1", Query, p({{"FOLIO", 1}}), names({"EXPEDIENTE", "LKOrigen"}));
    row("Expedientes1a", Query, p({{"EXP", "00001/25"}, {"CENTRO", "CA"}}),
        names({"FOLIO", "NOMBRE", "PATERNO", "MATERNO", "PACIENTE", "CANALIZADOA", "NOMBRE_1"}));
    row("Expedientes1b", Query, p({{"EXPE", "00001/25"}, {"CENTRO", "CA"}}), names({"ALUMNO", "NUM_EMPL"}));
    row("Expedientes2a", Query, p({{"EXP", "00001/25"}, {"CD", "LRV"}}), names({"NOMBRE", "CENTRO", "NOMBRE_1"}));
    row("ExpNota", Query, p({{"CAJA", 1}, {"NOTA", 7}}), names({"EXPEDIENTE"}));
    row("ExpxFecha", Query, p({{"CENTRO", "CA"}, {"FECHA", kDia}}),
        names({"EXPEDIENTE", "NOMBRE", "FECHA_AP", "CENTRO", "DESCR"}));
    row("ExpexRang", Query, p({{"CENTRO", "CA"}, {"EXPE1", "00010/25"}, {"EXPE2", "00020/25"}}), names({"EXPEDIENTE"}));
    row("CargarExp", Select, p({{"CENT", "CA"}, {"CD", "LRV"}, {"FECHA", kDia}, {"TIPO", "A"}, {"BAN", "1"}}),
        names({"EXPEDIENTE", "PATERNO", "MATERNO", "PACIENTE", "FECHA_NAC", "EDAD", "CENTRO"}), 5);
    row("registra_expedientes_p", Write,
        p({{"P_CAMPUS", "LRV"},
           {"P_EXPEDIENTE", "x"},
           {"P_FECHA", kDia},
           {"P_NOMBRE", "x"},
           {"P_FOLIO", 1},
           {"P_CAJA", 1},
           {"P_NOTAVTA", 1},
           {"P_STATUS", "AU"},
           {"P_OBSERVACION", "x"},
           {"P_EXPEDIENTEOLD", "x"},
           {"P_PRESTACION", 1},
           {"P_NUMEMPL", 1},
           {"P_EMPLEADO", "x"},
           {"P_DEPENDENCIA", "x"},
           {"P_CENTRO", "CA"},
           {"P_FOLIOEXP", 1},
           {"P_CONTROL", "N"}}),
        {}, 17);
    row("BorrarExpediente", Write, p({{"NUM_CAJA", 1}, {"NOTA_VTA", 1}, {"CIUDAD", "LRV"}}), {}, 3);
    // File loans
    row("PrestamoExp", Query, {}, names({"CONSEC", "MATRICULA", "FECHA_DEVOLUCION"}));
    row("PrestamoExp1", Query, p({{"EXP", "00001/25"}, {"CENT", "CA"}}), names({"CONSEC"}));
    // Has no SQL of its own; whoever uses it supplies the text. The case checks that the text is
    // empty and goes no further, so neither parameters nor fields are listed.
    row("PrestamoExp2", Scratch);
    row("PrestamoExp3", Query, p({{"MAT", 1}}), names({"CONSEC", "DESCR"}));
    row("PrestamoExp4", Query, p({{"MAT", 1}}), names({"CONSEC", "DESCR"}));
    row("CargarPrestamoExp", Query, p({{"CD", "LRV"}, {"CENTRO", "CA"}}), names({"MATRICULA", "EXPEDIENTE"}));
    row("PrestamoExpCount", Query, p({{"MATRICULA", 1}}), names({"COUNT"}));
    row("PrestamoExpCount1", Query, p({{"MATRICULA", 1}, {"EXPEDIENTE", "00001/25"}}), names({"CONSEC"}));
    // Students
    row("ListaAlumnos", Query, {}, names({"MATRICULA", "TRABAJOS", "LKCentro"}));
    row("CtroAtencionAlumnos", Query, p({{"CD", "LRV"}}), names({"CENTRO", "DESCR"}));
    row("BuscarAlumno", Query, p({{"MATRICULA", 1}}), names({"NOMBRE"}));
    row("ListaAlumnos1", Query, {}, names({"MATRICULA"}));
    row("ListaAlumnos1a", Query, p({{"MATRICULA", 1}}), names({"MATRICULA"}));
    row("Canalizado", Statement, p({{"TRABAJOS", 1}, {"MATRICULA", 1}}));
    // Statistics
    row("est_edad", Select, estadistica, names({"EDAD", "TOTAL"}), 5);
    row("est_genero", Select, estadistica, names({"SEXO", "TOTAL", "CLSexo"}), 5);
    row("est_tipopaciente", Select, estadistica, names({"TIPOPACIENTE", "TOTAL", "CLPaciente"}), 5);
    row("est_motivocons", Select, estadistica, names({"MOTIVO", "TOTAL", "CLMotivo"}), 5);
    row("est_ocupa", Select, estadistica, names({"OCUPA", "TOTAL", "CLOcupa"}), 5);
    row("est_atencion", Select, estadistica, names({"ATENCION", "TOTAL", "CLAtencion"}), 5);
    row("est_recibeatencion", Select, estadistica, names({"CENTRO", "DESCRIPCION", "TOTAL"}), 5);
    row("est_lugarat", Select, estadistica, names({"LUGAR", "TOTAL", "CLLugar"}), 5);
    row("est_condientes", Select, estadistica, names({"COND", "TOTAL", "CLConDientes"}), 5);
    row("est_condtejidos", Select, estadistica, names({"COND", "TOTAL", "CLCondTej"}), 5);
    row("est_habitos", Select, estadistica, names({"HABIT", "TOTAL", "CLHabitos"}), 5);
    row("est_tartaro", Select, estadistica, names({"TARTARO", "TOTAL", "CLTartaro"}), 5);
    row("Clinicas", Query, p({{"CD", "LRV"}}), names({"CENTRO", "DESCR"}));
    // Marked Select although its selectable() result is not enforced: the case excuses this one
    // name, then opens it like the others and still demands the seven fields.
    row("est_caja", Select, p({{"P_CAJA", 1}, {"P_FECHA", kDia}}),
        names({"TOTAL", "CANCELADOS", "PESOS", "DOLARES", "TARJETA", "PRESTACION", "VOUCHER"}), 2);
    // Advances and account statements
    row("Anticipos1", Query, p({{"RECIBO", "1-1"}}), names({"RECIBO_ANTICIPO", "SALDO", "PAGO_INICIAL"}));
    row("Abonos", Query, p({{"RECIBO", "1-1"}}), names({"RECIBO_ANTICIPO", "RECIBOPAGO"}));
    row("registra_anticipo_p", Write,
        p({{"P_USUARIO", "x"},
           {"P_CAJA", 1},
           {"P_NOTAVTA", 1},
           {"P_EXPEDIENTE", "x"},
           {"P_PATERNO", "x"},
           {"P_MATERNO", "x"},
           {"P_NOMBRE", "x"},
           {"P_MATRICULA", 1},
           {"P_ALUMNO", "x"},
           {"P_IMPORTE", 1.0},
           {"P_NOMTRATAMIENTO", "x"},
           {"P_DESCUENTO", 0.0}}),
        {}, 12);
    row("registra_anticipos_a", Write,
        p({{"P_CAMPUS", "LRV"},
           {"P_EXPEDIENTE", "x"},
           {"P_RECIBO_ANTICIPO", "x"},
           {"P_PATERNO", "x"},
           {"P_MATERNO", "x"},
           {"P_PACIENTE", "x"},
           {"P_MATRICULA", 1},
           {"P_ALUMNO", "x"},
           {"P_IMPORTE_TOT", 1.0},
           {"P_SALDO", 1.0},
           {"P_NOMBRETRATAMIENTO", "x"},
           {"P_PAGO_INICIAL", 1.0}}),
        {}, 12);
    row("SaldosxExpediente", Select,
        p({{"P_EXPEDIENTE", "00001/25"}, {"P_CAMPUS", "LRV"}, {"CAJA", 0}, {"NOTA", 0}, {"BAN", 0}}),
        names({"CAMPUS", "EXPEDIENTE", "RECIBO_ANTICIPO", "MATRICULA", "ALUMNO", "IMPORTE_TOT", "SALDO", "PAGO_INICIAL",
               "NOMBRETRATAMIENTO", "FOLIO", "PRESTACION", "EMPLEADO", "NOMBRE_EMPLEADO", "DEPENDENCIA", "APAGAR",
               "NUM_CAJA", "NOTA_VTA", "TIPO_SERV"}),
        5);
    // One list for the three account statement procedures, so they have to offer the same twelve
    // columns. A column dropped from one of them fails that row alone.
    const QStringList movimientos = names({"RECIBO", "EXPEDIENTE", "MATRICULA", "TIPO_MOV", "FECHA_MOV", "CONCEPTO",
                                           "IMPORTE", "SALDO", "CONSEC", "SALDO_ANT", "RECIBOPAGO", "TIPO_SERV"});
    row("edocta", Select, p({{"P_EXPEDIENTE", "00001/25"}, {"P_CAMPUS", "LRV"}}), movimientos, 2);
    // The two procedures that start from a previous balance take the payment receipt as a third
    // input, which is why they do not share the two-parameter map of edocta.
    const QVariantMap recibo = p({{"P_EXPEDIENTE", "00001/25"}, {"P_CAMPUS", "LRV"}, {"P_RECIBOPAGO", "1-1"}});
    row("edoctasaldoant", Select, recibo, movimientos, 3);
    row("edoctasaldoant1", Select, recibo, movimientos, 3);
    row("edoctaxclinica", Select, p({{"P_CENTRO", "CA"}, {"P_CIUDAD", "LRV"}, {"P_STATUS", "N"}}),
        names({"EXPEDIENTE", "PATERNO", "MATERNO", "PACIENTE", "CENTRO", "SALDO"}), 3);
    row("Qry000", Scratch);
    return t;
}

} // namespace

// One demo installation for the whole program: each case works on rows of its own.
class TestDMOdonto : public QObject {
    Q_OBJECT
private slots:
    // Builds everything the shared cases rely on, in a fixed order: the installation, then the
    // extra rows, then the modules. QtTest runs this once before the first case, so a row added
    // here can change the counts and lists expected further down.
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        const QString db = Installation::clinicDatabase();
        // Area 7 is the target of the join case, which moves a service from area 6 to 7 and then
        // reads ORTODONCIA. Both new areas have to be inserted before the statement that gives
        // centre ZZ all areas of LRV; an area added after it would be missing from ZZ and spoil
        // the empty result expected from ConsultaAreas.
        TestInstallation::exec(db, "insert into areaventa (tipo_prod, descr, ciudad) values (7, 'ORTODONCIA', 'LRV')");
        TestInstallation::exec(db,
                               "insert into areaventa (tipo_prod, descr, ciudad) values (11, 'OTRO SECTOR', 'LRV')");
        // The two admissions share day and centre and differ in status, because the stored filter
        // of CargarAdmisiones is expected to hide one of the rows that the query returns. Folio 1
        // is also the admission without a patient file in the query edges.
        TestInstallation::exec(db, "insert into admision (folio, fecha, status, centro) values (1, ?, 'AU', 'CA')",
                               {kDia});
        TestInstallation::exec(db, "insert into admision (folio, fecha, status, centro) values (2, ?, 'PD', 'CA')",
                               {kDia});
        TestInstallation::exec(db, "insert into datosgenerales (folio, paterno) values (1, 'A')");
        TestInstallation::exec(db, "insert into datosgenerales (folio, paterno) values (2, 'B')");
        // One file inside and one outside the text range 00010/25 to 00020/25. 00015/24 falls
        // inside because the fourth and fifth characters settle the comparison before the year is
        // reached; 00021/25 is past the upper end at the fifth character.
        for (const char* exp : {"00015/24", "00021/25"})
            TestInstallation::exec(
                db, "insert into expedientes (campus, expediente, status, centro) values ('LRV', ?, 'AU', 'CA')",
                {QString::fromLatin1(exp)});
        // A centre that already offers every area of the campus.
        TestInstallation::exec(db,
                               "insert into serviciosxctro select 'ZZ', tipo_prod from areaventa where ciudad='LRV'");
        // Built without publishing the globals. Look-ups into other modules therefore stay pending
        // on this set, and the cases about them create their own.
        m_modulos = std::make_unique<kadmo::test::Modulos>();
    }
    void cleanupTestCase()
    {
        // Reverse order of creation: the modules hold datasets on the installation's database, so
        // they go before it does.
        m_modulos.reset();
        m_inst.reset();
    }

    // QtTest pairs this with the case of the same name and runs that case once per row. The values
    // must be streamed in the order of the columns; kind travels as an int and is compared with
    // the enumerators again in the case.
    void everyDatasetOpensOnAFreshDatabase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("inputs");
        for (const Fila& f : tabla())
            QTest::newRow(f.name) << int(f.kind) << f.params << f.fields << f.inputs;
    }
    // Takes one dataset as far as its kind allows. Scratch stops at the empty SQL, Statement and
    // Write stop after preparation so that no data changes, and Query and Select go on to open and
    // have their fields checked. An empty result is acceptable, since the fields must exist
    // without any rows.
    void everyDatasetOpensOnAFreshDatabase()
    {
        QFETCH(int, kind);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, fields);
        QFETCH(int, inputs);
        // The tag is the dataset name from the table, so no separate name column is needed.
        kadmo::Dataset* ds = modulos().odonto->dataset(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(ds);
        // With the demo settings all datasets belong on the Firebird connection; the Informix
        // choice has a case of its own.
        QCOMPARE(ds->connection(), modulos().conexion->FBOdonto);
        // The module set is shared, so an earlier case may have left this dataset open with other
        // parameter values.
        ds->close();
        if (kind == Scratch) {
            QVERIFY(ds->sql().isEmpty());
            return;
        }
        try {
            // Preparation comes first because the input list and selectable() are read right after
            // it. Plain queries fail the cast and skip this block.
            if (auto* sp = qobject_cast<kadmo::StoredProc*>(ds)) {
                sp->prepare();
                if (inputs >= 0)
                    QCOMPARE(sp->inputParams().size(), inputs);
                // Without selectable() a procedure would not be expected to return rows, so a
                // Select row has to report it. est_caja is the single exception by name.
                if (kind == Select)
                    QVERIFY2(sp->selectable() || ds->name() == QLatin1String("est_caja"), "devuelve filas");
            }
            // Set after the preparation of a procedure. For Statement and Write rows this is the
            // last use of the values, which here just exercise the parameter names.
            for (auto it = params.constBegin(); it != params.constEnd(); ++it)
                ds->paramByName(it.key()).setValue(it.value());
            if (kind == Statement || kind == Write) {
                if (kind == Statement) {
                    // A bare query on the same connection lets the engine parse the SQL without
                    // executing it, and the engine's own message explains a failure. Procedures
                    // that write have already passed through prepare() above.
                    QSqlQuery q(ds->connection()->database());
                    QVERIFY2(q.prepare(ds->sql()), qPrintable(q.lastError().text()));
                }
                return;
            }
            ds->open();
        } catch (const kadmo::DbError& e) {
            // Turns a database error into a failure of this row with its message; the remaining
            // rows still run.
            QFAIL(qPrintable(e.message()));
        }
        for (const QString& f : fields)
            QVERIFY2(ds->findField(f), qPrintable(f));
        ds->close();
    }

    // Guards the table itself: a dataset missing from it, a name no longer in the module or a name
    // listed twice makes the lists differ. Both are sorted first because the table groups by
    // subject, while the module has an order of its own.
    void everyDatasetIsInTheTable()
    {
        QStringList listed;
        for (const Fila& f : tabla())
            listed << QString::fromLatin1(f.name);
        QStringList module;
        for (kadmo::Dataset* ds : modulos().odonto->datasets())
            module << ds->name();
        listed.sort();
        module.sort();
        QCOMPARE(module, listed);
    }

    // The third row shows that the setting has to read exactly Informix to switch engines; an
    // unknown spelling, here firebird in lower case, ends up on Firebird.
    void onlyAreaVenta4StaysOnTheFirebirdConnection_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("informix");
        QTest::newRow("Firebird") << "Firebird" << false;
        QTest::newRow("Informix") << "Informix" << true;
        QTest::newRow("other spelling") << "firebird" << false;
    }
    // The connection is settled while the modules are being built, so the setting has to be
    // written before the set is created, and a new set is needed for each engine.
    void onlyAreaVenta4StaysOnTheFirebirdConnection()
    {
        QFETCH(QString, engine);
        QFETCH(bool, informix);
        m_inst->setSetting("SQL", "cliente", engine);
        kadmo::Messages::Script boxes; // no Informix server here: the connection box is expected
        kadmo::test::Modulos m;
        // Put back before the first comparison. A failing QCOMPARE leaves the function at once,
        // and later cases would then build their modules with the wrong engine.
        m_inst->setSetting("SQL", "cliente", "Firebird");
        for (kadmo::Dataset* ds : m.odonto->datasets()) {
            // With Informix this is true for all datasets but AreaVenta4. With the other two
            // settings it is false throughout, so AreaVenta4 needs no special treatment there.
            const bool enInformix = informix && ds != m.odonto->AreaVenta4;
            QCOMPARE(ds->connection(), enInformix ? m.conexion->InfxOdonto : m.conexion->FBOdonto);
        }
    }

    // Both rows change a key that the demo data already holds, and the change stays in the shared
    // database afterwards. The new value must not be present in the result beforehand, or the
    // final look-up would prove nothing.
    void aCachedUpdateCanChangeTheKey_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("text key") << "Metodopagocfdi" << QVariantMap{} << "CLAVE" << QVariant("99") << QVariant("98");
        // A join whose changes go to serviciosxctro alone.
        QTest::newRow("join") << "ServxCtro" << p({{"CENT", "CA"}}) << "TIPO_PROD" << QVariant(6) << QVariant(7);
    }
    // Changes the key of an existing row and reads it back from the database. The update has to
    // find its row by the old key: were it to search for 98 instead of 99, no row would match and
    // 99 would still be there after reopening.
    void aCachedUpdateCanChangeTheKey()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, params);
        QFETCH(QString, key);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        kadmo::Dataset* ds = modulos().odonto->dataset(dataset);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            ds->paramByName(it.key()).setValue(it.value());
        ds->close();
        ds->open();
        // Taken before the change and compared after reopening, so that an insert in place of an
        // update, or a row that drops out of the join, is noticed.
        const int rows = ds->recordCount();
        QVERIFY(ds->locate(key, before));
        ds->edit();
        ds->fieldByName(key).setValue(after);
        ds->post();
        // Posting is expected to send the change by itself, leaving nothing in the cache and
        // requiring no separate apply step.
        QVERIFY(!ds->updatesPending());
        // Reopening discards the local rows, so the checks below see what the database stored.
        ds->close();
        ds->open();
        QCOMPARE(ds->recordCount(), rows);
        QVERIFY(!ds->locate(key, before));
        QVERIFY(ds->locate(key, after));
        // The dataset still stands on the row just located. DESCR comes from the joined areaventa
        // row, so it must now describe area 7 although the update touched serviciosxctro alone.
        if (dataset == QLatin1String("ServxCtro"))
            QCOMPARE(ds->fieldByName("DESCR").asString(), QStringLiteral("ORTODONCIA"));
    }

    // The expected lists separate no rows from one empty value. An admission without a file still
    // yields one row with an empty EXPEDIENTE, while the centre that offers every area yields no
    // row at all. The holder classes skip 3, which the calculated field tests use as a beneficiary
    // class.
    void edgesOfTheQueries_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("admission without a file")
            << "ExpedienteAdmision" << p({{"FOLIO", 1}}) << "EXPEDIENTE" << QStringList{""};
        QTest::newRow("file range compares text")
            << "ExpexRang" << p({{"CENTRO", "CA"}, {"EXPE1", "00010/25"}, {"EXPE2", "00020/25"}}) << "EXPEDIENTE"
            << QStringList{"00015/24"};
        QTest::newRow("centre offering every area")
            << "ConsultaAreas" << p({{"CENTRO", "ZZ"}, {"CD", "LRV"}}) << "TIPO_PROD" << QStringList{};
        QTest::newRow("holder classes") << "PrestacionSB" << QVariantMap{} << "PRESTACION"
                                        << QStringList{"1", "2", "4", "5"};
    }
    // Compares all values of one field as text and in the order returned, so a change in sorting
    // fails as surely as a missing or additional row.
    void edgesOfTheQueries()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, params);
        QFETCH(QString, field);
        QFETCH(QStringList, values);
        kadmo::Dataset* ds = modulos().odonto->dataset(dataset);
        ds->close();
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            ds->paramByName(it.key()).setValue(it.value());
        ds->open();
        QStringList got;
        for (ds->first(); !ds->eof(); ds->next())
            got << ds->fieldByName(field).asString();
        QCOMPARE(got, values);
    }

    // The number is how many rows of the seeded data the stored filter removes once it is switched
    // on.
    void storedFiltersAreOffUntilAWindowSwitchesThemOn_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("hidden");
        QTest::newRow("AreaVenta") << "AreaVenta" << p({{"CD", "LRV"}}) << 1;
        QTest::newRow("AreaVenta3") << "AreaVenta3" << p({{"CD", "LRV"}}) << 1;
        QTest::newRow("ConsultaAreas") << "ConsultaAreas" << p({{"CENTRO", "CA"}, {"CD", "LRV"}}) << 1;
        QTest::newRow("CargarAdmisiones") << "CargarAdmisiones" << p({{"FECHA", kDia}, {"CENT", "CA"}}) << 1;
    }
    // Opens without the filter, counts, switches it on and counts again. The difference is checked
    // rather than the totals, so demo rows that pass the filter can be added without touching the
    // table.
    void storedFiltersAreOffUntilAWindowSwitchesThemOn()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, params);
        QFETCH(int, hidden);
        kadmo::Dataset* ds = modulos().odonto->dataset(dataset);
        ds->close();
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            ds->paramByName(it.key()).setValue(it.value());
        ds->open();
        QVERIFY(!ds->filtered());
        const int all = ds->recordCount();
        // Makes sure there is something to hide; with too few rows the expected count below would
        // turn negative.
        QVERIFY(all >= hidden);
        ds->setFiltered(true);
        QCOMPARE(ds->recordCount(), all - hidden);
    }

    // An empty expected text means that any non-empty value will do, as for LKPrograma; it does
    // not mean that the field should be empty.
    void lookUpsFindTheirSources_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("centre of a user") << "ControlUsuarios" << p({{"ORIGEN", "LRV"}}) << "LKCentro"
                                          << "CLINICA ARBOLADA";
        QTest::newRow("cash box of a user") << "ControlUsuarios" << p({{"ORIGEN", "LRV"}}) << "LKCaja"
                                            << "CAJA 01";
        QTest::newRow("class of a discount")
            << "Prestacionxserv" << p({{"CENTRO", "CA"}, {"TIPO", 5}}) << "LKPrestacion"
            << "EMPLEADO UNIVERSITARIO";
        QTest::newRow("unit of a price") << "Listaprecios1" << p({{"TIPOPROD", 6}}) << "LKUnidad"
                                         << "PIEZA";
        QTest::newRow("programme of a centre") << "CtroAtencion" << p({{"CD", "LRV"}}) << "LKPrograma"
                                               << "";
        QTest::newRow("account of a sales area") << "AreaVenta" << p({{"CD", "LRV"}}) << "LKGenero"
                                                 << "INGRESOS";
        QTest::newRow("tax class of a price, two keys") << "Listaprecios1" << p({{"TIPOPROD", 6}}) << "LKClasifiva"
                                                        << "ENAJENACIÓN DE BIENES";
    }
    // Opens the dataset on published modules and reads the look-up on the first row, so the
    // expected text belongs to whichever row the query returns first.
    void lookUpsFindTheirSources()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, params);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        kadmo::test::Modulos m; // modules of their own, reachable through the globals
        m.publicar();
        auto* ds = m.odonto->dataset(dataset);
        // LKCentro reads from CtroAtencion1, which takes the campus as a parameter. It therefore
        // has to be set and open before the users are read.
        if (dataset == QLatin1String("ControlUsuarios")) {
            m.odonto->CtroAtencion1->paramByName("CD").setValue("LRV");
            m.odonto->CtroAtencion1->open();
        }
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            ds->paramByName(it.key()).setValue(it.value());
        ds->open();
        // Asked after opening, because that is when look-ups are added. Datasets of other classes
        // keep no such list and go straight to the field checks.
        if (auto* conBusquedas = qobject_cast<DatasetConBusquedas*>(ds))
            QVERIFY2(!conBusquedas->busquedasPendientes().contains(field), "la búsqueda no encontró su módulo");
        QVERIFY(!ds->isEmpty());
        kadmo::Field& f = ds->fieldByName(field);
        // Rules out a stored or calculated column that happens to deliver the same text.
        QCOMPARE(f.kind(), kadmo::FieldKind::Lookup);
        if (!expected.isEmpty())
            QCOMPARE(f.asString(), expected);
        else
            QVERIFY(!f.asString().isEmpty());
    }

    // Follows one dataset through both states. Opened before the globals are published, LKCaja is
    // listed as pending and is no field; after publishing, closing and reopening, it is a field
    // and no longer pending.
    void aLookUpIntoALaterModuleIsAddedWhenItExists()
    {
        kadmo::test::Modulos m; // globals not published: the cashier module is not reachable yet
        auto* ds = m.odonto->ControlUsuarios;
        ds->paramByName("ORIGEN").setValue("LRV");
        ds->open();
        QVERIFY(ds->busquedasPendientes().contains("LKCaja"));
        QVERIFY(!ds->findField("LKCaja"));
        // The field list is completed on opening, so publishing alone would not bring LKCaja in.
        ds->close();
        m.publicar();
        ds->open();
        QVERIFY(!ds->busquedasPendientes().contains("LKCaja"));
        QVERIFY(ds->findField("LKCaja"));
    }

private:
    // Valid between initTestCase and cleanupTestCase; outside that span the pointer is null.
    kadmo::test::Modulos& modulos() { return *m_modulos; }
    // Declared before the modules so that, if cleanup does not run, member destruction still
    // removes the modules first.
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
};

// The .moc file included next is needed because the Q_OBJECT class is defined in a source file
// rather than in a header.
KADMO_TEST_MAIN(TestDMOdonto)
#include "test_dmodonto.moc"
