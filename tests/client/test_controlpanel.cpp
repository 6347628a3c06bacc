/*
 * Drives the control panel over a temporary installation and checks three things against each
 * other: the settings file, the panel's controls and the live settings the rest of the client
 * reads. A test first prepares the file, then builds the panel, because the panel loads its
 * controls while it is being made; applying writes the controls back and loads them again. The
 * installed file is put back before each test, so tests share the installation but not each
 * other's edits. Handlers are mostly called directly, and message boxes are collected by a script
 * instead of being shown.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/admisiones/tfrm301_3.h"
#include "client/app/arranque.h"
#include "client/install/installation.h"
#include "client/shell/livesettings.h"
#include "client/shell/localrows.h"
#include "client/shell/logincontext.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/app/appcontrol.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

using kadmo::IniFile;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// A 12-hour time as the editor shows it: the locale's designators in capitals, with the
// locale's own blank inside ("P. M.").
QString enElEditor(const char* texto)
{
    // The rows below carry one designator each, so only one of the two replacements finds
    // something: "12:30:00 P. M." keeps its digits and gets the locale's afternoon text in
    // capitals.
    QString t = QString::fromUtf8(texto);
    t.replace(QStringLiteral("P. M."), kadmo::settings::pmText().toUpper());
    t.replace(QStringLiteral("A. M."), kadmo::settings::amText().toUpper());
    return t;
}

// A file that cannot be opened gives the same empty result as an empty one; initTestCase relies on
// this to notice that the installation wrote no settings.
QByteArray fileBytes()
{
    QFile f(kadmo::Paths::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file, and closing on return makes the bytes visible to the next reader. A
// failed QVERIFY leaves only this helper: the failure is recorded, but the calling test goes on.
void setFileBytes(const QByteArray& bytes)
{
    QFile f(kadmo::Paths::settingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Opens the file anew for each call, so the answer is what was written and not what the panel
// holds in its controls. Where a test must tell an absent key from a blank one it asks valueExists
// instead.
QString ini(const QString& section, const QString& key)
{
    return IniFile(kadmo::Paths::settingsFile()).readString(section, key);
}

// Call it before the panel is built when the panel is meant to load the value; a panel that
// already exists shows it only after it has read the file again.
void setIni(const QString& section, const QString& key, const QString& value)
{
    IniFile(kadmo::Paths::settingsFile()).writeString(section, key, value);
}

// The data modules as start-up makes them and the panel on them, the modules reachable
// through their globals for the panel's lifetime.
struct Panel {
    // Declared before the panel, which receives its address: members are destroyed in reverse
    // order, so the login outlives the panel.
    LoginContext login;
    std::unique_ptr<kadmo::test::Modulos> m = std::make_unique<kadmo::test::Modulos>();
    std::unique_ptr<TFRMControlPanel> p;

    // "AM" gives the administrator's rights and is what most tests want; "CA" gives the cashier's
    // restricted panel.
    explicit Panel(const QString& acceso = QStringLiteral("AM"))
    {
        login.Acceso = acceso;
        // The globals are set before the panel is built, since its constructor is handed the login
        // and no data module.
        DMLocal = m->local.get();
        DMConexion = m->conexion.get();
        DMOdonto = m->odonto.get();
        p = std::make_unique<TFRMControlPanel>(nullptr, &login);
        // Activation is called by hand because almost no test shows the window; it is the step
        // that hides the side panels left open.
        p->FormActivate();
    }
    ~Panel()
    {
        // The order matters: the panel goes while the globals still point at live modules, then
        // the globals are cleared, and the modules themselves go last, when the members are
        // destroyed after this body.
        p.reset();
        DMLocal = nullptr;
        DMConexion = nullptr;
        DMOdonto = nullptr;
    }
    TFRMControlPanel* operator->() const { return p.get(); }

    // Applies as the button does and demands exactly one box, the restart notice. A save that
    // fails raises an error box instead and so fails here, which is why the test of the unwritable
    // file clicks the button itself. The script has to exist before the click to catch the box.
    void apply()
    {
        Messages::Script boxes;
        p->BitBtn1Click();
        QCOMPARE(boxes.texts(), QStringList{TFRMControlPanel::AvisoReinicio});
        QCOMPARE(boxes.last().kind, Messages::Kind::Information);
    }
};

} // namespace

// One installation is made for the whole run, and init and cleanup restore the shared state around
// each test and each data row: the settings file, the termination flag and the file chooser. A
// test that sets a global such as FRM000 has to clear it itself, as nothing here does that for it.
class TestControlPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    // The settings file as the installation left it, taken before the first test and written back
    // by init.
    QByteArray m_installed;

private slots:
    // The installation comes first because it provides the file that is then read. An empty
    // snapshot stops the run here; otherwise init would hand an empty file to each test.
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        m_installed = fileBytes();
        QVERIFY(!m_installed.isEmpty());
    }
    void cleanupTestCase() { m_inst.reset(); }
    // The termination flag is cleared as well as the file, since a panel built without a clinic
    // connection ends the client and the next test would inherit that.
    void init()
    {
        kadmo::AppControl::reset();
        setFileBytes(m_installed);
    }
    // Runs after a failed test too. Dropping the chooser matters because one test installs a
    // lambda holding references to its own local variables, which are gone by now.
    void cleanup()
    {
        kadmo::AppControl::reset();
        TFRMControlPanel::setFileChooser({});
    }

    // ---------------------------------------------------------------- start-up check

    void theCheckLooksAtTheChosenEnginesConnection_data()
    {
        // The two flags are opposite in each row, so reading the wrong connection gives the wrong
        // answer. Only the exact spelling "Informix" selects the second flag: "informix" with
        // Firebird closed and Informix open yields false, and a missing engine also falls to
        // Firebird's flag.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("firebird");
        QTest::addColumn<bool>("informix");
        QTest::addColumn<bool>("open");
        QTest::newRow("firebird open") << "Firebird" << true << false << true;
        QTest::newRow("firebird closed") << "Firebird" << false << true << false;
        QTest::newRow("informix open, firebird closed") << "Informix" << false << true << true;
        QTest::newRow("informix closed, firebird open") << "Informix" << true << false << false;
        QTest::newRow("small letters mean firebird's") << "informix" << false << true << false;
        QTest::newRow("missing") << "" << true << false << true;
    }
    void theCheckLooksAtTheChosenEnginesConnection()
    {
        // This overload takes the flags as arguments, so the choice can be checked with neither
        // modules nor a panel.
        QFETCH(QString, engine);
        QFETCH(bool, firebird);
        QFETCH(bool, informix);
        QFETCH(bool, open);
        QCOMPARE(TFRMControlPanel::clinicConnectionOpen(engine, firebird, informix), open);
    }

    void withoutTheClinicConnectionTheClientEndsBeforeItsLoop_data()
    {
        // The engine's spelling in the file has to be exact: "Firebird" opens the clinic and the
        // client goes on, while "firebird" ends it just as a missing key does.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Firebird") << "Firebird" << true << false;
        QTest::newRow("lower case") << "firebird" << true << true;
        QTest::newRow("missing") << "" << false << true;
    }
    void withoutTheClinicConnectionTheClientEndsBeforeItsLoop()
    {
        QFETCH(QString, engine);
        QFETCH(bool, present);
        QFETCH(bool, ends);
        // The missing case removes the key, as blanking it would leave a different file from one
        // that never had it.
        if (present)
            setIni("SQL", "cliente", engine);
        else
            IniFile(kadmo::Paths::settingsFile()).deleteKey("SQL", "cliente");
        // Set up before the modules are made, so that boxes raised while they connect would be
        // counted as well as the panel's own.
        Messages::Script boxes;
        Panel p;
        QCOMPARE(kadmo::AppControl::terminated(), ends);
        // No box of its own: the connection module has said what there was to say.
        QCOMPARE(boxes.count(), 0);
        // Loading went on all the same.
        QCOMPARE(p->Edit1->text(), ini("Cliente", "nombre"));
        if (ends) {
            // A zero timer fires on the first turn of an event loop. The flag staying false shows
            // that exec returned without running one, because termination had been asked for
            // beforehand.
            bool ranLoop = false;
            QTimer::singleShot(0, [&ranLoop] { ranLoop = true; });
            kadmo::AppControl::exec();
            QVERIFY(!ranLoop);
        }
    }

    void theStartUpSequenceCreatesThePanelNinth()
    {
        Messages::Script boxes;
        Arranque::crear();
        QVERIFY(FRMControlPanel != nullptr);
        // The panel installs itself as the live settings while it exists, and destroying the forms
        // takes it out again. The cast compares the addresses as the same base type.
        QCOMPARE(installedLiveSettings(), static_cast<LiveSettings*>(FRMControlPanel));
        QVERIFY(!kadmo::AppControl::terminated());
        Arranque::destruir();
        QCOMPARE(installedLiveSettings(), nullptr);
    }

    // ---------------------------------------------------------------- loading

    void everyKeyLoadsIntoItsControl()
    {
        // The values are chosen to be told apart once loaded, and several are stored in another
        // form than the control shows; the comparisons below follow each conversion.
        setIni("Cliente", "nombre", "Universidad del Norte");
        setIni("Cliente", "iniciales", "UN");
        setIni("Cliente", "estado", "13");
        setIni("Cliente", "rfc", "UNO850101AB1");
        setIni("Cliente", "maysucula", "S");
        setIni("Usuario", "estado", "22");
        setIni("Usuario", "user", "cajero");
        setIni("Sistema", "skinname", "KadmoGreen");
        setIni("Admisiones", "fbusqueda", "05/03/2024");
        setIni("Admisiones", "dias", "45");
        setIni("Admisiones", "consentimiento", "1");
        setIni("Equipo", "hora", "10:15:30 p. m.");
        // These three parts belong to TimeEdit2 and make 01:20:05. The keys with the same names
        // under "Equipo" are the parts of TimeEdit1.
        setIni("Expedientes", "h", "1");
        setIni("Expedientes", "m", "20");
        setIni("Expedientes", "s", "5");
        setIni("Expedientes", "expedientes", "4");
        setIni("Impresiones", "duplicado", "3");
        setIni("Impresiones", "des_duplicado", "S");
        setIni("Contabilidad", "gubernamental", "S");
        setIni("Contabilidad", "polizas", "s"); // only "S" is on
        Panel p;
        QCOMPARE(p->Edit1->text(), QString("Universidad del Norte"));
        QCOMPARE(p->TituloPrincipal, QString("UN"));
        // This state is stored as the list index itself, so 13 selects item 13.
        QCOMPARE(p->ComboBox4->currentIndex(), 13);
        QCOMPARE(p->Edit6->text(), QString("UNO850101AB1"));
        QCOMPARE(p->Mayuscula.text(), QString("S"));
        QCOMPARE(p->BitBtn10->toolTip(), QString("Desactivar Titulos en Mayusculas"));
        // This one is stored counting from one, so 22 in the file selects index 21; writing adds
        // the one back.
        QCOMPARE(p->ComboBox2->currentIndex(), 21);
        QCOMPARE(p->Edit4->text(), QString("cajero"));
        QCOMPARE(p->ComboBox0->currentIndex(), 2);
        // The file holds the day first: "05/03/2024" is the fifth of March.
        QCOMPARE(p->DateEdit1->value(), QDate(2024, 3, 5));
        QVERIFY(p->DateEdit2->isEmpty());
        QCOMPARE(p->SpinEdit1->value(), 45);
        QCOMPARE(p->ComboBox1->currentIndex(), 1);
        // The text is read with its designator, in small letters here though the editor writes
        // capitals: 10:15:30 in the afternoon becomes 22:15:30.
        QCOMPARE(p->TimeEdit1->time(), QTime(22, 15, 30));
        QCOMPARE(p->TimeEdit2->time(), QTime(1, 20, 5));
        QCOMPARE(p->SpinEdit2->value(), 4);
        QCOMPARE(p->SpinEdit4->value(), 3);
        // With des_duplicado on, the number is still loaded but its editor and label are locked.
        QVERIFY(!p->SpinEdit4->isEnabled());
        QVERIFY(!p->LabelDuplicado->isEnabled());
        QVERIFY(!p->BitBtn9->isHidden());
        QVERIFY(!p->CheckBox16->isChecked());
        QCOMPARE(p->ComboBox3->currentIndex(), 0);
        QCOMPARE(p->engine(), QString("Firebird"));
        QCOMPARE(p->PageControl1->currentWidget(), p->TabSheet1);
        // The universal file counter of campus "000".
        QCOMPARE(p->EditUniversal->text(), QString("1"));
        // The previous system's connection is left closed until the patient look-up opens it.
        QVERIFY(!DMConexion->FBCtrclinicas->connected());
        // The receipt copies and their number.
        QCOMPARE(p->receiptCount(), 2);
        QCOMPARE(p->Rows->SpinEdit3->value(), 2);
    }

    void theTitleFallsBackToTheName()
    {
        setIni("Cliente", "nombre", "Clínica Escuela");
        // The initials are blanked, not removed: a blank value must count as none, or the title
        // would be empty.
        setIni("Cliente", "iniciales", "");
        Panel p;
        QCOMPARE(p->TituloPrincipal, QString("Clínica Escuela"));
    }

    // The client's title goes to the main window's own label, at creation and after
    // "&Aplicar Cambios", and to no label of the dialogs the main window holds (the urgent
    // case's legend is one).
    void theTitleGoesToTheMainWindowsOwnLabel()
    {
        setIni("Cliente", "iniciales", "UDEM");
        // The main window must exist and be published in FRM000 before the panel is made, because
        // the panel sets the title at creation.
        TFRM000 main;
        FRM000 = &main;
        // A child of the main window with a Label1 of its own, so a search by name that went down
        // into the dialogs would hit the wrong label. Declared after its parent, it is destroyed
        // first.
        TFRM301_3 urgencias(&main, nullptr);
        {
            // The inner block ends the panel while the main window is still alive and FRM000 still
            // points at it.
            Panel p;
            QCOMPARE(urgencias.Label1->text(), TFRM301_3::Leyenda);
            QCOMPARE(main.Label1->text(), QString("UDEM"));
            p->Edit1a->setText("KAD");
            p.apply();
            QCOMPARE(urgencias.Label1->text(), TFRM301_3::Leyenda);
            QCOMPARE(main.Label1->text(), QString("KAD"));
        }
        FRM000 = nullptr;
    }

    void loansOnWithThePreviousSystemOff()
    {
        // The two boxes are independent: the previous system being off must neither clear the
        // loans box nor lock the number of records that goes with it.
        setIni("Expedientes", "sysanterior", "N");
        setIni("Expedientes", "prestamo", "S");
        Panel p;
        QVERIFY(!p->CheckBox19->isChecked());
        QVERIFY(p->CheckBox9->isChecked());
        QVERIFY(p->SpinEdit2->isEnabled());
        QVERIFY(!p->SpinEdit2->isReadOnly());
    }

    // ---------------------------------------------------------------- writing

    void applyingTwiceWritesTheSameFile()
    {
        // The first apply may add keys or rewrite values in the panel's own form. From then on
        // loading and saving must be exact inverses, so the second apply has to give the same
        // bytes.
        Panel p;
        p.apply();
        const QByteArray first = fileBytes();
        p.apply();
        QCOMPARE(fileBytes(), first);
        // Every key the panel edits is there; the engine is as the set-up program wrote it.
        for (const char* key : {"nombre", "iniciales", "rfc", "estado", "maysucula", "img_empresa", "img_empresa1"})
            QVERIFY2(IniFile(kadmo::Paths::settingsFile()).valueExists("Cliente", key), key);
        for (const char* key : {"hora", "h", "m", "s", "apagar", "actualiza", "estadisticas"})
            QVERIFY2(IniFile(kadmo::Paths::settingsFile()).valueExists("Equipo", key), key);
        QCOMPARE(ini("SQL", "cliente"), QString("Firebird"));
        // The settings file may hold secrets: only its owner reads it.
        QCOMPARE(QFile::permissions(kadmo::Paths::settingsFile()) & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
    }

    void applyingFromAnEmptyFileAlsoSettles()
    {
        // The engine is the one line kept, because without it the panel would end the client.
        setFileBytes(QByteArray("[SQL]\r\ncliente=Firebird\r\n"));
        Panel p;
        p.apply();
        const QByteArray first = fileBytes();
        p.apply();
        QCOMPARE(fileBytes(), first);
        // Nothing chosen, nothing written for the style and the sector.
        QVERIFY(!IniFile(kadmo::Paths::settingsFile()).valueExists("Sistema", "skinname"));
        QVERIFY(!IniFile(kadmo::Paths::settingsFile()).valueExists("Ambiente", "skin"));
        QVERIFY(!IniFile(kadmo::Paths::settingsFile()).valueExists("Cliente", "sector"));
        // With nothing selected the index is -1. The client's state is written as that index,
        // while the user's state is index plus one, hence "0"; both load back as no selection,
        // which is why the second file equals the first.
        QCOMPARE(ini("Cliente", "estado"), QString("-1"));
        QCOMPARE(ini("Usuario", "estado"), QString("0"));
        QCOMPARE(ini("Admisiones", "consentimiento"), QString("-1"));
        QCOMPARE(ini("Admisiones", "fbusqueda"), QString());
    }

    void applyWritesTheControlsAndReloads()
    {
        Panel p;
        p->CheckBox14->setChecked(false);
        p->CheckBox3->setChecked(false);
        // Lists are written in different ways: index 1 here becomes a style name and a path, the
        // sector's index 2 becomes "3", the user's state 0 becomes "1", and the client's state 31
        // stays "31".
        p->ComboBox0->setCurrentIndex(1);
        p->ComboBox2a->setCurrentIndex(2);
        p->ComboBox2->setCurrentIndex(0);
        p->ComboBox4->setCurrentIndex(31);
        p->DateEdit2->setValue(QDate(2023, 12, 31));
        p->SpinEdit4->setValue(7);
        p->Edit1->setText("Facultad de Odontología");
        p->BitBtn10Click();
        // Kept before applying, since the reload reads the value back from the file. The click
        // above flipped whatever the installation had, so the expected letter is not written out
        // here.
        const QString mayuscula = p->Mayuscula;
        p.apply();
        QCOMPARE(ini("Usuario", "cambiar_pass"), QString("N"));
        QCOMPARE(ini("Equipo", "apagar"), QString("N"));
        QCOMPARE(ini("Sistema", "skinname"), QString("KadmoBlack"));
        QCOMPARE(ini("Ambiente", "skin"), QString("C:\\KADMO\\Ini\\skinblack.dll"));
        QCOMPARE(ini("Cliente", "sector"), QString("3"));
        QCOMPARE(ini("Usuario", "estado"), QString("1"));
        QCOMPARE(ini("Cliente", "estado"), QString("31"));
        QCOMPARE(ini("Expedientes", "fbusqueda"), QString("31/12/2023"));
        QCOMPARE(ini("Impresiones", "duplicado"), QString("7"));
        QCOMPARE(ini("Cliente", "nombre"), QString("Facultad de Odontología"));
        QCOMPARE(ini("Cliente", "maysucula"), mayuscula);
        // Reloaded from the file: the boxes stay as written.
        QVERIFY(!p->CheckBox3->isChecked());
        QVERIFY(!p->CheckBox14->isChecked());
        // A successful apply also closes the dialog as accepted; the failing save further down
        // must not.
        QCOMPARE(p->result(), int(QDialog::Accepted));
    }

    // The notice after "&Aplicar Cambios" is read over the page the user applied from.
    void applyStaysOnItsPage()
    {
        Panel p;
        // A fresh panel opens on TabSheet1, so a reload that went back to the starting page would
        // show up here.
        p->PageControl1->setCurrentWidget(p->TabSheet4);
        p.apply();
        QCOMPARE(p->PageControl1->currentWidget(), static_cast<QWidget*>(p->TabSheet4));
    }

    void theEngineIsShownButNeverWritten()
    {
        Panel p;
        QVERIFY(!p->ComboBox3->isEnabled());
        // A disabled list can still be changed from code, which is how the test makes the control
        // differ from the file. Applying leaves the file's engine alone and the reload brings the
        // list back to index 0.
        p->ComboBox3->setCurrentIndex(1);
        QCOMPARE(p->engine(), QString("Informix"));
        p.apply();
        QCOMPARE(ini("SQL", "cliente"), QString("Firebird"));
        QCOMPARE(p->ComboBox3->currentIndex(), 0);
        QCOMPARE(p->engine(), QString("Firebird"));
    }

    // `hora` is what the editor shows ("12:30:00 P. M."), and the parts are on the
    // twenty-four-hour clock.
    void aShutdownTimeIsSplitOnTheTwentyFourHourClock_data()
    {
        // The two half-past-twelve rows are the edge of the 12-hour clock: 12:30 keeps hour 12,
        // while 0:30 is shown as 12:30 but split as hour 0. The parts have no leading zero, so
        // 23:05:09 gives "23" and "5".
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("m");
        QTest::addColumn<QString>("hora");
        QTest::newRow("12:30 after noon") << QTime(12, 30) << "12"
                                          << "30" << enElEditor("12:30:00 P. M.");
        QTest::newRow("12:30 before noon") << QTime(0, 30) << "0"
                                           << "30" << enElEditor("12:30:00 A. M.");
        QTest::newRow("evening") << QTime(23, 5, 9) << "23"
                                 << "5" << enElEditor("11:05:09 P. M.");
    }
    void aShutdownTimeIsSplitOnTheTwentyFourHourClock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, h);
        QFETCH(QString, m);
        QFETCH(QString, hora);
        Panel p;
        p->TimeEdit1->setTime(time);
        QCOMPARE(p->TimeEdit1->text(), hora);
        p.apply();
        QCOMPARE(ini("Equipo", "hora"), hora);
        QCOMPARE(ini("Equipo", "h"), h);
        QCOMPARE(ini("Equipo", "m"), m);
        // After the reload the editor must hold the same time again, seconds included, so the text
        // written to `hora` has to be readable by the loading code.
        QCOMPARE(p->TimeEdit1->time(), time);
    }

    void aFileThatCannotBeWrittenIsReportedAndNothingCloses()
    {
        Panel p;
        const QString file = kadmo::Paths::settingsFile();
        // The file has to go first, since a folder cannot be made under a name already taken. With
        // the folder there, opening the path for writing fails.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file goes
        Messages::Script boxes;
        p->BitBtn1Click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text, QString("No se pudo guardar la configuración en el archivo de este equipo; "
                                            "revise el archivo y vuelva a aplicar los cambios."));
        QVERIFY(!boxes.last().details.isEmpty());
        QVERIFY(p->result() != QDialog::Accepted);
        // The folder has to be gone before the next test, when init writes the settings file at
        // this same path.
        QVERIFY(QDir().rmdir(file));
    }

    // ---------------------------------------------------------------- live settings

    void closedWithoutApplyingTheChangesAreLiveButNotWritten()
    {
        Panel p;
        QCOMPARE(&liveSettings(), static_cast<LiveSettings*>(p.p.get()));
        // Taken before any control is touched; closing with BitBtn2 must leave exactly these
        // bytes.
        const QByteArray before = fileBytes();
        QVERIFY(liveSettings().flag("Equipo", "estadisticas"));
        p->CheckBox20->setChecked(false);
        p->CheckBox15->setChecked(true);
        p->Edit1->setText("Otra Clínica");
        p->SpinEdit1->setValue(12);
        p->DateEdit2->setValue(QDate(2024, 2, 1));
        p->ComboBox2a->setCurrentIndex(1);
        p->BitBtn2Click();
        QCOMPARE(p->result(), int(QDialog::Rejected));
        QCOMPARE(fileBytes(), before);
        // The dialog is closed but its object still exists, so the live settings go on answering
        // from the controls, not from the file.
        QVERIFY(!liveSettings().flag("Equipo", "estadisticas"));
        QVERIFY(liveSettings().flag("Contabilidad", "gubernamental"));
        QCOMPARE(liveSettings().text("Cliente", "nombre"), QString("Otra Clínica"));
        QCOMPARE(liveSettings().number("Admisiones", "dias", -1), 12);
        QCOMPARE(liveSettings().date("Expedientes", "fbusqueda"), QDate(2024, 2, 1));
        // This is the list index, not the stored number: item 1 is the sector the file would hold
        // as "2".
        QCOMPARE(liveSettings().sector(), 1);
        QCOMPARE(liveSettings().engine(), QString("Firebird"));
        QCOMPARE(liveSettings().receiptCount(), 2);
        // Keys the panel does not hold come from the file.
        QCOMPARE(liveSettings().text("Alert", "version"), ini("Alert", "version"));
        // Only the panel is destroyed here; the rest of the fixture stays, and its destructor
        // finds nothing left to reset.
        p.p.reset();
        QCOMPARE(installedLiveSettings(), nullptr);
    }

    void anotherWriterIsNotUndoneByApply()
    {
        Panel p;
        // Starts out empty, so a user found here later can only have come through the write below.
        QCOMPARE(p->Edit4->text(), QString());
        // The login dialog remembers another user, the first-run wizard writes the city.
        liveSettings().write("Usuario", "user", "cajero");
        liveSettings().write("Usuario", "ciudad", "PZL");
        liveSettings().write("Usuario", "estado", "5");
        // A live write goes to the file and also into the control that edits the key: state "5"
        // selects index 4. Without the second part, apply would save the control's old value over
        // what the other writer had stored.
        QCOMPARE(ini("Usuario", "user"), QString("cajero"));
        QCOMPARE(p->Edit4->text(), QString("cajero"));
        QCOMPARE(p->ComboBox2->currentIndex(), 4);
        p.apply();
        QCOMPARE(ini("Usuario", "user"), QString("cajero"));
        QCOMPARE(ini("Usuario", "ciudad"), QString("PZL"));
        QCOMPARE(ini("Usuario", "estado"), QString("5"));
        // A key the panel does not edit is only written.
        liveSettings().write("Alert", "version", "9.9.9");
        QCOMPARE(ini("Alert", "version"), QString("9.9.9"));
        // A sector written elsewhere also renames the institution.
        liveSettings().write("Cliente", "sector", "3");
        QCOMPARE(p.login.Institucion.text(), QString("otro Hospital"));
    }

    // ---------------------------------------------------------------- sector

    void theSectorNamesAndShows_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("institucion");
        QTest::addColumn<QString>("label1");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("logoTab");
        QTest::addColumn<bool>("sixShown");
        QTest::newRow("1 Empresarial") << "1" << 0 << "otra Clinica"
                                       << "Nombre Empresa"
                                       << "Nombre Cliente"
                                       << "Logo Empresa" << false;
        QTest::newRow("2 Educativo") << "2" << 1 << "otra Facultad"
                                     << "Nombre Institución"
                                     << "Nombre Facultad"
                                     << "Logo Facultad" << true;
        QTest::newRow("3 Institucional") << "3" << 2 << "otro Hospital"
                                         << "Nombre Institución"
                                         << "Nombre Hospital"
                                         << "Logo Hospital" << true;
        // With no sector the list has no selection, the neutral captions are used and the login
        // keeps the institution it had.
        QTest::newRow("missing") << "" << -1 << "previa"
                                 << "Nombre del Cliente"
                                 << "Facultad o Clinica"
                                 << "Logo Facultad" << true;
        // A number outside 1 to 3 is treated like a missing one instead of selecting the nearest
        // item.
        QTest::newRow("4") << "4" << -1 << "previa"
                           << "Nombre del Cliente"
                           << "Facultad o Clinica"
                           << "Logo Facultad" << true;
    }
    void theSectorNamesAndShows()
    {
        QFETCH(QString, sector);
        QFETCH(int, item);
        QFETCH(QString, institucion);
        QFETCH(QString, label1);
        QFETCH(QString, label2);
        QFETCH(QString, logoTab);
        QFETCH(bool, sixShown);
        if (sector.isEmpty())
            IniFile(kadmo::Paths::settingsFile()).deleteKey("Cliente", "sector");
        else
            setIni("Cliente", "sector", sector);
        // The Panel helper is not used because the login needs its earlier institution before the
        // panel is built; "previa" shows whether the panel left it alone.
        LoginContext login;
        login.Acceso = "AM";
        login.Institucion = "previa";
        kadmo::test::Modulos m;
        DMLocal = m.local.get();
        DMConexion = m.conexion.get();
        DMOdonto = m.odonto.get();
        // No activation follows, so the names and the hidden controls checked below are the
        // constructor's work.
        TFRMControlPanel p(nullptr, &login);
        QCOMPARE(p.ComboBox2a->currentIndex(), item);
        QCOMPARE(login.Institucion.text(), institucion);
        QCOMPARE(p.LabelEdit1->text(), label1);
        QCOMPARE(p.LabelEdit2->text(), label2);
        QCOMPARE(p.PageControl2->tabText(1), logoTab);
        // isHidden is asked because the panel is never shown: isVisible would be false for all
        // six, whatever the sector.
        for (QWidget* w : QList<QWidget*>{p.CheckBox4, p.CheckBox4a, p.CheckBox8a, p.CheckBox8b, p.PanelPrestamo,
                                          p.GroupConsultaExp})
            QCOMPARE(!w->isHidden(), sixShown);
        DMLocal = nullptr;
        DMConexion = nullptr;
        DMOdonto = nullptr;
    }

    void choosingAnotherSectorSwitchesAtOnce()
    {
        setIni("Cliente", "sector", "2");
        Panel p;
        QCOMPARE(p->CheckBox4->text(), QString("Registrar Alumno Canalizado"));
        // Changing the index is enough to rename the institution and the captions; nothing is
        // applied in this test.
        p->ComboBox2a->setCurrentIndex(2);
        QCOMPARE(p.login.Institucion.text(), QString("otro Hospital"));
        QCOMPARE(p->CheckBox4->text(), QString("Registrar Asistente Canalizado"));
        QCOMPARE(p->LabelSpinEdit2->text(), QString("Expedientes por Asistente"));
        // The first sector hides controls the others use, so the test goes on to item 1 to see
        // that they come back with the right caption.
        p->ComboBox2a->setCurrentIndex(0);
        QCOMPARE(p.login.Institucion.text(), QString("otra Clinica"));
        QVERIFY(p->CheckBox4->isHidden());
        QVERIFY(p->GroupConsultaExp->isHidden());
        p->ComboBox2a->setCurrentIndex(1);
        QVERIFY(!p->CheckBox4->isHidden());
        QCOMPARE(p->CheckBox4->text(), QString("Registrar Alumno Canalizado"));
        QCOMPARE(p.login.Institucion.text(), QString("otra Facultad"));
    }

    // ---------------------------------------------------------------- access

    void aCashierSeesNoConfigurationAndCannotChangeLoansOrSector()
    {
        Panel p{"CA"};
        const int configuraciones = p->PageControl1->indexOf(p->TabSheet5);
        QVERIFY(!p->PageControl1->isTabVisible(configuraciones));
        QVERIFY(!p->CheckBox9->isEnabled());
        QVERIFY(!p->SpinEdit2->isEnabled());
        QVERIFY(!p->BitBtn3->isEnabled());
        QVERIFY(!p->ComboBox2a->isEnabled());
        QVERIFY(p->Edit2->isEnabled() && p->CheckBox16->isEnabled());
        p->Edit2->setText("Facultad de Estomatología");
        p->CheckBox16->setChecked(true);
        // The cashier may still apply, and the fields left enabled must reach the file.
        p.apply();
        QCOMPARE(ini("Cliente", "facultad"), QString("Facultad de Estomatología"));
        QCOMPARE(ini("Contabilidad", "polizas"), QString("S"));
        // The universal counter stays the administrator's.
        p->BitBtn8Click();
        // The panel opens for a cashier too, but what it holds is disabled.
        QVERIFY(!p->FlowPanel2->isHidden());
        QVERIFY(!p->PanelUniversal->isEnabled());
    }

    void anAdministratorSeesEverything()
    {
        Panel p;
        QVERIFY(p->PageControl1->isTabVisible(p->PageControl1->indexOf(p->TabSheet5)));
        QVERIFY(p->CheckBox9->isEnabled() && p->SpinEdit2->isEnabled() && p->BitBtn3->isEnabled());
        QVERIFY(p->ComboBox2a->isEnabled());
        p->BitBtn8Click();
        QVERIFY(p->PanelUniversal->isEnabled());
        // The same button closes what it opened.
        p->BitBtn8Click();
        QVERIFY(p->FlowPanel2->isHidden());
        // Activation hides the panels opened before.
        p->BitBtn3Click();
        p->BitBtn9Click();
        QVERIFY(!p->FlowPanel1->isHidden() && !p->FlowPanel3->isHidden());
        // A second activation stands for the panel being opened again, and must close the side
        // panels left open.
        p->FormActivate();
        QVERIFY(p->FlowPanel1->isHidden() && p->FlowPanel2->isHidden() && p->FlowPanel3->isHidden());
    }

    // ---------------------------------------------------------------- small handlers

    void theBoxesLeadTheirDependents()
    {
        Panel p;
        p->CheckBox8->setChecked(true);
        // The dependent box is ticked first, so that unticking its leader can be seen to clear it
        // as well as lock it.
        p->CheckBox8a->setChecked(true);
        QVERIFY(p->CheckBox8a->isEnabled());
        p->CheckBox8->setChecked(false);
        QVERIFY(!p->CheckBox8a->isChecked() && !p->CheckBox8a->isEnabled());

        p->CheckBox9->setChecked(true);
        p->SpinEdit2->setValue(5);
        QVERIFY(!p->SpinEdit2->isReadOnly());
        // Turning loans off also sets the number to 0, so the 5 entered above does not linger
        // behind a locked editor.
        p->CheckBox9->setChecked(false);
        QCOMPARE(p->SpinEdit2->value(), 0);
        QVERIFY(!p->SpinEdit2->isEnabled());

        // This box works the other way round: ticking it locks the number of copies, and unticking
        // it frees it.
        p->CheckBox11->setChecked(true);
        QVERIFY(!p->SpinEdit4->isEnabled() && !p->LabelDuplicado->isEnabled());
        p->CheckBox11->setChecked(false);
        QVERIFY(p->SpinEdit4->isEnabled());

        p->CheckBox15->setChecked(true);
        QVERIFY(!p->BitBtn9->isHidden());
        p->BitBtn9Click();
        QVERIFY(!p->FlowPanel3->isHidden());
        // Hiding only the button would leave its open panel with no button to close it, so both
        // have to disappear.
        p->CheckBox15->setChecked(false);
        QVERIFY(p->BitBtn9->isHidden() && p->FlowPanel3->isHidden());

        const QString before = p->Mayuscula;
        p->BitBtn10Click();
        QVERIFY(p->Mayuscula.text() != before);
        // The tip names what the next click will do, not the present state: with "S" in force it
        // offers to turn capitals off.
        QCOMPARE(p->BitBtn10->toolTip(), p->Mayuscula == "S" ? QString("Desactivar Titulos en Mayusculas")
                                                             : QString("Activar Titulos en Mayusculas"));
        QCOMPARE(liveSettings().flag("Cliente", "maysucula"), p->Mayuscula == "S");

        p->BitBtn3Click();
        QVERIFY(!p->FlowPanel1->isHidden());
        p->BitBtn7Click();
        QVERIFY(p->FlowPanel1->isHidden());
    }

    void logosKeepTheirPathsAsData()
    {
        // No first logo, a second one: the second stays through an apply.
        setIni("Cliente", "img_empresa", "");
        setIni("Cliente", "img_empresa1", "C:\\KADMO\\Images\\facultad.png");
        {
            Panel p;
            QVERIFY(p->Label23->isHidden());
            QCOMPARE(p->Label32->text(), QString("C:\\KADMO\\Images\\facultad.png"));
            QVERIFY(p->Image2->pixmap().isNull()); // no such picture: shown empty, loading went on
            p.apply();
        }
        QCOMPARE(ini("Cliente", "img_empresa"), QString());
        QCOMPARE(ini("Cliente", "img_empresa1"), QString("C:\\KADMO\\Images\\facultad.png"));

        // A logo chosen with the picture dialog.
        const QString picture = QDir(m_inst->root()).filePath("Images/logo.png");
        QDir().mkpath(QFileInfo(picture).path());
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QString filter;
        // Takes the place of the file dialog: it notes the filter it was given and answers with
        // the picture at once.
        TFRMControlPanel::setFileChooser([&](QWidget*, const QString&, const QString& f) {
            filter = f;
            return picture;
        });
        Panel p;
        p->BitBtn5Click();
        QVERIFY(filter.contains("*.png"));
        QVERIFY(!p->Label23->isHidden() && !p->LabelRuta1->isHidden());
        QCOMPARE(p->Label23->text(), QDir::toNativeSeparators(picture));
        QVERIFY(!p->Image1->pixmap().isNull());
        // The label's caption is not what is written: the path held beside it is.
        p->Label23->setText("otra cosa");
        QCOMPARE(liveSettings().text("Cliente", "img_empresa"), QDir::toNativeSeparators(picture));
        p.apply();
        QCOMPARE(ini("Cliente", "img_empresa"), QDir::toNativeSeparators(picture));
        QVERIFY(!p->Image1->pixmap().isNull());
    }

    void theHelpFileIsChosenIntoItsField()
    {
        // Answers only to the exact help filter; with another filter it returns nothing, the field
        // stays without the path and the comparison fails.
        TFRMControlPanel::setFileChooser([](QWidget*, const QString&, const QString& filter) {
            return filter == QLatin1String("Help (*.chm)") ? QStringLiteral("/ayuda/KADMO.chm") : QString();
        });
        Panel p;
        p->BitBtn4Click();
        QCOMPARE(p->Edit5a->text(), QDir::toNativeSeparators("/ayuda/KADMO.chm"));
        TFRMControlPanel::setFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        p->BitBtn4Click(); // cancelled: nothing changes
        QCOMPARE(p->Edit5a->text(), QDir::toNativeSeparators("/ayuda/KADMO.chm"));
    }

    void pagesChooseTheTableTheMenuActsOn()
    {
        Panel p;
        // The first page has no table of rows, so the menu has nothing to act on.
        QCOMPARE(p->Rows->shownTable(), LocalRowsEditor::Table::None);
        p->PageControl1->setCurrentWidget(p->TabSheet4);
        QCOMPARE(p->Rows->shownTable(), LocalRowsEditor::Table::Recibos);
        p->PageControl1->setCurrentWidget(p->TabSheet5);
        QCOMPARE(p->Rows->shownTable(), LocalRowsEditor::Table::Firebird);
        // The rows keep their portable paths; the page shows where the databases are here.
        kadmo::DatasetModel* m = p->Rows->model(LocalRowsEditor::Table::Firebird);
        // Guards the next line, which reads row 0.
        QVERIFY(m->rowCount() > 0);
        QCOMPARE(m->data(m->index(0, m->columnOfField("RUTA"))).toString(), Installation::clinicDatabase());
        // The databases page has pages of its own, and the inner one decides between the two
        // engines' tables.
        p->PageControl3->setCurrentIndex(1);
        QCOMPARE(p->Rows->shownTable(), LocalRowsEditor::Table::Informix);
        p->PageControl1->setCurrentWidget(p->TabSheet2);
        QCOMPARE(p->Rows->shownTable(), LocalRowsEditor::Table::None);
    }

    void enterMovesToTheNextField()
    {
        Panel p;
        // Keyboard focus needs a window that is really on screen, so the panel is shown and waited
        // for. Focus may arrive later than the call that asks for it, hence the retrying check.
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.p.get()));
        p->Edit1->setFocus();
        QTRY_VERIFY(p->Edit1->hasFocus());
        // In a dialog Enter normally presses the default button, which here could save and close.
        // The checks that follow make sure it only moved the focus: the result is not accepted and
        // the file is as installed.
        QTest::keyClick(p->Edit1, Qt::Key_Return);
        QVERIFY(!p->Edit1->hasFocus());
        QVERIFY(p->result() != QDialog::Accepted); // no button took the Enter
        QCOMPARE(fileBytes(), m_installed);
        p->hide();
    }

    void applyReloadsTheMainWindowsSettings()
    {
        Messages::Script boxes;
        TFRM000 main;
        // Published before the panel is built, so that applying finds this window and has it take
        // the new settings.
        FRM000 = &main;
        {
            Panel p;
            // Typed into the control and not written to the file, so the main window can show
            // "QTR" only as a result of the apply.
            p->Edit5->setText("QTR");
            p.apply();
            QCOMPARE(QString(main.Ciudad), QString("QTR"));
            QCOMPARE(QString(main.SQL), QString("Firebird"));
        }
        FRM000 = nullptr;
    }
};

KADMO_TEST_MAIN(TestControlPanel)
#include "test_controlpanel.moc"
