// The version check as the client runs it from "Actualizar Sistema" and from a login: the
// published version fetched from a real FTP server on loopback, recorded in the clinic's
// control row, compared with this program's own, and the hand-over to the updater; and the
// about box.
#include "servidorftp.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/tfrmversion.h"
#include "platform/app/appcontrol.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include "kadmo_version.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;
using kadmo::test::ServidorFtp;
using kadmo::test::TestInstallation;

namespace {
// The trailing space belongs to the text: the version is appended straight after it.
const QString kAviso = QStringLiteral("Se encuentra una versión actualizada de KADMO, iniciará la descarga ");
const QString kNoConsultada = QStringLiteral("No se pudo consultar la versión publicada de KADMO");
} // namespace

// One program, one clinic and one FTP server live through all the cases. A case sets the recorded
// version, the published file or the account file as it needs, then triggers the check from the
// menu or a login. Message boxes, program starts and the termination flag are captured, so a
// hand-over can be checked without ending the test. The recorded version and the published file
// outlast a case: a new one has to set those it depends on.
class TestTFRMVersion : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    // Root folder of the FTP server. The version file lies in its pub folder, the one named in the
    // account file.
    QTemporaryDir m_servidor;
    std::unique_ptr<ServidorFtp> m_ftp;
    QString m_adminPass;

    QString publicada() const { return m_servidor.filePath(QStringLiteral("pub/kadmoversion.ini")); }
    // A null array means that no file is published, while an empty one would publish an empty
    // file. The old file goes first in both cases.
    void publicar(const QByteArray& contenido)
    {
        QFile::remove(publicada());
        if (contenido.isNull())
            return;
        QFile f(publicada());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
    }
    // The account file has four lines: host with port, user, password and folder. They have to
    // agree with what the server was started with in initTestCase().
    void cuentaDe(int puerto)
    {
        QFile f(Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\update.per")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("127.0.0.1:%1\nkadmo\nclave-ftp\npub\n").arg(puerto).toUtf8());
    }
    // Writes to the database directly, past the program's own dataset; registrada() therefore has
    // to reopen it to see the value.
    static void registrar(const QString& version)
    {
        TestInstallation::exec(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")),
                               QStringLiteral("update control set sistema_ver = ? where llave = '1'"), {version});
    }
    static QString registrada()
    {
        // The dataset is closed and opened again because it would otherwise go on showing the row
        // it fetched earlier. The trim removes any padding of the column.
        Dataset& c = *DMOdonto->Control;
        c.close();
        c.open();
        return c.fieldByName(QStringLiteral("SISTEMA_VER")).asString().trimmed();
    }
    static void menu() { FRM000->item(QStringLiteral("K2"))->trigger(); }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        for (const auto& u : m_inst->users())
            if (u.usuario == QLatin1String("admin"))
                m_adminPass = u.password;
        // The folder has to be made beforehand: QFile::open creates a file but not its directory.
        QVERIFY(QDir().mkpath(m_servidor.filePath(QStringLiteral("pub"))));
        m_ftp = std::make_unique<ServidorFtp>(m_servidor.path(), QStringLiteral("kadmo"), QStringLiteral("clave-ftp"));
        QVERIFY2(m_ftp->activo(), qPrintable(m_ftp->error()));
        // The port is known only once the server is running, so the account file is written after
        // it.
        cuentaDe(m_ftp->puerto());
        m_inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("web"),
                           QStringLiteral("https://kadmo.example.mx"));
        m_inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("contacto"),
                           QStringLiteral("soporte@kadmo.example.mx"));
        Messages::Script cajas;
        Arranque::crear();
        QVERIFY(FRMVersion && FRMAcceso && DMOdonto);
        QCOMPARE(FRMVersion->Ver, QStringLiteral(KADMO_FILE_VERSION));
    }
    void cleanupTestCase()
    {
        // The program is taken down before the server and the installation it uses.
        Arranque::destruir();
        AppControl::reset();
        m_ftp.reset();
        m_inst.reset();
    }
    void init()
    {
        // A hand-over leaves the program marked as terminated, and one case points the account at
        // a dead port. Both are put right here, so the order of the cases doesn't matter for them.
        AppControl::reset();
        cuentaDe(m_ftp->puerto());
    }

    void aNewerPublishedVersionIsRecordedAndHandedOver_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("version");
        QTest::newRow("5.0.7.1") << QByteArray("[KADMO]\r\nversion=5.0.7.1\r\n") << "5.0.7.1";
        QTest::newRow("más de 15") << QByteArray("[kadmo]\nVERSION=5.0.7.1-beta-12345\n") << "5.0.7.1-beta-12";
    }
    void aNewerPublishedVersionIsRecordedAndHandedOver()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, version);
        // An old version is recorded first, so the value read back later must come from the
        // published file.
        registrar(QStringLiteral("1.0"));
        publicar(archivo);
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        menu();
        QCOMPARE(cajas.texts(), QStringList{kAviso + version});
        QCOMPARE(cajas.last().kind, Messages::Kind::Information);
        QCOMPARE(registrada(), version);
        QCOMPARE(inicios.calls().size(), 1);
        QCOMPARE(inicios.calls().first().program, Paths::updaterProgram());
        // A plain update starts the updater with no arguments; only a repeated download passes
        // one, as the next case shows.
        QCOMPARE(inicios.calls().first().arguments, QStringList());
        QVERIFY(AppControl::terminated());
        QVERIFY(!FRMAcceso->BanUp);
    }

    void theSameVersionFromTheMenuAsksWhetherToDownloadAgain()
    {
        publicar("[KADMO]\r\nversion=" KADMO_FILE_VERSION "\r\n");
        const QString pregunta = QStringLiteral("KADMO se encuentra actualizado con la última versión. ")
                                 + QStringLiteral(KADMO_FILE_VERSION)
                                 + QStringLiteral(" ¿Desea descargarla nuevamente? ");
        {
            // The false answers No. The block ends the life of this script and recorder before the
            // next pair is made, so the counts below start from zero.
            Messages::Script cajas{false};
            AppControl::StartRecorder inicios;
            menu();
            QCOMPARE(cajas.texts(), QStringList{pregunta});
            QCOMPARE(cajas.last().kind, Messages::Kind::Question);
            QCOMPARE(inicios.calls().size(), 0);
            QVERIFY(!AppControl::terminated());
            QVERIFY(!FRMAcceso->BanUp);
        }
        {
            // Yes ends the program with whatever the open windows hold: Enter keeps it going.
            Messages::Script cajas;
            cajas.pressEnter();
            AppControl::StartRecorder inicios;
            menu();
            QCOMPARE(cajas.texts(), QStringList{pregunta});
            QCOMPARE(inicios.calls().size(), 0);
            QVERIFY(!AppControl::terminated());
        }
        // The true answers Yes, the only one of the three answers that hands over.
        Messages::Script cajas{true};
        AppControl::StartRecorder inicios;
        menu();
        QCOMPARE(inicios.calls().size(), 1);
        // The updater is told the installed version was asked for again.
        QCOMPARE(inicios.calls().first().arguments, QStringList{QStringLiteral("--de-nuevo")});
        QVERIFY(AppControl::terminated());
    }

    void aLoginWithTheCheckOnHandsOverOnlyWhenTheVersionDiffers()
    {
        // This box turns on the check at login. The panel is shared by all the cases, so it is
        // unticked again at the end.
        FRMControlPanel->CheckBox17->setChecked(true);
        publicar("[KADMO]\r\nversion=" KADMO_FILE_VERSION "\r\n");
        {
            Messages::Script cajas;
            AppControl::StartRecorder inicios;
            QVERIFY(FRMAcceso->Ingresar(QStringLiteral("admin"), m_adminPass));
            // With equal versions the login stays silent, whereas the menu asks whether to
            // download again.
            QCOMPARE(cajas.texts(), QStringList());
            QCOMPARE(inicios.calls().size(), 0);
        }
        publicar("[KADMO]\r\nversion=5.0.7.1\r\n");
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        FRMAcceso->Ingresar(QStringLiteral("admin"), m_adminPass);
        QCOMPARE(cajas.texts(), QStringList{kAviso + "5.0.7.1"});
        QCOMPARE(inicios.calls().size(), 1);
        QVERIFY(AppControl::terminated());
        QVERIFY(!FRMAcceso->BanUp);
        FRMControlPanel->CheckBox17->setChecked(false);
    }

    void aMissingVersionFileShowsErrorAndTheRecordedVersionDecides()
    {
        registrar(QStringLiteral(KADMO_FILE_VERSION));
        // A null array: the server answers, but there is no version file to fetch.
        publicar(QByteArray());
        Messages::Script cajas{false};
        AppControl::StartRecorder inicios;
        menu();
        // The failed fetch gives an error first. The check then goes on with the recorded version,
        // which equals the program's own, and so ends in the usual question.
        QCOMPARE(cajas.count(), 2);
        QCOMPARE(cajas.shown().first().caption, QStringLiteral("Error"));
        QCOMPARE(cajas.shown().first().kind, Messages::Kind::Error);
        // The FTP password must not show up in the text of the error.
        QVERIFY(!cajas.shown().first().text.contains(QStringLiteral("clave-ftp")));
        QCOMPARE(cajas.last().kind, Messages::Kind::Question);
        QCOMPARE(registrada(), QStringLiteral(KADMO_FILE_VERSION));
        QCOMPARE(inicios.calls().size(), 0);
        // Another workstation's download is enough: the recorded version hands over.
        registrar(QStringLiteral("5.0.7.1"));
        // The newer script takes the boxes from here on, while the recorder of the first part is
        // still counting: 0 starts before, 1 after.
        Messages::Script otra;
        menu();
        QCOMPARE(otra.last().text, kAviso + "5.0.7.1");
        QCOMPARE(inicios.calls().size(), 1);
    }

    // What would send the client to an updater with nothing to install, again at every
    // login, never hands over.
    void noHandOverWithoutAKnownVersionOrAServer_data()
    {
        QTest::addColumn<QString>("registrada");
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<bool>("alcanzable");
        QTest::newRow("SISTEMA_VER vacío, versión publicada vacía")
            << "" << QByteArray("[KADMO]\r\nversion=\r\n") << true;
        QTest::newRow("SISTEMA_VER vacío, sin archivo de versión") << "" << QByteArray() << true;
        QTest::newRow("servidor inalcanzable") << "5.0.7.1" << QByteArray("[KADMO]\r\nversion=6\r\n") << false;
    }
    void noHandOverWithoutAKnownVersionOrAServer()
    {
        QFETCH(QString, registrada);
        QFETCH(QByteArray, archivo);
        QFETCH(bool, alcanzable);
        registrar(registrada);
        publicar(archivo);
        // Nothing listens on a free port, so the connection itself fails. init() writes the right
        // port again for the next case.
        if (!alcanzable)
            cuentaDe(ServidorFtp::puertoLibre());
        FRMControlPanel->CheckBox17->setChecked(true);
        {
            Messages::Script cajas;
            AppControl::StartRecorder inicios;
            QVERIFY(FRMAcceso->Ingresar(QStringLiteral("admin"), m_adminPass));
            QCOMPARE(inicios.calls().size(), 0);
            QVERIFY(!AppControl::terminated());
            // The class name is needed because the local variable registrada hides the method. The
            // check must leave the recorded version untouched.
            QCOMPARE(TestTFRMVersion::registrada(), registrada);
            // The login may show other boxes; what it must not show is the notice that a download
            // is starting.
            for (const QString& t : cajas.texts())
                QVERIFY2(!t.startsWith(kAviso), qPrintable(t));
        }
        FRMControlPanel->CheckBox17->setChecked(false);
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        menu();
        QCOMPARE(inicios.calls().size(), 0);
        QVERIFY(!AppControl::terminated());
        // Asked for from the menu, the check has to say why nothing happens. Only the start of the
        // text is compared.
        QVERIFY(cajas.last().text.startsWith(kNoConsultada));
    }

    void aFailedStartOfTheUpdaterIsReportedAndTheClientStays()
    {
        registrar(QStringLiteral("1.0"));
        publicar("[KADMO]\r\nversion=5.0.7.1\r\n");
        Messages::Script cajas;
        // The false makes the start of the program fail; the attempt is still recorded.
        AppControl::StartRecorder inicios(false);
        menu();
        QCOMPARE(inicios.calls().size(), 1);
        // First the notice of the new version, then the error. The program must go on running,
        // since no updater took over.
        QCOMPARE(cajas.count(), 2);
        QCOMPARE(cajas.last().kind, Messages::Kind::Error);
        QVERIFY(cajas.last().text.startsWith(QStringLiteral("No se pudo iniciar el programa de actualización")));
        QVERIFY(!AppControl::terminated());
    }

    void theAboutBoxShowsTheVersionAndTheInstallationsAddresses()
    {
        QList<QUrl> abiertos;
        // The hook receives the links in place of a browser. It holds a reference to the local
        // list, so it is cleared at the end of the case, before the list goes away.
        shell::loginHooks().abrirEnlace = [&](const QUrl& u) { abiertos << u; };
        QStringList web, contacto;
        Modal::Script dialogos([&](QDialog* d) {
            auto* v = qobject_cast<TFRMVersion*>(d);
            if (!v)
                return int(QDialog::Rejected);
            // The texts are copied while the dialog is at hand and compared after it has closed.
            web << v->Label1->text() << v->Label2->text() << v->Label3->text();
            contacto << v->Label4->text();
            // Emitting the signal stands for a click on the link, and goes through the form's own
            // handler to the hook.
            emit v->Label3->linkActivated(QStringLiteral("https://kadmo.example.mx"));
            emit v->Label4->linkActivated(QStringLiteral("mailto:soporte@kadmo.example.mx"));
            return int(QDialog::Rejected);
        });
        Messages::Script cajas;
        FRM000->item(QStringLiteral("K3"))->trigger();
        QCOMPARE(dialogos.count(), 1);
        QCOMPARE(cajas.count(), 0);
        // The label is cut at 20 characters. "Versión" and two spaces take 9, leaving 11: a
        // version of up to 10 characters keeps its trailing space, and a longer one loses it.
        QCOMPARE(web.value(0), (QStringLiteral("Versión  ") + QStringLiteral(KADMO_FILE_VERSION) + " ").left(20));
        QCOMPARE(web.value(1), QStringLiteral("Sitio de Internet:"));
        QVERIFY2(web.value(2).contains(QStringLiteral("href=\"https://kadmo.example.mx\"")), qPrintable(web.value(2)));
        QVERIFY2(contacto.value(0).contains(QStringLiteral("mailto:soporte@kadmo.example.mx")),
                 qPrintable(contacto.value(0)));
        QCOMPARE(abiertos.size(), 2);
        shell::loginHooks().abrirEnlace = {};
    }
};

KADMO_TEST_MAIN(TestTFRMVersion)
#include "test_tfrmversion.moc"
