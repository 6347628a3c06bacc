// The payment window itself: its reset in both modes, the service list of each sector,
// what each service type opens for the payer, the hooks, the keys, and a cash box without
// its counter row.
#include "testmain.h"

#include "test_tfrm401_comun.h"

#include "client/data/tdmlocal.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace t401;

// One installation and one set of data modules serve the whole run, while each test opens its own
// window. Rows and open datasets therefore outlive a test; init() restores just the login and two
// settings, so a test that changes anything else has to undo it or prepare its own starting state.
class TestTfrm401 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after the installation, so it is destroyed first even when cleanupTestCase() does
    // not get to run.
    std::unique_ptr<kadmo::test::Modulos> m;

    // The window resets itself while it is being constructed, so a message shown at opening is
    // caught only if the test creates its Messages::Script before calling this.
    std::unique_ptr<TFRM401> abrir() { return std::make_unique<TFRM401>(); }

private slots:
    // The order matters: the installation comes first, then the modules built on it, then their
    // publication, and the extra areas last. These rows stay for all the tests that follow.
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // One sales area for each service type the demo leaves out; all but "AB" priced.
        const QList<std::pair<int, const char*>> areas = {{20, "OT"}, {21, "LE"}, {22, "AL"}, {23, "CD"}, {24, "VA"},
                                                          {25, "UE"}, {26, "MD"}, {27, "EX"}, {28, "PR"}, {29, "AB"}};
        // Each area gets its own type number and one of the two-letter codes that the service list
        // uses. The row in serviciosxctro offers it at centre CA; without that offer the window
        // would not list the area. Price codes derive from the type, so type 20 gets code 20001.
        for (const auto& [tipo, dirigido] : areas) {
            clinica("insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) values (?, ?, ?, 'S', 'LRV')",
                    {tipo, QStringLiteral("AREA ") + QLatin1String(dirigido), QLatin1String(dirigido)});
            clinica("insert into serviciosxctro (centro, tipo_prod) values ('CA', ?)", {tipo});
            if (tipo != 29)
                clinica(
                    "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo) values (?, ?, 1, 'CONCEPTO', 10)",
                    {tipo, tipo * 1000 + 1});
        }
    }
    void cleanupTestCase()
    {
        // The modules go before the installation they work on.
        m.reset();
        inst.reset();
    }
    // Qt runs this before every test function and again before each data row. It brings back what
    // earlier tests change: the cash box number in the login, the sector, and the "guardar"
    // setting that fileOpeningHook() switches to "N".
    void init()
    {
        loginCajero();
        inst->setSetting("Cliente", "sector", "2");
        inst->setSetting("Expedientes", "guardar", "S");
    }

    // Opening: the login's labels, the box's next note, everything of a payer closed.
    void opensForRegistering()
    {
        // The script has no answers prepared, and the zero count below proves that opening neither
        // asks nor warns.
        Messages::Script s;
        auto w = abrir();
        QCOMPARE(s.count(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Registro Pagos"));
        QCOMPARE(w->RadioGroup1->itemIndex(), 0);
        QCOMPARE(w->Label2a->text(), QStringLiteral("CAJERO UNO"));
        QCOMPARE(w->Label3a->text(), QStringLiteral("Clinica arbolada"));
        QCOMPARE(w->Label4a->text(), QStringLiteral("Completo"));
        QCOMPARE(w->Label1a->text(), QStringLiteral("1"));
        // A note number is the year followed by a six-digit counter, so the first note of 2030 is
        // 2030000001. That still fits a 32-bit int through the year 2147.
        const int nota = QDate::currentDate().year() * 1000000 + 1;
        QCOMPARE(w->Nota, nota);
        QCOMPARE(w->Edit1->text(), QString::number(nota));
        QVERIFY(w->Edit1->isReadOnly());
        QCOMPARE(w->PanelNota->currentWidget(), w->Edit1);
        QCOMPARE(w->DateEdit1->date(), QDate::currentDate());
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("&Registrar Información"));
        QVERIFY(!w->BitBtn1->isEnabled());
        QVERIFY(!w->BitBtn4->isEnabled());
        // The service row is the one place to start: the payer's rows, the line buttons, the
        // payment form and the register button stay off until a service has been chosen.
        QVERIFY(w->Panel0a->isEnabled());
        QVERIFY(!w->Panel0b->isEnabled());
        QVERIFY(!w->Panel5->isEnabled());
        QVERIFY(!w->Panel0c->isHidden()); // educational sector
        // The window is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the widget itself was hidden. The casts give the braced list a
        // single element type.
        for (QWidget* oculto :
             {static_cast<QWidget*>(w->Panel9), static_cast<QWidget*>(w->Panel10), static_cast<QWidget*>(w->Panel7),
              static_cast<QWidget*>(w->Panel11), static_cast<QWidget*>(w->PanelAnticipo),
              static_cast<QWidget*>(w->PanelCancelado), static_cast<QWidget*>(w->ComboBox4)})
            QVERIFY2(oculto->isHidden(), qPrintable(oculto->objectName()));
        for (QToolButton* b : {w->SpeedButton1, w->SpeedButton2, w->SpeedButton3, w->SpeedButton4})
            QVERIFY(!b->isEnabled());
        QCOMPARE(w->Label15->text(), QStringLiteral("Prestación"));
        QCOMPARE(w->CEdit0->text(), QStringLiteral("$0.00"));
        // Index -1 means that nothing is selected, so the cashier has to choose a service rather
        // than accept a preset one.
        QCOMPARE(w->ComboBox1->currentIndex(), -1);
        QCOMPARE(w->RadioGroup2->itemIndex(), -1);
        QVERIFY(!w->cajaSinDatos());
    }

    void serviceListBySector_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("alumnos");
        // The business sector gets the short list, which ends with LE at index 6; the other
        // sectors add eight services after it.
        QTest::newRow("Empresarial") << "1" << 7 << false;
        QTest::newRow("Educativo") << "2" << 15 << true;
        QTest::newRow("Institucional") << "3" << 15 << false;
        QTest::newRow("sin sector") << "" << 15 << false;
    }
    void serviceListBySector()
    {
        QFETCH(QString, sector);
        QFETCH(int, items);
        QFETCH(bool, alumnos);
        // The last row tests a setting that is absent, not one stored as empty text, so the key is
        // removed.
        if (sector.isEmpty())
            inst->removeSetting("Cliente", "sector");
        else
            inst->setSetting("Cliente", "sector", sector);
        Messages::Script s;
        auto w = abrir();
        QCOMPARE(w->ComboBox1->count(), items);
        QCOMPARE(w->ComboBox1->itemText(0), QStringLiteral("AD - ADMISION"));
        QCOMPARE(w->ComboBox1->itemText(6), QStringLiteral("LE - LABORATORIOS EXTERNOS"));
        // Indexes 7 to 14 exist only in the long list, so they are read only when it is expected.
        // The first seven items are common to both lists.
        if (items == 15) {
            QCOMPARE(w->ComboBox1->itemText(7), QStringLiteral("AL - ALUMNOS"));
            QCOMPARE(w->ComboBox1->itemText(14), QStringLiteral("AB - ABONO A CUENTA"));
        }
        QCOMPARE(!w->Panel0c->isHidden(), alumnos);
    }

    // The service item gives the code and the text; the sales areas come from the centre's
    // offer for that code; a place of care is asked for only where the area has places.
    void serviceAreaAndPlace()
    {
        Messages::Script s;
        auto w = abrir();
        QVERIFY(elegirServicio(*w, "AP"));
        QCOMPARE(QString(w->Dirigidoa), QStringLiteral("AP"));
        QCOMPARE(QString(w->TipoServ), QStringLiteral("SERVICIOS DE CLINICA"));
        QCOMPARE(w->ComboBox2->count(), 2);
        QCOMPARE(w->ComboBox2->itemText(0), QStringLiteral("INFANTIL"));
        QCOMPARE(w->ComboBox2->itemText(1), QStringLiteral("ADULTOS"));
        // The argument is the area's type number, not its position: type 4 is ADULTOS, the second
        // item. Choosing it also loads the area's advance flag and age limits, which the next
        // checks read.
        QVERIFY(w->elegirAreaVenta(4));
        QCOMPARE(w->tipoProd(), 4);
        QCOMPARE(w->descrArea(), QStringLiteral("ADULTOS"));
        QCOMPARE(w->anticipoArea(), QStringLiteral("N"));
        QCOMPARE(w->edadMinArea(), 15);
        QCOMPARE(w->edadMaxArea(), 100);
        QVERIFY(!w->Panel3->isHidden());
        QCOMPARE(w->ComboBox3->count(), 2);
        QCOMPARE(w->ComboBox3->itemText(1), QStringLiteral("CLINICA DE ADULTOS B"));
        QVERIFY(!w->Panel0b->isEnabled()); // nothing before the place
        QVERIFY(w->elegirLugar("02"));
        QCOMPARE(w->areaAtencion(), QStringLiteral("02"));
        QVERIFY(w->Panel0b->isEnabled());
        // By the time the payer's row opens, the area's prices and the benefits have been loaded,
        // so lines can be priced once a payer is known.
        QCOMPARE(DMIngresosCaja->ListaPrecios->recordCount(), 4);
        QCOMPARE(DMIngresosCaja->Prestaciones1->fieldByName("PRESTACION").asInteger(), 1);

        // An area without places of care prepares the payer at once.
        QVERIFY(elegirServicio(*w, "PG"));
        // Changing the service empties the places of the previous one at once, before a new area
        // is chosen.
        QCOMPARE(w->ComboBox3->count(), 0);
        QVERIFY(w->elegirAreaVenta(6));
        QVERIFY(w->Panel3->isHidden());
        QVERIFY(w->Panel0b->isEnabled());
        QCOMPARE(w->areaAtencion(), QString());
        QCOMPARE(s.count(), 0);
    }

    void payerEntryByService_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("respuestas"); // S/N to the questions, in order
        QTest::addColumn<bool>("archivo");       // file and name row enabled
        QTest::addColumn<bool>("expedienteEscribible");
        QTest::addColumn<bool>("busqueda"); // file search buttons
        QTest::addColumn<bool>("alumno");   // student row enabled
        QTest::addColumn<bool>("empleado"); // employee row in front
        QTest::addColumn<QStringList>("mensajes");

        const QStringList nada;
        const QString empleado = QStringLiteral("Es empleado?");
        const QString regular = QStringLiteral("Es alumno regular?");
        // This first group takes a payer by name: the file and name row opens, but the file number
        // is read-only and there is no search.
        QTest::newRow("AD") << "AD" << 1 << "" << true << false << false << false << false << nada;
        QTest::newRow("PG") << "PG" << 6 << "" << true << false << false << false << false << nada;
        QTest::newRow("OT") << "OT" << 20 << "" << true << false << false << false << false << nada;
        QTest::newRow("CD") << "CD" << 23 << "" << true << false << false << false << false << nada;
        QTest::newRow("MD") << "MD" << 26 << "" << true << false << false << false << false << nada;
        QTest::newRow("EX") << "EX" << 27 << "" << true << false << false << false << false << nada;
        // These services need a patient who already has a file, so the number can be typed and the
        // search buttons are on.
        QTest::newRow("AP") << "AP" << 4 << "" << true << true << true << false << false << nada;
        QTest::newRow("ES") << "ES" << 5 << "" << true << true << true << false << false << nada;
        QTest::newRow("LE") << "LE" << 21 << "" << true << true << true << false << false << nada;
        // Here the file row is off although the number box is not read-only: the read-only flag
        // and the enabled state of the row are separate, and both are checked.
        QTest::newRow("AL") << "AL" << 22 << "" << false << true << false << true << false << nada;
        // The employee question comes first and a yes ends the questions. After a no comes the
        // student question: yes opens the student row, and a second no falls back to the names.
        QTest::newRow("VA empleado") << "VA" << 24 << "S" << false << true << false << false << true
                                     << QStringList{empleado};
        QTest::newRow("VA alumno") << "VA" << 24 << "NS" << false << true << false << true << false
                                   << QStringList{empleado, regular};
        QTest::newRow("VA nombres") << "VA" << 24 << "NN" << true << true << false << false << false
                                    << QStringList{empleado, regular};
        QTest::newRow("UE empleado") << "UE" << 25 << "S" << false << true << false << false << true
                                     << QStringList{empleado};
        QTest::newRow("PR") << "PR" << 28 << "" << false << true << false << false << false << nada;
        // Type 29 was set up without prices, so the payer's preparation stops at this message and
        // no row is opened.
        QTest::newRow("AB sin precios") << "AB" << 29 << "" << false << true << false << false << false
                                        << QStringList{
                                               QStringLiteral("No existe lista de precios para est tipo de servicios, "
                                                              "presione cualquier tecla para continuar.")};
    }
    void payerEntryByService()
    {
        QFETCH(QString, codigo);
        QFETCH(int, tipo);
        QFETCH(QString, respuestas);
        QFETCH(bool, archivo);
        QFETCH(bool, expedienteEscribible);
        QFETCH(bool, busqueda);
        QFETCH(bool, alumno);
        QFETCH(bool, empleado);
        QFETCH(QStringList, mensajes);

        auto w = abrir();
        Messages::Script s;
        // Answers are queued in the order the questions appear: "NS" queues a no for the employee
        // question and a yes for the student one.
        for (QChar c : respuestas)
            s.answer(c == QLatin1Char('S'));
        prepararServicio(*w, codigo, tipo);
        QCOMPARE(s.texts(), mensajes);
        // Together with the exact texts above, this proves that no prepared answer was left over,
        // so a question that is no longer asked makes the test fail.
        QCOMPARE(s.unanswered(), 0);
        QCOMPARE(w->Panel0b->isEnabled() && !w->Panel0b->isHidden(), archivo);
        QCOMPARE(!w->Edit2->isReadOnly(), expedienteEscribible);
        QCOMPARE(w->BitBtn2->isEnabled() && w->BitBtn3->isEnabled(), busqueda);
        QCOMPARE(w->Panel5->isEnabled(), alumno);
        QCOMPARE(!w->Panel11->isHidden(), empleado);
        // The employee row shares a stack with other pages, so it must be the current page as well
        // as not hidden.
        QCOMPARE(w->PanelPagador->currentWidget() == w->Panel11, empleado);
        // No payer has been identified yet: no line can be added.
        QVERIFY(!w->SpeedButton1->isEnabled());
    }

    // "AE" hands the window to the file-opening dialog; without the dialog the cashier is
    // told. With "Generar Expediente." on, the dialog did the work: no price list is loaded.
    void fileOpeningHook_data()
    {
        QTest::addColumn<bool>("conDialogo");
        QTest::addColumn<QString>("guardar");
        QTest::addColumn<QStringList>("mensajes");
        // The number of price records expected, or -1 when the price list must remain closed.
        QTest::addColumn<int>("precios");
        const QString sinPrecios;
        QTest::newRow("sin dialogo, generar") << false << "S" << QStringList{TFRM401::NoDisponible} << -1;
        QTest::newRow("dialogo, generar") << true << "S" << QStringList{} << -1;
        QTest::newRow("dialogo, asignar") << true << "N" << QStringList{} << 2;
    }
    void fileOpeningHook()
    {
        QFETCH(bool, conDialogo);
        QFETCH(QString, guardar);
        QFETCH(QStringList, mensajes);
        QFETCH(int, precios);
        inst->setSetting("Expedientes", "guardar", guardar);
        auto w = abrir();
        int llamadas = 0;
        // The hook is set only in the rows with a dialog; left empty, it makes the window show
        // NoDisponible instead.
        if (conDialogo)
            w->mostrarApertura = [&](TFRM401& v) {
                // A failed QCOMPARE returns from the lambda only, not from the test. The counter
                // is then not raised, so the check on the number of calls fails too.
                QCOMPARE(&v, w.get());
                ++llamadas;
            };
        // The price list belongs to the shared modules and may still be open from an earlier test.
        // Closing it makes -1 mean that this run did not load it.
        DMIngresosCaja->ListaPrecios->close();
        Messages::Script s;
        prepararServicio(*w, "AE", 2);
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(llamadas, conDialogo ? 1 : 0);
        QCOMPARE(DMIngresosCaja->ListaPrecios->active() ? DMIngresosCaja->ListaPrecios->recordCount() : -1, precios);
    }

    // Changing the service type after another payer leaves nothing of that payer behind.
    void changingServiceClearsThePayer()
    {
        inst->setSetting("Admisiones", "saltar_adm", "S");
        inst->setSetting("Cliente", "sector", "1");
        auto w = abrir();
        // The script answers yes to whatever is asked on the way to the birth panel; this test
        // looks at what the window keeps, not at the messages.
        Messages::Script s{true};
        prepararServicio(*w, "AD", 1);
        w->Edit3->setText("ZAPATA");
        w->Edit4->setText("ZUNO");
        w->Edit5->setText("ZOE");
        w->Edit5KeyEnter();
        QVERIFY(w->panelNacimientoVisible());
        // Set by hand, because the AD path identifies no employee; the change of service must
        // clear this number as well.
        w->Empleado = 77;
        prepararServicio(*w, "AP", 4);
        QVERIFY(!w->panelNacimientoVisible());
        QCOMPARE(w->Empleado, 0);
        QVERIFY(w->Edit3->text().isEmpty());
        QVERIFY(!w->Edit2->isReadOnly());
        // init() does not restore this setting, so it is removed here to keep it from reaching the
        // tests that follow.
        inst->removeSetting("Admisiones", "saltar_adm");
    }

    // Once the work table holds lines the service type stays; the reset empties the table.
    void linesLockTheServiceType()
    {
        Messages::Script s;
        auto w = abrir();
        prepararServicio(*w, "PG", 6);
        // The line is written straight into the local work table, without the dialogs that
        // normally add one: the lock depends on the table having rows, not on how they got there.
        kadmo::Dataset* d = DMLocal->FBDetalleVtas;
        d->append();
        d->fieldByName("NUM_CAJA").setAsInteger(1);
        d->fieldByName("NOTA_VTA").setAsInteger(w->Nota);
        d->fieldByName("TIPO_PROD").setAsInteger(6);
        d->fieldByName("CODIGO").setAsInteger(6001);
        d->fieldByName("CVE_PROD").setAsInteger(1);
        d->fieldByName("CANT").setAsInteger(1);
        d->fieldByName("PRECIO").setAsFloat(35);
        d->fieldByName("TOTAL").setAsFloat(35);
        d->post();
        QVERIFY(w->Lineas->tieneLineas());
        // The helper succeeds because the AP item exists in the list, but the window must hold on
        // to PG and type 6, since the line already stored belongs to that service.
        QVERIFY(elegirServicio(*w, "AP"));
        QCOMPARE(QString(w->Dirigidoa), QStringLiteral("PG"));
        QCOMPARE(w->tipoProd(), 6);
        QVERIFY(w->Panel0b->isEnabled());
        // The mode has not changed; running the handler again is what performs the reset. With the
        // table emptied, the same choice of AP is accepted below.
        w->RadioGroup1Click();
        QVERIFY(!w->Lineas->tieneLineas());
        QVERIFY(elegirServicio(*w, "AP"));
        QCOMPARE(QString(w->Dirigidoa), QStringLiteral("AP"));
        QCOMPARE(s.count(), 0);
    }

    // Every reset forgets the loan flags and the consulted note's service letters.
    void resetForgetsLoanFlagsAndTs()
    {
        Messages::Script s;
        auto w = abrir();
        // The flags are set directly to values a fresh window does not have, so the checks below
        // can pass only if the reset clears them.
        w->Prestar = true;
        w->ContPrestamo = true;
        w->TS = QStringLiteral("ABO");
        w->NoContinuar = true;
        w->RadioGroup1Click();
        QVERIFY(!w->Prestar);
        QVERIFY(!w->ContPrestamo);
        QCOMPARE(QString(w->TS), QString());
        QVERIFY(!w->NoContinuar);
    }

    // A cash box without its row cannot register: the cashier is told why, the service row
    // and the register button stay off. Consulting still works.
    void cashBoxWithoutItsRow()
    {
        // Box 9 has no counter row. The login is shared by all tests, and init() puts the
        // cashier's own box back before the next one.
        caja::login().Caja = 9;
        Messages::Script s;
        auto w = abrir();
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral("La caja 9 no tiene registrados sus datos de caja (folio de notas). "
                                            "No es posible registrar pagos en esta caja, consulte con su "
                                            "analista.")});
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QVERIFY(w->cajaSinDatos());
        QCOMPARE(w->Nota, 0);
        QVERIFY(w->Edit1->text().isEmpty());
        QVERIFY(!w->Panel0a->isEnabled());
        // Other steps call this to switch the register button on; for a box without its row it
        // must have no effect.
        w->habilitarRegistrar();
        QVERIFY(!w->BitBtn1->isEnabled());
        int registros = 0;
        w->alRegistrar = [&](TFRM401&) { ++registros; };
        // The handler is called directly, past the disabled button, so it must refuse by itself:
        // the hook is set, yet the count stays at zero.
        w->BitBtn1Click();
        QCOMPARE(registros, 0);

        int consultas = 0;
        w->alConsultar = [&](TFRM401& v) {
            QVERIFY(v.consultando());
            ++consultas;
        };
        w->RadioGroup1->setItemIndex(1);
        // Setting the index does not run the hook by itself, so the handler is called explicitly;
        // the count of one confirms that the two steps together consult once.
        w->RadioGroup1Click();
        QCOMPARE(consultas, 1);
        // The missing row matters only for registering. Consulting clears the flag, and the same
        // call that had no effect before now enables the button.
        QVERIFY(!w->cajaSinDatos());
        w->habilitarRegistrar();
        QVERIFY(w->BitBtn1->isEnabled());
        QCOMPARE(s.count(), 1);
    }

    // The buttons run the hooks; a hook not set tells the cashier the function is missing.
    void buttonsRunTheirHooks()
    {
        Messages::Script s;
        auto w = abrir();
        // The handlers are called directly because both buttons are disabled in a new window and
        // would not react to a click.
        w->BitBtn1Click();
        w->BitBtn4Click();
        QCOMPARE(s.texts(), (QStringList{TFRM401::NoDisponible, TFRM401::NoDisponible}));
        QStringList llamadas;
        w->alRegistrar = [&](TFRM401&) { llamadas << "registrar"; };
        w->alFormaPago = [&](TFRM401&) { llamadas << "forma"; };
        w->alConsultar = [&](TFRM401&) { llamadas << "consultar"; };
        w->BitBtn1Click();
        w->BitBtn4Click();
        // The mode buttons are enabled, so a real click is used here; it must reach the window's
        // handler through the button group, where id 1 is consulting and id 0 registering.
        QTest::mouseClick(w->RadioGroup1->botones->button(1), Qt::LeftButton);
        QCOMPARE(llamadas, (QStringList{"registrar", "forma", "consultar"}));
        QVERIFY(w->consultando());
        QTest::mouseClick(w->RadioGroup1->botones->button(0), Qt::LeftButton);
        QVERIFY(w->registrando());
        QCOMPARE(w->PanelNota->currentWidget(), w->Edit1);
    }

    // Consulting: the hook shows the box's notes in the note picker; a chosen note leaves
    // the list on it for the hook. The service boxes then show the note's area and place
    // without preparing any payer.
    void consultModeNotePicker()
    {
        // A note needs a row in both tables, the sale and its payer, under the same box and
        // number. The amount simply repeats the note number, 501.0 or 502.0.
        for (int nota : {501, 502}) {
            clinica("insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot, tipo_serv) "
                    "values (1, ?, ?, 'GE', ?, 'SERVICIOS DE CLINICA')",
                    {nota, QDate::currentDate(), nota * 1.0});
            clinica("insert into pagos_odontologia (num_caja, nota_vta, paciente) values (1, ?, ?)",
                    {nota, QStringLiteral("PACIENTE %1").arg(nota)});
        }
        Messages::Script s;
        auto w = abrir();
        kadmo::Dataset* lista = DMIngresosCaja->CargaRegistrovtas;
        w->alConsultar = [&](TFRM401& v) {
            // The dataset is closed before its parameters change, so that opening it runs the
            // query for this box and day. It is handed to the picker already open.
            lista->close();
            lista->paramByName("CAJA").setValue(1);
            lista->paramByName("FECHA").setValue(QDate::currentDate());
            lista->open();
            v.mostrarNotas(lista);
        };
        QList<int> elegidas;
        w->alElegirNota = [&](TFRM401& v) {
            // The hook receives no note number: it reads the current record, so the window must
            // have moved the list to the chosen note before calling it.
            elegidas << lista->fieldByName("NOTA_VTA").asInteger();
            v.Edit1->setText(lista->fieldByName("NOTA_VTA").asString());
        };
        w->RadioGroup1->setItemIndex(1);
        w->RadioGroup1Click();
        QCOMPARE(w->PanelNota->currentWidget(), w->ComboBox1a);
        QCOMPARE(w->ComboBox1a->count(), 2);
        QCOMPARE(w->ComboBox1a->itemText(0), QStringLiteral("502"));
        // The newest note comes first, so index 1 is 501. Selecting it is not enough: the handler
        // for the closing list is what calls the hook, and it must do so once.
        w->ComboBox1a->setCurrentIndex(1);
        w->ComboBox1aCloseUp();
        QCOMPARE(elegidas, QList<int>{501});

        QVERIFY(elegirServicio(*w, "AP"));
        QVERIFY(w->elegirAreaVenta(4));
        // When registering, the cashier has to pick the place; when consulting, the first one is
        // taken at once, and the payer's row stays off even after another is picked.
        QCOMPARE(w->areaAtencion(), QStringLiteral("01")); // the first place, shown
        QVERIFY(w->elegirLugar("02"));
        QCOMPARE(w->descrAreaAtencion(), QStringLiteral("CLINICA DE ADULTOS B"));
        QVERIFY(!w->Panel0b->isEnabled());
        // A code that is not among the area's places is refused with false and without a message.
        QVERIFY(!w->elegirLugar("77"));
        QCOMPARE(s.count(), 0);
    }

    // Real keys reach the handlers: capitals in the name boxes, the key filter of the
    // matrícula and employee boxes, F8 and Enter in the file box.
    void keys()
    {
        Messages::Script s{true};
        auto w = abrir();
        w->show();
        prepararServicio(*w, "AP", 4);
        QTest::keyClicks(w->Edit2, "abc");
        QCOMPARE(w->Edit2->text(), QStringLiteral("ABC"));
        w->Edit2->clear();
        // F8 copies the file number remembered in the login into the box. That number is not
        // registered, so Enter then brings up the message and empties the box.
        caja::login().GuardarExp = QStringLiteral("00042/24");
        QTest::keyClick(w->Edit2, Qt::Key_F8);
        QCOMPARE(w->Edit2->text(), QStringLiteral("00042/24"));
        QTest::keyClick(w->Edit2, Qt::Key_Return);
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral("Este expediente no se encuentra registrado, vuelva a capturar un "
                                            "expediente valido.")});
        QVERIFY(w->Edit2->text().isEmpty());
        // Disabled widgets receive no simulated keys, and AP leaves the student row off, so it is
        // switched on by hand.
        w->Panel5->setEnabled(true);
        QTest::keyClicks(w->Edit6, "12a-3 4x");
        // Digits, the hyphen and the blank pass the filter and letters are dropped: "12a-3 4x"
        // leaves "12-3 4".
        QCOMPARE(w->Edit6->text(), QStringLiteral("12-3 4"));
        // AP leaves another page of the stack in front, so the employee page is brought forward
        // before typing. Its filter drops the letter, and "9z9" becomes "99".
        w->PanelPagador->setCurrentWidget(w->Panel11);
        QTest::keyClicks(w->Edit8, "9z9");
        QCOMPARE(w->Edit8->text(), QStringLiteral("99"));
    }
};

KADMO_TEST_MAIN(TestTfrm401)
#include "test_tfrm401.moc"
