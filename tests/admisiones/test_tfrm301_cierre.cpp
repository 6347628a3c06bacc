// The admission questionnaire and the clinical history in the main window, closed with work
// typed and not saved: every road out (Ctrl+F4, the frame's close, another work window from
// the menu) asks first with No under Enter; No keeps the window and all that was typed, Yes
// closes and nothing of it is written. Nothing typed closes without a word.
#include "testmain.h"

#include "test_tfrm301_comun.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/plantratamiento.h"
#include "client/admisiones/tfrm504.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/ui/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

using kadmo::Messages;
using namespace t301;

namespace {

// Starts with a space because it is appended to what is pending. The tests compare the whole
// question, so with only an address typed the expected text is kAdmision, one space, then this.
const QString kPregunta = QStringLiteral(" ¿Desea cerrar la ventana y perder lo capturado?");
const QString kAdmision = QStringLiteral("Los cambios de la admisión no se han registrado.");
const QString kRegistro = QStringLiteral("El registro del plan de tratamiento que edita no se ha grabado.");

QWidget* foco() { return QApplication::focusWidget(); }

// Only feeds the failure text of a QVERIFY2, naming the object and class that hold the focus; with
// no focused widget it returns "sin foco" instead of reading a null pointer.
QString nombreDelFoco()
{
    QWidget* f = foco();
    return f ? QStringLiteral("%1 (%2)").arg(f->objectName(), QString::fromLatin1(f->metaObject()->className()))
             : QStringLiteral("sin foco");
}

} // namespace

// Drives the real main window with key events and menu actions, not by calling handlers. The
// installation, the modules and the main window are shared by all the cases, so each case works on
// its own folio and cleanup() closes what it left open.
class TestTfrm301Cierre : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // Incremented before use, so the first case gets 9801. Each data row of both tests takes a new
    // folio, which keeps the "nothing was written" queries from seeing another case's rows.
    int m_folio = 9800;

    static TFRM000& principal() { return kadmo::test::ventanaPrincipal(); }

    // The window of the menu command ("D1" the questionnaire, "F3" the history), open.
    static TFRM301* abierta(const QString& comando)
    {
        // A null global gives a null result, so the tests use this both to fetch an open window
        // and to check that one is gone. Any command other than "D1" is taken as the history.
        return dynamic_cast<TFRM301*>(comando == QLatin1String("D1") ? FRM301 : FRM504);
    }

    // The folio typed into the window's folio box and Enter, as the front desk loads it.
    static void cargarPorTeclado(TFRM301& w, int folio)
    {
        w.Edit1->setFocus();
        QTest::keyClicks(w.Edit1, QString::number(folio));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
    }

    // "Agregar Registro" on the plan's tab, then, unless `teclear` is false, the speciality
    // typed into its cell's box, Enter, and a treatment typed into its cell (not yet Enter).
    static void renglonDelPlan(TFRM301& w, bool teclear)
    {
        // Works by keyboard on the last tab of the inner page control, so the plan has to stay the
        // last one. A QVERIFY that fails here returns from this helper only; the calling test is
        // marked failed but goes on.
        auto* dentro = w.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        dentro->setCurrentIndex(dentro->count() - 1);
        PlanTratamiento* p = w.Plan1;
        QVERIFY(p->SpeedButton1->isEnabled());
        p->SpeedButton1->setFocus();
        QTest::keyClick(p->SpeedButton1, Qt::Key_Space);
        QVERIFY(p->Ban1);
        if (!teclear)
            return;
        // The first letter goes to the grid and must open the cell's combo box; the rest goes to
        // whatever then has the focus. "O" plus "rtodoncia" makes the "Ortodoncia" later read from
        // ESPECILIDAD. Sending the whole word to the grid would not follow the focus into the
        // editor.
        QTest::keyClicks(p->DBGrid1, QStringLiteral("O"));
        QVERIFY2(p->DBGrid1->findChild<QComboBox*>(), qPrintable(nombreDelFoco()));
        QTest::keyClicks(foco(), QStringLiteral("rtodoncia"));
        QTest::keyClick(foco(), Qt::Key_Return);
        // Waits, running the event loop, until the grid has moved to the treatment column, because
        // the next letter must go to that cell and not to the speciality.
        QTRY_COMPARE(p->DBGrid1->currentIndex().column(), 2);
        QTest::keyClicks(foco(), QStringLiteral("P"));
        // No Enter follows, so the case closes the window with a cell editor still open and its
        // text not yet confirmed.
        QTest::keyClicks(foco(), QStringLiteral("ANORAMICA"));
    }

private slots:
    void initTestCase()
    {
        // The installation comes first and the modules are published before any window is asked
        // for; cleanupTestCase undoes the two in the opposite order.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        admisiones::registrar();
        inst->setSetting("Contabilidad", "gubernamental", "N");
        inst->setSetting("Admisiones", "canalizado", "N");
        // The two commands as a login with the right to them has them.
        for (const char* comando : {"D1", "F3"})
            principal().item(QLatin1String(comando))->setEnabled(true);
        principal().resize(1366, 768);
        principal().show();
        principal().activateWindow();
        // The window has to be active before any case runs: the tests send keys to
        // QApplication::focusWidget(), which is null while no window of the program has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&principal()));
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init() { loginRecepcion(); }
    void cleanup()
    {
        // Whatever a failed case left open goes without its questions.
        Messages::Script s{true, true, true};
        principal().CerrarVentana();
        // Windows released with deleteLater are destroyed now, so the next case does not find the
        // previous one through the globals.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row joins a window, what is typed, a way out and the expected loss. The typed part is
    // matched by substring: "domicilio+plan" runs both steps, and "plan vacio" also enters the
    // plan step but only adds the row.
    void cerrarConCaptura_data()
    {
        QTest::addColumn<QString>("comando"); // the window's menu command
        QTest::addColumn<QString>("captura");
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("pendiente"); // what the question says is lost; empty: no question
        const QString adm = kAdmision;
        const QString reg = kRegistro;
        QTest::newRow("cuestionario, nada tecleado") << "D1"
                                                     << "nada"
                                                     << "ctrl+f4" << QString();
        QTest::newRow("cuestionario, domicilio, Ctrl+F4") << "D1"
                                                          << "domicilio"
                                                          << "ctrl+f4" << adm;
        QTest::newRow("cuestionario, domicilio, cierre del marco") << "D1"
                                                                   << "domicilio"
                                                                   << "marco" << adm;
        QTest::newRow("cuestionario, domicilio, otra ventana") << "D1"
                                                               << "domicilio"
                                                               << "menu" << adm;
        QTest::newRow("cuestionario, teléfono a medias") << "D1"
                                                         << "telefono"
                                                         << "ctrl+f4" << adm;
        QTest::newRow("cuestionario, género y fecha") << "D1"
                                                      << "genero"
                                                      << "marco" << adm;
        QTest::newRow("cuestionario, renglón del plan") << "D1"
                                                        << "plan"
                                                        << "ctrl+f4" << reg;
        QTest::newRow("cuestionario, renglón del plan, otra ventana") << "D1"
                                                                      << "plan"
                                                                      << "menu" << reg;
        // With both kinds of work pending there is still a single question: the admission
        // sentence, a space, the plan sentence, then the closing question. The order matters
        // because the text is compared whole.
        QTest::newRow("cuestionario, domicilio y plan") << "D1"
                                                        << "domicilio+plan"
                                                        << "marco" << adm + QLatin1Char(' ') + reg;
        // A plan row that was added but has nothing typed in it does not count as work to lose, so
        // no question is expected.
        QTest::newRow("cuestionario, plan agregado sin teclear") << "D1"
                                                                 << "plan vacio"
                                                                 << "ctrl+f4" << QString();
        QTest::newRow("historia, nada tecleado") << "F3"
                                                 << "nada"
                                                 << "ctrl+f4" << QString();
        QTest::newRow("historia, renglón del plan, Ctrl+F4") << "F3"
                                                             << "plan"
                                                             << "ctrl+f4" << reg;
        QTest::newRow("historia, renglón del plan, cierre del marco") << "F3"
                                                                      << "plan"
                                                                      << "marco" << reg;
        QTest::newRow("historia, renglón del plan, otra ventana") << "F3"
                                                                  << "plan"
                                                                  << "menu" << reg;
        QTest::newRow("historia, plan agregado sin teclear") << "F3"
                                                             << "plan vacio"
                                                             << "marco" << QString();
    }
    void cerrarConCaptura()
    {
        QFETCH(QString, comando);
        QFETCH(QString, captura);
        QFETCH(QString, como);
        QFETCH(QString, pendiente);
        // The "menu" way out triggers the opposite command: from the questionnaire it opens the
        // history, and the other way round.
        const QString otro = comando == QLatin1String("D1") ? QStringLiteral("F3") : QStringLiteral("D1");
        const int folio = ++m_folio;
        admision(Admision(folio));
        // The folio starts with no birth date, so the one typed in the "genero" case goes into an
        // empty field.
        clinica("update datosgenerales set fecha_nac = null where folio = ?", {folio});

        principal().item(comando)->trigger();
        TFRM301* w = abierta(comando);
        QVERIFY(w);
        QMdiSubWindow* marco = principal().MDIArea->activeSubWindow();
        QVERIFY(marco && marco->widget() == w);
        {
            Messages::Script s;
            cargarPorTeclado(*w, folio);
            // Loading the folio must show no message; otherwise a later count would not belong to
            // the closing alone.
            QCOMPARE(s.count(), 0);
        }
        QVERIFY(w->Ban);

        auto* domicilio = de<kadmo::DBEdit>(*w, "DOMICILIO");
        auto* telefono = de<kadmo::DBMaskEdit>(*w, "TELEFONO1");
        if (captura.contains(QLatin1String("domicilio"))) {
            domicilio->setFocus();
            QTest::keyClicks(domicilio, QStringLiteral("pino 12"));
        }
        if (captura == QLatin1String("telefono")) {
            telefono->setFocus();
            // Typing must start at the first position of the mask: "81123" then fills it as
            // "(811)23_-____", which is left incomplete on purpose.
            telefono->setCursorPosition(0);
            QTest::keyClicks(telefono, QStringLiteral("81123"));
            QVERIFY(telefono->incompleto());
        }
        if (captura == QLatin1String("genero")) {
            // A choice and a birth date typed whole: the age rule fills the rest.
            QTest::keyClick(foco(), Qt::Key_Space);
            // Space on the widget focused after loading picks the first option; the focus then has
            // to reach the birth date by itself, hence the wait below.
            QCOMPARE(w->RadioGroup2->itemIndex(), 0);
            auto* nacio = hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1");
            QTRY_COMPARE(foco(), static_cast<QWidget*>(nacio));
            // Typed as day, month, year without separators: 02041990 is 2 April 1990, checked
            // later as QDate(1990, 4, 2). Leaving with Tab is what must fill EDAD.
            QTest::keyClicks(nacio, QStringLiteral("02041990"));
            QTest::keyClick(nacio, Qt::Key_Tab);
            QVERIFY(!DMOdonto->DatosGenerales1->fieldByName("EDAD").isNull());
        }
        if (captura.contains(QLatin1String("plan")))
            renglonDelPlan(*w, captura != QLatin1String("plan vacio"));

        auto cerrar = [&] {
            // The shortcut is sent to the focused widget, which may be the editor inside a grid
            // cell, so it must also work from there.
            if (como == QLatin1String("ctrl+f4"))
                QTest::keyClick(foco(), Qt::Key_F4, Qt::ControlModifier);
            else if (como == QLatin1String("marco"))
                marco->close();
            else
                principal().item(otro)->trigger();
        };

        if (!pendiente.isEmpty()) {
            // Taken before the question appears, to check that answering No gives the focus back
            // to the same widget.
            QWidget* antes = foco();
            {
                Messages::Script s{false};
                cerrar();
                QCOMPARE(s.texts(), QStringList{pendiente + kPregunta});
                QCOMPARE(s.last().kind, Messages::Kind::Question);
                QVERIFY(s.last().defaultNo);
            }
            // No: the window, its folio and what was typed stay, the focus where it was.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Pending deletions were run just before, so a window closed in spite of the No would
            // already be gone here.
            QCOMPARE(abierta(comando), w);
            QVERIFY(marco->isVisible());
            QVERIFY(!abierta(otro));
            QVERIFY(w->Ban);
            QCOMPARE(foco(), antes);
            if (captura.contains(QLatin1String("domicilio"))) {
                // Typed in lower case and expected in capitals, both in the box and in the dataset
                // field.
                QCOMPARE(domicilio->text(), QStringLiteral("PINO 12"));
                QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("DOMICILIO").asString(), QStringLiteral("PINO 12"));
            }
            if (captura == QLatin1String("telefono"))
                QCOMPARE(telefono->displayText(), QStringLiteral("(811)23_-____"));
            if (captura == QLatin1String("genero"))
                QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("FECHA_NAC").asDate(), QDate(1990, 4, 2));
            // "plan vacio" never gets here, since its rows expect no question; the speciality can
            // therefore be required.
            if (captura.contains(QLatin1String("plan"))) {
                QVERIFY(w->Plan1->Ban1);
                QVERIFY(w->Plan1->SpeedButton4->isEnabled());
                QCOMPARE(DMOdonto->PlanTratamiento1->fieldByName("ESPECILIDAD").asString(),
                         QStringLiteral("Ortodoncia"));
            }
        }
        {
            // Yes (or nothing to ask): the window goes, and nothing it held is written.
            Messages::Script s{true};
            cerrar();
            // The scripted Yes stays unused when nothing is pending: the count must then be 0, and
            // exactly 1 otherwise.
            QCOMPARE(s.count(), pendiente.isEmpty() ? 0 : 1);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!abierta(comando));
        // The other window may be open only when its menu command was the way out; the other two
        // ways leave neither open.
        QCOMPARE(abierta(otro) != nullptr, como == QLatin1String("menu"));
        // None of the shared datasets may be left in Edit or Insert, as they outlive the window
        // and a later post could write the discarded values.
        for (kadmo::Dataset* ds :
             {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1, DMOdonto->PlanTratamiento1})
            QVERIFY2(ds->state() != kadmo::DatasetState::Edit && ds->state() != kadmo::DatasetState::Insert,
                     qPrintable(ds->name()));
        // The columns are still null in the database, so each coalesce gives "-" and the row reads
        // "-|-|-", whatever was typed in this case.
        QCOMPARE(filas(QStringLiteral("select coalesce(domicilio, '-'), coalesce(telefono1, '-'), "
                                      "coalesce(sexo, '-') from datosgenerales where folio = %1")
                           .arg(folio)),
                 QStringList{"-|-|-"});
        QCOMPARE(filas(QStringLiteral("select count(*) from plantratamiento where folio = %1").arg(folio)),
                 QStringList{"0"});
    }

    // Leaving the program with such work open names it, and Enter keeps it.
    void salirNombraLoCapturado_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("pendiente");
        QTest::newRow("cuestionario, domicilio") << "D1" << kAdmision;
        QTest::newRow("historia, renglón del plan") << "F3" << kRegistro;
    }
    void salirNombraLoCapturado()
    {
        QFETCH(QString, comando);
        QFETCH(QString, pendiente);
        const int folio = ++m_folio;
        admision(Admision(folio));
        principal().item(comando)->trigger();
        TFRM301* w = abierta(comando);
        QVERIFY(w);
        {
            Messages::Script s;
            cargarPorTeclado(*w, folio);
        }
        if (comando == QLatin1String("D1")) {
            auto* domicilio = de<kadmo::DBEdit>(*w, "DOMICILIO");
            domicilio->setFocus();
            QTest::keyClicks(domicilio, QStringLiteral("pino 12"));
        } else {
            renglonDelPlan(*w, true);
        }
        {
            Messages::Script salida;
            // Enter takes the default button instead of a scripted answer. As that is No, close()
            // returns false and the program goes on.
            salida.pressEnter();
            QVERIFY(!principal().close());
            QCOMPARE(salida.count(), 1);
            QVERIFY(salida.last().defaultNo);
            // Checked by containment, not equality, because the exit question may carry more text
            // around the pending work.
            QVERIFY2(salida.last().text.contains(pendiente), qPrintable(salida.last().text));
        }
        QVERIFY(!kadmo::AppControl::terminated());
        QCOMPARE(abierta(comando), w);
        QVERIFY(w->Ban);
    }
};

KADMO_TEST_MAIN(TestTfrm301Cierre)
#include "test_tfrm301_cierre.moc"
