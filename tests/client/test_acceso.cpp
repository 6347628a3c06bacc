/*
 * Exercises the login of the client through the real dialog class, the main window FRM000 and a
 * test database, and checks what a login leaves behind: context, status bar, rights, hooks and
 * message boxes. One installation with its users and forms is built at the start and shared by the
 * tests. Around each test row the settings file, clock, hooks and termination flag are put back,
 * but the logged-in user stays in FRM000 from one test to the next. Tests that need a known
 * starting user therefore log one in first. Message boxes are recorded by a Messages::Script,
 * which has to exist before the action that raises them.
 */
#include "accesoporteclado.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/tfrmpass.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <memory>

using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// Plain password shared by the users that agregar inserts. The demo users admin and cajero have
// passwords of their own, read from the installation.
const QString kClave = QStringLiteral("clave12");

// Raw content of the settings file, taken once after start-up as the state that init puts back. A
// file that cannot be opened yields an empty array.
QByteArray fileBytes()
{
    QFile f(kadmo::Paths::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole settings file. QVERIFY returns from this helper alone, but it marks the
// running test as failed, and Qt Test then skips the test function when that happens within init.
void setFileBytes(const QByteArray& bytes)
{
    QFile f(kadmo::Paths::settingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile destructor flushes and closes the file as the helper returns, so the content is on
    // disk before the caller reads the settings.
    f.write(bytes);
}

// Opens the settings anew at each call, so a check sees what the dialog has written to the file by
// then.
QString ini(const QString& section, const QString& key)
{
    return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(section, key);
}

// Tests need not undo what they write here: init restores the saved bytes before the next row.
void setIni(const QString& section, const QString& key, const QString& value)
{
    kadmo::IniFile(kadmo::Paths::settingsFile()).writeString(section, key, value);
}

// One user to insert. agregar is called with positional braces, so the order of the fields is part
// of their use; the trailing ones may be left out and take their defaults.
struct Usuario {
    QString usuario;
    QString acceso;
    // Kept as text because some users need a value that is no cash box number, such as "abc" or an
    // empty string.
    QString numCaja = QStringLiteral("1");
    QStringList derechos;    // rights columns holding "S"
    QString finanzas = {};   // app_login in the finance users; empty: not there
    QString accesoFila = {}; // ACCESO of the rights row when it differs
    QString centro = QStringLiteral("CA");
};

// A user of the clinic with its rights row and, when given, its finance user.
void agregar(const Usuario& u, int id)
{
    const QString clinic = Installation::clinicDatabase();
    // The table holds the hash, while the tests log in with the plain kClave. The fixed values
    // 'MA', 'LRV' and 7, and the prefixes of the two names, are compared again in
    // aSuccessfulLoginFillsTheContextAndTheStatusBar, so a change here has to be made there too.
    TestInstallation::exec(clinic,
                           "insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, centro, turno, "
                           "num_caja, origen, mpo) values (?, ?, ?, ?, ?, ?, 'MA', ?, 'LRV', 7)",
                           {u.usuario, kadmo::hashPassword(kClave), QStringLiteral("Nombre de ") + u.usuario,
                            QStringLiteral("Corto ") + u.usuario, u.acceso, u.centro, u.numCaja});
    // cols, values and marks run in parallel: an entry added to one needs its partner in the other
    // two, or the statement has more columns than parameters.
    QStringList cols{QStringLiteral("usuario"), QStringLiteral("acceso"), QStringLiteral("origen"),
                     QStringLiteral("centro")};
    // The rights row takes the login's level unless accesoFila names another. For "mixto" the
    // login row says MA and the rights row AM.
    QVariantList values{u.usuario, u.accesoFila.isEmpty() ? u.acceso : u.accesoFila, QStringLiteral("LRV"), u.centro};
    QStringList marks{"?", "?", "?", "?"};
    // Each right becomes a column set to "S"; rights that are not listed are left to the table's
    // default. For {"D1", "F1"} the columns are usuario,acceso,origen,centro,D1,F1 with six marks.
    for (const QString& d : u.derechos) {
        cols << d;
        values << QStringLiteral("S");
        marks << QStringLiteral("?");
    }
    // Column names cannot be bound as parameters, so they are put into the statement text; the
    // values are bound.
    TestInstallation::exec(
        clinic, QStringLiteral("insert into usuarios_m (%1) values (%2)").arg(cols.join(','), marks.join(',')), values);
    // The finance key is 100 + id, so ids must differ among users that have a finance login.
    // "caja2" with id 1 gets 101, and "caja0", passed 100 outside the running count, gets 200.
    if (!u.finanzas.isEmpty())
        TestInstallation::exec(Installation::financeDatabase(),
                               "insert into cg_usuario (usuarioid, app_login, mpo) values (?, ?, 'LRV')",
                               {100 + id, u.finanzas});
}

// Turns the state of one piece of the screen into a word the rights table can hold. The prefix
// selects the kind of object, and a name without a known prefix is looked up among the main
// window's menu items.
QString estadoItem(const QString& name)
{
    if (name.startsWith(QLatin1String("btn:"))) {
        QAction* b = FRM000->toolButton(name.mid(4));
        // QAction::isVisible reports the action's own flag, so the answer does not depend on the
        // main window being on the screen. An unknown button name also reads as hidden.
        return b && b->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
    }
    if (name.startsWith(QLatin1String("menu:"))) {
        // The key is the menu's path, as in "Mantenimiento/Finanzas" for a submenu. A name without
        // a menu gives null and reads as hidden.
        QMenu* m = FRM000->Menus.value(name.mid(5));
        return m && m->menuAction()->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
    }
    if (name.startsWith(QLatin1String("sep:"))) {
        // The text after "sep:" must be a valid index into ToolSeparators; toInt turns text that
        // is no number into 0.
        return FRM000->ToolSeparators.at(name.mid(4).toInt())->isVisible() ? QStringLiteral("shown")
                                                                           : QStringLiteral("hidden");
    }
    if (name.startsWith(QLatin1String("panel:"))) {
        QWidget* w = FRM000->findChild<QWidget*>(name.mid(6));
        // isHidden looks at the widget's own state. isVisible would also be false whenever a
        // parent is not shown, and every panel would then read as hidden while the main window is
        // closed.
        return w && !w->isHidden() ? QStringLiteral("shown") : QStringLiteral("hidden");
    }
    // The one entry that belongs to the control panel form and not to the main window: whether its
    // SpinEdit2 accepts typing.
    if (name == QLatin1String("expedientes"))
        return FRMControlPanel->SpinEdit2->isReadOnly() ? QStringLiteral("readonly") : QStringLiteral("editable");
    QAction* a = FRM000->Items.value(name);
    if (!a)
        return QStringLiteral("missing");
    // Visibility is asked before the enabled flag, so an item that was taken away reads "hidden"
    // and one that is merely greyed reads "off". "D1a" for admin is the first case, "C1" the
    // second.
    if (!a->isVisible())
        return QStringLiteral("hidden");
    return a->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first,
// cleanupTestCase last, and init and cleanup around each data row. The members above "private
// slots" are helpers and are not run as tests. The order matters where a test relies on who the
// one before it left logged in.
class TestAcceso : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    // The settings file as start-up left it; init writes it back before each row.
    QByteArray m_settings;
    // Read from the installation's user list in initTestCase, so a change of the demo passwords
    // needs no change here.
    QString m_adminPass;
    QString m_cajeroPass;
    // Tells whether the latest login attempt went through the modal dialog. entrar clears it and
    // entrarPorDialogo sets it, so the second rights test knows when the state on the screen was
    // produced by the other path.
    bool m_ultimoPorDialogo = false;
    kadmo::shell::LoginHooks m_enlaces; // the hooks as start-up sets them

    // Logs in through the dialog's "&Aceptar"; a successful login shows no box.
    bool entrar(TFRMAcceso& d, const QString& usuario, const QString& pass)
    {
        // Cleared before the attempt, so a failed one counts as well.
        m_ultimoPorDialogo = false;
        Messages::Script boxes;
        const bool ok = d.Ingresar(usuario, pass);
        // QVERIFY at the caller reports a bare false; the texts logged here tell why the dialog
        // refused.
        if (!ok)
            qWarning() << "boxes:" << boxes.texts();
        // A login that succeeds but raises a box also gives false. Tests that expect a warning
        // along with a successful login cannot use this helper.
        return ok && boxes.count() == 0;
    }

    // Any name other than the two demo users gets kClave, which holds for the users inserted by
    // agregar.
    QString passDe(const QString& usuario) const
    {
        return usuario == QLatin1String("admin")    ? m_adminPass
               : usuario == QLatin1String("cajero") ? m_cajeroPass
                                                    : kClave;
    }

    // Logs in by keyboard through "Acceso a Usuario", the login dialog's own modal loop.
    bool entrarPorDialogo(const QString& usuario, const QString& pass)
    {
        m_ultimoPorDialogo = true;
        return kadmo::test::entrarPorTeclado(usuario, pass);
    }

private slots:
    void initTestCase()
    {
        // The date is compared later with the text of Label3 and keeps the tests independent of
        // the day they run on. init sets it again because the banner test moves the clock.
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        m_inst = std::make_unique<TestInstallation>(true);
        for (const auto& u : m_inst->users()) {
            if (u.usuario == QLatin1String("admin"))
                m_adminPass = u.password;
            if (u.usuario == QLatin1String("cajero"))
                m_cajeroPass = u.password;
        }
        // Running number for the finance keys. It advances for users without a finance login too,
        // which only leaves gaps.
        int id = 0;
        // A cashier with admissions and the appointment, filters and report rights.
        agregar({"caja2", "CA", "2", {"A3", "D1", "C1", "C3", "H1A", "E1", "E5A", "F1", "F2", "J3", "B1"}, "CAJA2"},
                ++id);
        // A cashier without admissions: the appointment and report rights do not count.
        agregar({"caja3", "CA", "3", {"C1", "H1A", "E6"}, "CAJA3"}, ++id);
        // A cashier without a box.
        agregar({"caja0", "CA", "0", {"E1"}, "CAJA0"}, 100);
        // A cashier the finance database does not know.
        agregar({"caja4", "CA", "4", {"E1"}}, ++id);
        // A cashier known to finance only in small letters.
        agregar({"caja5", "CA", "5", {"E1"}, "caja5"}, ++id);
        // Cash boxes that are no cash box.
        agregar({"caja6", "CA", "abc", {"E1"}, "CAJA6"}, ++id);
        // The cash box is kept as a 16-bit signed number, which ends at 32767, so 40000 is a
        // number but does not fit.
        agregar({"caja7", "CA", "40000", {"E1"}, "CAJA7"}, ++id);
        // An empty string is given on purpose: leaving the field out of the braces would give the
        // default, "1".
        agregar({"caja8", "CA", "", {"E1"}, "CAJA8"}, ++id);
        // A teacher whose row grants what only administrators get.
        agregar({"maestro", "MA", "0", {"A3", "I1", "D1", "D2", "F1", "C2", "H1B", "B1", "E1"}}, ++id);
        // An administrator with few rights.
        agregar({"admin2", "AM", "0", {"B4"}, "ADMIN2"}, ++id);
        // A student.
        agregar({"alumno", "AL", "0", {"D1", "F1"}}, ++id);
        // A user whose rights row names another level than its login.
        agregar({"mixto", "MA", "0", {"D1", "E1", "B1"}, {}, "AM"}, ++id);
        // The users table becomes unreadable while LEER_CONTROLUSUARIOS is in the fault
        // table: every row read then fails to convert a column.
        const QString clinic = Installation::clinicDatabase();
        // Comes before the alter table below, whose computed column selects from kadmo_fallas. The
        // name given here is not the one that column looks for, so the users can still be read.
        m_inst->failProcedure(clinic, QStringLiteral("NINGUNA"));
        // A computed column is evaluated when the row is read. Inserting or deleting one row in
        // kadmo_fallas therefore turns the failure on and off without another change of the
        // schema: without the row the column is simply 0.
        TestInstallation::exec(clinic, "alter table controlusuarios add prueba_lectura computed by (case when exists "
                                       "(select 1 from kadmo_fallas where procedimiento = 'LEER_CONTROLUSUARIOS') "
                                       "then cast('ilegible' as integer) else 0 end)");

        // In place before the forms are created, so that a box raised during start-up is recorded
        // and fails the comparison below.
        Messages::Script boxes;
        Arranque::crear();
        QCOMPARE(boxes.count(), 0);
        // Taken after Arranque::crear, so that anything start-up writes to the settings belongs to
        // the state each test begins with.
        m_settings = fileBytes();
        // Has to be copied here, since init replaces the hooks with empty ones.
        // thePasswordChangeAtAReloginByKeys takes one back from this copy.
        m_enlaces = kadmo::shell::loginHooks();
    }

    void cleanupTestCase()
    {
        // The forms and data modules go first, while the installation whose databases they use
        // still exists.
        Arranque::destruir();
        m_inst.reset();
        kadmo::Clock::clearFixed();
    }

    void init()
    {
        // A test that ends the client leaves terminated() true; without the reset the tests after
        // it would start as if the client were closing.
        kadmo::AppControl::reset();
        setFileBytes(m_settings);
        // Each test starts without hooks and assigns the ones it wants to observe.
        kadmo::shell::loginHooks() = {};
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
    }

    void cleanup()
    {
        kadmo::AppControl::reset();
        kadmo::shell::loginHooks() = {};
        // The index selects where the exchange rate comes from. It is put back here as well
        // because a failed check leaves theRateComesFromTheEngineInUse before its own reset.
        FRMControlPanel->ComboBox3->setCurrentIndex(0);
    }

    // ---------------------------------------------------------------- rights

    void theRightsFollowTheTable_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("estado");
        // Plain text form of one row: the user, the name that estadoItem understands, and the word
        // it should return.
        struct Fila {
            const char* usuario;
            const char* item;
            const char* estado;
        };
        // Rows of one user stand together because the tests log in only when the user changes. A
        // user who comes back further down, such as "caja2", is logged in again, after a fresh
        // administrator login.
        const Fila filas[] = {
            // The demo administrator: every column "S".
            {"admin", "A3", "on"},
            {"admin", "B1", "on"},
            {"admin", "B5", "on"},
            {"admin", "B10", "on"},
            {"admin", "B11", "on"},
            {"admin", "B12", "on"},
            {"admin", "C1", "off"},
            {"admin", "D1", "on"},
            {"admin", "D1a", "hidden"},
            {"admin", "D2", "on"},
            {"admin", "E1", "on"},
            {"admin", "E5a", "off"},
            {"admin", "E9", "on"},
            {"admin", "F1", "on"},
            {"admin", "F2", "off"},
            {"admin", "F3", "off"},
            {"admin", "F4", "off"},
            {"admin", "H1a", "on"},
            {"admin", "H2e", "on"},
            {"admin", "I1", "on"},
            {"admin", "I2", "on"},
            {"admin", "J2", "off"},
            {"admin", "F7", "off"},
            {"admin", "F8", "off"},
            {"admin", "J3", "on"},
            {"admin", "B13", "hidden"},
            {"admin", "G1", "hidden"},
            {"admin", "I3", "hidden"},
            {"admin", "btn:Admisión", "shown"},
            {"admin", "btn:Exp.", "shown"},
            {"admin", "btn:Nota Pgo.", "shown"},
            {"admin", "btn:R.F.C.", "shown"},
            {"admin", "btn:Preliminar", "shown"},
            {"admin", "sep:0", "shown"},
            {"admin", "sep:1", "shown"},
            {"admin", "menu:Administración", "shown"},
            {"admin", "menu:Mantenimiento/Finanzas", "shown"},
            {"admin", "panel:SizePanel1", "shown"},
            {"admin", "panel:GrupoTipoCambio", "shown"},
            // Nothing feeds "Hoy Larvento": no empty group on the side bar.
            {"admin", "panel:GrupoLarvento", "hidden"},
            {"admin", "panel:GrupoHoy", "hidden"},
            {"admin", "expedientes", "editable"},
            // An administrator always has the panel and the users, whatever the row holds.
            {"admin2", "A3", "on"},
            {"admin2", "I1", "on"},
            {"admin2", "I2", "on"},
            {"admin2", "B4", "on"},
            {"admin2", "B5", "off"},
            {"admin2", "D1", "off"},
            {"admin2", "btn:Admisión", "hidden"},
            {"admin2", "sep:0", "hidden"},
            {"admin2", "sep:1", "hidden"},
            {"admin2", "btn:R.F.C.", "shown"},
            // The demo cashier.
            {"cajero", "A3", "on"},
            {"cajero", "B1", "off"},
            {"cajero", "D1", "on"},
            {"cajero", "D1a", "on"},
            {"cajero", "C1", "off"},
            {"cajero", "E1", "on"},
            {"cajero", "E6", "on"},
            {"cajero", "F1", "on"},
            {"cajero", "F2", "on"},
            {"cajero", "H2a", "on"},
            {"cajero", "I1", "off"},
            {"cajero", "J2", "on"},
            {"cajero", "J2a", "on"},
            {"cajero", "F7", "off"},
            {"cajero", "F8", "off"},
            {"cajero", "J3", "off"},
            {"cajero", "btn:Exp.", "hidden"},
            {"cajero", "btn:Corte Caja", "shown"},
            {"cajero", "btn:R.F.C.", "shown"},
            {"cajero", "menu:Administración", "hidden"},
            {"cajero", "panel:GrupoHoy", "shown"},
            {"cajero", "panel:GrupoLarvento", "hidden"},
            {"cajero", "expedientes", "readonly"},
            // A cashier with admissions gets the filters, appointments and admission reports.
            {"caja2", "D1a", "on"},
            {"caja2", "D1c", "on"},
            {"caja2", "C1", "on"},
            {"caja2", "C2", "off"},
            {"caja2", "C3", "on"},
            {"caja2", "H1a", "on"},
            {"caja2", "H1b", "off"},
            {"caja2", "E5a", "on"},
            {"caja2", "E5b", "off"},
            {"caja2", "J3", "off"},
            {"caja2", "B1", "off"},
            // Without admissions none of them, even with their columns "S".
            {"caja3", "D1", "off"},
            {"caja3", "D1a", "hidden"},
            {"caja3", "C1", "off"},
            {"caja3", "H1a", "off"},
            {"caja3", "E6", "on"},
            {"caja3", "sep:0", "hidden"},
            {"caja3", "sep:1", "shown"},
            // A teacher never has the panel or the users; the side bar goes.
            {"maestro", "A3", "off"},
            {"maestro", "I1", "off"},
            {"maestro", "I2", "off"},
            {"maestro", "B1", "off"},
            {"maestro", "E1", "off"},
            {"maestro", "D1", "on"},
            {"maestro", "D1a", "on"},
            {"maestro", "D2", "on"},
            {"maestro", "F1", "on"},
            {"maestro", "F3", "on"},
            {"maestro", "C1", "off"},
            {"maestro", "C2", "on"},
            {"maestro", "H1a", "off"},
            {"maestro", "H1b", "on"},
            {"maestro", "J2", "off"},
            {"maestro", "F7", "off"},
            {"maestro", "F8", "off"},
            {"maestro", "btn:Exp.", "shown"},
            {"maestro", "btn:Nota Pgo.", "hidden"},
            {"maestro", "btn:R.F.C.", "hidden"},
            {"maestro", "sep:0", "shown"},
            {"maestro", "sep:1", "hidden"},
            {"maestro", "menu:Administración", "hidden"},
            {"maestro", "panel:SizePanel1", "hidden"},
            {"maestro", "expedientes", "readonly"},
            // The rights row's level chooses the rights; the login's level the rest.
            {"mixto", "B1", "on"},
            {"mixto", "E1", "on"},
            {"mixto", "A3", "on"},
            {"mixto", "D1a", "on"},
            {"mixto", "F3", "off"},
            {"mixto", "menu:Administración", "hidden"},
            // Re-login after the administrator: nothing of his is left.
            {"alumno", "B1", "off"},
            {"alumno", "C3", "off"},
            {"alumno", "D1", "on"},
            {"alumno", "F1", "on"},
            {"alumno", "F3", "on"},
            {"alumno", "D1a", "hidden"},
            {"alumno", "btn:Exp.", "shown"},
            {"alumno", "panel:SizePanel1", "hidden"},
            {"alumno", "J2", "off"},
            {"alumno", "F7", "off"},
            {"alumno", "F8", "off"},
            {"caja2", "J2", "on"},
            {"caja2", "panel:GrupoHoy", "shown"},
            // A cashier without a box has no figures of the day to show.
            {"caja0", "panel:GrupoHoy", "hidden"},
            {"caja0", "panel:GrupoTipoCambio", "shown"},
            {"caja0", "panel:GrupoLarvento", "hidden"},
            {"caja0", "E1", "on"},
            {"admin2", "J2", "off"},
        };
        // The row is named after the user and the item, for example "admin A3", so a failure shows
        // which right is wrong.
        for (const Fila& f : filas)
            QTest::addRow("%s %s", f.usuario, f.item) << f.usuario << f.item << f.estado;
    }

    void theRightsFollowTheTable()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, item);
        QFETCH(QString, estado);
        // The login survives from row to row, so it is done for the first row of a user and the
        // following rows only read the screen.
        if (FRM000->Login.Usuario.text() != usuario) {
            // Start from someone with every right, so what is left over would show.
            TFRMAcceso primero(FRM000);
            // FRM000 is shared by both dialogs. A login that failed to withdraw a right would
            // leave the administrator's state on the screen, and the row expecting "off" or
            // "hidden" would catch it.
            QVERIFY(entrar(primero, QStringLiteral("admin"), m_adminPass));
            TFRMAcceso d(FRM000);
            const QString pass = usuario == QLatin1String("admin")    ? m_adminPass
                                 : usuario == QLatin1String("cajero") ? m_cajeroPass
                                                                      : kClave;
            QVERIFY(entrar(d, usuario, pass));
            QCOMPARE(FRM000->Login.Usuario.text(), usuario);
        }
        QCOMPARE(estadoItem(item), estado);
    }

    // The same table through the dialog as a user meets it: "Acceso a Usuario" runs its real
    // modal loop, which disables the main window while it is up and enables it again after.
    void theRightsHoldAfterALoginThroughTheShownDialog_data() { theRightsFollowTheTable_data(); }
    void theRightsHoldAfterALoginThroughTheShownDialog()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, item);
        QFETCH(QString, estado);
        // The same user is not enough: if the latest login went through entrar, the state did not
        // come out of the modal loop, so the login is repeated through the dialog.
        if (FRM000->Login.Usuario.text() != usuario || !m_ultimoPorDialogo) {
            QVERIFY(entrarPorDialogo(QStringLiteral("admin"), m_adminPass));
            QVERIFY(entrarPorDialogo(usuario, passDe(usuario)));
            QCOMPARE(FRM000->Login.Usuario.text(), usuario);
            // The main window must be usable again once the dialog's loop has ended; the rights
            // are compared only after that.
            QVERIFY(FRM000->isEnabled());
        }
        QCOMPARE(estadoItem(item), estado);
    }

    // ---------------------------------------------------------------- the login

    void aSuccessfulLoginFillsTheContextAndTheStatusBar()
    {
        // Checks each field against what agregar stored for "caja2". The dialog is not shown:
        // Ingresar alone has to do the whole work.
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(d.Ingresar(QStringLiteral("caja2"), kClave));
        QCOMPARE(boxes.count(), 0);
        const LoginContext& c = FRM000->Login;
        QCOMPARE(c.Usuario.text(), QString("caja2"));
        QCOMPARE(c.Acceso.text(), QString("CA"));
        // The text "2" of num_caja arrives as a number in the context.
        QCOMPARE(int(c.Caja), 2);
        QCOMPARE(c.Cajero.text(), QString("Nombre de caja2"));
        QCOMPARE(c.Turno.text(), QString("MA"));
        // The shift's code "MA" is stored in the table, while this field holds its written name.
        QCOMPARE(c.TR.text(), QString("Matutino"));
        QCOMPARE(c.Mpio.text(), QString("7"));
        QCOMPARE(c.Cd.text(), QString("LRV"));
        QCOMPARE(c.Cent.text(), QString("CA"));
        QCOMPARE(c.Prog.text(), QString("00012"));
        QCOMPARE(c.Centro.text(), QString("CLINICA ARBOLADA"));
        QCOMPARE(FRM000->StatusBar1->panelText(0), QString("   Usuario: Corto caja2"));
        QCOMPARE(FRM000->StatusBar1->panelText(5), QStringLiteral("   Ciudad: ") + FRM000->Ciudad.text());
        // Only the beginning is compared; the figure itself is the subject of
        // theRateComesFromTheEngineInUse.
        QVERIFY(FRM000->StatusBar1->panelText(3).startsWith(QStringLiteral("   Tipo Cambio: $")));
        QCOMPARE(DMOdonto->CtroAtencion4->fieldByName("CENTRO").asString(), QString("CA"));
        QVERIFY(FRM000->isEnabled());
        QVERIFY(FRM000->image1Fill());
        // The dialog was not run with exec, yet its result must say accepted, since a caller that
        // runs it modally decides by that.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.BanUp);
        // The hash kept by the dialog must verify against the plain password. Comparing it with
        // the text kClave would not work.
        QVERIFY(kadmo::verifyPassword(d.hashDelLogin(), kClave));
        // The row stays current; nothing shows the password.
        QCOMPARE(DMOdonto->ControlUsuarios1->fieldByName("USUARIO").asString(), QString("caja2"));
        QVERIFY(d.Edit2->echoMode() == QLineEdit::Password);
    }

    void aUsersTableThatCannotBeReadStopsTheLoginInSpanish()
    {
        // Somebody has to be logged in beforehand, so that there is a context the refused login
        // could damage.
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("admin"), m_adminPass));
        TestInstallation::exec(Installation::clinicDatabase(),
                               "insert into kadmo_fallas (procedimiento) values ('LEER_CONTROLUSUARIOS')");
        TFRMAcceso d(FRM000);
        d.show();
        Messages::Script boxes;
        const bool entro = d.Ingresar(QStringLiteral("caja2"), kClave);
        // The fault is removed before the first check. A failing check returns from the function,
        // and the users would then stay unreadable for the tests that follow.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "delete from kadmo_fallas where procedimiento = 'LEER_CONTROLUSUARIOS'");
        QVERIFY(!entro);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text,
                 QString("No se pudo ingresar al sistema: falló la lectura de la base de datos. Vuelva a intentarlo."));
        QVERIFY(!boxes.last().details.isEmpty());
        // The technical reason is kept in the details and must not leak into the sentence the user
        // reads.
        QVERIFY(!boxes.last().text.contains(boxes.last().details));
        // Nothing of the refused login was applied; the dialog stays for another try.
        QCOMPARE(FRM000->Login.Usuario.text(), QString("admin"));
        QCOMPARE(FRM000->Login.Acceso.text(), QString("AM"));
        QCOMPARE(FRM000->StatusBar1->panelText(0), QStringLiteral("   Usuario: ") + FRM000->Login.NombreCorto.text());
        QVERIFY(!d.BanUp);
        QVERIFY(d.isVisible());
        // A failed read is not a wrong password, so it must not use up one of the tries.
        QCOMPARE(d.I, 0);
        // The same dialog object has to work once the table can be read, without being shown or
        // created again.
        QVERIFY(d.Ingresar(QStringLiteral("caja2"), kClave));
        QCOMPARE(FRM000->Login.Usuario.text(), QString("caja2"));
    }

    void theThirdWrongPasswordEndsTheClient()
    {
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("admin"), m_adminPass));

        TFRMAcceso d(FRM000);
        d.show();
        // One script covers all three tries, so the complete sequence of boxes can be compared at
        // the end.
        Messages::Script boxes;
        QVERIFY(!d.Ingresar(QStringLiteral("admin"), QStringLiteral("mala1")));
        QCOMPARE(d.I, 1);
        // A wrong password empties the password field, ready for the next try.
        QVERIFY(d.Edit2->text().isEmpty());
        QVERIFY(!kadmo::AppControl::terminated());
        // A user that does not exist counts the same.
        QVERIFY(!d.Ingresar(QStringLiteral("nadie"), QStringLiteral("mala2")));
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(!d.Ingresar(QStringLiteral("admin"), QStringLiteral("mala3")));
        QVERIFY(kadmo::AppControl::terminated());
        // Three tries give four boxes: each is answered with the wrong password message, and the
        // third is followed by the refusal. The inner parentheses keep the commas of the list from
        // splitting the macro's arguments.
        QCOMPARE(boxes.texts(), (QStringList{TFRMAcceso::ContrasenaIncorrecta, TFRMAcceso::ContrasenaIncorrecta,
                                             TFRMAcceso::ContrasenaIncorrecta, TFRMAcceso::NoAutorizado}));
        QCOMPARE(boxes.shown().at(0).kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        // The text is spelled out besides the constant above, so that a change of the wording is
        // noticed.
        QCOMPARE(boxes.last().text, QString("Usted no esta autorizado para utilizar este sistema."));
        // Nothing of the failed logins was applied, and the credential row is still the
        // logged user's.
        QCOMPARE(FRM000->Login.Usuario.text(), QString("admin"));
        // The login has to move the credential row to look up a user; after a failure it must be
        // back on the logged user, since other code reads the current row.
        QCOMPARE(DMOdonto->ControlUsuarios1->fieldByName("USUARIO").asString(), QString("admin"));
        QVERIFY(!d.BanUp);
        d.hide();
    }

    void aCorrectPasswordAfterTwoWrongOnesLogsIn()
    {
        TFRMAcceso d(FRM000);
        d.show();
        Messages::Script boxes;
        QVERIFY(!d.Ingresar(QStringLiteral("cajero"), QStringLiteral("mala1")));
        QVERIFY(!d.Ingresar(QStringLiteral("cajero"), QStringLiteral("mala2")));
        QVERIFY(d.Ingresar(QStringLiteral("cajero"), m_cajeroPass));
        // Two wrong passwords gave two boxes, and the successful try added none.
        QCOMPARE(boxes.count(), 2);
        QVERIFY(!kadmo::AppControl::terminated());
        QCOMPARE(FRM000->Login.Usuario.text(), QString("cajero"));
        // A successful login closes the dialog by itself.
        QVERIFY(d.isHidden());
        // Showing the dialog again starts the count over.
        d.show();
        QCOMPARE(d.I, 0);
        d.hide();
    }

    void theTriesAreCountedAgainFromEachShowing()
    {
        // Two wrong tries, a new showing, then one more: without the restart at showing, the last
        // would be the third and end the client.
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        d.show();
        QVERIFY(!d.Ingresar(QStringLiteral("cajero"), QStringLiteral("x")));
        QVERIFY(!d.Ingresar(QStringLiteral("cajero"), QStringLiteral("y")));
        d.hide();
        d.show();
        QVERIFY(!d.Ingresar(QStringLiteral("cajero"), QStringLiteral("z")));
        QVERIFY(!kadmo::AppControl::terminated());
        d.hide();
    }

    void aCashierMissingFromFinanceCannotLogIn_data()
    {
        // The other cashiers have their finance login in capitals, "CAJA2" for caja2. caja4 has no
        // finance row, and caja5 has one written "caja5", which must not be taken as a match.
        QTest::addColumn<QString>("usuario");
        QTest::newRow("not there") << "caja4";
        QTest::newRow("there only in small letters") << "caja5";
    }

    void aCashierMissingFromFinanceCannotLogIn()
    {
        QFETCH(QString, usuario);
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("admin"), m_adminPass));
        // Taken before the attempt, to show that the refusal leaves both the rights and the status
        // bar as they were.
        const bool b1 = FRM000->Items.value("B1")->isEnabled();
        const QString panel0 = FRM000->StatusBar1->panelText(0);

        TFRMAcceso d(FRM000);
        d.show();
        Messages::Script boxes;
        // Set after show(), because showing puts it back to 0. Still finding 1 after the refusal
        // shows that this refusal neither adds to it nor resets it.
        d.I = 1;
        QVERIFY(!d.Ingresar(usuario, kClave));
        QCOMPARE(boxes.texts(), QStringList{TFRMAcceso::SinUsuarioFinanzas});
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        // The password was right but the user cannot work here, so the name is emptied along with
        // the password.
        QVERIFY(d.Edit1->text().isEmpty());
        QVERIFY(d.Edit2->text().isEmpty());
        QVERIFY(d.isVisible());
        QCOMPARE(d.I, 1);
        QVERIFY(!d.BanUp);
        QCOMPARE(FRM000->Login.Usuario.text(), QString("admin"));
        QCOMPARE(FRM000->Login.Acceso.text(), QString("AM"));
        QCOMPARE(FRM000->Items.value("B1")->isEnabled(), b1);
        QCOMPARE(FRM000->StatusBar1->panelText(0), panel0);
        QCOMPARE(DMOdonto->ControlUsuarios1->fieldByName("USUARIO").asString(), QString("admin"));
        d.hide();
    }

    void aCashBoxThatIsNoCashBoxIsRefusedClearly_data()
    {
        // The second column repeats the num_caja given to the user in initTestCase, because the
        // message quotes it.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("caja");
        QTest::newRow("letters") << "caja6"
                                 << "abc";
        QTest::newRow("out of range") << "caja7"
                                      << "40000";
        QTest::newRow("empty") << "caja8"
                               << "";
    }

    void aCashBoxThatIsNoCashBoxIsRefusedClearly()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, caja);
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("cajero"), m_cajeroPass));
        // A copy taken before the attempt; the field itself could be overwritten by the login
        // under test.
        const qint16 cajaAntes = FRM000->Login.Caja;

        TFRMAcceso d(FRM000);
        d.show();
        Messages::Script boxes;
        QVERIFY(!d.Ingresar(usuario, kClave));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        // The message names both the user and the bad value. The two-argument form of arg replaces
        // both marks in one pass, so a "%" within the first text cannot disturb the second.
        QCOMPARE(boxes.last().text,
                 QStringLiteral("El número de caja del usuario \"%1\" no es válido: \"%2\".").arg(usuario, caja));
        QVERIFY(!d.BanUp);
        QCOMPARE(d.I, 0);
        QVERIFY(d.Edit2->text().isEmpty());
        QVERIFY(d.isVisible());
        QCOMPARE(FRM000->Login.Usuario.text(), QString("cajero"));
        // The number is rejected before the context is touched, so the box of the previous cashier
        // stays.
        QCOMPARE(FRM000->Login.Caja, cajaAntes);
        QCOMPARE(DMOdonto->ControlUsuarios1->fieldByName("USUARIO").asString(), QString("cajero"));
        // The user is not locked out of anything: after the message the next login works.
        QVERIFY(d.Ingresar(QStringLiteral("caja2"), kClave));
    }

    // ---------------------------------------------------------------- exchange rate

    void theRateIsRoundedToFourPlacesHalvesToEven_data()
    {
        // raw counts ten-thousandths. 19.12345 is 191234.5, a tie that goes to the even 191234,
        // and 19.12355 is 191235.5, which goes to 191236. These decimals have no exact binary
        // form, yet the expected values follow their decimal reading.
        QTest::addColumn<double>("valor");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("half down to even") << 19.12345 << qint64(191234);
        QTest::newRow("half up to even") << 19.12355 << qint64(191236);
        QTest::newRow("just above half") << 19.123451 << qint64(191235);
        QTest::newRow("tiny half") << 0.00005 << qint64(0);
        QTest::newRow("carries") << 18.99999 << qint64(190000);
        QTest::newRow("exact") << 17.5 << qint64(175000);
    }

    void theRateIsRoundedToFourPlacesHalvesToEven()
    {
        QFETCH(double, valor);
        QFETCH(qint64, raw);
        // Called without a dialog object: the rounding needs neither a form nor the database.
        QCOMPARE(TFRMAcceso::tipoDeCambio(valor).raw(), raw);
    }

    void theRateComesFromTheEngineInUse()
    {
        const QString clinic = Installation::clinicDatabase();
        // Of the two rows inserted, the one with the later date must win: 19.12345 gives 191234,
        // while 18.5 would give 185000.
        TestInstallation::exec(clinic,
                               "insert into tipocambio (consec, fecha, tipo_cam) values (901, '2025-03-01', 18.5)");
        TestInstallation::exec(clinic,
                               "insert into tipocambio (consec, fecha, tipo_cam) values (902, '2025-03-02', 19.12345)");
        // A different figure in the other source, so the result tells which one was read: 17.00015
        // is 170001.5 ten-thousandths and rounds to the even 170002.
        TestInstallation::exec(clinic, "update control set tipo_cam = 17.00015 where llave = '1'");

        TFRMAcceso d(FRM000);
        QVERIFY(entrar(d, QStringLiteral("cajero"), m_cajeroPass));
        QCOMPARE(FRM000->Login.TC.raw(), qint64(191234));
        // The context keeps four places while the screen shows two, so 19.1234 appears as 19.12.
        QCOMPARE(FRM000->StatusBar1->panelText(3), QString("   Tipo Cambio: $19.12"));
        QCOMPARE(FRM000->CEdit1->text(), QString("$19.12"));
        QCOMPARE(FRM000->Label3->text(), QLocale().toString(QDate(2025, 3, 14), QLocale::ShortFormat));

        // Index 0 took the rate from tipocambio; index 1 takes it from the control table. The
        // choice is read at login, so a new login is needed to see it.
        FRMControlPanel->ComboBox3->setCurrentIndex(1);
        TFRMAcceso i(FRM000);
        QVERIFY(entrar(i, QStringLiteral("cajero"), m_cajeroPass));
        QCOMPARE(FRM000->Login.TC.raw(), qint64(170002));

        // A teacher gets the rate in the context but not on the screen.
        FRMControlPanel->ComboBox3->setCurrentIndex(0);
        // A marker, so that the empty panel found below proves that the login cleared it and that
        // it was not empty before.
        FRM000->StatusBar1->setPanelText(3, "antes");
        TFRMAcceso m(FRM000);
        QVERIFY(entrar(m, QStringLiteral("maestro"), kClave));
        QCOMPARE(FRM000->Login.TC.raw(), qint64(191234));
        QCOMPARE(FRM000->StatusBar1->panelText(3), QString());

        // The later tests must not find these rates, above all not as the newest ones.
        TestInstallation::exec(clinic, "delete from tipocambio where consec in (901, 902)");
        TestInstallation::exec(clinic, "update control set tipo_cam = 0 where llave = '1'");
    }

    // A newest rate that is no amount keeps out only the cashier, whose payments take it; the
    // administrator gets in, warned, to repair it in its catalog; a teacher and a student,
    // who never use it, get in as on any day. Logged in by keys in the real dialog.
    void anUnreadableRateKeepsOutOnlyTheCashier_data()
    {
        QTest::addColumn<QString>("usuario");
        // entra says whether the login succeeds, mensajes how many boxes it raises. The
        // administrator has both a success and a box, which entrar would count as a failure.
        QTest::addColumn<bool>("entra");
        QTest::addColumn<int>("mensajes");
        QTest::newRow("CA cashier") << "cajero" << false << 1;
        QTest::newRow("AM administrator") << "admin" << true << 1;
        QTest::newRow("MA teacher") << "maestro" << true << 0;
        QTest::newRow("AL student") << "alumno" << true << 0;
    }
    void anUnreadableRateKeepsOutOnlyTheCashier()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, entra);
        QFETCH(int, mensajes);
        const QString clinic = Installation::clinicDatabase();
        TestInstallation::exec(clinic,
                               "insert into tipocambio (consec, fecha, tipo_cam) values (903, '2025-03-03', 1e300)");
        // Removes the bad rate when the function ends, whichever way: the early return for the
        // cashier, a failed check or the normal end. Left in place it would keep the cashiers out
        // of the tests that follow.
        struct Limpieza {
            QString clinic;
            ~Limpieza() { TestInstallation::exec(clinic, "delete from tipocambio where consec = 903"); }
        } limpieza{clinic};
        TFRMAcceso d(FRM000);
        d.show();
        // Focus and key events need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Edit1->setFocus();
        QTest::keyClicks(d.Edit1, usuario);
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        QVERIFY(d.Edit2->hasFocus());
        QTest::keyClicks(d.Edit2, passDe(usuario));
        // Created just before the key that starts the login, so the count covers that login alone.
        Messages::Script boxes;
        QTest::keyClick(d.Edit2, Qt::Key_Return);
        QCOMPARE(boxes.count(), mensajes);
        if (!entra) {
            QVERIFY(d.isVisible());
            QCOMPARE(boxes.last().kind, Messages::Kind::Error);
            QCOMPARE(boxes.last().text, TFRMAcceso::TipoCambioInvalido);
            // This holds because someone else was logged in before: the rate test that runs just
            // ahead ends with the teacher.
            QVERIFY(FRM000->Login.Usuario.text() != usuario);
            d.hide();
            return;
        }
        QVERIFY(d.isHidden());
        QCOMPARE(FRM000->Login.Usuario.text(), usuario);
        // A rate that is no amount becomes 0 in the context, also for the users who get no message
        // about it.
        QCOMPARE(FRM000->Login.TC.raw(), qint64(0));
        if (mensajes > 0) {
            QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
            QCOMPARE(boxes.last().text, TFRMAcceso::TipoCambioInvalidoAdministrador);
        }
    }

    // ---------------------------------------------------------------- hooks

    void theHooksRunForTheirLevels_data()
    {
        QTest::addColumn<QString>("usuario");
        // caja stands for the daily refresh of the cash box and version for the version check; the
        // two columns say which hooks a level must trigger.
        QTest::addColumn<bool>("caja");
        QTest::addColumn<bool>("version");
        QTest::newRow("cashier") << "cajero" << true << true;
        QTest::newRow("administrator") << "admin" << false << true;
        QTest::newRow("teacher") << "maestro" << false << false;
    }

    void theHooksRunForTheirLevels()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, caja);
        QFETCH(bool, version);
        // Both options are switched on for each row, so the differences between the rows come from
        // the user's level.
        FRMControlPanel->CheckBox17->setChecked(true);
        FRMControlPanel->CheckBox20->setChecked(true);
        int refrescos = 0;
        int versiones = 0;
        bool banUpDurante = false;
        TFRMAcceso d(FRM000);
        // The hooks refer to local variables of this function. That holds because cleanup empties
        // them before another test can log in.
        kadmo::shell::loginHooks().refrescoDiarioCaja = [&] { ++refrescos; };
        kadmo::shell::loginHooks().verificarVersion = [&] {
            ++versiones;
            // BanUp is false before and after a login, so its value has to be taken while the hook
            // runs.
            banUpDurante = d.BanUp;
        };
        const QString pass = usuario == "admin" ? m_adminPass : usuario == "cajero" ? m_cajeroPass : kClave;
        QVERIFY(entrar(d, usuario, pass));
        QCOMPARE(refrescos, caja ? 1 : 0);
        QCOMPARE(versiones, version ? 1 : 0);
        // For the teacher the hook does not run, so the sample keeps its initial false, which is
        // the same value as version.
        QCOMPARE(banUpDurante, version);
        QVERIFY(!d.BanUp);
        FRMControlPanel->CheckBox17->setChecked(false);
        FRMControlPanel->CheckBox20->setChecked(false);
    }

    void aVersionCheckThatEndsTheClientStopsTheLogin()
    {
        FRMControlPanel->CheckBox17->setChecked(true);
        TFRMAcceso d(FRM000);
        d.show();
        // Stands for a check that decides the client must close. The login has to notice this
        // after the hook returns and do none of its later steps.
        kadmo::shell::loginHooks().verificarVersion = [] { kadmo::AppControl::terminate(); };
        int asistente = 0;
        kadmo::shell::loginHooks().inicioFirebird = [&] { ++asistente; };
        Messages::Script boxes;
        // The returned value is not compared here; what counts is that the client is ending and
        // the step behind the version check did not run.
        d.Ingresar(QStringLiteral("admin"), m_adminPass);
        QVERIFY(kadmo::AppControl::terminated());
        QCOMPARE(asistente, 0);
        FRMControlPanel->CheckBox17->setChecked(false);
        d.hide();
    }

    void theWizardIsNotOpenedWhenThereAreCentres()
    {
        int asistente = 0;
        kadmo::shell::loginHooks().inicioFirebird = [&] { ++asistente; };
        TFRMAcceso d(FRM000);
        QVERIFY(entrar(d, QStringLiteral("admin"), m_adminPass));
        QCOMPARE(asistente, 0);
    }

    // ---------------------------------------------------------------- consultation

    void aConsultationWorkstationLogsInAtCreation_data()
    {
        // The automatic login needs all three settings: consulta "S", a user and a password. Each
        // of the other rows spoils one of them.
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("user1");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<bool>("entra");
        QTest::newRow("set") << "S"
                             << "caja2" << true << true;
        QTest::newRow("no user") << "S"
                                 << "" << true << false;
        QTest::newRow("no password") << "S"
                                     << "caja2" << false << false;
        QTest::newRow("not consultation") << "N"
                                          << "caja2" << true << false;
    }

    void aConsultationWorkstationLogsInAtCreation()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, user1);
        QFETCH(bool, pass);
        QFETCH(bool, entra);
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("admin"), m_adminPass));
        // Written before the dialog is created, because the constructor is what reads them and
        // logs in.
        setIni("Equipo", "consulta", consulta);
        setIni("Usuario", "user1", user1);
        setIni("Usuario", "pass", pass ? kClave : QString());
        int asistente = 0;
        kadmo::shell::loginHooks().inicioFirebird = [&] { ++asistente; };

        // The script must stand before the constructor, since a login made there could already
        // raise a box.
        Messages::Script boxes;
        TFRMAcceso d(FRM000);
        // A workstation that lacks the user or the password is passed over in silence, not
        // reported as an error.
        QCOMPARE(boxes.count(), 0);
        // Without the automatic login, the administrator from the beginning of the test is still
        // the one logged in.
        QCOMPARE(FRM000->Login.Usuario.text(), entra ? user1 : QStringLiteral("admin"));
        QCOMPARE(d.ultimoIngresoCorrecto(), entra);
        QVERIFY(!d.isVisible());
        QCOMPARE(asistente, 0);
    }

    void aConsultationLoginAtCreationShowsItsMessages()
    {
        setIni("Equipo", "consulta", "S");
        // A user whose password is right but who has no finance login, so the refusal occurs
        // inside the constructor and its message has to appear there too.
        setIni("Usuario", "user1", "caja4");
        setIni("Usuario", "pass", kClave);
        Messages::Script boxes;
        TFRMAcceso d(FRM000);
        QCOMPARE(boxes.texts(), QStringList{TFRMAcceso::SinUsuarioFinanzas});
    }

    void theFirstLoginOnAConsultationWorkstationTakesUser1()
    {
        setIni("Equipo", "consulta", "S");
        setIni("Usuario", "user1", "caja2");
        setIni("Usuario", "pass", kClave);
        TFRMAcceso d(FRM000);
        // Whatever is typed at the first login...
        QVERIFY(entrar(d, QStringLiteral("cajero"), QStringLiteral("otra")));
        QCOMPARE(FRM000->Login.Usuario.text(), QString("caja2"));
        // The field is rewritten with the configured user, so the dialog shows who was really
        // logged in.
        QCOMPARE(d.Edit1->text(), QString("caja2"));
        // ...but a re-login uses what was typed.
        d.prepararReingreso();
        // After prepararReingreso the settings no longer replace what is typed; otherwise nobody
        // else could log in on this workstation.
        QVERIFY(entrar(d, QStringLiteral("cajero"), m_cajeroPass));
        QCOMPARE(FRM000->Login.Usuario.text(), QString("cajero"));
    }

    // ---------------------------------------------------------------- the dialog

    void activationFillsTheRememberedUserAndDisablesTheMainWindow()
    {
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("admin"), m_adminPass));
        // "N" means that remembering is on: the stored user is filled in and the box is ticked.
        // "S" turns it off, as the next test shows.
        setIni("Usuario", "desactivar", "N");
        setIni("Usuario", "user", "cajero");
        TFRMAcceso d(FRM000);
        // The button and the value below are put in the wrong state on purpose, so that the checks
        // after show() prove that showing resets them.
        d.BitBtn4->show();
        d.I = 2;
        d.show();
        QCOMPARE(d.I, 0);
        QCOMPARE(d.Edit1->text(), QString("cajero"));
        QVERIFY(d.CheckBox1->isChecked());
        QVERIFY(d.BitBtn4->isHidden());
        QVERIFY(!FRM000->isEnabled());
        // FRM000 is the parent of the dialog and is disabled at this point; the dialog and its
        // fields must stay usable all the same.
        QVERIFY(d.isEnabled());
        QVERIFY(d.Edit2->isEnabled());
        // The caption decides what the button does. With this text it closes the window without a
        // question; the first login's caption asks whether to leave the system.
        d.BitBtn3->setText(TFRMAcceso::CaptionSalirVentana);
        d.BitBtn3Click();
        QVERIFY(d.isHidden());
        QVERIFY(FRM000->isEnabled());
        QCOMPARE(FRM000->Login.Usuario.text(), QString("admin"));
    }

    void activationLeavesTheFieldsWhenRememberingIsOff()
    {
        // A user is stored too, so the empty field shows that this setting alone decides.
        setIni("Usuario", "desactivar", "S");
        setIni("Usuario", "user", "cajero");
        TFRMAcceso d(FRM000);
        d.show();
        QVERIFY(d.Edit1->text().isEmpty());
        QVERIFY(!d.CheckBox1->isChecked());
        d.hide();
    }

    void theRememberBoxWritesTheUser()
    {
        TFRMAcceso d(FRM000);
        d.Edit1->setText("cajero");
        // click() toggles the box and runs its handler as a user's click would; setChecked would
        // not emit the clicked signal.
        d.CheckBox1->click();
        QVERIFY(d.CheckBox1->isChecked());
        QCOMPARE(ini("Usuario", "user"), QString("cajero"));
        // Unticking erases the stored name, so the next showing has nothing to fill in.
        d.CheckBox1->click();
        QVERIFY(!d.CheckBox1->isChecked());
        QCOMPARE(ini("Usuario", "user"), QString());
        // With no user it does not stay ticked and writes nothing.
        setIni("Usuario", "user", "previo");
        // Ticking with an empty name must not overwrite the stored user, so "previo" has to
        // survive.
        d.Edit1->clear();
        d.CheckBox1->click();
        QVERIFY(!d.CheckBox1->isChecked());
        QCOMPARE(ini("Usuario", "user"), QString("previo"));
    }

    void theExitButtonOfTheFirstLoginAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void theExitButtonOfTheFirstLoginAsks()
    {
        QFETCH(bool, yes);
        TFRMAcceso d(FRM000);
        d.show();
        // The value is the scripted answer to the question the button asks.
        Messages::Script boxes{yes};
        d.BitBtn3->click();
        QCOMPARE(boxes.texts(), QStringList{"Desea Salir del Sistema?"});
        QCOMPARE(boxes.last().kind, Messages::Kind::Question);
        QCOMPARE(kadmo::AppControl::terminated(), yes);
        // The dialog stays open after either answer. A yes ends the client through AppControl and
        // not by closing the window.
        QVERIFY(d.isVisible());
        d.hide();
    }

    void theExitButtonOfAReloginOnlyCloses()
    {
        TFRMAcceso d(FRM000);
        d.prepararReingreso();
        // prepararReingreso changes the caption, which makes the button close without asking, and
        // takes away the box for remembering the user.
        QCOMPARE(d.BitBtn3->text(), TFRMAcceso::CaptionSalirVentana);
        QVERIFY(d.CheckBox1->isHidden());
        d.show();
        Messages::Script boxes;
        d.BitBtn3->click();
        QCOMPARE(boxes.count(), 0);
        QVERIFY(d.isHidden());
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(FRM000->isEnabled());
    }

    void thePasswordChangeButtonRule_data()
    {
        // The button is offered when four things hold together: it is a re-login, the typed name
        // is that of the logged user, cambiar_pass is "S", and the user is a cashier or an
        // administrator. The four refused rows each break one of them.
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("relogin");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cambiar");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cashier, own name") << "cajero" << true << "cajero"
                                           << "S" << true;
        QTest::newRow("administrator, own name") << "admin" << true << "admin"
                                                 << "S" << true;
        QTest::newRow("another name") << "cajero" << true << "admin"
                                      << "S" << false;
        QTest::newRow("changes not allowed") << "cajero" << true << "cajero"
                                             << "N" << false;
        QTest::newRow("teacher") << "maestro" << true << "maestro"
                                 << "S" << false;
        QTest::newRow("first login") << "cajero" << false << "cajero"
                                     << "S" << false;
    }

    void thePasswordChangeButtonRule()
    {
        QFETCH(QString, logged);
        QFETCH(bool, relogin);
        QFETCH(QString, typed);
        QFETCH(QString, cambiar);
        QFETCH(bool, shown);
        TFRMAcceso d(FRM000);
        const QString pass = logged == "admin" ? m_adminPass : logged == "cajero" ? m_cajeroPass : kClave;
        QVERIFY(entrar(d, logged, pass));
        // Written after the login and before the name is typed, because typing is what makes the
        // dialog decide about the button.
        setIni("Usuario", "cambiar_pass", cambiar);
        if (relogin)
            d.prepararReingreso();
        d.Edit1->setText(typed);
        QCOMPARE(!d.BitBtn4->isHidden(), shown);

        int cambios = 0;
        kadmo::shell::loginHooks().cambiarContrasena = [&] { ++cambios; };
        // Called directly, so the hook runs even in the rows where the button is hidden: the rule
        // governs the offer, not the action.
        d.BitBtn4Click();
        QCOMPARE(cambios, 1);
    }

    // The change is the workstation's to offer (its settings' [Usuario] cambiar_pass, the
    // control panel's "Cambiar Contraseña"), at a re-login by "Acceso a Usuario" of the
    // cashier or administrator logged in: his own name typed shows the button, the button
    // opens the password dialog, and the password changed there is the one he logs in with.
    void thePasswordChangeAtAReloginByKeys_data()
    {
        QTest::addColumn<QString>("cambiar");
        QTest::addColumn<bool>("ofrecido");
        QTest::newRow("offered") << "S" << true;
        QTest::newRow("not offered") << "N" << false;
    }
    void thePasswordChangeAtAReloginByKeys()
    {
        QFETCH(QString, cambiar);
        QFETCH(bool, ofrecido);
        const QString clinic = Installation::clinicDatabase();
        // The password dialog as start-up links it to the login.
        kadmo::shell::loginHooks().cambiarContrasena = m_enlaces.cambiarContrasena;
        QVERIFY(entrarPorDialogo(QStringLiteral("admin"), m_adminPass));
        // The test really changes the administrator's password in the database; this hash is what
        // puts the old one back.
        const QString hashAntes = FRMAcceso->hashDelLogin();
        QVERIFY(!hashAntes.isEmpty());
        setIni("Usuario", "cambiar_pass", cambiar);
        const QString nueva = QStringLiteral("nueva1");
        bool visto = false;
        bool dialogo = false;
        // The password for the final login: the old one unless the change below takes place.
        QString entra = m_adminPass;
        // The scripted yes confirms the change of the password.
        Messages::Script boxes{true};
        // Queued now and run later, inside the modal loop that the menu item opens further down.
        // The trigger call blocks until the dialog closes, so the keys cannot be sent after it.
        QTimer::singleShot(0, FRMAcceso, [&] {
            TFRMAcceso* d = FRMAcceso;
            QTest::keyClicks(d->Edit1, "admin");
            visto = !d->BitBtn4->isHidden();
            if (visto) {
                // Queued before the key that opens the password dialog, for the same reason: it
                // runs in that dialog's own loop, nested in the login's.
                QTimer::singleShot(0, FRMPass, [&] {
                    dialogo = QApplication::activeModalWidget() == FRMPass;
                    QTest::keyClicks(FRMPass->Edit1, m_adminPass);
                    QTest::keyClick(FRMPass->Edit1, Qt::Key_Return);
                    QTest::keyClicks(FRMPass->Edit2, nueva);
                    QTest::keyClick(FRMPass->Edit2, Qt::Key_Return);
                    QTest::keyClicks(FRMPass->Edit3, nueva);
                    QTest::keyClick(FRMPass->Edit3, Qt::Key_Return);
                    // "&Aplicar Cambios" has the focus now: Enter on it.
                    if (QWidget* foco = FRMPass->focusWidget())
                        QTest::keyClick(foco, Qt::Key_Return);
                    // If the change was refused, the dialog would stay open and its loop would not
                    // end; closing it lets the test go on and fail at the checks.
                    if (FRMPass->isVisible())
                        FRMPass->reject();
                });
                d->BitBtn4->setFocus();
                QTest::keyClick(d->BitBtn4, Qt::Key_Space);
                // Reached once the password dialog has closed. From here on the new password is
                // the one that must work.
                entra = nueva;
            }
            QTest::keyClicks(d->Edit2, entra);
            QTest::keyClick(d->Edit2, Qt::Key_Return);
        });
        // A way out for a login that does not succeed: after ten seconds the dialog is closed, so
        // the test fails and does not hang.
        QTimer::singleShot(10000, FRMAcceso, [] {
            if (FRMAcceso->isVisible())
                FRMAcceso->reject();
        });
        FRM000->item(QStringLiteral("J1"))->trigger();
        // Comes before the checks, because a failing one returns and m_adminPass would then no
        // longer open the administrator's account in the tests that follow.
        TestInstallation::exec(clinic, "update controlusuarios set pass = ? where usuario = 'admin'", {hashAntes});
        QCOMPARE(visto, ofrecido);
        QCOMPARE(dialogo, ofrecido);
        // The dialog closed by itself, so the password typed last, the new one where the change
        // was offered, was accepted.
        QVERIFY(FRMAcceso->isHidden());
        QCOMPARE(FRM000->Login.Usuario.text(), QString("admin"));
        if (ofrecido) {
            QCOMPARE(boxes.texts(),
                     (QStringList{QStringLiteral("¿Desea continuar con la actualización de la contraseña?"),
                                  QStringLiteral("La nueva contraseña ha sido registrada correctamente, presione "
                                                 "cualquier tecla para continuar.")}));
        } else {
            QCOMPARE(boxes.count(), 0);
        }
    }

    void enterMovesToThePasswordAndThenLogsIn()
    {
        TFRMAcceso d(FRM000);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Edit1->setFocus();
        QTest::keyClicks(d.Edit1, "cajero");
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        QVERIFY(d.Edit2->hasFocus());
        // With the password still empty, the accept button is not the default, so Enter in the
        // user field moves on and does not start a login. Typing the password makes it the
        // default.
        QVERIFY(!d.BitBtn1->isDefault());
        QTest::keyClicks(d.Edit2, m_cajeroPass);
        QVERIFY(d.BitBtn1->isDefault());
        Messages::Script boxes;
        QTest::keyClick(d.Edit2, Qt::Key_Return);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(FRM000->Login.Usuario.text(), QString("cajero"));
        QVERIFY(d.isHidden());
    }

    void escapeDoesNotLeaveTheFirstLogin()
    {
        TFRMAcceso d(FRM000);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Escape closes a QDialog by default. At the first login nobody is logged in yet, so the
        // dialog has to withstand it.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        d.hide();
    }

    void escapeLeavesAReloginAndTheLoginStays()
    {
        TFRMAcceso ok(FRM000);
        QVERIFY(entrar(ok, QStringLiteral("cajero"), m_cajeroPass));
        TFRMAcceso d(FRM000);
        d.prepararReingreso();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // A name typed but not accepted must have no effect once the dialog is left.
        QTest::keyClicks(d.Edit1, "admin");
        Messages::Script boxes;
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(d.isHidden());
        // The caller has to be able to tell a cancelled re-login from a completed one.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!kadmo::AppControl::terminated());
        QCOMPARE(FRM000->Login.Usuario.text(), QString("cajero"));
        QVERIFY(FRM000->isEnabled());
    }

    // Enter on a focused button presses it, here the exit button of a re-login.
    void enterPressesTheFocusedButton()
    {
        TFRMAcceso d(FRM000);
        d.prepararReingreso();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.BitBtn3->setFocus();
        QVERIFY(d.BitBtn3->hasFocus());
        // The key goes to the exit button, so the dialog closes and no login is tried.
        QTest::keyClick(d.BitBtn3, Qt::Key_Return);
        QVERIFY(d.isHidden());
        QVERIFY(!kadmo::AppControl::terminated());
    }

    void borrarEmptiesBothFields()
    {
        TFRMAcceso d(FRM000);
        d.Edit1->setText("x");
        d.Edit2->setText("y");
        d.BitBtn2->click();
        QVERIFY(d.Edit1->text().isEmpty());
        QVERIFY(d.Edit2->text().isEmpty());
    }

    // ---------------------------------------------------------------- student banner

    void theStudentBannerFollowsTheDay_data()
    {
        // The rows sit at the edges of the periods: up to the 8th one banner, on the 9th none,
        // from the 10th the other. An empty button text stands for a day without a banner.
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("enlace");
        QTest::newRow("8th") << 8 << "Entrar"
                             << "https://alumnos.example.org";
        QTest::newRow("9th") << 9 << ""
                             << "";
        QTest::newRow("10th") << 10 << "TELEGRAM"
                              << "https://t.me/kadmo";
        QTest::newRow("20th") << 20 << "TELEGRAM"
                              << "https://t.me/kadmo";
    }

    void theStudentBannerFollowsTheDay()
    {
        QFETCH(int, day);
        QFETCH(QString, boton);
        QFETCH(QString, enlace);
        // The two targets come from the settings, so the link that is opened shows which setting
        // the day selected.
        setIni("Cliente", "web", "https://alumnos.example.org");
        setIni("Cliente", "mensajeria", "https://t.me/kadmo");
        // The clock must be moved before the login, since the banner is chosen there. init puts it
        // back for the next row.
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 4, day), QTime(9, 0)));
        TFRMAcceso d(FRM000);
        QVERIFY(entrar(d, QStringLiteral("alumno"), kClave));
        QCOMPARE(d.Dia, day);
        QCOMPARE(!FRM000->PanelBanner->isHidden(), !boton.isEmpty());
        if (boton.isEmpty())
            return;
        QCOMPARE(FRM000->BannerButton->text(), boton);
        QList<QUrl> abiertos;
        // Records the link in place of opening it, so the click has no effect outside the test.
        kadmo::shell::loginHooks().abrirEnlace = [&](const QUrl& u) { abiertos << u; };
        FRM000->BannerButton->click();
        QCOMPARE(abiertos, QList<QUrl>{QUrl(enlace)});

        // Any other level puts the style back, and the banner goes.
        TFRMAcceso o(FRM000);
        // A login of another level on the same main window has to remove what the student's login
        // put there.
        QVERIFY(entrar(o, QStringLiteral("maestro"), kClave));
        QVERIFY(FRM000->PanelBanner->isHidden());
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file: the
// generated code needs the full class definition above it.
KADMO_TEST_MAIN(TestAcceso)
#include "test_acceso.moc"
