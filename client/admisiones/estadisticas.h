#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace kadmo {
class Dataset;
}

// The admission statistics: twelve criteria of the questionnaire, each counted by its
// statistics procedure for a date range and a scope (every centre of the campus, or one).
namespace admisiones::estadisticas {

enum class Grafica { Pastel, Dona, Barras };
enum class Marcas { Porcentaje, EtiquetaYPorcentaje, EtiquetaYValor };

struct Criterio {
    QString texto;   // the check box's and the results choice's text
    QString dataset; // the clinic module's statistics dataset
    Grafica grafica;
    Marcas marcas;
    QString campoEtiqueta; // what the chart and the list label each row with
    QString columnaEtiqueta;
    QString columnaTotal;
    QString archivo; // the chart's picture, an installation path
};

// In processing order.
const QList<Criterio>& criterios();

struct Alcance {
    QDate inicial;
    QDate final;
    QString ciudad; // the login campus
    QString centro; // the chosen centre: passed also for every centre
    bool soloUna = false;
};

// The clinic module's dataset of the criterion.
kadmo::Dataset* dataset(const Criterio& criterio);

// Closes the criterion's dataset, sets its range and scope and opens it again.
void abrir(kadmo::Dataset& dataset, const Alcance& alcance);

// The rows of an open statistics dataset as the chart and the list show them.
struct Fila {
    QString etiqueta;
    qint64 total = 0;
};
QList<Fila> filas(kadmo::Dataset& dataset, const Criterio& criterio);
qint64 suma(const QList<Fila>& filas);

// The vertical range of the chart's scroll box for a criterion with `filas` rows; 0 when
// the chart simply fills the box.
int rangoVertical(const Criterio& criterio, int filas);

} // namespace admisiones::estadisticas
