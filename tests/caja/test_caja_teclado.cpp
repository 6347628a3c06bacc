// The payment road at the keyboard alone, as a cashier at a busy desk walks it: the window
// opened from the main window, service, area, names, a line, its quantity, the
// registration, the pesos and the print, every step a key pressed where the focus is.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmlocal.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

namespace {

QWidget* foco() { return QApplication::focusWidget(); }

QString nombreDelFoco()
{
    QWidget* f = foco();
    return f ? f->objectName() + QLatin1Char('/') + QString::fromLatin1(f->metaObject()->className())
             : QStringLiteral("(nada)");
}

// A key pressed where the focus is, as the keyboard does.
void tecla(Qt::Key k)
{
    QWidget* f = foco();
    QVERIFY2(f, "nada tiene el foco");
    QTest::keyClick(f, k);
}

void escribir(const QString& texto)
{
    QWidget* f = foco();
    QVERIFY2(f, "nada tiene el foco");
    QTest::keyClicks(f, texto);
}

bool enFoco(QWidget* w) { return foco() == w; }

QStringList filas(const QString& archivo, const QString& sql)
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("teclado%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(), sql);
}

} // namespace

class TestCajaTeclado : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    RecordingSink impresora, vista;

    // The note's service, area and payer, keys only: each name given typed and Enter.
    void pagadorPorTeclado(TFRM401* w, const QStringList& nombres)
    {
        // The window manager gives the main window back once a dialog is gone.
        if (!FRM000->isActiveWindow()) {
            FRM000->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FRM000));
        }
        // The window opens (and starts over) on the service type.
        QTRY_VERIFY2(enFoco(w->ComboBox1), qPrintable(nombreDelFoco()));
        // Keys closer together than the keyboard's search interval make one word of a search:
        // the cashier's first key of a note comes well after the last of the note before.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        escribir(QStringLiteral("P"));
        QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("PG - PUBLICO GENERAL"));
        // The letter shows the item; Enter chooses it.
        QVERIFY2(enFoco(w->ComboBox1), qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Return);
        QVERIFY2(enFoco(w->ComboBox2), qPrintable(nombreDelFoco()));
        escribir(QStringLiteral("P"));
        tecla(Qt::Key_Return);
        QCOMPARE(w->descrArea(), QStringLiteral("PUBLICO GENERAL"));

        // The payer's names, Enter after each.
        const QList<QLineEdit*> cajas{w->Edit3, w->Edit4, w->Edit5};
        for (int i = 0; i < nombres.size(); ++i) {
            QVERIFY2(enFoco(cajas.at(i)), qPrintable(nombreDelFoco()));
            escribir(nombres.at(i));
            tecla(Qt::Key_Return);
        }
        if (!nombres.isEmpty())
            QCOMPARE(w->paterno(), nombres.at(0).toUpper());
    }

    // The note's service, area and payer, keys only, and "+" by Enter: a new line on its key.
    void lineaNueva(TFRM401* w, const QStringList& nombres)
    {
        pagadorPorTeclado(w, nombres);
        if (QTest::currentTestFailed())
            return;
        // With the three names the focus is on "+".
        QVERIFY2(enFoco(w->SpeedButton1), qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Return);
        QVERIFY(w->Ban);
        QCOMPARE(w->DBGrid1->currentIndex().column(), int(LineasVenta::ColClave));
    }

    // The note's service, area, payer and one line, keys only, up to the line saved.
    void lineaPorTeclado(TFRM401* w, const QStringList& nombres, int cantidad)
    {
        lineaNueva(w, nombres);
        if (QTest::currentTestFailed())
            return;
        // The key picked from the list, Enter.
        tecla(Qt::Key_F2);
        QVERIFY2(qobject_cast<QComboBox*>(foco()), qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Return);
        // The quantity, not the description, takes what is typed next.
        QTRY_COMPARE(w->DBGrid1->currentIndex().column(), int(LineasVenta::ColCant));
        escribir(QString::number(cantidad));
        tecla(Qt::Key_Return);
        QTRY_VERIFY(!w->Ban);
        QCOMPARE(w->DBGrid1->model()->index(0, LineasVenta::ColDescripcion).data().toString(),
                 QStringLiteral("CEPILLO DENTAL"));
        QCOMPARE(w->importeTotal(), Currency(35 * cantidad));
        QVERIFY(w->BitBtn1->isEnabled());
    }

    // One note from the service type to the print, keys only. What the dialog showed in its
    // pesos box when the cashier got there comes back in `pesosAlEntrar`.
    void notaPorTeclado(TFRM401* w, const QStringList& nombres, int cantidad, const QString& pesos, bool volverAntes,
                        QString* pesosAlEntrar)
    {
        lineaPorTeclado(w, nombres, cantidad);
        if (QTest::currentTestFailed())
            return;
        // To "Registrar Información" with Tab, Enter on it; in the payment-form dialog the
        // pesos, Enter, and Enter on "Imprimir Recibo".
        for (int i = 0; i < 40 && !enFoco(w->BitBtn1); ++i)
            tecla(Qt::Key_Tab);
        QVERIFY2(enFoco(w->BitBtn1), qPrintable(nombreDelFoco()));
        // The payment-form dialog, once it is up with the focus on the pesos: what the pesos
        // box shows is kept, then the cashier's keys.
        auto enElDialogo = [&](const std::function<void()>& teclas) {
            auto* espera = new QTimer;
            espera->setInterval(20);
            QObject::connect(espera, &QTimer::timeout, [=] {
                if (!FRM401_3->isVisible() || !enFoco(FRM401_3->CEdit4))
                    return;
                espera->stop();
                pesosAlEntrar->append(QLatin1Char('[') + FRM401_3->CEdit4->text() + QLatin1Char(']'));
                teclas();
            });
            QTimer::singleShot(5000, espera, [espera] {
                espera->stop();
                if (FRM401_3->isVisible())
                    FRM401_3->reject();
            });
            espera->start();
            tecla(Qt::Key_Return);
            delete espera;
        };
        const int nota = w->Nota;
        if (volverAntes) {
            // Esc backs out of the dialog with pesos typed: nothing is registered and the
            // window is as it was, Enter on its button opens the dialog again.
            enElDialogo([] {
                escribir(QStringLiteral("50"));
                tecla(Qt::Key_Escape);
            });
            QVERIFY(!FRM401_3->isVisible());
            QCOMPARE(w->Nota, nota);
            QVERIFY(w->subtotalLineas() > Currency());
            QVERIFY(w->BitBtn1->isEnabled());
            if (!FRM000->isActiveWindow()) {
                FRM000->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(FRM000));
            }
            QTRY_VERIFY2(enFoco(w->BitBtn1), qPrintable(nombreDelFoco()));
        }
        QString despues;
        enElDialogo([&] {
            escribir(pesos);
            tecla(Qt::Key_Return);
            despues = nombreDelFoco();
            if (enFoco(FRM401_3->BitBtn1))
                tecla(Qt::Key_Return);
        });
        QVERIFY2(!FRM401_3->isVisible(), "el diálogo sigue abierto");
        QCOMPARE(despues, QStringLiteral("BitBtn1/QPushButton"));
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        loginCajero();
        FRM401_3 = new TFRM401_3();
        caja::setSalidaRecibos({&impresora, &vista});
        caja::registrarVentanaPagos();
        TFRM000& main = kadmo::test::ventanaPrincipal();
        // The cashier's commands as a login with the right to them has them.
        for (const char* comando : {"E1", "E4"})
            main.item(QLatin1String(comando))->setEnabled(true);
        main.resize(1366, 768);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }
    void cleanupTestCase()
    {
        ventanas::cerrarTodas(FRM000->MDIArea);
        caja::setSalidaRecibos({});
        delete FRM401_3;
        FRM401_3 = nullptr;
        m.reset();
        inst.reset();
    }

    void cleanup()
    {
        // Whatever a case left open goes without its questions.
        Messages::Script s{true, true, true};
        FRM000->CerrarVentana();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Walking the closed service box with the arrows passes over "AE - APERTURA DE
    // EXPEDIENTE" without opening a file; Enter chooses the item shown, and so does a choice
    // in the open list.
    void serviceBoxChoosesOnEnter()
    {
        Messages::Script mensajes;
        auto* w = qobject_cast<TFRM401*>(
            ventanas::abrir(*FRM000, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos")));
        QVERIFY(w);
        int aperturas = 0;
        w->mostrarApertura = [&](TFRM401&) { ++aperturas; };
        QTRY_VERIFY2(enFoco(w->ComboBox1), qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Down);
        QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("AE - APERTURA DE EXPEDIENTE"));
        tecla(Qt::Key_Down);
        QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("AP - SERVICIOS DE CLINICA"));
        QCOMPARE(aperturas, 0);
        QCOMPARE(w->ComboBox2->count(), 0);
        tecla(Qt::Key_Return);
        QVERIFY2(enFoco(w->ComboBox2), qPrintable(nombreDelFoco()));
        QVERIFY(w->ComboBox2->count() > 0);
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Return);
        QCOMPARE(aperturas, 0);
        QCOMPARE(mensajes.count(), 0);
        // The same box chosen in its open list.
        w->ComboBox1->setFocus();
        w->ComboBox1->showPopup();
        QTRY_VERIFY(w->ComboBox1->view()->isVisible());
        QTest::keyClick(w->ComboBox1->view(), Qt::Key_Up);
        QTest::keyClick(w->ComboBox1->view(), Qt::Key_Return);
        QTRY_COMPARE(w->ComboBox1->currentText(), QStringLiteral("AE - APERTURA DE EXPEDIENTE"));
        QTRY_VERIFY2(enFoco(w->ComboBox2), qPrintable(nombreDelFoco()));
        QCOMPARE(w->ComboBox2->itemText(0), QStringLiteral("APERTURA DE EXPEDIENTE"));
        // Its area by a letter and Enter: the file opening comes now, once.
        QCOMPARE(aperturas, 0);
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        // The window manager gives the main window back once the list is gone.
        if (!FRM000->isActiveWindow()) {
            FRM000->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FRM000));
        }
        QTRY_VERIFY2(enFoco(w->ComboBox2), qPrintable(nombreDelFoco()));
        escribir(QStringLiteral("A"));
        QCOMPARE(aperturas, 0);
        tecla(Qt::Key_Return);
        QCOMPARE(aperturas, 1);
        QCOMPARE(mensajes.count(), 0);
        ventanas::cerrarTodas(FRM000->MDIArea);
    }

    // Two notes in a row: each registered with its lines and payment, its receipt printed,
    // the window back on the service type for the next one, the pesos box empty each time.
    void paymentRoadByKeyboard()
    {
        Messages::Script mensajes;
        auto* w = qobject_cast<TFRM401*>(
            ventanas::abrir(*FRM000, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos")));
        QVERIFY(w);
        const struct {
            QStringList nombres;
            int cantidad;
            QString pesos;
            bool volverAntes;
            QString registrado;
        } notas[] = {
            {{QStringLiteral("lopez"), QStringLiteral("perez"), QStringLiteral("ana")},
             2,
             QStringLiteral("100"),
             true,
             QStringLiteral("70|100|30")},
            {{QStringLiteral("ruiz"), QStringLiteral("soto"), QStringLiteral("juan")},
             3,
             QStringLiteral("105"),
             false,
             QStringLiteral("105|105|0")},
        };
        for (const auto& n : notas) {
            const int nota = w->Nota;
            const qsizetype impresos = impresora.jobs().size();
            QString pesosAlEntrar;
            notaPorTeclado(w, n.nombres, n.cantidad, n.pesos, n.volverAntes, &pesosAlEntrar);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(pesosAlEntrar, n.volverAntes ? QStringLiteral("[][]") : QStringLiteral("[]"));
            QCOMPARE(mensajes.last().text,
                     QStringLiteral(
                         "La información ha sido registrada correctamente, presione cualquier tecla para continuar."));
            QCOMPARE(filas(Installation::clinicDatabase(),
                           QStringLiteral("select cast(r.importe_tot as numeric(9,2)), cast(f.pesos + f.cambio as "
                                          "numeric(9,2)), cast(f.cambio as numeric(9,2)) from registrovtas r join "
                                          "formapago f on f.num_caja = r.num_caja and f.nota_vta = r.nota_vta "
                                          "where r.num_caja = 1 and r.nota_vta = %1")
                               .arg(nota)),
                     QStringList{n.registrado});
            QVERIFY(impresora.jobs().size() > impresos);
            QCOMPARE(w->Nota, nota + 1);
        }
        if (!FRM000->isActiveWindow()) {
            FRM000->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FRM000));
        }
        QTRY_VERIFY2(enFoco(w->ComboBox1), qPrintable(nombreDelFoco()));
        QCOMPARE(mensajes.unanswered(), 0);
    }
    // The concept chosen in its list however the cashier opens it, Enter: the digits typed
    // straight away are the quantity, and Enter saves the line with its total.
    void quantityRightAfterTheConcept_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("eleccion");
        // The open list starts on its first concept.
        QTest::newRow("Alt+Abajo, Enter en la lista")
            << QList<QKeyCombination>{Qt::ALT | Qt::Key_Down, QKeyCombination(Qt::Key_Return)};
        QTest::newRow("Abajo en la celda, Enter")
            << QList<QKeyCombination>{QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Return)};
    }
    void quantityRightAfterTheConcept()
    {
        QFETCH(QList<QKeyCombination>, eleccion);
        Messages::Script mensajes;
        auto* w = qobject_cast<TFRM401*>(
            ventanas::abrir(*FRM000, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos")));
        QVERIFY(w);
        lineaNueva(w, {QStringLiteral("prueba"), QStringLiteral("camino"), QStringLiteral("ana")});
        if (QTest::currentTestFailed())
            return;
        tecla(Qt::Key_F2);
        QVERIFY2(qobject_cast<QComboBox*>(foco()), qPrintable(nombreDelFoco()));
        for (const QKeyCombination& k : eleccion) {
            QWidget* f = foco();
            // The open list takes the keys, as the keyboard gives them to it.
            if (auto* lista = qobject_cast<QComboBox*>(f); lista && lista->view()->isVisible())
                f = lista->view();
            QVERIFY2(f, "nada tiene el foco");
            QTest::keyClick(f, k.key(), k.keyboardModifiers());
            if (k == (Qt::ALT | Qt::Key_Down)) {
                auto* lista = qobject_cast<QComboBox*>(f);
                QVERIFY2(lista, qPrintable(nombreDelFoco()));
                QTRY_VERIFY(lista->view()->isVisible());
            }
        }
        QTRY_COMPARE(w->DBGrid1->currentIndex().column(), int(LineasVenta::ColCant));
        escribir(QStringLiteral("2"));
        tecla(Qt::Key_Return);
        QTRY_VERIFY2(!w->Ban, qPrintable(nombreDelFoco()));
        QCOMPARE(w->DBGrid1->model()->index(0, LineasVenta::ColDescripcion).data().toString(),
                 QStringLiteral("CEPILLO DENTAL"));
        QCOMPARE(w->DBGrid1->model()->index(0, LineasVenta::ColCant).data().toString(), QStringLiteral("2"));
        QCOMPARE(w->importeTotal(), Currency(70));
        QCOMPARE(mensajes.count(), 0);
    }

    // The note half typed as the cases below leave it: "linea" the payer and one line of two
    // brushes, "pagador" only the payer's first surname, "nada" the service and area alone.
    void notaAMedias(TFRM401* w, const QString& captura)
    {
        if (captura == QLatin1String("linea")) {
            lineaPorTeclado(w, {QStringLiteral("vega"), QStringLiteral("mora"), QStringLiteral("luis")}, 2);
        } else if (captura == QLatin1String("pagador")) {
            pagadorPorTeclado(w, {QStringLiteral("gomez")});
            QVERIFY(!w->Lineas->tieneLineas());
        } else {
            pagadorPorTeclado(w, {});
            QVERIFY(w->paterno().isEmpty());
        }
    }

    // The cashier leaves the program with a note half typed: the exit question names the note
    // and what it holds, and the Enter of habit keeps the program, the window and the note.
    void leavingWithANoteTypedNamesIt_data()
    {
        QTest::addColumn<QString>("captura");
        QTest::addColumn<QString>("pendiente");
        QTest::newRow("una línea") << "linea"
                                   << "la nota de pago %1 con 1 concepto capturado";
        QTest::newRow("solo el pagador") << "pagador"
                                         << "la nota de pago %1 con el pagador capturado";
    }
    void leavingWithANoteTypedNamesIt()
    {
        QFETCH(QString, captura);
        QFETCH(QString, pendiente);
        Messages::Script mensajes;
        auto* w = qobject_cast<TFRM401*>(
            ventanas::abrir(*FRM000, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos")));
        QVERIFY(w);
        notaAMedias(w, captura);
        if (QTest::currentTestFailed())
            return;
        const int nota = w->Nota;
        {
            Messages::Script salida;
            salida.pressEnter();
            QVERIFY(!FRM000->close());
            QCOMPARE(salida.count(), 1);
            QVERIFY(salida.last().defaultNo);
            QVERIFY2(salida.last().text.contains(QStringLiteral("Registro Pagos: ") + pendiente.arg(nota)),
                     qPrintable(salida.last().text));
        }
        QVERIFY(!kadmo::AppControl::terminated());
        QCOMPARE(ventanas::abierta(QStringLiteral("TFRM401")), w);
        QCOMPARE(w->Lineas->tieneLineas(), captura == QLatin1String("linea"));
        QCOMPARE(w->importeTotal(), Currency(captura == QLatin1String("linea") ? 70 : 0));
        QVERIFY(!w->paterno().isEmpty());
        QCOMPARE(mensajes.unanswered(), 0);
    }

    // A note typed and not registered is not lost unasked by any road out of its window:
    // another work window from the menu, Ctrl+F4, the frame's close. The question says what
    // the note holds and Enter answers No: the window, the note and the focus stay. Yes closes
    // it and its lines go with it. With nothing typed the window closes without a word.
    void closingWithANoteTypedAsksFirst_data()
    {
        QTest::addColumn<QString>("captura");
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("pendiente");
        const QString linea = QStringLiteral("La nota de pago %1 con 1 concepto no se ha registrado.");
        const QString pagador = QStringLiteral("La nota de pago %1 con el pagador capturado no se ha registrado.");
        QTest::newRow("una línea, Cancelación Pagos") << "linea"
                                                      << "menu" << linea;
        QTest::newRow("una línea, Ctrl+F4") << "linea"
                                            << "ctrl+f4" << linea;
        QTest::newRow("una línea, el marco") << "linea"
                                             << "marco" << linea;
        QTest::newRow("solo el pagador, Cancelación Pagos") << "pagador"
                                                            << "menu" << pagador;
        QTest::newRow("solo el pagador, Ctrl+F4") << "pagador"
                                                  << "ctrl+f4" << pagador;
        QTest::newRow("nada tecleado, Cancelación Pagos") << "nada"
                                                          << "menu" << QString();
    }
    void closingWithANoteTypedAsksFirst()
    {
        QFETCH(QString, captura);
        QFETCH(QString, como);
        QFETCH(QString, pendiente);
        Messages::Script mensajes;
        FRM000->item(QStringLiteral("E1"))->trigger();
        auto* w = qobject_cast<TFRM401*>(ventanas::abierta(QStringLiteral("TFRM401")));
        QVERIFY(w);
        auto* marco = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(marco);
        notaAMedias(w, captura);
        if (QTest::currentTestFailed())
            return;
        const int nota = w->Nota;
        const QString paterno = w->paterno();
        auto cerrar = [&] {
            if (como == QLatin1String("ctrl+f4"))
                QTest::keyClick(foco(), Qt::Key_F4, Qt::ControlModifier);
            else if (como == QLatin1String("marco"))
                marco->close();
            else
                FRM000->item(QStringLiteral("E4"))->trigger();
        };
        if (!pendiente.isEmpty()) {
            QWidget* antes = foco();
            {
                Messages::Script s;
                s.pressEnter();
                cerrar();
                QCOMPARE(s.texts(), QStringList{pendiente.arg(nota)
                                                + QStringLiteral(" ¿Desea cerrar la ventana y perder lo capturado?")});
                QCOMPARE(s.last().kind, Messages::Kind::Question);
                QVERIFY(s.last().defaultNo);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(ventanas::abierta(QStringLiteral("TFRM401")), w);
            QVERIFY(marco->isVisible());
            QVERIFY(!ventanas::abierta(QStringLiteral("TFRM404")));
            QCOMPARE(w->Nota, nota);
            QCOMPARE(w->paterno(), paterno);
            QCOMPARE(w->Lineas->tieneLineas(), captura == QLatin1String("linea"));
            QCOMPARE(foco(), antes);
        }
        {
            Messages::Script s{true};
            cerrar();
            QCOMPARE(s.count(), pendiente.isEmpty() ? 0 : 1);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ventanas::abierta(QStringLiteral("TFRM401")));
        QCOMPARE(ventanas::abierta(QStringLiteral("TFRM404")) != nullptr, como == QLatin1String("menu"));
        QCOMPARE(DMLocal->FBDetalleVtas->recordCount(), 0);
        QCOMPARE(mensajes.unanswered(), 0);
    }
};

KADMO_TEST_MAIN(TestCajaTeclado)
#include "test_caja_teclado.moc"
