/*
 * Draws one series of labelled values as a pie, a ring or bars, and hands the result over as an
 * image or a bitmap file. Type, marks and points are stored by their setters, after which
 * rehacer() discards the drawn series and builds it again from that state, so they can be set in
 * any order at the cost of a rebuild each. The same pass refills m_textos in the order of the
 * points. The background belongs to the chart itself and outlives the rebuilds.
 */
#include "platform/ui/grafica.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace kadmo {

namespace {

// One colour per slice or bar, the same order every time so two runs look alike.
QColor colorDe(int i)
{
    static const QList<QColor> colores = {
        QColor(0x4f, 0x81, 0xbd), QColor(0xc0, 0x50, 0x4d), QColor(0x9b, 0xbb, 0x59), QColor(0x80, 0x64, 0xa2),
        QColor(0x4b, 0xac, 0xc6), QColor(0xf7, 0x96, 0x46), QColor(0x2c, 0x4d, 0x75), QColor(0x77, 0x2c, 0x2a),
        QColor(0x5f, 0x75, 0x30), QColor(0x4d, 0x3b, 0x62), QColor(0x27, 0x6a, 0x7c), QColor(0xb6, 0x57, 0x08),
    };
    // Past the twelfth colour the list starts over: index 12 gets the colour of index 0. The index
    // must not be negative.
    return colores.at(i % colores.size());
}

// Whole values drop their decimals and others keep two, in the default locale's format: 3 gives
// "3", 2.5 gives "2.50" where the decimal sign is a point.
QString numero(double v) { return QLocale().toString(v, 'f', std::floor(v) == v ? 0 : 2); }

} // namespace

Grafica::Grafica(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_chart = new QChart();
    // Under the chart: at its side it takes the width the slices' marks need, and they are cut.
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_vista = new QChartView(m_chart, this);
    m_vista->setRenderHint(QPainter::Antialiasing);
    l->addWidget(m_vista);
    rehacer();
}

void Grafica::setTipo(Tipo tipo)
{
    m_tipo = tipo;
    rehacer();
}

void Grafica::setMarcas(Marcas marcas)
{
    m_marcas = marcas;
    rehacer();
}

void Grafica::setPuntos(const QList<Punto>& puntos)
{
    m_puntos = puntos;
    rehacer();
}

void Grafica::setFondo(const QColor& color)
{
    QLinearGradient g(0, 0, 0, 1);
    // The stops are relative to the painted shape, so the gradient spans its whole height and
    // follows a resize.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, color.lighter(170));
    g.setColorAt(0.5, color);
    g.setColorAt(1, color.lighter(170));
    m_chart->setBackgroundBrush(g);
}

void Grafica::animar()
{
    // Set before the rebuild because the animation plays as the series is added. The option stays
    // on, so later rebuilds are animated too.
    m_chart->setAnimationOptions(QChart::SeriesAnimations);
    rehacer();
}

QString Grafica::marca(const Punto& p, double suma) const
{
    // A sum of zero cannot be divided by, so it gives "0 %"; otherwise 25 out of 200 gives 12.5.
    const QString porcentaje
        = suma > 0 ? QLocale().toString(100.0 * p.valor / suma, 'f', 1) + QStringLiteral(" %") : QStringLiteral("0 %");
    switch (m_marcas) {
    case Marcas::Porcentaje:
        return porcentaje;
    case Marcas::EtiquetaYPorcentaje:
        return p.etiqueta + QStringLiteral(": ") + porcentaje;
    case Marcas::EtiquetaYValor:
        return p.etiqueta + QStringLiteral(": ") + numero(p.valor);
    }
    return {};
}

void Grafica::rehacer()
{
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes())
        m_chart->removeAxis(a);
    m_textos.clear();
    double suma = 0;
    for (const Punto& p : m_puntos)
        suma += p.valor;
    if (m_puntos.isEmpty()) {
        // Said in its middle: an empty period must not look like a chart that failed.
        m_chart->setTitle(QStringLiteral("Sin registros en el periodo seleccionado"));
        m_chart->legend()->hide();
        return;
    }
    m_chart->setTitle(QString());
    m_chart->legend()->show();
    if (m_tipo == Tipo::Barras) {
        auto* serie = new QBarSeries();
        double maximo = 0;
        for (int i = 0; i < m_puntos.size(); ++i) {
            const Punto& p = m_puntos.at(i);
            // Each point gets a set of its own with a single value, since colour and legend entry
            // belong to the set; one category on the x axis is then enough.
            auto* set = new QBarSet(p.etiqueta.isEmpty() ? QStringLiteral(" ") : p.etiqueta);
            set->append(p.valor);
            set->setColor(colorDe(i));
            serie->append(set);
            maximo = std::max(maximo, p.valor);
            m_textos.append(marca(p, suma));
        }
        serie->setLabelsVisible(true);
        serie->setLabelsFormat(QStringLiteral("@value"));
        serie->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        m_chart->addSeries(serie);
        auto* x = new QBarCategoryAxis();
        x->append(QStringLiteral(" "));
        auto* y = new QValueAxis();
        // Leaves room above the tallest bar for its label: a maximum of 100 gives a top of 116.
        // The added 1 keeps the range open when all values are zero.
        y->setRange(0, maximo * 1.15 + 1);
        y->setLabelFormat(QStringLiteral("%d"));
        m_chart->addAxis(x, Qt::AlignBottom);
        m_chart->addAxis(y, Qt::AlignLeft);
        // Attaching works only once both the series and the axis are in the chart.
        serie->attachAxis(x);
        serie->attachAxis(y);
        return;
    }
    auto* serie = new QPieSeries();
    if (m_tipo == Tipo::Dona)
        serie->setHoleSize(0.4);
    serie->setPieSize(0.7);
    for (int i = 0; i < m_puntos.size(); ++i) {
        const Punto& p = m_puntos.at(i);
        QPieSlice* s = serie->append(p.etiqueta, p.valor);
        const QString texto = marca(p, suma);
        s->setLabel(texto);
        s->setLabelVisible(true);
        s->setColor(colorDe(i));
        m_textos.append(texto);
    }
    m_chart->addSeries(serie);
    // The legend names every slice by its label even where the mark shows only a percentage.
    const QList<QLegendMarker*> marcadores = m_chart->legend()->markers(serie);
    for (int i = 0; i < marcadores.size() && i < m_puntos.size(); ++i)
        marcadores.at(i)->setLabel(m_puntos.at(i).etiqueta);
}

QStringList Grafica::textosDeMarcas() const { return m_textos; }

QImage Grafica::imagen()
{
    // A picture is never taken half way through the entry animation.
    const QChart::AnimationOptions animacion = m_chart->animationOptions();
    if (animacion != QChart::NoAnimation) {
        // Rebuilding without animation puts the series in its final shape at once. The options
        // come back after the grab with no further rebuild.
        m_chart->setAnimationOptions(QChart::NoAnimation);
        rehacer();
    }
    // A view with a side under 10 pixels is enlarged first: 5 by 5 in a widget of 300 by 500
    // becomes 640 by 500.
    if (!m_vista->size().isValid() || m_vista->width() < 10 || m_vista->height() < 10)
        m_vista->resize(std::max(width(), 640), std::max(height(), 385));
    const QImage imagen = m_vista->grab().toImage();
    if (animacion != QChart::NoAnimation)
        m_chart->setAnimationOptions(animacion);
    return imagen;
}

bool Grafica::guardarBmp(const QString& archivo)
{
    const QFileInfo info(archivo);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return imagen().save(archivo, "BMP");
}

} // namespace kadmo
