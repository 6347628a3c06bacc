// Quick patient registration: the three rows in one transaction with the folio counter moved
// once, nothing left when the second procedure fails, the duplicate check, the birth-date
// and age rules, and the hand-over to the questionnaire.
#include "testmain.h"

#include "client/admisiones/registrorapido.h"
#include "client/admisiones/tfrm403.h"
#include "client/install/installation.h"
#include "client/shell/ventanas.h"
#include "datamodulesfixture.h"
#include "platform/app/clock.h"
#include "platform/ui/messages.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kadmo::Messages;
using kadmo::test::queryRows;
using kadmo::test::TestInstallation;
namespace registro = admisiones::registro;

namespace {

// The questionnaire as the hand-over sees it.
class CuestionarioFalso : public QWidget, public admisiones::CargaDeFolio {
public:
    static inline int cargado = 0;
    void CargarFolioDirecto(int folio) override { cargado = folio; }
};

const QDate kHoy(2026, 6, 15);

QWidget* foco() { return QApplication::focusWidget(); }
QString nombreDelFoco() { return foco() ? foco()->objectName() : QStringLiteral("(nada)"); }

// A key pressed where the focus is, as the keyboard does.
void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget* f = foco();
    QVERIFY2(f, "nada tiene el foco");
    QTest::keyClick(f, k, m);
}

void escribir(const QString& texto)
{
    QWidget* f = foco();
    QVERIFY2(f, "nada tiene el foco");
    QTest::keyClicks(f, texto);
}

} // namespace

class TestTfrm403 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    std::unique_ptr<TFRM403> w;
    bool m_fallas = false;

    QStringList rows(const QString& sql) { return queryRows(m->conexion->FBOdonto->database(), sql); }
    static void clinica(const QString& sql, const QVariantList& v = {})
    {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    }
    int contador() { return rows(QStringLiteral("select folioad from control")).value(0).toInt(); }

    // The window as its menu command shows it, active, on a new entry at "Paterno" (nothing
    // typed is on it when this is called).
    void abrir()
    {
        w->mostrar();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_COMPARE(foco(), static_cast<QWidget*>(w->Edit1));
    }

    // Names and birth date typed, Enter after each: the focus ends on "Género".
    void teclearPaciente(const QString& p, const QString& ma, const QString& n, const QString& nacimiento)
    {
        for (const QString& t : {p, ma, n, nacimiento}) {
            escribir(t);
            tecla(Qt::Key_Return);
        }
    }

    void capturar(const QString& p, const QString& ma, const QString& n, const QDate& nacimiento)
    {
        w->FormActivate();
        w->Edit1->setText(p);
        w->Edit2->setText(ma);
        w->Edit3->setText(n);
        w->DateEdit1->setDate(nacimiento);
        w->DateEdit1Exit();
    }

    static void paciente(int folio, const QString& p, const QString& ma, const QString& n, const QDate& nac, int nota)
    {
        clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status) "
                               "values (?, current_date, 1, ?, 'A', 'CA', 'AU')"),
                {folio, nota});
        clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, fecha_nac, nombre) "
                               "values (?, ?, ?, ?, ?, ?)"),
                {folio, p, ma, n, nac, p + QLatin1Char(' ') + ma + QLatin1Char(' ') + n});
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        LoginContext& l = kadmo::test::ventanaPrincipal().Login;
        l.Cd = QStringLiteral("LRV");
        l.Cent = QStringLiteral("CA");
        l.Caja = 3;
        kadmo::Clock::setFixed(QDateTime(kHoy, QTime(10, 0)));
        clinica(QStringLiteral("update control set folioad = 900"));
        paciente(801, QStringLiteral("PEREZ GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("ANA MARIA"),
                 QDate(1990, 5, 12), 77);
        paciente(802, QStringLiteral("MUÑOZ"), QStringLiteral("PEÑA"), QStringLiteral("JOSÉ"), QDate(1985, 3, 2), 78);
        paciente(803, QStringLiteral("SANCHEZ"), QStringLiteral("RUIZ"), QStringLiteral("PEDRO"), QDate(1924, 1, 1),
                 79);
        paciente(804, QStringLiteral("ORTIZ"), QStringLiteral("SOTO"), QStringLiteral("LUZ"), QDate(2001, 8, 30), 80);
        w = std::make_unique<TFRM403>();
    }

    void cleanupTestCase()
    {
        w.reset();
        m.reset();
        inst.reset();
        kadmo::Clock::clearFixed();
    }

    void cleanup()
    {
        if (m_fallas)
            clinica(QStringLiteral("delete from kadmo_fallas"));
    }

    void rules_data()
    {
        QTest::addColumn<QDate>("nacimiento");
        QTest::addColumn<int>("edad");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("14 años") << QDate(2011, 6, 16) << 14 << QStringLiteral("I");
        QTest::newRow("15 años") << QDate(2011, 6, 10) << 15 << QStringLiteral("A");
        QTest::newRow("un mes") << QDate(2026, 5, 15) << 0 << QStringLiteral("I");
        QTest::newRow("110 años") << QDate(1916, 1, 1) << 110 << QStringLiteral("A");
    }
    void rules()
    {
        QFETCH(QDate, nacimiento);
        QFETCH(int, edad);
        QFETCH(QString, tipo);
        QCOMPARE(registro::edad(nacimiento, kHoy), edad);
        QCOMPARE(registro::tipoPaciente(edad), tipo);
        QCOMPARE(registro::nombreCompleto(QStringLiteral("  DE LA O "), QStringLiteral(""), QStringLiteral(" ANA ")),
                 QStringLiteral("DE LA O  ANA"));
        QCOMPARE(registro::nombreCompleto(QStringLiteral(" LUNA "), QStringLiteral(" SOL"), QStringLiteral("EVA ")),
                 QStringLiteral("LUNA SOL EVA"));
        QCOMPARE(registro::patronParecido(QStringLiteral(" 50%_A\\ ")), QStringLiteral("%50\\%\\_A\\\\%"));
    }

    // The admission, its general data and its empty history, the counter moved on once; names
    // as long as their boxes allow (the full name is cut to its column) register too.
    void registersInOneGo()
    {
        const QString paterno(40, QLatin1Char('P'));
        const QString materno(40, QLatin1Char('M'));
        const QString nombre = QStringLiteral("ÁNGELES ") + QString(62, QLatin1Char('N'));
        QCOMPARE(w->Edit1->maxLength(), 40);
        QCOMPARE(w->Edit2->maxLength(), 40);
        QCOMPARE(w->Edit3->maxLength(), 70);
        const int antes = contador();
        Messages::Script s{false};
        capturar(paterno, materno, nombre, QDate(2012, 1, 20));
        QCOMPARE(w->Edit4->text(), QStringLiteral("14"));
        QCOMPARE(w->TipoPaciente, QStringLiteral("I"));
        QVERIFY(!w->BitBtn1->isEnabled()); // no gender yet
        w->Masculino->setChecked(true);
        w->Nulos();
        QVERIFY(w->BitBtn1->isEnabled());
        w->BitBtn1Click();

        QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaLlenar});
        QCOMPARE(contador(), antes + 1);
        QCOMPARE(w->folio(), antes);
        QCOMPARE(w->Panel1->text(), QStringLiteral("Admisión: %1").arg(antes));
        QVERIFY(!w->BitBtn1->isEnabled());
        const QString f = QString::number(antes);
        QCOMPARE(rows(QStringLiteral("select num_caja, nota_vta, tipoadmision, status, centro, fecha, matricula, "
                                     "canalizadoa from admision where folio = ")
                      + f),
                 QStringList{
                     QStringLiteral("3|0|N|AU|CA|%1|<null>|<null>").arg(QDate::currentDate().toString(Qt::ISODate))});
        QCOMPARE(rows(QStringLiteral("select paterno, materno, paciente, edad, sexo, tipopaciente, fecha_nac, "
                                     "domicilio from datosgenerales where folio = ")
                      + f),
                 QStringList{paterno + QLatin1Char('|') + materno + QLatin1Char('|') + nombre
                             + QStringLiteral("|14|M|I|2012-01-20|<null>")});
        const QString completo = rows(QStringLiteral("select nombre from datosgenerales where folio = ") + f).value(0);
        QCOMPARE(completo, (paterno + QLatin1Char(' ') + materno + QLatin1Char(' ') + nombre).left(100));
        QCOMPARE(rows(QStringLiteral("select count(*), max(heredo_fam), max(especifiquehabitos) from antecedentes "
                                     "where folio = ")
                      + f),
                 QStringList{QStringLiteral("1|<null>|<null>")});

        // Activation starts a new entry.
        w->FormActivate();
        QVERIFY(w->Edit1->text().isEmpty() && w->Edit4->text().isEmpty() && w->Panel1->text().isEmpty());
        QCOMPARE(w->DateEdit1->date(), kHoy);
    }

    // A failure in the second procedure: no admission, no general data, the counter as it was.
    void failureLeavesNothing()
    {
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDREGISTRA_DATOSGENERALES_P"));
        m_fallas = true;
        const int antes = contador();
        Messages::Script s;
        capturar(QStringLiteral("VEGA"), QStringLiteral("RIOS"), QStringLiteral("LINA"), QDate(1970, 2, 2));
        w->Femenino->setChecked(true);
        w->RadioGroup2Click();
        w->BitBtn1Click();
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QCOMPARE(s.last().text, TFRM403::ErrorRegistro + QStringLiteral("; no se guardó ningún cambio."));
        QVERIFY(s.last().details.contains(QStringLiteral("Falla de prueba")));
        QCOMPARE(contador(), antes);
        QCOMPARE(rows(QStringLiteral("select count(*) from admision where folio = %1").arg(antes)),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(rows(QStringLiteral("select count(*) from datosgenerales where paterno = 'VEGA'")),
                 QStringList{QStringLiteral("0")});
        QVERIFY(w->Panel1->text().isEmpty());
        QVERIFY(!w->BitBtn1->isEnabled());
    }

    // Yes to "¿Desea llenar la admisión?": the questionnaire opens through the menu and gets
    // the folio; the window closes.
    void handsOverToTheQuestionnaire()
    {
        ventanas::registrarFabrica(QStringLiteral("TFRM301"), [] { return new CuestionarioFalso; });
        CuestionarioFalso::cargado = 0;
        w->show();
        Messages::Script s{true};
        capturar(QStringLiteral("LARA"), QStringLiteral("MENA"), QStringLiteral("IRMA"), QDate(1980, 4, 4));
        w->Femenino->setChecked(true);
        w->RadioGroup2Click();
        const int antes = contador();
        w->BitBtn1Click();
        QCOMPARE(CuestionarioFalso::cargado, antes);
        QVERIFY(ventanas::abierta(QStringLiteral("TFRM301")));
        QVERIFY(!w->isVisible());
        ventanas::cerrarTodas(kadmo::test::ventanaPrincipal().MDIArea);
        ventanas::quitar(QStringLiteral("TFRM301"));
    }

    // Enter in "Nombre": each typed name is looked for anywhere in its column, taken as text
    // ("%" and "_" are no wildcards), with the blanks around it ignored; patients born on or
    // before 1 January 1924 ask nothing; No starts a new entry.
    void duplicateCheck_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("pregunta"); // empty: nothing is asked
        const QString ana = QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: "
                                           "12/05/1990, Nota de Admisión: 1-77. ¿Desea continuar con la admisión?");
        QTest::newRow("partes") << QStringLiteral("PEREZ") << QStringLiteral("LOPEZ") << QStringLiteral("ANA") << ana;
        QTest::newRow("blancos") << QStringLiteral("  PEREZ ") << QStringLiteral(" LOPEZ") << QStringLiteral("ANA ")
                                 << ana;
        QTest::newRow("sin paterno") << QString() << QStringLiteral("LOPEZ") << QStringLiteral("MARIA") << ana;
        QTest::newRow("acentos") << QStringLiteral("MUÑOZ") << QStringLiteral("PEÑA") << QStringLiteral("JOSÉ")
                                 << QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: "
                                                   "02/03/1985, Nota de Admisión: 1-78. ¿Desea continuar con la "
                                                   "admisión?");
        QTest::newRow("sin acentos") << QStringLiteral("MUNOZ") << QStringLiteral("PENA") << QStringLiteral("JOSE")
                                     << QString();
        QTest::newRow("1924") << QStringLiteral("SANCHEZ") << QStringLiteral("RUIZ") << QStringLiteral("PEDRO")
                              << QString();
        QTest::newRow("porcentaje") << QStringLiteral("%") << QStringLiteral("%") << QStringLiteral("%") << QString();
        QTest::newRow("guion bajo") << QStringLiteral("_") << QStringLiteral("_") << QStringLiteral("_") << QString();
        QTest::newRow("guion bajo en nombre")
            << QStringLiteral("ORT_Z") << QStringLiteral("SOTO") << QStringLiteral("LUZ") << QString();
        QTest::newRow("otro") << QStringLiteral("ORTIZ") << QStringLiteral("SOTO") << QStringLiteral("LUZ")
                              << QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: "
                                                "30/08/2001, Nota de Admisión: 1-80. ¿Desea continuar con la "
                                                "admisión?");
    }
    void duplicateCheck()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(QString, pregunta);
        for (const bool si : {true, false}) {
            Messages::Script s{si};
            w->FormActivate();
            w->Edit1->setText(paterno);
            w->Edit2->setText(materno);
            w->Edit3->setText(nombre);
            w->Edit3KeyDown();
            if (pregunta.isEmpty()) {
                QCOMPARE(s.count(), 0);
                QCOMPARE(w->Edit3->text(), nombre);
                break;
            }
            QCOMPARE(s.texts(), QStringList{pregunta});
            // Yes keeps what was typed; No clears it.
            QCOMPARE(w->Edit3->text().isEmpty(), !si);
            QCOMPARE(w->Edit2->text().isEmpty(), !si);
        }
        // The payment window's statement for the same dataset is given back.
        QVERIFY(m->odonto->ConsultaAdmision->sql().contains(QStringLiteral(":FEC")));
    }

    // Leaving the birth date: a date of today or later is refused, "Paterno" filled or not; an
    // age from 111 on is refused; age 0 keeps the button disabled until a gender is clicked.
    void birthDateRules_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QDate>("nacimiento");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("edad");
        QTest::addColumn<bool>("habilitado");
        QTest::newRow("hoy") << QStringLiteral("RUIZ") << kHoy << TFRM403::FechaNoMenor << QString() << false;
        QTest::newRow("hoy sin paterno") << QString() << kHoy << TFRM403::FechaNoMenor << QString() << false;
        QTest::newRow("mañana sin paterno")
            << QString() << kHoy.addDays(1) << TFRM403::FechaNoMenor << QString() << false;
        QTest::newRow("111 años") << QStringLiteral("RUIZ") << QDate(1915, 6, 1) << TFRM403::FueraDeRango << QString()
                                  << false;
        QTest::newRow("110 años") << QStringLiteral("RUIZ") << QDate(1916, 1, 1) << QString() << QStringLiteral("110")
                                  << true;
        QTest::newRow("0 años") << QStringLiteral("RUIZ") << QDate(2026, 3, 1) << QString() << QStringLiteral("0")
                                << false;
    }
    void birthDateRules()
    {
        QFETCH(QString, paterno);
        QFETCH(QDate, nacimiento);
        QFETCH(QString, mensaje);
        QFETCH(QString, edad);
        QFETCH(bool, habilitado);
        Messages::Script s;
        w->FormActivate();
        w->Femenino->setChecked(true);
        // A valid date first, so a refused one must also take its age and the button away.
        w->Edit1->setText(paterno);
        w->Edit2->setText(QStringLiteral("SOL"));
        w->Edit3->setText(QStringLiteral("EVA"));
        w->DateEdit1->setDate(QDate(1990, 1, 1));
        w->DateEdit1Exit();
        QVERIFY(w->BitBtn1->isEnabled());
        w->DateEdit1->setDate(nacimiento);
        w->DateEdit1Exit();
        QCOMPARE(s.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        QCOMPARE(w->Edit4->text(), edad);
        QCOMPARE(w->BitBtn1->isEnabled(), habilitado);
        if (!mensaje.isEmpty()) {
            // Nor can the button, reached some other way, register it.
            const int antes = contador();
            w->BitBtn1->setEnabled(true);
            w->BitBtn1Click();
            QCOMPARE(contador(), antes);
        }
        if (edad == QLatin1String("0")) {
            w->RadioGroup2Click();
            QVERIFY(w->BitBtn1->isEnabled());
        }
    }

    // The whole entry at the keyboard: the names and the date with Enter; in "Género" each
    // arrow chooses the option it points to and the focus stays on it (a second arrow neither
    // leaves the group nor reaches the buttons); Tab goes on to "&Generar Admisión", Shift+Tab
    // back to the chosen option; Enter on the button registers the patient.
    void tecladoHastaGenerar_data()
    {
        QTest::addColumn<QList<int>>("flechas");
        QTest::addColumn<QString>("sexo");
        QTest::newRow("derecha") << QList<int>{Qt::Key_Right} << QStringLiteral("M");
        QTest::newRow("izquierda") << QList<int>{Qt::Key_Left} << QStringLiteral("F");
        QTest::newRow("abajo") << QList<int>{Qt::Key_Down} << QStringLiteral("M");
        QTest::newRow("derecha, derecha") << QList<int>{Qt::Key_Right, Qt::Key_Right} << QStringLiteral("M");
        QTest::newRow("derecha, izquierda") << QList<int>{Qt::Key_Right, Qt::Key_Left} << QStringLiteral("F");
        QTest::newRow("izquierda, abajo, arriba")
            << QList<int>{Qt::Key_Left, Qt::Key_Down, Qt::Key_Up} << QStringLiteral("F");
    }
    void tecladoHastaGenerar()
    {
        QFETCH(QList<int>, flechas);
        QFETCH(QString, sexo);
        abrir();
        static int caso = 0;
        const QString paterno = QStringLiteral("TECLA%1").arg(++caso);
        teclearPaciente(paterno, QStringLiteral("ROBLES"), QStringLiteral("DIANA"), QStringLiteral("03041988"));
        QCOMPARE(w->DateEdit1->date(), QDate(1988, 4, 3));
        QCOMPARE(w->Edit4->text(), QStringLiteral("38"));
        QVERIFY2(foco() == w->Femenino || foco() == w->Masculino, qPrintable(nombreDelFoco()));
        for (int flecha : flechas) {
            tecla(Qt::Key(flecha));
            QVERIFY2(foco() == w->RadioGroup2->checkedButton(), qPrintable(nombreDelFoco()));
        }
        QCOMPARE(w->RadioGroup2->checkedButton(), sexo == QLatin1String("F") ? w->Femenino : w->Masculino);
        QVERIFY(w->BitBtn1->isEnabled());
        tecla(Qt::Key_Tab);
        QVERIFY2(foco() == w->BitBtn1, qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(foco() == w->RadioGroup2->checkedButton(), qPrintable(nombreDelFoco()));
        tecla(Qt::Key_Tab);
        QVERIFY2(foco() == w->BitBtn1, qPrintable(nombreDelFoco()));

        const int antes = contador();
        Messages::Script s{false};
        tecla(Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaLlenar});
        QCOMPARE(rows(QStringLiteral("select materno, paciente, sexo, fecha_nac from datosgenerales where folio = %1")
                          .arg(antes)),
                 QStringList{QStringLiteral("ROBLES|DIANA|%1|1988-04-03").arg(sexo)});
        QCOMPARE(w->Panel1->text(), QStringLiteral("Admisión: %1").arg(antes));
        // Registered: closing loses nothing, so nothing is asked.
        QVERIFY(!w->capturaPendiente());
        tecla(Qt::Key_Escape);
        QCOMPARE(s.count(), 1);
        QVERIFY(!w->isVisible());
    }

    // A patient typed and not registered is not dropped by the road out: Esc, "&Cerrar Ventana"
    // reached by Tab from "Género" (with no gender the button before it is disabled) and the
    // title bar's close ask first, No under Enter; No keeps the window and every box, Yes
    // closes and the next entry starts empty.
    void cerrarConPacienteTecleado_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("Cerrar Ventana") << QStringLiteral("boton");
        QTest::newRow("cerrar la ventana") << QStringLiteral("close");
    }
    void cerrarConPacienteTecleado()
    {
        QFETCH(QString, como);
        // No gender chosen (it stays from one entry to the next).
        w->RadioGroup2->setExclusive(false);
        w->Femenino->setChecked(false);
        w->Masculino->setChecked(false);
        w->RadioGroup2->setExclusive(true);
        auto cerrar = [&] {
            if (como == QLatin1String("esc")) {
                tecla(Qt::Key_Escape);
            } else if (como == QLatin1String("boton")) {
                tecla(Qt::Key_Tab);
                QVERIFY2(foco() == w->BitBtn2, qPrintable(nombreDelFoco()));
                tecla(Qt::Key_Return);
            } else {
                w->close();
            }
        };
        abrir();
        teclearPaciente(QStringLiteral("CIERRE"), QStringLiteral("MORA"), QStringLiteral("LINA"),
                        QStringLiteral("10101979"));
        QVERIFY2(foco() == w->Femenino || foco() == w->Masculino, qPrintable(nombreDelFoco()));
        QVERIFY(!w->BitBtn1->isEnabled());
        const int antes = contador();
        {
            Messages::Script s{false};
            cerrar();
            QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaCerrar});
            QCOMPARE(s.last().kind, Messages::Kind::Question);
            QVERIFY(s.last().defaultNo);
        }
        QVERIFY(w->isVisible());
        QCOMPARE(w->Edit1->text(), QStringLiteral("CIERRE"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("MORA"));
        QCOMPARE(w->Edit3->text(), QStringLiteral("LINA"));
        QCOMPARE(w->DateEdit1->date(), QDate(1979, 10, 10));
        {
            Messages::Script s{true};
            w->Femenino->setFocus();
            cerrar();
            QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaCerrar});
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(contador(), antes);
        abrir();
        QVERIFY(w->Edit1->text().isEmpty() && w->Edit3->text().isEmpty());
    }

    // A look at another window while a patient is typed keeps the patient; once registered,
    // coming back starts a new entry.
    void otraVentanaNoBorraElPaciente()
    {
        abrir();
        teclearPaciente(QStringLiteral("VISTA"), QStringLiteral("LEON"), QStringLiteral("EVA"),
                        QStringLiteral("01021990"));
        QWidget otra;
        otra.resize(200, 100);
        otra.show();
        otra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otra));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->Edit1->text(), QStringLiteral("VISTA"));
        QCOMPARE(w->DateEdit1->date(), QDate(1990, 2, 1));

        Messages::Script s{false};
        tecla(Qt::Key_Right);
        tecla(Qt::Key_Tab);
        tecla(Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{TFRM403::PreguntaLlenar});
        otra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otra));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(w->Edit1->text().isEmpty());
        QVERIFY(w->Panel1->text().isEmpty());
        w->hide();
    }
};

KADMO_TEST_MAIN(TestTfrm403)
#include "test_tfrm403.moc"
