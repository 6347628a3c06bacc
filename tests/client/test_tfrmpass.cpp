/*
 * Exercises the password dialog against real Firebird files, from key presses down to the stored
 * hash. One Caso holds the installation, a second copy of the clinic database, the data modules
 * and the current dialog; empezar puts the password back and makes a new dialog, and terminar
 * drops it. Messages::Script captures the message boxes and supplies the answer to the question,
 * so a case can compare the texts in order. Write failures are produced inside the database by a
 * trigger that a small table switches on. The cases share the databases, so what one changes has
 * to be undone by empezar before the next.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "client/shell/tfrmpass.h"
#include "platform/data/connection.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using kadmo::Messages;
using kadmo::test::Modulos;
using kadmo::test::TestInstallation;

namespace {

const QString ActualIncorrecta
    = QStringLiteral("La contraseña actual es incorrecta, presione cualquier tecla para continuar.");
const QString NoCoincide = QStringLiteral("La nueva contraseña no coincide, presione cualquier tecla para continuar.");
const QString NuevaVacia
    = QStringLiteral("La contraseña nueva no puede quedar vacía, presione cualquier tecla para continuar.");
const QString Confirmar = QStringLiteral("¿Desea continuar con la actualización de la contraseña?");
const QString Registrada
    = QStringLiteral("La nueva contraseña ha sido registrada correctamente, presione cualquier tecla para continuar.");
const QString NoRegistrada = QStringLiteral("No se pudo registrar la nueva contraseña; la contraseña no ha cambiado.");

// Reads through a connection of its own, so it sees only what the dialog has committed. A failed
// query and an unknown user both give an empty string.
QString hashEn(const QString& archivo, const QString& usuario)
{
    kadmo::Connection c(QStringLiteral("lectura"), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("select pass from controlusuarios where usuario = ?"));
    q.addBindValue(usuario);
    if (!q.exec() || !q.next())
        return QString();
    const QString h = q.value(0).toString().trimmed();
    q.finish();
    return h;
}

// One installation for the whole run: the clinic database, a copy of it standing for the
// other engine's copy, the data modules on them, and the dialog with the administrator's
// credential as his login read it. Each case starts from the original password.
struct Caso {
    TestInstallation inst{true};
    QString usuario;
    QString pass;
    QString hashOriginal;
    QString cajero;
    QString cajeroPass;
    // Built from inst.root(), so it has to stay declared after inst: members are initialised in
    // the order of declaration.
    QString otra = inst.root() + QStringLiteral("/OtraClinica.fdb");
    std::unique_ptr<Modulos> m;
    std::unique_ptr<kadmo::Connection> otraConexion;
    std::unique_ptr<TFRMPass> dlg;
    // Counts the calls to enfocarAcceso, the hook by which the dialog hands the focus back to the
    // login.
    int enfoques = 0;

    Caso()
    {
        // Takes one administrator ("AM") and one cashier ("CA") from the installation's users; if
        // several share a code, the last one stays.
        for (const auto& u : inst.users()) {
            if (u.acceso == QLatin1String("AM")) {
                usuario = u.usuario;
                pass = u.password;
            } else if (u.acceso == QLatin1String("CA")) {
                cajero = u.usuario;
                cajeroPass = u.password;
            }
        }
        // Kept before any case changes the password: empezar writes this same hash back, so the
        // plain password in pass stays valid.
        hashOriginal = hashEn(Installation::clinicDatabase(), usuario);
        // A test-only switch: with a row "siempre" every change of a user row fails, with
        // "segunda" the second change within one transaction does.
        QFile::copy(Installation::clinicDatabase(), otra);
        // The copy was made before the switch existed, so each file gets its own table and trigger
        // and can be made to fail separately.
        for (const QString& archivo : {Installation::clinicDatabase(), otra}) {
            TestInstallation::exec(archivo, "CREATE TABLE prueba_falla_pass (modo VARCHAR(20))");
            // The context variable belongs to one transaction. With "segunda", the first update
            // finds it null and sets it, and the second finds '1' and raises the exception; a new
            // transaction starts again from null.
            TestInstallation::exec(archivo,
                                   "CREATE TRIGGER prueba_pass FOR controlusuarios BEFORE UPDATE AS "
                                   "DECLARE VARIABLE x INTEGER; "
                                   "BEGIN "
                                   "  IF (EXISTS (SELECT 1 FROM prueba_falla_pass WHERE modo = 'siempre')) THEN "
                                   "    EXCEPTION E_KADMO_FALLA_PRUEBA 'Falla de prueba'; "
                                   "  IF (EXISTS (SELECT 1 FROM prueba_falla_pass WHERE modo = 'segunda')) THEN "
                                   "  BEGIN "
                                   "    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'PRUEBA_PASS') IS NOT NULL) THEN "
                                   "      EXCEPTION E_KADMO_FALLA_PRUEBA 'Falla de prueba'; "
                                   "    x = RDB$SET_CONTEXT('USER_TRANSACTION', 'PRUEBA_PASS', '1'); "
                                   "  END "
                                   "END");
        }
        // The data modules come after the table and trigger are in place, so their connections
        // meet the finished schema.
        m = std::make_unique<Modulos>();
        m->publicar();
        // The case with the user missing from the second copy looks for this name in the details
        // of the error box.
        otraConexion = std::make_unique<kadmo::Connection>(QStringLiteral("InfxOdonto"), kadmo::DriverKind::Firebird);
        otraConexion->setParams({QStringLiteral("Database=") + otra, QStringLiteral("User_Name=SYSDBA"),
                                 QStringLiteral("Password=masterkey")});
    }
    ~Caso()
    {
        // The dialog goes before the connections it works through, and the modules before
        // otraConexion, because CambiaPass may still point at it.
        dlg.reset();
        m.reset();
        otraConexion.reset();
    }

    // Back to the original password in both copies, no failure switched on, the
    // chosen engine's copy on the clinic connection (Firebird mode) or on the other one.
    void empezar(bool dosCopias)
    {
        for (const QString& archivo : {Installation::clinicDatabase(), otra}) {
            // The switch has to be cleared first: with "siempre" still in the table, the trigger
            // would reject the update that restores the password.
            TestInstallation::exec(archivo, "delete from prueba_falla_pass");
            TestInstallation::exec(archivo, "update controlusuarios set pass = ? where usuario = ?",
                                   {hashOriginal, usuario});
        }
        // CambiaPass is the second of the two writes. Without dosCopias it shares the clinic
        // connection, so both updates fall in one transaction on one database.
        DMOdonto->CambiaPass->setConnection(dosCopias ? otraConexion.get() : m->conexion->FBOdonto);
        enfoques = 0;
        dlg = std::make_unique<TFRMPass>(nullptr);
        // There is no login dialog here, so the hook only counts.
        dlg->enfocarAcceso = [this] { ++enfoques; };
        dlg->setCredencial(usuario, hashOriginal);
        dlg->show();
        dlg->activateWindow();
    }
    void terminar()
    {
        dlg.reset();
        // Cleanup also runs after cases that made no dialog of their own here. Pointing CambiaPass
        // back at the clinic connection keeps one case's choice of copy from reaching the next.
        if (DMOdonto)
            DMOdonto->CambiaPass->setConnection(m->conexion->FBOdonto);
    }

    void enter(QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }
    // Types key by key, so the conversion to small letters and the limit of 8 apply as they do for
    // a user.
    void escribir(QLineEdit* e, const QString& texto)
    {
        e->clear();
        QTest::keyClicks(e, texto);
    }
    // Types the three fields, Enter after each as the user does.
    void llenar(const QString& actual, const QString& nueva, const QString& repetida)
    {
        escribir(dlg->Edit1, actual);
        enter(dlg->Edit1);
        escribir(dlg->Edit2, nueva);
        enter(dlg->Edit2);
        escribir(dlg->Edit3, repetida);
        enter(dlg->Edit3);
    }
    // Verifies against the committed hash in the clinic file; an empty quien stands for the
    // administrator.
    bool clinicaTiene(const QString& p, const QString& quien = {}) const
    {
        return kadmo::verifyPassword(hashEn(Installation::clinicDatabase(), quien.isEmpty() ? usuario : quien), p);
    }
    bool otraTiene(const QString& p) const { return kadmo::verifyPassword(hashEn(otra, usuario), p); }
};

} // namespace

class TestTFRMPass : public QObject {
    Q_OBJECT
    std::unique_ptr<Caso> m_caso;

    // The shared installation, from the original password; in Firebird mode unless the
    // case asks for the other engine's copy in its own database.
    Caso& caso(bool dosCopias = false)
    {
        // Replaces any earlier dialog, so pointers to its fields from a previous call are no
        // longer valid.
        m_caso->empezar(dosCopias);
        return *m_caso;
    }

private slots:
    void initTestCase() { m_caso = std::make_unique<Caso>(); }
    void cleanupTestCase() { m_caso.reset(); }
    // Runs after each data row as well as after each plain case, so every row begins without a
    // dialog.
    void cleanup() { m_caso->terminar(); }

    void theDialogAsItOpens()
    {
        Caso& c = caso();
        QCOMPARE(c.dlg->windowTitle(), QString("Cambiar Contraseña"));
        QCOMPARE(c.dlg->LabelTitulo->text(), QString("Cambiar Contraseña"));
        QCOMPARE(c.dlg->LabelRegla->text(),
                 QString("La contraseña debe tener un maximo de 8 caracteres y  solo minusculas."));
        QCOMPARE(c.dlg->BitBtn1->text(), QString("&Aplicar Cambios"));
        QCOMPARE(c.dlg->BitBtn1->toolTip(), QString("Guardar Cambio de Contraseña"));
        QCOMPARE(c.dlg->BitBtn2->text(), QString("&Cerrar Ventana"));
        QCOMPARE(c.dlg->BitBtn2->toolTip(), QString("Cerrar Ventana y no realizar ningun cambio"));
        QVERIFY(!c.dlg->BitBtn1->isEnabled());
        for (QLineEdit* e : {c.dlg->Edit1, c.dlg->Edit2, c.dlg->Edit3}) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            QCOMPARE(e->maxLength(), 8);
            QVERIFY(e->text().isEmpty());
        }
        // focusWidget gives the field that has the focus within this dialog, even when the window
        // system has not made the window active.
        QCOMPARE(c.dlg->focusWidget(), c.dlg->Edit1);

        // Each showing starts empty, with "&Aplicar Cambios" off.
        c.dlg->Edit2->setText("abc");
        c.dlg->BitBtn1->setEnabled(true);
        c.dlg->hide();
        c.dlg->show();
        QVERIFY(c.dlg->Edit2->text().isEmpty());
        QVERIFY(!c.dlg->BitBtn1->isEnabled());
    }

    void capitalsBecomeSmallLetters_data()
    {
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("queda");
        for (int campo = 1; campo <= 3; ++campo) {
            QTest::addRow("Edit%d capitals", campo) << campo << "AbCd"
                                                    << "abcd";
            // Ñ and Ú lie outside ASCII, so a conversion limited to A-Z would leave them as
            // capitals.
            QTest::addRow("Edit%d accented", campo) << campo << "ÑANDÚ"
                                                    << "ñandú";
            // Ten letters are typed and the last two are dropped: the limit is in characters, and
            // the conversion still applies to the eight that stay.
            QTest::addRow("Edit%d at most 8", campo) << campo << "ABCDEFGHIJ"
                                                     << "abcdefgh";
        }
    }
    void capitalsBecomeSmallLetters()
    {
        QFETCH(int, campo);
        QFETCH(QString, tecleado);
        QFETCH(QString, queda);
        // The conversion belongs to the fields alone, so this dialog needs neither a credential
        // nor the shared databases.
        TFRMPass d(nullptr);
        QLineEdit* e = campo == 1 ? d.Edit1 : campo == 2 ? d.Edit2 : d.Edit3;
        QTest::keyClicks(e, tecleado);
        QCOMPARE(e->text(), queda);
    }

    void aWrongCurrentPasswordIsRefusedAtEnter()
    {
        Caso& c = caso();
        // Collects the boxes for as long as it lives. Cases that reach the question give the
        // answer in braces, true for yes and false for no.
        Messages::Script boxes;
        c.escribir(c.dlg->Edit1, "otra");
        c.enter(c.dlg->Edit1);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().text, ActualIncorrecta);
        QVERIFY(c.dlg->Edit1->text().isEmpty());
        QCOMPARE(c.dlg->focusWidget(), c.dlg->Edit1);
        QVERIFY(!c.dlg->BitBtn1->isEnabled());
    }

    void theRightCurrentPasswordMovesOn()
    {
        Caso& c = caso();
        Messages::Script boxes;
        // Typed with capitals: they become small letters.
        c.escribir(c.dlg->Edit1, c.pass.toUpper());
        c.enter(c.dlg->Edit1);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(c.dlg->focusWidget(), c.dlg->Edit2);
        // Enter on the empty second field moves on without a message; an empty new password is
        // refused only at the repetition.
        c.enter(c.dlg->Edit2);
        QCOMPARE(c.dlg->focusWidget(), c.dlg->Edit3);
    }

    void withoutACredentialNothingIsCurrent()
    {
        TFRMPass d(nullptr);
        d.show();
        Messages::Script boxes;
        // With no hash set, the check must fail even though the field is empty too: two empty
        // values do not count as a match.
        QVERIFY(!d.actualCorrecta());
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList{ActualIncorrecta});
    }

    void theCurrentPasswordCheck_data()
    {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<QString>("tecleada");
        QTest::addColumn<bool>("correcta");
        QTest::newRow("same") << "abc1"
                              << "abc1" << true;
        // A password typed with stray blanks matches through its trimmed form, "abc1".
        QTest::newRow("surrounding blanks forgiven") << "abc1"
                                                     << " abc1 " << true;
        // Here the blank is part of the password. Trimming alone would compare "abc1" with the
        // hash of " abc1" and fail, so the text has to be tried as typed as well.
        QTest::newRow("kept as the login takes it") << " abc1"
                                                    << " abc1" << true;
        QTest::newRow("one letter more") << "abc1"
                                         << "abc12" << false;
        QTest::newRow("empty") << "abc1"
                               << "" << false;
    }
    void theCurrentPasswordCheck()
    {
        QFETCH(QString, guardada);
        QFETCH(QString, tecleada);
        QFETCH(bool, correcta);
        TFRMPass d(nullptr);
        d.setCredencial("admin", kadmo::hashPassword(guardada));
        // Set directly, with no Enter, because actualCorrecta reads the field itself and opens no
        // box.
        d.Edit1->setText(tecleada);
        QCOMPARE(d.actualCorrecta(), correcta);
    }

    void theRepetitionEnablesApplying_data()
    {
        QTest::addColumn<QString>("nueva");
        QTest::addColumn<QString>("repetida");
        QTest::addColumn<QString>("mensaje"); // empty: none, and "&Aplicar Cambios" is on
        QTest::newRow("equal") << "nueva1"
                               << "nueva1" << QString();
        QTest::newRow("different") << "nueva1"
                                   << "nueva2" << NoCoincide;
        // Seven characters, within the limit of 8, so the extra letter really reaches the
        // comparison and is not cut off by the field.
        QTest::newRow("one letter more") << "nueva1"
                                         << "nueva11" << NoCoincide;
        QTest::newRow("both empty") << ""
                                    << "" << NuevaVacia;
        // Both fields agree, yet blanks alone count as empty, so equality is not enough to enable
        // the button.
        QTest::newRow("only blanks") << "  "
                                     << "  " << NuevaVacia;
    }
    void theRepetitionEnablesApplying()
    {
        QFETCH(QString, nueva);
        QFETCH(QString, repetida);
        QFETCH(QString, mensaje);
        Caso& c = caso();
        Messages::Script boxes;
        c.llenar(c.pass, nueva, repetida);
        // The message column picks the branch: an empty one means that the pair is accepted and
        // the button ends up enabled and focused.
        if (mensaje.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            QVERIFY(c.dlg->BitBtn1->isEnabled());
            QCOMPARE(c.dlg->focusWidget(), c.dlg->BitBtn1);
        } else {
            QCOMPARE(boxes.texts(), QStringList{mensaje});
            QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
            QVERIFY(!c.dlg->BitBtn1->isEnabled());
        }
    }

    // By keyboard alone: Enter after each field leaves the focus on "&Aplicar Cambios", and
    // Enter there presses it.
    void enterOnTheConfirmedApplyButtonChangesThePassword()
    {
        Caso& c = caso();
        Messages::Script boxes{true};
        c.llenar(c.pass, "nueva1", "nueva1");
        QCOMPARE(c.dlg->focusWidget(), c.dlg->BitBtn1);
        QTest::keyClick(c.dlg->BitBtn1, Qt::Key_Return);
        // The question comes first and the success box only after the write; the order of the list
        // is part of the check.
        QCOMPARE(boxes.texts(), (QStringList{Confirmar, Registrada}));
        QVERIFY(c.clinicaTiene("nueva1"));
        QVERIFY(c.dlg->isHidden());
    }

    void changingTheNewPasswordAfterConfirmingTakesTheConfirmationBack()
    {
        Caso& c = caso();
        Messages::Script boxes;
        c.llenar(c.pass, "nueva1", "nueva1");
        QVERIFY(c.dlg->BitBtn1->isEnabled());
        c.dlg->Edit2->setFocus();
        // Any edit of the new password must disable the button, since the repetition was compared
        // with the earlier text.
        QTest::keyClick(c.dlg->Edit2, Qt::Key_X);
        QVERIFY(!c.dlg->BitBtn1->isEnabled());
        // Applying anyway (the button pressed from code) is refused too.
        c.dlg->BitBtn1Click();
        // Confirmar is not in the list: the handler compares the two fields again before it asks
        // anything.
        QCOMPARE(boxes.texts(), QStringList{NoCoincide});
        QVERIFY(c.clinicaTiene(c.pass));
    }

    // The focus left "Contraseña Actual" by mouse, so the wrong text was never checked.
    void aWrongCurrentPasswordIsStillRefusedWhenApplying()
    {
        Caso& c = caso();
        Messages::Script boxes;
        c.escribir(c.dlg->Edit1, "otra");
        c.escribir(c.dlg->Edit2, "nueva1");
        c.escribir(c.dlg->Edit3, "nueva1");
        c.enter(c.dlg->Edit3);
        // Enter on the third field compares only the two new passwords, so the button comes on
        // although the current one is wrong.
        QVERIFY(c.dlg->BitBtn1->isEnabled());
        QTest::mouseClick(c.dlg->BitBtn1, Qt::LeftButton);
        // The current password is checked again on applying, before the question, and a failure
        // empties the field and turns the button off.
        QCOMPARE(boxes.texts(), QStringList{ActualIncorrecta});
        QVERIFY(c.dlg->Edit1->text().isEmpty());
        QVERIFY(!c.dlg->BitBtn1->isEnabled());
        QVERIFY(c.clinicaTiene(c.pass));
        QVERIFY(c.dlg->isVisible());
    }

    void answeringNoChangesNothing()
    {
        Caso& c = caso();
        Messages::Script boxes{false};
        c.llenar(c.pass, "nueva1", "nueva1");
        QTest::mouseClick(c.dlg->BitBtn1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{Confirmar});
        QCOMPARE(boxes.last().kind, Messages::Kind::Question);
        QVERIFY(c.clinicaTiene(c.pass));
        QVERIFY(c.dlg->isVisible());
        // The focus returns to the login only when the dialog closes, and a "no" leaves it open.
        QCOMPARE(c.enfoques, 0);
    }

    void aChangeWritesBothCopiesAndIsWhatIsComparedAfter_data()
    {
        QTest::addColumn<bool>("dosCopias");
        QTest::newRow("Firebird: one database") << false;
        QTest::newRow("two databases") << true;
    }
    void aChangeWritesBothCopiesAndIsWhatIsComparedAfter()
    {
        QFETCH(bool, dosCopias);
        Caso& c = caso(dosCopias);
        QStringList avisados;
        // Collects each hash announced by the dialog; exactly one is expected, and only after a
        // successful change.
        c.dlg->alCambiar = [&avisados](const QString& h) { avisados << h; };
        Messages::Script boxes{true};
        c.llenar(c.pass, "nueva1", "nueva1");
        QTest::mouseClick(c.dlg->BitBtn1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{Confirmar, Registrada}));
        // The login's copy of the credential is told the new hash.
        QCOMPARE(avisados.size(), 1);
        // The dialog must keep the same hash it announces, or its next check of the current
        // password would disagree with the login's.
        QCOMPARE(avisados.first(), c.dlg->hashGuardado());
        QVERIFY(kadmo::verifyPassword(avisados.first(), "nueva1"));
        QCOMPARE(boxes.last().kind, Messages::Kind::Information);
        QCOMPARE(boxes.last().caption, QString("Confirmación"));
        QVERIFY(c.clinicaTiene("nueva1"));
        if (dosCopias)
            QVERIFY(c.otraTiene("nueva1"));
        // Closed as "&Cerrar Ventana": the focus goes back to the login dialog.
        QVERIFY(!c.dlg->isVisible());
        QCOMPARE(c.enfoques, 1);
        // The database holds a hash, never the password.
        QVERIFY(!hashEn(Installation::clinicDatabase(), c.usuario).contains("nueva1"));

        // Shown again in the same run: the old password is no longer the current one.
        c.dlg->show();
        // Drops the two boxes of the change, so the counts below refer to the second showing
        // alone.
        boxes.clear();
        c.escribir(c.dlg->Edit1, c.pass);
        c.enter(c.dlg->Edit1);
        QCOMPARE(boxes.texts(), QStringList{ActualIncorrecta});
        c.escribir(c.dlg->Edit1, "nueva1");
        c.enter(c.dlg->Edit1);
        // Still the one box from the wrong attempt: the new password is accepted silently and the
        // focus moves on.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(c.dlg->focusWidget(), c.dlg->Edit2);
    }

    void aFailingSecondWriteLeavesNeither_data()
    {
        QTest::addColumn<bool>("dosCopias");
        QTest::addColumn<QString>("falla");
        QTest::addColumn<QString>("motivo");
        // With one database both updates share a transaction, so the "segunda" switch lets the
        // first pass and stops the second. With two, the other copy gets a single update, which
        // "segunda" would let through, so "siempre" is used there.
        QTest::newRow("Firebird: the second statement fails") << false << "trigger"
                                                              << "Falla de prueba";
        QTest::newRow("two databases: the other one fails") << true << "trigger"
                                                            << "Falla de prueba";
        QTest::newRow("two databases: the user is missing in the other")
            << true << "missing"
            << "no está registrado en la base de datos InfxOdonto";
    }
    void aFailingSecondWriteLeavesNeither()
    {
        QFETCH(bool, dosCopias);
        QFETCH(QString, falla);
        QFETCH(QString, motivo);
        Caso& c = caso(dosCopias);
        int avisos = 0;
        c.dlg->alCambiar = [&avisos](const QString&) { ++avisos; };
        // The failure is planted where the second write goes: the other copy if there are two, the
        // clinic file itself if not.
        const QString archivo = dosCopias ? c.otra : Installation::clinicDatabase();
        QString quien = c.usuario;
        QString pass = c.pass;
        if (falla == "missing") {
            // The cashier exists in the clinic copy only.
            quien = c.cajero;
            pass = c.cajeroPass;
            c.dlg->setCredencial(quien, hashEn(Installation::clinicDatabase(), quien));
            // empezar does not bring these rows back, so the cashier is used here and the
            // administrator, on whom the other cases depend, keeps his rows in both copies.
            TestInstallation::exec(archivo, "delete from usuarios_m where usuario = ?", {quien});
            TestInstallation::exec(archivo, "delete from controlusuarios where usuario = ?", {quien});
        } else {
            // Firebird mode: only the second update of the one transaction fails.
            TestInstallation::exec(archivo, "insert into prueba_falla_pass values (?)",
                                   {dosCopias ? "siempre" : "segunda"});
        }
        Messages::Script boxes{true};
        c.llenar(pass, "nueva1", "nueva1");
        QTest::mouseClick(c.dlg->BitBtn1, Qt::LeftButton);
        // The question, answered yes, and then the error; a success box as well would make three.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text, NoRegistrada);
        // The user sees a fixed text, and the database's own reason travels in the details.
        QVERIFY2(boxes.last().details.contains(motivo), qPrintable(boxes.last().details));
        QVERIFY(!boxes.texts().contains(Registrada));
        // The first write may already have been made when the second failed, so finding the old
        // password here proves that it was rolled back.
        QVERIFY(c.clinicaTiene(pass, quien));
        // otraTiene reads the administrator's row, which says nothing about the cashier removed in
        // the "missing" row.
        if (dosCopias && falla != "missing")
            QVERIFY(c.otraTiene(pass));
        // Nothing changed, so the old password is still the one compared, and the dialog
        // stays open for another try.
        QVERIFY(c.dlg->isVisible());
        c.dlg->Edit1->setText(pass);
        QVERIFY(c.dlg->actualCorrecta());
        QCOMPARE(avisos, 0);
        // Neither connection may be left inside a transaction, or a later try would start within
        // the failed one.
        QVERIFY(!DMConexion->FBOdonto->inTransaction());
        QVERIFY(!c.otraConexion->inTransaction());
    }

    void closingReturnsToTheLoginDialog()
    {
        Caso& c = caso();
        QTest::mouseClick(c.dlg->BitBtn2, Qt::LeftButton);
        QCOMPARE(c.enfoques, 1);
        QVERIFY(!c.dlg->isVisible());
        QVERIFY(c.clinicaTiene(c.pass));
        // Escape leaves the same way.
        c.dlg->show();
        QTest::keyClick(c.dlg->Edit1, Qt::Key_Escape);
        // The count adds up over the case: one for the button and one for Escape.
        QCOMPARE(c.enfoques, 2);
        QVERIFY(!c.dlg->isVisible());
    }
};

KADMO_TEST_MAIN(TestTFRMPass)
#include "test_tfrmpass.moc"
