// The payment window when the database fails under it: the cashier reads in Spanish what
// could not be read or written, the driver's own words stay behind the box's details, and
// nothing of the step is taken or written. Once the cause is gone the same step goes through.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_1.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmodonto.h"
#include "platform/ui/modal.h"

#include <QPushButton>

using kadmo::Messages;
using namespace t401;

class TestTfrm401Fallas : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // The column a case renamed, put back by cleanup().
    QString m_tabla, m_columna;
    bool m_fallas = false;

    QStringList rows(const QString& sql) { return kadmo::test::queryRows(m->conexion->FBOdonto->database(), sql); }

    // The queries that read the column no longer find it: the engine refuses them.
    void renombrar(const QString& tabla, const QString& columna)
    {
        clinica(QStringLiteral("alter table %1 alter column %2 to %2_falla").arg(tabla, columna));
        m_tabla = tabla;
        m_columna = columna;
    }
    void restaurar()
    {
        if (m_tabla.isEmpty())
            return;
        clinica(QStringLiteral("alter table %1 alter column %2_falla to %2").arg(m_tabla, m_columna));
        m_tabla.clear();
        m_columna.clear();
    }

    static void verificarFalla(const Messages::Shown& caja, const QString& texto, const QString& delMotor)
    {
        QCOMPARE(caja.kind, Messages::Kind::Error);
        QCOMPARE(caja.text, texto);
        QVERIFY2(caja.details.contains(delMotor, Qt::CaseInsensitive), qPrintable(caja.details));
        QVERIFY2(!caja.text.contains(delMotor, Qt::CaseInsensitive), qPrintable(caja.text));
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        Paciente p;
        p.folio = 501;
        p.expediente = QStringLiteral("00501/24");
        p.paterno = QStringLiteral("RAMOS");
        p.materno = QStringLiteral("LUNA");
        p.nombre = QStringLiteral("ELSA");
        paciente(p);
        // An authorised admission of today without a file, for the file opening.
        clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status) "
                               "values (502, current_date, 1, 502, 'A', 'CA', 'AU')"));
        clinica(
            QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, fecha_nac, nombre) "
                           "values (502, 'SOTO', 'VERA', 'IRMA', 40, '1984-03-02', 'SOTO VERA IRMA')"));
        registro(QStringLiteral("insert into posgrado (matricula, paterno, materno, nombre, programa) "
                                "values (6001, 'MORA', 'VIDAL', 'ELENA', 'MAESTRIA')"));
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init()
    {
        loginCajero();
        inst->setSetting("Cliente", "sector", "2");
        inst->setSetting("Expedientes", "expedientes", "2");
        inst->setSetting("Expedientes", "guardar", "S");
        inst->setSetting("Expedientes", "saldo", "N");
    }
    void cleanup()
    {
        restaurar();
        if (m_fallas)
            clinica(QStringLiteral("delete from kadmo_fallas"));
        m_fallas = false;
    }

    // A read on the payer's way that fails: the box says what could not be read and the
    // step takes nothing (no payer's names, no loan, no line can be added).
    void readFailureTakesNothing_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("columna");
        QTest::addColumn<bool>("alumno"); // the step goes on to the student of the accepted file
        QTest::addColumn<QString>("texto");
        QTest::newRow("regla de edad del servicio")
            << "clasifservicios"
            << "ciudad" << false << "No se pudo leer de la base de datos la regla de edad del servicio.";
        QTest::newRow("préstamos del alumno")
            << "prestamo_exp"
            << "matricula" << true
            << "No se pudieron consultar en la base de datos los préstamos de expedientes del alumno.";
    }
    void readFailureTakesNothing()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, columna);
        QFETCH(bool, alumno);
        QFETCH(QString, texto);
        const QString pregunta = QStringLiteral("Desea usar la información seleccionada de ELSA RAMOS LUNA ?");
        auto w = std::make_unique<TFRM401>();
        const auto paso = [&] {
            QVERIFY(elegirServicio(*w, "AP"));
            QVERIFY(w->elegirAreaVenta(4));
            QVERIFY(w->elegirLugar("01"));
            w->Edit2->setText(QStringLiteral("00501/24"));
            w->Edit2KeyEnter();
            if (alumno) {
                w->Edit6->setText(QStringLiteral("6001"));
                w->Edit6KeyEnter();
            }
        };

        renombrar(tabla, columna);
        {
            Messages::Script s{true};
            paso();
            QCOMPARE(s.count(), alumno ? 2 : 1);
            if (alumno)
                QCOMPARE(s.shown().first().text, pregunta);
            verificarFalla(s.last(), texto, columna);
        }
        // The file is taken only once the age rule was read.
        QCOMPARE(w->Edit3->text().isEmpty(), !alumno);
        QVERIFY(!w->ContPrestamo);
        QVERIFY(!w->Prestar);
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(!w->Lineas->tieneLineas());

        restaurar();
        Messages::Script s{true};
        paso();
        QCOMPARE(s.texts(), QStringList{pregunta});
        QCOMPARE(w->Edit3->text(), QStringLiteral("RAMOS"));
        if (alumno) {
            QCOMPARE(w->Edit7->text(), QStringLiteral("MORA VIDAL ELENA"));
            QVERIFY(w->ContPrestamo);
            QVERIFY(w->Prestar);
            QVERIFY(w->SpeedButton1->isEnabled());
        }
    }

    // The file opening reached from the payment window ("AE", generate mode) with the file's
    // procedure failing: the dialog's Spanish sentence, the procedure's words in the details,
    // no file, no counter moved, the admission untouched, the window not reset.
    void fileOpeningWriteFailureWritesNothing()
    {
        const QString contador = QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'");
        const QStringList antes = rows(contador);
        inst->setSetting("Cliente", "sector", "3"); // no student to identify before the file
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDREGISTRA_EXPEDIENTES_P"));
        m_fallas = true;

        FRM401_1 = new TFRM401_1();
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        int mostrado = 0;
        kadmo::Modal::Script dialogo([&](QDialog* d) {
            auto* a = qobject_cast<TFRM401_1*>(d);
            if (!a)
                return int(QDialog::Rejected);
            ++mostrado;
            a->FormShow();
            if (a->LkComboBox1->selectKey(502)) {
                a->LkComboBox1CloseUp();
                if (a->LkComboBox2->selectKey(1))
                    a->LkComboBox2CloseUp();
            }
            a->BitBtn1Click();
            return a->result();
        });
        Messages::Script s{true}; // go on with the admission of the same names
        prepararServicio(*w, "AE", 2);

        QCOMPARE(mostrado, 1);
        QCOMPARE(s.count(), 2);
        verificarFalla(s.last(), TFRM401_1::ErrorGenerar,
                       QStringLiteral("Falla de prueba en KDREGISTRA_EXPEDIENTES_P"));
        QVERIFY(!m->conexion->FBOdonto->inTransaction());
        QCOMPARE(rows(QStringLiteral("select count(*) from expedientes where folio = 502")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(rows(QStringLiteral("select coalesce(canalizadoa, 0), coalesce(nombre, '-') from admision "
                                     "where folio = 502")),
                 QStringList{QStringLiteral("0|-")});
        QCOMPARE(rows(contador), antes);
        QCOMPARE(QString(caja::login().GuardarExp), QString());
        QCOMPARE(w->Nota, nota);
        QVERIFY(!w->edadApertura());
        QCOMPARE(QString(w->Dirigidoa), QStringLiteral("AE"));

        delete FRM401_1;
        FRM401_1 = nullptr;
    }
};

KADMO_TEST_MAIN(TestTfrm401Fallas)
#include "test_tfrm401_fallas.moc"
