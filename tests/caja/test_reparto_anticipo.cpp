// The spreading of an advance over the note's lines: every share at least zero, all of
// them adding up to the advance, each near its line's part of the whole; by the rule
// itself and through the payment-form dialog onto the workstation's work table.
#include "datamodulesfixture.h"
#include "importe.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/tfrm401_3.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

Currency m(const QString& texto) { return kadmo::test::importe(texto); }

QList<Currency> importes(const QStringList& textos)
{
    QList<Currency> out;
    for (const QString& t : textos)
        out << m(t);
    return out;
}

// `n` copies of `total`, then the rest.
QStringList repetir(int n, const QString& total, const QStringList& resto = {})
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << total;
    return out + resto;
}

// What every spread must keep: no share below zero, the advance exactly, and each share
// but the last within a cent of the line's exact part (total × advance / sum).
void revisar(const QList<Currency>& totales, Currency anticipo, const QList<Currency>& partes)
{
    QCOMPARE(partes.size(), totales.size());
    Currency suma, sumaPartes;
    for (Currency t : totales)
        suma += t;
    for (int i = 0; i < partes.size(); ++i) {
        QVERIFY2(partes.at(i) >= Currency(),
                 qPrintable(QStringLiteral("la línea %1 recibe %2").arg(i + 1).arg(partes.at(i).toString())));
        sumaPartes += partes.at(i);
        if (i + 1 < partes.size() && suma > Currency()) {
            const double exacta = totales.at(i).toDouble() * anticipo.toDouble() / suma.toDouble();
            QVERIFY2(
                std::abs(partes.at(i).toDouble() - exacta) < 0.01 + 1e-9,
                qPrintable(
                    QStringLiteral("la línea %1 recibe %2 de %3").arg(i + 1).arg(partes.at(i).toString()).arg(exacta)));
        }
    }
    QCOMPARE(sumaPartes, anticipo);
}

// The work table's lines with these totals, of the specialities area.
void lineas(const QStringList& totales)
{
    const QString local = Installation::localDatabase();
    TestInstallation::exec(local, QStringLiteral("delete from detallevtas"));
    for (int i = 0; i < totales.size(); ++i)
        TestInstallation::exec(local,
                               QStringLiteral("insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, "
                                              "cve_prod, descripcion, precio, total, cant) values (1, 0, ?, 5, ?, "
                                              "'TRATAMIENTO', ?, ?, 1)"),
                               {500 + i, i + 1, m(totales.at(i)).toDouble(), m(totales.at(i)).toDouble()});
    DMLocal->FBDetalleVtas->close();
    DMLocal->FBDetalleVtas->open();
}

// Each line's share, in the order the lines were written: the work table keeps no order of
// its own, and a table emptied and filled again may hand its rows back in another.
QList<Currency> porcentajes()
{
    kadmo::Dataset* t = DMLocal->FBDetalleVtas;
    t->close();
    t->open();
    QList<Currency> out;
    for (const QString& v : kadmo::test::queryRows(
             t->connection()->database(), QStringLiteral("select porcentaje from detallevtas order by cve_prod")))
        out << Currency::fromDouble(v.toDouble());
    return out;
}

// The payment window registering a note of the specialities area, without a benefit.
struct Origen : OrigenFormaPago {
    Currency total;
    Currency lineas;
    bool linea = false;
    bool esCancelacion() const override { return false; }
    bool consultando() const override { return false; }
    bool banFP() const override { return false; }
    int descuento() const override { return 0; }
    QString etiquetaPrestacion() const override { return QStringLiteral("Prestación"); }
    Currency prestacion() const override { return Currency(); }
    Currency importeTotal() const override { return total; }
    void setPrestacion(Currency) override {}
    void setImporteTotal(Currency v) override { total = v; }
    Currency subtotalLineas() const override { return lineas; }
    QString ts() const override { return QString(); }
    bool lineaAnticipoVisible() const override { return linea; }
    void mostrarAnticipo(Currency) override { linea = true; }
    void ocultarAnticipo() override { linea = false; }
    void NoEditar() override {}
    void habilitarRegistrar() override {}
};

} // namespace

class TestRepartoAnticipo : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> mods;

    static void casos()
    {
        QTest::addColumn<QStringList>("totales");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QStringList>("partes"); // empty: only the rules are checked

        // Small advances over many lines: the shares rounded up would add up to more
        // than the advance.
        QTest::newRow("siete centavos en diez líneas")
            << repetir(10, "1") << "0.07" << repetir(7, "0.01", repetir(3, "0"));
        QTest::newRow("cinco centavos, tres mitades al par")
            << QStringList{"3", "3", "3", "1"} << "0.05" << QStringList{"0.02", "0.02", "0.01", "0"};
        QTest::newRow("un peso en cuarenta líneas") << repetir(40, "7") << "1" << QStringList{};
        QTest::newRow("centavos sobre líneas desiguales")
            << QStringList{"0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "250"} << "0.13" << QStringList{};
        QTest::newRow("trece centavos en doce líneas") << repetir(12, "2.5", {"0.01"}) << "0.13" << QStringList{};
        // Where nothing was rounded past the advance, the shares stay as they were.
        QTest::newRow("una línea") << QStringList{"450"} << "300" << QStringList{"300"};
        QTest::newRow("tres líneas") << QStringList{"100", "200", "700"} << "333.33"
                                     << QStringList{"33.33", "66.67", "233.33"};
        QTest::newRow("tercios") << QStringList{"1", "1", "1"} << "100" << QStringList{"33.33", "33.33", "33.34"};
        QTest::newRow("medio centavo al par") << QStringList{"1", "1"} << "0.03" << QStringList{"0.02", "0.01"};
        QTest::newRow("líneas en cero") << QStringList{"0", "0"} << "10" << QStringList{"0", "10"};
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        mods = std::make_unique<kadmo::test::Modulos>();
        mods->publicar();
        // The specialities area, which takes advances.
        kadmo::StoredProc* areas = DMOdonto->serviciosxctros;
        areas->reopen({{"P_CENTRO", QStringLiteral("CA")}, {"P_DIRIGIDO", QStringLiteral("ES")}});
        areas->first();
    }
    void cleanupTestCase()
    {
        mods.reset();
        inst.reset();
    }

    void reparto_data() { casos(); }
    void reparto()
    {
        QFETCH(QStringList, totales);
        QFETCH(QString, anticipo);
        QFETCH(QStringList, partes);
        const QList<Currency> t = importes(totales);
        const QList<Currency> r = caja::repartirAnticipo(t, m(anticipo));
        revisar(t, m(anticipo), r);
        if (!partes.isEmpty()) {
            QStringList got;
            for (Currency c : r)
                got << c.toString();
            QCOMPARE(got, partes);
        }
    }

    // The cashier takes the advance with Enter: the work table's lines get the shares.
    void repartoEnLaTabla_data() { casos(); }
    void repartoEnLaTabla()
    {
        QFETCH(QStringList, totales);
        QFETCH(QString, anticipo);
        QFETCH(QStringList, partes);
        const QList<Currency> t = importes(totales);
        Currency suma;
        for (Currency c : t)
            suma += c;
        // The dialog takes an advance below the lines' sum only.
        if (t.size() < 2 || m(anticipo) >= suma)
            QSKIP("el diálogo no toma un anticipo igual o mayor que la nota");
        lineas(totales);
        Origen o;
        o.lineas = suma;
        o.total = suma;
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s{true};
        dlg.FormActivate();
        dlg.CEdit0->setValue(m(anticipo));
        dlg.CEdit0KeyEnter();
        QCOMPARE(s.texts(), QStringList{QStringLiteral("¿El paciente dará anticipo?")});
        QVERIFY(o.linea);
        const QList<Currency> r = porcentajes();
        revisar(t, m(anticipo), r);
        if (!partes.isEmpty()) {
            QStringList got;
            for (Currency c : r)
                got << c.toString();
            QCOMPARE(got, partes);
        }
        dlg.setOrigen(nullptr);
    }
};

KADMO_TEST_MAIN(TestRepartoAnticipo)
#include "test_reparto_anticipo.moc"
