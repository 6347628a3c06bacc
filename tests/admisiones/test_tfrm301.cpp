// The admission questionnaire at the front desk: the list of admissions by filter, loading a
// folio, the age rule, the values "Registrar" asks for, and the registration and the
// authorisation written in one transaction each, on a real clinic database.
#include "testmain.h"

#include "test_tfrm301_comun.h"

#include "client/admisiones/tfrm301_3.h"
#include "client/data/tdmodonto.h"
#include "platform/app/clock.h"
#include "platform/ui/modal.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include <QAction>
#include <QApplication>

using kadmo::Messages;
using namespace t301;

namespace {
// The writes of "Registrar" and "Autorización", each made to fail by the fault switch.
const QStringList kTablas = {"admision", "datosgenerales", "antecedentes", "admurgente", "listalumnos"};
} // namespace

class TestTfrm301 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    int m_folio = 8000;
    bool m_fallas = false;

    int nuevoFolio() { return ++m_folio; }

    std::unique_ptr<TFRM301> ventana()
    {
        auto w = std::make_unique<TFRM301>();
        w->resize(1010, 590);
        return w;
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        // Every table "Registrar" and "Autorización" write reaches the fault switch first.
        for (const QString& t : kTablas)
            clinica(QStringLiteral("create trigger kadmo_falla_%1 for %1 before insert or update as begin "
                                   "execute procedure kadmo_punto_falla('ESCRIBIR_%2'); end")
                        .arg(t, t.toUpper()));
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
    void cleanup()
    {
        kadmo::Clock::clearFixed();
        if (m_fallas)
            clinica(QStringLiteral("delete from kadmo_fallas"));
        m_fallas = false;
        inst->setSetting("Admisiones", "canalizado", "N");
        inst->setSetting("Contabilidad", "gubernamental", "N");
    }

    // The list follows the main menu's filter and the days setting, on the centre's own
    // admissions only.
    void listaPorFiltro_data()
    {
        QTest::addColumn<int>("filtro");
        QTest::addColumn<QString>("dias");
        QTest::addColumn<QStringList>("folios");
        QTest::newRow("0: todas") << 0 << "30" << QStringList{"7004", "7003", "7002", "7001"};
        QTest::newRow("1: hoy") << 1 << "30" << QStringList{"7001"};
        QTest::newRow("2: autorizadas de toda fecha") << 2 << "30" << QStringList{"7003", "7002"};
        QTest::newRow("3: últimos 5 días") << 3 << "5" << QStringList{"7002", "7001"};
        QTest::newRow("3: 200 días son 100") << 3 << "200" << QStringList{"7003", "7002", "7001"};
        QTest::newRow("otro valor: todas") << 9 << "30" << QStringList{"7004", "7003", "7002", "7001"};
    }
    void listaPorFiltro()
    {
        QFETCH(int, filtro);
        QFETCH(QString, dias);
        QFETCH(QStringList, folios);
        static bool hechas = false;
        if (!hechas) {
            const QDate hoy = QDate::currentDate();
            admision(Admision(7001).conFecha(hoy));
            admision(Admision(7002).conFecha(hoy.addDays(-3)).conStatus("AU"));
            admision(Admision(7003).conFecha(hoy.addDays(-60)).conStatus("AU"));
            admision(Admision(7004).conFecha(hoy.addDays(-150)));
            admision(Admision(7005).conFecha(hoy).conCentro("OT"));
            hechas = true;
        }
        inst->setSetting("Admisiones", "dias", dias);
        auto w = ventana();
        FRM000->FiltroAdm = qint16(filtro);
        w->CargarAdmision();
        QStringList vistos;
        kadmo::Dataset* lista = DMOdonto->CargarAdmisiones;
        for (lista->first(); !lista->eof(); lista->next())
            if (lista->fieldByName("FOLIO").asInteger() >= 7001 && lista->fieldByName("FOLIO").asInteger() <= 7005)
                vistos << lista->fieldByName("FOLIO").asString();
        QCOMPARE(vistos, folios);
        // The grid of the drop-down shows the same rows.
        QCOMPARE(w->ComboBox1->filasVisibles(), lista->recordCount());
    }

    // The menu's filter commands reload the open questionnaire's list.
    void menuRecargaLaLista()
    {
        auto w = ventana();
        FRM301 = w.get();
        FRM000->D1bClick();
        FRM301 = nullptr;
        QCOMPARE(FRM000->FiltroAdm, qint16(2));
        QVERIFY(DMOdonto->CargarAdmisiones->filtered());
        for (kadmo::Dataset* l = DMOdonto->CargarAdmisiones; !l->eof(); l->next())
            QCOMPARE(l->fieldByName("STATUS").asString(), QStringLiteral("AU"));
    }

    // Choosing in the drop-down loads the folio for the cashier; the filter toggle keeps the
    // rows that hold its text.
    void listaDesplegableYFiltro()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio).conPaterno("QUIROGA"));
        auto w = ventana();
        w->CargarAdmision();
        QVERIFY(w->ComboBox1->buscar(QString::number(folio)));
        w->ComboBox1->elegirActual();
        QCOMPARE(w->Edit1->text(), QString::number(folio));
        QVERIFY(w->Ban);
        QToolButton* filtro = hijo<QToolButton>(*w, "SpeedButton1");
        QCOMPARE(filtro->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
        w->SpeedButton1Click();
        QCOMPARE(filtro->toolTip(), QStringLiteral("Desactivar Filtro de Busqueda"));
        w->ComboBox1->setTextoFiltro(2, "QUIRO");
        QCOMPARE(w->ComboBox1->filasVisibles(), 1);
        w->SpeedButton1Click();
        QCOMPARE(filtro->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
        QCOMPARE(w->ComboBox1->filasVisibles(), DMOdonto->CargarAdmisiones->recordCount());
    }

    // A folio of another centre is refused; "0" and an empty box load nothing; letters never
    // reach the box.
    void folioQueNoSeCarga()
    {
        admision(Admision(7101).conCentro("OT"));
        auto w = ventana();
        {
            Messages::Script s;
            cargar(*w, 7101);
            QCOMPARE(s.texts(), QStringList{admisiones::kAdmisionNoExiste});
            QVERIFY(w->Edit1->text().isEmpty());
            QVERIFY(!w->Ban);
        }
        for (const QString& t : {QStringLiteral("0"), QString()}) {
            Messages::Script s;
            w->Edit1->setText(t);
            QTest::keyClick(w->Edit1, Qt::Key_Return);
            QCOMPARE(s.count(), 0);
            QVERIFY(!DMOdonto->Admision1->active());
        }
        w->Edit1->clear();
        QTest::keyClicks(w->Edit1, "12a-3");
        QCOMPARE(w->Edit1->text(), QStringLiteral("123"));
    }

    // The age counts 365.25 days a year: 5113 days are 13 years (a child), 5114 are 14 (an
    // adult); 100 years are taken and 101 refused, and so is a birth date after today.
    void edad_data()
    {
        QTest::addColumn<int>("diasAntes");
        QTest::addColumn<int>("edad");
        QTest::addColumn<QString>("tipo"); // empty: refused
        QTest::newRow("5113 días") << 5113 << 13 << "I";
        QTest::newRow("5114 días") << 5114 << 14 << "A";
        QTest::newRow("nace hoy") << 0 << 0 << "I";
        QTest::newRow("100 años") << 36525 << 100 << "A";
        QTest::newRow("101 años") << 36891 << 101 << "";
        QTest::newRow("nace mañana") << -1 << 0 << "";
    }
    void edad()
    {
        QFETCH(int, diasAntes);
        QFETCH(int, edad);
        QFETCH(QString, tipo);
        const QDate hoy(2026, 3, 15);
        kadmo::Clock::setFixed(QDateTime(hoy, QTime(10, 0)));
        const admisiones::Edad e = admisiones::reglaEdad(hoy.addDays(-diasAntes), hoy);
        QCOMPARE(e.anios, edad);
        QCOMPARE(e.aceptada, !tipo.isEmpty());
        QCOMPARE(e.tipoPaciente, tipo);

        // The same through the window: the date left, the age and the type shown, a refused
        // date put back to today.
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        cargar(*w, folio);
        hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1")->setFecha(hoy.addDays(-diasAntes));
        Messages::Script s;
        w->DBDateEdit1Exit();
        kadmo::Dataset* dg = DMOdonto->DatosGenerales1;
        if (tipo.isEmpty()) {
            QCOMPARE(s.texts(), QStringList{admisiones::kEdadFueraDeRango});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QCOMPARE(dg->fieldByName("FECHA_NAC").asDate(), hoy);
        } else {
            QCOMPARE(s.count(), 0);
            QCOMPARE(dg->fieldByName("EDAD").asInteger(), edad);
            QCOMPARE(dg->fieldByName("TIPOPACIENTE").asString(), tipo);
            QVERIFY(!hijo<kadmo::DBRadioGroup>(*w, "RadioGroup3")->isEnabled());
            // A child's guardian is required: its caption turns red.
            QCOMPARE(hijo<QLabel>(*w, "LabelTutor")->styleSheet().contains("200, 0, 0"), tipo == "I");
        }
    }

    // "Registrar" is offered only once every value the questionnaire asks for is there (and
    // the plan has rows); a history left empty takes "S.D.P." at the first key.
    void registrarSoloConTodo()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        // A plan loaded offers "Actualizar" on its own, as the front desk always had it.
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("Actualizar"));
        clinica("delete from plantratamiento where folio = ?", {folio});
        cargar(*w, folio);
        QVERIFY(!w->BitBtn1->isEnabled());
        QVERIFY(w->faltantes().contains("DOMICILIO"));
        QVERIFY(w->faltantes().contains("PLAN"));
        planDe(folio);
        cargar(*w, folio);
        auto* heredo = de<kadmo::DBEdit>(*w, "HEREDO_FAM");
        QTest::keyClick(heredo, Qt::Key_Right);
        QCOMPARE(DMOdonto->Antecedentes1->fieldByName("HEREDO_FAM").asString(), QStringLiteral("S.D.P."));
        // Typed over, it is what the user writes.
        auto* nopat = de<kadmo::DBEdit>(*w, "NOPATOLOGICOS");
        QTest::keyClicks(nopat, "NIEGA");
        QCOMPARE(DMOdonto->Antecedentes1->fieldByName("NOPATOLOGICOS").asString(), QStringLiteral("NIEGA"));
        llenarCuestionario(*w);
        QVERIFY2(w->faltantes().isEmpty(), qPrintable(w->faltantes().join(',')));
        QVERIFY(w->Nulos());
        QVERIFY(w->BitBtn1->isEnabled());
        // The city is the workstation's, written on load.
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("CIUDAD").asString(), QStringLiteral("LA ARBOLADA"));
    }

    // Enter in a mandatory field left empty says so and keeps the focus there; a phone typed
    // in part is refused with its message.
    // The boxes laid out in a row inside a tab keep their captions apart: "T/A", "Nivel de
    // Glucosa" and "Otro Lugar" never touch their boxes.
    void captionsApartFromTheirBoxes()
    {
        auto w = ventana();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* pestanas = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QVERIFY(pestanas);
        const QList<QStringList> pares = {{"TabSheet5", "Label30", "DBSIGNOSVITALES"},
                                          {"TabSheet5", "DBSIGNOSVITALES", "Label31"},
                                          {"TabSheet5", "Label31", "DBNIVELGLUCOSA"},
                                          {"TabSheet6", "Label33", "DBOTROLUGAR"}};
        for (const QStringList& par : pares) {
            pestanas->setCurrentWidget(w->findChild<QWidget*>(par.at(0)));
            QCoreApplication::processEvents();
            auto* izquierda = w->findChild<QWidget*>(par.at(1));
            auto* derecha = w->findChild<QWidget*>(par.at(2));
            QVERIFY(izquierda && derecha);
            const int hueco = derecha->mapTo(w.get(), QPoint(0, 0)).x()
                              - (izquierda->mapTo(w.get(), QPoint(0, 0)).x() + izquierda->width());
            QVERIFY2(hueco >= 4, qPrintable(par.join(QLatin1Char(' ')) + QStringLiteral(": %1").arg(hueco)));
        }
    }

    void enterObligatorios()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        w->show();
        cargar(*w, folio);
        auto* domicilio = de<kadmo::DBEdit>(*w, "DOMICILIO");
        domicilio->setFocus();
        {
            Messages::Script s;
            QTest::keyClick(domicilio, Qt::Key_Return);
            QCOMPARE(s.texts(), QStringList{"Campo Domicilio es Obligatorio."});
            QCOMPARE(w->focusWidget(), domicilio);
        }
        QTest::keyClicks(domicilio, "ROBLE 4");
        {
            Messages::Script s;
            QTest::keyClick(domicilio, Qt::Key_Return);
            QCOMPARE(s.count(), 0);
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(de<kadmo::DBEdit>(*w, "COLONIA")));
        }
        auto* tel = de<kadmo::DBMaskEdit>(*w, "TELEFONO1");
        tel->setFocus();
        tel->setCursorPosition(0);
        QTest::keyClicks(tel, "81123");
        {
            Messages::Script s;
            QTest::keyClick(tel, Qt::Key_Return);
            QCOMPARE(s.texts(), QStringList{"El número de teléfono debe ser completo."});
            QVERIFY(DMOdonto->DatosGenerales1->fieldByName("TELEFONO1").isNull());
        }
        tel->clear();
        tel->setCursorPosition(0);
        QTest::keyClicks(tel, "811234567");
        QTest::keyClicks(tel, "8");
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("TELEFONO1").asString(), QStringLiteral("(811)234-5678"));
    }

    // An authorised admission of the government's accounting: only tab 1 can change, and the
    // banner names the file or says it has none; without that accounting it is all editable.
    void admisionAutorizadaGubernamental_data()
    {
        QTest::addColumn<bool>("gubernamental");
        QTest::addColumn<bool>("conExpediente");
        QTest::newRow("sin contabilidad gubernamental") << false << true;
        QTest::newRow("con expediente") << true << true;
        QTest::newRow("sin expediente") << true << false;
    }
    void admisionAutorizadaGubernamental()
    {
        QFETCH(bool, gubernamental);
        QFETCH(bool, conExpediente);
        inst->setSetting("Contabilidad", "gubernamental", gubernamental ? "S" : "N");
        const int folio = nuevoFolio();
        admision(Admision(folio).conStatus("AU"));
        if (conExpediente)
            clinica("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, centro) "
                    "values ('LRV', ?, current_date, 'ANA', ?, 'AU', 'CA')",
                    {QStringLiteral("%1/26").arg(folio % 100000, 5, 10, QLatin1Char('0')), folio});
        auto w = ventana();
        cargar(*w, folio);
        QCOMPARE(hijo<QWidget>(*w, "Panel6")->isVisibleTo(w.get()), gubernamental);
        QCOMPARE(hijo<QWidget>(*w, "TabSheet2")->isEnabled(), !gubernamental);
        QCOMPARE(hijo<QWidget>(*w, "TabSheet7")->isEnabled(), !gubernamental);
        QVERIFY(hijo<QWidget>(*w, "TabSheet1")->isEnabled());
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("Actualizar"));
        QVERIFY(w->BitBtn1->isEnabled());
        QVERIFY(!w->BitBtn2->isEnabled());
        if (gubernamental)
            QCOMPARE(hijo<QLabel>(*w, "Label_Banner")->text(),
                     QStringLiteral("Esta admisión se encuentra autorizada, solo puede modificar Datos del Paciente.  "
                                    "Expediente: ")
                         + (conExpediente ? QStringLiteral("%1/26").arg(folio % 100000, 5, 10, QLatin1Char('0'))
                                          : QStringLiteral("SIN ASIGNAR")));
        // The city of an authorised admission stays as it was.
        QVERIFY(DMOdonto->DatosGenerales1->fieldByName("CIUDAD").isNull());
    }

    // A stored "Otras Razones" leaves its text editable on reload; the others lock theirs.
    void seguimientoAlCargar()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        clinica("update datosgenerales set recomendadopor = '6', ocupacion = '2' where folio = ?", {folio});
        auto w = ventana();
        cargar(*w, folio);
        QVERIFY(!de<kadmo::DBEdit>(*w, "OTRARECOMENDACION")->isReadOnly());
        QVERIFY(de<kadmo::DBEdit>(*w, "OTRAOCUPACION")->isReadOnly());
        QCOMPARE(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup6")->itemIndex(), 6);
    }

    // The whole road with a student assigned: the questionnaire registered, then authorised;
    // the admission, its data, its history and the student's count are in the database.
    void registrarYAutorizarConAlumno()
    {
        inst->setSetting("Admisiones", "canalizado", "S");
        const int folio = nuevoFolio();
        admision(Admision(folio).conAlumno(7701, "SOTO RUIZ PABLO"));
        planDe(folio);
        clinica("insert into listalumnos (matricula, nombre, semestre, centro, trabajos, status) "
                "values (7701, 'SOTO RUIZ PABLO', '8', 'CA', 2, 'N')");
        auto w = ventana();
        cargar(*w, folio);
        QVERIFY(w->BitBtn2->isEnabled());
        llenarCuestionario(*w);
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.texts(), (QStringList{admisiones::kPreguntaRegistro, admisiones::kRegistroCorrecto}));
        }
        QCOMPARE(filas(QStringLiteral("select tipoadmision, status from admision where folio=%1").arg(folio)),
                 QStringList{"N|PD"});
        QCOMPARE(filas(QStringLiteral("select domicilio, telefono1, telemergencia, sexo, tipopaciente, ocupacion "
                                      "from datosgenerales where folio=%1")
                           .arg(folio)),
                 QStringList{"PINO 12|(811)234-5678|(818)765-4321|F|A|1"});
        QCOMPARE(filas(QStringLiteral("select heredo_fam, hepatitis, diabetes, tartaro, lugar from antecedentes "
                                      "where folio=%1")
                           .arg(folio)),
                 QStringList{"DIABETES MATERNA|S|<null>|N|0"});
        QVERIFY(w->Ban);
        {
            Messages::Script s;
            w->BitBtn2Click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizada});
        }
        QCOMPARE(filas(QStringLiteral("select status, canalizadoa from admision where folio=%1").arg(folio)),
                 QStringList{"AU|7701"});
        QCOMPARE(filas("select status, trabajos from listalumnos where matricula=7701"), QStringList{"S|3"});
        QCOMPARE(filas(QStringLiteral("select count(*) from admurgente where folio=%1").arg(folio)), QStringList{"0"});
        // Reloaded as authorised.
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("Actualizar"));
        QVERIFY(!w->BitBtn2->isEnabled());
    }

    // No emergency phone, no authorisation: nothing changes.
    void autorizarSinTelefonoDeUrgencia()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        cargar(*w, folio);
        QVERIFY(w->BitBtn2->isEnabled());
        Messages::Script s;
        w->BitBtn2Click();
        QCOMPARE(s.texts(), QStringList{admisiones::kDatosInsuficientes});
        QCOMPARE(filas(QStringLiteral("select status from admision where folio=%1").arg(folio)), QStringList{"PD"});
    }

    // What the authorisation needs is looked at when it is pressed, not only when the folio was
    // loaded: an admission another workstation authorised meanwhile, or one without a student
    // once students are assigned, is refused with its message, and nothing is written (not the
    // status, not the student's count, not the data typed).
    void autorizacionNegada_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("status");
        QTest::newRow("autorizada en otra estación") << "otra" << admisiones::kYaAutorizada << "AU";
        QTest::newRow("canalizado sin alumno") << "canalizado" << admisiones::kSinAlumnoCanalizado << "PD";
        QTest::newRow("sin teléfono de urgencia") << "telefono" << admisiones::kDatosInsuficientes << "PD";
    }
    void autorizacionNegada()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensaje);
        QFETCH(QString, status);
        const int folio = nuevoFolio();
        const int matricula = 7700 + folio % 100;
        Admision a(folio);
        if (caso != QLatin1String("canalizado"))
            a.conAlumno(matricula, "LARA PEÑA IVAN");
        admision(a);
        planDe(folio);
        clinica(QStringLiteral("insert into listalumnos (matricula, nombre, semestre, centro, trabajos, status) "
                               "values (?, 'LARA PEÑA IVAN', '8', 'CA', 4, 'N')"),
                {matricula});
        auto w = ventana();
        cargar(*w, folio);
        llenarCuestionario(*w);
        if (caso == QLatin1String("telefono"))
            de<kadmo::DBMaskEdit>(*w, "TELEMERGENCIA")->clear();
        QVERIFY(w->BitBtn2->isEnabled());
        if (caso == QLatin1String("otra"))
            clinica(QStringLiteral("update admision set status = 'AU' where folio = ?"), {folio});
        else if (caso == QLatin1String("canalizado"))
            inst->setSetting("Admisiones", "canalizado", "S");
        {
            Messages::Script s;
            w->BitBtn2->click();
            QCOMPARE(s.texts(), QStringList{mensaje});
        }
        QCOMPARE(filas(QStringLiteral("select status from admision where folio=%1").arg(folio)), QStringList{status});
        QCOMPARE(filas(QStringLiteral("select trabajos, status from listalumnos where matricula=%1").arg(matricula)),
                 QStringList{"4|N"});
        QCOMPARE(filas(QStringLiteral("select coalesce(domicilio, '-') from datosgenerales where folio=%1").arg(folio)),
                 QStringList{"-"});
    }

    // Switched to "Urgencias" and registered without the urgent-case dialog: the urgent row is
    // written with its defaults and a 24-hour time, and the folio loads as urgent.
    void urgenciaSinDialogo()
    {
        kadmo::Clock::setFixed(QDateTime(QDate::currentDate(), QTime(21, 7, 33)));
        const int folio = nuevoFolio();
        admision(Admision(folio));
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        QVERIFY(!w->BitBtn4->isEnabled());
        elegir(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup1"), 1);
        QVERIFY(w->BitBtn4->isEnabled());
        llenarCuestionario(*w);
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.last().text, admisiones::kRegistroCorrecto);
        }
        QCOMPARE(filas(QStringLiteral("select tipoadmision from admision where folio=%1").arg(folio)),
                 QStringList{"U"});
        QCOMPARE(filas(QStringLiteral("select tipourgencia, signosvitales, fecha, hora, centro from admurgente "
                                      "where folio=%1")
                           .arg(folio)),
                 QStringList{QStringLiteral("0|0|%1|21:07|CA").arg(QDate::currentDate().toString(Qt::ISODate))});
        QCOMPARE(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup1")->itemIndex(), 1);
        QVERIFY(w->BitBtn4->isEnabled());
        // The urgent button on a row that exists opens it for editing.
        QVERIFY(admisiones::prepararUrgente({folio, "CA", QDate::currentDate(), true}));
        DMOdonto->AdmisionUrgente1->cancel();
    }

    // The urgent case taken in its dialog: "Continuar >>" offers "Registrar" (no plan is needed
    // for it), and the registration writes what the dialog holds.
    void urgenciaConDialogo()
    {
        FRM301_3 = new TFRM301_3();
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        cargar(*w, folio);
        elegir(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup1"), 1);
        llenarCuestionario(*w);
        QVERIFY(!w->BitBtn1->isEnabled());
        {
            Messages::Script avisos;
            kadmo::Modal::Script dialogo([](QDialog* d) {
                auto* u = static_cast<TFRM301_3*>(d);
                u->FormActivate();
                u->DBEdit36->setText(QStringLiteral("120/80"));
                u->DBEdit37->setText(QStringLiteral("95"));
                u->DBMemo1->setPlainText(QStringLiteral("EXTRACCION"));
                u->DBEdit4->setText(QStringLiteral("DR. RUIZ"));
                u->DBEdit4KeyDown();
                u->BitBtn1Click();
                return int(QDialog::Accepted);
            });
            w->BitBtn4Click();
            QCOMPARE(dialogo.count(), 1);
        }
        QVERIFY(admisiones::dialogoUrgente().Ban);
        QVERIFY(w->BitBtn1->isEnabled());
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.last().text, admisiones::kRegistroCorrecto);
        }
        QCOMPARE(filas(QStringLiteral("select signosvitales, nivelglucosa, tratamiento, autorizacion from admurgente "
                                      "where folio=%1")
                           .arg(folio)),
                 QStringList{"120/80|95|EXTRACCION|DR. RUIZ"});
        delete FRM301_3;
        FRM301_3 = nullptr;
    }

    // Each write of "Registrar" fails in turn: nothing of the registration is in the database,
    // the user reads that nothing was saved (and never the success text), the typed values
    // are still there, and once the cause is gone the same press registers it all.
    void fallaEnCadaEscritura_data()
    {
        QTest::addColumn<QString>("tabla");
        for (const char* t : {"admurgente", "admision", "datosgenerales", "antecedentes"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void fallaEnCadaEscritura()
    {
        QFETCH(QString, tabla);
        const int folio = nuevoFolio();
        admision(Admision(folio));
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        elegir(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup1"), 1);
        llenarCuestionario(*w);
        inst->failProcedure(Installation::clinicDatabase(), "ESCRIBIR_" + tabla.toUpper());
        m_fallas = true;
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.count(), 2);
            QCOMPARE(s.last().kind, Messages::Kind::Error);
            QCOMPARE(s.last().text, admisiones::kRegistroFallido);
            QVERIFY2(s.last().details.contains("ESCRIBIR_" + tabla.toUpper()), qPrintable(s.last().details));
            QVERIFY(!s.texts().contains(admisiones::kRegistroCorrecto));
        }
        const QString f = QString::number(folio);
        QCOMPARE(filas("select tipoadmision from admision where folio=" + f), QStringList{"N"});
        QCOMPARE(filas("select domicilio, telefono1 from datosgenerales where folio=" + f),
                 QStringList{"<null>|<null>"});
        QCOMPARE(filas("select heredo_fam from antecedentes where folio=" + f), QStringList{"<null>"});
        QCOMPARE(filas("select count(*) from admurgente where folio=" + f), QStringList{"0"});
        // What was typed is still on screen and in the rows.
        QCOMPARE(de<kadmo::DBEdit>(*w, "DOMICILIO")->text(), QStringLiteral("PINO 12"));
        QCOMPARE(DMOdonto->Antecedentes1->fieldByName("HEREDO_FAM").asString(), QStringLiteral("DIABETES MATERNA"));

        clinica(QStringLiteral("delete from kadmo_fallas"));
        {
            Messages::Script s{true};
            w->BitBtn1Click();
            QCOMPARE(s.last().text, admisiones::kRegistroCorrecto);
        }
        QCOMPARE(filas("select tipoadmision from admision where folio=" + f), QStringList{"U"});
        QCOMPARE(filas("select domicilio from datosgenerales where folio=" + f), QStringList{"PINO 12"});
        QCOMPARE(filas("select heredo_fam from antecedentes where folio=" + f), QStringList{"DIABETES MATERNA"});
        QCOMPARE(filas("select count(*) from admurgente where folio=" + f), QStringList{"1"});
    }

    // A failure while marking the student busy undoes the whole authorisation.
    void fallaAlCanalizar()
    {
        inst->setSetting("Admisiones", "canalizado", "S");
        const int folio = nuevoFolio();
        admision(Admision(folio).conAlumno(7702, "VERA"));
        clinica("insert into listalumnos (matricula, nombre, trabajos, status) values (7702, 'VERA', null, 'N')");
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        llenarCuestionario(*w);
        inst->failProcedure(Installation::clinicDatabase(), "ESCRIBIR_LISTALUMNOS");
        m_fallas = true;
        {
            Messages::Script s;
            w->BitBtn2Click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizacionFallida});
        }
        const QString f = QString::number(folio);
        QCOMPARE(filas("select status from admision where folio=" + f), QStringList{"PD"});
        QCOMPARE(filas("select domicilio from datosgenerales where folio=" + f), QStringList{"<null>"});
        QCOMPARE(filas("select status, trabajos from listalumnos where matricula=7702"), QStringList{"N|<null>"});
        clinica(QStringLiteral("delete from kadmo_fallas"));
        {
            Messages::Script s;
            w->BitBtn2Click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizada});
        }
        QCOMPARE(filas("select status, trabajos from listalumnos where matricula=7702"), QStringList{"S|1"});
        QCOMPARE(filas("select domicilio from datosgenerales where folio=" + f), QStringList{"PINO 12"});
    }

    // With students assigned by the front desk, "Autorización" waits for one.
    void canalizadoEsperaAlAlumno()
    {
        inst->setSetting("Admisiones", "canalizado", "S");
        const int folio = nuevoFolio();
        admision(Admision(folio));
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        QVERIFY(!w->BitBtn2->isEnabled());
        QVERIFY(w->BitBtn3->isEnabled());
        loginRecepcion("AL");
        cargar(*w, folio);
        QVERIFY(!w->BitBtn2->isEnabled());
    }

    // The assigned student has no row in the list of students: the admission is authorised
    // all the same (no student row changes) and the user reads that the count was not raised.
    void autorizarSinFilaDelAlumno()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio).conAlumno(7799, "SIN LISTA"));
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        llenarCuestionario(*w);
        {
            Messages::Script s;
            w->BitBtn2Click();
            QCOMPARE(s.texts(), (QStringList{admisiones::kAutorizada, admisiones::kAlumnoNoEncontrado.arg(7799)}));
        }
        QCOMPARE(filas(QStringLiteral("select status, canalizadoa from admision where folio=%1").arg(folio)),
                 QStringList{"AU|7799"});
        QCOMPARE(filas("select count(*) from listalumnos where matricula=7799"), QStringList{"0"});
    }

    // An urgent admission authorised without its urgent-case dialog confirmed gets no urgent
    // row: nothing the user did not give is made up.
    void autorizarUrgenciaSinDialogo()
    {
        const int folio = nuevoFolio();
        Admision a(folio);
        a.tipo = QStringLiteral("U");
        admision(a);
        planDe(folio);
        auto w = ventana();
        cargar(*w, folio);
        QCOMPARE(hijo<kadmo::DBRadioGroup>(*w, "RadioGroup1")->itemIndex(), 1);
        llenarCuestionario(*w);
        QVERIFY(!admisiones::dialogoUrgente().Ban);
        {
            Messages::Script s;
            w->BitBtn2Click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizada});
        }
        QCOMPARE(filas(QStringLiteral("select status, tipoadmision from admision where folio=%1").arg(folio)),
                 QStringList{"AU|U"});
        QCOMPARE(filas(QStringLiteral("select count(*) from admurgente where folio=%1").arg(folio)), QStringList{"0"});
    }

    // "Género" and "Fecha de Nacimiento" left empty are told once, as the user leaves them the
    // first time; clicking elsewhere again says nothing more and the focus stays where the user
    // put it, so what is typed there is kept. The values are still missing for "Registrar".
    void obligatoriosAvisanUnaVez_data()
    {
        QTest::addColumn<bool>("fecha"); // the birth date left empty, else the gender
        QTest::newRow("género") << false;
        QTest::newRow("fecha de nacimiento") << true;
    }
    void obligatoriosAvisanUnaVez()
    {
        QFETCH(bool, fecha);
        const int folio = nuevoFolio();
        admision(Admision(folio));
        clinica("update datosgenerales set fecha_nac = null where folio = ?", {folio});
        auto w = ventana();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        cargar(*w, folio);
        auto* nacio = hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1");
        auto* domicilio = de<kadmo::DBEdit>(*w, "DOMICILIO");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->RadioGroup2->boton(0)));
        QString aviso = QStringLiteral("Género es campo obligatorio, vuelva a intentar");
        QWidget* vuelve = w->RadioGroup2->boton(0);
        if (fecha) {
            Messages::Script s;
            elegir(w->RadioGroup2, 0);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(nacio));
            QCOMPARE(s.count(), 0);
            aviso = admisiones::kFechaNacObligatoria;
            vuelve = nacio;
        }
        Messages::Script s;
        QTest::mouseClick(domicilio, Qt::LeftButton);
        QCOMPARE(s.texts(), QStringList{aviso});
        QCOMPARE(QApplication::focusWidget(), vuelve);
        QTest::mouseClick(domicilio, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(domicilio));
        QTest::keyClicks(QApplication::focusWidget(), "pino 12");
        QTest::mouseClick(de<kadmo::DBEdit>(*w, "COLONIA"), Qt::LeftButton);
        QCOMPARE(s.count(), 1);
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("DOMICILIO").asString(), QStringLiteral("PINO 12"));
        QVERIFY(w->faltantes().contains(fecha ? "FECHA_NAC" : "SEXO"));
        QVERIFY(!w->BitBtn1->isEnabled());
        w->close();
    }

    // A box coming up over the window while the birth date is being typed (the date's own
    // warning, another program) is no leaving of the date: nothing is told over it.
    void fechaVaciaSinCajaEncima()
    {
        const int folio = nuevoFolio();
        admision(Admision(folio));
        clinica("update datosgenerales set fecha_nac = null where folio = ?", {folio});
        auto w = ventana();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        cargar(*w, folio);
        elegir(w->RadioGroup2, 1);
        auto* nacio = hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(nacio));
        Messages::Script s;
        QTest::keyClicks(nacio, "31/02/1990");
        QTest::keyClick(nacio, Qt::Key_Tab);
        QCOMPARE(s.texts(), QStringList{kadmo::CajaFecha::FechaInvalida.arg("31/02/1990")});
        // What a message box does to the window behind it.
        QWidget encima;
        encima.show();
        encima.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&encima));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(s.count(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(nacio));
        QCOMPARE(nacio->text(), QStringLiteral("31/02/1990"));
        // Mended, it is taken and gives the age.
        QTest::keyClick(nacio, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nacio, "28021990");
        QTest::keyClick(nacio, Qt::Key_Tab);
        QCOMPARE(s.count(), 1);
        QCOMPARE(DMOdonto->DatosGenerales1->fieldByName("FECHA_NAC").asDate(), QDate(1990, 2, 28));
        QVERIFY(!DMOdonto->DatosGenerales1->fieldByName("EDAD").isNull());
        w->close();
    }

    // An option group by keys: each arrow chooses the option it points to (←/↑ the one before,
    // →/↓ the one after, none past the ends) and the focus stays on it, on the same tab; Tab
    // leaves the group.
    void flechasEligenEnElGrupo_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("flechas");
        QTest::addColumn<int>("elegido");
        QTest::newRow("género →") << "RadioGroup2" << 0 << QList<int>{Qt::Key_Right} << 1;
        QTest::newRow("género ←") << "RadioGroup2" << 0 << QList<int>{Qt::Key_Left} << 0;
        QTest::newRow("género → →") << "RadioGroup2" << 0 << QList<int>{Qt::Key_Right, Qt::Key_Right} << 1;
        QTest::newRow("género → ←") << "RadioGroup2" << 0 << QList<int>{Qt::Key_Right, Qt::Key_Left} << 0;
        QTest::newRow("género ↓ ↑") << "RadioGroup2" << 0 << QList<int>{Qt::Key_Down, Qt::Key_Up} << 0;
        QTest::newRow("ocupación → → →") << "RadioGroup4" << 0
                                         << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 3;
        QTest::newRow("motivo ↓") << "RadioGroup5" << 1 << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("recomendado ↓ ↓") << "RadioGroup6" << 2 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("alergias ←") << "RadioGroup7" << 4 << QList<int>{Qt::Key_Left} << 0;
        QTest::newRow("lugar →") << "RadioGroup15" << 5 << QList<int>{Qt::Key_Right} << 1;
        QTest::newRow("tártaro ←") << "RadioGroup17" << 5 << QList<int>{Qt::Key_Left} << 0;
    }
    void flechasEligenEnElGrupo()
    {
        QFETCH(QString, grupo);
        QFETCH(int, tab);
        QFETCH(QList<int>, flechas);
        QFETCH(int, elegido);
        const int folio = nuevoFolio();
        admision(Admision(folio));
        auto w = ventana();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        cargar(*w, folio);
        auto* g = w->findChild<kadmo::DBRadioGroup*>(grupo);
        QVERIFY(g);
        QCOMPARE(g->itemIndex(), -1);
        auto* tabs = hijo<QTabWidget>(*w, "PageControl1");
        // The gender first: leaving it empty is told.
        if (g != w->RadioGroup2)
            elegir(w->RadioGroup2, 0);
        tabs->setCurrentIndex(tab);
        g->boton(0)->setFocus();
        Messages::Script s;
        for (int flecha : flechas) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(flecha));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g->boton(g->itemIndex())));
        }
        QCOMPARE(g->itemIndex(), elegido);
        QCOMPARE(g->field()->asString(), g->values().value(elegido));
        QCOMPARE(tabs->currentIndex(), tab);
        QCOMPARE(s.count(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!g->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(g->itemIndex(), elegido);
        s.answer(true);
        w->close();
    }

    // The window destroyed while the focus is in the birth date or in "Género" runs none of
    // their leaving checks on what is left of it.
    void destruidaConElFocoEnUnaCaja_data()
    {
        QTest::addColumn<QString>("caja");
        QTest::newRow("fecha de nacimiento") << "DBDateEdit1";
        QTest::newRow("género") << "RadioGroup2";
    }
    void destruidaConElFocoEnUnaCaja()
    {
        QFETCH(QString, caja);
        const int folio = nuevoFolio();
        admision(Admision(folio));
        clinica("update datosgenerales set fecha_nac = null where folio = ?", {folio});
        auto w = ventana();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        cargar(*w, folio);
        QWidget* foco = w->findChild<QWidget*>(caja);
        if (auto* g = qobject_cast<kadmo::DBRadioGroup*>(foco))
            foco = g->boton(0);
        foco->setFocus();
        QCOMPARE(QApplication::focusWidget(), foco);
        Messages::Script s;
        w.reset();
        QCOMPARE(s.count(), 0);
        DMOdonto->DatosGenerales1->cancel();
    }

    // Before the first folio the panel "Canalizado a " follows "Generar Expediente."; the red
    // captions are the required values the window names, and the guardian's for a child.
    void panelYCaptionsAlAbrir_data()
    {
        QTest::addColumn<QString>("guardar");
        QTest::newRow("genera expediente") << "S";
        QTest::newRow("no genera") << "N";
    }
    void panelYCaptionsAlAbrir()
    {
        QFETCH(QString, guardar);
        inst->setSetting("Expedientes", "guardar", guardar);
        auto w = ventana();
        QCOMPARE(hijo<QWidget>(*w, "Panel7")->isVisibleTo(w.get()), guardar == "S");
        inst->setSetting("Expedientes", "guardar", "N");
        QStringList rojos;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->styleSheet().contains(QLatin1String("200, 0, 0")))
                rojos << l->text();
        rojos.sort();
        QStringList esperados = {"Paciente",
                                 "Fecha de Nacimiento",
                                 "Domicilio",
                                 "Colonia",
                                 "Ciudad",
                                 "Edad",
                                 "Teléfono",
                                 "En caso de Urgencia, llamar a ",
                                 "Teléfono",
                                 "Parentesco",
                                 "* Campos en rojo son obligatorios"};
        esperados.sort();
        QCOMPARE(rojos, esperados);
    }
};

KADMO_TEST_MAIN(TestTfrm301)
#include "test_tfrm301.moc"
