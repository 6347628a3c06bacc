#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/data/tdmconexion.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrminicio.h"
#include "platform/app/appcontrol.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QFile>
#include <QTimer>

using kadmo::test::TestInstallation;

class TestArranque : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        Arranque::destruir();
        kadmo::AppControl::reset();
    }

    void theWholeRunObjectsAreCreatedInTheirOrder()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes;
        QStringList traza;
        Arranque::crear([&traza](const QString& c) { traza << c; });
        QStringList esperado;
        for (const Arranque::Objeto& o : Arranque::objetosDeLaCorrida())
            esperado << o.clase;
        QCOMPARE(esperado.size(), 33);
        QCOMPARE(traza, esperado);
        QCOMPARE(esperado.first(), QString("TFRM000"));
        QCOMPARE(esperado.indexOf("TDMLocal") + 1, esperado.indexOf("TDMConexion"));
        QCOMPARE(esperado.indexOf("TFRMControlPanel"), 8);
        QVERIFY(esperado.indexOf("TFRMVersion") < esperado.indexOf("TFRMAcceso"));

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
        inst.setSetting("SQL", "cliente", "firebird");
        kadmo::Messages::Script boxes;
        Arranque::crear();
        QVERIFY(kadmo::AppControl::terminated());
        QVERIFY(!DMConexion->FBOdonto->connected());
        // The loop is not entered: exec returns at once.
        bool ranLoop = false;
        QTimer::singleShot(0, [&ranLoop] { ranLoop = true; });
        kadmo::AppControl::exec();
        QVERIFY(!ranLoop);
    }

    void aDatabasePathThatDoesNotOpenShowsOnlyTheMessage()
    {
        TestInstallation inst;
        TestInstallation::exec(
            Installation::localDatabase(),
            "update firebird set ruta = 'C:\\KADMO\\DataBase\\NO_ESTA.GDB' where base = 'Odontologia'");
        kadmo::Messages::Script boxes;
        Arranque::crear();
        QCOMPARE(boxes.texts(), QStringList{TDMConexion::ErrorConexion});
        QVERIFY(kadmo::AppControl::terminated());
    }

    void aBrokenSettingsFileStillStarts_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("ends");
        QTest::newRow("missing") << QByteArray() << false << true;
        QTest::newRow("empty") << QByteArray() << true << true;
        QTest::newRow("windows-1252") << QByteArray(
            "[Cliente]\r\nnombre=Cl\xednica Odontol\xf3gica\r\n[SQL]\r\ncliente=Firebird\r\n")
                                      << true << false;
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
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(kadmo::AppControl::terminated(), ends);
        QVERIFY(FRM000 != nullptr);
    }

    void theExitConfirmationKeepsOrEndsTheClient()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes{false, true};
        Arranque::crear();
        FRM000->show();
        QVERIFY(!FRM000->close()); // No: the client goes on
        QVERIFY(FRM000->isVisible());
        QCOMPARE(boxes.last().text, QString("¿Desea salir de KADMO?"));
        QVERIFY(FRM000->close()); // Yes
        QCOMPARE(boxes.count(), 2);
    }
};

KADMO_TEST_MAIN(TestArranque)
#include "test_arranque.moc"
