/*
 * Drives the main window through its menu items, toolbar buttons and direct calls, and checks the
 * work windows, dialogs, message boxes, help requests and progress values that follow. A test
 * first registers factories under class names, then builds the window through main(), triggers a
 * command, and reads the outcome from globals such as FRM405, from the frames in the MDI area and
 * from the shared list of closings. Closing and freeing are checked apart, because a closed window
 * lives on until the deferred deletions are processed. init() gives each test its own root
 * directory, fixed clock and empty list of closings. cleanup() takes the main window down before
 * it removes the registrations.
 */
#include "testmain.h"

#include "client/shell/iconoprograma.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

using namespace kadmo;

namespace {

// A work window as the later windows are: it has a designed size and may refuse to close.
class Ventana : public QWidget {
public:
    explicit Ventana(const QString& name, QSize size = QSize(400, 300))
    {
        // The object name is what closeEvent records, so it must differ between windows whose
        // closing order a test compares.
        setObjectName(name);
        resize(size);
    }
    // One list shared by all the windows, so a closing can still be read after its window is
    // freed. It outlives each test too, which is why init() clears it.
    static QStringList& cierres()
    {
        static QStringList c;
        return c;
    }
    // While true, each attempt to close is counted but turned down and left out of cierres(). A
    // test may flip it on an open window.
    bool rehusar = false;
    int preguntas = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Counted before the refusal is looked at, so preguntas tells how often the window was
        // asked, not how often it closed. A value of 1 after a closing shows that frame and window
        // did not ask twice.
        ++preguntas;
        if (rehusar) {
            e->ignore();
            return;
        }
        cierres() << objectName();
        e->accept();
    }
};

// A window class with a global of its own type, as the windows of this version have.
class VentanaTipada : public QWidget {
public:
    explicit VentanaTipada(QWidget* parent) : QWidget(parent) { resize(300, 200); }
};
// Its type is VentanaTipada* and not QWidget*, so comparing it with what AbrirVentana returns
// needs a cast.
VentanaTipada* FRMTipada = nullptr;

// The admissions window as the filters see it.
class Admisiones : public Ventana, public ListaDeAdmisiones {
public:
    Admisiones() : Ventana(QStringLiteral("FRM301")) {}
    // Records the filter in force at the moment of loading. FRM000Filtro must be set before the
    // first call: an empty std::function throws when called.
    void CargarAdmision() override { filtros << FRM000Filtro(); }
    QList<int> filtros;
    std::function<int()> FRM000Filtro;
};

// A whole-run dialog, shown non-modally, as the students list is.
QDialog* dialogoDeLaCorrida(TFRM000& w, const QString& global)
{
    // The main window owns the dialog, so resetting m_w in cleanup() deletes it and tests must
    // not.
    auto* d = new QDialog(&w);
    d->setObjectName(global);
    return d;
}

// deleteLater() only posts an event, and a test body does not return to the event loop by itself.
// Sending the DeferredDelete events for every receiver (nullptr) frees the closed windows here, so
// that a QPointer can be checked right after.
void procesarBorrados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QList<QMdiSubWindow*> visibles(const TFRM000& w)
{
    // A closed frame stays in subWindowList() until it is deleted, but it is hidden. Filtering on
    // isHidden() therefore counts the open windows without processing the deletions first.
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* s : w.MDIArea->subWindowList())
        if (!s->isHidden())
            out << s;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot with the same name plus
// _data exists. init() and cleanup() surround each of those runs, so no row sees the windows of
// the one before.
class TestComandos : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<TFRM000> m_w;
    // The class names given to ventanas through fabrica(). The registrations are not tied to the
    // main window, so cleanup() needs this list to take them back.
    QStringList m_registradas;

    TFRM000& main()
    {
        // Built on the first call, after init() has set the root and the clock. Later calls in the
        // same test return the same window.
        if (!m_w) {
            m_w = std::make_unique<TFRM000>();
            // Clears a maximised or full-screen state, so that the size set next is the one that
            // counts for the geometry checks.
            m_w->setWindowState(Qt::WindowNoState);
            m_w->resize(1200, 800);
            m_w->show();
            // A window that is not exposed in time only gives a warning; the test goes on with it.
            if (!QTest::qWaitForWindowExposed(m_w.get()))
                qWarning("la ventana principal no se mostró");
        }
        return *m_w;
    }
    void fabrica(const QString& clase, std::function<QWidget*()> crear)
    {
        ventanas::registrarFabrica(clase, std::move(crear));
        m_registradas << clase;
    }
    void fabrica(const QString& clase, const QString& nombre, QSize size = QSize(400, 300))
    {
        // nombre and size are captured by value because the lambda runs later, when a command
        // opens the window and the arguments of this call are gone. Each run makes a new window.
        fabrica(clase, [nombre, size] { return new Ventana(nombre, size); });
    }

private slots:
    void init()
    {
        // The directory has to exist before Paths points at it, and both come before main(), so
        // the window is built on this root.
        m_root = std::make_unique<QTemporaryDir>();
        QDir(m_root->path()).mkpath("Ini");
        Paths::setRoot(m_root->path());
        Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        AppControl::reset();
        Ventana::cierres().clear();
    }
    void cleanup()
    {
        // The main window goes first and its pending deletions are processed, so no work window is
        // left when its class is taken out of the registry.
        m_w.reset();
        procesarBorrados();
        for (const QString& c : m_registradas)
            ventanas::quitar(c);
        m_registradas.clear();
        // These names are removed whether or not the test installed them. A failed check leaves
        // the test function at once, so a test could not be relied on to do it, and the installed
        // lambdas refer to its local variables. A dialog name used in a new test has to be added
        // here.
        for (const char* d : {"FRMAcceso", "FRM301_2", "FRM403", "FRM503", "FRM801", "FRMVersion", "ActualizarSistema",
                              "FRMInicioFirebird"})
            ventanas::quitarDialogo(QString::fromLatin1(d));
        // Registered directly with registrar(), not through fabrica(), so it is not in
        // m_registradas.
        ventanas::quitar(QStringLiteral("TFRMTipada"));
        // The opener set by the help test captures that test's locals by reference and must not
        // outlive it.
        TFRM000::setAbridorAyuda({});
        AppControl::reset();
        Clock::clearFixed();
        Paths::setRoot(QString());
        // Last, because destroying the QTemporaryDir deletes the directory from disk.
        m_root.reset();
    }

    // ---- one work window at a time

    void openingASecondWorkWindowClosesTheFirst()
    {
        fabrica("TFRM405", "FRM405", QSize(500, 400));
        fabrica("TFRM401", "FRM401", QSize(640, 480));
        TFRM000& w = main();
        // No rights are loaded in these tests, so the items a test triggers are enabled by hand.
        w.item("E6")->setEnabled(true);
        w.item("E1")->setEnabled(true);

        w.item("E6")->trigger();
        QVERIFY(FRM405);
        QCOMPARE(FRM405->objectName(), QString("FRM405"));
        // A QPointer turns null when its object is destroyed. It keeps "the global is cleared",
        // which happens at once, apart from "the window is freed", which needs procesarBorrados().
        QPointer<QWidget> corte = FRM405;
        QCOMPARE(visibles(w).size(), 1);

        w.item("E1")->trigger();
        // The cash cut was closed first and its global cleared at once.
        QCOMPARE(Ventana::cierres(), QStringList{"FRM405"});
        QVERIFY(!FRM405);
        QVERIFY(FRM401);
        QCOMPARE(visibles(w).size(), 1);
        // Until here the closed frame is still in the MDI area, only hidden; afterwards one frame
        // is left.
        procesarBorrados();
        QVERIFY(corte.isNull());
        QCOMPARE(w.MDIArea->subWindowList().size(), 1);

        // Centred in the work area, then raised: its top is 80 pixels above the vertically
        // centred position in the main window.
        QMdiSubWindow* frame = visibles(w).first();
        QCOMPARE(frame->widget(), FRM401);
        // Login keeps the measures of the frame, borders and title bar included, not those of the
        // window inside it. The centring is worked out from them.
        QCOMPARE(w.Login.w1, frame->width());
        QCOMPARE(w.Login.hi1, frame->height());
        QCOMPARE(w.Login.l, (w.width() - frame->width()) / 2);
        QCOMPARE(w.Login.t, (w.height() - frame->height()) / 2);
        // For example, a frame 510 high in the 800 high main window gives t = (800 - 510) / 2 =
        // 145, and the frame opens at y = 65.
        QCOMPARE(frame->y(), w.Login.t - 80);
        // Across, the frame is centred in the viewport of the work area and not by Login.l, which
        // is measured against the whole main window.
        QCOMPARE(frame->x(), (w.MDIArea->viewport()->width() - frame->width()) / 2);
        // Its designed size, with the frame around it.
        QCOMPARE(frame->widget()->size(), QSize(640, 480));
        QVERIFY(frame->width() > 640 && frame->height() > 480);
    }

    void closingTheWindowClearsItsGlobalAndFreesIt()
    {
        fabrica("TFRM100", "FRM100");
        TFRM000& w = main();
        w.item("B1")->setEnabled(true);
        w.item("B1")->trigger();
        QPointer<QWidget> centros = FRM100;
        QVERIFY(centros);
        QVERIFY(visibles(w).first()->close()); // the user closes its frame
        // The pointer can still be read after the closing because the deletion is only queued. The
        // window inside must have been asked exactly once, though it was the frame that was
        // closed.
        QCOMPARE(static_cast<Ventana*>(centros.data())->preguntas, 1);
        QVERIFY(!FRM100);
        procesarBorrados();
        QVERIFY(centros.isNull());
        QVERIFY(w.MDIArea->subWindowList().isEmpty());
    }

    void aWindowThatFreesItselfTakesItsFrameAlong()
    {
        fabrica("TFRM103", "FRM103");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM103", "Clasificación de Pacientes"));
        QWidget* clases = FRM103;
        QVERIFY(clases);
        // No close event takes place on this path, so the global and the frame have to follow the
        // destruction of the window itself.
        clases->deleteLater();
        procesarBorrados();
        QVERIFY(!FRM103);
        // The second pass covers a frame deletion that was queued while the first pass destroyed
        // the window.
        procesarBorrados();
        QVERIFY(w.MDIArea->subWindowList().isEmpty());
    }

    void aWindowThatClosesItselfTakesItsFrameAlong()
    {
        fabrica("TFRM108", "FRM108");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM108", "Forma de Pago"));
        QPointer<QWidget> formas = FRM108;
        // The closing starts at the inner window this time, not at the frame. The frame must
        // disappear with it without asking the window a second time.
        QVERIFY(formas->close()); // its own "Salir"
        QCOMPARE(static_cast<Ventana*>(formas.data())->preguntas, 1);
        QVERIFY(!FRM108);
        QVERIFY(visibles(w).isEmpty());
        procesarBorrados();
        QVERIFY(formas.isNull());
        QVERIFY(w.MDIArea->subWindowList().isEmpty());
    }

    void aClassWithItsOwnTypedGlobal()
    {
        // Ties the class name to a global of the window's own type. Opening has to fill it, and
        // CerrarVentana() has to clear it before any deferred deletion runs.
        ventanas::registrar<VentanaTipada>("TFRMTipada", FRMTipada);
        TFRM000& w = main();
        QVERIFY(ventanas::disponible("TFRMTipada"));
        QWidget* abierta = w.AbrirVentana("TFRMTipada", "Prueba");
        QVERIFY(FRMTipada);
        QCOMPARE(static_cast<QWidget*>(FRMTipada), abierta);
        QCOMPARE(ventanas::abierta("TFRMTipada"), abierta);
        QVERIFY(w.CerrarVentana());
        QVERIFY(!FRMTipada);
        QVERIFY(!ventanas::abierta("TFRMTipada"));
    }

    void closingGoesFromTheLastWindowToTheFirst()
    {
        TFRM000& w = main();
        for (const char* n : {"primera", "segunda", "tercera"}) {
            // Added straight to the MDI area, because AbrirVentana closes the window before it and
            // would never leave three open together.
            QMdiSubWindow* s = w.MDIArea->addSubWindow(new Ventana(QString::fromLatin1(n)));
            // Closing such a frame queues its deletion. That gives the second CerrarVentana()
            // below hidden frames to skip.
            s->setAttribute(Qt::WA_DeleteOnClose);
            s->show();
        }
        // The order of activation does not matter, only the order of opening.
        w.MDIArea->setActiveSubWindow(w.MDIArea->subWindowList().first());
        QVERIFY(w.CerrarVentana());
        QCOMPARE(Ventana::cierres(), (QStringList{"tercera", "segunda", "primera"}));
        QVERIFY(visibles(w).isEmpty());
        // Closed windows waiting for their deletion are not closed again.
        QVERIFY(w.CerrarVentana());
        // CerrarVentana() also answers true when there was nothing left to close, so an empty work
        // area does not stop the next window from opening.
        QCOMPARE(Ventana::cierres().size(), 3);
    }

    void aWindowThatRefusesToCloseStaysAndNothingElseOpens()
    {
        // Captured by reference, so the test can reach the window the factory made and later let
        // it close.
        Ventana* terca = nullptr;
        fabrica("TFRM404", [&terca] {
            terca = new Ventana(QStringLiteral("FRM404"));
            terca->rehusar = true;
            return terca;
        });
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM404", "Cancelación Pagos"));
        // A null result means nothing was opened. The window that refused keeps its global and its
        // frame, and FRM405 is never filled.
        QVERIFY(!w.AbrirVentana("TFRM405", "Corte de Caja"));
        QCOMPARE(FRM404, static_cast<QWidget*>(terca));
        QVERIFY(!FRM405);
        QCOMPARE(visibles(w).size(), 1);
        terca->rehusar = false;
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        QVERIFY(!FRM404);
    }

    void centrarVentana_data()
    {
        QTest::addColumn<QSize>("main");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("lt");
        QTest::newRow("even") << QSize(1200, 800) << QSize(400, 300) << QPoint(400, 250);
        // (1001 - 400) / 2 is 300.5 and (701 - 300) / 2 is 200.5; the halves are dropped, which
        // gives 300 and 200.
        QTest::newRow("odd halves drop") << QSize(1001, 701) << QSize(400, 300) << QPoint(300, 200);
        QTest::newRow("same size") << QSize(640, 480) << QSize(640, 480) << QPoint(0, 0);
        // Larger than the main window: toward zero, not down.
        QTest::newRow("larger") << QSize(800, 600) << QSize(1001, 703) << QPoint(-100, -51);
    }
    void centrarVentana()
    {
        QFETCH(QSize, main);
        QFETCH(QSize, window);
        QFETCH(QPoint, lt);
        // Integer division in C++ cuts toward zero. In the "larger" row 800 - 1001 = -201 gives
        // -100, where rounding down would give -101, and 600 - 703 = -103 gives -51.
        QCOMPARE(ventanas::centrar(main.width(), main.height(), window.width(), window.height()), lt);
        // The fetched QSize named main hides the method, hence this->.
        TFRM000& w = this->main();
        w.resize(main);
        w.CentrarVentana(window.width(), window.height());
        // Compared with the size the window really has, because a minimum size or the window
        // manager may not grant the one asked for.
        QCOMPARE(QPoint(w.Login.l, w.Login.t),
                 QPoint((w.width() - window.width()) / 2, (w.height() - window.height()) / 2));
    }

    // On a 1366 x 768 screen the rule (centred, then 80 up) would put the top of a tall
    // window above the work area; it starts at the area's edge instead, and the area scrolls
    // to the part that does not fit.
    void aWindowOpensInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small: the rule as it is") << QSize(500, 300);
        QTest::newRow("tall, fits the area") << QSize(760, 560);
        QTest::newRow("taller than the area") << QSize(900, 820);
        QTest::newRow("wider than the area") << QSize(1500, 400);
    }
    void aWindowOpensInView()
    {
        QFETCH(QSize, size);
        fabrica("TFRM401", "FRM401", size);
        TFRM000& w = main();
        w.resize(1366, 768);
        // A resize may be settled only after events have been handled, so the check is repeated
        // until the size is right. The positions below depend on it.
        QTRY_COMPARE(w.size(), QSize(1366, 768));
        QVERIFY(w.AbrirVentana("TFRM401", "Registro de Pagos"));
        QMdiSubWindow* frame = visibles(w).first();
        // Taken before the pending events run, because scroll bars that appear then can take room
        // from the viewport.
        const QSize area = w.MDIArea->viewport()->size();
        // With the main window 768 high, a frame of 590 gives t = 89 and opens at 9. A frame of
        // 850 gives t = -41, so -121 after the 80 pixels, and is held at 0.
        QCOMPARE(frame->y(), std::max(0, w.Login.t - 80));
        QCOMPARE(frame->x(), std::max(0, (area.width() - frame->width()) / 2));
        QVERIFY(frame->y() >= 0 && frame->x() >= 0);
        // This window has no layout and keeps its designed size, even where it is larger than the
        // area.
        QCOMPARE(frame->widget()->size(), size);
        // What does not fit is reached by scrolling the area.
        QCoreApplication::processEvents();
        const bool alto = frame->height() > area.height();
        const bool ancho = frame->width() > area.width();
        // A scroll range above zero must appear exactly on the side where the frame is larger than
        // the area, and not on the other.
        QCOMPARE(w.MDIArea->verticalScrollBar()->maximum() > 0, alto);
        QCOMPARE(w.MDIArea->horizontalScrollBar()->maximum() > 0, ancho);
        if (alto) {
            w.MDIArea->verticalScrollBar()->setValue(w.MDIArea->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            // Scrolled to the end, the lower edge of the frame must lie inside the viewport, so no
            // part of the window is out of reach.
            QVERIFY(frame->geometry().bottom() <= w.MDIArea->viewport()->height());
        }
    }

    // A window whose layout lets it shrink, designed taller than the work area (as the users
    // window and the patient look-up are at 1366 x 768 under a window manager), opens fitted
    // into the area: its last button in view without scrolling.
    void aWindowWithALayoutIsFittedIntoTheArea()
    {
        fabrica("TFRM401", [] {
            auto* v = new Ventana(QStringLiteral("FRM401"), QSize(700, 900));
            auto* col = new QVBoxLayout(v);
            // The text edit takes all the stretch, so it is the part that gives way when the
            // window is made lower, and the button keeps its height.
            col->addWidget(new QTextEdit(v), 1);
            auto* abajo = new QPushButton(QStringLiteral("Grabar"), v);
            abajo->setObjectName(QStringLiteral("abajo"));
            col->addWidget(abajo);
            v->resize(700, 900);
            return v;
        });
        TFRM000& w = main();
        w.resize(1366, 768);
        QTRY_COMPARE(w.size(), QSize(1366, 768));
        QVERIFY(w.AbrirVentana("TFRM401", "Registro de Pagos"));
        QMdiSubWindow* frame = visibles(w).first();
        QCoreApplication::processEvents();
        QWidget* area = w.MDIArea->viewport();
        QVERIFY(frame->height() <= area->height());
        // Only the height is fitted. The width of 700 is kept, with just the margins of the frame
        // added to it.
        QCOMPARE(frame->width(), 700 + frame->contentsMargins().left() + frame->contentsMargins().right());
        QCOMPARE(w.MDIArea->verticalScrollBar()->maximum(), 0);
        auto* b = frame->widget()->findChild<QPushButton*>(QStringLiteral("abajo"));
        // The button's rectangle in viewport coordinates, so that contains() tells whether the
        // whole button can be seen.
        const QRect r(b->mapTo(area, QPoint(0, 0)), b->size());
        QVERIFY(area->rect().contains(r));
    }

    // A work window's title bar shows the program's icon, not the toolkit's.
    void aWorkWindowShowsTheProgramsIcon()
    {
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        QMdiSubWindow* frame = visibles(w).first();
        // QIcon has no equality operator, so both icons are drawn at 16 pixels and the images
        // compared.
        QCOMPARE(frame->windowIcon().pixmap(16).toImage(), kadmo::shell::iconoDelPrograma().pixmap(16).toImage());
    }

    // A window taller than the area: the focus reaching its last button scrolls the area to it.
    void theAreaFollowsTheFocus()
    {
        fabrica("TFRM401", [] {
            auto* v = new Ventana(QStringLiteral("FRM401"), QSize(900, 900));
            auto* arriba = new QPushButton(QStringLiteral("Arriba"), v);
            arriba->setObjectName(QStringLiteral("arriba"));
            arriba->move(20, 20);
            auto* abajo = new QPushButton(QStringLiteral("Registrar"), v);
            abajo->setObjectName(QStringLiteral("abajo"));
            // Placed by hand at y = 860, below the edge of a main window 768 high. Without a
            // layout the window is not shrunk to fit, so the button starts out of view.
            abajo->move(20, 860);
            return v;
        });
        TFRM000& w = main();
        w.resize(1366, 768);
        QTRY_COMPARE(w.size(), QSize(1366, 768));
        QVERIFY(w.AbrirVentana("TFRM401", "Registro de Pagos"));
        QMdiSubWindow* frame = visibles(w).first();
        QCoreApplication::processEvents();
        QWidget* area = w.MDIArea->viewport();
        // True only when the whole button lies inside the viewport; one that is partly cut off
        // does not count.
        auto enVista = [&](const char* nombre) {
            auto* b = frame->widget()->findChild<QPushButton*>(QLatin1String(nombre));
            const QRect r(b->mapTo(area, QPoint(0, 0)), b->size());
            return area->rect().contains(r);
        };
        QVERIFY(!enVista("abajo"));
        frame->widget()->findChild<QPushButton*>(QStringLiteral("abajo"))->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(enVista("abajo"));
        // Back to the top as well: the area has to follow the focus in both directions.
        frame->widget()->findChild<QPushButton*>(QStringLiteral("arriba"))->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(enVista("arriba"));
    }

    // ---- a window no subsystem registered

    // Not a notice in place of the window: the user reads that the window could not open,
    // the log which class was missing, and the window open before stays as it was.
    void aWindowNobodyRegisteredIsReportedAndClosesNothing_data()
    {
        // Each row pairs a menu item with the class its command asks for. None of these classes
        // may be registered in this test.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("clase");
        QTest::newRow("B1") << "B1"
                            << "TFRM100";
        QTest::newRow("B12") << "B12"
                             << "TFRM111";
        QTest::newRow("E1") << "E1"
                            << "TFRM401";
        QTest::newRow("E7") << "E7"
                            << "TFRM406";
        QTest::newRow("F3") << "F3"
                            << "TFRM504";
        QTest::newRow("I2") << "I2"
                            << "TFRMDatosCaja";
    }
    void aWindowNobodyRegisteredIsReportedAndClosesNothing()
    {
        QFETCH(QString, item);
        QFETCH(QString, clase);
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        QPointer<QWidget> corte = FRM405;
        w.item(item)->setEnabled(true);
        // Collects the message boxes raised while it exists, so the trigger returns without a
        // user's answer. It is made just before the trigger, so only the boxes of that command are
        // counted.
        Messages::Script boxes;
        w.item(item)->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        // The user reads the caption of the menu item. The class name belongs in the details,
        // which are checked next.
        QCOMPARE(boxes.last().text,
                 QString("No se pudo abrir la ventana «%1».").arg(kadmo::shell::leyenda(w.item(item)->text())));
        QVERIFY2(boxes.last().details.contains(clase), qPrintable(boxes.last().details));
        // The same window object must still be there, not one opened again. The missing class
        // therefore has to be noticed before the open window is closed.
        QVERIFY(corte && FRM405 == corte);
        QCOMPARE(visibles(w).size(), 1);
        QVERIFY(Ventana::cierres().isEmpty());
    }

    // "Registrar Abono a Cuenta" and its button open the payment on account window, after
    // the other work windows closed; "Registro de Pagos" opens the payment window.
    void thePaymentOnAccountIsItsOwnWindow()
    {
        fabrica("TFRM406", "FRM406");
        fabrica("TFRM401", "FRM401");
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        for (const char* i : {"E1", "E6", "E7"})
            w.item(i)->setEnabled(true);
        w.item("E6")->trigger();
        Messages::Script boxes;
        // Opened from the toolbar, while the steps around it use the menu items.
        w.toolButton("Abono")->trigger();
        QVERIFY(FRM406);
        QCOMPARE(Ventana::cierres(), QStringList{"FRM405"});
        QCOMPARE(visibles(w).size(), 1);
        w.item("E1")->trigger();
        QVERIFY(FRM401);
        QCOMPARE(visibles(w).size(), 1);
        QCOMPARE(boxes.count(), 0);
    }

    void consultationFlagOfThePatientWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("conExp");
        // Where a command sets the flag, the row starts from the opposite value, so a command that
        // left it alone would fail. The E1 row starts and ends at true because that command must
        // not touch it.
        QTest::newRow("E2 Datos Paciente") << "E2" << true << false;
        QTest::newRow("F1 Consultar Expediente") << "F1" << false << true;
        QTest::newRow("H1a Estadisticas") << "H1a" << true << false;
        QTest::newRow("E1 leaves it") << "E1" << true << true;
    }
    void consultationFlagOfThePatientWindows()
    {
        QFETCH(QString, item);
        QFETCH(bool, before);
        QFETCH(bool, conExp);
        fabrica("TFRM402", "FRM402");
        fabrica("TFRM302", "FRM302");
        fabrica("TFRM401", "FRM401");
        TFRM000& w = main();
        w.ConExp = before;
        w.item(item)->setEnabled(true);
        w.item(item)->trigger();
        QCOMPARE(w.ConExp, conExp);
    }

    // ---- the whole-run dialogs

    void aDialogNobodyInstalledIsReportedAsAFault_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("global");
        QTest::addColumn<bool>("closesWindows");
        // D2 is the only row whose command closes the work windows first, and it does so even
        // though its dialog is not installed. The other commands leave the cash cut open.
        QTest::newRow("D2") << "D2"
                            << "FRM301_2" << true;
        QTest::newRow("E3") << "E3"
                            << "FRM403" << false;
        QTest::newRow("F2") << "F2"
                            << "FRM503" << false;
        QTest::newRow("J2a") << "J2a"
                             << "FRM801" << false;
        QTest::newRow("K2") << "K2"
                            << "ActualizarSistema" << false;
        QTest::newRow("K3") << "K3"
                            << "FRMVersion" << false;
    }
    void aDialogNobodyInstalledIsReportedAsAFault()
    {
        QFETCH(QString, item);
        QFETCH(QString, global);
        QFETCH(bool, closesWindows);
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        w.item(item)->setEnabled(true);
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));

        Messages::Script boxes;
        w.item(item)->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text,
                 QString("No se pudo mostrar «%1».").arg(kadmo::shell::leyenda(w.item(item)->text())));
        QVERIFY2(boxes.last().details.contains(global), qPrintable(boxes.last().details));
        // The global is cleared at once on closing, so it tells whether the command closed the
        // window, with no deletions to process.
        QCOMPARE(FRM405 == nullptr, closesWindows);

        // Once the dialog's unit installs how it is shown, the command shows it.
        int shown = 0;
        // The registration is looked up at each trigger, so it works for a main window that
        // already exists. The box count stays at 1, since the second trigger raises no error.
        // cleanup() must remove the entry, as it refers to the local shown.
        ventanas::registrarDialogo(global, [&shown] { ++shown; });
        w.item(item)->trigger();
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.count(), 1);
    }

    // Without the login dialog (a main window made alone) the re-login closes the work
    // windows and shows nothing.
    void reLoginWithoutTheLoginDialogOnlyClosesTheWindows()
    {
        fabrica("TFRM405", "FRM405");
        TFRM000& w = main();
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        Messages::Script boxes;
        // Unlike the commands of the other dialogs, this one raises no error box when its dialog
        // is not installed.
        w.item("J1")->trigger();
        QVERIFY(!FRM405);
        QCOMPARE(boxes.count(), 0);
    }

    void theFirstRunWizardIsShownByItsUnit()
    {
        TFRM000& w = main();
        Messages::Script boxes;
        // Called directly and not through a menu item. The first call finds nothing installed and
        // reports an error; the second finds the entry and raises no further box.
        w.InicioFirebird();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        int shown = 0;
        ventanas::registrarDialogo("FRMInicioFirebird", [&shown] { ++shown; });
        w.InicioFirebird();
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.count(), 1);
    }

    void admissionClosesAVisibleStudentsListFirst()
    {
        fabrica("TFRM301", "FRM301");
        TFRM000& w = main();
        QDialog* alumnos = dialogoDeLaCorrida(w, "FRM301_2");
        alumnos->show();
        w.item("D1")->setEnabled(true);
        Messages::Script boxes;
        w.item("D1")->trigger();
        // The raw pointer is read after the command, which holds only as long as the command
        // closes the dialog without destroying it on the spot.
        QVERIFY(!alumnos->isVisible());
        QVERIFY(FRM301);
        QCOMPARE(FRM301->objectName(), QString("FRM301"));
        QCOMPARE(boxes.count(), 0);
    }

    // ---- admissions filters

    void aFilterWithoutTheAdmissionsWindowOnlyChangesTheFilter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("filtro");
        QTest::newRow("Admisiones de Hoy") << "D1a" << 1;
        QTest::newRow("Admisiones Autorizadas") << "D1b" << 2;
        QTest::newRow("Admisiones Ultimo Mes") << "D1c" << 3;
    }
    void aFilterWithoutTheAdmissionsWindowOnlyChangesTheFilter()
    {
        QFETCH(QString, item);
        QFETCH(int, filtro);
        TFRM000& w = main();
        // Starts at 0, a value none of the three items sets, so the change shows in each row.
        w.FiltroAdm = 0;
        for (const char* f : {"D1a", "D1b", "D1c"})
            w.item(f)->setVisible(true); // as the rights show them
        Messages::Script boxes;
        w.item(item)->trigger();
        QCOMPARE(int(w.FiltroAdm), filtro);
        // Exactly one of the three items may carry the mark: the one just chosen.
        for (const char* f : {"D1a", "D1b", "D1c"})
            QCOMPARE(w.item(f)->isChecked(), item == QLatin1String(f));
        QVERIFY(w.MDIArea->subWindowList().isEmpty());
        QCOMPARE(boxes.count(), 0);
        // Choosing it again keeps it chosen.
        w.item(item)->trigger();
        // A plain checkable QAction switches itself off when triggered a second time; the chosen
        // filter item must not.
        QVERIFY(w.item(item)->isChecked());
        // A direct call takes the mark off all three items, the chosen one included.
        w.FiltroAdmision();
        for (const char* f : {"D1a", "D1b", "D1c"})
            QVERIFY(!w.item(f)->isChecked());
    }

    void aFilterReloadsTheOpenAdmissionsList()
    {
        Admisiones* admisiones = nullptr;
        // The factory is registered before the main window exists, so the lambda captures this
        // pointer by reference. It must be filled before D1 is triggered.
        TFRM000* main = nullptr;
        fabrica("TFRM301", [&] {
            admisiones = new Admisiones;
            admisiones->FRM000Filtro = [&main] { return int(main->FiltroAdm); };
            return admisiones;
        });
        TFRM000& w = this->main();
        main = &w;
        w.item("D1b")->setVisible(true);
        w.item("D1")->setEnabled(true);
        w.item("D1")->trigger();
        QVERIFY(FRM301);
        w.item("D1b")->trigger();
        // A single entry shows two things: opening the window through D1 did not call
        // CargarAdmision(), and FiltroAdm was already 2 when the filter command called it.
        QCOMPARE(admisiones->filtros, QList<int>{2});
    }

    // ---- progress

    void progressOfATenStepLoop()
    {
        TFRM000& w = main();
        QProgressBar* bar = w.ProgressBar1;
        w.Login.Porcentaje = 10;
        w.Barra1();
        // Set after Barra1(), which puts the bar back to its start. ProBar is the amount each call
        // of Barra() adds.
        bar->setMaximum(10);
        w.Login.ProBar = 1.0;
        QCOMPARE(bar->value(), 0);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(bar->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(bar->palette().color(QPalette::Highlight), w.StyleKadmo.KadmoColor);

        // The colour is chosen from the position each call finds: black from 4 on.
        QList<int> positions;
        QList<bool> black;
        for (int step = 1; step <= 10; ++step) {
            // Read before the call, because the colour follows the position found and not the one
            // reached: the step from 3 to 4 still leaves the text white, and the step from 4 to 5
            // turns it black.
            const int found = bar->value();
            w.Barra();
            positions << bar->value();
            black << (bar->palette().color(QPalette::Text) == QColor(Qt::black));
            QCOMPARE(black.last(), found >= 4);
        }
        QCOMPARE(positions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(bar->isTextVisible());
        // At the maximum the next call starts over.
        w.Barra();
        // The call that starts over adds nothing: the bar goes from 10 to 0, not to 1.
        QCOMPARE(bar->value(), 0);
        QCOMPARE(w.posicionBarra(), 0.0);
        w.Barra1();
        QCOMPARE(bar->value(), 0);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(bar->palette().color(QPalette::Text), QColor(Qt::white));
    }

    void progressStepsOfOtherSizes()
    {
        TFRM000& w = main();
        QProgressBar* bar = w.ProgressBar1;
        w.Login.Porcentaje = 4;
        w.Barra1();
        bar->setMaximum(4);
        w.Login.ProBar = 1.5;
        QList<double> positions;
        QList<int> shown;
        for (int i = 0; i < 5; ++i) {
            w.Barra();
            // posicionBarra() keeps the exact position, while the bar holds whole numbers. Adding
            // up the bar's own value would lose the half of each step.
            positions << w.posicionBarra();
            shown << bar->value();
        }
        // 4.5 is past the end: the bar shows its maximum, and the next call starts over.
        QCOMPARE(positions, (QList<double>{1.5, 3.0, 4.5, 0.0, 1.5}));
        // The fraction is dropped for display, so 1.5 shows as 1. 4.5 is capped at the maximum of
        // 4, and since the position has passed the end, the next call goes to 0 and the one after
        // it to 1.5.
        QCOMPARE(shown, (QList<int>{1, 3, 4, 0, 1}));
    }

    void timersRunInsideTheLoop()
    {
        TFRM000& w = main();
        w.Login.Porcentaje = 3;
        w.Barra1();
        w.ProgressBar1->setMaximum(3);
        w.Login.ProBar = 1;
        bool ticked = false;
        // A zero timer fires only when events are processed, so ticked shows that Barra()
        // processes them itself. Code that calls it in a loop must expect other slots to run in
        // between.
        QTimer::singleShot(0, &w, [&ticked] { ticked = true; });
        w.Barra();
        QVERIFY(ticked);
    }

    // ---- help

    void helpOpensTheHelpFile()
    {
        TFRM000& w = main();
        QList<QUrl> opened;
        bool answer = true;
        // Replaces the opener, so no external program starts. The answer is read through a
        // reference and can be changed between calls.
        TFRM000::setAbridorAyuda([&](const QUrl& url) {
            opened << url;
            return answer;
        });
        Messages::Script boxes;
        const QString file = QDir(m_root->path()).filePath("HelpFile/KADMO.chm");

        w.item("K1")->trigger();
        // With the file missing the opener is not even asked, and the warning names the full path
        // in the platform's notation.
        QVERIFY(opened.isEmpty());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().text, TFRM000::AyudaNoEncontrada.arg(QDir::toNativeSeparators(file)));

        QVERIFY(QDir(m_root->path()).mkpath("HelpFile"));
        QFile chm(file);
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.write("ITSF");
        chm.close();
        // The toolbar button leads to the same help file. The count of boxes stays at 1, since the
        // opener answered true.
        w.toolButton("Ayuda")->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QCOMPARE(boxes.count(), 1);

        // The file is there but the opener reports failure, which has a message of its own,
        // different from the one for a missing file.
        answer = false;
        w.item("K1")->trigger();
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, TFRM000::AyudaNoAbierta.arg(QDir::toNativeSeparators(file)));
    }

    // ---- the items outside the rights

    void theToolbarReachesTheAlwaysOnCommands()
    {
        TFRM000& w = main();
        // The captions hold accented letters, so they are decoded as UTF-8 before the lookup.
        for (const char* b : {"Preliminar", "Conf. Imp.", "Usuario", "Ayuda", "Salida"})
            QVERIFY2(w.toolButton(QString::fromUtf8(b))->isEnabled(), b);
        for (const char* b : {"Admisión", "Exp.", "Nota Pgo.", "Corte Caja", "Abono", "Edo. Cta."})
            QVERIFY2(!w.toolButton(QString::fromUtf8(b))->isEnabled(), b);
        // The login dialog is not there in this test: the re-login only closes the windows.
        fabrica("TFRM405", "FRM405");
        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        Messages::Script boxes;
        w.toolButton("Usuario")->trigger();
        QVERIFY(!FRM405);
        QCOMPARE(boxes.count(), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class; without it the meta-object code is missing at link time.
KADMO_TEST_MAIN(TestComandos)
#include "test_comandos.moc"
