// A duplicate is the original marked "DUPLICADO": every kind of note the registration
// writes, registered through the payment window and the payment-form dialog as the
// cashier fills them, printed; then consulted and reprinted, its whole page compared with
// the original's. The receipt is kept with the note in the note's own transaction; a note
// kept without it (one of before) still reprints from its rows.
#include "importe.h"
#include "testmain.h"

#include "queryrows.h"
#include "recibo_paginas.h"
#include "revisionreporte.h"
#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/recibo.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmlocal.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

namespace {

const QString kRegistrada
    = QStringLiteral("La información ha sido registrada correctamente, presione cualquier tecla para continuar.");
const QString kFallida
    = QStringLiteral("Ocurrió un error al tratar de registrar la información. Verifique Recibos Incompletos.");
const QString kPregunta = QStringLiteral("¿El paciente dará anticipo?");

Currency m(const QString& texto) { return kadmo::test::importe(texto); }

QStringList filas(const QString& sql) { return filasClinica(sql); }

QString texto(const RecordingSink::Job& job, const QString& name)
{
    const kadmo::ReportPageItem* i = job.document.pages.first().find(name);
    return i ? i->text : QStringLiteral("<no impreso>");
}

// The lines a copy prints: "quantity|description|total".
QStringList detalle(const RecordingSink::Job& job)
{
    const kadmo::ReportPage& p = job.document.pages.first();
    QStringList out;
    const auto cant = p.findAll(QStringLiteral("CANT"));
    const auto desc = p.findAll(QStringLiteral("DESCRIPCION"));
    const auto total = p.findAll(QStringLiteral("TOTAL"));
    for (int k = 0; k < desc.size(); ++k)
        out << cant.value(k)->text + QLatin1Char('|') + desc.at(k)->text + QLatin1Char('|') + total.value(k)->text;
    return out;
}

// One line of the work table, from the price list, as the line editor leaves it.
void linea(TFRM401& w, int codigo, int cantidad)
{
    const QStringList precio
        = filas(QStringLiteral("select tipo_prod, cve_prod, trim(descr), menudeo, trim(nomenclatura) "
                               "from listaprecios where codigo = %1")
                    .arg(codigo));
    QCOMPARE(precio.size(), 1);
    const QStringList x = precio.first().split(QLatin1Char('|'));
    t401::linea(w, x.value(0).toInt(), codigo, x.value(1).toInt(), x.value(2), cantidad, x.value(3).toDouble(),
                x.value(4));
}

// How the cashier pays in the payment-form dialog. Empty amounts are not typed.
struct Pago {
    QString anticipo; // typed and taken with Enter after answering Yes to the question
    QString tarjeta;  // a debit card
    QString dolares;
    QString pesos;
    QString cheque; // "Cheque M.N", with its bank, account and number
    QString banco = QStringLiteral("BANCO DEL NORTE");
};

kadmo::Modal::Handler pagar(const Pago& p)
{
    return [p](QDialog* d) {
        auto* f = qobject_cast<TFRM401_3*>(d);
        if (!f)
            return int(QDialog::Rejected);
        f->FormActivate();
        if (!p.anticipo.isEmpty()) {
            f->CEdit0->setValue(m(p.anticipo));
            f->CEdit0KeyEnter();
        }
        if (!p.cheque.isEmpty()) {
            f->RadioGroup1->setItemIndex(1);
            f->RadioGroup1Click();
            f->Edit1->setText(p.banco);
            f->Edit2->setText(QStringLiteral("0012345678"));
            f->Edit3->setText(QStringLiteral("000123"));
            f->CEdit5->setValue(m(p.cheque));
            f->CEdit5KeyEnter();
        }
        if (!p.tarjeta.isEmpty()) {
            f->RadioGroup2->setItemIndex(0);
            f->RadioGroup2Click();
            f->CEdit2->setValue(m(p.tarjeta));
            f->CEdit2KeyEnter();
        }
        if (!p.dolares.isEmpty()) {
            f->CEdit3->setValue(m(p.dolares));
            f->CEdit3KeyEnter();
        }
        if (!p.pesos.isEmpty()) {
            f->CEdit4->setValue(m(p.pesos));
            f->CEdit4KeyEnter();
        }
        f->BitBtn1Click();
        return f->result();
    };
}

// A note written in the payment window: service and area, the payer by file or by names,
// lines "code*quantity".
void escribirNota(TFRM401& w, const QString& servicio, int tipoProd, const QString& expediente,
                  const QStringList& lineas)
{
    prepararServicio(w, servicio, tipoProd);
    if (!expediente.isEmpty()) {
        w.Edit2->setText(expediente);
        w.Edit2KeyEnter();
    } else {
        w.Edit3->setText(QStringLiteral("SALAS"));
        w.Edit4->setText(QStringLiteral("RUIZ"));
        w.Edit5->setText(QStringLiteral("OLGA"));
        w.Edit5KeyEnter();
    }
    for (const QString& l : lineas) {
        const QStringList x = l.split(QLatin1Char('*'));
        linea(w, x.value(0).toInt(), x.value(1, QStringLiteral("1")).toInt());
    }
}

using kadmo::prueba::textoLargo;

// The longest description of the price list, one for each key.
QString concepto(int clave)
{
    return textoLargo(QStringLiteral("REHABILITACION PROTESICA CON CORONA METAL PORCELANA %1").arg(clave), 150);
}

} // namespace

class TestReciboDuplicado : public QObject {
    Q_OBJECT

    Mostrador mostrador;
    RecordingSink& impresora = mostrador.impresora;
    RecordingSink& vista = mostrador.vista;

    // Registers the note the window holds, paid as `pago` says, answering the questions
    // (the file's confirmation, the advance) with `respuestas`; the original's first copy.
    std::optional<RecordingSink::Job> registrar(TFRM401& w, const Pago& pago, Messages::Script& mensajes)
    {
        impresora.clear();
        {
            kadmo::Modal::Script dialogo(pagar(pago));
            w.BitBtn1Click();
            if (dialogo.count() != 1)
                return std::nullopt;
        }
        if (mensajes.texts().isEmpty() || !mensajes.texts().last().startsWith(kRegistrada)
            || impresora.jobs().isEmpty())
            return std::nullopt;
        return impresora.jobs().first();
    }

    // "Consultar", the note, "&Imprimir Recibo": the duplicate's first copy.
    std::optional<RecordingSink::Job> reimprimir(TFRM401& w, int nota)
    {
        vista.clear();
        w.RadioGroup1->setItemIndex(1);
        w.RadioGroup1Click();
        w.Edit1->setText(QString::number(nota));
        caja::mostrarNota(w, nota);
        if (!caja::notaMostrada(w))
            return std::nullopt;
        w.BitBtn1Click();
        if (vista.jobs().isEmpty())
            return std::nullopt;
        return vista.jobs().first();
    }

private slots:
    void initTestCase()
    {
        mostrador.abrir();
        mostrador.inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), QStringLiteral("1"));
        mostrador.inst->setSetting(QStringLiteral("SQL"), QStringLiteral("cliente"), QStringLiteral("Firebird"));
        mostrador.inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("N"));
        mostrador.inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("saltar_adm"), QStringLiteral("N"));
        mostrador.inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("duplicado"), QStringLiteral("1"));
        mostrador.inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("des_duplicado"), QStringLiteral("N"));
        Paciente p;
        p.folio = 100, p.expediente = QStringLiteral("00007/25"), p.paterno = QStringLiteral("GARCIA"),
        p.materno = QStringLiteral("LOPEZ"), p.nombre = QStringLiteral("ANA");
        paciente(p);
        // A patient of the students' class, through a current employee: 20 % off the
        // adults' clinic and, here, 25 % off specialities.
        clinica(QStringLiteral(
            "insert into prestacionxserv (centro, tipo_prod, prestacion, porcent, edad) values ('CA', 5, 4, 25, 0)"));
        p = Paciente();
        p.folio = 104, p.expediente = QStringLiteral("00040/25"), p.prestacion = 4, p.numEmpl = 1001,
        p.empleado = QStringLiteral("GARCIA LOPEZ MARIA"), p.dependencia = QStringLiteral("FACULTAD DE ODONTOLOGIA"),
        p.paterno = QStringLiteral("GARCIA"), p.materno = QStringLiteral("LOPEZ"), p.nombre = QStringLiteral("MARIA");
        paciente(p);
        // The same class of patient with every name as long as its column holds.
        p = Paciente();
        p.folio = 105, p.expediente = QStringLiteral("00041/25"), p.prestacion = 4, p.numEmpl = 1002,
        p.empleado = textoLargo(QStringLiteral("VILLARREAL GONZALEZ MARIA GUADALUPE"), 100),
        p.dependencia = textoLargo(QStringLiteral("FACULTAD DE ODONTOLOGIA, DIVISION DE ESTUDIOS DE POSGRADO"), 100),
        p.paterno = textoLargo(QStringLiteral("VILLARREAL"), 40),
        p.materno = textoLargo(QStringLiteral("GONZALEZ"), 40),
        p.nombre = textoLargo(QStringLiteral("MARIA GUADALUPE DE LOS ANGELES"), 70);
        paciente(p);
        // Concepts of the longest description: two of the general public's, sixteen of the
        // clinic's.
        for (int i = 0; i < 18; ++i) {
            const int tipo = i < 2 ? 6 : 4;
            const int clave = 101 + (i < 2 ? i : i - 2);
            clinica(
                QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, unimed, menudeo, prog,"
                               " fecha_mov, subsubcta, nomenclatura, tipodeiva, porcentajeiva, clasificacioniva,"
                               " vigente, claveprodserv) values (?, ?, ?, ?, 1, 1, '00012', current_date, 1,"
                               " '4-1-1-1-1-1', 1, 0, 1, 'S', 85122000)"),
                {tipo, tipo * 1000 + clave, clave, concepto(clave)});
        }
        mostrador.conDialogoDePago();
    }
    void cleanupTestCase() { mostrador.cerrar(); }
    void init() { mostrador.antesDeCada(); }
    void cleanup() { caja::setSalidaRecibos({}); }

    void duplicadoIgualAlOriginal_data()
    {
        QTest::addColumn<QString>("servicio");
        QTest::addColumn<int>("tipoProd");
        QTest::addColumn<QString>("expediente"); // empty: the payer by names
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QList<bool>>("respuestas");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QString>("tarjeta");
        QTest::addColumn<QString>("dolares");
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("cheque");
        // What the original shows, to be sure the row is the case it names: "LABEL=text".
        QTest::addColumn<QStringList>("original");

        const QList<bool> expediente{true};
        QTest::newRow("público en general, pesos con cambio")
            << "PG" << 6 << QString() << QStringList{"6001*2"} << QList<bool>{} << ""
            << ""
            << ""
            << "100"
            << "" << QStringList{"QRL27a=$100.00", "QRL28a=$100.00", "QRL32a=$30.00", "QRL21=TOTAL", "QRL21a=$70.00"};
        // The registration stores the pesos as they came (not above the change) and the
        // rows cannot tell them from pesos the change was taken out of.
        QTest::newRow("dólares y pesos que no pasan del cambio")
            << "PG" << 6 << QString() << QStringList{"6001*1"} << QList<bool>{} << ""
            << ""
            << "10"
            << "20"
            << "" << QStringList{"QRL27a=$195.00", "QRL28a=$20.00", "QRL29a=$10.00", "QRL32a=$160.00"};
        QTest::newRow("dólares y pesos que pasan del cambio")
            << "PG" << 6 << QString() << QStringList{"6001*1"} << QList<bool>{} << ""
            << ""
            << "1"
            << "50"
            << "" << QStringList{"QRL27a=$67.50", "QRL28a=$50.00", "QRL32a=$32.50"};
        QTest::newRow("cheque") << "PG" << 6 << QString() << QStringList{"6001*3"} << QList<bool>{} << ""
                                << ""
                                << ""
                                << ""
                                << "105"
                                << QStringList{"QRL31a=$105.00", "QRL34=BANCO:  BANCO DEL NORTE",
                                               "QRL36=CHEQUE: 000123"};
        QTest::newRow("clínica con expediente, tarjeta")
            << "AP" << 4 << "7/25" << QStringList{"4001*1", "4003*2"} << expediente << ""
            << "800"
            << ""
            << ""
            << "" << QStringList{"QRL16=EXPEDIENTE: 00007/25", "QRL30a=$800.00", "QRL11=LUGAR DE ATENCION"};
        QTest::newRow("clínica con prestación")
            << "AP" << 4 << "40/25" << QStringList{"4002*1"} << expediente << ""
            << ""
            << ""
            << "200"
            << "" << QStringList{"QRL19=PRESTACIÓN 20%", "QRL19a=$50.00", "QRL21a=$200.00"};
        QTest::newRow("admisión") << "AD" << 1 << QString() << QStringList{"1001*1"} << QList<bool>{} << ""
                                  << ""
                                  << ""
                                  << "200"
                                  << "" << QStringList{"QRL16=NOMBRE: ", "QRL9A=ADMISION"};
        // An area with advances paid in full: no advance taken.
        QTest::newRow("área con anticipos, pagada completa")
            << "ES" << 5 << "7/25" << QStringList{"5001*1"} << QList<bool>{true, false} << ""
            << ""
            << ""
            << "1500"
            << "" << QStringList{"QRL19=ANTICIPO", "QRL19a=$1,500.00"};
        QTest::newRow("anticipo sobre dos conceptos")
            << "ES" << 5 << "7/25" << QStringList{"5001*1", "5002*1"} << QList<bool>{true, true} << "500"
            << ""
            << ""
            << "500"
            << "" << QStringList{"QRL19=ANTICIPO", "QRL19a=$500.00", "QRL20a=$4,500.00"};
        QTest::newRow("anticipo con prestación")
            << "ES" << 5 << "40/25" << QStringList{"5001*1", "5002*1"} << QList<bool>{true, true} << "1000"
            << ""
            << ""
            << "750"
            << ""
            << QStringList{"QRL19=PRESTACIÓN 25%", "QRL19a=$250.00", "QRL24a=$750.00",
                           "QRLetras1=***  SETECIENTOS CINCUENTA PESOS  M.N. ***"};
        QTest::newRow("área con anticipos y prestación, sin anticipo")
            << "ES" << 5 << "40/25" << QStringList{"5001*1"} << QList<bool>{true, false} << ""
            << ""
            << ""
            << "1125"
            << "" << QStringList{"QRL19=PRESTACIÓN 25%", "QRL22a=$1,125.00"};
    }
    void duplicadoIgualAlOriginal()
    {
        QFETCH(QString, servicio);
        QFETCH(int, tipoProd);
        QFETCH(QString, expediente);
        QFETCH(QStringList, lineas);
        QFETCH(QList<bool>, respuestas);
        QFETCH(QString, anticipo);
        QFETCH(QString, tarjeta);
        QFETCH(QString, dolares);
        QFETCH(QString, pesos);
        QFETCH(QString, cheque);
        QFETCH(QStringList, original);

        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        for (bool r : respuestas)
            mensajes.answer(r);
        escribirNota(*w, servicio, tipoProd, expediente, lineas);
        const std::optional<RecordingSink::Job> antes
            = registrar(*w, {anticipo, tarjeta, dolares, pesos, cheque}, mensajes);
        QVERIFY2(antes, qPrintable(mensajes.texts().join(QStringLiteral(" / "))));
        QCOMPARE(mensajes.remaining(), 0);
        QCOMPARE(mensajes.unanswered(), 0);
        for (const QString& e : original) {
            const QString label = e.section(QLatin1Char('='), 0, 0);
            QCOMPARE(label + QLatin1Char('=') + texto(*antes, label), e);
        }
        QCOMPARE(
            filas(QStringLiteral("select count(*) from reciboimpreso where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("1")});

        const std::optional<RecordingSink::Job> despues = reimprimir(*w, nota);
        QVERIFY(despues);
        QCOMPARE(texto(*antes, QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO"));
        QCOMPARE(texto(*despues, QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        QCOMPARE(detalle(*despues), detalle(*antes));
        const QStringList a = recibos::pagina(*antes), d = recibos::comoOriginal(*despues);
        QCOMPARE(d.size(), a.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(d.at(i), a.at(i));
        QVERIFY(w->registrando());
    }

    // Every text of the receipt as long as its column holds and the biggest amounts: the
    // payer's names, the concept and its additional description, the employee block, a
    // long bank, dollars at the day's rate, lines enough to go on to a second page. The
    // original and its duplicate print no text over another, cut no figure, and keep the
    // payer, the concepts and the employee block whole.
    void reciboEnSuDatoMasLargo_data()
    {
        QTest::addColumn<QString>("servicio");
        QTest::addColumn<int>("tipoProd");
        QTest::addColumn<QString>("expediente"); // empty: the payer by the longest names
        QTest::addColumn<int>("lineas");
        QTest::addColumn<int>("cantidad");
        QTest::addColumn<double>("precio");
        QTest::addColumn<QString>("dolares");
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("cheque");
        QTest::addColumn<int>("paginas");
        QTest::newRow("nombres más largos, la mayor cantidad y millones en pesos")
            << "PG" << 6 << QString() << 1 << 32767 << 305.15 << ""
            << "10000000"
            << "" << 2;
        QTest::newRow("cheque de un banco largo") << "PG" << 6 << QString() << 2 << 1 << 999999.99 << ""
                                                  << ""
                                                  << "1999999.98" << 2;
        // Tens of millions: the amount in words takes a fourth line.
        QTest::newRow("dólares al tipo del día, decenas de millones")
            << "PG" << 6 << QString() << 1 << 1 << 77777777.77 << "10000"
            << "77777777"
            << "" << 2;
        QTest::newRow("empleado con expediente, líneas que pasan a otra hoja")
            << "AP" << 4 << "41/25" << 16 << 99 << 9999.99 << ""
            << "13000000"
            << "" << 9;
    }
    void reciboEnSuDatoMasLargo()
    {
        QFETCH(QString, servicio);
        QFETCH(int, tipoProd);
        QFETCH(QString, expediente);
        QFETCH(int, lineas);
        QFETCH(int, cantidad);
        QFETCH(double, precio);
        QFETCH(QString, dolares);
        QFETCH(QString, pesos);
        QFETCH(QString, cheque);
        QFETCH(int, paginas);

        // The institution's own lines at the longest a university gives them; as they were
        // for the cases after this one.
        const QString c = QStringLiteral("Cliente");
        struct Ajustes {
            kadmo::test::TestInstallation* inst;
            QMap<QString, QString> antes;
            ~Ajustes()
            {
                for (auto it = antes.cbegin(); it != antes.cend(); ++it)
                    inst->setSetting(QStringLiteral("Cliente"), it.key(), it.value());
            }
        } ajustes{mostrador.inst.get(), {}};
        const kadmo::IniFile archivo(kadmo::Paths::settingsFile());
        for (const char* k : {"nombre", "facultad", "direccion", "tel"})
            ajustes.antes.insert(QLatin1String(k), archivo.readString(c, QLatin1String(k)));
        mostrador.inst->setSetting(c, QStringLiteral("nombre"),
                                   QStringLiteral("Universidad Autónoma del Noreste de México, Campus Ciudad "
                                                  "Universitaria"));
        mostrador.inst->setSetting(c, QStringLiteral("facultad"),
                                   QStringLiteral("Facultad de Odontología, División de Estudios de Posgrado e "
                                                  "Investigación"));
        mostrador.inst->setSetting(c, QStringLiteral("direccion"),
                                   QStringLiteral("Av. Dr. Eduardo Aguirre Pequeño y Silao s/n, Col. Mitras Centro, "
                                                  "Monterrey, Nuevo León, C.P. 64460, México"));
        mostrador.inst->setSetting(c, QStringLiteral("tel"), QStringLiteral("81 8329 4000 ext. 3100, 3101 y 3102"));
        caja::login().NombreCorto = textoLargo(QStringLiteral("CAJERA"), 30);
        caja::login().Centro = textoLargo(QStringLiteral("CLINICA DE ODONTOLOGIA INTEGRAL DEL ADULTO"), 80);
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        prepararServicio(*w, servicio, tipoProd);
        if (!expediente.isEmpty()) {
            mensajes.answer(true);
            w->Edit2->setText(expediente);
            w->Edit2KeyEnter();
        } else {
            w->Edit3->setText(textoLargo(QStringLiteral("HERNANDEZ"), 40));
            w->Edit4->setText(textoLargo(QStringLiteral("VILLARREAL"), 40));
            w->Edit5->setText(textoLargo(QStringLiteral("MARIA DE LOS ANGELES GUADALUPE"), 70));
            w->Edit5KeyEnter();
        }
        kadmo::Dataset* t = DMLocal->FBDetalleVtas;
        for (int i = 0; i < lineas; ++i) {
            t401::linea(*w, tipoProd, tipoProd * 1000 + 101 + i, 101 + i, concepto(101 + i), cantidad, precio);
            t->edit();
            t->fieldByName(QStringLiteral("DESC_ADIC"))
                .setValue(textoLargo(QStringLiteral("INCLUYE PROVISIONAL, AJUSTE OCLUSAL Y REVISION"), 255));
            t->post();
        }
        Pago pago{{}, {}, dolares, pesos, cheque};
        pago.banco = textoLargo(QStringLiteral("BANCO INTERNACIONAL DEL NORESTE"), 40);
        const std::optional<RecordingSink::Job> antes = registrar(*w, pago, mensajes);
        QVERIFY2(antes, qPrintable(mensajes.texts().join(QStringLiteral(" / "))));
        const std::optional<RecordingSink::Job> despues = reimprimir(*w, nota);
        QVERIFY(despues);

        const QString pdf = qEnvironmentVariable("KADMO_PDF_RECIBO");
        if (!pdf.isEmpty()) {
            QDir().mkpath(pdf);
            kadmo::PdfSink(QDir(pdf).filePath(QStringLiteral("recibo_%1.pdf").arg(QTest::currentDataTag())))
                .output(antes->document);
        }
        for (const RecordingSink::Job* copia : {&*antes, &*despues}) {
            QCOMPARE(copia->document.pages.size(), paginas);
            const QStringList defectos = kadmo::prueba::defectosDeImpresion(copia->document);
            QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
            QStringList enteros;
            for (const QString& r : kadmo::prueba::textosRecortados(copia->document))
                for (const char* n : {"QRL1", "QRL2", "QRL4", "QRL5", "QRL8a", "QRL17", "DESCRIPCION", "DESC_ADIC",
                                      "QRMemo1", "QRL34", "QRLetras1"})
                    if (r.contains(QStringLiteral(": %1 «").arg(QLatin1String(n))))
                        enteros << r;
            QVERIFY2(enteros.isEmpty(), qPrintable(enteros.join(QLatin1Char('\n'))));
        }
        QCOMPARE(recibos::comoOriginal(*despues), recibos::pagina(*antes));
        QCOMPARE(mensajes.unanswered(), 0);
    }

    // A second reprint, with the policy the note got meanwhile: the same duplicate, the
    // policy line as the reprint shows it.
    void polizaDeLaReimpresion()
    {
        mostrador.inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), QStringLiteral("S"));
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        escribirNota(*w, QStringLiteral("PG"), 6, QString(), {QStringLiteral("6001*1")});
        const std::optional<RecordingSink::Job> antes = registrar(*w, {{}, {}, {}, QStringLiteral("35"), {}}, mensajes);
        QVERIFY(antes);
        QCOMPARE(texto(*antes, QStringLiteral("QRL13")), QString());
        const std::optional<RecordingSink::Job> primera = reimprimir(*w, nota);
        QVERIFY(primera);
        QCOMPARE(texto(*primera, QStringLiteral("QRL13")), QString());
        clinica(QStringLiteral("update registrovtas set campusid = 1, sistemaid = 2, polizaid = 7 where num_caja = 1 "
                               "and nota_vta = ?"),
                {nota});
        const std::optional<RecordingSink::Job> segunda = reimprimir(*w, nota);
        QVERIFY(segunda);
        QCOMPARE(texto(*segunda, QStringLiteral("QRL13")), QStringLiteral("POLIZA NO. 1-2-7"));
        QCOMPARE(texto(*segunda, QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        QCOMPARE(detalle(*segunda), detalle(*antes));
        mostrador.inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), QStringLiteral("N"));
    }

    // A note without its kept receipt (registered before receipts were kept), or with one
    // that cannot be read, reprints from its rows as it always did.
    void notaSinReciboGuardado_data()
    {
        QTest::addColumn<bool>("ilegible");
        QTest::newRow("sin recibo guardado") << false;
        QTest::newRow("recibo guardado ilegible") << true;
    }
    void notaSinReciboGuardado()
    {
        QFETCH(bool, ilegible);
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        escribirNota(*w, QStringLiteral("PG"), 6, QString(), {QStringLiteral("6001*1")});
        const std::optional<RecordingSink::Job> antes
            = registrar(*w, {{}, {}, QStringLiteral("10"), QStringLiteral("20"), {}}, mensajes);
        QVERIFY(antes);
        if (ilegible)
            clinica(QStringLiteral("update reciboimpreso set contenido = 'no es un recibo' where num_caja = 1 and "
                                   "nota_vta = ?"),
                    {nota});
        else
            clinica(QStringLiteral("delete from reciboimpreso where num_caja = 1 and nota_vta = ?"), {nota});
        const std::optional<RecordingSink::Job> despues = reimprimir(*w, nota);
        QVERIFY(despues);
        QCOMPARE(texto(*despues, QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        QCOMPARE(texto(*despues, QStringLiteral("QRL12")), QStringLiteral("RECIBO NO. 1-%1").arg(nota));
        QCOMPARE(detalle(*despues), detalle(*antes));
        // Rebuilt from the rows, the pesos are those the cashier took (20, which did not cover
        // the change of 160: the row keeps them whole), as the receipt first printed them.
        QCOMPARE(texto(*antes, QStringLiteral("QRL28a")), QStringLiteral("$20.00"));
        QCOMPARE(texto(*despues, QStringLiteral("QRL28a")), QStringLiteral("$20.00"));
        QCOMPARE(mensajes.unanswered(), 0);
    }

    // The receipt is part of the note: when it cannot be kept, the note is not registered,
    // nothing of it stays and nothing is printed; the window offers the same number again.
    void sinGuardarElReciboNoHayNota()
    {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        // A row already there for this number makes the note's own row fail.
        clinica(QStringLiteral("insert into reciboimpreso (num_caja, nota_vta, contenido) values (1, ?, 'x')"), {nota});
        Messages::Script mensajes;
        escribirNota(*w, QStringLiteral("PG"), 6, QString(), {QStringLiteral("6001*1")});
        {
            kadmo::Modal::Script dialogo(pagar({{}, {}, {}, QStringLiteral("35"), {}}));
            w->BitBtn1Click();
            QCOMPARE(dialogo.count(), 1);
        }
        QCOMPARE(mensajes.last().text, kFallida);
        QVERIFY(!mensajes.last().details.isEmpty());
        for (const char* tabla : {"registrovtas", "formapago", "detallevtas", "metodopago"})
            QCOMPARE(filas(QStringLiteral("select count(*) from %1 where num_caja = 1 and nota_vta = %2")
                               .arg(QLatin1String(tabla))
                               .arg(nota)),
                     QStringList{QStringLiteral("0")});
        QCOMPARE(filas(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")),
                 QStringList{QString::number(nota)});
        QVERIFY(impresora.jobs().isEmpty());
        QCOMPARE(w->Nota, nota);
        clinica(QStringLiteral("delete from reciboimpreso where num_caja = 1 and nota_vta = ?"), {nota});
    }

    // A clinic database made before receipts were kept: the note registers as before and
    // its duplicate is rebuilt from its rows. (Last: it takes the table away.)
    void baseSinRecibosGuardados()
    {
        clinica(QStringLiteral("drop table reciboimpreso"));
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        escribirNota(*w, QStringLiteral("PG"), 6, QString(), {QStringLiteral("6001*2")});
        const std::optional<RecordingSink::Job> antes = registrar(*w, {{}, {}, {}, QStringLiteral("70"), {}}, mensajes);
        QVERIFY2(antes, qPrintable(mensajes.texts().join(QStringLiteral(" / "))));
        QCOMPARE(
            filas(QStringLiteral("select count(*) from registrovtas where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("1")});
        const std::optional<RecordingSink::Job> despues = reimprimir(*w, nota);
        QVERIFY(despues);
        QCOMPARE(texto(*despues, QStringLiteral("QRL6")), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        QCOMPARE(detalle(*despues), detalle(*antes));
        QCOMPARE(texto(*despues, QStringLiteral("QRL27a")), texto(*antes, QStringLiteral("QRL27a")));
    }
};

KADMO_TEST_MAIN(TestReciboDuplicado)
#include "test_recibo_duplicado.moc"
