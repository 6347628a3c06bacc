// The account statement window on a demo installation: the list of the centre's files with
// accounts, the consult of a file and the statement it prints, with its running balance per
// receipt, on the recording sink.
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "revisionreporte.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/estadocuenta.h"
#include "client/caja/tfrmestadocta.h"
#include "client/install/installation.h"
#include "client/shell/ventanas.h"
#include "platform/data/storedproc.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;

namespace {

void clinica(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, v);
}

// A patient with a file of the centre, and an advance account so the file is listed.
void paciente(int folio, const QString& expediente, const QString& centro, const QString& paterno, double saldo)
{
    clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro) values "
                           "(?, current_date, 0, 0, 'AU', ?)"),
            {folio, centro});
    clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) values "
                           "(?, ?, 'SOTO', 'LAURA', ?)"),
            {folio, paterno, paterno + QStringLiteral(" SOTO LAURA")});
    clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, prestacion, "
                           "num_empl, centro) values ('LRV', ?, current_date, ?, ?, 'AU', 1, 0, ?)"),
            {expediente, paterno + QStringLiteral(" SOTO LAURA"), folio, centro});
    clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, paterno, materno, paciente, "
                           "matricula, importe_tot, saldo, pago_inicial) values ('LRV', ?, ?, ?, 'SOTO', 'LAURA', 0, "
                           "?, ?, 0)"),
            {expediente, QStringLiteral("1-%1").arg(folio), paterno, saldo, saldo});
}

// One movement of a file's account: receipt, kind ("1" charge), amount, balance after it,
// balance before it, the movement's own receipt.
void movimiento(const QString& expediente, const QString& recibo, const QString& tipo, double importe, double saldo,
                double saldoAnt, const QString& reciboPago, const QString& concepto,
                const QString& servicio = QStringLiteral("ADULTOS"))
{
    clinica(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov, "
                           "concepto, importe, saldo, saldo_ant, recibopago, tipo_serv) values ('LRV', ?, ?, 0, ?, ?, "
                           "?, ?, ?, ?, ?, ?)"),
            {recibo, expediente, tipo, QDate(2026, 3, 2), concepto, importe, saldo, saldoAnt, reciboPago, servicio});
}

// Makes the list's row of the file current, as a click on it would.
bool alRenglon(TFRMEstadoCta& w, const QString& expediente)
{
    kadmo::StoredProc* d = DMOdonto->edoctaxclinica;
    if (!d->active() || !d->locate(QStringLiteral("EXPEDIENTE"), expediente))
        return false;
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(d->recNo() - 1, 0));
    return true;
}

QStringList columna(const RecordingSink& s, const QString& nombre)
{
    QStringList out;
    for (const kadmo::ReportPage& p : s.last().document.pages)
        for (const kadmo::ReportPageItem* i : p.findAll(nombre))
            out << i->text;
    return out;
}

using kadmo::prueba::textoLargo;

} // namespace

class TestEstadoCta : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
        paciente(8101, QStringLiteral("00301/26"), QStringLiteral("CA"), QStringLiteral("NAVARRO"), 3200.3233);
        paciente(8102, QStringLiteral("00302/26"), QStringLiteral("CB"), QStringLiteral("OCHOA"), 50);
        paciente(8103, QStringLiteral("00303/26"), QStringLiteral("CA"), QStringLiteral("PEREA"), 0);
        // Receipt 1-40: a treatment of 1,000.00 with 400.00 paid as it was charged, then two
        // payments of 200.00.
        const QString e = QStringLiteral("00301/26");
        movimiento(e, "1-40", "1", 1000, 600, 0, "1-40", "ENDODONCIA");
        movimiento(e, "1-40", "2", 200, 400, 600, "1-41", "ABONO A CUENTA");
        movimiento(e, "1-40", "2", 200, 200, 400, "1-42", "ABONO A CUENTA");
        // Receipt 1-50: amounts to the ten-thousandth (a dollar payment at a four-decimal
        // rate), whose running balance a binary fraction would not keep.
        movimiento(e, "1-50", "1", 3500.1234, 3000.1234, 0, "1-50", "CORONA DE PORCELANA", "ESPECIALIDADES");
        movimiento(e, "1-50", "2", 1000.0617, 2000.0617, 3000.1234, "1-51", "ABONO EN DOLARES", "ESPECIALIDADES");
        movimiento(e, "1-50", "2", 0.0001, 2000.0616, 2000.0617, "1-52", "AJUSTE", "ESPECIALIDADES");
        // Receipt 1-0: a balance carried over from before, so nothing was paid when it was
        // charged; then one payment.
        movimiento(e, "1-0", "1", 1500.5, 1500.5, 1500.5, "1-0", "SALDO GENERADO EN SISTEMA ANTERIOR");
        movimiento(e, "1-0", "2", 500.25, 1000.25, 1500.5, "1-53", "ABONO A CUENTA");
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    // The window opens with the list of the centre's files; with "Ver Expedientes de Otros
    // Centros" on, those of every centre of the campus.
    void lista_data()
    {
        QTest::addColumn<QString>("verexp");
        QTest::addColumn<QStringList>("expedientes");
        QTest::newRow("del centro") << "N" << QStringList{"00301/26", "00303/26"};
        QTest::newRow("de otros centros") << "S" << QStringList{"00301/26", "00303/26", "00302/26"};
    }

    void lista()
    {
        QFETCH(QString, verexp);
        QFETCH(QStringList, expedientes);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), verexp);
        TFRMEstadoCta w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Estado de Cuenta"));
        QVERIFY(w.Panel2->isVisible());
        QVERIFY(w.SpeedButton2->isEnabled());
        QStringList vistos;
        kadmo::StoredProc* d = DMOdonto->edoctaxclinica;
        for (int fila = 1; fila <= d->recordCount(); ++fila) {
            const QString e = d->valueAt(fila, QStringLiteral("EXPEDIENTE")).toString().trimmed();
            if (e.startsWith(QLatin1String("003")) && e.endsWith(QLatin1String("/26")))
                vistos << e;
        }
        vistos.sort();
        expedientes.sort();
        QCOMPARE(vistos, expedientes);
        QCOMPARE(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Eexpediente"));

        // The filter row narrows the list; switching it off shows every file again.
        const int todos = d->recordCount();
        w.SpeedButton2->click();
        QVERIFY(w.filtroActivo());
        QCOMPARE(w.SpeedButton2->toolTip(), QStringLiteral("Desactivar Filtro de Busqueda"));
        w.Filtro->setText(QStringLiteral("navarro"));
        QCOMPARE(d->recordCount(), 1);
        w.SpeedButton2->click();
        QCOMPARE(w.SpeedButton2->toolTip(), QStringLiteral("Activar Filtro de Busqueda"));
        QVERIFY(w.Filtro->text().isEmpty());
        QCOMPARE(d->recordCount(), todos);

        // The list button and F5 hide the list and show it again.
        w.SpeedButton1Click();
        QVERIFY(!w.Panel2->isVisible());
        QTest::keyClick(w.Edit2, Qt::Key_F5);
        QVERIFY(w.Panel2->isVisible());
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("N"));
    }

    // A file chosen with Enter in the list: its names, and the statement with its groups,
    // lines and running balance per receipt.
    void estadoDeCuenta()
    {
        TFRMEstadoCta w;
        w.show();
        QVERIFY(alRenglon(w, QStringLiteral("00301/26")));
        w.DBGrid1->pressEnter();
        QVERIFY(!w.Panel2->isVisible());
        QCOMPARE(w.Edit2->text(), QStringLiteral("00301/26"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("NAVARRO"));
        QCOMPARE(w.Edit4->text(), QStringLiteral("SOTO"));
        QCOMPARE(w.Edit5->text(), QStringLiteral("LAURA"));
        QVERIFY(w.BitBtn1->isEnabled());

        RecordingSink s(RecordingSink::CaptureOutputs);
        Messages::Script m;
        w.BitBtn1->click();
        QCOMPARE(m.count(), 0);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().output, RecordingSink::Output::Preview);
        const kadmo::ReportPage& p = s.page(1);
        QVERIFY(p.findText(QStringLiteral("Estado de Cuenta")));
        QCOMPARE(p.find(QStringLiteral("Expediente"))->text, QStringLiteral("00301/26"));
        QCOMPARE(p.find(QStringLiteral("Paciente"))->text, QStringLiteral("NAVARRO SOTO LAURA"));
        QCOMPARE(columna(s, QStringLiteral("Area")),
                 QStringList({"CLINICA ARBOLADA", "CLINICA ARBOLADA", "CLINICA ARBOLADA"}));
        QCOMPARE(columna(s, QStringLiteral("Clasificacion")), QStringList({"ADULTOS", "ESPECIALIDADES", "ADULTOS"}));
        QCOMPARE(columna(s, QStringLiteral("ReciboPago")),
                 QStringList({"1-40", "1-41", "1-42", "1-50", "1-51", "1-52", "1-0", "1-53"}));
        QCOMPARE(columna(s, QStringLiteral("Cargo")),
                 QStringList({"$1,000.00", "", "", "$3,500.12", "", "", "$1,500.50", ""}));
        QCOMPARE(columna(s, QStringLiteral("Abono")),
                 QStringList({"$400.00", "$200.00", "$200.00", "$500.00", "$1,000.06", "$0.00", "", "$500.25"}));
        QCOMPARE(columna(s, QStringLiteral("Saldo")),
                 QStringList({"$600.00", "$400.00", "$200.00", "$3,000.12", "$2,000.06", "$2,000.06", "$1,500.50",
                              "$1,000.25"}));
        QCOMPARE(columna(s, QStringLiteral("SaldoTotal")), QStringList({"$ 200.00", "$ 2,000.06", "$ 1,000.25"}));
        QCOMPARE(columna(s, QStringLiteral("FechaMov")).first(), QStringLiteral("02/03/2026"));
        QVERIFY(s.page(1).findText(QStringLiteral("Saldo Total")));
        QVERIFY(s.page(1).findText(QStringLiteral("Recibo Pago")));
    }

    // The running balance is kept in ten-thousandths: each receipt starts again from its
    // charge and takes each payment off to the last digit.
    void saldoAlDiezmilesimo_data()
    {
        QTest::addColumn<QString>("recibo");
        QTest::addColumn<qint64>("saldo"); // ten-thousandths
        QTest::newRow("pagos de 200") << "1-40" << qint64(2000000);
        QTest::newRow("dólares a cuatro decimales") << "1-50" << qint64(20000616);
        QTest::newRow("saldo anterior") << "1-0" << qint64(10002500);
    }

    void saldoAlDiezmilesimo()
    {
        QFETCH(QString, recibo);
        QFETCH(qint64, saldo);
        // Only that receipt's movements, so the balance left is the group's.
        QVERIFY(caja::consultarEstadoDeCuenta(QStringLiteral("00301/26"), QStringLiteral("LRV")));
        kadmo::StoredProc* edo = DMOdonto->edocta;
        const QString r = recibo;
        edo->setFilter(
            [r](kadmo::Dataset& d) { return d.fieldByName(QStringLiteral("RECIBO")).asString().trimmed() == r; });
        edo->setFiltered(true);
        Currency saldoFinal = Currency::fromRaw(123);
        RecordingSink s;
        auto rep = caja::reporteEstadoDeCuenta(QStringLiteral("00301/26"), QStringLiteral("X"), QStringLiteral("CA"),
                                               saldoFinal);
        rep->output(s);
        edo->setFiltered(false);
        QCOMPARE(saldoFinal.raw(), saldo);
    }

    // A file without movements cannot be printed; one that lost them meanwhile is told so.
    void sinMovimientos()
    {
        TFRMEstadoCta w;
        w.show();
        w.Edit2->setText(QStringLiteral("00303/26"));
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QVERIFY(!w.BitBtn1->isEnabled());
        QVERIFY(w.Edit3->text().isEmpty());

        w.Edit2->setText(QStringLiteral("00301/26"));
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QVERIFY(w.BitBtn1->isEnabled());
        clinica(QStringLiteral("update estadocuenta set campus = 'XXX' where expediente = '00301/26'"));
        RecordingSink s(RecordingSink::CaptureOutputs);
        Messages::Script m;
        w.BitBtn1->click();
        clinica(QStringLiteral("update estadocuenta set campus = 'LRV' where expediente = '00301/26'"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(m.texts(), QStringList{caja::kSinEstadoDeCuenta});
        QCOMPARE(m.last().caption, QStringLiteral("Información"));
    }

    void expedienteCorto_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::newRow("301") << "301";
        QTest::newRow("301/26") << "301/26";
        QTest::newRow("00301/26") << "00301/26";
    }
    // The file typed in the short forms the payment window takes is the same file here.
    void expedienteCorto()
    {
        QFETCH(QString, tecleado);
        TFRMEstadoCta w;
        w.show();
        Messages::Script m;
        w.Edit2->clear();
        QTest::keyClicks(w.Edit2, tecleado);
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(w.Edit2->text(), QStringLiteral("00301/26"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("NAVARRO"));
        QVERIFY(w.BitBtn1->isEnabled());
        QCOMPARE(m.count(), 0);
    }

    // A number typed without its year that is the file of several years is none of them by
    // guess: the statement says which files it could be, and the number with its year is
    // the file consulted.
    void numeroDeVariosAnios()
    {
        paciente(8111, QStringLiteral("00311/25"), QStringLiteral("CA"), QStringLiteral("SALAS"), 100);
        paciente(8112, QStringLiteral("00311/26"), QStringLiteral("CA"), QStringLiteral("TAPIA"), 100);
        movimiento(QStringLiteral("00311/26"), "1-90", "1", 100, 100, 0, "1-90", "CORONA");
        TFRMEstadoCta w;
        w.show();
        Messages::Script m;
        QTest::keyClicks(w.Edit2, QStringLiteral("311"));
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(m.texts(), QStringList{QStringLiteral("El número 00311/ corresponde a varios expedientes de este "
                                                       "campus: 00311/26, 00311/25. Teclee el expediente completo, "
                                                       "con su año.")});
        QVERIFY(!w.BitBtn1->isEnabled());
        QVERIFY(w.Edit3->text().isEmpty());
        QCOMPARE(w.Edit2->text(), QStringLiteral("311"));
        QTest::keyClicks(w.Edit2, QStringLiteral("311/26"));
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(m.count(), 1);
        QCOMPARE(w.Edit2->text(), QStringLiteral("00311/26"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("TAPIA"));
        QVERIFY(w.BitBtn1->isEnabled());
        // What is no file number is told so, and nothing is consulted.
        w.Edit2->clear();
        QTest::keyClicks(w.Edit2, QStringLiteral("3A"));
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(m.count(), 2);
        QVERIFY(m.last().text.startsWith(QStringLiteral("El número de expediente sólo lleva dígitos")));
        QVERIFY(!w.BitBtn1->isEnabled());
        QVERIFY(w.Edit3->text().isEmpty());
        clinica(QStringLiteral("delete from estadocuenta where expediente = '00311/26'"));
    }

    // A file typed by hand takes its names with the centre of the list's current row: a file
    // of another centre shows none.
    void otroCentro()
    {
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("S"));
        TFRMEstadoCta w;
        w.show();
        clinica(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov, "
                               "concepto, importe, saldo, saldo_ant, recibopago) values ('LRV', '1-60', '00302/26', 0, "
                               "'1', current_date, 'CORONA', 50, 50, 0, '1-60')"));
        QVERIFY(alRenglon(w, QStringLiteral("00301/26")));
        w.Edit2->setText(QStringLiteral("00302/26"));
        w.Edit2KeyEnter();
        QVERIFY(w.BitBtn1->isEnabled());
        QVERIFY(w.Edit3->text().isEmpty());
        QVERIFY(alRenglon(w, QStringLiteral("00302/26")));
        w.elegirExpediente(false);
        QCOMPARE(w.Edit3->text(), QStringLiteral("OCHOA"));
        QVERIFY(w.Panel2->isVisible());
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("N"));
    }

    // The longest concept the statement holds (160 characters) printed from the window: it
    // goes on in lines of its own column, whole, and no movement's text touches another's —
    // not the amounts beside it, not the next movement below.
    void unConceptoLargoNoPisaOtraColumna()
    {
        const QString e = QStringLiteral("00304/26");
        paciente(8104, e, QStringLiteral("CA"), QStringLiteral("QUIROGA"), 1500);
        const QString largo = QStringLiteral("PAGO DE ANTICIPO: ENDODONCIA MULTIRRADICULAR EN MOLAR INFERIOR DERECHO "
                                             "CON RECONSTRUCCION, POSTE DE FIBRA DE VIDRIO Y CORONA DE PORCELANA CON "
                                             "AJUSTE OCLUSAL FINAL")
                                  .left(160);
        QCOMPARE(largo.size(), 160);
        movimiento(e, "1-70", "1", 1500, 1500, 0, "1-70", largo);
        movimiento(e, "1-70", "2", 500, 1000, 1500, "1-71", largo);
        TFRMEstadoCta w;
        w.show();
        w.Edit2->setText(e);
        w.Edit2KeyEnter();
        QVERIFY(w.BitBtn1->isEnabled());
        RecordingSink s(RecordingSink::CaptureOutputs);
        Messages::Script m;
        w.BitBtn1->click();
        QCOMPARE(m.count(), 0);
        QCOMPARE(s.count(), 1);
        const kadmo::ReportPage& p = s.page(1);
        const QList<const kadmo::ReportPageItem*> conceptos = p.findAll(QStringLiteral("Concepto"));
        QCOMPARE(conceptos.size(), 2);
        for (const kadmo::ReportPageItem* c : conceptos) {
            QVERIFY(c->lines.size() > 1);
            QCOMPARE(c->lines.join(' '), largo);
            QVERIFY(c->rect.height() >= c->lines.size() * c->lineHeight - 0.01);
        }
        // Every text of a movement inside its own box, and no two boxes meeting.
        QList<const kadmo::ReportPageItem*> textos;
        for (const char* n : {"ReciboPago", "FechaMov", "Concepto", "Cargo", "Abono", "Saldo"})
            textos << p.findAll(QLatin1String(n));
        QCOMPARE(textos.size(), 12);
        for (int i = 0; i < textos.size(); ++i) {
            const QRectF a = textos[i]->rect;
            QVERIFY(textos[i]->lines.size() * textos[i]->lineHeight <= a.height() + 0.01);
            for (int j = i + 1; j < textos.size(); ++j) {
                const QRectF b = textos[j]->rect.adjusted(0.01, 0.01, -0.01, -0.01);
                QVERIFY2(!a.intersects(b), qPrintable(textos[i]->name + " / " + textos[j]->name));
            }
        }
        QCOMPARE(columna(s, QStringLiteral("Cargo")), QStringList({"$1,500.00", ""}));
    }

    // In the main window the list opens with the window, and then only the list button and F5
    // open or close it: the main window made active again (after a box or a dialog of its
    // own, the preview's command) leaves it as the user left it.
    void listaEnLaVentanaPrincipal()
    {
        TFRMEstadoCta::registrar();
        FRM000->show();
        Messages::Script m;
        auto* w = qobject_cast<TFRMEstadoCta*>(
            ventanas::abrir(*FRM000, QStringLiteral("TFRMEstadoCta"), QStringLiteral("Estado de Cuenta")));
        QVERIFY(w);
        QVERIFY(w->Panel2->isVisible());
        for (const bool visible : {true, false}) {
            // What the main window is told, and tells its children, when it is active again.
            QEvent activa(QEvent::WindowActivate);
            QCoreApplication::sendEvent(FRM000, &activa);
            QCOMPARE(w->Panel2->isVisible(), visible);
            w->SpeedButton1->click();
            QCOMPARE(w->Panel2->isVisible(), !visible);
        }
        QCOMPARE(m.count(), 0);
        w->close();
        FRM000->hide();
    }

    // A file with everything as long as its column holds: the patient's names, the centre,
    // the receipts, 160-character concepts, amounts of tens of millions, receipts enough to
    // go on for pages. No text over another, no figure cut, nothing off the paper; the
    // patient, the centre and every concept whole; no receipt's heading alone at the foot of
    // a page.
    // With KADMO_PDF_ESTADOCTA naming a folder, the statement is written there as PDF.
    void estadoDeCuentaEnSuDatoMasLargo()
    {
        const QString e = QStringLiteral("00305/26");
        const QString paterno = textoLargo(QStringLiteral("VILLARREAL"), 40),
                      materno = textoLargo(QStringLiteral("GONZALEZ"), 40),
                      nombre = textoLargo(QStringLiteral("MARIA GUADALUPE DE LOS ANGELES"), 70);
        clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro) values "
                               "(8105, current_date, 0, 0, 'AU', 'CA')"));
        clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) values "
                               "(8105, ?, ?, ?, ?)"),
                {paterno, materno, nombre, (paterno + QLatin1Char(' ') + materno).left(100)});
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, "
                               "prestacion, num_empl, centro) values ('LRV', ?, current_date, ?, 8105, 'AU', 1, 0, "
                               "'CA')"),
                {e, nombre});
        clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, paterno, materno, "
                               "paciente, matricula, importe_tot, saldo, pago_inicial) values ('LRV', ?, "
                               "'99-2026999900', ?, ?, ?, 0, 99999999.99, 99999999.99, 0)"),
                {e, paterno, materno, nombre});
        clinica(QStringLiteral("update ctroatencion set descr = ? where centro = 'CA'"),
                {textoLargo(QStringLiteral("CLINICA DE ODONTOLOGIA INTEGRAL DEL ADULTO"), 80)});
        const QString concepto
            = textoLargo(QStringLiteral("PAGO DE ANTICIPO: ENDODONCIA MULTIRRADICULAR CON POSTE Y CORONA"), 160);
        for (int r = 0; r < 12; ++r) {
            const QString recibo = QStringLiteral("99-20269999%1").arg(r, 2, 10, QLatin1Char('0'));
            double saldo = 99999999.99;
            movimiento(e, recibo, "1", saldo, saldo - 9999999.99, 0, recibo, concepto,
                       textoLargo(QStringLiteral("ESPECIALIDADES"), 25));
            saldo -= 9999999.99;
            for (int p = 1; p <= 3; ++p) {
                const double antes = saldo;
                saldo -= 9999999.99;
                movimiento(e, recibo, "2", 9999999.99, saldo, antes,
                           QStringLiteral("99-20269998%1").arg(r * 3 + p, 2, 10, QLatin1Char('0')), concepto,
                           textoLargo(QStringLiteral("ESPECIALIDADES"), 25));
            }
        }
        TFRMEstadoCta w;
        w.show();
        w.Edit2->setText(e);
        w.Edit2KeyEnter();
        QVERIFY(w.BitBtn1->isEnabled());
        RecordingSink s(RecordingSink::CaptureOutputs);
        Messages::Script m;
        w.BitBtn1->click();
        clinica(QStringLiteral("update ctroatencion set descr = 'CLINICA ARBOLADA' where centro = 'CA'"));
        QCOMPARE(m.count(), 0);
        QCOMPARE(s.count(), 1);
        const kadmo::ReportDocument& doc = s.last().document;
        const QString pdf = qEnvironmentVariable("KADMO_PDF_ESTADOCTA");
        if (!pdf.isEmpty()) {
            QDir().mkpath(pdf);
            kadmo::PdfSink(QDir(pdf).filePath(QStringLiteral("estadocta_largo.pdf"))).output(doc);
        }
        QVERIFY(doc.pages.size() > 2);
        QCOMPARE(columna(s, QStringLiteral("Concepto")).size(), 48);
        const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
        QStringList enteros;
        for (const QString& r : kadmo::prueba::textosRecortados(doc))
            for (const char* n : {"Paciente", "Area", "Clasificacion", "Concepto"})
                if (r.contains(QStringLiteral(": %1 «").arg(QLatin1String(n))))
                    enteros << r;
        QVERIFY2(enteros.isEmpty(), qPrintable(enteros.join(QLatin1Char('\n'))));
    }

    void comandoDelMenu()
    {
        TFRMEstadoCta::registrar();
        QVERIFY(ventanas::disponible(QStringLiteral("TFRMEstadoCta")));
    }
};

KADMO_TEST_MAIN(TestEstadoCta)
#include "test_estadocta.moc"
