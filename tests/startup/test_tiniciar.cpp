// The set-up program on a new installation: the settings it writes, the first administrator
// and when it creates none, the page rules and cancelling.
#include "entradamala.h"
#include "iniciar_comun.h"
#include "testinstallation.h"
#include "testmain.h"

#include "administrador.h"
#include "client/shell/localrows.h"
#include "platform/data/dataset.h"
#include "platform/security/passwordhash.h"
#include "platform/settings.h"
#include "platform/ui/datasetmodel.h"

#include <QSpinBox>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace iniciar;

class TestTIniciar : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    QByteArray ajustes;

private slots:
    // One new installation for the whole program; each case starts from it as it was made.
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(false, false, true);
        QFile f(kadmo::Paths::settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        ajustes = f.readAll();
    }
    void cleanupTestCase() { inst.reset(); }
    void init()
    {
        const QString clinica = Installation::clinicDatabase();
        TestInstallation::exec(clinica, "delete from usuarios_m");
        TestInstallation::exec(clinica, "delete from controlusuarios");
        TestInstallation::exec(Installation::localDatabase(),
                               "update firebird set ruta = 'C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB' where base "
                               "= 'Odontologia'");
        QFile f(kadmo::Paths::settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ajustes);
    }

    // The 12-hour shutdown time goes to [Equipo] as the 24-hour parts.
    void finishWritesTheSettings_data()
    {
        QTest::addColumn<QTime>("apagado");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("m");
        QTest::addColumn<QString>("hora"); // as the editor shows it
        const QString pm = kadmo::settings::pmText().toUpper();
        const QString am = kadmo::settings::amText().toUpper();
        QTest::newRow("9:15 p. m.") << QTime(21, 15) << "21"
                                    << "15" << QStringLiteral("09:15:00 ") + pm;
        QTest::newRow("12:00 p. m.") << QTime(12, 0) << "12"
                                     << "0" << QStringLiteral("12:00:00 ") + pm;
        QTest::newRow("12:30 a. m.") << QTime(0, 30) << "0"
                                     << "30" << QStringLiteral("12:30:00 ") + am;
    }
    void finishWritesTheSettings()
    {
        QFETCH(QTime, apagado);
        QFETCH(QString, h);
        QFETCH(QString, m);
        const QStringList cajas = configurar("inicio1", "lrv", apagado, 0);
        QCOMPARE(cajas, QStringList{administrador::mensaje(administrador::Resultado::Creado, "admin", {})});
        QCOMPARE(ajuste("Equipo", "h"), h);
        QCOMPARE(ajuste("Equipo", "m"), m);
        QCOMPARE(ajuste("Equipo", "s"), QString("0"));
        QCOMPARE(kadmo::settings::toTime(ajuste("Equipo", "hora")), apagado);
        QFETCH(QString, hora);
        QCOMPARE(ajuste("Equipo", "hora"), hora);
        QCOMPARE(ajuste("SQL", "cliente"), QString("Firebird"));
        QCOMPARE(ajuste("Usuario", "user"), QString("admin"));
        QCOMPARE(ajuste("Usuario", "ciudad"), QString("LRV"));
        QCOMPARE(ajuste("Cliente", "sector"), QString("2"));
        QCOMPARE(ajuste("Sistema", "skinname"), QString("KadmoBlue"));
        // Both search dates are today's.
        QCOMPARE(ajuste("Admisiones", "fbusqueda"), kadmo::settings::dateText(QDate::currentDate()));
        QCOMPARE(ajuste("Expedientes", "fbusqueda"), kadmo::settings::dateText(QDate::currentDate()));

        // The administrator: its user row with the login's hash, its rights row, same name.
        const QString clinica = Installation::clinicDatabase();
        const QStringList u = filas(clinica, "select usuario, nombre, nombrecorto, num_caja, turno, acceso, centro, "
                                             "origen, pass from controlusuarios");
        QCOMPARE(u.size(), 1);
        QVERIFY2(u.first().startsWith("admin|ADMINISTRADOR|Administrador|1|CO|AM||LRV|$argon2id$"),
                 qPrintable(u.first()));
        QVERIFY(kadmo::verifyPassword(u.first().section('|', 8), "inicio1"));
        QCOMPARE(filas(clinica, "select usuario, acceso, origen, coalesce(centro, ''), a3, b1, b5, b10, "
                                "coalesce(c1, '-'), coalesce(e1, '-') from usuarios_m"),
                 QStringList{"admin|AM|LRV||S|S|S|S|-|-"});
    }

    // A second run, or a run over an administrator renamed since, creates nobody and says so;
    // a user left without its rights row gets it.
    void anExistingAdministratorIsKept()
    {
        const QString clinica = Installation::clinicDatabase();
        configurar("inicio1", "LRV", QTime(23, 0), 0);
        const QString hash = filas(clinica, "select pass from controlusuarios").first();

        QStringList cajas = configurar("otra", "LRV", QTime(23, 0), 0);
        QCOMPARE(cajas, QStringList{administrador::mensaje(administrador::Resultado::YaExiste, "admin", "admin")});
        QCOMPARE(filas(clinica, "select usuario, pass from controlusuarios"), QStringList{"admin|" + hash});

        TestInstallation::exec(clinica, "update controlusuarios set usuario = 'jefe'");
        TestInstallation::exec(clinica, "update usuarios_m set usuario = 'jefe'");
        cajas = configurar("otra", "LRV", QTime(23, 0), 0);
        QCOMPARE(cajas, QStringList{administrador::mensaje(administrador::Resultado::YaExiste, "admin", "jefe")});
        QCOMPARE(filas(clinica, "select usuario from controlusuarios"), QStringList{"jefe"});
        QCOMPARE(filas(clinica, "select usuario from usuarios_m"), QStringList{"jefe"});

        TestInstallation::exec(clinica, "update controlusuarios set usuario = 'admin'");
        TestInstallation::exec(clinica, "delete from usuarios_m");
        cajas = configurar("otra", "LRV", QTime(23, 0), 0);
        QCOMPARE(cajas,
                 QStringList{administrador::mensaje(administrador::Resultado::DerechosAgregados, "admin", "admin")});
        QCOMPARE(filas(clinica, "select usuario, acceso, b1 from usuarios_m"), QStringList{"admin|AM|S"});
        QCOMPARE(filas(clinica, "select pass from controlusuarios"), QStringList{hash});
    }

    // Informix creates nobody, names the engine and says why nobody was created; no choice
    // keeps the file's engine and says so.
    void theEngineChoice()
    {
        const QString clinica = Installation::clinicDatabase();
        {
            Messages::Script cajas;
            TIniciar w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.ComboBox2->setCurrentIndex(0);
            w.Edit4->setFocus();
            QVERIFY(w.Edit4->isReadOnly());
            w.Edit1->setFocus();
            w.ComboBox2->setCurrentIndex(1);
            w.Edit4->setFocus();
            QVERIFY(!w.Edit4->isReadOnly());
            w.Edit4->setText("operador");
            w.Edit4a->setText("x");
            w.Edit6->setText("LRV");
            w.WControl1->Finalizar->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(cajas.texts(), QStringList{TIniciar::GuardadoInformix.arg("operador")});
            QCOMPARE(cajas.last().kind, Messages::Kind::Information);
        }
        QCOMPARE(ajuste("SQL", "cliente"), QString("Informix"));
        QCOMPARE(ajuste("Usuario", "user"), QString("operador"));
        QCOMPARE(filas(clinica, "select count(*) from controlusuarios"), QStringList{"0"});

        // Without entering the engine list "&Finalizar" waits: nothing is written.
        QCOMPARE(configurar("inicio1", "LRV", QTime(23, 0), -1), QStringList{});
        QCOMPARE(ajuste("SQL", "cliente"), QString("Informix"));
        QCOMPARE(filas(clinica, "select count(*) from controlusuarios"), QStringList{"0"});

        // Even a name that is neither engine is kept when nothing is chosen.
        kadmo::IniFile(kadmo::Paths::settingsFile()).writeString("SQL", "cliente", "informix");
        {
            Messages::Script cajas;
            TIniciar w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.Edit4a->setText("inicio1");
            w.Edit6->setText("LRV");
            w.WControl1->setCurrentPage(4);
            QCOMPARE(w.ComboBox2->currentIndex(), -1);
            w.ComboBox2->setFocus(Qt::TabFocusReason);
            w.WControl1->Finalizar->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(cajas.texts(), QStringList{TIniciar::GuardadoSinMotor});
        }
        QCOMPARE(ajuste("SQL", "cliente"), QString("informix"));
        QCOMPARE(filas(clinica, "select count(*) from controlusuarios"), QStringList{"0"});
    }

    // Page 1 is not left with an empty password or origin; "&Cancelar" writes nothing.
    void pageOneRulesAndCancel()
    {
        const QByteArray antes = [] {
            QFile f(kadmo::Paths::settingsFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        Messages::Script cajas;
        TIniciar w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.WControl1->Siguiente->isEnabled());
        QVERIFY(!w.WControl1->Finalizar->isEnabled());
        w.Edit4a->setFocus();
        w.Edit6->setFocus(Qt::TabFocusReason);
        QCOMPARE(cajas.texts(), QStringList{TIniciar::ContrasenaObligatoria});
        QVERIFY(!w.WControl1->Cancelar->isEnabled());
        QVERIFY(!w.WControl1->Ayuda->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), w.Edit4a);
        w.Edit4a->setText("inicio1");
        QVERIFY(!w.WControl1->Siguiente->isEnabled());
        w.Edit6->setText("LRV");
        QVERIFY(w.WControl1->Siguiente->isEnabled());
        QVERIFY(w.WControl1->Cancelar->isEnabled());
        w.WControl1->Siguiente->click();
        QCOMPARE(w.WControl1->currentPage(), 1);
        w.WControl1->setCurrentPage(4);
        w.ComboBox2->setFocus();
        QVERIFY(w.WControl1->Finalizar->isEnabled());
        w.WControl1->Cancelar->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QFile f(kadmo::Paths::settingsFile());
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), antes);
        QCOMPARE(filas(Installation::clinicDatabase(), "select count(*) from controlusuarios"), QStringList{"0"});
    }

    // The password box says how long a password may be, and a tenth key typed is not taken
    // in silence; while "&Finalizar" cannot be pressed the engine page and the button say what
    // it waits for, and both go quiet once it can.
    void theWizardSaysWhatItWaitsFor()
    {
        Messages::Script cajas;
        TIniciar w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.LabelContrasena->isVisible());
        QCOMPARE(w.LabelContrasena->text(), TIniciar::LimiteContrasena);
        QVERIFY(TIniciar::LimiteContrasena.contains("8 caracteres"));
        w.Edit4a->setFocus();
        QTest::keyClicks(w.Edit4a, "diezletras");
        QCOMPARE(w.Edit4a->text(), QString("diezletr"));

        QVERIFY(!w.WControl1->Finalizar->isEnabled());
        QCOMPARE(w.WControl1->Finalizar->toolTip(), TIniciar::FaltaMotor);
        w.WControl1->setCurrentPage(4);
        QVERIFY(w.LabelFinalizar->isVisible());
        QCOMPARE(w.LabelFinalizar->text(), TIniciar::FaltaMotor);
        w.ComboBox2->setFocus();
        QVERIFY(w.WControl1->Finalizar->isEnabled());
        QVERIFY(!w.LabelFinalizar->isVisible());
        QVERIFY(w.WControl1->Finalizar->toolTip().isEmpty());
        w.WControl1->Cancelar->setEnabled(true);
        w.WControl1->Cancelar->click();
    }

    // The administrator goes to the clinic database the local connection rows name.
    void theClinicOfTheLocalRows()
    {
        const QString otra = kadmo::Paths::root() + "/DataBase/SERVIDOR.GDB";
        QVERIFY(QFile::copy(Installation::clinicDatabase(), otra));
        TestInstallation::exec(otra, "delete from controlusuarios");
        TestInstallation::exec(Installation::localDatabase(), "update firebird set ruta = ? where base = 'Odontologia'",
                               {otra});
        configurar("inicio1", "LRV", QTime(23, 0), 0);
        QCOMPARE(filas(otra, "select usuario from controlusuarios"), QStringList{"admin"});
        QCOMPARE(filas(Installation::clinicDatabase(), "select count(*) from controlusuarios"), QStringList{"0"});
    }

    // A correction of the clinic's row made while the wizard is open (page 5) is where the
    // administrator goes; the wizard opens nothing of the client's: Informix in the settings
    // and a finance database that cannot be reached do not stop it.
    void theClinicCorrectedOnPageFiveWithFinanceOutOfReach()
    {
        const QString otra = kadmo::Paths::root() + "/DataBase/CORREGIDA.GDB";
        QVERIFY(QFile::copy(Installation::clinicDatabase(), otra));
        TestInstallation::exec(otra, "delete from controlusuarios");
        TestInstallation::exec(Installation::localDatabase(),
                               "update firebird set ruta = 'C:\\KADMO\\DataBase\\NO_EXISTE.GDB' where base = "
                               "'Finanzas'");
        kadmo::IniFile(kadmo::Paths::settingsFile()).writeString("SQL", "cliente", "Informix");
        {
            Messages::Script cajas;
            TIniciar w;
            QCOMPARE(cajas.texts(), QStringList());
            TestInstallation::exec(Installation::localDatabase(),
                                   "update firebird set ruta = ? where base = 'Odontologia'", {otra});
            w.Edit4a->setText("inicio1");
            w.Edit6->setText("LRV");
            w.WControl1->setCurrentPage(4);
            w.ComboBox2->setCurrentIndex(0);
            w.WControl1->Finalizar->click();
            QCOMPARE(cajas.count(), 1);
            QCOMPARE(cajas.last().kind, Messages::Kind::Information);
        }
        QCOMPARE(filas(otra, "select usuario from controlusuarios"), QStringList{"admin"});
        QCOMPARE(filas(Installation::clinicDatabase(), "select count(*) from controlusuarios"), QStringList{"0"});
        TestInstallation::exec(Installation::localDatabase(),
                               "update firebird set ruta = 'C:\\KADMO\\DataBase\\BD_FINANZAS.GDB' where base = "
                               "'Finanzas'");
    }

    // The connection rows and the logos are shown where they are on this workstation, while
    // the rows and the settings keep them as they were given; the last page has no next one.
    void theWorkstationsPathsAndTheLastPage()
    {
        const QString logo = QStringLiteral("C:\\KADMO\\Images\\KADMO\\logo.png");
        kadmo::IniFile(kadmo::Paths::settingsFile()).writeString("Cliente", "img_empresa", logo);
        Messages::Script cajas;
        {
            TIniciar w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.windowTitle(), QString("Configuración del Equipo"));
            w.Edit4a->setText("inicio1");
            w.Edit6->setText("LRV");
            QVERIFY(w.WControl1->Siguiente->isEnabled());
            w.WControl1->setCurrentPage(4);
            QVERIFY(!w.WControl1->Siguiente->isEnabled());
            w.WControl1->Atras->click();
            QCOMPARE(w.WControl1->currentPage(), 3);
            QVERIFY(w.WControl1->Siguiente->isEnabled());
            w.WControl1->Siguiente->click();
            QVERIFY(!w.WControl1->Siguiente->isEnabled());

            kadmo::DatasetModel* m = w.RE->model(LocalRowsEditor::Table::Firebird);
            const int ruta = m->columnOfField("RUTA");
            QCOMPARE(m->data(m->index(0, ruta)).toString(), Installation::clinicDatabase());
            QCOMPARE(m->data(m->index(0, ruta), Qt::EditRole).toString(), Installation::clinicDatabase());
            QCOMPARE(w.Label23->text(), QDir::toNativeSeparators(kadmo::Paths::resolve(logo)));

            w.ComboBox2->setCurrentIndex(1);
            w.WControl1->Finalizar->click();
        }
        QCOMPARE(cajas.texts(), QStringList{TIniciar::GuardadoInformix.arg("admin")});
        QCOMPARE(ajuste("Cliente", "img_empresa"), logo);
        QCOMPARE(filas(Installation::localDatabase(), "select ruta from firebird where base = 'Odontologia'"),
                 QStringList{"C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"});
    }

    // The receipt copies and connection rows are the row editor's, on pages 4 and 5.
    void theRowEditorOnItsPages()
    {
        Messages::Script cajas;
        TIniciar w;
        QCOMPARE(w.RE->host(), LocalRowsEditor::Host::SetUp);
        QCOMPARE(w.RE->SpinEdit3->value(), 2);
        w.WControl1->setCurrentPage(3);
        QCOMPARE(w.RE->shownTable(), LocalRowsEditor::Table::Recibos);
        w.WControl1->setCurrentPage(4);
        QCOMPARE(w.RE->shownTable(), LocalRowsEditor::Table::Firebird);
        QCOMPARE(w.RE->dataset(LocalRowsEditor::Table::Firebird)->recordCount(), 2);
        w.ComboBox2->setCurrentIndex(1);
        QCOMPARE(w.RE->shownTable(), LocalRowsEditor::Table::Informix);
        QCOMPARE(cajas.count(), 0);
    }

    // Odd texts pasted as the password and the origin: the first administrator gets them as
    // the boxes hold them (the origin in capitals), in the settings and in its user row; or
    // "&Finalizar" refuses them with a message and writes no administrator.
    void oddTextsAreKeptAsTypedOrRefused_data()
    {
        QTest::addColumn<QString>("texto");
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto;
    }
    void oddTextsAreKeptAsTypedOrRefused()
    {
        QFETCH(QString, texto);
        QString password, origen;
        Messages::Script cajas;
        {
            TIniciar w;
            kadmo::test::escribirEn(w.Edit4a, texto, true);
            kadmo::test::escribirEn(w.Edit6, texto, true);
            password = w.Edit4a->text();
            origen = w.Edit6->text().toUpper();
            w.TimeEdit1->setTime(QTime(23, 0));
            w.WControl1->setCurrentPage(4);
            w.ComboBox2->setCurrentIndex(0);
            w.WControl1->Finalizar->click();
        }
        for (const Messages::Shown& s : cajas.shown())
            QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
        const QStringList u
            = filas(Installation::clinicDatabase(), "select usuario, origen, pass from controlusuarios");
        if (u.isEmpty()) {
            QVERIFY2(cajas.count() > 0, "refused without a word");
            return;
        }
        QCOMPARE(u.size(), 1);
        QCOMPARE(u.first().section('|', 1, 1), origen.trimmed());
        QCOMPARE(ajuste("Usuario", "ciudad"), origen.trimmed());
        QVERIFY(kadmo::verifyPassword(u.first().section('|', 2), password));
    }
};

KADMO_TEST_MAIN(TestTIniciar)
#include "test_tiniciar.moc"
