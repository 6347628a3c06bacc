// The workstation the hard tests start as a child process: it opens an installation's data
// modules as start-up does, logs the demo cashier in on box 1 and registers notes of the
// file service (tests/support/notaservicio.h), cancels notes through the cancellation
// window or imports a previous-system file through the patient look-up, telling its
// parent in lines:
//   LISTO [<protocolo>]        the modules are open; "TCPv4" when through a server
//   REGISTRADO <nota> <importe> a note registered, with its amount
//   FALLIDO <nota> <mensaje>   a note refused or rolled back, with the cashier's message
//   INCIERTO <nota> <mensaje>  the commit lost its answer and its outcome could not be learnt
//   OPERACION <id> <nota>      before each of the three above: the id its attempt wrote with
//                              its rows (the note's number is the window's when it failed)
//   REPARADO <mensajes>        the incomplete-receipts repair of box 1 ran, with what it said
//   PASO imprimir <nota>       the note is committed and its receipt would print now
//   CANCELADA <nota>           a note cancelled
//   NOCANCELADA <nota> <mensaje>
//   IMPORTADO <expediente>     the old file imported as a new file
//   NOIMPORTADO <mensaje>
//   PASO final                 the cancellation or import has told the user its outcome
//   FASE preparar|confirmar <escrituras>  with KADMO_ESCRITURA_ARCHIVOS: a commit's phase
//                              begins, with the page writes of this process so far
//   HORA preparar|confirmar <s.us>  the same moment on the machine's clock
//   ESCRITURAS <escrituras>    before FIN, the page writes of this process in all
//   FIN <hechas> <fallidas>
//
//   kadmo-hijo-registro <root> registrar <cuantas> [--esperar] [--pausa-al-imprimir]
//                       [--pausa-entre-fases] [--cantidad <n>] [--hasta <archivo>] [--caja <n>]
//                       [--con-recibo]
//   kadmo-hijo-registro <root> cancelar <desde> <cuantas> [--esperar] [--pausa-al-final]
//   kadmo-hijo-registro <root> importar <paterno> <materno> <nombre> [--pausa-al-final]
//   kadmo-hijo-registro <root> reparar x
// --esperar reads the box's number, then waits for a line on its standard input before
// registering (two children started together hold the same number, as two cashiers whose
// windows were reset at the same moment); --pausa-al-imprimir stops in the receipt step
// until killed; --pausa-entre-fases stops between the two phases of the note's commit (both
// databases prepared) until killed; --cantidad takes each line that many times, so each
// workstation's notes can be told apart by their amount; --hasta goes on registering
// (up to <cuantas>) until that file exists, and then two notes more; --caja registers on that
// box instead of box 1 (its row must exist); --con-recibo fills each note's receipt and keeps
// it with the note, as the payment window does (its copies are not printed). Each note starts from the box's
// number as the payment window reads it at its reset; a refused note is tried again, as the
// cashier would after the window's reset. "cancelar" cancels the notes from <desde> on, one after the
// other, each through the cancellation window (chosen, confirmed, given a reason); a note
// not registered yet is waited for, so it can follow another workstation registering.
// --pausa-al-final stops after the outcome until killed.
#include "datamodulesfixture.h"
#include "matar_escritura.h"
#include "notaservicio.h"

#include "client/caja/cancelacion.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/registropago.h"
#include "client/caja/reparacion.h"
#include "client/caja/tfrm402.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrm404_1.h"
#include "client/caja/tfrmpaciente.h"
#include "platform/data/distributedtransaction.h"
#include "platform/data/motorembebido.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <time.h>

namespace {

void linea(const QString& texto)
{
    std::printf("%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

QString enUnaLinea(QStringList textos)
{
    return textos.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString g_raiz;

// The machine's clock as strace -ttt shows it (seconds and microseconds): through a server the
// writes are the server's, and a phase is told in its log by the moment it began.
QString horaDelReloj()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return QStringLiteral("%1.%2").arg(qint64(t.tv_sec)).arg(qint64(t.tv_nsec / 1000), 6, 10, QLatin1Char('0'));
}

// The end of a run, with the page writes it made when they were counted.
void fin(int hechas, int fallidas)
{
    if (!qEnvironmentVariableIsEmpty("KADMO_ESCRITURA_ARCHIVOS"))
        linea(QStringLiteral("ESCRITURAS ") + kadmo::test::escriturasContadas());
    linea(QStringLiteral("FIN %1 %2").arg(hechas).arg(fallidas));
}

// Tells the test the step it stands in and stays there: killed here by the test, or let go
// on when the test writes the file "continuar" in the installation's root; the bound only
// keeps a forgotten child from staying.
void enPausa(const QString& paso)
{
    linea(paso);
    const QString seguir = g_raiz + QStringLiteral("/continuar");
    for (int i = 0; i < 3000 && !QFile::exists(seguir); ++i)
        QThread::msleep(100);
    QFile::remove(seguir);
}

void pausaFinal(bool pausa)
{
    if (pausa)
        enPausa(QStringLiteral("PASO final"));
}

// Each note through the cancellation window, as the cashier does it.
int cancelar(int desde, int cuantas, bool pausa)
{
    FRM404_1 = new TFRM404_1();
    int hechas = 0;
    int fallidas = 0;
    for (int nota = desde; nota < desde + cuantas; ++nota) {
        // Another workstation may not have registered it yet.
        QElapsedTimer espera;
        espera.start();
        bool hay = false;
        while (!(hay = caja::leerNotaRegistrada(1, nota).existe) && espera.elapsed() < 60000)
            QThread::msleep(20);
        if (!hay) {
            ++fallidas;
            linea(QStringLiteral("NOCANCELADA %1 no se registró").arg(nota));
            continue;
        }
        TFRM404 w;
        caja::conectar(w);
        kadmo::Messages::Script mensajes{true};
        kadmo::Modal::Script razon([](QDialog* d) {
            auto* o = static_cast<TFRM404_1*>(d);
            o->Memo1->setPlainText(QStringLiteral("ERROR EN EL COBRO"));
            if (o->BitBtn1->isEnabled())
                o->BitBtn1->click();
            else
                o->BitBtn2->click();
            return o->result();
        });
        caja::mostrarNotaCancelacion(w, nota);
        const std::optional<caja::ResultadoCancelacion> r = caja::cancelarRecibo(w);
        if (r && r->cancelada()) {
            ++hechas;
            linea(QStringLiteral("CANCELADA %1").arg(nota));
        } else {
            ++fallidas;
            linea(QStringLiteral("NOCANCELADA %1 %2").arg(nota).arg(enUnaLinea(mensajes.texts())));
        }
        pausaFinal(pausa);
    }
    fin(hechas, fallidas);
    return 0;
}

// The old file found by its patient's name in the look-up and imported with "Importar":
// confirmed, the patient type's first class taken.
int importar(const QString& paterno, const QString& materno, const QString& nombre, bool pausa)
{
    FRMPaciente = new TFRMPaciente();
    caja::login().GuardarExp = QString();
    kadmo::Messages::Script mensajes{true};
    kadmo::Modal::Script tipo([](QDialog* d) {
        auto* p = static_cast<TFRMPaciente*>(d);
        p->FormShow();
        p->BitBtn1Click();
        return int(QDialog::Accepted);
    });
    TFRM402 w;
    w.Edit1->setText(paterno);
    w.Edit2->setText(materno);
    w.Edit3->setText(nombre);
    w.BitBtn1Click();
    w.BitBtn7Click();
    const bool hecho = mensajes.texts().contains(QStringLiteral("Expediente generado con exito."));
    if (hecho)
        linea(QStringLiteral("IMPORTADO ") + QString(caja::login().GuardarExp));
    else
        linea(QStringLiteral("NOIMPORTADO ") + enUnaLinea(mensajes.texts()));
    pausaFinal(pausa);
    linea(QStringLiteral("FIN %1 %2").arg(hecho ? 1 : 0).arg(hecho ? 0 : 1));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString modo = args.value(2);
    if (args.size() < 4
        || (modo != QLatin1String("registrar") && modo != QLatin1String("cancelar") && modo != QLatin1String("importar")
            && modo != QLatin1String("reparar"))
        || (modo == QLatin1String("cancelar") && args.size() < 5)
        || (modo == QLatin1String("importar") && args.size() < 6)) {
        std::fprintf(stderr,
                     "uso: kadmo-hijo-registro <root> registrar <cuantas> [--esperar] [--pausa-al-imprimir]\n"
                     "     kadmo-hijo-registro <root> cancelar <desde> <cuantas> [--esperar] [--pausa-al-final]\n"
                     "     kadmo-hijo-registro <root> importar <paterno> <materno> <nombre> [--pausa-al-final]\n"
                     "     kadmo-hijo-registro <root> reparar x\n");
        return 2;
    }
    kadmo::Paths::setRoot(args.at(1));
    g_raiz = args.at(1);
    // As the programs' main() do, once the root is known.
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(problema));
    const int cuantas = args.at(3).toInt();
    const bool esperar = args.contains(QStringLiteral("--esperar"));
    const bool pausa = args.contains(QStringLiteral("--pausa-al-imprimir"));
    const bool pausaFinal = args.contains(QStringLiteral("--pausa-al-final"));
    const bool pausaEntreFases = args.contains(QStringLiteral("--pausa-entre-fases"));
    const int posCantidad = int(args.indexOf(QStringLiteral("--cantidad")));
    const int cantidad = posCantidad > 0 ? std::max(1, args.value(posCantidad + 1).toInt()) : 1;
    const int posHasta = int(args.indexOf(QStringLiteral("--hasta")));
    const QString hasta = posHasta > 0 ? args.value(posHasta + 1) : QString();

    kadmo::Messages::Script mensajes{true};
    kadmo::test::Modulos m;
    m.publicar();
    kadmo::test::iniciarCajero();
    // As the client starts: what a killed workstation left in limbo is resolved.
    caja::instalarResolucionDeLimbo();
    if (const int posCaja = int(args.indexOf(QStringLiteral("--caja"))); posCaja > 0)
        caja::login().Caja = qint16(args.value(posCaja + 1).toInt());
    if (mensajes.count() > 0) {
        linea(QStringLiteral("ERROR ") + mensajes.texts().join(QLatin1Char(' ')));
        return 1;
    }
    const int antesDeIniciar = mensajes.count();
    caja::resolverAlIniciar();
    if (mensajes.count() > antesDeIniciar)
        linea(QStringLiteral("INICIO ") + enUnaLinea(mensajes.texts().mid(antesDeIniciar)));
    int siguiente = esperar && modo == QLatin1String("registrar") ? kadmo::test::siguienteNota() : 0;
    // How this workstation reaches the clinic database: "TCPv4" through a server, empty
    // when embedded.
    QString protocolo;
    {
        QSqlQuery q(DMConexion->FBOdonto->database());
        if (q.exec(QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database"))
            && q.next())
            protocolo = q.value(0).toString().trimmed();
    }
    linea((QStringLiteral("LISTO ") + protocolo).trimmed());
    if (esperar) {
        std::string ya;
        std::getline(std::cin, ya);
    }
    // The writes of the operation itself are counted (and one of them may kill it) from here.
    const bool contarEscrituras = !qEnvironmentVariableIsEmpty("KADMO_ESCRITURA_ARCHIVOS");
    if (contarEscrituras) {
        kadmo::DistributedTransaction::setBeforePrepare([](const kadmo::DistributedTransaction&) {
            linea(QStringLiteral("FASE preparar ") + kadmo::test::escriturasContadas());
            linea(QStringLiteral("HORA preparar ") + horaDelReloj());
        });
        kadmo::DistributedTransaction::setBetweenPhases([](const kadmo::DistributedTransaction&) {
            linea(QStringLiteral("FASE confirmar ") + kadmo::test::escriturasContadas());
            linea(QStringLiteral("HORA confirmar ") + horaDelReloj());
        });
        kadmo::test::armarEscrituras();
    }
    if (pausaEntreFases)
        kadmo::DistributedTransaction::setBetweenPhases(
            [](const kadmo::DistributedTransaction&) { enPausa(QStringLiteral("PASO entre fases")); });
    if (modo == QLatin1String("cancelar"))
        return cancelar(args.at(3).toInt(), args.at(4).toInt(), pausaFinal);
    if (modo == QLatin1String("importar"))
        return importar(args.at(3), args.at(4), args.at(5), pausaFinal);
    if (modo == QLatin1String("reparar")) {
        const int antes = mensajes.count();
        // As the window does, the last note is read when it is shown: a failure there is told
        // and the repair still runs.
        int ultima = 0;
        try {
            ultima = caja::ultimaNota(1);
        } catch (const std::exception& e) {
            linea(QStringLiteral("SINLEER %1").arg(QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), ' ')));
        }
        caja::repararRecibos(1, QStringLiteral("LRV"), ultima, true);
        linea(QStringLiteral("REPARADO ") + enUnaLinea(mensajes.texts().mid(antes)));
        return 0;
    }

    caja::AccionesRegistro acciones;
    if (args.contains(QStringLiteral("--con-recibo"))) {
        acciones = caja::accionesConRecibo(
            [](const caja::NotaPago& n) {
                caja::DatosRecibo d;
                d.caja = caja::login().Caja;
                d.nota = n.Nota;
                d.servicio = n.Dirigidoa + QStringLiteral(" - ") + n.TipoServ;
                d.expediente = n.expediente;
                d.paterno = n.paterno;
                d.materno = n.materno;
                d.nombre = n.nombre;
                d.importeTotal = n.subtotal();
                d.formaPago = n.formaPago;
                return d;
            },
            [](const caja::NotaPago& n) {
                QList<QVariantMap> lineas;
                for (const caja::LineaNota& l : n.lineas)
                    lineas.append({{QStringLiteral("CANT"), l.CANT},
                                   {QStringLiteral("DESCRIPCION"), l.DESCRIPCION},
                                   {QStringLiteral("TOTAL"), l.TOTAL.toDouble()},
                                   {QStringLiteral("NOMENCLATURA"), QString()},
                                   {QStringLiteral("DESC_ADIC"), QString()}});
                return lineas;
            });
        acciones.imprimir = [](const caja::NotaPago&) {};
        acciones.actualizarCaja = nullptr;
    }
    if (pausa) {
        acciones.imprimir = [](const caja::NotaPago& n) { enPausa(QStringLiteral("PASO imprimir %1").arg(n.Nota)); };
    }

    int registradas = 0;
    int fallidas = 0;
    int intentos = 0;
    int despues = -1; // the notes registered since the file of --hasta appeared
    while (registradas < cuantas && intentos < cuantas * 20 && despues < 2) {
        ++intentos;
        if (!hasta.isEmpty() && despues < 0 && QFile::exists(hasta))
            despues = 0;
        caja::NotaPago n;
        try {
            n = kadmo::test::notaDeServicio(siguiente > 0 ? siguiente : kadmo::test::siguienteNota());
        } catch (const std::exception& e) {
            // The window could not read the box's number (the connection was cut twice in a
            // row): the cashier tries again.
            linea(QStringLiteral("SINLEER %1").arg(QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), ' ')));
            QThread::msleep(50);
            continue;
        }
        siguiente = 0;
        if (cantidad > 1) {
            for (caja::LineaNota& l : n.lineas) {
                l.CANT *= cantidad;
                l.TOTAL = l.PRECIO * l.CANT;
            }
            ValoresFormaPago& v = n.formaPago;
            v.importeTotal = v.importePagar = v.pesos = v.subtotal = n.importeTotalVentana = n.subtotal();
        }
        const int mostrados = mensajes.count();
        const caja::ResultadoRegistro r = caja::registrarNota(n, acciones);
        if (!r.operacion.isEmpty())
            linea(QStringLiteral("OPERACION %1 %2").arg(r.operacion).arg(r.nota));
        if (r.registrado) {
            ++registradas;
            if (despues >= 0)
                ++despues;
            linea(QStringLiteral("REGISTRADO %1 %2").arg(r.nota).arg(n.subtotal().toString()));
        } else if (r.incierto) {
            linea(QStringLiteral("INCIERTO %1 %2").arg(r.nota).arg(enUnaLinea(mensajes.texts().mid(mostrados))));
        } else {
            ++fallidas;
            linea(QStringLiteral("FALLIDO %1 %2").arg(r.nota).arg(enUnaLinea(mensajes.texts().mid(mostrados))));
        }
    }
    fin(registradas, fallidas);
    return 0;
}
