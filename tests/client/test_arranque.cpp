/*
 * Exercises Arranque, the start and end of the client: which objects it creates and in what order,
 * how it reacts to a database or settings file it can't use, and how it takes everything down
 * again. Most tests build a TestInstallation, put a message script in place and call
 * Arranque::crear in this process, then look at the globals it filled and at
 * AppControl::terminated. Two others start the real executable with QProcess and judge it by its
 * exit code and what it leaves behind. The installation must be altered before the start, since
 * the start is what reads it.
 */
#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodoanterior.h"
#include "client/data/tdmodonto.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrminicio.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>

using kadmo::test::TestInstallation;

class TestArranque : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Runs after every test, including those that never called crear and the one that has
        // already called destruir, so destruir must accept both. The reset keeps a terminated
        // state from reaching the next test.
        Arranque::destruir();
        kadmo::AppControl::reset();
    }

    void theWholeRunObjectsAreCreatedInTheirOrder()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes;
        QStringList traza;
        // The callback receives a class name for each object created, so traza records the real
        // order to compare with the declared list.
        Arranque::crear([&traza](const QString& c) { traza << c; });
        QStringList esperado;
        for (const Arranque::Objeto& o : Arranque::objetosDeLaCorrida())
            esperado << o.clase;
        // Adding or removing a whole-run object means changing this count, and perhaps the fixed
        // position 8 below.
        QCOMPARE(esperado.size(), 33);
        QCOMPARE(traza, esperado);
        QCOMPARE(esperado.first(), QString("TFRM000"));
        // The two must be neighbours, with TDMLocal directly before TDMConexion; a class missing
        // from the list gives -1 and can't satisfy this when both are absent, as 0 is not -1.
        QCOMPARE(esperado.indexOf("TDMLocal") + 1, esperado.indexOf("TDMConexion"));
        QCOMPARE(esperado.indexOf("TFRMControlPanel"), 8);
        QVERIFY(esperado.indexOf("TFRMVersion") < esperado.indexOf("TFRMAcceso"));
        // Each dialog of the list is the real one, of its own class, in the main window or
        // standing alone: none is left to a hidden stand-in.
        for (const Arranque::Objeto& o : Arranque::objetosDeLaCorrida()) {
            // Data modules are not dialogs, and findChild looks only below FRM000, so it could not
            // find FRM000 itself.
            if (!o.clase.startsWith("TFRM") || o.clase == QLatin1String("TFRM000"))
                continue;
            // Looks by object name under the main window first, then among the top-level widgets
            // for dialogs without that parent.
            QObject* hecho = FRM000->findChild<QObject*>(o.global);
            for (QWidget* suelto : QApplication::topLevelWidgets())
                if (!hecho && suelto->objectName() == o.global)
                    hecho = suelto;
            QVERIFY2(hecho, qPrintable(o.global));
            // The meta-object gives the actual class, so another widget carrying the right name
            // would fail here.
            QCOMPARE(QString::fromLatin1(hecho->metaObject()->className()), o.clase);
        }

        QCOMPARE(boxes.count(), 0);
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(DMConexion->FBOdonto->connected());
        QVERIFY(FRMInicio != nullptr);
        QVERIFY(FRMInicio->Version.startsWith(QStringLiteral("Versión ")));
        // The splash records the version it showed.
        QCOMPARE(kadmo::IniFile(kadmo::Paths::settingsFile()).readString("Alert", "version").isEmpty(), false);
    }

    void withoutAnOpenClinicConnectionTheClientEndsAtItsLoop()
    {
        TestInstallation inst;
        // Differs only in case from the "Firebird" of the settings rows further down that do
        // start; with this spelling the clinic connection stays closed.
        inst.setSetting("SQL", "cliente", "firebird");
        kadmo::Messages::Script boxes;
        Arranque::crear();
        QVERIFY(kadmo::AppControl::terminated());
        QVERIFY(!DMConexion->FBOdonto->connected());
        // The loop is not entered: exec returns at once.
        bool ranLoop = false;
        // A zero timer fires on the first pass of an event loop, so a flag still false after exec
        // shows that no loop ran.
        QTimer::singleShot(0, [&ranLoop] { ranLoop = true; });
        kadmo::AppControl::exec();
        QVERIFY(!ranLoop);
    }

    void aDatabasePathThatDoesNotOpenShowsOnlyTheMessageAndItsCause()
    {
        TestInstallation inst;
        // Only the file name of the stored path counts: C:\KADMO\DataBase\NO_ESTA.GDB is reported
        // below as NO_ESTA.GDB inside databaseDir().
        TestInstallation::exec(
            Installation::localDatabase(),
            "update firebird set ruta = 'C:\\KADMO\\DataBase\\NO_ESTA.GDB' where base = 'Odontologia'");
        kadmo::Messages::Script boxes;
        Arranque::crear();
        // Comparing the whole list proves there was exactly one box, with the cause on its second
        // line.
        QCOMPARE(boxes.texts(),
                 QStringList{TDMConexion::ErrorConexion + "\nNo se pudo abrir la base de la clínica ("
                             + kadmo::Paths::databaseDir() + "/NO_ESTA.GDB): no se encontró el archivo."});
        QVERIFY(kadmo::AppControl::terminated());
    }

    // The client itself, started as a user starts it, on a workstation whose settings file is
    // gone, is not a file, or is something else: it says which file and why, and ends with 1
    // before opening any database; the file is left as it was.
    void withoutItsSettingsFileTheClientSaysWhyAndEnds_data()
    {
        // caso selects how the settings file is spoiled; motivo is the part of the message that
        // must then appear.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no existe") << "falta"
                                   << "No se encontró el archivo de configuración";
        QTest::newRow("es una carpeta") << "carpeta"
                                        << "no es un archivo";
        QTest::newRow("no es de configuración") << "ajeno"
                                                << "no es un archivo de configuración de KADMO";
    }
    void withoutItsSettingsFileTheClientSaysWhyAndEnds()
    {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        TestInstallation inst;
        const QString ini = kadmo::Paths::settingsFile();
        // The removal must succeed in all three cases: "falta" needs nothing more, and the others
        // put a folder or foreign bytes at the same path.
        QVERIFY(QFile::remove(ini));
        const QByteArray ajeno(2048, '\0');
        if (caso == "carpeta") {
            QVERIFY(QDir().mkpath(ini));
        } else if (caso == "ajeno") {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ajeno);
        }
        QProcess kadmo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process finds this installation through KADMO_ROOT, and the offscreen platform
        // lets it run without a display.
        env.insert("KADMO_ROOT", inst.root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        kadmo.setProcessEnvironment(env);
        kadmo.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo", {});
        // The client has to end by itself within 30 seconds; one waiting for an answer would fail
        // here.
        QVERIFY(kadmo.waitForFinished(30000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(kadmo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kadmo.exitCode(), 1);
        const QString err = QString::fromUtf8(kadmo.readAllStandardError());
        QVERIFY2(err.contains(motivo) && err.contains(QDir::toNativeSeparators(ini)), qPrintable(err));
        if (caso == "ajeno") {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), ajeno);
        }
        // The same reason must come from the function called in this process, while the spoiled
        // file is still in place.
        QCOMPARE(Arranque::problemaDelArchivoDeConfiguracion().contains(motivo), true);
    }

    // An update cut half way left its journal: the client hands over to the updater, which
    // restores or completes it, before it opens anything.
    void anInterruptedUpdateIsHandedToTheUpdaterFirst()
    {
        TestInstallation inst;
        const QString marca = inst.root() + "/Update/iniciado";
        {
            // The inner block closes the journal at its end, so its line is on disk before the
            // client starts.
            QFile diario(inst.root() + "/Update/actualizacion.diario");
            QVERIFY(diario.open(QIODevice::WriteOnly));
            diario.write("inicio\t5.0.7.1\n");
            QFile updater(inst.root() + "/Update/update");
            QVERIFY(updater.open(QIODevice::WriteOnly));
            updater.write(QByteArray("#!/bin/sh\necho si > '") + marca.toUtf8() + "'\n");
            // Linux refuses to execute a file that is still open for writing, so it is closed
            // before the client can launch it.
            updater.close();
            updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner);
        }
        QProcess kadmo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KADMO_ROOT", inst.root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        kadmo.setProcessEnvironment(env);
        kadmo.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo", {});
        QVERIFY(kadmo.waitForFinished(30000));
        QCOMPARE(kadmo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kadmo.exitCode(), 0);
        // The client may end before the updater has written its marker, so the file is polled for
        // up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marca), 10000);
    }

    void aBrokenSettingsFileStillStarts_data()
    {
        // ends is the expected AppControl::terminated after the start: true for the rows without a
        // cliente setting, false for those that still carry cliente=Firebird.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("ends");
        QTest::newRow("missing") << QByteArray() << false << true;
        QTest::newRow("empty") << QByteArray() << true << true;
        // The bytes ed and f3 are í and ó in windows-1252 but do not form valid UTF-8 here, so a
        // strict UTF-8 read would reject them.
        QTest::newRow("windows-1252") << QByteArray(
            "[Cliente]\r\nnombre=Cl\xednica Odontol\xf3gica\r\n[SQL]\r\ncliente=Firebird\r\n")
                                      << true << false;
        // QByteArrayLiteral takes its length from the literal; a QByteArray built from a plain
        // char pointer would stop at the leading zero byte and be empty.
        QTest::newRow("junk") << QByteArrayLiteral(
            "\x00\xff\xfe garbage\n=\n[\n[Otra\nno equals\n[SQL]\ncliente=Firebird\n\x01\x02=\x03\n"
            "[Sistema]\nskinname=Nada\n[Ambiente]\nskin=C:\\no\\existe.dll\n")
                              << true << false;
    }
    void aBrokenSettingsFileStillStarts()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, exists);
        QFETCH(bool, ends);
        TestInstallation inst;
        QFile::remove(kadmo::Paths::settingsFile());
        if (exists) {
            QFile f(kadmo::Paths::settingsFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        kadmo::Messages::Script boxes;
        Arranque::crear();
        // Even the rows that end the client do so without a message, and FRM000 is created all the
        // same.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(kadmo::AppControl::terminated(), ends);
        QVERIFY(FRM000 != nullptr);
    }

    void theExitConfirmationKeepsOrEndsTheClient()
    {
        TestInstallation inst;
        // The answers are used in order, No and then Yes. A box during the start would take the
        // first one, which the final count of 2 rules out.
        kadmo::Messages::Script boxes{false, true};
        Arranque::crear();
        FRM000->show();
        QVERIFY(!FRM000->close()); // No: the client goes on
        QVERIFY(FRM000->isVisible());
        QCOMPARE(boxes.last().text, QString("¿Desea salir de KADMO?"));
        QVERIFY(FRM000->close()); // Yes
        QCOMPARE(boxes.count(), 2);
    }
    // The end undoes the start, last made first, whatever work window is open: the window
    // goes while the data modules it reads are still there, then the whole-run objects from
    // the last made to the first, the main window at the very end.
    void theEndFreesTheOpenWindowFirstAndTheRestLastMadeFirst_data()
    {
        QTest::addColumn<QString>("clase");
        // One row per window class, so a new entry in clasesPropias is covered without touching
        // this test.
        QStringList clases = ventanas::clasesPropias();
        clases << QStringLiteral("TFRMControlUsuarios");
        for (const QString& c : clases)
            QTest::newRow(qPrintable(c)) << c;
    }
    void theEndFreesTheOpenWindowFirstAndTheRestLastMadeFirst()
    {
        QFETCH(QString, clase);
        TestInstallation inst(true);
        kadmo::Messages::Script boxes;
        Arranque::crear();
        QVERIFY(!kadmo::AppControl::terminated());
        // Logs in through the dialog made by the start-up, before any work window is opened.
        QVERIFY(FRMAcceso->Ingresar(inst.users().first().usuario, inst.users().first().password));
        QWidget* ventana = ventanas::abrir(*FRM000, clase, clase);
        QVERIFY(ventana);
        QVERIFY(ventanas::abierta(clase) == ventana);

        // Each object of the run by its name in the start-up's list.
        const QHash<QString, QObject*> modulos{
            {QStringLiteral("DMLocal"), DMLocal},
            {QStringLiteral("DMConexion"), DMConexion},
            {QStringLiteral("DMOdonto"), DMOdonto},
            {QStringLiteral("DMIngresosCaja"), DMIngresosCaja},
            {QStringLiteral("DMFinanzas"), DMFinanzas},
            {QStringLiteral("DMEscolares"), DMEscolares},
            {QStringLiteral("DMOdoAnterior"), DMOdoAnterior},
            {QStringLiteral("FRM000"), FRM000},
        };
        QStringList liberados;
        QStringList esperado{clase};
        // destroyed is emitted when the derived parts of the object are already gone, so only the
        // name is captured, by value, and the object is not touched.
        auto vigilar = [&liberados](QObject* o, const QString& nombre) {
            QObject::connect(o, &QObject::destroyed, [&liberados, nombre] { liberados << nombre; });
        };
        vigilar(ventana, clase);
        const QList<Arranque::Objeto>& objetos = Arranque::objetosDeLaCorrida();
        // Walks the creation list backwards to build the expected order: the window, then the 33
        // objects, with FRM000, created first, as the last of 34 names.
        for (auto it = objetos.crbegin(); it != objetos.crend(); ++it) {
            // Three places are tried in turn: the table of globals, the children of FRM000, and
            // the top-level widgets.
            QObject* o = modulos.value(it->global);
            if (!o)
                o = FRM000->findChild<QObject*>(it->global);
            for (QWidget* suelto : QApplication::topLevelWidgets())
                if (!o && suelto->objectName() == it->global)
                    o = suelto;
            QVERIFY2(o, qPrintable(it->global));
            vigilar(o, it->global);
            esperado << it->global;
        }
        // The end asks and tells nothing (a window's own opening may have told something).
        const int dichos = boxes.count();
        // Called here and not left to cleanup, because the handlers write to liberados, a local of
        // this test.
        Arranque::destruir();
        QCOMPARE(liberados, esperado);
        QVERIFY(!ventanas::abierta(clase));
        QCOMPARE(boxes.count(), dichos);
    }
};

KADMO_TEST_MAIN(TestArranque)
#include "test_arranque.moc"
