/*
 * Drives the user administration window as a clerk would and checks the result three ways: in the
 * widgets, in the two datasets behind them, and in rows read back from the database. One
 * installation, one set of data modules and one main window serve the whole run, while init() and
 * cleanup() give each case its own window. Saved rows therefore outlive the case that wrote them,
 * so cases use their own user names or delete what they add. A Messages::Script on the stack
 * answers and records the message boxes opened while it lives. A user is a pair of rows, one in
 * controlusuarios and one in usuarios_m, and most saving cases check that both are written or
 * neither.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmcontrolusuarios.h"
#include "platform/app/appcontrol.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

using kadmo::DatasetState;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// A row of the clinic database as it is now, column names in capitals, texts trimmed.
QVariantMap fila(const QString& tabla, const QString& usuario)
{
    // The query runs on the connection the window's dataset uses, so it reads within whatever that
    // connection has open instead of through a second attachment.
    QSqlQuery q(DMOdonto->ControlUsuarios->connection()->database());
    // A placeholder can stand for a value but not for a table name, so the table is spliced into
    // the text and has to be a fixed name from the caller; the user name is bound.
    q.prepare(QStringLiteral("select * from %1 where usuario = ?").arg(tabla));
    q.addBindValue(usuario);
    // A query that fails and a user that does not exist both give an empty map, so isEmpty()
    // cannot tell the two apart.
    if (!q.exec() || !q.next())
        return {};
    QVariantMap m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        QVariant v = q.value(i);
        // An SQL NULL is kept as an invalid QVariant under its column name. Its isNull() is true
        // and its toString() is empty, which lets a case tell a right stored as "N" from one never
        // set.
        if (q.isNull(i))
            v = QVariant();
        else if (v.typeId() == QMetaType::QString)
            v = v.toString().trimmed();
        // Map keys are case-sensitive, so the names are put in capitals here and callers must ask
        // for "PASS", not "pass".
        m.insert(r.fieldName(i).toUpper(), v);
    }
    return m;
}

// Runs one statement on the clinic database through the test installation, not through the
// window's datasets; the values fill the ? marks in order. The window does not learn of such a
// change by itself, so a case that adds rows this way calls Refrescar() afterwards.
void sql(const QString& statement, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), statement, values);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data feeds rows to the slot of the same name. The helpers sit under plain private so that they
// are not run as cases.
class TestControlUsuarios : public QObject {
    Q_OBJECT
private slots:
    // Builds the shared parts in the order they depend on each other: database, fault triggers,
    // data modules, main window. cleanupTestCase() takes them down the other way round.
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        const QString clinic = Installation::clinicDatabase();
        // Fault points on both writes, armed per case through the fault table; the triggers
        // exist before any module connects, so every attachment sees them.
        m_inst->failProcedure(clinic, QStringLiteral("NINGUNA"));
        // Both %1 marks take the table name, giving for example the trigger prueba_usuarios_m on
        // usuarios_m. It fires before the insert or update, so a raised fault stops the write
        // itself; deletes do not pass through it.
        for (const char* t : {"usuarios_m", "controlusuarios"})
            sql(QStringLiteral("create trigger prueba_%1 for %1 before insert or update as begin "
                               "execute procedure kadmo_punto_falla('PRUEBA_%1'); end")
                    .arg(QString::fromLatin1(t)));
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        m_main = std::make_unique<TFRM000>();
        m_main->Login.Cd = "LRV";
        // userListReport expects this city in the heading, as "Campus Larvento".
        m_main->Ciudad = "Larvento";
        FRM000 = m_main.get();
    }
    void cleanupTestCase()
    {
        // The global is a plain copy of the pointer m_main owns, so it is cleared before the
        // object goes. The main window then goes before the modules, and the modules before the
        // database they are connected to.
        FRM000 = nullptr;
        m_main.reset();
        m_modulos.reset();
        m_inst.reset();
    }
    void init()
    {
        // Undoes the change made by campusWithoutUsersDisablesDeleteAndPreview, and does so before
        // the window is built, so that case cannot affect the ones after it.
        m_main->Login.Cd = "LRV";
        // The window has no parent, so nothing else deletes it; cleanup() must.
        w = new TFRMControlUsuarios(nullptr);
    }
    // Qt Test calls this after a failed case too, so the window may still be in the middle of an
    // edit here. The last check makes sure that no pointer to the deleted window is left in the
    // global for the next case.
    void cleanup()
    {
        w->close();
        delete w; // the window frees itself on close once it runs in an event loop
        QVERIFY(FRMControlUsuarios == nullptr);
    }

    // The resting state the other cases start from: Ban is false, new (BitBtn1) and delete
    // (BitBtn2) are offered, save (BitBtn3) and cancel (BitBtn4) are not, and the rights cannot be
    // ticked.
    void opensOnTheCampusUsersInBrowseMode()
    {
        QCOMPARE(FRMControlUsuarios, w);
        QVERIFY(!w->Ban);
        // A lower bound is enough, since other cases lean on two users being there from the start,
        // "admin" and "cajero".
        QVERIFY(DMOdonto->ControlUsuarios->recordCount() >= 2);
        QVERIFY(w->BitBtn1->isEnabled());
        QVERIFY(w->BitBtn2->isEnabled());
        QVERIFY(!w->BitBtn3->isEnabled());
        QVERIFY(!w->BitBtn4->isEnabled());
        QVERIFY(m_main->item("A1")->isEnabled());
        QVERIFY(!w->Derechos.value("D1")->isEnabled());
        // The number catches a box gained or lost, and the loop after it names keys that must have
        // no box. Adding a box for a right means changing this number.
        QCOMPARE(w->Derechos.size(), 38);
        for (const char* sinCasilla : {"A3", "E5C", "F3", "I1", "I2", "H2F"})
            QVERIFY(!w->Derechos.contains(sinCasilla));
    }

    // At its designed size, which fits a 1366 x 768 screen's work area, every column of the
    // grid and every rights box is in view without scrolling.
    void theWholeWindowIsInViewAtItsDesignedSize()
    {
        // Scroll ranges and visible regions mean something only once the window is laid out on
        // screen, so it is shown and waited for first.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The limit leaves 196 pixels of width and 138 of height on a 1366 x 768 screen. A failure
        // prints the real size, such as "1200x640".
        QVERIFY2(w->width() <= 1170 && w->height() <= 630,
                 qPrintable(QString("%1x%2").arg(w->width()).arg(w->height())));
        // Lets layout events still in the queue run before the scroll bars are read.
        QCoreApplication::processEvents();
        auto* derechos = qobject_cast<QScrollArea*>(w->PanelDerechos);
        QVERIFY(derechos);
        // A scroll bar whose maximum is 0 has nowhere to go, which means the content fits its
        // viewport.
        QCOMPARE(derechos->verticalScrollBar()->maximum(), 0);
        QCOMPARE(derechos->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(w->DBGrid1->horizontalScrollBar()->maximum(), 0);
        // isVisible() would also be true for a box scrolled out of sight, whereas its
        // visibleRegion() is empty when a parent clips it away. as_const keeps the loop from
        // detaching the shared container.
        for (QCheckBox* b : std::as_const(w->Derechos))
            QVERIFY2(!b->visibleRegion().isEmpty(), qPrintable(b->text()));
    }

    // The arrows on the row of buttons follow it as it stands, left to right; up and down do
    // not step along it, so a key pressed out of habit on "Insertar" does not land on
    // "Borrar", one Enter away from its question.
    void theArrowsFollowTheRowOfButtons_data()
    {
        // "from" and "to" are object names of buttons. The two vertical rows name the same button
        // twice: the focus has to stay where it was.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("↓ en Insertar") << "BitBtn1" << int(Qt::Key_Down) << "BitBtn1";
        QTest::newRow("↑ en Borrar") << "BitBtn2" << int(Qt::Key_Up) << "BitBtn2";
        QTest::newRow("→ en Insertar") << "BitBtn1" << int(Qt::Key_Right) << "BitBtn2";
        QTest::newRow("← en Borrar") << "BitBtn2" << int(Qt::Key_Left) << "BitBtn1";
    }
    void theArrowsFollowTheRowOfButtons()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        w->show();
        // QApplication::focusWidget() is null while none of the program's windows is active, so
        // being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* inicio = w->findChild<QPushButton*>(from);
        QVERIFY(inicio);
        inicio->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), inicio);
        // If an arrow set off a button, its question would be recorded here and the count at the
        // end would no longer be 0.
        Messages::Script script;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The names are compared, with an empty text for no focus at all, so a failure shows where
        // the focus went.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), to);
        QCOMPARE(script.count(), 0);
    }

    // With an empty list there is nothing to delete or preview, but adding must stay possible or
    // the campus could never get its first user.
    void campusWithoutUsersDisablesDeleteAndPreview()
    {
        m_main->Login.Cd = "QTR";
        // The window was filled for the earlier campus in init(), so the list has to be read again
        // after the change.
        w->Refrescar();
        QVERIFY(DMOdonto->ControlUsuarios->isEmpty());
        QVERIFY(!w->BitBtn2->isEnabled());
        QVERIFY(!m_main->item("A1")->isEnabled());
        QVERIFY(w->BitBtn1->isEnabled());
    }

    // The hash is present in the dataset but must not come out of the model, neither for painting
    // (DisplayRole) nor for filling an editor (EditRole).
    void storedPasswordIsNeverShown()
    {
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "admin"));
        // Record numbers start at 1 and model rows at 0, so record 3 is row 2.
        const QModelIndex pass = w->Modelo->index(DMOdonto->ControlUsuarios->recNo() - 1, w->columna("PASS"));
        // Proves there is a hash to hide; with an empty field the two comparisons below would pass
        // without showing anything.
        QVERIFY(DMOdonto->ControlUsuarios->fieldByName("PASS").asString().startsWith("$argon2id$"));
        QCOMPARE(w->Modelo->data(pass, Qt::DisplayRole).toString(), QString());
        QCOMPARE(w->Modelo->data(pass, Qt::EditRole).toString(), QString());
    }

    // A name is refused when an existing one begins with it. With "admin" stored, "adm" is
    // refused, while "admin2" is accepted because no stored name starts with those six characters.
    void probe_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("taken name") << "admin" << false;
        QTest::newRow("beginning of a taken name") << "adm" << false;
        QTest::newRow("taken name as its beginning") << "admin2" << true;
        QTest::newRow("free name") << "nueva" << true;
        QTest::newRow("empty name") << "" << false;
    }
    // Takes a new row through the name check and out again by cancelling. A refusal and an
    // acceptance both leave the user row in insert; what differs is the save button, the name
    // field and whether the rights row has been opened.
    void probe()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        w->BitBtn1Click();
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        // The campus is filled in when the row is opened, before anything is typed.
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("ORIGEN").asString(), QString("LRV"));
        QVERIFY(!w->BitBtn3->isEnabled());
        const int row = w->Modelo->currentRow();
        // The name goes in as capitals and is expected back in small letters: "ADMIN2" must end up
        // as "admin2" in both datasets.
        QVERIFY(w->Modelo->setData(w->Modelo->index(row, w->columna("USUARIO")), typed.toUpper()));

        Messages::Script script;
        QCOMPARE(w->AceptarUsuario(), accepted);
        QCOMPARE(w->BitBtn3->isEnabled(), accepted);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        if (accepted) {
            QCOMPARE(script.count(), 0);
            QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), typed);
            // Accepting the name opens a second insert, on the rights row, with the same key and
            // the rights set to "N" instead of left NULL.
            QCOMPARE(DMOdonto->Usuarios_Mant->state(), DatasetState::Insert);
            QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("USUARIO").asString(), typed);
            QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("D1").asString(), QString("N"));
            // the accepted name is the key of both rows: it can no longer be edited
            QVERIFY(!(w->Modelo->flags(w->Modelo->index(row, w->columna("USUARIO"))) & Qt::ItemIsEditable));
        } else {
            // An empty name also brings one message, but with a text of its own, so the wording is
            // compared for the other refusals only.
            QCOMPARE(script.count(), 1);
            if (!typed.isEmpty())
                QCOMPARE(script.last().text, QString("El usuario ya existe vuelva a intentar"));
            QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString());
        }
        w->BitBtn4Click();
        QVERIFY(!w->Ban);
        // Cancelling must leave no trace of what was typed; "admin" is excepted because that user
        // was there before the case began.
        QVERIFY(fila("controlusuarios", typed).isEmpty() || typed == "admin");
    }

    // Sends Enter to the grid itself with no cell editor open; the name is put in through the
    // model. A refusal keeps the cell on the name and empties it, and an acceptance moves one
    // column on.
    void enterInTheUserColumnRunsTheProbe()
    {
        w->BitBtn1Click();
        const int row = w->Modelo->currentRow();
        const int usuario = w->columna("USUARIO");
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario);
        QVERIFY(w->Modelo->setData(w->Modelo->index(row, usuario), "cajero"));
        {
            // The script ends with its block, so the next key press is counted from zero.
            Messages::Script script;
            QTest::keyClick(w->DBGrid1, Qt::Key_Return);
            QCOMPARE(script.texts(), QStringList{"El usuario ya existe vuelva a intentar"});
        }
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario);
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString());
        QVERIFY(w->Modelo->setData(w->Modelo->index(row, usuario), "zeta"));
        {
            Messages::Script script;
            QTest::keyClick(w->DBGrid1, Qt::Key_Return);
            QCOMPARE(script.count(), 0);
        }
        QVERIFY(w->BitBtn3->isEnabled());
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario + 1);
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("USUARIO").asString(), QString("zeta"));
        // Tab goes on to the next cell as Enter does, Shift+Tab back.
        QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario + 2);
        QTest::keyClick(w->DBGrid1, Qt::Key_Backtab);
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario + 1);
        QVERIFY(w->Ban);
        // The accepted name lived only in the two open inserts, so cancelling must leave the table
        // without "zeta".
        w->BitBtn4Click();
        QVERIFY(fila("controlusuarios", "zeta").isEmpty());
    }

    // Typed into the cell's own editor and left with Tab, as at the desk.
    void tabInTheNameColumnRunsTheCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken name") << "cajero"
                                    << "El usuario ya existe vuelva a intentar";
        QTest::newRow("beginning of a taken name") << "caj"
                                                   << "El usuario ya existe vuelva a intentar";
        QTest::newRow("free name") << "tabulado"
                                   << "";
    }
    // Unlike the case before it, the text here is still inside an open editor when the key
    // arrives. Tab therefore has to hand the text over first and run the check on it afterwards,
    // or the check would see an empty name.
    void tabInTheNameColumnRunsTheCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->BitBtn1Click();
        const int usuario = w->columna("USUARIO");
        QLineEdit* editor = abrirEditor(usuario);
        QVERIFY(editor);
        QTest::keyClicks(editor, typed);
        {
            Messages::Script script;
            QTest::keyClick(editor, Qt::Key_Tab);
            // An empty message in the data stands for no message at all, so it becomes an empty
            // list and not a list holding one empty text.
            QCOMPARE(script.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        }
        const bool aceptado = message.isEmpty();
        QCOMPARE(w->BitBtn3->isEnabled(), aceptado);
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), aceptado ? typed : QString());
        // The step to the next column depends on the check: after a refusal the cell must stay put
        // so the name can be typed again.
        QCOMPARE(w->DBGrid1->currentIndex().column(), aceptado ? usuario + 1 : usuario);
        if (aceptado) {
            QCOMPARE(DMOdonto->Usuarios_Mant->state(), DatasetState::Insert);
            QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("USUARIO").asString(), typed);
            // Past the name, Tab goes on as Enter does.
            QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
            QCOMPARE(w->DBGrid1->currentIndex().column(), usuario + 2);
        }
        QVERIFY(w->Ban);
        w->BitBtn4Click();
        QVERIFY(fila("controlusuarios", "tabulado").isEmpty());
    }

    // Follows one long name from the editor to the warning and back into the editor, then shortens
    // it to exactly the eight characters allowed, the longest name that must pass.
    void aNameLongerThanItsColumnIsRefusedNotCut()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->BitBtn1Click();
        const int usuario = w->columna("USUARIO");
        QLineEdit* editor = abrirEditor(usuario);
        QVERIFY(editor);
        QTest::keyClicks(editor, "pruebausuario");
        // The editor takes the full 13 characters. Were it to stop at eight, the user would be
        // saved as "pruebaus" without anyone noticing.
        QCOMPARE(editor->text(), QString("pruebausuario"));
        {
            Messages::Script script;
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor hands its value over on the next turn of the loop.
            QTRY_COMPARE(script.count(), 1);
            QCOMPARE(script.last().kind, Messages::Kind::Warning);
            QCOMPARE(script.last().text, QString("El nombre de usuario «pruebausuario» tiene 13 caracteres y se "
                                                 "admiten 8 como máximo; escriba uno más corto."));
        }
        QVERIFY(!w->BitBtn3->isEnabled());
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString());
        // "pruebaus" is the first eight characters of what was typed, the row a silent cut would
        // have produced.
        QVERIFY(fila("controlusuarios", "pruebaus").isEmpty());
        // What was typed is back in the cell, to be shortened; a short one goes through.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(w->DBGrid1->currentIndex())));
        // Return ended the first editor, so the old pointer must not be used again; the one now
        // open in the cell is fetched from the grid.
        editor = qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(w->DBGrid1->currentIndex()));
        QCOMPARE(w->DBGrid1->currentIndex().column(), usuario);
        QCOMPARE(editor->text(), QString("pruebausuario"));
        editor->setText("pruebaus");
        {
            Messages::Script script;
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(w->BitBtn3->isEnabled());
            QCOMPARE(script.count(), 0);
        }
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString("pruebaus"));
        w->BitBtn4Click();
    }

    // Begins on "admin", whose boxes are ticked, because ticks left over from the previous user
    // would not show if the case began on an empty panel.
    void aNewRowStartsWithNoRightsTicked()
    {
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "admin"));
        // locate() moves the dataset without a mouse click, so the click handler is called by hand
        // to bring the rights of that user to the panel.
        w->DBGrid1CellClick();
        QVERIFY(w->Derechos.value("B1")->isChecked());
        QVERIFY(w->Derechos.value("E1")->isChecked());
        w->BitBtn1Click();
        for (auto it = w->Derechos.cbegin(); it != w->Derechos.cend(); ++it) {
            QVERIFY2(!it.value()->isChecked(), qPrintable(it.key()));
            // Nothing can be ticked for a user that has no name yet.
            QVERIFY2(!it.value()->isEnabled(), qPrintable(it.key()));
        }
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("USUARIO")), "limpio"));
        {
            Messages::Script script;
            QVERIFY(w->AceptarUsuario());
        }
        for (auto it = w->Derechos.cbegin(); it != w->Derechos.cend(); ++it) {
            QVERIFY2(!it.value()->isChecked(), qPrintable(it.key()));
            QVERIFY2(it.value()->isEnabled(), qPrintable(it.key()));
        }
        // Ticking a box writes "S" to the rights row at once, before any save, and must not touch
        // the neighbouring rights.
        w->Derechos.value("E6")->setChecked(true);
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("E6").asString(), QString("S"));
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("E1").asString(), QString("N"));
        w->BitBtn4Click();
        QVERIFY(fila("usuarios_m", "limpio").isEmpty());
    }

    // A user the login would refuse is not saved; what was typed stays for the missing part.
    void aUserWithoutWhatTheLoginNeedsIsNotSaved_data()
    {
        // "vacios" lists the columns to empty and "falta" the text expected for them: commas
        // between the names and "y" before the last, as in "Caja, Centro, Turno y Acceso".
        QTest::addColumn<QStringList>("vacios");
        QTest::addColumn<QString>("falta");
        QTest::newRow("box") << QStringList{"NUM_CAJA"} << "Caja";
        QTest::newRow("centre") << QStringList{"CENTRO"} << "Centro";
        QTest::newRow("shift") << QStringList{"TURNO"} << "Turno";
        QTest::newRow("access level") << QStringList{"ACCESO"} << "Acceso";
        QTest::newRow("box and level") << QStringList{"NUM_CAJA", "ACCESO"} << "Caja y Acceso";
        QTest::newRow("all four") << QStringList{"NUM_CAJA", "CENTRO", "TURNO", "ACCESO"}
                                  << "Caja, Centro, Turno y Acceso";
    }
    // Empties some of the required fields of an otherwise complete user, expects the save to be
    // refused with nothing written, then fills them in and saves the same edit. That second save
    // shows the refusal did not damage what was open.
    void aUserWithoutWhatTheLoginNeedsIsNotSaved()
    {
        QFETCH(QStringList, vacios);
        QFETCH(QString, falta);
        nuevoUsuario("incompl", "clave", {"E1"});
        // The helper has filled every required field, so the ones emptied here are the only ones
        // missing and the message must name exactly these.
        for (const QString& c : vacios)
            DMOdonto->ControlUsuarios->fieldByName(c).clear();
        {
            Messages::Script script{true};
            w->BitBtn3Click();
            // The two messages are the question whether the data is correct, answered yes by the
            // script, and then the warning: the check comes after the confirmation.
            QCOMPARE(script.count(), 2);
            QCOMPARE(script.last().kind, Messages::Kind::Warning);
            QCOMPARE(script.last().text, QString("Falta capturar %1 del usuario; sin esos datos no podría ingresar al "
                                                 "sistema. No se guardó nada.")
                                             .arg(falta));
        }
        QVERIFY(fila("controlusuarios", "incompl").isEmpty());
        QVERIFY(fila("usuarios_m", "incompl").isEmpty());
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("NOMBRE").asString(), QString("ANA LOPEZ"));
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("E1").asString(), QString("S"));
        // Filled in, the same edit saves.
        DMOdonto->ControlUsuarios->fieldByName("NUM_CAJA").setAsString("1");
        // The four fields are written whichever were emptied; for those that still had a value
        // this changes nothing.
        DMOdonto->ControlUsuarios->fieldByName("CENTRO").setAsString("CA");
        DMOdonto->ControlUsuarios->fieldByName("TURNO").setAsString("MA");
        DMOdonto->ControlUsuarios->fieldByName("ACCESO").setAsString("CA");
        {
            Messages::Script script{true};
            w->BitBtn3Click();
            QCOMPARE(script.count(), 1);
        }
        QVERIFY(!w->Ban);
        QCOMPARE(fila("controlusuarios", "incompl").value("NUM_CAJA").toString(), QString("1"));
        QCOMPARE(fila("usuarios_m", "incompl").value("E1").toString(), QString("S"));
        // Each data row uses the name "incompl" again, and the name check would refuse it as taken
        // if the saved rows stayed.
        sql("delete from usuarios_m where usuario = 'incompl'");
        sql("delete from controlusuarios where usuario = 'incompl'");
    }

    // "caj" begins "cajero" and counts as taken. "cajeros" is longer than the stored name and
    // "ajero" matches only inside it, so neither does.
    void probeFindsBeginningsOnly()
    {
        QVERIFY(usuarios::nombreOcupado(*DMOdonto->Qry000, "caj"));
        QVERIFY(!usuarios::nombreOcupado(*DMOdonto->Qry000, "cajeros"));
        QVERIFY(!usuarios::nombreOcupado(*DMOdonto->Qry000, "ajero"));
        // the typed text is a value, never SQL
        QVERIFY(!usuarios::nombreOcupado(*DMOdonto->Qry000, "x' or '1'='1"));
    }

    // Follows a complete new user into both tables. The access level, campus and centre are kept
    // in the user row and repeated in the rights row, so both copies are compared.
    void saveNewUserWithRights()
    {
        nuevoUsuario("ana", "Secreta1", {"D1", "E1", "H2A"});
        Messages::Script script{true};
        w->BitBtn3Click();
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().text, QString("¿La Información es Correcta?"));
        QVERIFY(!w->Ban);

        const QVariantMap u = fila("controlusuarios", "ana");
        QVERIFY(!u.isEmpty());
        QVERIFY(kadmo::verifyPassword(u.value("PASS").toString(), "secreta1")); // typed passwords are small letters
        QVERIFY(!kadmo::verifyPassword(u.value("PASS").toString(), "otra"));
        QCOMPARE(u.value("NOMBRE").toString(), QString("ANA LOPEZ"));
        QCOMPARE(u.value("ACCESO").toString(), QString("CA"));
        QCOMPARE(u.value("ORIGEN").toString(), QString("LRV"));

        const QVariantMap d = fila("usuarios_m", "ana");
        QVERIFY(!d.isEmpty());
        QCOMPARE(d.value("USUARIO").toString(), QString("ana"));
        QCOMPARE(d.value("ACCESO").toString(), QString("CA"));
        QCOMPARE(d.value("ORIGEN").toString(), QString("LRV"));
        QCOMPARE(d.value("CENTRO").toString(), u.value("CENTRO").toString());
        // The rights columns fall into three groups: the ticked ones hold "S", B12A, E3 and J3
        // stay NULL, and the rest hold "N". A new column that is to stay NULL has to be added to
        // the second group.
        for (const QString& c : usuarios::columnasDeDerechos(*DMOdonto->Usuarios_Mant)) {
            const QVariant v = d.value(c);
            if (c == "D1" || c == "E1" || c == "H2A")
                QCOMPARE(v.toString(), QString("S"));
            else if (c == "B12A" || c == "E3" || c == "J3")
                QVERIFY2(v.isNull(), qPrintable(c));
            else
                QVERIFY2(v.toString() == "N", qPrintable(c));
        }
        // back on the saved user, its rights on the panel
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString("ana"));
        // After the save the panel must show the rights of the saved user: "E1" was ticked and
        // "E2" was not.
        QVERIFY(w->Derechos.value("E1")->isChecked());
        QVERIFY(!w->Derechos.value("E2")->isChecked());
    }

    // The empty second argument makes the helper leave the password cell alone. The save must stop
    // with the edit still open, so that the password can be added.
    void newUserNeedsAPassword()
    {
        nuevoUsuario("sinclave", QString(), {});
        Messages::Script script{true};
        w->BitBtn3Click();
        QCOMPARE(script.last().text, QString("Escriba la contraseña del nuevo usuario."));
        QVERIFY(w->Ban);
        QVERIFY(fila("controlusuarios", "sinclave").isEmpty());
        // Closes the edit so that cleanup() finds the window at rest.
        w->BitBtn4Click();
    }

    // Saves a user, edits it with the password cell left empty, then edits it again with a new
    // password. An empty cell means "keep the old one" for an existing user, whereas for a new
    // user it is an error.
    void editKeepsThePassword()
    {
        nuevoUsuario("beto", "clave1", {});
        {
            Messages::Script script{true};
            w->BitBtn3Click();
        }
        const QString hash = fila("controlusuarios", "beto").value("PASS").toString();
        QVERIFY(kadmo::verifyPassword(hash, "clave1"));

        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "beto"));
        // A double click opens the current user for editing. Its name is already settled, so
        // saving is offered at once without the name check.
        w->DBGrid1DblClick();
        QVERIFY(w->Ban);
        QVERIFY(w->BitBtn3->isEnabled());
        const int row = w->Modelo->currentRow();
        const QModelIndex pass = w->Modelo->index(row, w->columna("PASS"));
        QCOMPARE(w->Modelo->data(pass, Qt::EditRole).toString(), QString()); // the box starts empty
        QVERIFY(w->Modelo->setData(w->Modelo->index(row, w->columna("NOMBRECORTO")), "BETO R"));
        // The cell takes the text as a list shows it, and only the code before the dash is stored:
        // "AM - Administrador" becomes "AM".
        QVERIFY(w->Modelo->setData(w->Modelo->index(row, w->columna("ACCESO")), "AM - Administrador"));
        QVERIFY(w->Modelo->setData(pass, "")); // left empty
        w->Derechos.value("C2")->setChecked(true);
        {
            Messages::Script script{true};
            w->BitBtn3Click();
        }
        const QVariantMap u = fila("controlusuarios", "beto");
        // Comparing the hash text is stricter than verifying the password: the same password
        // hashed again with another salt would still verify but would not be equal.
        QCOMPARE(u.value("PASS").toString(), hash);
        QCOMPARE(u.value("NOMBRECORTO").toString(), QString("BETO R"));
        QCOMPARE(u.value("ACCESO").toString(), QString("AM"));
        const QVariantMap d = fila("usuarios_m", "beto");
        QCOMPARE(d.value("ACCESO").toString(), QString("AM")); // the login reads the level here
        QCOMPARE(d.value("C2").toString(), QString("S"));

        // a new password replaces the hash
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "beto"));
        w->DBGrid1DblClick();
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("PASS")), "nueva2"));
        // A password just typed shows as eight asterisks; "nueva2" has six characters, so the mask
        // does not give its length away.
        QCOMPARE(w->Modelo->data(w->Modelo->index(w->Modelo->currentRow(), w->columna("PASS"))).toString(),
                 QString("********"));
        {
            Messages::Script script{true};
            w->BitBtn3Click();
        }
        QVERIFY(kadmo::verifyPassword(fila("controlusuarios", "beto").value("PASS").toString(), "nueva2"));
    }

    // Two ways of giving up an edit. Answering No to the save question drops the edit instead of
    // going back to it, and the down arrow asks first and drops it on Yes; in both the stored
    // value must be the one read at the start.
    void answeringNoOrTheDownArrowAbandonsTheEdit()
    {
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "cajero"));
        const QString antes = fila("controlusuarios", "cajero").value("NOMBRECORTO").toString();
        w->DBGrid1DblClick();
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("NOMBRECORTO")), "OTRO"));
        {
            Messages::Script script{false};
            w->BitBtn3Click();
        }
        QVERIFY(!w->Ban);
        QCOMPARE(fila("controlusuarios", "cajero").value("NOMBRECORTO").toString(), antes);

        // Finds the user again instead of relying on where the abandoned edit left the list.
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "cajero"));
        w->DBGrid1DblClick();
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("NOMBRECORTO")), "OTRO"));
        {
            Messages::Script script{true};
            QTest::keyClick(w->DBGrid1, Qt::Key_Down);
            QCOMPARE(script.texts(), QStringList{usuarios::kConfirmarAbandonar});
        }
        QVERIFY(!w->Ban);
        QCOMPARE(fila("controlusuarios", "cajero").value("NOMBRECORTO").toString(), antes);
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "cajero"));
        // The list in memory must be back to the old value too, not just the table.
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("NOMBRECORTO").asString(), antes);
    }

    // A new user typed into the grid and an arrow pressed by mistake: the window asks, and No
    // keeps the row in edit with everything typed; so does Enter, pressed out of habit.
    void anArrowOnANewUserAsksFirst_data()
    {
        // "conEnter" selects how the question is answered: with an explicit No, or with the Enter
        // key, which takes whatever button is the default.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("conEnter");
        QTest::newRow("down, No") << int(Qt::Key_Down) << false;
        QTest::newRow("up, No") << int(Qt::Key_Up) << false;
        QTest::newRow("down, Enter") << int(Qt::Key_Down) << true;
        QTest::newRow("up, Enter") << int(Qt::Key_Up) << true;
    }
    // The arrow is pressed while the full name is still in an open editor. That text, the accepted
    // user name and the open rights row must all survive the question.
    void anArrowOnANewUserAsksFirst()
    {
        QFETCH(int, key);
        QFETCH(bool, conEnter);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->BitBtn1Click();
        const int usuario = w->columna("USUARIO");
        QLineEdit* editor = abrirEditor(usuario);
        QVERIFY(editor);
        QTest::keyClicks(editor, "flecha");
        {
            Messages::Script script;
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor hands over its value on a later turn of the event loop, so the result is
            // waited for and not checked at once.
            QTRY_VERIFY(w->BitBtn3->isEnabled());
            QCOMPARE(script.count(), 0);
        }
        const int nombre = w->columna("NOMBRE");
        QLineEdit* otro = abrirEditor(nombre);
        QVERIFY(otro);
        QTest::keyClicks(otro, "usuario de la flecha");
        {
            Messages::Script script;
            // pressEnter() does not choose an answer, so this branch proves that No is the default
            // button; answer(false) would pass with either default.
            if (conEnter)
                script.pressEnter();
            else
                script.answer(false);
            QTest::keyClick(otro, Qt::Key(key));
            QCOMPARE(script.texts(), QStringList{usuarios::kConfirmarAbandonar});
            QCOMPARE(script.last().kind, Messages::Kind::Question);
        }
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        // The name may still be only in the cell's editor, since the arrow did not leave the row.
        // It is taken into the dataset before the fields are compared.
        w->DBGrid1->tomarEdicion();
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString("flecha"));
        // The full name was typed in small letters and is expected in capitals, the opposite of
        // the user name.
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("NOMBRE").asString(), QString("USUARIO DE LA FLECHA"));
        QCOMPARE(DMOdonto->Usuarios_Mant->state(), DatasetState::Insert);
        w->BitBtn4Click();
        QVERIFY(fila("controlusuarios", "flecha").isEmpty());
    }

    // Leaving the program with a user row in edit: the exit question names it, and Enter
    // keeps the program and the row; with nothing in edit it is the plain question.
    void leavingTheProgramNamesTheUserInEdit()
    {
        FRMControlUsuarios = w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->BitBtn1Click();
        QLineEdit* editor = abrirEditor(w->columna("USUARIO"));
        QVERIFY(editor);
        QTest::keyClicks(editor, "salida");
        {
            Messages::Script script;
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(w->BitBtn3->isEnabled());
        }
        m_main->show();
        {
            Messages::Script script;
            // Enter takes the default answer, which must be No while a row is open; close() then
            // returns false because the window refused to close.
            script.pressEnter();
            QVERIFY(!m_main->close());
            QCOMPARE(script.count(), 1);
            QVERIFY(script.last().defaultNo);
            QVERIFY2(script.last().text.contains("Control de Usuarios: el usuario «salida» en captura, sin grabar"),
                     qPrintable(script.last().text));
            // The notice about the open row comes before the usual exit question, which still ends
            // the text.
            QVERIFY(script.last().text.endsWith(TFRM000::PreguntaSalida));
        }
        QVERIFY(!kadmo::AppControl::terminated());
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        w->BitBtn4Click();
        {
            // With nothing in edit the question is the plain one and No is no longer the default,
            // so No has to be answered explicitly to keep the program open.
            Messages::Script script{false};
            QVERIFY(!m_main->close());
            QCOMPARE(script.texts(), QStringList{TFRM000::PreguntaSalida});
            QVERIFY(!script.last().defaultNo);
        }
        // The main window is shared by the whole run, so it is hidden again for the cases that
        // follow.
        m_main->hide();
    }

    // With this setting on, a user without a campus is refused; the case empties the field after
    // the helper has filled it.
    void governmentAccountingNeedsTheCampus()
    {
        m_inst->setSetting("Contabilidad", "gubernamental", "S");
        nuevoUsuario("gob", "clave", {});
        DMOdonto->ControlUsuarios->fieldByName("CAMPUS").clear();
        Messages::Script script{true};
        w->BitBtn3Click();
        // The setting is put back before the first comparison. A failing comparison leaves the
        // function at once, and the later cases would then run with the setting still on.
        m_inst->setSetting("Contabilidad", "gubernamental", "N");
        QCOMPARE(script.last().text, QString("El Campo Campus se encuentra vacío, favor de llenarlo"));
        QCOMPARE(script.last().kind, Messages::Kind::Warning);
        QVERIFY(w->Ban);
        QVERIFY(fila("controlusuarios", "gob").isEmpty());
        QVERIFY(fila("usuarios_m", "gob").isEmpty());
        w->BitBtn4Click();
    }

    void failedWriteSavesNeither_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("rights row") << "PRUEBA_USUARIOS_M";
        QTest::newRow("user row") << "PRUEBA_CONTROLUSUARIOS";
    }
    // Makes one of the two writes fail and expects neither row to remain. It then removes the
    // fault and saves the same open edit again, which works only if the failure left both inserts
    // and the typed password in place.
    void failedWriteSavesNeither()
    {
        QFETCH(QString, failing);
        // The second save succeeds and leaves its user in the database, so the two data rows need
        // different names: "PRUEBA_USUARIOS_M" gives "falla1" and "PRUEBA_CONTROLUSUARIOS" gives
        // "falla2".
        const QString nombre = failing.endsWith("_M") ? "falla1" : "falla2";
        nuevoUsuario(nombre, "clave", {"E6"});
        // A row in this table arms the fault point of that name, and deleting the row disarms it.
        sql("insert into kadmo_fallas (procedimiento) values (?)", {failing});
        {
            Messages::Script script{true};
            w->BitBtn3Click();
            QCOMPARE(script.count(), 2);
            QCOMPARE(script.last().kind, Messages::Kind::Error);
            QCOMPARE(script.last().text, QString("No se pudo guardar el usuario; no se guardó ningún cambio."));
            // The message itself stays general; the text raised by the database is expected in the
            // details.
            QVERIFY2(script.last().details.contains("Falla de prueba"), qPrintable(script.last().details));
        }
        sql("delete from kadmo_fallas where procedimiento = ?", {failing});
        QVERIFY(fila("controlusuarios", nombre).isEmpty());
        QVERIFY(fila("usuarios_m", nombre).isEmpty());

        // nothing typed is lost: the window is still editing the same user and saves it now
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Insert);
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), nombre);
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("E6").asString(), QString("S"));
        {
            Messages::Script script{true};
            w->BitBtn3Click();
            QCOMPARE(script.count(), 1);
        }
        QVERIFY(!w->Ban);
        // The password is not typed again for the second try. Verifying it shows that the failed
        // try neither lost it nor left a hash behind to be hashed once more.
        QVERIFY(kadmo::verifyPassword(fila("controlusuarios", nombre).value("PASS").toString(), "clave"));
        QCOMPARE(fila("usuarios_m", nombre).value("E6").toString(), QString("S"));
    }

    // Covers the worst outcome of a save: the rights row fails and the rollback after it fails
    // too. The message must then ask for the data to be checked and not promise that nothing was
    // saved.
    void aSaveWhoseUndoFailsTooAsksToCheckTheData()
    {
        nuevoUsuario("falla3", "clave", {"E6"});
        sql("insert into kadmo_fallas (procedimiento) values ('PRUEBA_USUARIOS_M')");
        // The transaction is lost under the window once the user row is written, as when
        // the attachment breaks: the failing rights row cannot be rolled back any more.
        kadmo::Connection* c = DMOdonto->ControlUsuarios->connection();
        // The rights row is posted after the user row, so its beforePost signal falls between the
        // two writes. The rollback goes straight to the database, behind the back of the
        // connection object the window uses.
        const QMetaObject::Connection perdida = QObject::connect(DMOdonto->Usuarios_Mant, &kadmo::Dataset::beforePost,
                                                                 w, [c] { c->database().rollback(); });
        {
            Messages::Script script{true};
            w->BitBtn3Click();
            QCOMPARE(script.count(), 2);
            QCOMPARE(script.last().kind, Messages::Kind::Error);
            QCOMPARE(script.last().text,
                     QString("No se pudo guardar el usuario y no se pudo deshacer la operación; revise los datos."));
            QVERIFY2(script.last().details.contains("Falla de prueba"), qPrintable(script.last().details));
        }
        // The dataset belongs to the shared modules and outlives this case; the link is cut so
        // that no further post of the rights row loses its transaction.
        QObject::disconnect(perdida);
        sql("delete from kadmo_fallas where procedimiento = 'PRUEBA_USUARIOS_M'");
        // The connection must not go on believing that a transaction is open, or later work on it
        // would start from a wrong state.
        QVERIFY(!c->inTransaction());
        // The user row had been written before the transaction was lost, so its absence shows that
        // the early rollback took it back.
        QVERIFY(fila("controlusuarios", "falla3").isEmpty());
        QVERIFY(fila("usuarios_m", "falla3").isEmpty());
        QVERIFY(w->Ban);
        w->BitBtn4Click();
    }

    // Puts a user straight into both tables, refuses the delete question once and accepts it once.
    // The rows of "admin" are checked at the end to show that the delete touched just the chosen
    // user.
    void deleteRemovesBothRows()
    {
        sql("insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, origen) "
            "values ('borrame', 'x', 'BORRAME', 'BORRAME', 'MA', 'LRV')");
        sql("insert into usuarios_m (usuario, origen, acceso, b2) values ('borrame', 'LRV', 'MA', 'S')");
        // The rows were added without the window knowing, so the list is read again before the
        // user can be found.
        w->Refrescar();
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "borrame"));
        w->DBGrid1CellClick();
        QCOMPARE(DMOdonto->Usuarios_Mant->fieldByName("USUARIO").asString(), QString("borrame"));
        QVERIFY(w->Derechos.value("B2")->isChecked());
        {
            Messages::Script script{false};
            w->BitBtn2Click();
            QCOMPARE(script.last().text, QString("¿Desea borrar esta Información?"));
        }
        QVERIFY(!fila("controlusuarios", "borrame").isEmpty());
        // Sets the position and the rights row again, so the second delete does not depend on
        // where the refused one left them.
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "borrame"));
        w->DBGrid1CellClick();
        {
            Messages::Script script{true};
            w->BitBtn2Click();
            QCOMPARE(script.count(), 1);
        }
        QVERIFY(fila("controlusuarios", "borrame").isEmpty());
        QVERIFY(fila("usuarios_m", "borrame").isEmpty());
        QVERIFY(!fila("controlusuarios", "admin").isEmpty());
        QVERIFY(!fila("usuarios_m", "admin").isEmpty());
        QVERIFY(!w->Ban);
        // The list on screen must have dropped the user as well, not just the tables.
        QVERIFY(!DMOdonto->ControlUsuarios->locate("USUARIO", "borrame"));
    }

    // Sends the report to a sink that keeps the finished pages, so the texts can be examined
    // without a printer. It also checks that printing does not disturb an open edit and that the
    // preview command arrives at the same report.
    void userListReport()
    {
        kadmo::RecordingSink sink;
        w->QuickRep1().output(sink);
        QCOMPARE(sink.count(), 1);
        const QStringList texts = sink.last().document.texts();
        for (const char* t : {"Control de Usuarios", "Campus Larvento", "Usuario", "Nombre", "Caja", "Centro", "Turno",
                              "Acceso", "Campus", "Origen", "Usuario Id", "Mpo"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QVERIFY(texts.join('|').contains("KADMO "));

        // one line per user of the list, in the list's order, with the detail columns
        const kadmo::ReportPage& page = sink.page(1);
        const QList<const kadmo::ReportPageItem*> users = page.findAll("USUARIO");
        // The items are taken from page 1 and compared with the whole list, so this holds as long
        // as the users fit on one page.
        QCOMPARE(users.size(), DMOdonto->ControlUsuarios->recordCount());
        QStringList nombres;
        for (const auto* i : users)
            nombres << i->text;
        QVERIFY(nombres.contains("admin"));
        QVERIFY(nombres.contains("cajero"));
        // The position of "cajero" among the user names picks its cell in the other columns. That
        // works because a line prints an item in each of these columns even when it is empty, as
        // UsuarioId is here.
        const int linea = nombres.indexOf("cajero");
        QCOMPARE(page.findAll("ACCESO").at(linea)->text, QString("CA"));
        QCOMPARE(page.findAll("ORIGEN").at(linea)->text, QString("LRV"));
        QCOMPARE(page.findAll("MPO").at(linea)->text, QString("1"));
        QCOMPARE(page.findAll("UsuarioId").at(linea)->text, QString());
        // Goes through the texts of the whole report and not just the known columns, so a hash
        // would be found wherever it was printed.
        for (const QString& t : texts)
            QVERIFY2(!t.contains("$argon2"), "no password hash on paper");

        // a preview in the middle of an edit leaves the edit alone
        QVERIFY(DMOdonto->ControlUsuarios->locate("USUARIO", "admin"));
        w->DBGrid1DblClick();
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("NOMBRECORTO")), "EN EDICION"));
        w->QuickRep1().output(sink);
        // The report lists the same users the window is editing; it must leave both datasets in
        // edit and still on "admin".
        QCOMPARE(DMOdonto->ControlUsuarios->state(), DatasetState::Edit);
        QCOMPARE(DMOdonto->ControlUsuarios->fieldByName("USUARIO").asString(), QString("admin"));
        QCOMPARE(DMOdonto->Usuarios_Mant->state(), DatasetState::Edit);
        w->BitBtn4Click();
        QVERIFY(fila("controlusuarios", "admin").value("NOMBRECORTO").toString() != "EN EDICION");

        // the main window's preview command reaches it
        kadmo::RecordingSink capture(kadmo::RecordingSink::CaptureOutputs);
        // This call takes no sink, so the output is caught by the one created above with
        // CaptureOutputs; it must arrive as a preview and not as a print.
        w->previewReport();
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.last().output, kadmo::RecordingSink::Output::Preview);
    }

private:
    // The editor of a cell of the current row, opened as a key press opens it.
    QLineEdit* abrirEditor(int column)
    {
        // The column is focused first because edit() is given the current index.
        w->DBGrid1->focusColumn(column);
        w->DBGrid1->edit(w->DBGrid1->currentIndex());
        // The cast gives null when no editor opened or when it is not a line edit, so callers
        // check the pointer before typing into it.
        return qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(w->DBGrid1->currentIndex()));
    }

    // A new user typed into the grid and accepted by the probe, with rights ticked.
    void nuevoUsuario(const QString& nombre, const QString& clave, const QStringList& derechos)
    {
        w->BitBtn1Click();
        // The row is read after the insert has opened, since it is the new record that becomes the
        // current one.
        const int row = w->Modelo->currentRow();
        auto set = [&](const char* campo, const QString& valor) {
            // A failed check inside a lambda returns from the lambda alone: the case is marked as
            // failed, but the helper carries on with the next field.
            QVERIFY2(w->Modelo->setData(w->Modelo->index(row, w->columna(campo)), valor), campo);
        };
        set("USUARIO", nombre);
        {
            // This script ends before the helper returns, so the counts a caller makes later start
            // after the name check.
            Messages::Script script;
            QVERIFY(w->AceptarUsuario());
        }
        // Without a password the cell is not touched at all, which is what newUserNeedsAPassword
        // relies on.
        if (!clave.isEmpty())
            set("PASS", clave);
        set("NOMBRE", "ana lopez");
        set("NOMBRECORTO", nombre.toUpper());
        set("ACCESO", "CA - Cajero");
        set("TURNO", "MA - Maturino");
        set("CAMPUS", "2 - Larvento");
        // These two go straight to the dataset as bare codes, while the columns above go through
        // the model in the form the grid accepts.
        DMOdonto->ControlUsuarios->fieldByName("CENTRO").setAsString("CA");
        DMOdonto->ControlUsuarios->fieldByName("NUM_CAJA").setAsString("1");
        // The boxes are enabled only after the name is accepted, so the rights come last. A key
        // without a box would give a null pointer here, so callers must pass rights that have one.
        for (const QString& c : derechos)
            w->Derechos.value(c)->setChecked(true);
    }

    // Members are destroyed in reverse order of declaration, so even without cleanupTestCase() the
    // main window would go first and the installation last. Keep this order.
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    std::unique_ptr<TFRM000> m_main;
    // Belongs to the running case: init() creates the window and cleanup() deletes it, so the
    // pointer must not be used between cases.
    TFRMControlUsuarios* w = nullptr;
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the code moc
// generates for it has to be included at the end, after the declaration.
KADMO_TEST_MAIN(TestControlUsuarios)
#include "test_controlusuarios.moc"
