// Bad input in the login dialog's boxes: very long text, accents, quotes, %, ;, SQL
// fragments, control characters. Each gets a clear message or a plain refusal, nothing
// crashes, nobody gets in, and nothing is written: not the settings file, not a row of the
// clinic or finance database, not the login in force.
#include "entradamala.h"
#include "forcedwrites.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/install/installation.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using kadmo::Messages;
using kadmo::test::Huella;
using kadmo::test::repetido;
using kadmo::test::TestInstallation;

namespace {

QByteArray settingsBytes()
{
    QFile f(kadmo::Paths::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bad inputs, each once as the user name and once as the password.
struct Caso {
    const char* nombre;
    QString texto;
};

QList<Caso> casos()
{
    return {
        {"very long text", repetido(QStringLiteral("x"), 100000)},
        {"very long accents", repetido(QStringLiteral("ñáéíóúÑÁÉÍÓÚü"), 2000)},
        {"accents", QStringLiteral("Peña")},
        {"single quote", QStringLiteral("ad'min")},
        {"quoted or", QStringLiteral("' or '1'='1")},
        {"double quotes", QStringLiteral("\"admin\"")},
        {"percent", QStringLiteral("%")},
        {"prefix and percent", QStringLiteral("adm%")},
        {"underscore", QStringLiteral("_____")},
        {"semicolon", QStringLiteral("admin;")},
        {"statement after ;", QStringLiteral("a'; delete from controlusuarios; --")},
        {"comment", QStringLiteral("admin'--")},
        {"union", QStringLiteral("' union select * from controlusuarios --")},
        {"control characters", QStringLiteral("\x01\x02\x1b[0m\t\b")},
        {"line breaks", QStringLiteral("ad\nmin\r")},
        {"nul character", QStringLiteral("ad") + QChar(0) + QStringLiteral("min")},
        {"only blanks", QStringLiteral("        ")},
        {"emoji", QStringLiteral("\U0001F600\U0001F600")},
    };
}

// Types the text key by key, any character (QTest::keyClicks takes only Latin-1).
void teclear(QWidget* w, const QString& texto)
{
    for (const QChar ch : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class TestEntradaAcceso : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    QString m_adminPass;
    QString m_cajeroPass;
    QByteArray m_settings;
    std::unique_ptr<Huella> m_huellaClinica;
    std::unique_ptr<Huella> m_huellaFinanzas;
    QMap<QString, QStringList> m_clinica;
    QMap<QString, QStringList> m_finanzas;

    void verificarNadaEscrito()
    {
        QCOMPARE(settingsBytes(), m_settings);
        QCOMPARE(m_huellaClinica->contenido(), m_clinica);
        QCOMPARE(m_huellaFinanzas->contenido(), m_finanzas);
    }

private slots:
    void initTestCase()
    {
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        m_inst = std::make_unique<TestInstallation>(true);
        // Durability is not what this test is about: commits need not wait for the disk.
        for (const QString& f :
             {Installation::clinicDatabase(), Installation::financeDatabase(), Installation::localDatabase()})
            kadmo::test::setForcedWrites(f, false);
        for (const auto& u : m_inst->users()) {
            if (u.usuario == QLatin1String("admin"))
                m_adminPass = u.password;
            if (u.usuario == QLatin1String("cajero"))
                m_cajeroPass = u.password;
        }
        Messages::Script boxes;
        Arranque::crear();
        QCOMPARE(boxes.count(), 0);
        m_settings = settingsBytes();
        m_huellaClinica = std::make_unique<Huella>(Installation::clinicDatabase());
        m_huellaFinanzas = std::make_unique<Huella>(Installation::financeDatabase());
        m_clinica = m_huellaClinica->contenido();
        m_finanzas = m_huellaFinanzas->contenido();
        QVERIFY(m_clinica.size() > 10);
    }

    void cleanupTestCase()
    {
        m_huellaClinica.reset();
        m_huellaFinanzas.reset();
        Arranque::destruir();
        m_inst.reset();
        kadmo::Clock::clearFixed();
    }

    void init()
    {
        kadmo::AppControl::reset();
        kadmo::shell::loginHooks() = {};
    }

    void cleanup() { kadmo::AppControl::reset(); }

    // Typed, pasted or set, more than a box holds is refused: the boxes keep their width.
    void theBoxesRefuseMoreThanTheyHold_data()
    {
        QTest::addColumn<QString>("texto");
        for (const Caso& c : casos())
            QTest::newRow(c.nombre) << c.texto;
    }
    void theBoxesRefuseMoreThanTheyHold()
    {
        QFETCH(QString, texto);
        TFRMAcceso d(FRM000);
        d.Edit1->setText(texto);
        d.Edit2->setText(texto);
        QVERIFY(d.Edit1->text().size() <= 8);
        QVERIFY(d.Edit2->text().size() <= 8);
        QVERIFY(texto.startsWith(d.Edit1->text()));
        // Typing goes through the same limit.
        d.Edit1->clear();
        teclear(d.Edit1, texto.left(40));
        QVERIFY(d.Edit1->text().size() <= 8);
    }

    // Bad text as the user name (with a real password) or as the password (of a real user):
    // the wrong-password warning, nobody in, nothing written.
    void badInputIsRefusedAndWritesNothing_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("password");
        for (const Caso& c : casos()) {
            QTest::addRow("user: %s", c.nombre) << c.texto << QStringLiteral("*");
            // Each wrong password costs a hash verification: one real user is enough.
            QTest::addRow("password of cajero: %s", c.nombre) << QStringLiteral("cajero") << c.texto;
        }
    }
    void badInputIsRefusedAndWritesNothing()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, password);
        // A real password beside a bad name, so only the name can refuse the login.
        if (password == QLatin1String("*"))
            password = m_adminPass;
        const QString antes = FRM000->Login.Usuario.text();
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(!d.Ingresar(usuario, password));
        QCOMPARE(boxes.texts(), QStringList{TFRMAcceso::ContrasenaIncorrecta});
        QCOMPARE(d.I, 1);
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(d.Edit2->text().isEmpty());
        QCOMPARE(FRM000->Login.Usuario.text(), antes);
        verificarNadaEscrito();
    }

    // Three bad tries end the client, as three wrong passwords do; still nothing written.
    void threeBadTriesEndTheClientWritingNothing()
    {
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(!d.Ingresar(QStringLiteral("' or '1'='1"), QStringLiteral("' or '1'='1")));
        QVERIFY(!d.Ingresar(QStringLiteral("%"), QStringLiteral("%")));
        QVERIFY(!d.Ingresar(QStringLiteral("admin;--"), QStringLiteral("\x01\x02")));
        QCOMPARE(boxes.texts(), (QStringList{TFRMAcceso::ContrasenaIncorrecta, TFRMAcceso::ContrasenaIncorrecta,
                                             TFRMAcceso::ContrasenaIncorrecta, TFRMAcceso::NoAutorizado}));
        QVERIFY(kadmo::AppControl::terminated());
        verificarNadaEscrito();
    }

    // After all of it the real users still get in: nothing was damaged.
    void theRealUsersStillGetIn()
    {
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(d.Ingresar(QStringLiteral("admin"), m_adminPass));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(FRM000->Login.Usuario.text(), QStringLiteral("admin"));
        TFRMAcceso c(FRM000);
        QVERIFY(c.Ingresar(QStringLiteral("cajero"), m_cajeroPass));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(FRM000->Login.Usuario.text(), QStringLiteral("cajero"));
        QCOMPARE(settingsBytes(), m_settings);
    }

    // "Iniciar siempre con este usuario" writes the typed name, and only that: a name that
    // would break the settings file's lines is refused with a message and writes nothing;
    // any other lands as typed, with no other key touched.
    void theRememberBoxWritesOnlyTheName_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("escribe");
        QTest::newRow("line feed") << QStringLiteral("a\n[Equi") << false;
        QTest::newRow("carriage return") << QStringLiteral("a\rb=c") << false;
        QTest::newRow("section header") << QStringLiteral("[Equipo]") << true;
        QTest::newRow("key and value") << QStringLiteral("x=S;y=1") << true;
        QTest::newRow("comment mark") << QStringLiteral(";rem") << true;
        QTest::newRow("quotes and percent") << QStringLiteral("'%\"") << true;
        QTest::newRow("accents") << QStringLiteral("Peñaló") << true;
    }
    void theRememberBoxWritesOnlyTheName()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, escribe);
        const QByteArray antes = settingsBytes();
        kadmo::IniFile ini(kadmo::Paths::settingsFile());
        QStringList seccionesAntes = ini.sections();
        TFRMAcceso d(FRM000);
        d.Edit1->setText(usuario);
        Messages::Script boxes;
        d.CheckBox1->setChecked(true);
        d.CheckBox1Click();
        if (!escribe) {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(!boxes.texts().constFirst().isEmpty(), "the refusal says why");
            QCOMPARE(settingsBytes(), antes);
        } else {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(ini.readString(QStringLiteral("Usuario"), QStringLiteral("user")), usuario);
            // No new section, and every key but the remembered name as it was.
            QCOMPARE(ini.sections(), seccionesAntes);
            QFile f(kadmo::Paths::settingsFile() + QStringLiteral(".antes"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(antes);
            f.close();
            const kadmo::IniFile viejo(f.fileName());
            for (const QString& s : seccionesAntes)
                for (const QString& k : viejo.keys(s)) {
                    if (s.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0
                        && k.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
                        continue;
                    QCOMPARE(ini.readString(s, k), viejo.readString(s, k));
                }
            QFile::remove(f.fileName());
        }
        // Unticked, the remembered name goes; the file is put back for the next case.
        d.CheckBox1->setChecked(false);
        d.CheckBox1Click();
        QFile w(kadmo::Paths::settingsFile());
        QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(m_settings);
    }
};

KADMO_TEST_MAIN(TestEntradaAcceso)
#include "test_entrada_acceso.moc"
