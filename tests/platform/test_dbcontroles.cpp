// The data-aware controls of the questionnaires: what each stores in its field, the phone mask
// that keeps its literals, the look-up box with its incremental search and column filter, and
// Enter moving on as Tab does.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace kadmo;

namespace {
const char* const kScript = R"(
create table ficha (
  folio integer not null primary key,
  nombre char(10),
  telefono varchar(15),
  sexo char(1),
  fuma char(1),
  nacio date,
  edad smallint);
)";
} // namespace

class TestDbControles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_conn;

    std::unique_ptr<Dataset> fichas(const QString& sql = "select * from ficha where folio = 1")
    {
        auto ds = std::make_unique<Dataset>("Fichas");
        ds->setConnection(m_conn.get());
        ds->setSql(sql);
        ds->setKeyFields({"FOLIO"});
        return ds;
    }
    QStringList guardado()
    {
        QSqlQuery q(m_conn->database());
        q.exec("select trim(nombre), telefono, trim(sexo), trim(fuma), nacio, edad from ficha where folio = 1");
        QStringList out;
        while (q.next())
            for (int i = 0; i < 6; ++i)
                out << (q.isNull(i) ? "<null>" : q.value(i).toString());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("controles.fdb");
        createFirebirdDatabase(path, "SYSDBA", "masterkey");
        m_conn = std::make_unique<Connection>("controles", DriverKind::Firebird);
        m_conn->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        runSqlScript(*m_conn, kScript);
    }
    void init()
    {
        QSqlQuery q(m_conn->database());
        QVERIFY(q.exec("delete from ficha"));
        QVERIFY(q.exec("insert into ficha (folio, nombre, sexo, fuma) values (1, 'ANA', 'M', 'S')"));
        QVERIFY(q.exec("insert into ficha (folio, nombre) values (2, 'BETO')"));
        QVERIFY(q.exec("insert into ficha (folio, nombre) values (3, 'BRUNO')"));
    }

    // What a phone mask shows becomes the stored number with its literals; a number typed in
    // part is no value.
    void telefono_data()
    {
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<QString>("valor"); // "<parcial>": none
        QTest::newRow("completo") << "(811)234-5678"
                                  << "(811)234-5678";
        QTest::newRow("lada corta") << "(81_)234-5678"
                                    << "( 81)234-5678";
        QTest::newRow("sin lada") << "(___)234-5678"
                                  << "(   )234-5678";
        QTest::newRow("vacío") << "(___)___-____"
                               << "";
        QTest::newRow("parcial") << "(811)234-56__"
                                 << "<parcial>";
        QTest::newRow("solo lada") << "(811)___-____"
                                   << "<parcial>";
    }
    void telefono()
    {
        QFETCH(QString, mostrado);
        QFETCH(QString, valor);
        const auto v = DBMaskEdit::valorTelefono(mostrado);
        QCOMPARE(v ? *v : QStringLiteral("<parcial>"), valor);
    }

    // Each control writes its field as the user changes it, and shows it back when the row is
    // read; codes, "S"/"N" and the phone's literals reach the database.
    void controlesEscribenSuCampo()
    {
        auto ds = fichas();
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* nombre = new DBEdit(&w);
        nombre->setDataField("NOMBRE");
        auto* tel = new DBMaskEdit(&w);
        tel->setDataField("TELEFONO");
        auto* sexo = new DBRadioGroup(&w);
        sexo->setItems({"Femenino", "Masculino"});
        sexo->setValues({"F", "M"});
        sexo->setDataField("SEXO");
        auto* fuma = new DBCheckBox(&w);
        fuma->setDataField("FUMA");
        auto* nacio = new DBDateEdit(&w);
        nacio->setDataField("NACIO");
        auto* edad = new DBEdit(&w);
        edad->setDataField("EDAD");
        for (QWidget* c : std::initializer_list<QWidget*>{nombre, tel, sexo, fuma, nacio, edad})
            l->addWidget(c);
        nombre->enlazar(ds.get());
        tel->enlazar(ds.get());
        sexo->enlazar(ds.get());
        fuma->enlazar(ds.get());
        nacio->enlazar(ds.get());
        edad->enlazar(ds.get());
        ds->open();
        QCOMPARE(nombre->text(), QString("ANA"));
        QCOMPARE(sexo->itemIndex(), 1);
        QVERIFY(fuma->isChecked());
        QVERIFY(nacio->vacia());
        QCOMPARE(nombre->maxLength(), 10);

        nombre->selectAll();
        QTest::keyClicks(nombre, "luz"); // upper case
        QCOMPARE(ds->state(), DatasetState::Edit);
        tel->setCursorPosition(0);
        QTest::keyClicks(tel, "8112345678");
        sexo->boton(0)->click();
        fuma->click();
        nacio->setFecha(QDate(1990, 4, 2));
        QTest::keyClicks(edad, "3x5"); // digits only
        ds->post();
        QCOMPARE(guardado(), (QStringList{"LUZ", "(811)234-5678", "F", "N", "1990-04-02", "35"}));

        // A phone typed in part is not written, and says so when it must be.
        tel->end(false);
        QTest::keyClick(tel, Qt::Key_Backspace);
        QVERIFY(tel->incompleto());
        QCOMPARE(ds->fieldByName("TELEFONO").asString(), QString("(811)234-5678"));
        QVERIFY_THROWS_EXCEPTION(DbError, tel->actualizarRegistro());
        // Read again, the row shows the stored values.
        ds->close();
        ds->open();
        QCOMPARE(tel->text(), QString("(811)234-5678"));
        QCOMPARE(sexo->valor(), QString("F"));
        ds->close();
        QVERIFY(nombre->text().isEmpty());
        QCOMPARE(sexo->itemIndex(), -1);
    }

    // A whole-number box takes no more than its field holds: the digit past the largest value
    // is refused as it is typed, a pasted number past it is refused whole, and what the box
    // shows is what the field keeps.
    void enteroNoPasaDeSuCampo()
    {
        auto ds = fichas();
        DBEdit edad, folio;
        edad.setDataField("EDAD");
        folio.setDataField("FOLIO");
        edad.enlazar(ds.get());
        folio.enlazar(ds.get());
        ds->open();
        edad.clear();
        QTest::keyClicks(&edad, "99999");
        QCOMPARE(edad.text(), QString("9999"));
        QCOMPARE(ds->fieldByName("EDAD").asString(), QString("9999"));
        edad.clear();
        QTest::keyClicks(&edad, "32767");
        QCOMPARE(ds->fieldByName("EDAD").asInteger(), 32767);
        folio.selectAll();
        QGuiApplication::clipboard()->setText("99999999999999999999");
        folio.paste();
        QCOMPARE(folio.text(), QString("1"));
        QCOMPARE(ds->fieldByName("FOLIO").asInteger(), 1);
        QGuiApplication::clipboard()->setText("2147483647");
        folio.selectAll();
        folio.paste();
        QCOMPARE(ds->fieldByName("FOLIO").asInteger(), 2147483647);
        ds->cancel();
    }

    // A pasted tab, line break, escape or NUL never reaches a text field: the box and the
    // field keep the rest of the text, and the cursor stays after what was pasted.
    void textoSinCaracteresDeControl()
    {
        auto ds = fichas();
        DBEdit nombre;
        nombre.setDataField("NOMBRE");
        nombre.enlazar(ds.get());
        ds->open();
        nombre.selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("A\tB\r\nC") + QChar(0) + QChar(0x1b)
                                              + QStringLiteral("D"));
        nombre.paste();
        QCOMPARE(nombre.text(), QString("ABCD"));
        QCOMPARE(nombre.cursorPosition(), 4);
        QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("ABCD"));
        ds->post();
        QCOMPARE(guardado().value(0), QString("ABCD"));

        QLineEdit simple;
        textoDeUnaLinea(&simple, true);
        QGuiApplication::clipboard()->setText(QStringLiteral("pérez\tñ"));
        simple.paste();
        QCOMPARE(simple.text(), QString("PÉREZÑ"));
    }

    // The look-up box: typing in its list finds the first row that starts with the text, Enter
    // chooses it; the column filter keeps the rows that hold each box's text.
    void lookupCombo()
    {
        auto ds = fichas("select folio, nombre from ficha order by folio");
        ds->setReadOnly(true);
        LookupCombo c;
        c.setDataset(ds.get(), "FOLIO");
        c.setColumnas({"FOLIO", "NOMBRE"}, {"Folio", "Nombre"}, {50, 100});
        ds->open();
        QSignalSpy elegido(&c, &LookupCombo::closeUp);
        c.mostrarLista();
        c.grid()->setCurrentIndex(c.grid()->model()->index(0, 1));
        QTest::keyClicks(c.grid(), "br");
        QCOMPARE(c.textoBuscado(), QString("br"));
        QCOMPARE(ds->fieldByName("FOLIO").asInteger(), 3);
        QTest::keyClick(c.grid(), Qt::Key_Return);
        QCOMPARE(elegido.count(), 1);
        QCOMPARE(c.text(), QString("3"));
        QVERIFY(!c.listaVisible());

        c.setFiltroColumnas(true);
        c.setTextoFiltro(1, "b");
        QCOMPARE(c.filasVisibles(), 2);
        c.setTextoFiltro(0, "2");
        QCOMPARE(c.filasVisibles(), 1);
        c.setFiltroColumnas(false);
        QCOMPARE(c.filasVisibles(), 3);
    }

    // Enter in an edit moves to the next control; the window's handler is asked first and
    // may keep the focus; a memo keeps its new lines.
    // A date typed the usual ways, day first, with or without separators; what is no date is
    // no date. `hoy` gives the year left out and the century of a two-digit year.
    void fechaTecleada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("fecha"); // invalid: no date
        const QDate no;
        QTest::newRow("diagonales") << "15/03/1990" << QDate(1990, 3, 15);
        QTest::newRow("guiones") << "15-03-1990" << QDate(1990, 3, 15);
        QTest::newRow("puntos") << "15.03.1990" << QDate(1990, 3, 15);
        QTest::newRow("espacios") << "15 03 1990" << QDate(1990, 3, 15);
        QTest::newRow("sin ceros") << "5/3/1990" << QDate(1990, 3, 5);
        QTest::newRow("ocho cifras") << "15031990" << QDate(1990, 3, 15);
        QTest::newRow("seis cifras, siglo pasado") << "150390" << QDate(1990, 3, 15);
        QTest::newRow("seis cifras, este siglo") << "150320" << QDate(2020, 3, 15);
        QTest::newRow("año corto con diagonales") << "15/03/90" << QDate(1990, 3, 15);
        QTest::newRow("día y mes") << "15/03" << QDate(2026, 3, 15);
        QTest::newRow("cuatro cifras") << "1503" << QDate(2026, 3, 15);
        QTest::newRow("29 de febrero bisiesto") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("29 de febrero no bisiesto") << "29/02/2023" << no;
        QTest::newRow("mes 13") << "15/13/1990" << no;
        QTest::newRow("día 32") << "32/01/1990" << no;
        QTest::newRow("día cero") << "00/01/1990" << no;
        QTest::newRow("letras") << "15/mar/1990" << no;
        QTest::newRow("cinco cifras") << "15031" << no;
        QTest::newRow("año de tres cifras") << "15/03/199" << no;
        QTest::newRow("cuatro partes") << "15/03/19/90" << no;
        QTest::newRow("mes primero") << "03/15/1990" << no;
        QTest::newRow("nada") << "" << no;
    }
    void fechaTecleada()
    {
        QFETCH(QString, texto);
        QFETCH(QDate, fecha);
        const auto f = CajaFecha::interpretar(texto, QDate(2026, 12, 17));
        QCOMPARE(f ? *f : QDate(), fecha);
    }

    // Typed into the box as at the desk: Enter takes the date before the window's own Enter
    // handler reads it, and the field gets it; what is no date is refused with a message, the
    // box keeps its date and the typing stays to be mended; Esc gives the date back.
    void fechaTecleadaEnLaCaja()
    {
        auto ds = fichas();
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* nacio = new DBDateEdit(&w);
        nacio->setDataField("NACIO");
        auto* sigue = new QLineEdit(&w);
        l->addWidget(nacio);
        l->addWidget(sigue);
        nacio->enlazar(ds.get());
        QDate vistaPorLaVentana;
        EnterComoTab::instalar(&w, [&](QWidget* x) {
            if (x == nacio)
                vistaPorLaVentana = nacio->fecha();
            return false;
        });
        ds->open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        nacio->setFocus();

        Messages::Script mensajes;
        QTest::keyClicks(nacio, "15/03/1990");
        QVERIFY(nacio->tecleando());
        QCOMPARE(nacio->text(), QString("15/03/1990"));
        QTest::keyClick(nacio, Qt::Key_Return);
        QCOMPARE(mensajes.count(), 0);
        QCOMPARE(nacio->fecha(), QDate(1990, 3, 15));
        QCOMPARE(vistaPorLaVentana, QDate(1990, 3, 15));
        QCOMPARE(ds->fieldByName("NACIO").asDate(), QDate(1990, 3, 15));
        QCOMPARE(nacio->text(), QString("15/03/1990"));
        QCOMPARE(QApplication::focusWidget(), sigue);

        // No date: told, nothing changes, the typing stays.
        nacio->setFocus();
        QTest::keyClicks(nacio, "31/02/1991");
        QTest::keyClick(nacio, Qt::Key_Return);
        QCOMPARE(mensajes.texts(), QStringList{CajaFecha::FechaInvalida.arg("31/02/1991")});
        QCOMPARE(mensajes.last().kind, Messages::Kind::Warning);
        QCOMPARE(nacio->fecha(), QDate(1990, 3, 15));
        QCOMPARE(ds->fieldByName("NACIO").asDate(), QDate(1990, 3, 15));
        QCOMPARE(nacio->text(), QString("31/02/1991"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(nacio));
        // Mended and taken with Tab; digits alone also make a date.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(nacio, Qt::Key_Backspace);
        QTest::keyClicks(nacio, "28021991");
        QTest::keyClick(nacio, Qt::Key_Tab);
        QCOMPARE(nacio->fecha(), QDate(1991, 2, 28));
        QCOMPARE(ds->fieldByName("NACIO").asDate(), QDate(1991, 2, 28));
        QCOMPARE(mensajes.count(), 1);

        // Esc gives back the date the box had.
        nacio->setFocus();
        QTest::keyClicks(nacio, "0101");
        QTest::keyClick(nacio, Qt::Key_Escape);
        QVERIFY(!nacio->tecleando());
        QCOMPARE(nacio->fecha(), QDate(1991, 2, 28));
        QCOMPARE(nacio->text(), QString("28/02/1991"));

        // Leaving by other means with no date: told, and the date stays.
        nacio->setFocus();
        QTest::keyClicks(nacio, "99");
        sigue->setFocus();
        QCOMPARE(mensajes.count(), 2);
        QCOMPARE(mensajes.last().text, CajaFecha::FechaInvalida.arg("99"));
        QCOMPARE(nacio->fecha(), QDate(1991, 2, 28));
        QVERIFY(!nacio->tecleando());

        // An emptied box that may be blank is blank.
        nacio->setFocus();
        QTest::keyClicks(nacio, "1");
        QTest::keyClick(nacio, Qt::Key_Backspace);
        QTest::keyClick(nacio, Qt::Key_Return);
        QVERIFY(nacio->vacia());
        QVERIFY(ds->fieldByName("NACIO").isNull());
        QCOMPARE(mensajes.count(), 2);
    }

    // A box that shows a date and the keys a user edits it with: what is chosen is typed over,
    // the cursor moves, the arrows and Backspace work on the text, and coming by Tab chooses
    // the whole date, so a date typed whole replaces it.
    void fechaEditadaEnLaCaja_data()
    {
        QTest::addColumn<QTestEventList>("teclas");
        QTest::addColumn<QDate>("fecha");
        QTestEventList anio;
        anio.addKeyClick(Qt::Key_End);
        for (int i = 0; i < 4; ++i)
            anio.addKeyClick(Qt::Key_Left, Qt::ShiftModifier);
        anio.addKeyClicks("1991");
        QTest::newRow("el año elegido y 1991") << anio << QDate(1991, 3, 15);
        QTestEventList dia;
        dia.addKeyClick(Qt::Key_Home);
        dia.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
        dia.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
        dia.addKeyClicks("28");
        QTest::newRow("el día elegido") << dia << QDate(1990, 3, 28);
        QTestEventList mes;
        mes.addKeyClick(Qt::Key_End);
        for (int i = 0; i < 5; ++i)
            mes.addKeyClick(Qt::Key_Left);
        mes.addKeyClick(Qt::Key_Backspace);
        mes.addKeyClicks("7");
        QTest::newRow("retroceso en el mes") << mes << QDate(1990, 7, 15);
        QTestEventList todo;
        todo.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        todo.addKeyClicks("01012000");
        QTest::newRow("Ctrl+A y una fecha entera") << todo << QDate(2000, 1, 1);
        QTestEventList entera;
        entera.addKeyClicks("02041985");
        QTest::newRow("una fecha entera al llegar") << entera << QDate(1985, 4, 2);
    }
    void fechaEditadaEnLaCaja()
    {
        QFETCH(QTestEventList, teclas);
        QFETCH(QDate, fecha);
        auto ds = fichas();
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* antes = new QLineEdit(&w);
        auto* nacio = new DBDateEdit(&w);
        nacio->setDataField("NACIO");
        l->addWidget(antes);
        l->addWidget(nacio);
        nacio->enlazar(ds.get());
        EnterComoTab::instalar(&w);
        ds->open();
        nacio->setFecha(QDate(1990, 3, 15));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(nacio));
        Messages::Script mensajes;
        teclas.simulate(nacio);
        QTest::keyClick(nacio, Qt::Key_Return);
        QCOMPARE(mensajes.texts(), QStringList());
        QCOMPARE(nacio->fecha(), fecha);
        QCOMPARE(ds->fieldByName("NACIO").asDate(), fecha);
    }

    // After a wrong date and its warning the box is a text box again: Home, the arrows,
    // Ctrl+A and Shift+Home move and choose without a word, and the typing is mended there.
    void fechaMalaSeCorrige_data()
    {
        QTest::addColumn<QTestEventList>("teclas");
        QTestEventList inicio;
        inicio.addKeyClick(Qt::Key_Home);
        inicio.addKeyClick(Qt::Key_Delete);
        inicio.addKeyClick(Qt::Key_Delete);
        inicio.addKeyClicks("28");
        QTest::newRow("Inicio") << inicio;
        QTestEventList izquierda;
        for (int i = 0; i < 8; ++i)
            izquierda.addKeyClick(Qt::Key_Left);
        izquierda.addKeyClick(Qt::Key_Backspace);
        izquierda.addKeyClick(Qt::Key_Backspace);
        izquierda.addKeyClicks("28");
        QTest::newRow("flecha izquierda") << izquierda;
        QTestEventList todo;
        todo.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        todo.addKeyClicks("28021990");
        QTest::newRow("Ctrl+A") << todo;
        QTestEventList mayInicio;
        for (int i = 0; i < 8; ++i)
            mayInicio.addKeyClick(Qt::Key_Left);
        mayInicio.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
        mayInicio.addKeyClicks("28");
        QTest::newRow("Shift+Inicio") << mayInicio;
    }
    void fechaMalaSeCorrige()
    {
        QFETCH(QTestEventList, teclas);
        auto ds = fichas();
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* nacio = new DBDateEdit(&w);
        nacio->setDataField("NACIO");
        auto* sigue = new QLineEdit(&w);
        l->addWidget(nacio);
        l->addWidget(sigue);
        nacio->enlazar(ds.get());
        EnterComoTab::instalar(&w);
        ds->open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        nacio->setFocus();
        Messages::Script mensajes;
        QTest::keyClicks(nacio, "31/02/1990");
        QTest::keyClick(nacio, Qt::Key_Return);
        QCOMPARE(mensajes.texts(), QStringList{CajaFecha::FechaInvalida.arg("31/02/1990")});
        teclas.simulate(nacio);
        QCOMPARE(mensajes.count(), 1);
        QVERIFY(nacio->tecleando());
        QTest::keyClick(nacio, Qt::Key_Return);
        QCOMPARE(mensajes.count(), 1);
        QCOMPARE(nacio->fecha(), QDate(1990, 2, 28));
        QCOMPARE(ds->fieldByName("NACIO").asDate(), QDate(1990, 2, 28));
        QCOMPARE(QApplication::focusWidget(), sigue);
    }

    // A wrong date is told once: Enter again, an arrow that would step it or leaving the box
    // with the same text say nothing more; leaving gives back the date the box had. A new
    // wrong text is told again.
    void fechaMalaSeAvisaUnaVez()
    {
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* caja = new CajaFecha(&w);
        auto* sigue = new QLineEdit(&w);
        l->addWidget(caja);
        l->addWidget(sigue);
        caja->setDate(QDate(2026, 1, 5));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        caja->setFocus();
        Messages::Script mensajes;
        QTest::keyClicks(caja, "32/01/2026");
        QTest::keyClick(caja, Qt::Key_Return);
        QTest::keyClick(caja, Qt::Key_Return);
        QTest::keyClick(caja, Qt::Key_Up);
        QTest::keyClick(caja, Qt::Key_Tab);
        QCOMPARE(mensajes.count(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(caja));
        QCOMPARE(caja->text(), QString("32/01/2026"));
        QCOMPARE(caja->date(), QDate(2026, 1, 5));
        QTest::keyClick(caja, Qt::Key_Backspace);
        QTest::keyClick(caja, Qt::Key_Tab);
        QCOMPARE(mensajes.texts(),
                 (QStringList{CajaFecha::FechaInvalida.arg("32/01/2026"), CajaFecha::FechaInvalida.arg("32/01/202")}));
        sigue->setFocus();
        QCOMPARE(mensajes.count(), 2);
        QVERIFY(!caja->tecleando());
        QCOMPARE(caja->date(), QDate(2026, 1, 5));
        QCOMPARE(caja->text(), QString("05/01/2026"));
    }

    void enterComoTab()
    {
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* a = new QLineEdit(&w);
        auto* b = new QLineEdit(&w);
        auto* memo = new DBMemo(&w);
        auto* c = new QLineEdit(&w);
        for (QWidget* x : std::initializer_list<QWidget*>{a, b, memo, c})
            l->addWidget(x);
        bool retener = false;
        EnterComoTab::instalar(&w, [&](QWidget* x) { return x == b && retener; });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b);
        retener = true;
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), b);
        retener = false;
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo));
        QTest::keyClicks(memo, "uno");
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo));
        QCOMPARE(memo->toPlainText(), QString("UNO\n"));
    }
};

KADMO_TEST_MAIN(TestDbControles)
#include "test_dbcontroles.moc"
