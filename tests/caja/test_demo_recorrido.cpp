// The demo installation as a newcomer walks it: patients with files for the file-number
// road and the file picker, an authorised admission for the file opening, a student, and
// two registered notes of the box to consult and reprint, all through the payment window.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/consultanota.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDate>
#include <QPushButton>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

class TestDemoRecorrido : public QObject {
    Q_OBJECT

    Mostrador mostrador;

private slots:
    void initTestCase()
    {
        mostrador.abrir(true);
        mostrador.antesDeCada();
        FRM401_1 = new TFRM401_1();
        mostrador.conDialogoDePago();
    }
    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        delete FRM401_1;
        FRM401_1 = nullptr;
        mostrador.cerrar();
    }

    // The three notes are whole in both databases, and the box goes on after them; the
    // root canal opened the third patient's advance account with what was paid of it.
    void notesRegistered()
    {
        const int primera = QDate::currentDate().year() * 1000000 + 1;
        QCOMPARE(
            filasDe(Installation::clinicDatabase(),
                    QStringLiteral("select r.nota_vta, trim(r.tipo_serv), cast(r.importe_tot as numeric(9,2)), "
                                   "trim(p.expediente), (select count(*) from detallevtas d where d.num_caja = "
                                   "r.num_caja and d.nota_vta = r.nota_vta), cast(f.pesos as numeric(9,2)), "
                                   "cast(f.cambio as numeric(9,2)) from registrovtas r join pagos_odontologia p on "
                                   "p.num_caja = r.num_caja and p.nota_vta = r.nota_vta join formapago f on "
                                   "f.num_caja = r.num_caja and f.nota_vta = r.nota_vta where r.num_caja = 1 "
                                   "order by r.nota_vta")),
            (QStringList{
                QStringLiteral("%1|PUBLICO GENERAL|70||1|70|30").arg(primera),
                QStringLiteral("%1|ESPECIALIDADES|500|%2|1|500|0").arg(primera + 1).arg(expedienteDelRecorrido(3)),
                QStringLiteral("%1|SERVICIOS DE CLINICA|250|%2|1|250|0")
                    .arg(primera + 2)
                    .arg(expedienteDelRecorrido(1))}));
        QCOMPARE(filasDe(Installation::clinicDatabase(),
                         QStringLiteral("select trim(expediente), trim(recibo_anticipo), cast(importe_tot as "
                                        "numeric(9,2)), cast(saldo as numeric(9,2)) from anticipos")),
                 QStringList{QStringLiteral("%1|1-%2|1500|1000").arg(expedienteDelRecorrido(3)).arg(primera + 1)});
        QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        Messages::Script s;
        TFRM401 w;
        QCOMPARE(w.Nota, primera + 3);
        QCOMPARE(s.count(), 0);
    }

    // The file-number road: a number typed as the cashier types it finds the first
    // patient's file; in this educational demo the student who serves comes next, found in
    // the registry by the matrícula, and then the lines. F5 lists the demo's files
    // of the area's ages.
    void fileRoad()
    {
        Messages::Script s{true};
        TFRM401 w;
        caja::conectar(w);
        prepararServicio(w, QStringLiteral("AP"), 4);
        QVERIFY(w.Panel0b->isEnabled());
        w.Edit2->setText(QStringLiteral("1"));
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral("Desea usar la información seleccionada de MARIA GARCIA LOPEZ ?")});
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(1));
        QCOMPARE(w.paterno(), QStringLiteral("GARCIA"));
        QCOMPARE(w.nombre(), QStringLiteral("MARIA"));
        QVERIFY(w.Panel5->isEnabled());
        w.Edit6->setText(QStringLiteral("20260001"));
        w.Edit6KeyEnter();
        QCOMPARE(w.alumno(), QStringLiteral("SOTO RUIZ PABLO"));
        QVERIFY(w.SpeedButton1->isEnabled());
        QCOMPARE(s.count(), 1);

        TFRM401 v;
        caja::conectar(v);
        prepararServicio(v, QStringLiteral("AP"), 4);
        v.Edit2KeyF5();
        QVERIFY(!v.ComboBox4->isHidden());
        // The adults' area lists the two adults; the child's file is the children's area's.
        QCOMPARE(v.ComboBox4->Modelo->rowCount(), 2);
        TFRM401 n;
        caja::conectar(n);
        prepararServicio(n, QStringLiteral("AP"), 3);
        n.Edit2KeyF5();
        QCOMPARE(n.ComboBox4->Modelo->rowCount(), 1);
        QCOMPARE(s.count(), 1);
    }

    // The file opening lists the authorised admission that has no file yet.
    void fileOpening()
    {
        Messages::Script s;
        TFRM401 w;
        caja::conectar(w);
        QStringList admisiones;
        kadmo::Modal::Script dialogo([&](QDialog* d) {
            auto* a = qobject_cast<TFRM401_1*>(d);
            if (!a)
                return int(QDialog::Rejected);
            a->FormShow();
            for (int i = 0; i < a->LkComboBox1->count(); ++i)
                admisiones << a->LkComboBox1->itemText(i);
            return int(QDialog::Rejected);
        });
        prepararServicio(w, QStringLiteral("AE"), 2);
        QCOMPARE(dialogo.count(), 1);
        QCOMPARE(admisiones.size(), 1);
        QVERIFY2(admisiones.first().contains(QStringLiteral("TORRES")), qPrintable(admisiones.first()));
    }

    // "Consultar" lists the three notes; the clinic service comes back with its payer, line and
    // total, and reprints.
    void consult()
    {
        Messages::Script s;
        TFRM401 w;
        caja::conectar(w);
        w.RadioGroup1->setItemIndex(1);
        w.RadioGroup1Click();
        QCOMPARE(w.ComboBox1a->count(), 3);
        w.ComboBox1a->setCurrentIndex(0); // newest first: the clinic service
        w.ComboBox1aCloseUp();
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("AP - SERVICIOS DE CLINICA"));
        QCOMPARE(w.paterno(), QStringLiteral("GARCIA"));
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(1));
        QCOMPARE(w.importeTotal(), Currency(250));
        QCOMPARE(w.DBGrid1->model()->index(0, LineasVenta::ColDescripcion).data().toString(),
                 QStringLiteral("LIMPIEZA DENTAL"));
        const qsizetype antes = mostrador.vista.jobs().size();
        w.BitBtn1Click();
        QVERIFY(mostrador.vista.jobs().size() > antes);
        QVERIFY(w.registrando());
        QCOMPARE(s.count(), 0);
    }
};

KADMO_TEST_MAIN(TestDemoRecorrido)
#include "test_demo_recorrido.moc"
