// A clinic put on a Firebird server the way its IT follows the README: the clinic made on one
// workstation (its names written by the set-up program), its databases copied for the server
// by `kadmo-instalar --preparar-servidor`, served on loopback under the aliases the installer
// names, and two further workstations made from nothing by `kadmo-instalar --servidor`. Both
// take the clinic's identity from the server's clinic database, not the installer's defaults,
// and their receipts, registered on the same cash box, are headed with the clinic's name.
#include "childprocess.h"
#include "firebirdserver.h"
#include "queryrows.h"
#include "testmain.h"

#include "client/caja/recibo.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;

namespace {

const QString kClinica = QStringLiteral("Universidad Nueva");
const QString kFacultad = QStringLiteral("Facultad de Odontología del Norte");
const QString kCiudad = QStringLiteral("Ciudad Nueva");
constexpr int kPorEstacion = 3;

struct Corrida {
    int codigo = -1;
    QString salida;
    QString errores;
};

// The installer as its user runs it, on the installation at `raiz`, `entrada` typed at it.
Corrida instalador(const QString& raiz, const QStringList& args, const QString& entrada = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KADMO_ROOT"), raiz);
    p.setProcessEnvironment(env);
    p.start(ChildProcess::helperPath(QStringLiteral("kadmo-instalar")), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(entrada.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(180000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString leer(const QString& raiz, const char* seccion, const char* clave)
{
    return kadmo::IniFile(raiz + QStringLiteral("/Ini/kadmo.ini"))
        .readString(QString::fromLatin1(seccion), QString::fromLatin1(clave));
}

} // namespace

class TestClinicaServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FirebirdServer> m_server;

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase() { m_server.reset(); }

    void twoWorkstationsJoinTheClinicOfTheServer()
    {
        // The clinic, made where its staff configured it: the set-up program wrote its names.
        const QString clinica = m_dir.filePath(QStringLiteral("clinica"));
        Corrida c = instalador(clinica, {});
        QVERIFY2(c.codigo == 0, qPrintable(c.salida + c.errores));
        {
            kadmo::IniFile ini(clinica + QStringLiteral("/Ini/kadmo.ini"));
            ini.writeString(QStringLiteral("Cliente"), QStringLiteral("nombre"), kClinica);
            ini.writeString(QStringLiteral("Cliente"), QStringLiteral("facultad"), kFacultad);
            ini.writeString(QStringLiteral("Usuario"), QStringLiteral("ciudad"), kCiudad);
        }

        // Its databases for the server, and the server's steps the installer tells.
        const QString carpeta = m_dir.filePath(QStringLiteral("servidor"));
        c = instalador(clinica, {QStringLiteral("--preparar-servidor"), carpeta});
        QVERIFY2(c.codigo == 0, qPrintable(c.salida + c.errores));
        for (const char* paso : {"databases.conf", "odontologia = ", "finanzas = ", "SYSDBA.password",
                                 "chown firebird:firebird", "--servidor --clinica"})
            QVERIFY2(c.salida.contains(QLatin1String(paso)), qPrintable(c.salida));
        QVERIFY2(c.salida.contains(kClinica), qPrintable(c.salida));
        // Copied twice, nothing overwritten.
        QCOMPARE(instalador(clinica, {QStringLiteral("--preparar-servidor"), carpeta}).codigo, 1);

        m_server = std::make_unique<FirebirdServer>();
        m_server->setAlias(QStringLiteral("odontologia"), carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB"));
        m_server->setAlias(QStringLiteral("finanzas"), carpeta + QStringLiteral("/BD_FINANZAS.GDB"));
        FirebirdServer::shareWithServer(carpeta);
        QString why;
        QVERIFY2(m_server->start(&why), qPrintable(why));

        // Two workstations from nothing, each by the one command of the README.
        const QStringList unirse{QStringLiteral("--servidor"), QStringLiteral("--clinica"),
                                 m_server->url(QStringLiteral("odontologia")), QStringLiteral("--finanzas"),
                                 m_server->url(QStringLiteral("finanzas"))};
        const QString estaciones[]
            = {m_dir.filePath(QStringLiteral("estacion1")), m_dir.filePath(QStringLiteral("estacion2"))};
        c = instalador(estaciones[0], unirse, m_server->password() + QLatin1Char('\n'));
        QVERIFY2(c.codigo == 0, qPrintable(c.salida + c.errores));
        const QRegularExpressionMatch clave
            = QRegularExpression(QStringLiteral("Anote la contraseña de la cuenta \\S+: (\\S+)")).match(c.salida);
        QVERIFY2(clave.hasMatch(), qPrintable(c.salida));
        c = instalador(estaciones[1], unirse, m_server->password() + QLatin1Char('\n') + clave.captured(1) + '\n');
        QVERIFY2(c.codigo == 0, qPrintable(c.salida + c.errores));

        for (const QString& e : estaciones) {
            QCOMPARE(leer(e, "Cliente", "nombre"), kClinica);
            QCOMPARE(leer(e, "Cliente", "facultad"), kFacultad);
            QCOMPARE(leer(e, "Usuario", "ciudad"), kCiudad);
            QCOMPARE(leer(e, "SQL", "cliente"), QStringLiteral("Firebird"));
        }

        // Both register on box 1 at once, through the server, each receipt kept with its note.
        std::unique_ptr<ChildProcess> hijos[2];
        for (int i = 0; i < 2; ++i) {
            hijos[i] = std::make_unique<ChildProcess>(
                QStringLiteral("kadmo-hijo-registro"),
                QStringList{estaciones[i], QStringLiteral("registrar"), QString::number(kPorEstacion),
                            QStringLiteral("--esperar"), QStringLiteral("--con-recibo")});
            QVERIFY(hijos[i]->start());
        }
        for (auto& h : hijos)
            QCOMPARE(h->waitForLine(QStringLiteral("LISTO"), 60000), QStringLiteral("LISTO TCPv4"));
        for (auto& h : hijos)
            h->send("ya\n");
        QList<int> notas;
        for (auto& h : hijos) {
            QVERIFY2(!h->waitForLine(QStringLiteral("FIN"), 120000).isEmpty(),
                     qPrintable(h->lines().join('|') + h->errors()));
            QVERIFY(h->waitForExit(10000));
            for (const QString& l : h->lines())
                if (l.startsWith(QLatin1String("REGISTRADO ")))
                    notas << l.section(' ', 1, 1).toInt();
        }
        QCOMPARE(notas.size(), 2 * kPorEstacion);
        QCOMPARE(QSet<int>(notas.begin(), notas.end()).size(), notas.size());

        kadmo::Connection servidor(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
        servidor.setParams(m_server->connectionParams(QStringLiteral("odontologia")));
        for (int nota : notas) {
            const QStringList contenido = kadmo::test::queryRows(
                servidor.database(),
                QStringLiteral("select contenido from reciboimpreso where num_caja = 1 and nota_vta = %1").arg(nota));
            QCOMPARE(contenido.size(), 1);
            const std::optional<caja::ReciboImpreso> r = caja::ReciboImpreso::fromJson(contenido.first().toUtf8());
            QVERIFY(r);
            QCOMPARE(r->textos.value(QStringLiteral("QRL1")), kClinica);
            QCOMPARE(r->textos.value(QStringLiteral("QRL2")), kFacultad);
        }
    }
};

KADMO_TEST_MAIN(TestClinicaServidor)
#include "test_clinica_servidor.moc"
