// Two front desks authorising at once through a Firebird server on loopback, each an admission
// assigned to the same student: the student's count ends with both patients, because the
// database counts them and the second authorisation waits for the first and goes on.
#include "testmain.h"

#include "estacionservidor.h"
#include "test_tfrm301_comun.h"

#include "client/data/tdmodonto.h"

#include <QSemaphore>
#include <QThread>

using kadmo::Messages;
using namespace t301;

namespace {

// The other workstation: its own attachment to the server authorises folio 7802 for student
// 7901 as "Autorización" does, and holds its transaction open a moment before it commits.
class OtraEstacion : public QThread {
public:
    OtraEstacion(QStringList params, QSemaphore& enCurso) : m_params(std::move(params)), m_enCurso(enCurso) {}
    QString error;

protected:
    // Runs on the new thread, so the connection is built, used and closed there; only the
    // parameters, the semaphore and the error text are shared with the test's thread.
    void run() override
    {
        try {
            kadmo::Connection c(QStringLiteral("otraEstacion"), kadmo::DriverKind::Firebird);
            c.setParams(m_params);
            c.open();
            c.startTransaction();
            // The database does the sum, so no count read earlier can be written back. A null
            // count is taken as 0 and becomes 1, where null + 1 would stay null.
            for (const char* sql : {"update admision set status='AU' where folio=7802",
                                    "update listalumnos set status='S', trabajos=coalesce(trabajos, 0) + 1 "
                                    "where matricula=7901"}) {
                kadmo::Dataset q(QStringLiteral("q"));
                q.setConnection(&c);
                q.setSql(QString::fromLatin1(sql));
                q.execSql();
            }
            // Released after both updates and before the commit, so the test goes on while the
            // rows of folio 7802 and student 7901 are still locked.
            m_enCurso.release();
            QThread::msleep(800);
            c.commit();
            c.close();
        } catch (const std::exception& e) {
            // The text is stored before the release, so the test wakes at once and finds the
            // reason instead of waiting out its 30 seconds.
            error = QString::fromUtf8(e.what());
            m_enCurso.release();
        }
    }

private:
    QStringList m_params;
    QSemaphore& m_enCurso;
};

} // namespace

class TestRegistroAdmisionServidor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::FirebirdServer> server;
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        if (const QString reason = kadmo::test::FirebirdServer::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        inst = std::make_unique<TestInstallation>(true);
        // With this setting an authorisation needs an assigned student, so both admissions carry
        // 7901. The emergency phone below is needed too: without it the window refuses to
        // authorise.
        inst->setSetting("Admisiones", "canalizado", "S");
        for (int folio : {7801, 7802}) {
            admision(Admision(folio).conAlumno(7901, "SOTO RUIZ PABLO"));
            planDe(folio);
            clinica("update datosgenerales set telemergencia = '(818)765-4321' where folio = ?", {folio});
        }
        clinica("insert into listalumnos (matricula, nombre, centro, trabajos, status) "
                "values (7901, 'SOTO RUIZ PABLO', 'CA', 4, 'N')");
        QString why;
        server = kadmo::test::servidorDeLaClinica(*inst, &why);
        QVERIFY2(server, qPrintable(why));
        // Set before the modules are built; the test checks later that their connection did go to
        // localhost.
        kadmo::test::apuntarAlServidor(server->url(QString()), QStringLiteral("SYSDBA"), server->password());
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of set-up: the modules go before the server they use,
        // and the server before its installation.
        m.reset();
        server.reset();
        inst.reset();
    }

    void dosEstacionesAutorizanAlMismoAlumno()
    {
        loginRecepcion();
        auto w = std::make_unique<TFRM301>();
        cargar(*w, 7801);
        QVERIFY(w->BitBtn2->isEnabled());
        QVERIFY(DMOdonto->Admision1->connection()->param("Database").startsWith("localhost/"));

        // Declared before the thread object, which keeps a reference to it, so it is destroyed
        // after it.
        QSemaphore enCurso;
        OtraEstacion otra({QStringLiteral("Database=") + server->url(QStringLiteral("odontologia")),
                           QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + server->password()},
                          enCurso);
        otra.start();
        QVERIFY(enCurso.tryAcquire(1, 30000));
        QVERIFY2(otra.error.isEmpty(), qPrintable(otra.error));
        {
            Messages::Script s;
            // Folio 7801 updates the same student row, so this call blocks until the other station
            // commits. The single message expected shows that the wait ended in neither an error
            // nor a missing student.
            w->BitBtn2Click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizada});
        }
        QVERIFY(otra.wait(30000));
        // Looked at again because the commit comes after the semaphore is released, and it can
        // fail too.
        QVERIFY2(otra.error.isEmpty(), qPrintable(otra.error));
        const QStringList alumno
            = kadmo::test::queryRows(DMOdonto->Admision1->connection()->database(),
                                     "select status, trabajos from listalumnos where matricula=7901");
        // From 4, the other station makes 5 and this window 6; a count read before the wait and
        // written back would leave 5.
        QCOMPARE(alumno, QStringList{"S|6"});
        QCOMPARE(
            kadmo::test::queryRows(DMOdonto->Admision1->connection()->database(),
                                   "select folio, status from admision where folio in (7801, 7802) order by folio"),
            (QStringList{"7801|AU", "7802|AU"}));
    }
};

KADMO_TEST_MAIN(TestRegistroAdmisionServidor)
#include "test_registroadmision_servidor.moc"
