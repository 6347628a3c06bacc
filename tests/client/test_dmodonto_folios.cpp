/*
 * Tests how the client's data modules number patient files and admissions, and how they stop at a
 * mandatory field left empty. One installation and one set of modules are made before the first
 * test and shared by them all, so a numbering test first writes the counter rows and settings it
 * depends on, then calls the module and reads the result from its fields. The tests of mandatory
 * fields build a small window instead, and look at the message raised and at where the focus ends
 * up.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/ui/messages.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

using kadmo::test::TestInstallation;

namespace {

// Empties the table before inserting, so that nothing from an earlier row is left to be read. A
// null argument leaves its row out, which is a different case from a row holding zero.
void contadores(const QVariant& campus, const QVariant& universal)
{
    const QString db = Installation::clinicDatabase();
    TestInstallation::exec(db, QStringLiteral("delete from controlexpedientes"));
    if (!campus.isNull())
        TestInstallation::exec(db, QStringLiteral("insert into controlexpedientes values ('LRV', ?)"), {campus});
    if (!universal.isNull())
        TestInstallation::exec(db, QStringLiteral("insert into controlexpedientes values ('000', ?)"), {universal});
}

} // namespace

class TestDMOdontoFolios : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        m_modulos = std::make_unique<kadmo::test::Modulos>();
    }
    void cleanupTestCase()
    {
        // The modules go before the installation they were made on, the reverse of the order in
        // initTestCase.
        m_modulos.reset();
        m_inst.reset();
    }

    void fileNumberFromTheCounter_data()
    {
        QTest::addColumn<QVariant>("campus");    // counter of LRV (null: no row)
        QTest::addColumn<QVariant>("universal"); // counter of "000" (null: no row)
        QTest::addColumn<bool>("numeracionUniversal");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("fexp");
        QTest::addColumn<int>("folexp");
        const QVariant none;
        // Both counters are present here, so getting 7 and not 500 shows that the campus row was
        // the one read. The number is padded to five digits and followed by the last two of the
        // year: 7 in 2025 gives "00007/25".
        QTest::newRow("7") << QVariant(7) << QVariant(500) << false << 2025 << "00007/25" << 7;
        QTest::newRow("99999") << QVariant(99999) << none << false << 2025 << "99999/25" << 99999;
        // The text is held to eight characters: "123456/25" has nine and loses its last one.
        // FolExp keeps the whole number, since only the text is cut.
        QTest::newRow("123456 loses a digit of the year")
            << QVariant(123456) << none << false << 2025 << "123456/2" << 123456;
        QTest::newRow("12345678 loses the year")
            << QVariant(12345678) << none << false << 2025 << "12345678" << 12345678;
        QTest::newRow("another year") << QVariant(31) << none << false << 2031 << "00031/31" << 31;
        QTest::newRow("universal numbering") << QVariant(7) << QVariant(42) << true << 2025 << "00042/25" << 42;
        // The other counter is there with 42 but is not used in its place: a missing row counts as
        // 0 and still gives a well-formed text.
        QTest::newRow("no row for the campus") << none << QVariant(42) << false << 2025 << "00000/25" << 0;
        QTest::newRow("no universal row") << QVariant(7) << none << true << 2025 << "00000/25" << 0;
    }
    void fileNumberFromTheCounter()
    {
        QFETCH(QVariant, campus);
        QFETCH(QVariant, universal);
        QFETCH(bool, numeracionUniversal);
        QFETCH(int, year);
        QFETCH(QString, fexp);
        QFETCH(int, folexp);
        contadores(campus, universal);
        // "S" makes FolioExp read the row '000', "N" the row of the campus it is given. The
        // setting stays in the shared installation, so it is written again for each row of data.
        m_inst->setSetting("Expedientes", "controlexp", numeracionUniversal ? "S" : "N");
        TDMOdonto& dm = *m_modulos->odonto;
        dm.FolioExp(year, QStringLiteral("LRV"));
        QCOMPARE(QString(dm.FExp), fexp);
        QCOMPARE(dm.FolExp, folexp);
        // The dataset is left open, so the second call below also covers a reading that starts
        // with it already active.
        QVERIFY(dm.ControlExpedientes->active());
        // Reading never advances the counter: a second reading gives the same number.
        dm.FolioExp(year, QStringLiteral("LRV"));
        QCOMPARE(QString(dm.FExp), fexp);
        // Formatting the plain number and year by hand must agree with what FolioExp left in FExp,
        // the cut at eight characters included.
        QCOMPARE(dm.FormatoExpediente(folexp, year), fexp);
    }

    void fileNumberUsesTheLoginContext()
    {
        contadores(7, QVariant());
        m_inst->setSetting("Expedientes", "controlexp", "N");
        // Without arguments FolioExp takes the year and the campus from the form that FRM000
        // points to, here 2025 and LRV, whose counter is 7.
        TFRM000 main;
        main.Year = 2025;
        main.Login.Cd = "LRV";
        FRM000 = &main;
        m_modulos->odonto->FolioExp();
        // The form lives on this function's stack, so the global pointer is cleared before the
        // comparison, which returns early when it fails and would leave it dangling.
        FRM000 = nullptr;
        QCOMPARE(QString(m_modulos->odonto->FExp), QStringLiteral("00007/25"));
    }

    void admissionFolioFromTheControlRow()
    {
        const QString db = Installation::clinicDatabase();
        TDMOdonto& dm = *m_modulos->odonto;
        TestInstallation::exec(db, QStringLiteral("update control set folioad = 57"));
        dm.FolioAdm();
        QCOMPARE(dm.FolAdm, 57);
        QVERIFY(dm.Control->active());
        // A second reading gives 57 again: asking for the folio does not use it up.
        dm.FolioAdm();
        QCOMPARE(dm.FolAdm, 57);
        TestInstallation::exec(db, QStringLiteral("delete from control"));
        // With no control row the folio goes back to 0 and does not keep the 57 of the previous
        // call.
        dm.FolioAdm();
        QCOMPARE(dm.FolAdm, 0);
        // The installation is shared, so a control row is put back for whatever runs after this
        // test.
        TestInstallation::exec(db, QStringLiteral("insert into control (llave, folioad) values ('1', 1)"));
    }

    void mandatoryFields_data()
    {
        QTest::addColumn<int>("check"); // Obligatorio, Obligatorio1, Obligatorio2
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message"); // empty: no box
        QTest::newRow("empty") << 0 << ""
                               << ""
                               << "Apellido Paterno es"
                               << "Campo Apellido Paterno es Obligatorio.";
        // A single blank counts as something typed: the text is not trimmed before it is judged.
        QTest::newRow("one blank") << 0 << ""
                                   << " "
                                   << "Apellido Paterno es"
                                   << "";
        QTest::newRow("typed") << 0 << ""
                               << "PEREZ"
                               << "Apellido Paterno es"
                               << "";
        QTest::newRow("data-aware empty") << 1 << ""
                                          << ""
                                          << "Matricula es"
                                          << "Campo Matricula es Obligatorio.";
        QTest::newRow("data-aware blank") << 1 << ""
                                          << " "
                                          << "Matricula es"
                                          << "";
        // A masked edit is never quite empty, as its text keeps the parentheses and the dash of
        // the mask. Obligatorio2 has to tell that bare pattern from one with digits in it. The
        // character after the semicolon is what the mask shows in unfilled places, and the next
        // row repeats the case with another one.
        QTest::newRow("phone untouched") << 2 << "(999)999-9999; "
                                         << ""
                                         << "Teléfono es"
                                         << "Campo Teléfono es Obligatorio.";
        QTest::newRow("phone untouched, other blank") << 2 << "(999)999-9999;_"
                                                      << ""
                                                      << "Emergencia es"
                                                      << "Campo Emergencia es Obligatorio.";
        QTest::newRow("phone partly typed") << 2 << "(999)999-9999; "
                                            << "667"
                                            << "Teléfono es"
                                            << "";
        QTest::newRow("phone typed") << 2 << "(999)999-9999; "
                                     << "6671234567"
                                     << "Teléfono es"
                                     << "";
        // Without a mask the empty text raises no box here, while Obligatorio1 does raise one for
        // the same text.
        QTest::newRow("phone edit without a mask") << 2 << ""
                                                   << ""
                                                   << "Teléfono es"
                                                   << "";
    }
    void mandatoryFields()
    {
        QFETCH(int, check);
        QFETCH(QString, mask);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        auto* next = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(next);
        // The mask goes in before the text, so that the digits are fitted into its places: "667"
        // fills the first three.
        if (!mask.isEmpty())
            edit->setInputMask(mask);
        edit->setText(typed);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus starts on the other edit, so that finding it on the first one later can only
        // come from the check. Focus is given only in an active window, hence the wait above.
        next->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), next);

        // Has to exist before the check is called, as the boxes raised are counted and read from
        // it.
        kadmo::Messages::Script boxes;
        TDMConexion& c = *m_modulos->conexion;
        if (check == 0)
            c.Obligatorio(edit, label);
        else if (check == 1)
            c.Obligatorio1(edit, label);
        else
            c.Obligatorio2(edit, label);
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(QApplication::focusWidget(), next);
            return;
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, kadmo::Messages::Kind::Information);
        QCOMPARE(boxes.last().text, message);
        // The focus may move only once pending events are handled, so this is retried and not
        // compared at once.
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    }

private:
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
};

KADMO_TEST_MAIN(TestDMOdontoFolios)
#include "test_dmodonto_folios.moc"
