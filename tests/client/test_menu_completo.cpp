#include "accesoporteclado.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/admisiones/tfrm407.h"
#include "client/app/arranque.h"
#include "client/caja/tfrm401.h"
#include "client/catalogos/catalogo.h"
#include "client/install/installation.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/report/reportoutput.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <functional>
#include <memory>

using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

const QString kClave = QStringLiteral("clave12");

// What a command opens when it works: a work window of its class, a whole-run dialog shown
// modally or left open beside the main window, or nothing at all.
struct Esperado {
    enum Forma { Nada, Ventana, Modal, Abierto } forma = Nada;
    QString clase;
};

Esperado esperado(const QString& codigo)
{
    static const QHash<QString, Esperado> tabla = [] {
        QHash<QString, Esperado> t;
        auto ventana = [&t](const char* c, const char* clase) {
            t.insert(QString::fromLatin1(c), {Esperado::Ventana, QString::fromLatin1(clase)});
        };
        auto modal = [&t](const char* c, const char* clase) {
            t.insert(QString::fromLatin1(c), {Esperado::Modal, QString::fromLatin1(clase)});
        };
        ventana("B1", "TFRM100");
        ventana("B2", "TFRM105");
        ventana("B3", "TFRM102");
        ventana("B4", "TFRM103");
        ventana("B5", "TFRM104");
        ventana("B6", "TFRM101");
        ventana("B7", "TFRM108");
        ventana("B8", "TFRM109");
        ventana("B9", "TFRM107");
        ventana("B10", "TFRM106");
        ventana("B11", "TFRM110");
        ventana("B12", "TFRM111");
        ventana("D1", "TFRM301");
        ventana("E1", "TFRM401");
        ventana("E2", "TFRM402");
        ventana("E4", "TFRM404");
        ventana("E6", "TFRM405");
        ventana("E7", "TFRM406");
        ventana("E8", "TFRM407");
        ventana("E9", "TFRMEstadoCta");
        ventana("F1", "TFRM402");
        ventana("F3", "TFRM504");
        ventana("H1a", "TFRM302");
        ventana("I1", "TFRMControlUsuarios");
        ventana("I2", "TFRMDatosCaja");
        modal("A2", "QPrintDialog");
        modal("A3", "TFRMControlPanel");
        modal("F2", "TFRM503");
        modal("J1", "TFRMAcceso");
        modal("J2a", "TFRM801");
        modal("K3", "TFRMVersion");
        t.insert(QStringLiteral("D2"), {Esperado::Abierto, QStringLiteral("TFRM301_2")});
        t.insert(QStringLiteral("E3"), {Esperado::Abierto, QStringLiteral("TFRM403")});
        return t;
    }();
    return tabla.value(codigo);
}

// The messages the commands' own rules show on the way, each with the command that may
// show it; any other box is a fault the walk reports.
QStringList permitidos(const QString& codigo)
{
    if (codigo == QLatin1String("E8"))
        return {TFRM407::SinFecha};
    if (codigo == QLatin1String("K1"))
        return {TFRM000::AyudaNoEncontrada.arg(
            QDir::toNativeSeparators(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\HelpFile\\KADMO.chm"))))};
    return {};
}

// Commands the walk does not run: what they do leaves the test.
bool omitido(const QString& codigo)
{
    // "Salir" ends the program; "Actualizar Sistema" hands over to the updater, another
    // program, which ends this one.
    return codigo == QLatin1String("A4") || codigo == QLatin1String("K2");
}

struct Usuario {
    QString usuario;
    QString acceso;
    QStringList derechos; // the rights columns holding "S"
};

void agregar(const Usuario& u, int id)
{
    const QString clinic = Installation::clinicDatabase();
    TestInstallation::exec(clinic,
                           "insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, centro, turno, "
                           "num_caja, origen, mpo) select ?, ?, ?, ?, ?, centro, 'MA', 1, ciudad, 1 from ctroatencion "
                           "order by centro rows 1",
                           {u.usuario, kadmo::hashPassword(kClave), QStringLiteral("Nombre de ") + u.usuario,
                            QStringLiteral("Corto ") + u.usuario, u.acceso});
    QStringList cols{QStringLiteral("usuario"), QStringLiteral("acceso"), QStringLiteral("origen"),
                     QStringLiteral("centro")};
    QStringList marks{"?", "?", "(select first 1 ciudad from ctroatencion order by centro)",
                      "(select first 1 centro from ctroatencion order by centro)"};
    QVariantList values{u.usuario, u.acceso};
    for (const QString& d : u.derechos) {
        cols << d;
        marks << QStringLiteral("'S'");
    }
    TestInstallation::exec(
        clinic, QStringLiteral("insert into usuarios_m (%1) values (%2)").arg(cols.join(','), marks.join(',')), values);
    if (u.acceso == QLatin1String("CA"))
        TestInstallation::exec(Installation::financeDatabase(),
                               "insert into cg_usuario (usuarioid, app_login, mpo) values (?, ?, 1)",
                               {100 + id, u.usuario.toUpper()});
}

// Closes whatever modal window comes up, as a user answering it would: Escape, that is the
// dialog's own reject, and only after that failed a few times its end by force.
class Cerrador : public QObject {
public:
    Cerrador()
    {
        m_timer.setInterval(15);
        connect(&m_timer, &QTimer::timeout, this, [this] { cerrar(); });
        m_timer.start();
    }
    QStringList vistos;   // class names of the modal windows, in order
    QStringList rebeldes; // those that would not close by their own reject
    void olvidar()
    {
        vistos.clear();
        m_intentos.clear();
    }

private:
    void cerrar()
    {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        const QString clase = QString::fromLatin1(m->metaObject()->className());
        int& intentos = m_intentos[m];
        if (intentos == 0)
            vistos << clase;
        ++intentos;
        auto* d = qobject_cast<QDialog*>(m);
        if (intentos <= 3) {
            if (d)
                d->reject();
            else
                m->close();
        } else {
            rebeldes << clase;
            if (d)
                d->done(QDialog::Rejected);
            else
                m->hide();
        }
    }
    QTimer m_timer;
    QHash<QWidget*, int> m_intentos;
};

QString ventanaAbierta()
{
    QStringList clases = ventanas::clasesPropias();
    clases << QStringLiteral("TFRMControlUsuarios");
    for (const QString& c : clases)
        if (ventanas::abierta(c))
            return c;
    return {};
}

// The dialogs left open beside the main window (the non-modal ones).
QStringList dialogosAbiertos()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != FRM000 && w->isVisible() && qobject_cast<QDialog*>(w))
            out << QString::fromLatin1(w->metaObject()->className());
    return out;
}

void cerrarDialogosAbiertos()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != FRM000 && w->isVisible() && qobject_cast<QDialog*>(w))
            w->close();
}

// A notice shown in place of a window, on anything visible.
QString avisoDeNoDisponible()
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* l = qobject_cast<QLabel*>(w);
        if (l && l->isVisible() && l->text().contains(QStringLiteral("no está disponible en esta versión")))
            return l->text();
    }
    return {};
}

// Every command a user can reach in the menus: enabled, visible, in a menu that opens.
void comandos(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        if (a->menu())
            comandos(a->menu(), out);
        else
            out << a;
    }
}

QList<QAction*> comandosDelMenu()
{
    QList<QAction*> out;
    for (QAction* top : FRM000->menuBar()->actions())
        if (top->menu() && top->isVisible() && top->isEnabled())
            comandos(top->menu(), out);
    return out;
}

// The letter of an "&" caption, in capitals; null for none.
QChar letraDe(const QString& texto)
{
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char('&'))
            continue;
        if (texto.at(i + 1) != QLatin1Char('&'))
            return texto.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

// The menus of the bar the user sees, in order.
QList<QAction*> menusVisibles()
{
    QList<QAction*> out;
    for (QAction* top : FRM000->menuBar()->actions())
        if (top->menu() && top->isVisible())
            out << top;
    return out;
}

// The Alt letters a work window gives its buttons and labels that one of the bar's menus
// also has, one line each.
QStringList letrasQueChocan(QWidget* ventana)
{
    QHash<QChar, QString> delMenu;
    for (QAction* top : menusVisibles())
        if (const QChar c = letraDe(top->text()); !c.isNull())
            delMenu.insert(c, kadmo::shell::leyenda(top->text()));
    QStringList out;
    auto revisar = [&](QWidget* w, const QString& texto) {
        const QChar c = letraDe(texto);
        if (!c.isNull() && w->isVisibleTo(ventana) && delMenu.contains(c))
            out << QStringLiteral("«%1» tiene Alt+%2, la letra del menú «%3»").arg(texto, c, delMenu.value(c));
    };
    for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>())
        revisar(b, b->text());
    for (QLabel* l : ventana->findChildren<QLabel*>())
        if (l->buddy())
            revisar(l, l->text());
    for (QGroupBox* g : ventana->findChildren<QGroupBox*>())
        revisar(g, g->title());
    for (QTabWidget* t : ventana->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            revisar(t, t->tabText(i));
    return out;
}

// A key as a user presses it: to the open menu, or where the keyboard is.
void tecla(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* destino = QApplication::activePopupWidget();
    if (!destino) {
        destino = QApplication::focusWidget();
        if (!destino || destino->window() != FRM000)
            destino = FRM000;
    }
    QTest::keyClick(destino, key, mods);
}

// The letter of a caption typed in an open menu.
void letra(const QString& caption)
{
    const QChar c = letraDe(caption);
    QTest::keyClick(QApplication::activePopupWidget(), char(c.toLower().toLatin1()));
}

QStringList codigos(const QList<QAction*>& acciones)
{
    QStringList out;
    for (QAction* a : acciones)
        out << a->objectName();
    return out;
}

} // namespace

// The whole main menu and the toolbar as each level of user meets them, logged in through
// the login dialog: every command a user can reach opens its own window, shows only its
// own messages and leaves the client working.
class TestMenuCompleto : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    QHash<QString, QString> m_claves;
    int m_ayudas = 0;
    QSet<QString> m_conVista; // the work windows whose preview showed a report

    // Logs in by keyboard through "Acceso a Usuario", as test_acceso does.
    bool entrar(const QString& usuario)
    {
        return kadmo::test::entrarPorTeclado(usuario, m_claves.value(usuario, kClave));
    }

    // Runs one command as a user does and checks what it opened. The faults go to
    // `fallas`, one line each, so one walk reports all of them.
    // `hacer` is how the user runs it (keys); the item's trigger when empty.
    void correr(const QString& codigo, QAction* accion, Cerrador& cerrador, QStringList& fallas,
                const std::function<void()>& hacer = {})
    {
        const Esperado e = esperado(codigo);
        cerrador.olvidar();
        const int ayudas = m_ayudas;
        Messages::Script boxes;
        if (hacer)
            hacer();
        else
            accion->trigger();
        QCoreApplication::processEvents();

        const QString ventana = ventanaAbierta();
        const QStringList abiertos = dialogosAbiertos();
        const QString debia = e.forma == Esperado::Nada ? QStringLiteral("nada") : e.clase;
        auto falla
            = [&](const QString& que) { fallas << QStringLiteral("%1 (%2): %3").arg(codigo, accion->text(), que); };

        if (ventana != (e.forma == Esperado::Ventana ? e.clase : QString()))
            falla(QStringLiteral("abrió la ventana «%1», debía %2").arg(ventana, debia));
        if (cerrador.vistos != (e.forma == Esperado::Modal ? QStringList{e.clase} : QStringList()))
            falla(QStringLiteral("mostró %1, debía %2").arg(cerrador.vistos.join(", "), debia));
        if (abiertos != (e.forma == Esperado::Abierto ? QStringList{e.clase} : QStringList()))
            falla(QStringLiteral("dejó abiertos %1, debía %2").arg(abiertos.join(", "), debia));
        const QStringList admitidos = permitidos(codigo);
        for (const Messages::Shown& s : boxes.shown())
            if (!admitidos.contains(s.text))
                falla(QStringLiteral("mensaje «%1» %2").arg(s.text, s.details));
        // The help opens its file, or says the file is not there.
        if (codigo == QLatin1String("K1") && m_ayudas == ayudas && boxes.count() == 0)
            falla(QStringLiteral("no abrió la ayuda ni dijo por qué"));
        if (kadmo::AppControl::terminated())
            falla(QStringLiteral("terminó el programa"));
        if (const QString aviso = avisoDeNoDisponible(); !aviso.isEmpty())
            falla(QStringLiteral("mostró un aviso de función no disponible: «%1»").arg(aviso));
        // Every date box alive (the window opened, the dialogs of the whole run) takes a date
        // typed the usual ways.
        for (QWidget* x : QApplication::allWidgets())
            if (qobject_cast<QDateEdit*>(x) && !qobject_cast<kadmo::CajaFecha*>(x))
                falla(QStringLiteral("la caja de fecha «%1» de %2 no toma fechas tecleadas")
                          .arg(x->objectName(), x->window()->objectName()));

        // The window's own Alt letters stay its own: a menu of the bar with the same letter
        // would make the key ambiguous, and the button would only take the focus.
        if (QWidget* w = ventana.isEmpty() ? nullptr : ventanas::abierta(ventana))
            for (const QString& choque : letrasQueChocan(w))
                falla(choque);

        // "Presentación preliminar" on the window the command opened: its report, or nothing
        // for a window without one, and never a failure.
        if (e.forma == Esperado::Ventana && !ventana.isEmpty()) {
            kadmo::RecordingSink vista(kadmo::RecordingSink::CaptureOutputs);
            Messages::Script cajas;
            cerrador.olvidar();
            FRM000->item(QStringLiteral("A1"))->trigger();
            QCoreApplication::processEvents();
            for (const Messages::Shown& s : cajas.shown())
                falla(QStringLiteral("su presentación preliminar mostró «%1» %2").arg(s.text, s.details));
            if (!cerrador.vistos.isEmpty())
                falla(QStringLiteral("su presentación preliminar mostró %1").arg(cerrador.vistos.join(", ")));
            if (vista.count() > 0)
                m_conVista.insert(ventana);
        }

        // Back to the bare main window for the next command; closing answers "No" to any
        // question, which no work window may take as a reason to stay.
        cerrarDialogosAbiertos();
        if (!FRM000->CerrarVentana())
            falla(QStringLiteral("su ventana no se dejó cerrar"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The whole walk for the logged-in user: the menu, then the toolbar. The codes of the
    // menu's commands, in menu order.
    QStringList recorrer(QStringList& fallas)
    {
        Cerrador cerrador;
        const QList<QAction*> menu = comandosDelMenu();
        for (QAction* a : menu) {
            if (!omitido(a->objectName()))
                correr(a->objectName(), a, cerrador, fallas);
        }
        for (QAction* b : FRM000->ToolButtons) {
            auto* destino = b->property("kadmoDestino").value<QAction*>();
            if (!b->isVisible() || !b->isEnabled() || !destino || omitido(destino->objectName()))
                continue;
            correr(destino->objectName(), b, cerrador, fallas);
        }
        for (const QString& r : cerrador.rebeldes)
            fallas << QStringLiteral("%1 no se cerró con su propio rechazo").arg(r);
        return codigos(menu);
    }

    // What a command opened, by a run of `hacer`: the work window, the dialogs shown modally
    // or left open, the help; then back to the bare main window, active again.
    QString loQueAbre(const std::function<void()>& hacer, Cerrador& cerrador)
    {
        // The window system hands the activation back a while after a dialog goes: the key is
        // pressed once the main window is the active one and stays so.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(20);
            if (!FRM000->isActiveWindow()) {
                FRM000->activateWindow();
                if (!QTest::qWaitForWindowActive(FRM000))
                    return QStringLiteral("la ventana principal no quedó activa");
            }
        }
        cerrador.olvidar();
        const int ayudas = m_ayudas;
        QString abierto;
        {
            Messages::Script boxes;
            hacer();
            QCoreApplication::processEvents();
            abierto = QStringLiteral("ventana «%1», modal «%2», abiertos «%3», ayuda %4")
                          .arg(ventanaAbierta(), cerrador.vistos.join(", "), dialogosAbiertos().join(", "))
                          .arg(m_ayudas - ayudas);
        }
        cerrarDialogosAbiertos();
        {
            Messages::Script no;
            FRM000->CerrarVentana();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return abierto;
    }

    // The main window active, as a user has it before pressing a key.
    static bool activar()
    {
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(20);
            if (!FRM000->isActiveWindow()) {
                FRM000->activateWindow();
                if (!QTest::qWaitForWindowActive(FRM000))
                    return false;
            }
        }
        return true;
    }

    // Escape until no menu is open and the bar has let the keyboard go.
    static void cerrarMenus()
    {
        for (int i = 0; i < 5 && (QApplication::activePopupWidget() || FRM000->menuBar()->hasFocus()); ++i)
            tecla(Qt::Key_Escape);
    }

    // How much of a title of the bar is painted in the colour that marks it.
    static double marcado(QAction* top)
    {
        QMenuBar* barra = FRM000->menuBar();
        const QImage imagen = barra->grab(barra->actionGeometry(top)).toImage();
        const QRgb marca = barra->palette().color(QPalette::Highlight).rgb();
        int n = 0;
        for (int y = 0; y < imagen.height(); ++y)
            for (int x = 0; x < imagen.width(); ++x)
                n += imagen.pixel(x, y) == marca;
        return imagen.isNull() ? 0.0 : double(n) / (imagen.width() * imagen.height());
    }

    static QStringList botonesVisibles()
    {
        QStringList out;
        for (QAction* b : FRM000->ToolButtons)
            if (b->isVisible())
                out << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (sin acción)"));
        return out;
    }

private slots:
    void initTestCase()
    {
        QElapsedTimer reloj;
        reloj.start();
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
        m_inst = std::make_unique<TestInstallation>(true);
        for (const auto& u : m_inst->users())
            m_claves.insert(u.usuario, u.password);
        agregar({"maestro", "MA", {"D1", "D2", "F1", "C1", "C2", "C3", "H1A", "H1B"}}, 1);
        agregar({"alumno", "AL", {"D1", "D2", "F1"}}, 3);
        // A cashier whose rights row grants nothing at all.
        agregar({"nadie", "CA", {}}, 2);
        // A cashier who takes payments and cancels receipts but does not register patients.
        agregar({"sinreg", "CA", {"E1", "E4"}}, 4);
        // The help file is opened by the desktop: here it is only noted.
        TFRM000::setAbridorAyuda([this](const QUrl&) {
            ++m_ayudas;
            return true;
        });
        Messages::Script boxes;
        Arranque::crear();
        QCOMPARE(boxes.count(), 0);
        QVERIFY(FRM000 && FRMAcceso);
        FRM000->setWindowState(Qt::WindowNoState);
        FRM000->resize(1280, 900);
        FRM000->show();
        QVERIFY(QTest::qWaitForWindowExposed(FRM000));
        qInfo("arranque: %lld ms", reloj.elapsed());
    }

    void cleanupTestCase()
    {
        TFRM000::setAbridorAyuda({});
        Arranque::destruir();
        kadmo::AppControl::reset();
        m_inst.reset();
        kadmo::Clock::clearFixed();
    }

    // Each level's reachable commands (the rights' table decides them, test_acceso checks it
    // item by item) are walked whole; the lists here make sure the walk reached them.
    void everyCommandOpensItsOwnWindow_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("botones");
        // The work windows whose "Presentación preliminar" showed a report (the admission
        // printout is for teachers and cashiers only, and of the questionnaire alone, not of
        // the clinical history built on it; the demo has no external laboratory).
        QTest::addColumn<QStringList>("vistas");
        // Every item the rights left enabled, reachable or not (by name, sorted): a submenu
        // left disabled hides what it holds.
        QTest::addColumn<QStringList>("habilitados");
        QTest::newRow("AM administrador")
            << "admin"
            << QStringList{"A1",  "A2",  "A3",  "A4",  "B1",  "B2",  "B3", "B4", "B5", "B6", "B7", "B8", "B11", "B12",
                           "B9",  "B10", "D1",  "D2",  "E1",  "E2",  "E3", "E4", "E6", "E7", "E8", "E9", "F1",  "H1a",
                           "H1b", "H2a", "H2b", "H2c", "H2d", "H2e", "I1", "I2", "J1", "J3", "K1", "K2", "K3"}
            << QStringList{"Preliminar", "Conf. Imp.",          "Admisión", "Exp.",  "Nota Pgo.", "Corte Caja", "Abono",
                           "Edo. Cta.",  "R.F.C. (sin acción)", "Usuario",  "Ayuda", "Salida"}
            << QStringList{"TFRM100",
                           "TFRM101",
                           "TFRM102",
                           "TFRM103",
                           "TFRM104",
                           "TFRM105",
                           "TFRM107",
                           "TFRM108",
                           "TFRM109",
                           "TFRM405",
                           "TFRMControlUsuarios",
                           "TFRMDatosCaja"}
            << QStringList{"A1",  "A2",  "A3",  "A4",  "B1",  "B10", "B11", "B12", "B2", "B3",  "B4", "B5", "B6", "B7",
                           "B8",  "B9",  "D1",  "D2",  "E1",  "E2",  "E3",  "E4",  "E6", "E7",  "E8", "E9", "F1", "H1a",
                           "H1b", "H2a", "H2b", "H2c", "H2d", "H2e", "I1",  "I2",  "J1", "J2a", "J3", "K1", "K2", "K3"};
        QTest::newRow("CA cajero") << "cajero"
                                   << QStringList{"A1",  "A2",  "A3",  "A4", "D1",  "D1a", "D1b", "D1c", "E1",  "E2",
                                                  "E3",  "E4",  "E6",  "E7", "E8",  "E9",  "F1",  "F2",  "H2a", "H2b",
                                                  "H2c", "H2d", "H2e", "J1", "J2a", "K1",  "K2",  "K3"}
                                   << QStringList{"Preliminar", "Conf. Imp.", "Admisión",  "Nota Pgo.",
                                                  "Corte Caja", "Abono",      "Edo. Cta.", "R.F.C. (sin acción)",
                                                  "Usuario",    "Ayuda",      "Salida"}
                                   << QStringList{"TFRM301", "TFRM405"}
                                   << QStringList{"A1",  "A2",  "A3",  "A4", "D1", "D1a", "D1b", "D1c", "E1",  "E2",
                                                  "E3",  "E4",  "E6",  "E7", "E8", "E9",  "F1",  "F2",  "H2a", "H2b",
                                                  "H2c", "H2d", "H2e", "J1", "J2", "J2a", "K1",  "K2",  "K3"};
        QTest::newRow("MA maestro") << "maestro"
                                    << QStringList{"A1", "A2", "A4", "C1",  "C2",  "C3", "D1", "D1a", "D1b", "D1c",
                                                   "D2", "F1", "F3", "H1a", "H1b", "J1", "K1", "K2",  "K3"}
                                    << QStringList{"Preliminar", "Conf. Imp.", "Admisión", "Exp.",
                                                   "Usuario",    "Ayuda",      "Salida"}
                                    << QStringList{"TFRM301"}
                                    << QStringList{"A1", "A2", "A4", "C1",  "C2",  "C3", "D1",  "D1a", "D1b", "D1c",
                                                   "D2", "F1", "F3", "H1a", "H1b", "J1", "J2a", "K1",  "K2",  "K3"};
        QTest::newRow("AL alumno") << "alumno"
                                   << QStringList{"A1", "A2", "A4", "D1", "D2", "F1", "F3", "J1", "K1", "K2", "K3"}
                                   << QStringList{"Preliminar", "Conf. Imp.", "Admisión", "Exp.",
                                                  "Usuario",    "Ayuda",      "Salida"}
                                   << QStringList{} << QStringList{"A1", "A2", "A4",  "D1", "D2", "F1",
                                                                   "F3", "J1", "J2a", "K1", "K2", "K3"};
        QTest::newRow("CA sin derechos") << "nadie"
                                         << QStringList{"A1", "A2", "A3", "A4", "J1", "J2a", "K1", "K2", "K3"}
                                         << QStringList{"Preliminar", "Conf. Imp.", "R.F.C. (sin acción)",
                                                        "Usuario",    "Ayuda",      "Salida"}
                                         << QStringList{}
                                         << QStringList{"A1", "A2", "A3", "A4", "J1", "J2", "J2a", "K1", "K2", "K3"};
    }
    void everyCommandOpensItsOwnWindow()
    {
        QFETCH(QString, usuario);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, botones);
        QFETCH(QStringList, vistas);
        QFETCH(QStringList, habilitados);
        QElapsedTimer reloj;
        reloj.start();
        m_conVista.clear();
        QVERIFY(entrar(usuario));
        QStringList fallas;
        const QStringList recorridos = recorrer(fallas);
        qInfo("%s: %lld ms, %d comandos: %s", qPrintable(usuario), reloj.elapsed(), int(recorridos.size()),
              qPrintable(recorridos.join(' ')));
        qInfo("botones: %s", qPrintable(botonesVisibles().join(", ")));
        QStringList conVista(m_conVista.cbegin(), m_conVista.cend());
        conVista.sort();
        qInfo("con vista preliminar: %s", qPrintable(conVista.join(' ')));
        if (!fallas.isEmpty())
            QFAIL(qPrintable(fallas.join('\n')));
        QCOMPARE(recorridos, menu);
        QCOMPARE(botonesVisibles(), botones);
        QCOMPARE(conVista, vistas);
        QStringList encendidos;
        for (auto it = FRM000->Items.cbegin(); it != FRM000->Items.cend(); ++it)
            if (it.value()->isEnabled())
                encendidos << it.key();
        encendidos.sort();
        QCOMPARE(encendidos, habilitados);
        QVERIFY(!kadmo::AppControl::terminated());
        QCOMPARE(FRM000->Login.Usuario.text(), usuario);
    }

    // Every key shown on an item the user can reach opens what the item opens: pressed on the
    // main window, the same work window or dialog as the item chosen in its menu.
    void everyShownShortcutOpensItsItem_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::newRow("AM administrador") << "admin";
        QTest::newRow("CA cajero") << "cajero";
        QTest::newRow("MA maestro") << "maestro";
    }
    void everyShownShortcutOpensItsItem()
    {
        QFETCH(QString, usuario);
        QVERIFY(entrar(usuario));
        Cerrador cerrador;
        QStringList fallas;
        QStringList probadas;
        for (QAction* a : comandosDelMenu()) {
            if (a->shortcut().isEmpty() || omitido(a->objectName()))
                continue;
            const QKeyCombination tecla = a->shortcut()[0];
            probadas << a->shortcut().toString();
            const QString porMenu = loQueAbre([a] { a->trigger(); }, cerrador);
            const QString porTecla = loQueAbre(
                [tecla] {
                    QWidget* foco = QApplication::focusWidget();
                    QTest::keyClick(foco && foco->window() == FRM000 ? foco : static_cast<QWidget*>(FRM000),
                                    tecla.key(), tecla.keyboardModifiers());
                },
                cerrador);
            if (porTecla != porMenu)
                fallas << QStringLiteral("%1 en «%2»: abrió %3; el menú abre %4")
                              .arg(a->shortcut().toString(), a->text(), porTecla, porMenu);
        }
        qInfo("teclas probadas: %s", qPrintable(probadas.join(' ')));
        QVERIFY(!probadas.isEmpty());
        if (!fallas.isEmpty())
            QFAIL(qPrintable(fallas.join('\n')));
        QVERIFY(!kadmo::AppControl::terminated());
    }

    // Every menu the user sees opens by its Alt letter, and every command in it by the letters
    // of its way down (the submenu's, then its own): what the command opens, nothing else.
    void everyCommandOpensByItsLetters_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::newRow("AM administrador") << "admin";
        QTest::newRow("CA cajero") << "cajero";
        QTest::newRow("MA maestro") << "maestro";
    }
    void everyCommandOpensByItsLetters()
    {
        QFETCH(QString, usuario);
        QVERIFY(entrar(usuario));
        Cerrador cerrador;
        QStringList fallas;
        QStringList recorridos;
        for (QAction* top : menusVisibles()) {
            const QString titulo = kadmo::shell::leyenda(top->text());
            const QChar c = letraDe(top->text());
            if (c.isNull()) {
                fallas << QStringLiteral("el menú «%1» no tiene letra").arg(titulo);
                continue;
            }
            QVERIFY(activar());
            tecla(Qt::Key(c.unicode()), Qt::AltModifier);
            const bool abrio = QApplication::activePopupWidget() == top->menu();
            cerrarMenus();
            if (!abrio) {
                fallas << QStringLiteral("Alt+%1 no abrió el menú «%2»").arg(c).arg(titulo);
                continue;
            }
            std::function<void(QMenu*, const QList<QAction*>&)> bajar
                = [&](QMenu* menu, const QList<QAction*>& camino) {
                      for (QAction* a : menu->actions()) {
                          if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                              continue;
                          const QList<QAction*> paso = camino + QList<QAction*>{a};
                          if (a->menu()) {
                              bajar(a->menu(), paso);
                              continue;
                          }
                          if (omitido(a->objectName()))
                              continue;
                          recorridos << a->objectName();
                          correr(a->objectName(), a, cerrador, fallas, [paso, &fallas] {
                              if (!activar())
                                  fallas << QStringLiteral("la ventana principal no quedó activa");
                              tecla(Qt::Key(letraDe(paso.first()->text()).unicode()), Qt::AltModifier);
                              for (int i = 1; i < paso.size(); ++i) {
                                  if (QApplication::activePopupWidget() != paso.at(i - 1)->menu()) {
                                      fallas << QStringLiteral("«%1» no quedó abierto")
                                                    .arg(kadmo::shell::leyenda(paso.at(i - 1)->text()));
                                      cerrarMenus();
                                      return;
                                  }
                                  letra(paso.at(i)->text());
                              }
                          });
                      }
                  };
            bajar(top->menu(), {top});
        }
        // A menu the user does not see does not open by its letter either.
        for (QAction* top : FRM000->menuBar()->actions()) {
            const QChar c = letraDe(top->text());
            if (top->isVisible() || c.isNull())
                continue;
            QVERIFY(activar());
            tecla(Qt::Key(c.unicode()), Qt::AltModifier);
            if (QApplication::activePopupWidget())
                fallas << QStringLiteral("Alt+%1 abrió el menú oculto «%2»")
                              .arg(c)
                              .arg(kadmo::shell::leyenda(top->text()));
            cerrarMenus();
        }
        QStringList esperados;
        for (QAction* a : comandosDelMenu())
            if (!omitido(a->objectName()))
                esperados << a->objectName();
        qInfo("%s por letras: %s", qPrintable(usuario), qPrintable(recorridos.join(' ')));
        if (!fallas.isEmpty())
            QFAIL(qPrintable(fallas.join('\n')));
        QCOMPARE(recorridos, esperados);
    }

    // F10 opens the first menu of the bar; Alt pressed and let go alone marks its title, where
    // the user sees it. Escape goes back to where the keyboard was. From either the arrows
    // reach every menu and its items, and Enter runs the item chosen.
    void theBarIsReachedByF10OrAltAlone_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("key");
        QTest::newRow("AM F10") << "admin" << int(Qt::Key_F10);
        QTest::newRow("AM Alt") << "admin" << int(Qt::Key_Alt);
        QTest::newRow("CA F10") << "cajero" << int(Qt::Key_F10);
        QTest::newRow("MA Alt") << "maestro" << int(Qt::Key_Alt);
    }
    void theBarIsReachedByF10OrAltAlone()
    {
        QFETCH(QString, usuario);
        QFETCH(int, key);
        QVERIFY(entrar(usuario));
        const QList<QAction*> menus = menusVisibles();
        QVERIFY(menus.size() > 1);
        QMenuBar* barra = FRM000->menuBar();

        QVERIFY(activar());
        QWidget* antes = QApplication::focusWidget();
        if (!antes || antes == barra)
            antes = FRM000;
        tecla(Qt::Key(key));
        // As it stays once the window system has had its say.
        QTest::qWait(50);
        if (key == Qt::Key_F10) {
            QCOMPARE(QApplication::activePopupWidget(), menus.first()->menu());
        } else {
            QVERIFY(!QApplication::activePopupWidget());
            QCOMPARE(barra->activeAction(), menus.first());
            QVERIFY(barra->hasFocus());
            QVERIFY2(marcado(menus.first()) > 0.5, qPrintable(QString::number(marcado(menus.first()))));
            QCOMPARE(marcado(menus.at(1)), 0.0);
        }
        cerrarMenus();
        QTRY_VERIFY(!barra->hasFocus());
        QCOMPARE(QApplication::focusWidget(), antes);

        Cerrador cerrador;
        QStringList fallas;
        for (QAction* top : menus) {
            // The first command of the menu the arrows reach, through a submenu when the menu
            // starts with one.
            QList<QAction*> camino;
            for (QMenu* m = top->menu(); m && (camino.isEmpty() || camino.last()->menu());) {
                QAction* primera = nullptr;
                for (QAction* a : m->actions())
                    if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
                        primera = a;
                        break;
                    }
                if (!primera)
                    break;
                camino << primera;
                m = primera->menu();
            }
            if (camino.isEmpty() || camino.last()->menu() || omitido(camino.last()->objectName()))
                continue;
            QAction* destino = camino.last();
            const QString titulo = kadmo::shell::leyenda(top->text());
            correr(destino->objectName(), destino, cerrador, fallas, [&, top, camino] {
                if (!activar())
                    fallas << QStringLiteral("la ventana principal no quedó activa");
                tecla(Qt::Key(key));
                // Right goes to the next menu; from a menu's submenu, on to the next menu too.
                for (int n = 0; barra->activeAction() != top && n < 3 * menus.size(); ++n)
                    tecla(Qt::Key_Right);
                if (barra->activeAction() != top) {
                    fallas << QStringLiteral("las flechas no llegaron a «%1»").arg(titulo);
                    cerrarMenus();
                    return;
                }
                // Alt only marks the title: Down opens its menu.
                if (!QApplication::activePopupWidget())
                    tecla(Qt::Key_Down);
                // Back in the menu itself when Right left it inside its first submenu.
                while (QApplication::activePopupWidget() && QApplication::activePopupWidget() != top->menu()
                       && qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    tecla(Qt::Key_Left);
                for (int i = 0; i < camino.size(); ++i) {
                    auto* abierto = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    for (int n = 0; abierto && abierto->activeAction() != camino.at(i) && n < 40; ++n)
                        tecla(Qt::Key_Down);
                    if (!abierto || abierto->activeAction() != camino.at(i)) {
                        fallas << QStringLiteral("en «%1» las flechas no llegaron a «%2»")
                                      .arg(titulo, kadmo::shell::leyenda(camino.at(i)->text()));
                        cerrarMenus();
                        return;
                    }
                    tecla(i + 1 < camino.size() ? Qt::Key_Right : Qt::Key_Return);
                }
            });
        }
        if (!fallas.isEmpty())
            QFAIL(qPrintable(fallas.join('\n')));
    }

    // A work window keeps its Alt letters with the bar's menus there: Alt+I in a catalogue
    // inserts, as its "&Insertar" says, and opens no menu.
    void aCataloguesAltLetterIsStillItsOwn()
    {
        QVERIFY(entrar(QStringLiteral("admin")));
        {
            Messages::Script boxes;
            FRM000->item(QStringLiteral("B7"))->trigger();
            QCOMPARE(boxes.count(), 0);
        }
        auto* catalogo = dynamic_cast<catalogos::TCatalogo*>(ventanas::abierta(QStringLiteral("TFRM108")));
        QVERIFY(catalogo);
        QVERIFY(activar());
        catalogo->DBGrid1->setFocus();
        QVERIFY(catalogo->BitBtn1->isEnabled());
        QSignalSpy insertar(catalogo->BitBtn1, &QPushButton::clicked);
        tecla(Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(insertar.count(), 1);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!catalogo->BitBtn1->isEnabled());
        QVERIFY(catalogo->BitBtn4->isEnabled());
        Messages::Script no;
        catalogo->BitBtn4->click();
        QVERIFY(FRM000->CerrarVentana());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "Registrar Pacientes" stays the cashier's whose rights give it after the receipt
    // cancellation, which turns it on while open and off when it closes; a cashier without
    // the right has it only while the window is open.
    void quickRegistrationOutlivesTheCancellation_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("concedido");
        QTest::newRow("cajero de la demostración") << "cajero" << true;
        QTest::newRow("cajero sin el derecho") << "sinreg" << false;
    }
    void quickRegistrationOutlivesTheCancellation()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, concedido);
        QVERIFY(entrar(usuario));
        QAction* e3 = FRM000->item(QStringLiteral("E3"));
        QCOMPARE(e3->isEnabled(), concedido);
        Cerrador cerrador;
        QCOMPARE(loQueAbre([] { FRM000->item(QStringLiteral("E4"))->trigger(); }, cerrador),
                 QStringLiteral("ventana «TFRM404», modal «», abiertos «», ayuda 0"));
        QCOMPARE(e3->isEnabled(), concedido);
        const QString abreRegistro = QStringLiteral("ventana «», modal «», abiertos «TFRM403», ayuda 0");
        const QString conTecla = loQueAbre([] { tecla(Qt::Key_I, Qt::ControlModifier); }, cerrador);
        QCOMPARE(conTecla == abreRegistro, concedido);
        // By its letters too.
        if (concedido)
            QCOMPARE(loQueAbre(
                         [] {
                             tecla(Qt::Key_J, Qt::AltModifier);
                             letra(FRM000->item(QStringLiteral("E3"))->text());
                         },
                         cerrador),
                     abreRegistro);
    }
};

KADMO_TEST_MAIN(TestMenuCompleto)
#include "test_menu_completo.moc"
