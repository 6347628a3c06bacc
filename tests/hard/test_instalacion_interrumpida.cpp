// The default installation's program killed part-way, at several moments, as a power cut or
// a full disk would stop it: the next run never takes what was left for a finished
// installation; it says so in Spanish and makes it whole.
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

class TestInstalacionInterrumpida : public QObject {
    Q_OBJECT

    static QString instalador() { return qEnvironmentVariable("KADMO_BIN_DIR") + QStringLiteral("/kadmo-instalar"); }

    static QProcessEnvironment entorno(const QString& raiz)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KADMO_ROOT"), raiz);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private slots:
    void elSiguienteIntentoLaTermina_data()
    {
        QTest::addColumn<int>("ms");
        for (int ms : {150, 500, 1000, 1800, 3000})
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
    }
    void elSiguienteIntentoLaTermina()
    {
        QFETCH(int, ms);
        QTemporaryDir dir;
        const QString raiz = dir.filePath(QStringLiteral("kadmo"));

        QProcess primero;
        primero.setProcessEnvironment(entorno(raiz));
        primero.start(instalador(), {});
        QVERIFY(primero.waitForStarted(10000));
        QThread::msleep(ulong(ms));
        primero.kill();
        primero.waitForFinished(10000);

        QProcess segundo;
        segundo.setProcessEnvironment(entorno(raiz));
        segundo.start(instalador(), {});
        QVERIFY(segundo.waitForFinished(120000));
        const QString salida = QString::fromUtf8(segundo.readAllStandardOutput());
        QVERIFY2(segundo.exitCode() == 0, qPrintable(salida + QString::fromUtf8(segundo.readAllStandardError())));
        QVERIFY2(salida.contains(QStringLiteral("creada")) || salida.contains(QStringLiteral("existente")),
                 qPrintable(salida));

        // Whole: every database opens with its demo data, and the settings file is there.
        kadmo::Paths::setRoot(raiz);
        QVERIFY(!Installation::interrupted());
        QVERIFY(QFileInfo::exists(kadmo::Paths::settingsFile()));
        for (const QString& f :
             {Installation::localDatabase(), Installation::clinicDatabase(), Installation::financeDatabase(),
              Installation::registryDatabase(), Installation::previousDatabase()})
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
        {
            kadmo::Connection c(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
            c.setParams({QStringLiteral("Database=") + Installation::clinicDatabase(),
                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
            kadmo::Dataset d(QStringLiteral("cajas"));
            d.setConnection(&c);
            d.setSql(QStringLiteral("select count(*) as n from datoscaja"));
            d.open();
            QVERIFY(d.fieldByName(QStringLiteral("N")).asInteger() > 0);
        }
        kadmo::Paths::setRoot(QString());

        // A third run takes it as it is.
        QProcess tercero;
        tercero.setProcessEnvironment(entorno(raiz));
        tercero.start(instalador(), {});
        QVERIFY(tercero.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(tercero.readAllStandardOutput()).contains(QStringLiteral("existente")));
    }

    // Out of disk part-way (a file-size limit stands in for the full disk: the writes fail
    // as they would): the installer says so in Spanish and leaves no installation that could
    // be taken for a finished one; once there is room, the next run makes it whole.
    void sinEspacioEnDisco()
    {
        QTemporaryDir dir;
        const QString raiz = dir.filePath(QStringLiteral("kadmo"));
        QProcess lleno;
        lleno.setProcessEnvironment(entorno(raiz));
        lleno.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{1536 * 1024, 1536 * 1024};
            setrlimit(RLIMIT_FSIZE, &limite);
        });
        lleno.start(instalador(), {});
        QVERIFY(lleno.waitForFinished(120000));
        const QString errores = QString::fromUtf8(lleno.readAllStandardError());
        QVERIFY2(lleno.exitCode() == 1, qPrintable(errores));
        QVERIFY2(errores.contains(QStringLiteral("No se pudo crear la instalación")), qPrintable(errores));
        QVERIFY2(errores.contains(QStringLiteral("falta espacio en disco")), qPrintable(errores));
        kadmo::Paths::setRoot(raiz);
        QVERIFY(!Installation::exists() || Installation::interrupted());
        // "Se quitó lo que se había creado" is true: no database, half-written or whole, no
        // settings written by the run, and no mark of an installation in progress.
        QVERIFY2(errores.contains(QStringLiteral("Se quitó lo que se había creado")), qPrintable(errores));
        for (const QString& f :
             {Installation::localDatabase(), Installation::clinicDatabase(), Installation::financeDatabase(),
              Installation::registryDatabase(), Installation::previousDatabase(), kadmo::Paths::settingsFile()})
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        QVERIFY(!QFileInfo::exists(raiz + QStringLiteral("/Ini/instalacion.en-curso")));
        kadmo::Paths::setRoot(QString());

        QProcess despues;
        despues.setProcessEnvironment(entorno(raiz));
        despues.start(instalador(), {});
        QVERIFY(despues.waitForFinished(120000));
        const QString salida = QString::fromUtf8(despues.readAllStandardOutput());
        QVERIFY2(despues.exitCode() == 0, qPrintable(salida + QString::fromUtf8(despues.readAllStandardError())));
        QVERIFY2(salida.contains(QStringLiteral("creada")), qPrintable(salida));
        kadmo::Paths::setRoot(raiz);
        QVERIFY(!Installation::interrupted());
        kadmo::Paths::setRoot(QString());
    }
};

KADMO_TEST_MAIN(TestInstalacionInterrumpida)
#include "test_instalacion_interrumpida.moc"
