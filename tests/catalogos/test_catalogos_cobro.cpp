// What the cashier charges after the catalogs change: the exchange rate kept in the catalog is
// the one a payment in dollars converts with, and each care centre's login gets its own
// discount for a patient class.
#include "catalogosprueba.h"
#include "testmain.h"

#include "caja/test_tfrm401_comun.h"

#include "client/caja/lineasventa.h"
#include "client/catalogos/enlacecatalogos.h"
#include "client/catalogos/tfrm104.h"
#include "client/catalogos/tfrm111.h"
#include "client/data/tdmodonto.h"
#include "client/shell/tfrm000.h"
#include "platform/app/clock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using kadmo::Currency;
using kadmo::Messages;
using namespace t401;
using kadmo::test::catalogos::teclear;

namespace {

Currency m(const char* texto) { return *Currency::fromString(QString::fromLatin1(texto)); }

Currency tasaDeControl()
{
    return Currency::fromDouble(filasClinica("select tipo_cam from control").value(0).toDouble());
}

// The payment window as the sale lines see it: a patient of the given class in area 6.
struct Ventana : VentanaLineas {
    int clase = 1;
    int desc = 0;
    int nota() const override { return 1; }
    int tipoProd() const override { return 6; }
    QString dirigidoa() const override { return QStringLiteral("AP"); }
    int presta() const override { return clase; }
    int descuento() const override { return desc; }
    void setDescuento(int p) override { desc = p; }
    QString expediente() const override { return QString(); }
    std::optional<int> edadApertura() const override { return std::nullopt; }
    std::optional<int> edadExpediente() const override { return std::nullopt; }
    bool registrando() const override { return true; }
    void serviciosHabilitados(bool) override {}
    void registrarHabilitado(bool) override {}
};

} // namespace

class TestCatalogosCobro : public QObject {
    Q_OBJECT

    Mostrador mostrador;

    // A sale of five toothbrushes (175 pesos) paid with ten dollars: the rate the note keeps.
    Currency cobrarEnDolares()
    {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int numero = w->Nota;
        Messages::Script mensajes;
        ventaDeCepillos(*w, 5);
        kadmo::Modal::Script dialogo([](QDialog* d) {
            auto* f = qobject_cast<TFRM401_3*>(d);
            if (!f)
                return int(QDialog::Rejected);
            f->FormActivate();
            f->CEdit3->setValue(Currency(10));
            f->CEdit3KeyEnter();
            f->BitBtn1Click();
            return f->result();
        });
        w->BitBtn1Click();
        if (dialogo.count() != 1)
            return Currency();
        return Currency::fromDouble(
            filasClinica(
                QStringLiteral("select tipocambio from registrovtas where num_caja = 1 and nota_vta = %1").arg(numero))
                .value(0)
                .toDouble());
    }

private slots:
    void initTestCase()
    {
        mostrador.abrir();
        mostrador.conDialogoDePago();
        catalogos::registrar();
    }
    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        delete FRM104a;
        mostrador.cerrar();
    }
    void init()
    {
        mostrador.antesDeCada();
        LoginContext& l = caja::login();
        l.Acceso = QStringLiteral("CA");
        l.Usuario = QStringLiteral("admin");
    }

    void paymentConvertsAtTheNewestRate()
    {
        auto* w = new TFRM111(nullptr);
        kadmo::Dataset* d = DMOdonto->TipoCambio;
        // A new rate for tomorrow is the newest.
        w->BitBtn1Click();
        d->fieldByName("FECHA").setValue(kadmo::Clock::today().addDays(1));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPO_CAM", 18.4));
        }
        QCOMPARE(tasaDeControl(), m("18.4"));
        QCOMPARE(caja::login().TC, m("18.4"));
        QCOMPARE(FRM000->StatusBar1->panelText(3), QString("   Tipo Cambio: $18.40"));
        QCOMPARE(cobrarEnDolares(), m("18.4"));

        // An older row edited: the cashier still converts at the newest one.
        QVERIFY(d->locate("TIPO_CAM", 17.5));
        w->DBGrid1DblClick();
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPO_CAM", 17.6));
        }
        QCOMPARE(tasaDeControl(), m("18.4"));
        QCOMPARE(caja::login().TC, m("18.4"));
        QCOMPARE(cobrarEnDolares(), m("18.4"));

        // The newest deleted: the one before it is what a payment converts with now.
        QVERIFY(d->locate("TIPO_CAM", 18.4));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(tasaDeControl(), m("17.6"));
        QCOMPARE(caja::login().TC, m("17.6"));
        QCOMPARE(FRM000->StatusBar1->panelText(3), QString("   Tipo Cambio: $17.60"));
        QCOMPARE(cobrarEnDolares(), m("17.6"));
        w->close();
        delete w;
    }

    // A rate below zero is refused saying what is wrong with it; no rate at all is the
    // missing field. Neither reaches the control row.
    void aNegativeRateIsRefusedSayingWhy()
    {
        auto* w = new TFRM111(nullptr);
        const auto antes = tasaDeControl();
        w->BitBtn1Click();
        {
            Messages::Script s;
            teclear(*w, "TIPO_CAM", -17.5);
            QCOMPARE(s.texts(), QStringList{"El tipo de cambio no puede ser negativo, vuelva a intentar"});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
        }
        {
            Messages::Script s;
            teclear(*w, "TIPO_CAM", 0);
            QCOMPARE(s.texts(), QStringList{"Campo Obligatorio, vuelva a intentar"});
        }
        w->BitBtn4->click();
        QCOMPARE(tasaDeControl(), antes);
        w->close();
        delete w;
    }

    void eachCentreItsOwnDiscount()
    {
        clinica("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUES', 'LRV')");
        clinica("insert into serviciosxctro (centro, tipo_prod) values ('CB', 6)");
        auto* w = new TFRM104(nullptr);
        // The class "ALUMNO" (4) in area 6: 40 % at one centre, 60 % at the other.
        for (const auto& [centro, porcentaje] : QList<QPair<QString, int>>{{"CA", 40}, {"CB", 60}}) {
            w->Centro->setCurrentIndex(w->Centro->findData(centro));
            w->CentroElegido();
            w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(6));
            w->AreaElegida();
            const int p = porcentaje;
            kadmo::Modal::Script dialogo([p](QDialog* dlg) {
                ListaDescuentos* l = FRM104a->Lista;
                l->BitBtn1Click();
                teclear(*l, "PRESTACION", 4);
                teclear(*l, "EDAD", 0);
                Messages::Script s({true});
                teclear(*l, "PORCENT", p);
                dlg->reject();
                return int(QDialog::Rejected);
            });
            w->BtnDescuentosClick();
            QCOMPARE(filasClinica("select aplicadesc from clasifservicios where tipo_prod = 6").value(0).trimmed(),
                     QString("S"));
        }
        w->close();
        delete w;

        Ventana v;
        v.clase = 4;
        LineasVenta lineas;
        lineas.setVentana(&v);
        for (const auto& [centro, porcentaje] : QList<QPair<QString, int>>{{"CA", 40}, {"CB", 60}}) {
            caja::login().Cent = centro;
            lineas.CargarPrestacion();
            QCOMPARE(v.desc, porcentaje);
            QCOMPARE(lineas.etiquetaPrestacion(), QString("Prestación %1 %").arg(porcentaje));
        }
        // A class the centre does not discount pays in full.
        v.clase = 5;
        lineas.CargarPrestacion();
        QCOMPARE(v.desc, 0);
        caja::login().Cent = QStringLiteral("CA");
    }
};

KADMO_TEST_MAIN(TestCatalogosCobro)
#include "test_catalogos_cobro.moc"
