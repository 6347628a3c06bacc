// Several workstations registering on one cash box, through a Firebird server on loopback (the
// tests' own, tests/support/firebirdserver.h), against one workstation alone on that box, in
// the same run: each workstation is a process of this program (as a cashier's client is),
// registering the file-service note of tests/support/notaservicio.h through the registration
// service for a fixed time, each note from the box's number as the payment window reads it.
// Each round measures the box with one workstation alone, then with 2, 4 and 8 at once (and,
// with --propias, 8 with a box each), and the one alone again; the box's notes per second of
// each case are divided by the mean of the two of the one alone in the same round. At the
// end: per case the median and the least of those ratios over the rounds, the 50th and 99th
// percentile and the longest of one registration over every round; then whether the box's
// notes run on with no number missing or repeated.
//
//   build/<preset>/bin/bench_caja_compartida [--rondas <n>] [--ms <por caso>] [--propias]
//
// Without a Firebird server installed it says so and ends with 0 (nothing measured).
#include "medianas.h"

#include "tests/support/childprocess.h"
#include "tests/support/datamodulesfixture.h"
#include "tests/support/estacionservidor.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/notaservicio.h"
#include "tests/support/sharedembedded.h"

#include "client/caja/registropago.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/data/motorembebido.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using kadmo::test::ChildProcess;

void linea(const QString& texto)
{
    std::printf("%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

// The box's next number as the payment window reads it at its reset.
int numeroDeLaVentana(int caja)
{
    kadmo::Dataset& d = *DMIngresosCaja->DatosCaja1;
    d.close();
    d.paramByName(QStringLiteral("CAJA")).setValue(caja);
    d.open();
    const int n = d.isEmpty() ? 0 : d.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
    d.close();
    return n;
}

// One workstation: told "caja <n> <ms>" it registers notes on box n for that long and answers
// "HECHO <registradas> <fallidas> <ms transcurridos> <ms de cada registro, separados por comas>";
// "fin" ends it.
int estacion(const QString& raiz)
{
    kadmo::Paths::setRoot(raiz);
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(problema));
    kadmo::Messages::Script mensajes{true};
    kadmo::test::Modulos m;
    m.publicar();
    kadmo::test::iniciarCajero();
    linea(QStringLiteral("LISTO"));
    std::string orden;
    while (std::getline(std::cin, orden)) {
        const QStringList partes = QString::fromStdString(orden).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (partes.value(0) != QLatin1String("caja"))
            break;
        const int caja = partes.value(1).toInt();
        const qint64 duracion = partes.value(2).toLongLong();
        caja::login().Caja = qint16(caja);
        int registradas = 0, fallidas = 0;
        QStringList tiempos;
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < duracion) {
            caja::NotaPago n = kadmo::test::notaDeServicio(numeroDeLaVentana(caja));
            QElapsedTimer uno;
            uno.start();
            const caja::ResultadoRegistro r = caja::registrarNota(n);
            const qint64 us = uno.nsecsElapsed() / 1000;
            if (r.registrado) {
                ++registradas;
                tiempos << QString::number(double(us) / 1000.0, 'f', 2);
            } else {
                ++fallidas;
                std::fprintf(stderr, "nota no registrada: %s %s\n", qPrintable(r.mensaje),
                             qPrintable(QString(r.detalle).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
        }
        linea(QStringLiteral("HECHO %1 %2 %3 %4")
                  .arg(registradas)
                  .arg(fallidas)
                  .arg(reloj.elapsed())
                  .arg(tiempos.isEmpty() ? QStringLiteral("-") : tiempos.join(QLatin1Char(','))));
    }
    return 0;
}

struct Caso {
    QString nombre;
    int estaciones;
    bool cajaPropia;
};

struct Medida {
    double porSegundo = 0;
    int fallidas = 0;
    std::vector<double> tiempos;
    // The notes of the workstation that registered the fewest and of the one that registered
    // the most: a workstation kept from the counter by the others shows here.
    int menos = 0, mas = 0;
};

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double mediana(std::vector<double> v) { return percentil(std::move(v), 0.5); }

QString uno(kadmo::Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql) || !q.next())
        throw std::runtime_error(("no se pudo leer: " + sql).toStdString());
    return q.value(0).toString();
}

void ejecutar(kadmo::Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw std::runtime_error(("no se pudo ejecutar: " + sql).toStdString());
}

int medir(int argc, char** argv)
{
    int rondas = 5;
    int ms = 3000;
    bool propias = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rondas" && i + 1 < argc)
            rondas = std::max(1, std::atoi(argv[++i]));
        else if (a == "--ms" && i + 1 < argc)
            ms = std::max(200, std::atoi(argv[++i]));
        else if (a == "--propias")
            propias = true;
        else {
            std::fprintf(stderr, "uso: bench_caja_compartida [--rondas <n>] [--ms <por caso>] [--propias]\n");
            return 2;
        }
    }
    const QString sinServidor = kadmo::test::FirebirdServer::unavailableReason();
    if (!sinServidor.isEmpty()) {
        std::printf("bench_caja_compartida: no se mide: %s\n", qPrintable(sinServidor));
        return 0;
    }
    QTemporaryDir motor;
    QString why;
    // The workstations' local database is shared by the processes of this machine; the clinic
    // and finance databases go through the server.
    if (!kadmo::test::useSharedEmbedded(motor.path(), &why)) {
        std::fprintf(stderr, "bench_caja_compartida: %s\n", qPrintable(why));
        return 1;
    }
    kadmo::bench::BenchInstallation inst;
    auto server
        = kadmo::test::servidorDe(Installation::clinicDatabase(), Installation::financeDatabase(), {inst.root()}, &why);
    if (!server) {
        std::fprintf(stderr, "bench_caja_compartida: el servidor no arrancó: %s\n", qPrintable(why));
        return 1;
    }
    kadmo::test::apuntarAlServidor(server->url(QString()), QStringLiteral("SYSDBA"), server->password());
    kadmo::Connection clinica(QStringLiteral("medida"), kadmo::DriverKind::Firebird);
    clinica.setParams(server->connectionParams(QStringLiteral("odontologia")));
    constexpr int kMaximo = 8;
    // Boxes of their own for --propias, numbered far from box 1's notes.
    for (int k = 2; k <= kMaximo; ++k)
        ejecutar(clinica, QStringLiteral("insert into datoscaja (num_caja, nota_vta, nombre, campus) select %1, %2, "
                                         "'CAJA %1', '1' from rdb$database where not exists (select 1 from "
                                         "datoscaja where num_caja = %1)")
                              .arg(k)
                              .arg(k * 100000));
    const int primera = uno(clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();

    std::vector<std::unique_ptr<ChildProcess>> estaciones;
    for (int i = 0; i < kMaximo; ++i) {
        estaciones.push_back(std::make_unique<ChildProcess>(QCoreApplication::applicationFilePath(),
                                                            QStringList{QStringLiteral("--estacion"), inst.root()}));
        if (!estaciones.back()->start())
            throw std::runtime_error("una estación no arrancó");
    }
    for (auto& e : estaciones)
        if (e->waitForLine(QStringLiteral("LISTO"), 120000).isEmpty())
            throw std::runtime_error(("una estación no quedó lista: " + e->errors()).toStdString());

    // The one alone is measured first and last in each round: the machine's load changes
    // within a round too, and each case is compared with the mean of the two.
    std::vector<Caso> casos{{QStringLiteral("1 sola"), 1, false},
                            {QStringLiteral("2 en una caja"), 2, false},
                            {QStringLiteral("4 en una caja"), 4, false},
                            {QStringLiteral("8 en una caja"), 8, false}};
    if (propias)
        casos.push_back({QStringLiteral("8 con caja propia"), 8, true});
    casos.push_back({QStringLiteral("1 sola, después"), 1, false});
    const size_t despues = casos.size() - 1;
    std::vector<std::vector<Medida>> medidas(casos.size());
    for (int ronda = 1; ronda <= rondas; ++ronda) {
        std::printf("ronda %d:", ronda);
        for (size_t c = 0; c < casos.size(); ++c) {
            const Caso& caso = casos[c];
            for (int i = 0; i < caso.estaciones; ++i)
                estaciones[size_t(i)]->send(
                    QStringLiteral("caja %1 %2\n").arg(caso.cajaPropia ? i + 1 : 1).arg(ms).toUtf8());
            Medida m;
            qint64 transcurrido = 1;
            int notas = 0;
            for (int i = 0; i < caso.estaciones; ++i) {
                ChildProcess& e = *estaciones[size_t(i)];
                const QString hecho = e.waitForLine(QStringLiteral("HECHO "), ms + 120000);
                if (hecho.isEmpty())
                    throw std::runtime_error(("una estación no terminó: " + e.errors().right(2000)).toStdString());
                const QStringList p = hecho.split(QLatin1Char(' '));
                notas += p.value(1).toInt();
                m.menos = i == 0 ? p.value(1).toInt() : std::min(m.menos, p.value(1).toInt());
                m.mas = std::max(m.mas, p.value(1).toInt());
                m.fallidas += p.value(2).toInt();
                transcurrido = std::max(transcurrido, p.value(3).toLongLong());
                if (p.value(4) != QLatin1String("-"))
                    for (const QString& t : p.value(4).split(QLatin1Char(',')))
                        m.tiempos.push_back(t.toDouble());
            }
            m.porSegundo = 1000.0 * notas / double(transcurrido);
            std::printf("  %s %.1f/s (p99 %.0f ms, %d-%d por estación%s)", qPrintable(caso.nombre), m.porSegundo,
                        percentil(m.tiempos, 0.99), m.menos, m.mas,
                        m.fallidas ? qPrintable(QStringLiteral(", %1 fallidas").arg(m.fallidas)) : "");
            std::fflush(stdout);
            medidas[c].push_back(std::move(m));
        }
        std::printf("\n");
    }
    for (auto& e : estaciones)
        e->send("fin\n");
    for (auto& e : estaciones)
        e->waitForExit(30000);

    std::printf("\n%-20s %10s %14s %14s %9s %9s %9s %9s\n", "caso", "notas/s", "razón mediana", "razón mínima",
                "p50 ms", "p99 ms", "máx ms", "fallidas");
    for (size_t c = 0; c < casos.size(); ++c) {
        std::vector<double> porSegundo, razones, tiempos;
        int fallidas = 0;
        for (size_t r = 0; r < medidas[c].size(); ++r) {
            const Medida& m = medidas[c][r];
            porSegundo.push_back(m.porSegundo);
            const double sola = (medidas[0][r].porSegundo + medidas[despues][r].porSegundo) / 2;
            razones.push_back(m.porSegundo / std::max(1e-9, sola));
            tiempos.insert(tiempos.end(), m.tiempos.begin(), m.tiempos.end());
            fallidas += m.fallidas;
        }
        std::printf("%-20s %10.1f %14.2f %14.2f %9.1f %9.1f %9.1f %9d\n", qPrintable(casos[c].nombre),
                    mediana(porSegundo), mediana(razones), *std::min_element(razones.begin(), razones.end()),
                    percentil(tiempos, 0.5), percentil(tiempos, 0.99), percentil(tiempos, 1.0), fallidas);
    }

    // The numbers of box 1 from the first on: each once, none missing, the counter past the last.
    const QString notas = uno(clinica, QStringLiteral("select count(*) || ' ' || count(distinct nota_vta) || ' ' || "
                                                      "coalesce(max(nota_vta), 0) from registrovtas where num_caja "
                                                      "= 1 and nota_vta >= %1")
                                           .arg(primera));
    const int contador = uno(clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
    const QStringList n = notas.split(QLatin1Char(' '));
    const int cuantas = n.value(0).toInt(), distintas = n.value(1).toInt(), ultima = n.value(2).toInt();
    const bool seguidas
        = cuantas == distintas && (cuantas == 0 || ultima == primera + cuantas - 1) && contador == primera + cuantas;
    std::printf("\ncaja 1: %d notas desde la %d, %s (contador en %d)\n", cuantas, primera,
                seguidas ? "sin números repetidos ni faltantes" : "CON NÚMEROS REPETIDOS O FALTANTES", contador);
    kadmo::bench::printCores();
    clinica.close();
    return seguidas ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--estacion") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return estacion(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return medir(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_caja_compartida: %s\n", e.what());
        return 1;
    }
}
