// The clinical history: a folio loaded as the questionnaire loads it, the status line that
// follows its tabs, the gender check of students and teachers, "Imprimir" as the list's
// filter, the buttons that have nothing to act on yet, and the odontogram's drawing.
#include "testmain.h"

#include "test_tfrm301_comun.h"

#include "client/admisiones/plantratamiento.h"
#include "client/admisiones/tfrm504.h"
#include "client/admisiones/tfrm504_1.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTableView>

using kadmo::Messages;
using namespace t301;

class TestTfrm504 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    int m_folio = 9500;

    int nuevoFolio() { return ++m_folio; }

    std::unique_ptr<TFRM504> ventana()
    {
        auto w = std::make_unique<TFRM504>();
        w->resize(1010, 590);
        return w;
    }

    static void cargar504(TFRM504& w, int folio)
    {
        w.Edit1->setText(QString::number(folio));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        inst->setSetting("Contabilidad", "gubernamental", "N");
        inst->setSetting("Admisiones", "canalizado", "N");
        inst->setSetting("Admisiones", "dias", "30");
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void init() { loginRecepcion(); }
    void cleanup() { inst->setSetting("Contabilidad", "gubernamental", "N"); }

    // A folio of the centre loads with the questionnaire's datasets and the status line on
    // the patient's data; one of another centre gets the questionnaire's message. Nothing of
    // the folio is written.
    void cargaDeFolio()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio).conPaterno("ROBLES"));
        admision(Admision(nuevoFolio()).conCentro("OT"));
        auto w = ventana();
        QCOMPARE(w->estado(0), QStringLiteral("Admisión"));
        QCOMPARE(w->estado(1), QStringLiteral("Datos del Paciente"));
        {
            Messages::Script s;
            cargar504(*w, folio + 1);
            QCOMPARE(s.texts(), QStringList{admisiones::kAdmisionNoExiste});
            QVERIFY(w->Edit1->text().isEmpty());
            QVERIFY(!w->Ban);
        }
        w->PageControl0->setCurrentIndex(w->pestana("Observ."));
        Messages::Script s;
        cargar504(*w, folio);
        QCOMPARE(s.count(), 0);
        QVERIFY(w->Ban);
        QCOMPARE(DMOdonto->Admision1->fieldByName("FOLIO").asInteger(), folio);
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("PATERNO").asString(), QStringLiteral("ROBLES"));
        QVERIFY(DMOdonto->Antecedentes1->active());
        QCOMPARE(w->PageControl0->currentIndex(), 0);
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QCOMPARE(w->estado(0), QStringLiteral("Admisión"));
        QCOMPARE(w->estado(1), QStringLiteral("Datos del Paciente"));
        QCOMPARE(de<kadmo::DBEdit>(*w, "PATERNO")->text(), QStringLiteral("ROBLES"));
        QCOMPARE(w->DateEdit1->fecha(), QDate::currentDate());
        w->close();
        w.reset();
        QCOMPARE(filas(QStringLiteral("select coalesce(ciudad, '-') from datosgenerales where folio = %1").arg(folio)),
                 QStringList{"-"});
    }

    // A teacher opens the history on an admission: its tabs of the patient show that patient's
    // general data and history as stored (not the workstation's city over the stored one),
    // read-only; Enter goes on without asking for what cannot be typed, a key fills nothing.
    // The next folio shows its own patient; nothing is written.
    void muestraAlPaciente()
    {
        loginRecepcion("MA");
        const int folio = nuevoFolio();
        const int otro = nuevoFolio();
        admision(Admision(folio).conPaterno("ESPINO"));
        admision(Admision(otro).conPaterno("OLMOS"));
        clinica("update datosgenerales set sexo = 'F', ciudad = 'SALTILLO', domicilio = 'NOGAL 8', "
                "telemergencia = '(818)765-4321', ocupacion = '6' where folio = ?",
                {folio});
        clinica("update antecedentes set heredo_fam = 'ASMA PATERNA', hepatitis = 'S', tartaro = 'S', "
                "padecimientoactual = 'DOLOR EN MOLAR' where folio = ?",
                {folio});
        auto w = ventana();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Messages::Script s;
        cargar504(*w, folio);
        QVERIFY(w->Ban);
        QCOMPARE(de<kadmo::DBEdit>(*w, "PATERNO")->text(), QStringLiteral("ESPINO"));
        QCOMPARE(de<kadmo::DBEdit>(*w, "MATERNO")->text(), QStringLiteral("SOL"));
        QCOMPARE(de<kadmo::DBEdit>(*w, "PACIENTE")->text(), QStringLiteral("ANA"));
        QCOMPARE(de<kadmo::DBEdit>(*w, "CIUDAD")->text(), QStringLiteral("SALTILLO"));
        QCOMPARE(de<kadmo::DBEdit>(*w, "DOMICILIO")->text(), QStringLiteral("NOGAL 8"));
        QCOMPARE(hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1")->fecha(), QDate(1990, 4, 2));
        QCOMPARE(w->RadioGroup2->itemIndex(), 0);
        QCOMPARE(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup4")->itemIndex(), 6);
        QCOMPARE(de<kadmo::DBEdit>(*w, "HEREDO_FAM")->text(), QStringLiteral("ASMA PATERNA"));
        QVERIFY(de<kadmo::DBCheckBox>(*w, "HEPATITIS")->isChecked());
        QCOMPARE(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup17")->itemIndex(), 0);
        QCOMPARE(de<kadmo::DBMemo>(*w, "PADECIMIENTOACTUAL")->toPlainText(), QStringLiteral("DOLOR EN MOLAR"));

        // Read-only: Enter in an empty required field goes on without its message, no key
        // fills it, no option can be chosen.
        auto* colonia = de<kadmo::DBEdit>(*w, "COLONIA");
        QVERIFY(colonia->isReadOnly());
        colonia->setFocus();
        QTest::keyClicks(colonia, "X");
        QTest::keyClick(colonia, Qt::Key_Return);
        QVERIFY(colonia->text().isEmpty());
        QVERIFY(QApplication::focusWidget() != colonia);
        auto* nopat = de<kadmo::DBEdit>(*w, "NOPATOLOGICOS");
        QTest::keyClicks(nopat, "A");
        QVERIFY(nopat->text().isEmpty());
        QVERIFY(!w->RadioGroup2->boton(1)->isEnabled());
        QCOMPARE(s.count(), 0);

        cargar504(*w, otro);
        QCOMPARE(de<kadmo::DBEdit>(*w, "PATERNO")->text(), QStringLiteral("OLMOS"));
        QVERIFY(de<kadmo::DBEdit>(*w, "DOMICILIO")->text().isEmpty());
        QCOMPARE(w->RadioGroup2->itemIndex(), -1);
        QVERIFY(!de<kadmo::DBCheckBox>(*w, "HEPATITIS")->isChecked());
        QCOMPARE(s.count(), 0);
        w->close();
        w.reset();
        QCOMPARE(
            filas(QStringLiteral("select ciudad, coalesce(colonia, '-'), sexo from datosgenerales where folio = %1")
                      .arg(folio)),
            QStringList{"SALTILLO|-|F"});
        QCOMPARE(
            filas(QStringLiteral("select coalesce(nopatologicos, '-') from antecedentes where folio = %1").arg(folio)),
            QStringList{"-"});
    }

    // Each outer tab names itself in the first part of the status line; the two with inner
    // tabs name the inner one in the second, the others leave it empty.
    void lineaDeEstado_data()
    {
        QTest::addColumn<QString>("pestana");
        QTest::addColumn<int>("interior");
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::newRow("signos") << "Sig. Vitales" << -1 << "Signos Vitales"
                                << "";
        QTest::newRow("radiografía") << "Interpretacion Radio." << -1 << "Interpretacion Radiográfica"
                                     << "";
        QTest::newRow("diagnóstico") << "Diagnóstico Presuntivo" << -1 << "Diagnóstico Presuntivo"
                                     << "";
        QTest::newRow("enfermedades") << "Enfermedades Diag." << -1 << "Enfermedades Diagnosticadas"
                                      << "";
        QTest::newRow("plan propuesto") << "Plan de Trat. Porp." << -1 << "Plan de Tratamiento Porpuesto"
                                        << "";
        QTest::newRow("observaciones") << "Observ." << -1 << "Observaciones"
                                       << "";
        QTest::newRow("aparatos") << "Aparatos y Sist." << -1 << "Aparatos y Sistemas"
                                  << "Aparato Digestivo";
        QTest::newRow("infecto") << "Aparatos y Sist." << 4 << "Aparatos y Sistemas"
                                 << "Enfermedades Infecto-Contagiosas";
        QTest::newRow("sentidos") << "Aparatos y Sist." << 7 << "Aparatos y Sistemas"
                                  << "Alteraciones de los sentidos";
        QTest::newRow("antecedentes") << "Admisión" << 4 << "Admisión"
                                      << "Antecedentes Generales";
        QTest::newRow("plan") << "Admisión" << 6 << "Admisión"
                              << "Plan de Tratamiento";
    }
    void lineaDeEstado()
    {
        QFETCH(QString, pestana);
        QFETCH(int, interior);
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        auto w = ventana();
        // From another outer tab, so that choosing the one of the row is a change.
        w->PageControl0->setCurrentIndex(w->pestana(pestana) == 2 ? 3 : 2);
        QVERIFY(!w->estado(0).isEmpty());
        w->PageControl0->setCurrentIndex(w->pestana(pestana));
        if (interior >= 0) {
            QTabWidget* dentro = w->pestana(pestana) == 0 ? w->PageControl1 : w->PageControl2;
            dentro->setCurrentIndex(interior);
        }
        QCOMPARE(w->estado(0), primera);
        QCOMPARE(w->estado(1), segunda);
    }

    // The commands that would write rows nobody sees are disabled: the disease grid's four
    // buttons and navigator, saving the history and the review mark. The plan grid works,
    // with its context menu; leaving for another outer tab closes its add and delete.
    void botonesInertes()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        EnfermedadesDiagnosticadas* e = w->Enfermedades;
        QCOMPARE(e->DBGrid2->model()->columnCount(), 2);
        QCOMPARE(e->DBGrid2->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Enfermedad"));
        cargar504(*w, folio);
        QVERIFY(w->Ban);
        for (QWidget* b : {static_cast<QWidget*>(e->SpeedButton5), static_cast<QWidget*>(e->SpeedButton6),
                           static_cast<QWidget*>(e->SpeedButton7), static_cast<QWidget*>(e->SpeedButton8),
                           e->DBNavigator2, static_cast<QWidget*>(w->BitBtn1), static_cast<QWidget*>(w->BitBtn3)})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w->BitBtn2->isEnabled());
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("&Registrar Información"));

        PlanTratamiento* p = w->Plan1;
        QVERIFY(p->menuContextual());
        QVERIFY(p->SpeedButton1->isEnabled());
        // An empty plan: all eight menu items are off.
        for (QAction* a : p->PopupMenu1->actions())
            if (!a->isSeparator())
                QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        // Rows added through the plan's own grid are the folio's and are seen.
        for (int i = 0; i < 2; ++i) {
            Messages::Script s{true};
            p->SpeedButton1Click();
            p->dataset()->fieldByName("TRATAMIENTO").setValue(QStringLiteral("RESINA %1").arg(i + 1));
            p->SpeedButton3Click();
        }
        QCOMPARE(p->registros(), 2);
        QCOMPARE(filas(QStringLiteral("select count(*) from plantratamiento where folio = %1").arg(folio)),
                 QStringList{"2"});
        p->dataset()->first();
        p->RefrescarMenu();
        QVERIFY(!p->Pop1->isEnabled());
        QVERIFY(!p->Pop5->isEnabled());
        QVERIFY(p->Pop2->isEnabled());
        QVERIFY(p->Pop8->isEnabled());
        w->PageControl0->setCurrentIndex(w->pestana("Sig. Vitales"));
        w->PageControl0->setCurrentIndex(0);
        QVERIFY(!p->SpeedButton1->isEnabled());
        QVERIFY(!p->SpeedButton2->isEnabled());
    }

    // "Género" left without a choice is refused for students and teachers only.
    void genero_data()
    {
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("alumno") << "AL" << true;
        QTest::newRow("maestro") << "MA" << true;
        QTest::newRow("caja") << "CA" << false;
        QTest::newRow("administración") << "AM" << false;
    }
    void genero()
    {
        QFETCH(QString, acceso);
        QFETCH(bool, avisa);
        loginRecepcion(acceso);
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        cargar504(*w, folio);
        QVERIFY(w->Ban);
        QCOMPARE(w->RadioGroup2->itemIndex(), -1);
        Messages::Script s;
        w->RadioGroup2Exit();
        w->RadioGroup2Click();
        QCOMPARE(s.count(), avisa ? 2 : 0);
        if (avisa)
            QCOMPARE(s.last().text, QStringLiteral("Género es campo obligatorio, vuelva a intentar"));
        // A choice is taken without a word.
        s.clear();
        elegir(w->RadioGroup2, 1);
        QCOMPARE(s.count(), 0);
    }

    // "Imprimir" switches the list's column filter, picture 41 on and 40 off, as the hint
    // says; clearing it shows every admission again.
    void filtroImprimir()
    {
        const QString carpeta = inst->root() + QStringLiteral("/Images/KADMO/16");
        QDir().mkpath(carpeta);
        auto pintar = [&](const char* archivo, const QColor& color) {
            QImage img(16, 16, QImage::Format_RGB32);
            img.fill(color);
            QVERIFY(img.save(carpeta + QLatin1Char('/') + QLatin1String(archivo), "BMP"));
        };
        pintar("40.bmp", Qt::green);
        pintar("41.bmp", Qt::magenta);
        auto color = [](QToolButton* b) { return QColor(b->icon().pixmap(16, 16).toImage().pixel(8, 8)); };
        const int folio = nuevoFolio();
        admision(Admision(folio).conPaterno("QUINTANA"));
        auto w = ventana();
        QCOMPARE(w->BitBtn6->text(), QStringLiteral("Imprimir"));
        QCOMPARE(w->BitBtn6->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
        QCOMPARE(color(w->BitBtn6), QColor(Qt::green));
        w->BitBtn6Click();
        QCOMPARE(w->BitBtn6->toolTip(), QStringLiteral("Desactivar Filtro de Busqueda"));
        QCOMPARE(color(w->BitBtn6), QColor(Qt::magenta));
        w->ComboBox1->setTextoFiltro(2, "QUINTA");
        QCOMPARE(w->ComboBox1->filasVisibles(), 1);
        w->BitBtn6Click();
        QCOMPARE(w->BitBtn6->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
        QCOMPARE(color(w->BitBtn6), QColor(Qt::green));
        QCOMPARE(w->ComboBox1->filasVisibles(), DMOdonto->CargarAdmisiones->recordCount());
        // Closing the list on a row loads it whoever works.
        loginRecepcion("AM");
        QVERIFY(w->ComboBox1->buscar(QString::number(folio)));
        w->ComboBox1->elegirActual();
        QCOMPARE(w->Edit1->text(), QString::number(folio));
        QVERIFY(w->Ban);
    }

    // An authorised admission of a government institution: only the patient's data stays
    // open; the history's tabs from "Aparatos y Sist." to "Plan de Trat. Porp." and the
    // type of admission are closed, with no banner.
    void autorizadaGubernamental()
    {
        inst->setSetting("Contabilidad", "gubernamental", "S");
        const int folio = nuevoFolio();
        admision(Admision(folio).conStatus("AU"));
        auto w = ventana();
        w->show();
        cargar504(*w, folio);
        QVERIFY(w->Ban);
        for (int t = 1; t <= 6; ++t)
            QVERIFY2(!w->PageControl0->widget(t)->isEnabled(), qPrintable(w->PageControl0->tabText(t)));
        QVERIFY(w->PageControl0->widget(0)->isEnabled());
        QVERIFY(w->PageControl0->widget(7)->isEnabled());
        QVERIFY(!w->RadioGroup1->isEnabled());
        QVERIFY(!hijo<QFrame>(*w, "Panel6")->isVisible());
        for (int t = 0; t < w->PageControl1->count(); ++t)
            QVERIFY(w->PageControl1->widget(t)->isEnabled());
        inst->setSetting("Contabilidad", "gubernamental", "N");
        cargar504(*w, folio);
        for (int t = 1; t <= 6; ++t)
            QVERIFY(w->PageControl0->widget(t)->isEnabled());
    }

    // The odontogram draws its red line and its blue circle on the second sheet; the window's
    // "Odontograma" shows it modally.
    void odontograma()
    {
        TFRM504_1 d;
        const QImage antes = d.imagen2();
        QCOMPARE(QColor(antes.pixel(55, 55)), QColor(Qt::white));
        QCOMPARE(QColor(antes.pixel(145, 145)), QColor(Qt::white));
        d.BitBtn2->click();
        const QImage img = d.imagen2();
        QCOMPARE(QColor(img.pixel(55, 55)), QColor(Qt::red));
        QCOMPARE(QColor(img.pixel(12, 12)), QColor(Qt::red));
        QCOMPARE(QColor(img.pixel(145, 145)), QColor(Qt::blue));
        QCOMPARE(QColor(img.pixel(125, 145)), QColor(Qt::blue));
        // Outside both: the line ends at (100, 100), the circle is round.
        for (const QPoint& p : {QPoint(110, 110), QPoint(121, 121), QPoint(55, 70), QPoint(5, 5)})
            QVERIFY2(QColor(img.pixel(p)) == QColor(Qt::white),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        QCOMPARE(d.Image2->pixmap().toImage().pixel(145, 145), img.pixel(145, 145));

        FRM504_1 = &d;
        auto w = ventana();
        kadmo::Modal::Script s([](QDialog*) { return int(QDialog::Accepted); });
        w->BitBtn2->click();
        FRM504_1 = nullptr;
        QCOMPARE(s.titles(), QStringList{"Odontograma"});
    }

    // The selected tab of each tab set takes the style's colour, and the sheets stay on the tab
    // bars: a sheet on a tab widget would reach every control of its pages, which are then all
    // polished and drawn through the style-sheet style (what made the window slow to open).
    void coloresDeLasPestanas()
    {
        const auto& estilo = kadmo::test::ventanaPrincipal().StyleKadmo;
        auto w = ventana();
        const struct {
            QTabWidget* pestanas;
            QColor color;
        } casos[] = {{w->PageControl0, estilo.KadmoSelect},
                     {w->PageControl1, estilo.KadmoEven},
                     {w->PageControl2, estilo.KadmoEven}};
        for (const auto& c : casos) {
            QVERIFY2(c.pestanas->tabBar()->styleSheet().contains(c.color.name(QColor::HexRgb)),
                     qPrintable(c.pestanas->objectName()));
            QVERIFY(c.pestanas->tabBar()->styleSheet().contains(QStringLiteral("QTabBar::tab:selected")));
        }
        for (QWidget* x = w->PageControl1; x; x = x->parentWidget())
            QVERIFY2(x->styleSheet().isEmpty(), qPrintable(x->objectName()));
        QVERIFY(w->PageControl2->styleSheet().isEmpty());
    }

    // The main menu's command opens the window in the main window and keeps it in FRM504
    // until it closes.
    void desdeElMenu()
    {
        TFRM000& principal = kadmo::test::ventanaPrincipal();
        TFRM504::registrar();
        QWidget* w = ventanas::abrir(principal, QStringLiteral("TFRM504"), QStringLiteral("Historia Clinica"));
        QVERIFY(qobject_cast<TFRM504*>(w));
        QCOMPARE(FRM504, w);
        QVERIFY(!FRM301);
        QVERIFY(ventanas::cerrarTodas(principal.MDIArea));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FRM504);
    }
};

KADMO_TEST_MAIN(TestTfrm504)
#include "test_tfrm504.moc"
