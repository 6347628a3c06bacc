// The payment window on the screen: the file picker drops over the rows and moves nothing,
// the cashier's and the centre's names are whole where the header has room and cut with
// "…" where it has not, and the note picker's list is as wide as its columns.
#include "testmain.h"

#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_1.h"
#include "client/shell/ventanas.h"
#include "platform/ui/dbgrid.h"
#include "ventanaprincipal.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableView>

using kadmo::Messages;
using namespace t401;

namespace {

// Where a widget lies in the window's own coordinates.
QRect enVentana(const QWidget* w, const QWidget* ventana) { return QRect(w->mapTo(ventana, QPoint(0, 0)), w->size()); }

} // namespace

class TestTfrm401Pantalla : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

    std::unique_ptr<TFRM401> mostrada()
    {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        inst->setSetting("Expedientes", "verexp", "S");
        for (int i = 1; i <= 12; ++i) {
            Paciente p;
            p.folio = 200 + i;
            p.expediente = QStringLiteral("%1/25").arg(100 + i, 5, 10, QLatin1Char('0'));
            p.paterno = QStringLiteral("PACIENTE");
            p.materno = QStringLiteral("NUMERO");
            p.nombre = QStringLiteral("P%1").arg(i);
            paciente(p);
        }
        Paciente e;
        e.folio = 230, e.expediente = "00230/25", e.prestacion = 2, e.numEmpl = 1001, e.empleado = "GARCIA LOPEZ MARIA",
        e.dependencia = "FACULTAD DE ODONTOLOGIA", e.paterno = "RAMOS", e.materno = "DIAZ", e.nombre = "CARLOS";
        paciente(e);
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init() { loginCajero(); }

    // F5: the list covers the rows under the file box for the moment; the lines, the
    // totals and the buttons stay where they were, none under another.
    void filePickerMovesNothing()
    {
        Messages::Script s;
        auto w = mostrada();
        QVERIFY(w);
        prepararServicio(*w, QStringLiteral("AP"), 4);
        const QRect totales = enVentana(w->CEdit3, w.get());
        const QRect lineas = enVentana(w->DBGrid1, w.get());
        const QRect boton = enVentana(w->BitBtn1, w.get());
        w->Edit2KeyF5();
        QVERIFY(!w->ComboBox4->isHidden());
        QVERIFY(w->ComboBox4->Modelo->rowCount() > 0);
        QCOMPARE(enVentana(w->CEdit3, w.get()), totales);
        QCOMPARE(enVentana(w->DBGrid1, w.get()), lineas);
        QCOMPARE(enVentana(w->BitBtn1, w.get()), boton);
        QVERIFY(totales.bottom() < boton.top());
        // The list opens right under the file box, over the rows, within the window and
        // above the buttons, and it is on top.
        const QRect lista = enVentana(w->ComboBox4, w.get());
        QVERIFY(lista.top() > enVentana(w->Edit2, w.get()).bottom());
        QVERIFY2(lista.bottom() < boton.top(),
                 qPrintable(QStringLiteral("%1 / %2").arg(lista.bottom()).arg(boton.top())));
        QVERIFY(lista.right() <= w->width());
        QVERIFY(lista.height() >= 120);
        QCOMPARE(w->childAt(lista.center()) && w->ComboBox4->isAncestorOf(w->childAt(lista.center())), true);
        // Esc closes it and the window is as it was.
        w->ComboBox4Escape();
        QVERIFY(w->ComboBox4->isHidden());
        QCOMPARE(enVentana(w->CEdit3, w.get()), totales);
    }

    void employeePanelMakesRoom_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::newRow("sin sector") << "";
        QTest::newRow("Educativo") << "2";
    }
    // A benefit patient's file brings the employee line (and, in a school, the student row):
    // at the size the window opens with, the totals, the lines and the buttons still lie one
    // under the other, none over another.
    void employeePanelMakesRoom()
    {
        QFETCH(QString, sector);
        if (sector.isEmpty())
            inst->removeSetting("Cliente", "sector");
        else
            inst->setSetting("Cliente", "sector", sector);
        Messages::Script s{true};
        // As the cashier opens it: in the main window at 1366x768.
        TFRM000& main = kadmo::test::ventanaPrincipal();
        main.resize(1366, 768);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        caja::registrarVentanaPagos();
        auto* w = qobject_cast<TFRM401*>(
            ventanas::abrir(main, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos")));
        QVERIFY(w);
        // The file typed is the payer of a note not registered: the close asks, and goes.
        const auto cerrar = qScopeGuard([] {
            Messages::Script si{true};
            ventanas::cerrarTodas(FRM000->MDIArea);
        });
        prepararServicio(*w, QStringLiteral("AP"), 4);
        QTest::keyClicks(w->Edit2, QStringLiteral("230/25"));
        QTest::keyClick(w->Edit2, Qt::Key_Return);
        QVERIFY(!w->Panel7->isHidden());
        QCOMPARE(w->Empleado, 1001);
        QCoreApplication::processEvents();
        if (qEnvironmentVariableIsSet("KADMO_PANTALLA"))
            w->grab().save(qEnvironmentVariable("KADMO_PANTALLA") + QLatin1Char('-') + sector + ".png");
        const QRect total = enVentana(w->CEdit3, w);
        const QRect forma = enVentana(w->BitBtn4, w);
        const QRect registrar = enVentana(w->BitBtn1, w);
        const QRect subtotal = enVentana(w->Lineas->PanelSubtotal, w);
        const QRect lineas = enVentana(w->DBGrid1, w);
        const auto texto = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(!total.intersects(forma), qPrintable(texto(total) + " / " + texto(forma)));
        QVERIFY2(!total.intersects(registrar), qPrintable(texto(total) + " / " + texto(registrar)));
        QVERIFY2(total.bottom() < forma.top(), qPrintable(texto(total) + " / " + texto(forma)));
        QVERIFY2(lineas.bottom() < subtotal.top(), qPrintable(texto(lineas) + " / " + texto(subtotal)));
        QVERIFY2(subtotal.bottom() < total.top(), qPrintable(texto(subtotal) + " / " + texto(total)));
        QVERIFY2(enVentana(w->Panel6, w).bottom() < lineas.top(), qPrintable(texto(lineas)));
        QVERIFY(registrar.bottom() <= w->height());
        inst->removeSetting("Cliente", "sector");
    }

    // Every button of the payment window and of the file-opening dialog shows a picture
    // or a caption, with the filters on and off: none is a blank square, whether or not
    // the installation or the desktop brings the pictures.
    void buttonsAreNeverBlank()
    {
        Messages::Script s;
        auto w = mostrada();
        QVERIFY(w);
        prepararServicio(*w, QStringLiteral("AP"), 4);
        TFRM401_1 apertura;
        apertura.show();
        QVERIFY(QTest::qWaitForWindowExposed(&apertura));
        const auto revisar = [](QWidget* ventana) {
            QStringList vacios;
            for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>()) {
                if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
                    continue;
                if (b->isVisibleTo(ventana) && b->icon().isNull() && b->text().trimmed().isEmpty())
                    vacios << b->objectName() + QLatin1Char('/') + b->toolTip();
            }
            return vacios;
        };
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            QVERIFY2(revisar(w.get()).isEmpty(), qPrintable(revisar(w.get()).join(QLatin1String(", "))));
            QVERIFY2(revisar(&apertura).isEmpty(), qPrintable(revisar(&apertura).join(QLatin1String(", "))));
            w->BitBtn3Click();
            apertura.SpeedButton1Click();
        }
    }

    // The names read whole at the window's size, however long the login's short name
    // (20 letters) and the centre's name; in a window too narrow for them they end in "…"
    // and the tool tip still has them whole.
    void namesInTheHeader_data()
    {
        QTest::addColumn<QString>("cajero");
        QTest::addColumn<QString>("centro");
        QTest::newRow("cortos") << "CAJERO UNO"
                                << "CLINICA ARBOLADA";
        QTest::newRow("largos") << "MARIA GUADALUPE LOPE"
                                << "CLINICA UNIVERSITARIA DE ESPECIALIDADES";
    }
    void namesInTheHeader()
    {
        QFETCH(QString, cajero);
        QFETCH(QString, centro);
        caja::login().NombreCorto = cajero;
        caja::login().Centro = centro;
        Messages::Script s;
        auto w = mostrada();
        QVERIFY(w);
        const QString centroMostrado = centro.left(1) + centro.mid(1).toLower();
        QCOMPARE(w->Label2a->textoMostrado(), cajero);
        QCOMPARE(w->Label3a->textoMostrado(), centroMostrado);
        QCOMPARE(w->Label2a->toolTip(), cajero);

        w->resize(640, w->height());
        QTRY_VERIFY(w->width() <= 700);
        for (EtiquetaNombre* e : {w->Label2a, w->Label3a}) {
            const QString visto = e->textoMostrado();
            QVERIFY(e->width() > 0);
            QVERIFY2(visto == e->text() || visto.endsWith(QChar(0x2026)), qPrintable(visto));
            QVERIFY(e->fontMetrics().horizontalAdvance(visto) <= e->contentsRect().width());
        }
        if (centro.size() > 30)
            QVERIFY(w->Label3a->textoMostrado().endsWith(QChar(0x2026)));
        QCOMPARE(w->Label3a->text(), centroMostrado);
        QCOMPARE(w->Label3a->toolTip(), centroMostrado);
    }

    // "Consultar": the list of notes drops down as wide as its columns, each as wide as its
    // widest text, the amounts as money.
    void notePickerColumnsFit()
    {
        clinica("insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot, tipo_serv) values "
                "(1, 7, current_date, 'GE', 1234.5, 'PUBLICO GENERAL')");
        clinica("insert into pagos_odontologia (num_caja, nota_vta, paciente, tipo_serv) values "
                "(1, 7, 'HERNANDEZ DE LA FUENTE MARIA DE LOS ANGELES', 'PUBLICO GENERAL')");
        Messages::Script s;
        auto w = mostrada();
        QVERIFY(w);
        w->RadioGroup1->setItemIndex(1);
        w->RadioGroup1Click();
        QCOMPARE(w->ComboBox1a->count(), 1);
        auto* vista = qobject_cast<QTableView*>(w->ComboBox1a->view());
        QVERIFY(vista);
        int suma = 0;
        for (int c = 0; c < 4; ++c) {
            QVERIFY2(vista->columnWidth(c) >= static_cast<QAbstractItemView*>(vista)->sizeHintForColumn(c),
                     qPrintable(QString::number(c)));
            QVERIFY(vista->columnWidth(c) >= vista->horizontalHeader()->sectionSizeHint(c));
            suma += vista->columnWidth(c);
        }
        QVERIFY(vista->minimumWidth() >= suma);
        QVERIFY(vista->minimumWidth() > w->ComboBox1a->width());
        const QModelIndex importe = vista->model()->index(0, 3);
        auto* d = qobject_cast<QStyledItemDelegate*>(vista->itemDelegateForIndex(importe));
        QVERIFY(d);
        QCOMPARE(d->displayText(importe.data(), QLocale()), QStringLiteral("$1,234.50"));
        clinica("delete from pagos_odontologia where num_caja = 1 and nota_vta = 7");
        clinica("delete from registrovtas where num_caja = 1 and nota_vta = 7");
    }
};

KADMO_TEST_MAIN(TestTfrm401Pantalla)
#include "test_tfrm401_pantalla.moc"
