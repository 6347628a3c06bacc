// Notes registered by the payment registration, read back by the consult and reprinted: the
// same lines, totals, payer and payment, and a duplicate that prints what the registration's
// receipt printed, on a demo installation.
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "recibo_paginas.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/consultanota.h"
#include "client/caja/contexto.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/recibo.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm401_3.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "ventanaprincipal.h"

#include <QMap>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;
using namespace caja;

namespace {

// The one exchange rate shared by the notes and the dialog's values. It turns 10 dollars into 175
// pesos, and the consult has to give the same rate back.
const Currency kTipoCambio = Currency::fromDouble(17.5);

Currency pesos(double v) { return Currency::fromDouble(v); }

// Runs a statement on the clinic database with `v` bound to its question marks in order. The
// default empty list serves statements that carry their values as literals.
void clinica(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, v);
}

// Quantity comes before price here, while lineaDeServicio takes price before quantity, so the last
// two arguments are swapped on purpose in the call.
LineaNota linea(int codigo, const QString& descripcion, int cant, double precio)
{
    return kadmo::test::lineaDeServicio(codigo, descripcion, precio, cant);
}

// What the payment-form dialog hands back once the cashier accepts: the amount to pay, the
// money received in each form and the change.
ValoresFormaPago pago(Currency importe, double efectivo, double dolares = 0, double tarjeta = 0, int tipoTarjeta = -1)
{
    // `efectivo` and `tarjeta` are in pesos and `dolares` in dollars. The subtotal adds all three
    // in pesos, and the change is what exceeds `importe`: 100 pesos and 10 dollars for 250 give
    // 100 + 175 = 275, so 25 of change.
    ValoresFormaPago v;
    v.aceptado = true;
    v.importeTotal = importe;
    v.importePagar = importe;
    v.pesos = pesos(efectivo);
    v.dolares = pesos(dolares);
    v.dolaresEnPesos = v.dolares * kTipoCambio.toDouble();
    v.tipoCambio = kTipoCambio;
    v.tarjeta = pesos(tarjeta);
    v.tipoTarjeta = tipoTarjeta;
    v.subtotal = v.pesos + v.dolaresEnPesos + v.tarjeta;
    // An exact or short payment gives zero change, not a negative amount.
    v.cambio = v.subtotal > importe ? v.subtotal - importe : Currency();
    return v;
}

// An advance taken in the dialog: what is charged now is the advance, the rest stays as
// the balance, and the dialog writes the advance back as the window's total.
void tomarAnticipo(NotaPago& n, Currency anticipo)
{
    // Call this after pago(), because it writes into the formaPago that pago() replaces as a
    // whole. It also needs the note's lines in place, since the balance comes from subtotal(): a
    // line of 3,500 with an advance of 1,000 leaves 2,500.
    n.pagoAnticipo = anticipo;
    n.importeTotalVentana = anticipo;
    n.formaPago.anticipo = anticipo;
    n.formaPago.saldo = n.subtotal() - anticipo;
}

// The work table as the window leaves it: the receipt prints from it, the registration
// marks the advance in it, and the note's lines are read from it.
void lineasEnLaTabla(const std::vector<LineaNota>& lineas, int nota)
{
    // The rows are deleted with a statement of their own, outside the dataset. The dataset is
    // therefore closed first and opened again afterwards, so that it holds no rows of the previous
    // note when the new lines are appended.
    kadmo::Dataset* t = DMLocal->FBDetalleVtas;
    t->close();
    TestInstallation::exec(Installation::localDatabase(), QStringLiteral("delete from detallevtas"));
    t->open();
    for (const LineaNota& l : lineas) {
        t->append();
        // The rows carry box 1, the same box that the login, the counter query and the consult
        // use.
        t->fieldByName(QStringLiteral("NUM_CAJA")).setValue(1);
        t->fieldByName(QStringLiteral("NOTA_VTA")).setValue(nota);
        t->fieldByName(QStringLiteral("TIPO_PROD")).setValue(l.TIPO_PROD);
        t->fieldByName(QStringLiteral("CODIGO")).setValue(l.CODIGO);
        t->fieldByName(QStringLiteral("CVE_PROD")).setValue(l.CVE_PROD);
        t->fieldByName(QStringLiteral("DESCRIPCION")).setValue(l.DESCRIPCION);
        t->fieldByName(QStringLiteral("CANT")).setValue(l.CANT);
        // The money fields are written as doubles. PORCENTAJE is one of them: despite its name it
        // holds an amount in pesos, such as the 800 and 200 of the LE note.
        t->fieldByName(QStringLiteral("PRECIO")).setValue(l.PRECIO.toDouble());
        t->fieldByName(QStringLiteral("TOTAL")).setValue(l.TOTAL.toDouble());
        t->fieldByName(QStringLiteral("PROG")).setValue(l.PROG);
        t->fieldByName(QStringLiteral("SUBSUBCTA")).setValue(l.SUBSUBCTA);
        t->fieldByName(QStringLiteral("PORCENTAJE")).setValue(l.PORCENTAJE.toDouble());
        t->post();
        // Each line is sent to the table as soon as it is posted, if the dataset is holding it
        // back as a pending update. The test reads the lines back right after this loop.
        if (t->updatesPending())
            t->applyUpdates();
    }
}

// What the payment window shows besides the note itself and the receipt prints.
struct Ventana {
    // These texts belong to the window and not to the note. armar() fills them, the receipt prints
    // them, and the consult is then expected to recover them from the database.
    QString clasificacion;         // the sales area
    QString lugar;                 // the place of care, when shown
    QString empleado, dependencia; // the employee line, when shown
    QString clase = QStringLiteral("PUBLICO EN GENERAL");
};

// Items with these names belong to the sale lines, so a name can appear several times in a copy.
// etiquetas() skips them because a map by name could hold just one of each.
const QStringList kDetalle = {QStringLiteral("NOMENCLATURA"), QStringLiteral("CANT"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("TOTAL"), QStringLiteral("DESC_ADIC")};

// The labels of a printed copy by name, the sale lines left out.
QMap<QString, QString> etiquetas(const RecordingSink::Job& job)
{
    // The first item with a given name wins, so a label repeated on a later page does not replace
    // the earlier text. Items that are not text are left out.
    QMap<QString, QString> out;
    for (const kadmo::ReportPage& p : job.document.pages)
        for (const kadmo::ReportPageItem& i : p.items)
            if (i.kind == kadmo::ReportPageItem::Kind::Text && !kDetalle.contains(i.name) && !out.contains(i.name))
                out.insert(i.name, i.text);
    return out;
}

// The sale lines of a printed copy: "quantity|description|total".
QStringList detalle(const RecordingSink::Job& job)
{
    // The three columns are collected separately in page order and joined by position, so the n-th
    // quantity goes with the n-th description and the n-th total.
    QStringList cant, desc, total;
    for (const kadmo::ReportPage& p : job.document.pages)
        for (const kadmo::ReportPageItem& i : p.items) {
            if (i.name == QLatin1String("CANT"))
                cant << i.text;
            else if (i.name == QLatin1String("DESCRIPCION"))
                desc << i.text;
            else if (i.name == QLatin1String("TOTAL"))
                total << i.text;
        }
    QStringList out;
    // The descriptions set the number of lines. value(k) gives an empty string past the end of a
    // list, so a missing quantity or total shows up as an empty part in the comparison instead of
    // an index failure.
    for (int k = 0; k < desc.size(); ++k)
        out << cant.value(k) + QLatin1Char('|') + desc.at(k) + QLatin1Char('|') + total.value(k);
    return out;
}

// Both overloads must keep the same format, "code|quantity|price|description", because registered
// and consulted lines are compared as these strings. Price and description go into a single arg()
// call, so a percent sign in a description is not taken for a placeholder.
QString texto(const LineaNota& l)
{
    return QStringLiteral("%1|%2|%3|%4").arg(l.CODIGO).arg(l.CANT).arg(l.PRECIO.toString(), l.DESCRIPCION);
}

QString texto(const LineaConsultada& l)
{
    return QStringLiteral("%1|%2|%3|%4").arg(l.codigo).arg(l.cant).arg(l.precio.toString(), l.descripcion);
}

} // namespace

// Two data-driven tests share one installation, one set of data modules and one login, all set up
// in initTestCase(). Every row builds its own note with armar(), registers it, and then compares
// what the database and the receipts give back with that note.
class TestConsultaRegistradas : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after `inst` because the modules are created on top of the installation. Members
    // are destroyed in reverse order, so the modules go first, the same order that
    // cleanupTestCase() follows.
    std::unique_ptr<kadmo::test::Modulos> m;

    // Reads the box's current note number without advancing it. armar() calls it for each note, so
    // the number is the one in force just before that note is registered.
    static int contador()
    {
        kadmo::Dataset q(QStringLiteral("ContadorCaja"));
        q.setConnection(DMConexion->FDTransaction1.connection());
        q.setSql(QStringLiteral("select nota_vta from datoscaja where num_caja = 1"));
        q.open();
        const int n = q.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
        q.close();
        return n;
    }

    // A patient's admission with its general data; with a file when `expediente` is given.
    static void paciente(int folio, const QString& expediente, const QVariant& canalizado = QVariant(),
                         const QString& alumno = QString())
    {
        // The admission starts with box 0 and note 0. Without a student, `canalizado` is an
        // invalid QVariant and is bound as SQL NULL.
        clinica(QStringLiteral(
                    "insert into admision (folio, fecha, num_caja, nota_vta, status, centro, canalizadoa, nombre)"
                    " values (?, ?, 0, 0, 'AU', 'CA', ?, ?)"),
                {folio, QDate(2019, 1, 10), canalizado, alumno});
        clinica(QStringLiteral(
                    "insert into datosgenerales (folio, paterno, materno, paciente, nombre) values (?, ?, ?, ?, ?)"),
                {folio, QStringLiteral("LÓPEZ"), QStringLiteral("DÍAZ"), QStringLiteral("ANA"),
                 QStringLiteral("LÓPEZ DÍAZ ANA")});
        // The admissions for the file openings pass an empty `expediente` and get no row here,
        // since opening the file is what those notes pay for.
        if (!expediente.isEmpty())
            clinica(QStringLiteral(
                        "insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, prestacion,"
                        " num_empl, centro) values ('LRV', ?, ?, 'LÓPEZ DÍAZ ANA', ?, 'AU', 1, 0, 'CA')"),
                    {expediente, QDate(2019, 1, 10), folio});
    }

    // The note of each case as the window and the dialogs hold it at "&Registrar Información".
    static NotaPago armar(const QString& caso, Ventana& v)
    {
        // Works in two steps: the first chain of cases fills the note and its lines, the second
        // fills the payment. Between them the lines pass through the work table, because the
        // payment is calculated from the subtotal of the lines read back.
        NotaPago n;
        n.Nota = contador();
        n.campusCaja = QStringLiteral("1");
        n.anticipoArea = QStringLiteral("N");
        n.paterno = QStringLiteral("LÓPEZ");
        n.materno = QStringLiteral("DÍAZ");
        n.nombre = QStringLiteral("ANA");
        n.tipoCambio = kTipoCambio;
        std::vector<LineaNota> lineas;
        // The prefix takes in both "AE" and "AE100", which share the service and price and differ
        // in folio and payment. The "AD" prefix below does the same for "AD" and "ADpanel".
        if (caso.startsWith(QLatin1String("AE"))) {
            n.Dirigidoa = QStringLiteral("AE");
            n.TipoServ = QStringLiteral("APERTURA DE EXPEDIENTE");
            v.clasificacion = QStringLiteral("APERTURA DE EXPEDIENTE");
            lineas = {linea(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 1, 120)};
            // Each opening has its own admission, 901 or 902, both inserted by initTestCase().
            n.apertura.folio = caso == QLatin1String("AE") ? 901 : 902;
            n.apertura.nombrePaciente = QStringLiteral("LÓPEZ DÍAZ ANA");
            n.apertura.prestacion = 1;
            n.FolAdm = n.apertura.folio;
        } else if (caso.startsWith(QLatin1String("AD"))) {
            n.Dirigidoa = QStringLiteral("AD");
            n.TipoServ = QStringLiteral("ADMISION");
            v.clasificacion = QStringLiteral("ADMISION");
            lineas = {linea(1001, QStringLiteral("CUOTA DE ADMISION"), 1, 150)};
            // The two admission notes differ in this flag and in the sex, which is 0 with the
            // panel and -1 without it. The age and the date of birth are filled in both.
            n.admision.panelNacimiento = caso == QLatin1String("ADpanel");
            n.admision.edad = 30;
            n.admision.sexo = n.admision.panelNacimiento ? 0 : -1;
            n.admision.fechaNac = QDate(1994, 5, 17);
            n.admision.TipoPaciente = QStringLiteral("A");
        } else if (caso == QLatin1String("AP")) {
            n.Dirigidoa = QStringLiteral("AP");
            n.TipoServ = QStringLiteral("SERVICIOS DE CLINICA");
            v.clasificacion = QStringLiteral("ADULTOS");
            lineas = {linea(4002, QStringLiteral("LIMPIEZA DENTAL"), 1, 250)};
            // File, folio and student must match the rows that initTestCase() inserts through
            // paciente(), because the consult is compared with these values. The same holds for
            // the LE and ES notes.
            n.expediente = QStringLiteral("00042/19");
            n.FolAdm = 9042;
            n.matricula = QStringLiteral("1234567");
            n.alumno = QStringLiteral("MORA SILVA PEDRO");
            n.area = QStringLiteral("01");
            v.lugar = QStringLiteral("CLINICA DE ADULTOS A");
            n.ajustes.prestamo = true;
            n.Prestar = true;
            n.darSalida = true;
        } else if (caso == QLatin1String("LE")) {
            n.Dirigidoa = QStringLiteral("LE");
            n.TipoServ = QStringLiteral("LABORATORIOS EXTERNOS");
            v.clasificacion = QStringLiteral("LABORATORIOS EXTERNOS");
            lineas = {linea(7001, QStringLiteral("CORONA DE ZIRCONIA"), 2, 2000),
                      linea(7002, QStringLiteral("GUARDA OCLUSAL"), 1, 1000)};
            // The dialog's shares of the advance of 1,000 over 4,000 and 1,000.
            lineas[0].PORCENTAJE = pesos(800);
            // The shares follow the line totals, 1,000 x 4,000 / 5,000 = 800 and 1,000 x 1,000 /
            // 5,000 = 200, and add up to the advance. The expected lines of the LE row in
            // consultaYReimpresion_data() repeat these amounts, so change both together.
            lineas[1].PORCENTAJE = pesos(200);
            n.expediente = QStringLiteral("00043/19");
            n.FolAdm = 9043;
            n.anticipoArea = QStringLiteral("S");
        } else if (caso == QLatin1String("ES")) {
            n.Dirigidoa = QStringLiteral("ES");
            n.TipoServ = QStringLiteral("ESPECIALIDADES");
            v.clasificacion = QStringLiteral("ESPECIALIDADES");
            lineas = {linea(5002, QStringLiteral("CORONA DE PORCELANA"), 1, 3500)};
            n.expediente = QStringLiteral("00044/19");
            n.FolAdm = 9044;
            n.matricula = QStringLiteral("1234567");
            n.alumno = QStringLiteral("MORA SILVA PEDRO");
            n.area = QStringLiteral("02");
            v.lugar = QStringLiteral("PROTESIS");
            n.anticipoArea = QStringLiteral("S");
        }
        // front() needs at least one line, so a new case name must have a branch above that fills
        // `lineas`.
        n.tipoProd = lineas.front().TIPO_PROD;
        lineasEnLaTabla(lineas, n.Nota);
        // The note takes the lines as read back from the work table, not the local vector, so it
        // holds what the table really stored. This has to come after lineasEnLaTabla() and before
        // any use of subtotal().
        n.lineas = lineasDeTrabajo();
        n.importeTotalVentana = n.subtotal();

        if (caso == QLatin1String("AE")) {
            // 200 pesos for a line of 120, so 80 of change.
            n.formaPago = pago(n.subtotal(), 200);
        } else if (caso == QLatin1String("AE100")) {
            // A staff member's file: the benefit covers it all and the dialog is skipped.
            n.Descuento = 100;
            n.Presta = 2;
            n.Empleado = 1001;
            n.prestacion = 2;
            n.apertura.prestacion = 2;
            n.apertura.numEmpleado = 1001;
            n.apertura.empleado = QStringLiteral("GARCIA LOPEZ MARIA");
            n.apertura.dependencia = QStringLiteral("FACULTAD DE ODONTOLOGIA");
            v.empleado = QStringLiteral("1001 GARCIA LOPEZ MARIA");
            v.dependencia = QStringLiteral("FACULTAD DE ODONTOLOGIA");
            v.clase = QStringLiteral("EMPLEADO UNIVERSITARIO");
            // The benefit takes the whole subtotal and the window's total drops to zero, replacing
            // the value set before this chain. The payment comes from formaPagoCienPorCiento()
            // instead of pago() because no money is received.
            n.prestacionVentana = n.subtotal();
            n.importeTotalVentana = Currency();
            n.formaPago = formaPagoCienPorCiento(n.subtotal());
        } else if (caso == QLatin1String("ADpanel")) {
            // The 150 goes entirely on the card, which leaves neither cash nor change.
            n.formaPago = pago(n.subtotal(), 0, 0, 150, 1);
        } else if (caso == QLatin1String("AD")) {
            n.formaPago = pago(n.subtotal(), 200);
        } else if (caso == QLatin1String("AP")) {
            // 10 dollars (175) and 100 pesos for 250: 25 of change.
            n.formaPago = pago(n.subtotal(), 100, 10);
        } else if (caso == QLatin1String("LE")) {
            // The amount to pay is the advance of 1,000, not the 5,000 of the lines, so 1,000 in
            // cash gives no change. tomarAnticipo() then records the balance.
            n.formaPago = pago(pesos(1000), 1000);
            tomarAnticipo(n, pesos(1000));
        } else if (caso == QLatin1String("ES")) {
            // 500 pesos and 600 on a debit card for the advance of 1,000: 100 of change.
            n.formaPago = pago(pesos(1000), 500, 0, 600, 0);
            tomarAnticipo(n, pesos(1000));
        }
        return n;
    }

    // What the payment window shows of the note at "&Registrar Información", which its
    // receipt prints besides the note itself.
    static VistaRecibo vistaDeRegistro(const NotaPago& n, const Ventana& v)
    {
        VistaRecibo vista;
        vista.servicio = n.Dirigidoa + QStringLiteral(" - ") + n.TipoServ;
        vista.centro = QString(caja::login().Centro);
        vista.clasificacion = v.clasificacion;
        // The place of care depends on the note's area, which armar() fills for AP and ES. The
        // employee line depends on the employee text, filled for AE100.
        vista.lugarVisible = !n.area.isEmpty();
        vista.lugarAtencion = v.lugar;
        vista.lineaEmpleado = !v.empleado.isEmpty();
        vista.empleado = v.empleado;
        vista.dependencia = v.dependencia;
        vista.clasePrestacion = v.clase;
        return vista;
    }

    // `d` is taken by value as a working copy. The order matters: the note's data is read into
    // `d`, the receipt is filled from `d`, and then it is printed. The first sink is the printer
    // and the second the preview.
    static void imprimir(DatosRecibo d, RecordingSink& impresora, RecordingSink& vista)
    {
        ReciboPago recibo;
        LeerNotaRecibo(d);
        Ticket(recibo, d);
        Recibos(recibo, d, {&impresora, &vista});
    }

private slots:
    void initTestCase()
    {
        // The installation comes first because the modules work on its databases. The modules are
        // published before the main window is requested.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::ventanaPrincipal();
        // `l` is a reference to the shared login, so these values stay in force for both tests.
        // vistaDeRegistro() prints Centro from it.
        LoginContext& l = caja::login();
        l.Caja = 1;
        l.Cd = "LRV";
        l.Cent = "CA";
        l.Centro = "CLINICA ARBOLADA";
        l.Usuario = "cajero";
        l.NombreCorto = "CAJERO UNO";
        l.Turno = "MA";
        l.OrigenIng = "LR";
        l.Prog = "00012";
        // External laboratories: an area of the centre that takes advances.
        clinica(QStringLiteral("insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) "
                               "values (7, 'LABORATORIOS EXTERNOS', 'LE', 'S', 'LRV')"));
        clinica(QStringLiteral("insert into serviciosxctro (centro, tipo_prod) values ('CA', 7)"));
        clinica(QStringLiteral("insert into clasifservicios (tipo_prod, edadmin, edadmax, requiere_edad, aplicadesc, "
                               "aplica_anticipo, ciudad) values (7, 0, 0, 'N', 'N', 'S', 'LRV')"));
        // The codes, descriptions and prices of these two rows match the lines that armar() builds
        // for the LE note.
        clinica(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, prog, "
                               "subsubcta, tipodeiva, porcentajeiva, vigente) values "
                               "(7, 7001, 1, 'CORONA DE ZIRCONIA', 2000, '00012', 1, 1, 0, 'S')"));
        clinica(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, prog, "
                               "subsubcta, tipodeiva, porcentajeiva, vigente) values "
                               "(7, 7002, 2, 'GUARDA OCLUSAL', 1000, '00012', 1, 1, 0, 'S')"));
        // The admissions the file openings take, and the files of the other notes; the
        // students are the ones assigned at admission.
        paciente(901, QString());
        paciente(902, QString());
        paciente(9042, QStringLiteral("00042/19"), 1234567, QStringLiteral("MORA SILVA PEDRO"));
        paciente(9043, QStringLiteral("00043/19"));
        paciente(9044, QStringLiteral("00044/19"), 1234567, QStringLiteral("MORA SILVA PEDRO"));
        // A global form held by a raw pointer. The test owns it and deletes it in
        // cleanupTestCase().
        FRM401_3 = new TFRM401_3();
    }

    void cleanupTestCase()
    {
        // Taken down in reverse order of creation: the form, then the modules, then the
        // installation. The global pointer is cleared so that nothing is left pointing at the
        // deleted form.
        delete FRM401_3;
        FRM401_3 = nullptr;
        m.reset();
        inst.reset();
    }

    void consultaYReimpresion_data()
    {
        QTest::addColumn<QString>("caso");
        // The lines the consult gives when they are not the registered ones:
        // "code|quantity|price|description".
        QTest::addColumn<QStringList>("lineas");

        // An empty list means that the consult must return the registered lines unchanged. The
        // test replaces it with the texts of the note's own lines.
        QTest::newRow("AE sin prestación") << "AE" << QStringList{};
        QTest::newRow("AE al 100 %") << "AE100" << QStringList{};
        QTest::newRow("AD con fecha de nacimiento") << "ADpanel" << QStringList{};
        QTest::newRow("AD sin fecha de nacimiento") << "AD" << QStringList{};
        // Dollars and pesos with the change taken from the pesos: the pesos come back whole.
        QTest::newRow("AP con préstamo") << "AP" << QStringList{};
        // The lines of an external laboratory paid in part are stored at their share of the
        // advance, and the consult marks every line of an advance, not only the first.
        QTest::newRow("LE pagado en parte")
            << "LE"
            << QStringList{"7001|1|800|CORONA DE ZIRCONIA (PAGO DE ANTICIPO: $1,000.00)",
                           "7002|1|200|GUARDA OCLUSAL (PAGO DE ANTICIPO: $1,000.00)"};
        // An advance too, but the single line comes back at its full price of 3,500. In the LE
        // row, 2 pieces at 2,000 come back as 1 at 800.
        QTest::newRow("ES con anticipo") << "ES" << QStringList{};
    }

    void consultaYReimpresion()
    {
        QFETCH(QString, caso);
        QFETCH(QStringList, lineas);

        // ---- registration, with its receipt
        Ventana v;
        NotaPago n = armar(caso, v);
        RecordingSink impresora, vista;
        AccionesRegistro a;
        // registrarNota() calls this during the registration. The lambda captures the window and
        // both sinks by reference, so they must outlive that call.
        a.imprimir = [&](const NotaPago& p) { imprimir(reciboDeLaNota(p, vistaDeRegistro(p, v)), impresora, vista); };
        int folioAdmision = 0;
        {
            Messages::Script s;
            // The note is passed itself, not a copy, and the comparisons further down read it as
            // it stands after the registration.
            const ResultadoRegistro r = registrarNota(n, a);
            QVERIFY2(r.registrado, qPrintable(r.detalle));
            QVERIFY2(r.impreso, qPrintable(r.mensaje));
            // No answers are scripted, so the registration has to finish without a message left
            // waiting for one.
            QCOMPARE(s.unanswered(), 0);
            // An admission note has no folio in armar(), so it is taken from the data module
            // straight after the registration. The other notes bring theirs in n.FolAdm.
            folioAdmision = n.Dirigidoa == QLatin1String("AD") ? DMOdonto->FolAdm : 0;
        }
        QVERIFY(impresora.count() >= 1);
        QCOMPARE(vista.count(), 0);
        const RecordingSink::Job registro = impresora.jobs().first();
        QCOMPARE(registro.document.pages.first().find(QStringLiteral("QRL6"))->text, QStringLiteral("RECIBO DE PAGO"));

        // ---- consult, as "Consultar" reads the note chosen in the box's list
        abrirNotasCaja(1, QDate());
        const NotaConsultada c = consultarNota(1, n.Nota);
        QVERIFY2(c.encontrada, qPrintable(c.error));
        QVERIFY(!c.cancelada);
        QCOMPARE(c.dirigidoa, n.Dirigidoa);
        QCOMPARE(c.tipoServ, n.TipoServ);
        QCOMPARE(c.tipoProd, n.tipoProd);
        QCOMPARE(c.areaVenta, v.clasificacion);
        // This tells whether the area takes advances, not whether this note has one. The latter is
        // checked below through lineaAnticipoVisible.
        QCOMPARE(c.areaConAnticipo, n.anticipoArea == QLatin1String("S"));
        QCOMPARE(c.lugar, v.lugar);
        QCOMPARE(c.tipoCambio, kTipoCambio);

        // Lines.
        QStringList registradas;
        // Built after the registration on purpose: the ES line has to carry the advance's mark by
        // now to equal the consulted one, whose description ends in that mark.
        for (const LineaNota& l : n.lineas)
            registradas << texto(l);
        if (lineas.isEmpty())
            lineas = registradas;
        QStringList consultadas;
        Currency suma;
        for (const LineaConsultada& l : c.lineas) {
            consultadas << texto(l);
            suma += l.total;
        }
        QCOMPARE(consultadas, lineas);
        QCOMPARE(c.subtotalLineas, suma);
        // For LE the consulted lines add up to the advance, 800 + 200 = 1,000, while the note's
        // subtotal is 5,000. The subtotals are therefore compared just when the lines are the
        // same.
        if (lineas == registradas)
            QCOMPARE(c.subtotalLineas, n.subtotal());
        const bool anticipo = anticipoTomado(n);
        if (anticipo)
            QVERIFY(c.lineas.first().descripcion.endsWith(QStringLiteral(" (PAGO DE ANTICIPO: ")
                                                          + n.formaPago.anticipo.format() + QLatin1Char(')')));

        // The window's totals. With an advance "Importe Total" is IMPORTE - SALDO of the
        // note's statement: the advance charged, which is what the dialog left in the window.
        QCOMPARE(c.Descuento, n.Descuento);
        // A discount below 1 leaves the bare label. The AE100 note gives "Prestación 100 %".
        QCOMPARE(c.Label15,
                 n.Descuento < 1 ? QStringLiteral("Prestación") : QStringLiteral("Prestación %1 %").arg(n.Descuento));
        QCOMPARE(c.prestacionVentana, n.prestacionVentana);
        QCOMPARE(c.importeTotalVentana, n.importeTotalVentana);
        QCOMPARE(c.lineaAnticipoVisible, anticipo);
        QCOMPARE(c.pagoAnticipo, n.pagoAnticipo);

        // Payer.
        QCOMPARE(c.expediente, n.expediente);
        // The three parts are joined with a separator, so a surname that comes back in the wrong
        // field fails the comparison.
        QCOMPARE(c.paterno + QLatin1Char('|') + c.materno + QLatin1Char('|') + c.nombre,
                 n.paterno + QLatin1Char('|') + n.materno + QLatin1Char('|') + n.nombre);
        QCOMPARE(c.folAdm, n.Dirigidoa == QLatin1String("AD") ? folioAdmision : n.FolAdm);
        // For a note without a student both fields must come back empty.
        QCOMPARE(c.matricula, n.conAlumno() ? n.matricula : QString());
        QCOMPARE(c.alumno, n.conAlumno() ? n.alumno : QString());
        QCOMPARE(c.lineaEmpleadoVisible, !v.empleado.isEmpty());
        QCOMPARE(c.lineaEmpleado, v.empleado);
        QCOMPARE(c.dependencia, v.dependencia);
        QCOMPARE(c.etiquetaPrestacion, v.clase);

        // Payment amounts, as the payment row gives them back.
        const ValoresFormaPago& fp = n.formaPago;
        QCOMPARE(c.formaPago.importeTotal, fp.importeTotal);
        QCOMPARE(c.formaPago.tarjeta, fp.tarjeta);
        QCOMPARE(c.formaPago.dolares, fp.dolares);
        QCOMPARE(c.formaPago.dolaresEnPesos, fp.dolaresEnPesos);
        QCOMPARE(c.formaPago.cheque, fp.cheque);
        QCOMPARE(c.formaPago.cambio, fp.cambio);
        // The pesos are the money handed over, before the change: the AP note must give back 100,
        // not the 75 left after the 25 of change.
        QCOMPARE(c.formaPago.pesos, fp.pesos);
        if (anticipo)
            QCOMPARE(c.formaPago.anticipo, fp.anticipo);

        // ---- reprint, as the cashier does it: the note chosen in "Consultar", then
        // "&Imprimir Recibo"; the dialog's opening loads the note's payment.
        RecordingSink impresora2, vista2;
        // The window prints to whatever output is set here. The sinks are locals of this test, so
        // the output is set back to empty once the window is gone.
        caja::setSalidaRecibos({&impresora2, &vista2});
        {
            auto w = std::make_unique<TFRM401>();
            caja::conectar(*w);
            // The index is set and the click handler is then called by hand, so the window is in
            // consult mode before a note is shown in it.
            w->RadioGroup1->setItemIndex(1);
            w->RadioGroup1Click();
            w->Edit1->setText(QString::number(n.Nota));
            Messages::Script s;
            caja::mostrarNota(*w, n.Nota);
            QVERIFY(caja::notaMostrada(*w));
            w->BitBtn1Click();
            QCOMPARE(s.count(), 0);
            // After the reprint the window must be back in registration mode.
            QVERIFY(w->registrando());
        }
        caja::setSalidaRecibos({});
        QCOMPARE(impresora2.count(), 0);
        // The duplicate goes to the preview as a single job and nothing reaches the printer, the
        // opposite of the registration.
        QCOMPARE(vista2.count(), 1);
        const RecordingSink::Job duplicado = vista2.jobs().first();

        QMap<QString, QString> antes = etiquetas(registro);
        QMap<QString, QString> despues = etiquetas(duplicado);
        QCOMPARE(despues.value(QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        // The title and the policy line are the duplicate's own.
        for (const char* propia : {"QRL6", "QRL13"}) {
            antes.remove(QLatin1String(propia));
            despues.remove(QLatin1String(propia));
        }
        // QMap returns its keys sorted, so this compares the set of labels whatever their order on
        // the page. The loop below then compares the texts one by one, so that a failure names the
        // label and shows both texts.
        QCOMPARE(despues.keys(), antes.keys());
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            QVERIFY2(despues.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: \"%2\" en el duplicado, \"%3\" al registrar")
                                    .arg(it.key(), despues.value(it.key()), it.value())));
        }

        // The duplicate prints the consulted lines.
        QStringList impresas;
        for (const LineaConsultada& l : c.lineas)
            impresas << QStringLiteral("%1|%2|%3").arg(l.cant).arg(l.descripcion, l.total.format());
        QCOMPARE(detalle(duplicado), impresas);
        // The duplicate is printed from the stored lines. Where those differ from the registered
        // ones, as in LE, the two details cannot match and are not compared.
        if (lineas == registradas)
            QCOMPARE(detalle(duplicado), detalle(registro));
    }

    // The same notes registered as the payment window registers them, keeping the receipt
    // with the note: the copies printed from what was kept are what the receipt filled for
    // the note prints, and its duplicate, reprinted in the window, is that page again.
    void duplicadoDelReciboGuardado_data() { consultaYReimpresion_data(); }
    // Uses the rows of the other test but fetches just the case name, because here whole pages are
    // compared instead of expected lines.
    void duplicadoDelReciboGuardado()
    {
        QFETCH(QString, caso);
        Ventana v;
        NotaPago n = armar(caso, v);
        RecordingSink directa, impresora, vista;
        // Filled by llenarRecibo and dereferenced by imprimir, so the registration has to call
        // them in that order.
        std::optional<ReciboImpreso> guardado;
        AccionesRegistro a;
        a.llenarRecibo = [&](const NotaPago& p) {
            DatosRecibo d = reciboDeLaNota(p, vistaDeRegistro(p, v));
            ReciboPago recibo;
            LeerNotaRecibo(d);
            Ticket(recibo, d);
            // The receipt is captured once filled and before it is printed. The same filled
            // receipt then goes to `directa`, which gives the pages that the copies rebuilt from
            // the kept form are measured against.
            guardado = reciboImpreso(recibo, d.servicio);
            Recibos(recibo, d, {&directa, nullptr});
            return guardado->toJson();
        };
        a.imprimir = [&](const NotaPago& p) {
            ReciboPago recibo;
            // The receipt is rebuilt from the kept form alone. `d` carries just the box, the note
            // and the service, and neither LeerNotaRecibo() nor Ticket() is called, so nothing is
            // filled again from the note.
            ponerReciboImpreso(recibo, *guardado);
            DatosRecibo d;
            d.caja = 1;
            d.nota = p.Nota;
            d.servicio = guardado->servicio;
            Recibos(recibo, d, {&impresora, &vista});
        };
        {
            Messages::Script s;
            const ResultadoRegistro r = registrarNota(n, a);
            QVERIFY2(r.registrado, qPrintable(r.detalle));
            QVERIFY2(r.impreso, qPrintable(r.mensaje));
            QCOMPARE(s.unanswered(), 0);
        }
        QVERIFY(guardado);
        QVERIFY(!impresora.jobs().isEmpty());
        QCOMPARE(impresora.count(), directa.count());
        for (int i = 0; i < impresora.count(); ++i)
            QCOMPARE(recibos::pagina(impresora.jobs().at(i)), recibos::pagina(directa.jobs().at(i)));
        // Reads the receipt back by box and note number. Comparing the JSON shows that what was
        // stored is what llenarRecibo returned.
        const std::optional<ReciboImpreso> leido = leerReciboImpreso(1, n.Nota);
        QVERIFY(leido);
        QCOMPARE(leido->toJson(), guardado->toJson());

        RecordingSink impresora2, vista2;
        caja::setSalidaRecibos({&impresora2, &vista2});
        {
            auto w = std::make_unique<TFRM401>();
            caja::conectar(*w);
            w->RadioGroup1->setItemIndex(1);
            w->RadioGroup1Click();
            w->Edit1->setText(QString::number(n.Nota));
            Messages::Script s;
            caja::mostrarNota(*w, n.Nota);
            QVERIFY(caja::notaMostrada(*w));
            w->BitBtn1Click();
            QCOMPARE(s.count(), 0);
        }
        caja::setSalidaRecibos({});
        QCOMPARE(vista2.count(), 1);
        QCOMPARE(vista2.jobs().first().document.pages.first().find(QStringLiteral("QRL6"))->text,
                 QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        // comoOriginal() puts the duplicate in the form of the original page before the
        // comparison, which is why its own title is checked separately just above.
        QCOMPARE(recibos::comoOriginal(vista2.jobs().first()), recibos::pagina(impresora.jobs().first()));
    }
};

// The Q_OBJECT class is declared in this .cpp and not in a header, so the moc output has to be
// included at the end of the same file.
KADMO_TEST_MAIN(TestConsultaRegistradas)
#include "test_consulta_registradas.moc"
