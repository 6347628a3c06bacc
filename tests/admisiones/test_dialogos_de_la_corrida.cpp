// The dialogs that live for the whole run, shown over a work window that is editing or showing
// the same tables: each reads through datasets of its own, so what the work window holds (a row
// in edit, its current row, its filter) is the same after the dialog as before, and what the
// user types lands in the record the work window shows.
#include "testmain.h"

#include "prestamos_fixture.h"
#include "test_tfrm301_comun.h"

#include "client/admisiones/tfrm403.h"
#include "client/admisiones/tfrm503.h"
#include "client/caja/tfrm402.h"
#include "client/data/tdmodonto.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using kadmo::Messages;
using kadmo::RecordingSink;

class TestDialogosDeLaCorrida : public QObject {
    Q_OBJECT

    std::unique_ptr<t301::TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

    static void teclear(QLineEdit* e, const QString& texto)
    {
        e->setText(texto);
        emit e->returnPressed();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<t301::TestInstallation>(true);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("2"));
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("N"));
        inst->setSetting("Contabilidad", "gubernamental", "N");
        inst->setSetting("Admisiones", "canalizado", "N");
        inst->setSetting("Admisiones", "dias", "30");
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        t301::loginRecepcion();
        caja::login().Institucion = QStringLiteral("otra Clinica");
        prestamos_fixture::local(
            QStringLiteral("insert into unidades (unidad, descripcion) values (220, 'FACULTAD DE ODONTOLOGIA')"));
        apertura::inscripcion(20250001, 1, QStringLiteral("PABLO"), QStringLiteral("SOTO"), QStringLiteral("RUIZ"), 220,
                              QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        prestamos_fixture::expediente(202, QStringLiteral("00002/25"), QStringLiteral("CA"), QStringLiteral("RUIZ"),
                                      QStringLiteral("SOTO"), QStringLiteral("PEDRO"));
        prestamos_fixture::expediente(203, QStringLiteral("00003/25"), QStringLiteral("CA"), QStringLiteral("MORA"),
                                      QStringLiteral("LUNA"), QStringLiteral("EVA"));
        apertura::clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, "
                                         "fecha_prestamo, centro, alumno) values (20250001, 'LRV', '00002/25', "
                                         "'RUIZ SOTO PEDRO', 'PR', current_date, 'CA', 'SOTO RUIZ PABLO')"));
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init() { t301::loginRecepcion(); }

    // "Imprimir H.C." of the loans for folio 202 while the questionnaire holds folio 9001 with
    // an address typed: the form prints 202's address, and back in the questionnaire what was
    // typed before and after lands in 9001, while 202 keeps its own.
    void historiaClinicaSobreElCuestionario()
    {
        const int folio = 9001;
        t301::admision(t301::Admision(folio));
        t301::planDe(folio);
        auto w = std::make_unique<TFRM301>();
        w->resize(1010, 590);
        t301::cargar(*w, folio);
        t301::llenarCuestionario(*w);
        t301::teclear(*w, "DOMICILIO", "CALLE NUEVA 5");

        auto d = std::make_unique<TFRM503>();
        {
            Messages::Script s;
            d->BitBtn6Click();
            teclear(d->Edit6, QStringLiteral("20250001"));
            QVERIFY(d->BitBtn3->isEnabled());
            RecordingSink sink(RecordingSink::CaptureOutputs);
            d->BitBtn3->click();
            QCOMPARE(s.count(), 0);
            QCOMPARE(sink.count(), 1);
            QCOMPARE(sink.page(1).find(QStringLiteral("Domicilio"))->text, QStringLiteral("CALLE PINO 12"));
        }
        d.reset();

        QCOMPARE(w->Edit1->text(), QString::number(folio));
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName(QStringLiteral("FOLIO")).asInteger(), folio);
        QCOMPARE(t301::de<kadmo::DBEdit>(*w, "DOMICILIO")->text(), QStringLiteral("CALLE NUEVA 5"));
        t301::teclear(*w, "COLONIA", "LAS FLORES");
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.texts(), (QStringList{admisiones::kPreguntaRegistro, admisiones::kRegistroCorrecto}));
        }
        QCOMPARE(t301::filas(QStringLiteral("select folio, domicilio, colonia from datosgenerales where folio in "
                                            "(202, %1) order by folio")
                                 .arg(folio)),
                 (QStringList{QStringLiteral("202|CALLE PINO 12|CENTRO"),
                              QStringLiteral("%1|CALLE NUEVA 5|LAS FLORES").arg(folio)}));
        w->close();
    }

    // The loans' file picker (F5) with its filter, over a payment window whose picker is the
    // module's CargarExp on its second row: the payment window's rows, row and filter stay.
    void selectorSobreElDelPago()
    {
        kadmo::StoredProc* pago = DMOdonto->CargarExp;
        pago->reopen({{QStringLiteral("CENT"), QStringLiteral("CA")},
                      {QStringLiteral("CD"), QStringLiteral("LRV")},
                      {QStringLiteral("FECHA"), QVariant()},
                      {QStringLiteral("TIPO"), QStringLiteral("")},
                      {QStringLiteral("BAN"), QStringLiteral("3")}});
        QVERIFY(pago->recordCount() >= 2);
        const int filas = pago->recordCount();
        pago->setRecNo(2);
        const QString elegido = pago->fieldByName(QStringLiteral("EXPEDIENTE")).asString();

        auto d = std::make_unique<TFRM503>();
        Messages::Script s;
        d->show();
        d->BitBtn6Click();
        teclear(d->Edit6, QStringLiteral("20250001"));
        QTest::keyClick(d->Edit2, Qt::Key_F5);
        QVERIFY(!d->PanelSelector->isHidden());
        d->SpeedButton2Click();
        d->EditFiltro->setText(QStringLiteral("MORA"));
        QCOMPARE(d->modeloSelector()->rowCount(), 1);

        QVERIFY(!pago->filtered());
        QCOMPARE(pago->recordCount(), filas);
        QCOMPARE(pago->recNo(), 2);
        QCOMPARE(pago->fieldByName(QStringLiteral("EXPEDIENTE")).asString(), elegido);
        d->hide();
    }

    // The quick registration's duplicate check over the patient look-up: the look-up's
    // admissions (the module's ConsultaAdmision, in its grid) keep their rows and row.
    void registroRapidoSobreLaConsulta()
    {
        auto consulta = std::make_unique<TFRM402>();
        consulta->Edit1->setText(QStringLiteral("RUIZ"));
        consulta->Edit2->setText(QStringLiteral("SOTO"));
        consulta->Edit3->setText(QStringLiteral("PEDRO"));
        {
            Messages::Script s;
            consulta->BitBtn1Click();
        }
        kadmo::Dataset* adm = DMOdonto->ConsultaAdmision;
        QVERIFY(adm->active());
        QCOMPARE(adm->recordCount(), 1);
        const QString sql = adm->sql();

        auto r = std::make_unique<TFRM403>();
        Messages::Script s{false};
        r->FormActivate();
        r->Edit1->setText(QStringLiteral("MORA"));
        r->Edit2->setText(QStringLiteral("LUNA"));
        r->Edit3->setText(QStringLiteral("EVA"));
        r->Edit3KeyDown();
        QCOMPARE(s.count(), 1); // the namesake 203 is asked about

        QVERIFY(adm->active());
        QCOMPARE(adm->sql(), sql);
        QCOMPARE(adm->recordCount(), 1);
        QCOMPARE(adm->fieldByName(QStringLiteral("FOLIO")).asInteger(), 202);
        QCOMPARE(consulta->DBGrid2->model()->rowCount(), 1);
    }
};

KADMO_TEST_MAIN(TestDialogosDeLaCorrida)
#include "test_dialogos_de_la_corrida.moc"
