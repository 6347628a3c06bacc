// The first-run wizard of a new clinic, opened by the administrator's first login: the rows
// of each step, a failure at any write leaving the clinic as it was, sector variations and a
// finance database that already has users.
#include "iniciofirebird_comun.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/shell/globales.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/app/appcontrol.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QDate>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace inicio;

// One installation and one running program serve all the cases. Each case logs in through
// ingresar(), whose callback acts as the person at the wizard, and afterwards reads both databases
// with filas(). What a finish wrote stays in the databases, so init() has to undo it before the
// next case; a table newly written by the wizard needs a line there too.
class TestTFRMInicioFirebird : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Paths of the two databases, set once by preparar() after the installation exists.
    QString clinica, finanzas;

    // The administrator logs in; the wizard, if the login opens it, gets `llenar`.
    int ingresar(const std::function<void(TFRMInicioFirebird&)>& llenar)
    {
        int abierto = 0;
        // Modal dialogs of the login come to this function, and its return value stands for the
        // dialog's result. A dialog that is not the wizard is rejected and not counted.
        kadmo::Modal::Script dialogos([&](QDialog* d) {
            auto* w = qobject_cast<TFRMInicioFirebird*>(d);
            if (!w)
                return int(QDialog::Rejected);
            ++abierto;
            // A QVERIFY or QCOMPARE that fails in the callback returns from the callback alone:
            // the login still runs to its end and the case goes on with its later checks.
            llenar(*w);
            // The callback leaves its outcome in the dialog: Accepted after a completed finish,
            // Rejected after reject(). The login receives that value.
            const int r = w->result();
            w->hide();
            return r;
        });
        Messages::Script cajas;
        FRMAcceso->prepararReingreso(false);
        // -1 marks a refused login, so it can't be mistaken for 0, a login that opened no wizard.
        if (!FRMAcceso->Ingresar("admin", "inicio1"))
            return -1;
        return abierto;
    }

private slots:
    void initTestCase()
    {
        // An exception is turned into a failed initTestCase, after which Qt Test runs none of the
        // cases.
        try {
            preparar();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

private:
    // Kept out of the slots because Qt Test would run a private slot as a case of its own.
    void preparar()
    {
        inst = std::make_unique<TestInstallation>(false, false, true);
        clinica = Installation::clinicDatabase();
        finanzas = Installation::financeDatabase();
        crearAdministrador("admin", "inicio1", "LRV");
        // A failure at any write of the finish, switched on by the table's name.
        inst->failProcedure(clinica, "NINGUNO");
        for (const char* t :
             {"ctroatencion", "datoscaja", "controlexpedientes", "controlusuarios", "clasifservicios", "usuarios_m"}) {
            // For datoscaja this makes kadmo_falla_datoscaja, which calls
            // kadmo_punto_falla('DATOSCAJA'). The upper-case name has to match the one
            // aFailureLeavesNothing passes. Updates are covered as well as inserts, because the
            // finish also changes the administrator's existing rows.
            TestInstallation::exec(clinica, QStringLiteral("create trigger kadmo_falla_%1 for %1 before insert or "
                                                           "update as begin execute procedure "
                                                           "kadmo_punto_falla('%2'); end")
                                                .arg(QLatin1String(t), QString::fromLatin1(t).toUpper()));
        }
        TestInstallation::exec(finanzas, "create trigger kadmo_falla_cg_usuario for cg_usuario before insert as "
                                         "begin execute procedure kadmo_punto_falla('CG_USUARIO'); end");
        // An area beyond the first sector's ten.
        TestInstallation::exec(clinica, "insert into areaventa (tipo_prod, descr, dirigidoa, vigente) values (11, "
                                        "'LABORATORIO', 'ES', 'S')");
        Messages::Script cajas;
        Arranque::crear();
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(FRMInicioFirebird);
    }

private slots:
    void cleanupTestCase()
    {
        // The program goes first, while the installation it works on still exists.
        Arranque::destruir();
        inst.reset();
    }

    // Each case starts from the new clinic, before its first finish.
    void init()
    {
        // The failure switch is cleared first: the updates of controlusuarios and usuarios_m
        // further down fire the failure triggers and would be stopped by a switch left on. The
        // administrator's rows are kept, as every case logs in with them, but they lose their
        // centre, box and campus.
        for (const char* sql :
             {"delete from kadmo_fallas", "delete from serviciosxctro", "delete from ctroatencion",
              "delete from datoscaja", "delete from controlexpedientes", "delete from clasifservicios",
              "delete from usuarios_m where usuario <> 'admin'", "delete from controlusuarios where usuario <> 'admin'",
              "update controlusuarios set centro = '', num_caja = '1', campus = null",
              "update usuarios_m set centro = ''", "update areaventa set ciudad = null, origen = null"})
            TestInstallation::exec(clinica, QString::fromLatin1(sql));
        TestInstallation::exec(finanzas, "delete from kadmo_fallas");
        TestInstallation::exec(finanzas, "delete from cg_usuario");
        // Item 1 is the sector used by the cases that don't choose one. Only sectors() moves to
        // items 0 and 2, and this brings the next case back.
        FRMControlPanel->ComboBox2a->setCurrentIndex(1);
    }

    // Every row of the finish, in one go, and the settings after it.
    void theRowsOfEachStep()
    {
        QCOMPARE(ingresar([](TFRMInicioFirebird& w) {
                     // The default answers are used, so the values expected below can be traced to
                     // the fields of Respuestas.
                     hastaLaPagina3(w, Respuestas{});
                     QCOMPARE(w.windowTitle(), QString("Catálogos Iniciales"));
                     QVERIFY(!w.PanelCampus->isHidden());
                     QVERIFY(!w.GroupInfantil->isHidden());
                     QVERIFY(!w.GroupAdultos->isHidden());
                     // The same seven must turn up below as marked rows of areaventa and as rows
                     // of serviciosxctro.
                     QCOMPARE(w.CheckAreas->text(), QString("Areas agregadas (7)"));
                     // Two classifications, one for each age group shown; they become the two rows
                     // of clasifservicios.
                     QCOMPARE(w.CheckClasificacion->text(), QString("Clasificación de Servicios (2)"));
                     QVERIFY(w.CheckCiudad->isChecked() && w.CheckCentro->isChecked() && w.CheckCaja->isChecked()
                             && w.CheckUsuario->isChecked());
                     QVERIFY(w.BitBtn1->isEnabled());
                     // The false answers the question about prices, the second box, so the wizard
                     // closes without going on to them.
                     Messages::Script cajas{false};
                     w.BitBtn1->click();
                     QCOMPARE(cajas.texts(), (QStringList{TFRMInicioFirebird::siguientePaso("cajero1"),
                                                          TFRMInicioFirebird::PreguntaPrecios}));
                     QCOMPARE(w.result(), int(QDialog::Accepted));
                 }),
                 1);
        // The first sales note is the year times a million plus one: 2030 gives 2030000001. The
        // product is made in 64 bits because a 32-bit int overflows from the year 2148.
        const int year = QDate::currentDate().year();
        // "ca" and "Clinica Arbolada" were typed; the finish stores them in capitals. LRV is the
        // origin given to the administrator in preparar().
        QCOMPARE(filas(clinica, "select centro, descr, ciudad from ctroatencion"),
                 QStringList{"CA|CLINICA ARBOLADA|LRV"});
        // The origin is made of "INGRESOS " and the name of the box in capitals. The campus is 1
        // although the test chose none.
        QCOMPARE(filas(clinica, "select num_caja, nota_vta, nombre, origen, campus from datoscaja"),
                 QStringList{QString("1|%1|CAJA 01|INGRESOS CAJA 01|1").arg(qint64(year) * 1000000 + 1)});
        // Two record counters, both starting at 1: campus 000 and the clinic's own LRV. With
        // universal numbering only the first is made, as sectors() checks.
        QCOMPARE(filas(clinica, "select campus, num_expediente from controlexpedientes order by campus"),
                 (QStringList{"000|1", "LRV|1"}));
        // The administrator is given the new centre and box too, with the campus left null in this
        // sector.
        QCOMPARE(filas(clinica, "select usuario, centro, num_caja, coalesce(campus, '-') from controlusuarios where "
                                "usuario = 'admin'"),
                 QStringList{"admin|CA|1|-"});
        // The password hash is selected last, as the eighth column, so that it can be cut out of
        // the joined row.
        const QStringList cajero
            = filas(clinica, "select nombre, nombrecorto, num_caja, centro, origen, acceso, turno, "
                             "pass from controlusuarios where usuario = 'cajero1'");
        QCOMPARE(cajero.size(), 1);
        // The comparison stops at the $argon2id$ mark; what follows is checked by verifying the
        // typed password against it. The full name is stored in capitals and the short name as
        // typed.
        QVERIFY2(cajero.first().startsWith("CAJERO UNO|Cajero Uno|1|CA|LRV|CA|CO|$argon2id$"),
                 qPrintable(cajero.first()));
        // Columns count from 0, so 7 is pass. With no end given, section() takes the rest of the
        // row.
        QVERIFY(kadmo::verifyPassword(cajero.first().section('|', 7), "clave1"));
        // Row 3 carries the ages typed for INFANTIL, 1 to 14, and row 4 those for ADULTOS, 15 to
        // 100.
        QCOMPARE(filas(clinica,
                       "select tipo_prod, edadmin, edadmax, requiere_edad, aplicadesc, aplica_anticipo, ciudad "
                       "from clasifservicios order by tipo_prod"),
                 (QStringList{"3|1|14|S|N|N|LRV", "4|15|100|S|N|N|LRV"}));
        // Nulls show as <null>, except in b11a and j3, where coalesce turns them into a dash. The
        // cashier gets explicit S and N rights, and the administrator's row gets the centre that
        // init() had emptied.
        QCOMPARE(filas(clinica, "select usuario, centro, acceso, a3, e1, e9, b1, e8, h2f, coalesce(b11a, '-'), "
                                "coalesce(j3, '-') from usuarios_m order by usuario"),
                 (QStringList{"admin|CA|AM|S|<null>|<null>|S|<null>|<null>|-|-", "cajero1|CA|CA|S|S|S|N|N|N|-|-"}));
        // The finance table was empty, so the cashier receives id 1; the login is stored in
        // capitals.
        QCOMPARE(filas(finanzas, "select usuarioid, app_login, mpo from cg_usuario"), QStringList{"1|CAJERO1|1"});
        QCOMPARE(filas(clinica, "select count(*) from areaventa where ciudad = 'LRV' and origen = 'LR'"),
                 QStringList{"7"});
        QCOMPARE(filas(clinica, "select count(*) from serviciosxctro where centro = 'CA'"), QStringList{"7"});
        // The city is saved by its typed name and the state by number, item 24 of the list
        // becoming 25.
        const kadmo::IniFile ini(kadmo::Paths::settingsFile());
        QCOMPARE(ini.readString("Usuario", "ciudad"), QString("Larvento"));
        QCOMPARE(ini.readString("Usuario", "estado"), QString("25"));
        // The panel holds what the wizard wrote: it never writes the old values back.
        QCOMPARE(FRMControlPanel->text("Usuario", "ciudad"), QString("Larvento"));
        // Once the centre exists the login does not open the wizard again.
        QCOMPARE(ingresar([](TFRMInicioFirebird&) {}), 0);
    }

    // A failure at any write leaves no care centre nor any other row of the finish; the next
    // login offers the wizard again.
    void aFailureLeavesNothing_data()
    {
        // The base column tells which database holds the failing table, as the switch has to be
        // set in that one.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tabla");
        for (const char* t :
             {"CTROATENCION", "DATOSCAJA", "CONTROLEXPEDIENTES", "CONTROLUSUARIOS", "CLASIFSERVICIOS", "USUARIOS_M"})
            QTest::newRow(t) << "clinica" << t;
        // The only write outside the clinic's database: its failure has to undo the clinic's rows
        // as well, across two databases.
        QTest::newRow("CG_USUARIO") << "finanzas"
                                    << "CG_USUARIO";
    }
    void aFailureLeavesNothing()
    {
        QFETCH(QString, base);
        QFETCH(QString, tabla);
        inst->failProcedure(base == "clinica" ? clinica : finanzas, tabla);
        QCOMPARE(ingresar([](TFRMInicioFirebird& w) {
                     hastaLaPagina3(w, Respuestas{});
                     Messages::Script cajas;
                     w.BitBtn1->click();
                     // One box only: neither the next step nor the price question may appear after
                     // a failed finish.
                     QCOMPARE(cajas.count(), 1);
                     QCOMPARE(cajas.last().text, TFRMInicioFirebird::NoSeGuardo);
                     QVERIFY(cajas.last().details.contains("Falla de prueba"));
                     // The wizard stays open with its answers, so the finish can be tried again.
                     QVERIFY(w.isVisible());
                 }),
                 1);
        for (const char* t : {"ctroatencion", "datoscaja", "controlexpedientes", "clasifservicios"})
            QCOMPARE(filas(clinica, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), QStringList{"0"});
        // "admin|" is the administrator with an empty centre. It proves two things at once: no
        // cashier row was left behind, and the update of the administrator's row was undone.
        QCOMPARE(filas(clinica, "select usuario, centro from controlusuarios"), QStringList{"admin|"});
        QCOMPARE(filas(clinica, "select usuario, centro from usuarios_m"), QStringList{"admin|"});
        QCOMPARE(filas(finanzas, "select count(*) from cg_usuario"), QStringList{"0"});
        // With the switch off, the next login has to open the wizard, since no care centre exists.
        // Rejecting it keeps the clinic empty.
        TestInstallation::exec(base == "clinica" ? clinica : finanzas, "delete from kadmo_fallas");
        QCOMPARE(ingresar([](TFRMInicioFirebird& w) { w.reject(); }), 1);
    }

    // What the finish refuses before writing anything.
    void badInputIsRefused_data()
    {
        // The campo column names the one answer to spoil, valor is what is typed there, and aviso
        // is the exact text of the refusal.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("no centre") << "centro"
                                   << ""
                                   << "Escriba la clave y el nombre del centro de atención.";
        QTest::newRow("box 0") << "caja"
                               << "0"
                               << "El número de caja debe ser 1 o mayor.";
        QTest::newRow("age 1a") << "infMax"
                                << "1a"
                                << "Las edades de INFANTIL deben ser números enteros.";
        // The minimum for ADULTOS stays at its default of 15, so a maximum of 5 falls below it.
        QTest::newRow("min over max") << "adMax"
                                      << "5"
                                      << "La edad mínima de ADULTOS no puede ser mayor que la máxima.";
        // The name is that of the administrator made in preparar(), the only user at this point.
        QTest::newRow("cashier taken") << "cajero"
                                       << "admin"
                                       << "El usuario admin ya existe; elija otro nombre para el cajero.";
    }
    // The frame says, on each page, what enables its buttons, and the finish says what comes
    // next: the cashier just made logs in, once the clinic has its prices.
    void itSaysWhatEnablesItsButtonsAndWhatComesNext()
    {
        ingresar([](TFRMInicioFirebird& w) {
            // The form is shown before anything is typed, to read the note and the button of page
            // 1 in their first state. hastaLaPagina3 then shows it again, which changes nothing.
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(!w.WControl1->Siguiente->isEnabled());
            QVERIFY2(w.WControl1->nota().contains("Enter") && w.WControl1->nota().contains("«Nombre Cajero»"),
                     qPrintable(w.WControl1->nota()));
            // A cashier name other than the default shows that the closing message is built from
            // what was typed.
            Respuestas r;
            r.cajero = "cobra1";
            hastaLaPagina3(w, r);
            // In the order they are done: the prices, then the cashier's login.
            const QString nota = w.WControl1->nota();
            QVERIFY2(nota.contains("Terminar Proceso") && nota.contains("precios")
                         && nota.indexOf("precios") < nota.indexOf("cajero"),
                     qPrintable(nota));
            // The last page has nothing after it.
            QVERIFY(!w.WControl1->Siguiente->isEnabled());
            Messages::Script cajas{false};
            w.BitBtn1->click();
            QCOMPARE(cajas.count(), 2);
            const QString fin = cajas.texts().first();
            // Both texts are found first and their positions compared after, since indexOf gives
            // -1 for a missing text and that would pass as "earlier".
            QVERIFY2(fin.contains("«cobra1»") && fin.contains("Lista de Precios")
                         && fin.indexOf("Lista de Precios") < fin.indexOf("cambie de usuario"),
                     qPrintable(fin));
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        QCOMPARE(filas(clinica, "select trim(usuario) from controlusuarios where usuario = 'cobra1'"),
                 QStringList{"cobra1"});
        // The new clinic has no price of the demo's for the administrator to find and remove.
        QCOMPARE(filas(clinica, "select count(*) from listaprecios"), QStringList{"0"});
    }

    void badInputIsRefused()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, aviso);
        // One answer is spoiled and the others keep their valid defaults, so the notice can come
        // only from that field.
        Respuestas r;
        if (campo == "centro")
            r.centro = valor;
        else if (campo == "caja")
            r.caja = valor.toInt();
        else if (campo == "infMax")
            r.infMax = valor;
        else if (campo == "adMax")
            r.adMax = valor;
        else
            r.cajero = valor;
        ingresar([&](TFRMInicioFirebird& w) {
            hastaLaPagina3(w, r);
            Messages::Script cajas;
            // The handler is called directly because click() does nothing on a disabled button;
            // the refusal is checked whatever the button's state.
            w.BitBtn1Click();
            QCOMPARE(cajas.texts(), QStringList{aviso});
            w.reject();
        });
        // No centre, and the administrator as the only user: the refusal came before the first
        // write.
        QCOMPARE(filas(clinica, "select count(*) from ctroatencion"), QStringList{"0"});
        QCOMPARE(filas(clinica, "select count(*) from controlusuarios"), QStringList{"1"});
    }

    // The sector: business hides the campus list and offers only the first ten areas; an
    // institutional clinic shows the campus list and the choice goes to the box and users.
    void sectors()
    {
        FRMControlPanel->ComboBox2a->setCurrentIndex(0);
        ingresar([](TFRMInicioFirebird& w) {
            Respuestas r;
            hastaLaPagina3(w, r);
            QVERIFY(w.PanelCampus->isHidden());
            Messages::Script cajas{false};
            w.BitBtn1->click();
        });
        // The area 11 added in preparar() is not among the rows, as it lies beyond the ten offered
        // to this sector. The other sectors end with seven rows instead of six.
        QCOMPARE(filas(clinica, "select tipo_prod from serviciosxctro order by tipo_prod"),
                 (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(filas(clinica, "select campus from datoscaja"), QStringList{"1"});
        // The box has campus 1, but the users get none; coalesce makes null and empty read alike
        // here.
        QCOMPARE(filas(clinica, "select usuario, coalesce(campus, '') from controlusuarios order by usuario"),
                 (QStringList{"admin|", "cajero1|"}));

        // Qt Test calls init() between cases, not inside one. Without this call the centre made
        // above would exist and the login would not open the wizard. It also sets the sector back
        // to item 1, so the new sector has to be chosen after it.
        init();
        FRMControlPanel->ComboBox2a->setCurrentIndex(2);
        ingresar([](TFRMInicioFirebird& w) {
            Respuestas r;
            // List items count from 0: item 2 is stored as campus 3 in the box and in both users.
            r.campus = 2; // "3- Pelsora"
            r.universal = true;
            hastaLaPagina3(w, r);
            QVERIFY(!w.PanelCampus->isHidden());
            Messages::Script cajas{false};
            w.BitBtn1->click();
        });
        QCOMPARE(filas(clinica, "select count(*) from serviciosxctro"), QStringList{"7"});
        QCOMPARE(filas(clinica, "select campus from datoscaja"), QStringList{"3"});
        QCOMPARE(filas(clinica, "select usuario, campus from controlusuarios order by usuario"),
                 (QStringList{"admin|3", "cajero1|3"}));
        // Universal numbering: only the counter of campus "000".
        QCOMPARE(filas(clinica, "select campus from controlexpedientes"), QStringList{"000"});
    }

    // No centre offers areas 3 or 4: no age group, the finish is at hand after page 2.
    void noAgeGroups()
    {
        ingresar([](TFRMInicioFirebird& w) {
            Respuestas r;
            r.todasLasAreas = false;
            hastaLaPagina3(w, r);
            // The groups belong to areas 3 and 4; with no area added, neither has ages to ask for.
            QVERIFY(w.GroupInfantil->isHidden());
            QVERIFY(w.GroupAdultos->isHidden());
            QVERIFY(w.BitBtn1->isEnabled());
            // With nothing added the text has no count, but it keeps its trailing space.
            QCOMPARE(w.CheckAreas->text(), QString("Areas agregadas "));
            Messages::Script cajas{false};
            w.BitBtn1->click();
        });
        // The centre is created all the same, just without classifications.
        QCOMPARE(filas(clinica, "select count(*) from clasifservicios"), QStringList{"0"});
        QCOMPARE(filas(clinica, "select count(*) from ctroatencion"), QStringList{"1"});
    }

    // A finance database with users: the cashier takes the next id, or none when known.
    void financeWithUsers()
    {
        TestInstallation::exec(finanzas, "insert into cg_usuario (usuarioid, app_login, mpo) values (5, 'OTRO', '1')");
        ingresar([](TFRMInicioFirebird& w) {
            hastaLaPagina3(w, Respuestas{});
            Messages::Script cajas{false};
            w.BitBtn1->click();
        });
        // The new id is one above the existing 5. The other user's row is left as it was.
        QCOMPARE(filas(finanzas, "select usuarioid, app_login from cg_usuario order by usuarioid"),
                 (QStringList{"5|OTRO", "6|CAJERO1"}));

        // The first half has created the centre, so the clinic is emptied again to have the wizard
        // open at the next login.
        init();
        TestInstallation::exec(finanzas,
                               "insert into cg_usuario (usuarioid, app_login, mpo) values (3, 'CAJERO1', '1')");
        ingresar([](TFRMInicioFirebird& w) {
            hastaLaPagina3(w, Respuestas{});
            Messages::Script cajas{false};
            w.BitBtn1->click();
        });
        // The typed cajero1 matches the stored CAJERO1 despite the capitals: the user keeps id 3
        // and no second row is added, while the finish still completes.
        QCOMPARE(filas(finanzas, "select usuarioid, app_login from cg_usuario"), QStringList{"3|CAJERO1"});
        QCOMPARE(filas(clinica, "select count(*) from ctroatencion"), QStringList{"1"});
    }
};

// The class uses Q_OBJECT inside a .cpp, so moc's output has to be included here, after its
// definition.
KADMO_TEST_MAIN(TestTFRMInicioFirebird)
#include "test_tfrminiciofirebird.moc"
