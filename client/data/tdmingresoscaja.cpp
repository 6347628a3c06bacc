/*
 * Turns the cashier's SQL into ready-made objects: the constructor calls one create method per
 * subject, and each fills public members with a dataset or stored procedure, its text and its
 * typed parameters. No query is opened and no procedure executed while this is set up; callers
 * fill in the parameters and do that later. Notes are identified throughout by the pair of box
 * number and note number. The finance module is reached from a deferred callback alone, so this
 * module can be built before that one exists.
 */
#include "client/data/tdmingresoscaja.h"

#include "client/data/dmsupport.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"

using kadmo::FieldType;
using Out = kadmo::ParamDirection;

// The constructor does not set this pointer, so it stays null until the code that creates the
// module assigns it.
TDMIngresosCaja* DMIngresosCaja = nullptr;

namespace {
// These short names keep the long parameter tables below readable and are local to this source
// file.
constexpr FieldType Int = FieldType::Integer;
constexpr FieldType Small = FieldType::SmallInt;
constexpr FieldType Dbl = FieldType::Float;
constexpr FieldType Str = FieldType::String;
constexpr FieldType Date = FieldType::Date;
} // namespace

// conexion must be valid and its FBOdonto already created, because that pointer is handed to every
// dataset right here. The pointer members have no initial value of their own: each gets one in the
// create methods or in the last line of the body.
TDMIngresosCaja::TDMIngresosCaja(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMIngresosCaja"), parent)
{
    // No binding step: in both engines these datasets stay on the Firebird clinic
    // connection, where the payment transaction runs.
    kadmo::Connection* fb = conexion->FBOdonto;
    // The order of the five calls is free. None of them uses a dataset that another one creates,
    // except inside the calculation handlers, which read the member when a row is calculated.
    createNotas(fb);
    createProcedimientos(fb);
    createCatalogos(fb);
    createCajas(fb);
    createCorte(fb);
    // Qry000 is created without SQL, so its user has to supply the text before opening it, and
    // must not count on finding the text of an earlier use.
    Qry000 = add(QStringLiteral("Qry000"), fb);
}

// The note counter is kept per box in datoscaja, so note 120 can exist in box 1 and in box 2. That
// is why the joins between note tables match num_caja as well as nota_vta; a join on nota_vta
// alone would mix the boxes.
void TDMIngresosCaja::createNotas(kadmo::Connection* fb)
{
    // Reads the same row as RegistroVtas but with its own parameter names and its own cursor.
    // Qry405_5CalcFields reopens RegistroVtas for each row it calculates, and a note held in
    // Ticket is not disturbed by that.
    Ticket = add(QStringLiteral("Ticket"), fb,
                 QStringLiteral("SELECT * from registrovtas where num_caja=:caja and nota_vta=:nota"));
    dm::declareParams(Ticket, {{"CAJA", Int}, {"NOTA", Int}});

    // Qry405_5CalcFields passes NUM_CAJA and NOTA_VTA to this dataset by name, so renaming a
    // parameter here means changing the handler too.
    RegistroVtas = add(QStringLiteral("RegistroVtas"), fb,
                       QStringLiteral("select * from registrovtas where num_caja=:num_caja and nota_vta=:nota_vta"));
    dm::declareParams(RegistroVtas, {{"NUM_CAJA", Int}, {"NOTA_VTA", Int}});

    // The date is a lower limit with no upper one: 1 March lists the notes of that day and of all
    // later days. The inner join takes PACIENTE from the payer row, so a note without a payer row
    // is not listed.
    CargaRegistrovtas = add(
        QStringLiteral("CargaRegistrovtas"), fb,
        QStringLiteral(
            "select r.num_caja, r.nota_vta, r.mpio, r.fecha, r.tipo_sal, r.tipo_vta, r.factura, r.fecha_factura,"
            " r.fechafacturacfdi, r.observ, r.status, r.capto, r.importe_tot, r.tipocambio, r.tipo_serv, r.correo,"
            " r.rfc, r.razonsocial, r.tipo_fact, r.imp_findividual, r.pk_tipo_cliente, r.matricula, r.alumno,"
            " r.paqueteid, r.campusid, r.sistemaid, r.polizaid, r.facturant, r.fecha_cancel, r.pk_tipo_solicitud,"
            " r.recibo, r.idcobro, p.paciente"
            " from registrovtas r"
            " join pagos_odontologia p on p.num_caja=r.num_caja and p.nota_vta=r.nota_vta"
            " where r.num_caja=:caja and r.fecha>=:fecha"
            " order by r.nota_vta desc"));
    dm::declareParams(CargaRegistrovtas, {{"CAJA", Int}, {"FECHA", Date}});

    // The patient's full name is matched exactly, as the payer row stores it.
    ConsultaNotas = add(QStringLiteral("ConsultaNotas"), fb,
                        QStringLiteral("select r.num_caja, r.nota_vta, r.fecha, r.importe_tot, r.tipo_serv, r.status,"
                                       " p.paciente, p.centro"
                                       " from registrovtas r"
                                       " join pagos_odontologia p on p.num_caja=r.num_caja and p.nota_vta=r.nota_vta"
                                       " where p.paciente=:nombre"
                                       " order by r.num_caja, r.nota_vta"));
    dm::declareParams(ConsultaNotas, {{"NOMBRE", Str}});
    dm::moneyFields(ConsultaNotas, {QStringLiteral("IMPORTE_TOT")});

    // The rows follow the sold lines, not the notes: a note of 900 with three lines comes back
    // three times, each time with IMPORTE_TOT 900, so adding that column up would give 2700. A
    // line drops out when its code is not in listaprecios or its product type has no areaventa row
    // for the city. Cancelled notes are left out, while a note with an empty status stays in.
    NotasxAlumno = add(QStringLiteral("NotasxAlumno"), fb,
                       QStringLiteral("select r.num_caja, r.nota_vta, r.fecha, r.importe_tot, p.expediente, p.paciente,"
                                      " r.alumno, d.codigo, l.descr"
                                      " from detallevtas d"
                                      " join listaprecios l on l.codigo=d.codigo"
                                      " join registrovtas r on r.num_caja=d.num_caja and r.nota_vta=d.nota_vta"
                                      " join pagos_odontologia p on p.num_caja=d.num_caja and p.nota_vta=d.nota_vta"
                                      " join areaventa a on a.tipo_prod=d.tipo_prod"
                                      " where r.matricula=:matricula and a.ciudad=:ciudad"
                                      " and coalesce(r.status, '')<>'CA'"
                                      " order by r.fecha desc, r.num_caja desc, r.nota_vta desc"));
    dm::declareParams(NotasxAlumno, {{"MATRICULA", Int}, {"CIUDAD", Str}});
    dm::moneyFields(NotasxAlumno, {QStringLiteral("IMPORTE_TOT")});

    // This and the next two datasets read the parts of one note: the payer, the sold lines and the
    // payment form.
    PagosOdontologia1 = add(QStringLiteral("PagosOdontologia1"), fb,
                            QStringLiteral("select * from pagos_odontologia where num_caja=:caja and nota_vta=:nota"));
    Detallevtas1 = add(QStringLiteral("Detallevtas1"), fb,
                       QStringLiteral("select * from detallevtas where num_caja=:caja and nota_vta=:nota"));
    FormaPago1 = add(QStringLiteral("FormaPago1"), fb,
                     QStringLiteral("select * from formapago where num_caja=:caja and nota_vta=:nota"));
    // All three statements use the same two parameter names, so one declaration serves them and a
    // caller can pass the same pair of values to each.
    for (kadmo::Dataset* d : {PagosOdontologia1, Detallevtas1, FormaPago1})
        dm::declareParams(d, {{"CAJA", Int}, {"NOTA", Int}});
    dm::moneyFields(FormaPago1);

    // An aggregate without grouping returns one row even when nothing matches, so for a box
    // without notes the result is a null value and not an empty dataset. It reads the highest note
    // registered, which is separate from the counter in datoscaja.
    UltimaNota = add(QStringLiteral("UltimaNota"), fb,
                     QStringLiteral("select max(nota_vta) from registrovtas where num_caja=:caja"));
    dm::declareParams(UltimaNota, {{"CAJA", Int}});

    // Changes the name in registrovtas alone; the names in the payer row are changed by
    // ActualizaPagosOdontologia.
    ActualizaNombre
        = add(QStringLiteral("ActualizaNombre"), fb,
              QStringLiteral("update registrovtas set alumno=:nombre where num_caja=:caja and nota_vta=:nota"));
    dm::declareParams(ActualizaNombre, {{"NOMBRE", Str}, {"CAJA", Int}, {"NOTA", Int}});

    // The payer row's PACIENTE takes the parameter NOMBRE and its NOMBRE the parameter
    // PACIENTE: the patient look-up passes them that way round.
    ActualizaPagosOdontologia
        = add(QStringLiteral("ActualizaPagosOdontologia"), fb,
              QStringLiteral("update pagos_odontologia set paciente=:nombre, paterno=:paterno, materno=:materno,"
                             " nombre=:paciente where num_caja=:caja and nota_vta=:nota"));
    // With NOMBRE "ANA LOPEZ RUIZ" and PACIENTE "ANA", the column paciente receives the full name
    // and the column nombre receives "ANA". ConsultaNotas searches the column paciente for the
    // full name, so swapping the two values would make the note impossible to find there.
    dm::declareParams(
        ActualizaPagosOdontologia,
        {{"NOMBRE", Str}, {"PATERNO", Str}, {"MATERNO", Str}, {"PACIENTE", Str}, {"CAJA", Int}, {"NOTA", Int}});
}

// Each entry gives the member's own name, the procedure's name in the database and its parameters.
// A parameter without a direction is an input, and the number after a string type is its width,
// which has to fit the procedure's declaration.
void TDMIngresosCaja::createProcedimientos(kadmo::Connection* fb)
{
    // Creates the object and declares its parameters in one step, so no procedure is left without
    // its declaration. Both names pass through QLatin1String and must therefore be Latin-1 text.
    auto proc = [&](const char* name, const char* procedure, std::initializer_list<dm::ParamDecl> params) {
        auto* p = add<kadmo::StoredProc>(QLatin1String(name), fb);
        dm::declareProc(p, QLatin1String(procedure), params);
        return p;
    };
    // There are inputs only: the note number goes in as P_NOTAVTA and none comes back, so the
    // caller must have taken it from the box's counter beforehand. P_PACIENTE is 80 characters
    // wide here but 100 in registra_anticipo_odontologia_p, so a name that fits there may be too
    // long for this one.
    registra_pago_odontologia_p
        = proc("registra_pago_odontologia_p", "KDREGISTRA_PAGO_ODO_P",
               {{"P_NUMCAJA", Int},      {"P_NOTAVTA", Int},      {"P_MPIO", Str, 1},     {"P_USUARIO", Str, 8},
                {"P_IMPORTE", Dbl},      {"P_TIPOSERV", Str, 25}, {"P_TIPOCTE", Int},     {"P_PACIENTE", Str, 80},
                {"P_MATRICULA", Int},    {"P_ALUMNO", Str, 100},  {"P_TIPOCAMBIO", Dbl},  {"P_PESOS", Dbl},
                {"P_DOLARES", Dbl},      {"P_CHEQUE", Dbl},       {"P_CREDITO", Dbl},     {"P_CAMBIO", Dbl},
                {"P_IMPRESTACION", Dbl}, {"P_NUMCHEQUE", Str, 8}, {"P_NUMEMPL", Int},     {"P_EXPEDIENTE", Str, 8},
                {"P_TURNO", Str, 2},     {"P_CENTRO", Str, 4},    {"P_PRESTACION", Int},  {"P_PORDSCTO", Int},
                {"P_IMPDSCTO", Dbl},     {"P_AREA", Str, 2},      {"P_PATERNO", Str, 40}, {"P_MATERNO", Str, 40},
                {"P_NOMBRE", Str, 70}});
    // The parameters hold a single code with its quantity and price. A note with three codes
    // therefore takes three calls with the same P_CAJA and P_NOTAVTA.
    spinsdetalle = proc("spinsdetalle", "KDREGISTRA_SPINSDETALLE_P",
                        {{"P_CAJA", Int},
                         {"P_NOTAVTA", Int},
                         {"P_CODIGO", Int},
                         {"P_CANT", Int},
                         {"P_PRECIO", Dbl},
                         {"P_PORCDESCTO", Int},
                         {"P_NOMBRE", Str, 40},
                         {"P_PROG", Int},
                         {"P_SSCTA", Small},
                         {"P_DESADIC", Str, 255},
                         {"P_FONDO", Str, 2},
                         {"P_ORIG", Str, 2},
                         {"P_SAFOLIO", Str, 12},
                         {"P_FTEFTO", Int},
                         {"P_AREACTR", Str, 2}});
    // Like spinsdetalle this takes one code per call, but it is tied to the patient's file through
    // P_EXPEDIENTE and carries the date and a longer description.
    registra_historicodontologia_p = proc("registra_historicodontologia_p", "KDREGISTRA_HISTORICO_ODO_P",
                                          {{"P_EXPEDIENTE", Str, 8},
                                           {"P_CODIGO", Int},
                                           {"P_TIPO_PROD", Int},
                                           {"P_CVE_PROD", Int},
                                           {"P_CAJA", Int},
                                           {"P_NOTAVTA", Int},
                                           {"P_FECHA", Date},
                                           {"P_DESCR", Str, 200},
                                           {"P_CANT", Int},
                                           {"P_PRECIO", Dbl},
                                           {"P_MATRICULA", Int},
                                           {"P_ORIGEN", Str, 2},
                                           {"P_AREACTR", Str, 2}});
    // One call describes one payment method with its own amount, currency and rate. A note paid
    // with 300 by one method and 200 by another needs two calls with the same CAJA and NOTA.
    sp_registrametodopago = proc("sp_registrametodopago", "KDREGISTRA_METODOPAGO_P",
                                 {{"CAJA", Int},
                                  {"NOTA", Int},
                                  {"CVE", Str, 2},
                                  {"IMPORTE", Dbl},
                                  {"CTA", Str, 50},
                                  {"RFCBANCO", Str, 13},
                                  {"BANCO", Str, 300},
                                  {"OPERACION", Str, 50},
                                  {"RFCDESTINO", Str, 13},
                                  {"CTADESTINO", Str, 50},
                                  {"MONEDA", Str, 3},
                                  {"TIPOCAMBIO", Dbl}});
    // It receives nothing but the note's key, so whatever it needs to know about the note must
    // already be in the tables when it is called. Running on the same connection, it also sees
    // rows that the open transaction has not committed yet.
    registraiva = proc("registraiva", "KDREGISTRAIVA", {{"CAJA", Int}, {"NOTA", Int}});
    registra_anticipo_odontologia_p = proc("registra_anticipo_odontologia_p", "KDREGISTRA_ANTICIPO_ODO_P",
                                           {{"P_NUMCAJA", Int},
                                            {"P_EXPEDIENTE", Str, 8},
                                            {"P_PACIENTE", Str, 100},
                                            {"P_TURNO", Str, 2},
                                            {"P_CENTRO", Str, 4},
                                            {"P_PRESTACION", Int},
                                            {"P_PATERNO", Str, 40},
                                            {"P_MATERNO", Str, 40},
                                            {"P_NOMBRE", Str, 70}});
    // The answer comes back in the output parameters, to be read after execution, and not as a row
    // set. The width 0 on the numeric outputs merely fills the place before the direction.
    consulta_empleado_p = proc("consulta_empleado_p", "KDCONSULTA_EMPLEADO_P",
                               {{"P_NUMEMPL", Int},
                                {"NOMBRE", Str, 102, Out::Output},
                                {"CVE_UNIDA", Small, 0, Out::Output},
                                {"DESCRIPCION", Str, 100, Out::Output},
                                {"TIPO_EMPLEADO", Int, 0, Out::Output},
                                {"VIGENTE", Str, 1, Out::Output},
                                {"MENSAJE", Str, 80, Out::Output}});
    verifica_pagodetratamiento_p = proc("verifica_pagodetratamiento_p", "KDVERIFICA_PAGODETRATAMIENTO_P",
                                        {{"P_EXPEDIENTE", Str, 8},
                                         {"P_CODIGO", Int},
                                         {"VALOR", Int, 0, Out::Output},
                                         {"MENSAJE", Str, 100, Out::Output}});
    // Parameter names are those of each procedure and do not follow one pattern: the box is V_CAJA
    // here, NUM_CAJA in the next two and CAJA in registraiva. A value has to be set under the name
    // declared for that procedure.
    CancelaRecibo = proc("CancelaRecibo", "KDCANCELARECIBO", {{"V_CAJA", Int}, {"V_NOTA", Int}, {"V_OBS", Str, 200}});
    BorrarDetalleVtas = proc("BorrarDetalleVtas", "KDBORRARDETALLEVTAS", {{"NUM_CAJA", Int}, {"NOTA_VTA", Int}});
    SP550 = proc("SP550", "SP550", {{"NUM_CAJA", Int}, {"NOTA_VTA", Int}});
    // Takes the same user, box and date that CorteBancario filters by, so both should be given the
    // same three values.
    CompletaCorteBancario
        = proc("CompletaCorteBancario", "KDCOMPLETACORTEBANCARIO", {{"USR", Str, 8}, {"CAJA", Int}, {"FECHA", Date}});
}

// Where a table has both a list and a dataset ending in 1, the latter reads by the key value:
// Prestaciones1 by class number, ListaPrecios1 by code whatever the product type.
void TDMIngresosCaja::createCatalogos(kadmo::Connection* fb)
{
    Prestaciones
        = add(QStringLiteral("Prestaciones"), fb, QStringLiteral("select * from prestaciones order by prestacion"));
    Prestaciones1 = add(QStringLiteral("Prestaciones1"), fb,
                        QStringLiteral("SELECT * FROM Prestaciones where prestacion=:prestacion"));
    dm::declareParams(Prestaciones1, {{"PRESTACION", Int}});
    // Same query as Prestaciones on a separate cursor, so moving through one list does not move
    // the other.
    PrestacionSB
        = add(QStringLiteral("PrestacionSB"), fb, QStringLiteral("select * from prestaciones order by prestacion"));

    // A beneficiary class names its holder class in BENEFICIARIO, a one-character
    // column; the class number is compared as text so that a number of two digits
    // finds nothing instead of overflowing the column.
    PrestacionBeneficio = add(QStringLiteral("PrestacionBeneficio"), fb,
                              QStringLiteral("select * from prestaciones"
                                             " where beneficiario=cast(:prestacion as varchar(11))"
                                             " order by prestacion"));
    dm::declareParams(PrestacionBeneficio, {{"PRESTACION", Int}});
    PrestacionBeneficio->setFieldType(QStringLiteral("BENEFICIARIO"), FieldType::String, 2);

    Prestacionxserv1 = add(QStringLiteral("Prestacionxserv1"), fb,
                           QStringLiteral("select tipo_prod, prestacion, porcent, edad from prestacionxserv"
                                          " where tipo_prod=:tipo and prestacion=:prestacion and centro=:centro"));
    dm::declareParams(Prestacionxserv1, {{"TIPO", Int}, {"PRESTACION", Int}});

    ListaPrecios
        = add(QStringLiteral("ListaPrecios"), fb,
              QStringLiteral("SELECT * FROM  listaprecios Listaprecios where tipo_prod=:tipo_prod order by descr"));
    dm::declareParams(ListaPrecios, {{"TIPO_PROD", Int}});
    ListaPrecios1
        = add(QStringLiteral("ListaPrecios1"), fb, QStringLiteral("select * from listaprecios where codigo=:codigo"));
    dm::declareParams(ListaPrecios1, {{"CODIGO", Int}});

    Clasifservicios = add(QStringLiteral("Clasifservicios"), fb,
                          QStringLiteral("SELECT * FROM Clasifservicios where ciudad=:cd and tipo_prod=:tipo_prod"));
    dm::declareParams(Clasifservicios, {{"CD", Str}, {"TIPO_PROD", Int}});

    // Reads every row of Control and returns LLAVE with the rate, whereas TipoCam below writes to
    // the row with llave '1' alone. A reader that wants the rate TipoCam sets has to look at that
    // row.
    TipoCambio = add(QStringLiteral("TipoCambio"), fb, QStringLiteral("SELECT tipo_cam, llave FROM Control"));
    TipoCam = add(QStringLiteral("TipoCam"), fb, QStringLiteral("update control set tipo_cam=:tipo where llave='1'"));
    dm::declareParams(TipoCam, {{"TIPO", Dbl}});

    // The password change hands over the hash it computed, never the typed text.
    CambiaPass = add(QStringLiteral("CambiaPass"), fb,
                     QStringLiteral("update controlusuarios set pass=:pass where usuario=:usuario"));
    dm::declareParams(CambiaPass, {{"PASS", Str}, {"USUARIO", Str}});
}

// Three datasets read the same table for different uses: DatosCaja the boxes of a campus,
// DatosCaja1 a single box whose counter is advanced, and DatosCaja2 every box in number order.
void TDMIngresosCaja::createCajas(kadmo::Connection* fb)
{
    // Kept in a local of the derived type because deferLookups is called through it, while the
    // public member is a plain Dataset pointer.
    auto* cajas = add<dm::LookupDataset>(QStringLiteral("DatosCaja"), fb,
                                         QStringLiteral("select * from datoscaja where campus=:campus"));
    DatosCaja = cajas;
    dm::declareParams(DatosCaja, {{"CAMPUS", Str}});
    // The box number alone identifies the row here, unlike in DatosCaja1, so a write through this
    // dataset does not depend on the note counter.
    DatosCaja->setKeyFields({QStringLiteral("NUM_CAJA")});
    cajas->deferLookups([](kadmo::Dataset& ds) {
        // The lookups need BancosMN and BancosDL, which belong to the finance module. Until that
        // exists the callback adds nothing and reports false; true means that both fields are in
        // place.
        if (!DMFinanzas)
            return false;
        // The lookup searches BancosMN for the BANCOID stored in BANCOMN and returns that same
        // BANCOID. A box with bank 7 thus shows 7 when the peso list contains it.
        ds.addLookupField(QStringLiteral("LKBancoMN"), FieldType::SmallInt, 0, {QStringLiteral("BANCOMN")},
                          DMFinanzas->BancosMN, {QStringLiteral("BANCOID")}, QStringLiteral("BANCOID"));
        ds.addLookupField(QStringLiteral("LKBancoDL"), FieldType::SmallInt, 0, {QStringLiteral("BANCODLL")},
                          DMFinanzas->BancosDL, {QStringLiteral("BANCOID")}, QStringLiteral("BANCOID"));
        return true;
    });

    // The payment registration advances the box's note counter through this row. The
    // counter read is part of the key, so the write finds the row only while it still
    // holds that value: a second workstation that took the same number meanwhile makes
    // the apply fail instead of handing the number out twice.
    DatosCaja1 = add(QStringLiteral("DatosCaja1"), fb, QStringLiteral("select * from datoscaja where num_caja=:caja"));
    dm::declareParams(DatosCaja1, {{"CAJA", Int}});
    // Example: the row was read with NOTA_VTA 120 and is written with 121. The update looks for
    // the box with NOTA_VTA 120; if another workstation has already stored 121, no row matches.
    DatosCaja1->setKeyFields({QStringLiteral("NUM_CAJA"), QStringLiteral("NOTA_VTA")});
    DatosCaja1->setFieldType(QStringLiteral("ORIGEN"), FieldType::String, 3);

    DatosCaja2 = add(QStringLiteral("DatosCaja2"), fb, QStringLiteral("select * from datoscaja order by num_caja"));

    // This statement goes by the box number alone and sets the counter whatever it holds at that
    // moment. The comparison with the value read before belongs to DatosCaja1.
    const QString setNota = QStringLiteral("update datoscaja set nota_vta=:nota where num_caja=:caja");
    UDatosCaja = add(QStringLiteral("UDatosCaja"), fb, setNota);
    FolioNota = add(QStringLiteral("FolioNota"), fb, setNota);
    for (kadmo::Dataset* d : {UDatosCaja, FolioNota})
        dm::declareParams(d, {{"NOTA", Int}, {"CAJA", Int}});
}
