#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;

namespace kadmo {

// A chart of one series of labelled values, in two dimensions and without a title: a pie, a
// donut or bars with one colour per bar, with marks on each slice or bar. What a chart has no
// values to show it says in its middle, so an empty period is never a blank picture.
class Grafica : public QWidget {
    Q_OBJECT
public:
    enum class Tipo { Pastel, Dona, Barras };
    enum class Marcas { Porcentaje, EtiquetaYPorcentaje, EtiquetaYValor };
    struct Punto {
        QString etiqueta;
        double valor = 0;
    };

    explicit Grafica(QWidget* parent = nullptr);

    void setTipo(Tipo tipo);
    Tipo tipo() const { return m_tipo; }
    void setMarcas(Marcas marcas);
    void setPuntos(const QList<Punto>& puntos);
    const QList<Punto>& puntos() const { return m_puntos; }

    // The background's gradient from `color` (start, middle and end shades of it).
    void setFondo(const QColor& color);
    // Plays the chart's entry animation.
    void animar();

    // The text of each slice's or bar's mark, as drawn.
    QStringList textosDeMarcas() const;
    // The chart as a picture of the widget's size, and saved as a bitmap file. False when
    // the file could not be written.
    QImage imagen();
    bool guardarBmp(const QString& archivo);

    QChartView* vista() const { return m_vista; }

private:
    void rehacer();
    QString marca(const Punto& p, double suma) const;

    QChartView* m_vista = nullptr;
    QChart* m_chart = nullptr;
    Tipo m_tipo = Tipo::Pastel;
    Marcas m_marcas = Marcas::Porcentaje;
    QList<Punto> m_puntos;
    QStringList m_textos;
};

} // namespace kadmo
