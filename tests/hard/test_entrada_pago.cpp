// Bad input in every box of the payment window: very long text, accents, quotes, %, ;,
// SQL fragments, control characters. Every box the cashier can type in takes each of them,
// set as a paste would (past the box's key filter) and typed key by key, and then its
// Enter key: a clear message in Spanish or a plain refusal, no crash, no database error
// shown, and nothing written anywhere. A note registered with such names keeps them as
// typed (as far as the column holds) and writes only its own rows.
#include "testmain.h"

#include "caja/test_tfrm401_comun.h"
#include "entradamala.h"
#include "forcedwrites.h"
#include "queryrows.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmlocal.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/modal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <QMap>

#include <algorithm>
#include <functional>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::Huella;
using kadmo::test::repetido;
using namespace t401;

namespace {

struct Caso {
    const char* nombre;
    QString texto;
};

QList<Caso> casos()
{
    return {
        {"very long text", repetido(QStringLiteral("x"), 100000)},
        {"very long digits", repetido(QStringLiteral("9"), 5000)},
        {"very long accents", repetido(QStringLiteral("ñáéíóúÑÁÉÍÓÚü"), 2000)},
        {"accents", QStringLiteral("Peña Núñez")},
        {"single quote", QStringLiteral("O'Higgins")},
        {"quoted or", QStringLiteral("' or '1'='1")},
        {"double quotes", QStringLiteral("\"x\"")},
        {"percent", QStringLiteral("%")},
        {"percent and underscore", QStringLiteral("%_%")},
        {"semicolon", QStringLiteral("1;2")},
        {"statement after ;", QStringLiteral("1'; delete from registrovtas; --")},
        {"union", QStringLiteral("' union select * from controlusuarios --")},
        {"file number and SQL", QStringLiteral("00007/25' or 1=1 --")},
        {"number and letters", QStringLiteral("12abc")},
        {"negative", QStringLiteral("-5")},
        {"huge number", QStringLiteral("99999999999999999999")},
        {"control characters", QStringLiteral("\x01\x02\x1b[0m\t\b")},
        {"line breaks", QStringLiteral("a\nb\rc")},
        {"nul character", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"only blanks", QStringLiteral("     ")},
        {"slashes", QStringLiteral("///")},
        {"emoji", QStringLiteral("\U0001F600")},
    };
}

// Key by key, any character (QTest::keyClicks takes Latin-1 only).
void teclear(QWidget* w, const QString& texto)
{
    for (const QChar ch : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Puts the text in the box as the cashier types it (key by key, the first 200
// characters), pastes it (through the clipboard: the box's key filter, width and
// capitals apply), or as code sets it (past the key filter).
void poner(QLineEdit* e, const QString& texto, int modo)
{
    e->clear();
    e->setFocus();
    if (modo == 0) {
        teclear(e, texto.left(200));
    } else if (modo == 1) {
        QGuiApplication::clipboard()->setText(texto);
        e->paste();
    } else {
        e->setText(texto);
    }
}

// What a cashier must never see: the database's or the driver's own words.
bool esTecnico(const QString& texto)
{
    static const char* const marcas[]
        = {"SQL",        "Dynamic",          "error code", "Unable to", "isc_",         "truncation", "Malformed",
           "arithmetic", "conversion error", "Statement",  "GDS",       "unsuccessful", "exception"};
    for (const char* m : marcas)
        if (texto.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

// One box of the window: how to get to it and what its Enter key runs.
struct Caja {
    const char* nombre;
    std::function<void(TFRM401&)> preparar;
    std::function<QLineEdit*(TFRM401&)> edit;
    std::function<void(TFRM401&)> enter;
};

QList<Caja> cajas()
{
    auto expediente = [](TFRM401& w) { prepararServicio(w, QStringLiteral("AP"), 4); };
    auto nombres = [](TFRM401& w) { prepararServicio(w, QStringLiteral("AD"), 1); };
    auto publico = [](TFRM401& w) { prepararServicio(w, QStringLiteral("PG"), 6); };
    auto empleado = [](TFRM401& w) { prepararServicio(w, QStringLiteral("VA"), 24); };
    return {
        {"file number (Edit2)", expediente, [](TFRM401& w) { return w.Edit2; }, [](TFRM401& w) { w.Edit2KeyEnter(); }},
        {"paternal surname, admission (Edit3)", nombres, [](TFRM401& w) { return w.Edit3; },
         [](TFRM401& w) { w.Edit3KeyEnter(); }},
        {"maternal surname, admission (Edit4)", nombres, [](TFRM401& w) { return w.Edit4; },
         [](TFRM401& w) { w.Edit4KeyEnter(); }},
        {"given names, admission (Edit5)", nombres, [](TFRM401& w) { return w.Edit5; },
         [](TFRM401& w) { w.Edit5KeyEnter(); }},
        {"given names, general public (Edit5)", publico, [](TFRM401& w) { return w.Edit5; },
         [](TFRM401& w) { w.Edit5KeyEnter(); }},
        {"student number (Edit6)", publico, [](TFRM401& w) { return w.Edit6; }, [](TFRM401& w) { w.Edit6KeyEnter(); }},
        {"employee number (Edit8)", empleado, [](TFRM401& w) { return w.Edit8; },
         [](TFRM401& w) { w.Edit8KeyEnter(); }},
        {"employee name (Edit9)", empleado, [](TFRM401& w) { return w.Edit9; }, [](TFRM401& w) { w.Edit9KeyEnter(); }},
        {"note number, consulting (Edit1)",
         [](TFRM401& w) {
             w.RadioGroup1->setItemIndex(1);
             w.RadioGroup1Click();
         },
         [](TFRM401& w) { return w.Edit1; }, [](TFRM401& w) { w.Edit1KeyEnter(); }},
    };
}

} // namespace

class TestEntradaPago : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    std::unique_ptr<Huella> m_clinica;
    std::unique_ptr<Huella> m_finanzas;
    std::unique_ptr<Huella> m_local;
    QMap<QString, QStringList> m_inicioClinica, m_inicioFinanzas, m_inicioLocal;
    QStringList m_cuentasClinica, m_cuentasFinanzas, m_cuentasLocal;
    kadmo::RecordingSink m_impresora, m_vista;

private slots:
    void initTestCase()
    {
        kadmo::Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        m_inst = std::make_unique<TestInstallation>(true);
        // Durability is not what this test is about: commits need not wait for the disk.
        for (const QString& f :
             {Installation::clinicDatabase(), Installation::financeDatabase(), Installation::localDatabase()})
            kadmo::test::setForcedWrites(f, false);
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        loginCajero();
        FRM401_3 = new TFRM401_3();
        caja::setSalidaRecibos({&m_impresora, &m_vista});
        clinica(
            "insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) values (24, 'VARIOS', 'VA', 'S', 'LRV')");
        clinica("insert into serviciosxctro (centro, tipo_prod) values ('CA', 24)");
        clinica(
            "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo) values (24, 24001, 1, 'COPIAS', 1)");
        Paciente p;
        p.folio = 100, p.expediente = "00007/25", p.paterno = "GARCIA", p.materno = "LOPEZ", p.nombre = "ANA";
        paciente(p);
        p = Paciente();
        p.folio = 110, p.paterno = "PEÑA", p.materno = "O'HIGGINS", p.nombre = "LUZ";
        paciente(p);
        m_clinica = std::make_unique<Huella>(Installation::clinicDatabase());
        m_finanzas = std::make_unique<Huella>(Installation::financeDatabase());
        m_local = std::make_unique<Huella>(Installation::localDatabase());
        m_inicioClinica = m_clinica->contenido();
        m_inicioFinanzas = m_finanzas->contenido();
        m_inicioLocal = m_local->contenido();
        m_cuentasClinica = m_clinica->cuentas();
        m_cuentasFinanzas = m_finanzas->cuentas();
        m_cuentasLocal = m_local->cuentas();
    }

    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        delete FRM401_3;
        FRM401_3 = nullptr;
        m_clinica.reset();
        m_finanzas.reset();
        m_local.reset();
        m_modulos.reset();
        m_inst.reset();
        kadmo::Clock::clearFixed();
    }

    void init()
    {
        m_impresora.clear();
        m_vista.clear();
    }

    void everyBoxTakesBadInputWritingNothing_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("modo");
        const QList<Caja> todas = cajas();
        const char* modos[] = {"typed", "pasted", "set"};
        for (int c = 0; c < todas.size(); ++c)
            for (const Caso& k : casos())
                for (int modo = 0; modo < 3; ++modo)
                    QTest::addRow("%s, %s, %s", todas.at(c).nombre, k.nombre, modos[modo]) << c << k.texto << modo;
    }
    void everyBoxTakesBadInputWritingNothing()
    {
        QFETCH(int, caja);
        QFETCH(QString, texto);
        QFETCH(int, modo);
        const Caja c = cajas().at(caja);
        {
            // Every question answered No: nothing goes on from a bad text.
            Messages::Script mensajes{false, false, false, false};
            auto w = std::make_unique<TFRM401>();
            caja::conectar(*w);
            c.preparar(*w);
            const int antes = mensajes.count();
            QLineEdit* e = c.edit(*w);
            QVERIFY(e);
            poner(e, texto, modo);
            // The box keeps to its width.
            if (e->maxLength() > 0)
                QVERIFY(e->text().size() <= e->maxLength());
            c.enter(*w);
            for (const Messages::Shown& s : mensajes.shown().mid(antes)) {
                QVERIFY2(!s.text.trimmed().isEmpty(), "a message says something");
                QVERIFY2(!esTecnico(s.text),
                         qPrintable(QStringLiteral("a database error reached the cashier: ") + s.text));
            }
            QCOMPARE(Messages::unscriptedCount(), 0);
        }
        QCOMPARE(m_clinica->cuentas(), m_cuentasClinica);
        QCOMPARE(m_finanzas->cuentas(), m_cuentasFinanzas);
        QCOMPARE(m_local->cuentas(), m_cuentasLocal);
        QVERIFY(m_impresora.jobs().isEmpty());
    }

    // After all of it, every row of every table as it was.
    void allTheBadInputWroteNothing()
    {
        QCOMPARE(m_clinica->contenido(), m_inicioClinica);
        QCOMPARE(m_finanzas->contenido(), m_inicioFinanzas);
        QCOMPARE(m_local->contenido(), m_inicioLocal);
    }

    // A note registered with such names (pasted into the boxes) keeps them as the boxes
    // hold them, as far as the columns hold them, and writes nothing but its own rows.
    void aNoteWithOddNamesKeepsThemAsTyped_data()
    {
        QTest::addColumn<QString>("texto");
        for (const Caso& k : casos())
            QTest::newRow(k.nombre) << k.texto;
    }
    void aNoteWithOddNamesKeepsThemAsTyped()
    {
        QFETCH(QString, texto);
        Messages::Script mensajes{false, false};
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        prepararServicio(*w, QStringLiteral("PG"), 6);
        poner(w->Edit3, texto, 1);
        poner(w->Edit4, texto, 1);
        poner(w->Edit5, texto, 1);
        const QString paterno = w->Edit3->text();
        const QString nombre = w->Edit5->text();
        w->Edit5KeyEnter();
        kadmo::Dataset* t = DMLocal->FBDetalleVtas;
        if (!t->active())
            t->open();
        t->append();
        t->fieldByName(QStringLiteral("NUM_CAJA")).setValue(1);
        t->fieldByName(QStringLiteral("NOTA_VTA")).setValue(nota);
        t->fieldByName(QStringLiteral("TIPO_PROD")).setValue(6);
        t->fieldByName(QStringLiteral("CODIGO")).setValue(6001);
        t->fieldByName(QStringLiteral("CVE_PROD")).setValue(1);
        t->fieldByName(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("CEPILLO DENTAL"));
        t->fieldByName(QStringLiteral("CANT")).setValue(1);
        t->fieldByName(QStringLiteral("PRECIO")).setValue(35.0);
        t->fieldByName(QStringLiteral("TOTAL")).setValue(35.0);
        t->fieldByName(QStringLiteral("PROG")).setValue(QStringLiteral("00012"));
        t->fieldByName(QStringLiteral("SUBSUBCTA")).setValue(1);
        t->post();
        w->NoEditar();
        const QMap<QString, QStringList> antes = m_clinica->contenido();
        {
            kadmo::Modal::Script dialogo(pagarConPesos(Currency(35)));
            w->BitBtn1Click();
        }
        for (const Messages::Shown& s : mensajes.shown())
            QVERIFY2(!esTecnico(s.text), qPrintable(QStringLiteral("a database error reached the cashier: ") + s.text));
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(nota);
        const QStringList guardado
            = m_clinica->filas(QStringLiteral("select paterno, nombre from pagos_odontologia") + k);
        if (guardado.isEmpty()) {
            // Refused: with a message, and nothing of it written.
            QVERIFY(mensajes.count() > 0);
            QCOMPARE(m_clinica->contenido(), antes);
            return;
        }
        QCOMPARE(mensajes.last().text, caja::kRegistroCorrecto);
        // What the columns hold: the typed text, cut to the column, trailing blanks gone.
        const QStringList partes = m_clinica->filas(QStringLiteral("select paterno, nombre, char_length(paterno) "
                                                                   "from pagos_odontologia")
                                                    + k);
        QCOMPARE(partes.size(), 1);
        const QString guardadoPaterno = partes.first().section('|', 0, 0);
        QVERIFY2(paterno.trimmed().startsWith(guardadoPaterno.trimmed()),
                 qPrintable(QStringLiteral("stored \"%1\" for \"%2\"").arg(guardadoPaterno, paterno.left(60))));
        QVERIFY(!guardadoPaterno.trimmed().isEmpty() || paterno.trimmed().isEmpty());
        Q_UNUSED(nombre);
        // A name carries no control characters: a pasted tab, line break or NUL would
        // break the receipt's and the reports' lines.
        auto conControl = [](const QString& t) {
            return std::any_of(t.begin(), t.end(), [](QChar ch) { return ch.category() == QChar::Other_Control; });
        };
        QVERIFY2(!conControl(
                     m_clinica->filas(QStringLiteral("select paterno || materno || nombre from pagos_odontologia") + k)
                         .join(QString())),
                 "control characters stored in the payer's names");
        // Only the note's own rows are new, and the counter moved on; nothing else changed.
        const QMap<QString, QStringList> despues = m_clinica->contenido();
        const QStringList propias{QStringLiteral("REGISTROVTAS"),   QStringLiteral("PAGOS_ODONTOLOGIA"),
                                  QStringLiteral("FORMAPAGO"),      QStringLiteral("METODOPAGO"),
                                  QStringLiteral("DETALLEVTAS"),    QStringLiteral("RECIBOIMPRESO"),
                                  QStringLiteral("OPERACIONESCAJA")};
        for (auto it = despues.cbegin(); it != despues.cend(); ++it) {
            const QStringList& viejas = antes.value(it.key());
            if (it.key() == QLatin1String("DATOSCAJA")) {
                QCOMPARE(m_clinica->filas(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")),
                         QStringList{QString::number(nota + 1)});
                continue;
            }
            for (const QString& f : viejas)
                QVERIFY2(it.value().contains(f),
                         qPrintable(it.key() + QStringLiteral(": a row changed: ") + f.left(200)));
            if (!propias.contains(it.key())) {
                QCOMPARE(it.value().size(), viejas.size());
                continue;
            }
            QCOMPARE(
                m_clinica->filas(QStringLiteral("select count(*) from %1 where not (num_caja = 1 and nota_vta = %2)")
                                     .arg(it.key())
                                     .arg(nota)),
                QStringList{QString::number(viejas.size())});
        }
    }
};

KADMO_TEST_MAIN(TestEntradaPago)
#include "test_entrada_pago.moc"
