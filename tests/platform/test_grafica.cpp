// The statistics charts: every mark drawn reads whole at the sizes the statistics window gives.
#include "testmain.h"

#include "platform/ui/grafica.h"

#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

using kadmo::Grafica;

namespace {

// The texts the chart's scene draws, its legend's as well.
QStringList dibujados(Grafica& g)
{
    // The cast yields null for items that are not text items, so shapes and axes drop out. Hidden
    // texts are skipped because a mark nobody sees must not count as drawn.
    QStringList t;
    for (QGraphicsItem* i : g.vista()->scene()->items())
        if (auto* texto = qgraphicsitem_cast<QGraphicsTextItem*>(i); texto && texto->isVisible())
            t << texto->toPlainText();
    return t;
}

} // namespace

class TestGrafica : public QObject {
    Q_OBJECT

private slots:
    void everyMarkReadsWhole_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("marcas");
        QTest::addColumn<QSize>("tamano");
        const QList<QSize> tamanos{QSize(640, 385), QSize(760, 385), QSize(980, 385)};
        for (const QSize& t : tamanos) {
            const QString medida = QStringLiteral("%1x%2").arg(t.width()).arg(t.height());
            // The enums travel through the data table as int and are cast back in the test. The
            // size in the row name keeps the six rows apart.
            QTest::newRow(qPrintable("género " + medida))
                << int(Grafica::Tipo::Pastel) << int(Grafica::Marcas::EtiquetaYPorcentaje) << t;
            QTest::newRow(qPrintable("tejidos " + medida))
                << int(Grafica::Tipo::Pastel) << int(Grafica::Marcas::EtiquetaYValor) << t;
        }
    }
    void everyMarkReadsWhole()
    {
        QFETCH(int, tipo);
        QFETCH(int, marcas);
        QFETCH(QSize, tamano);
        Grafica g;
        g.setTipo(Grafica::Tipo(tipo));
        g.setMarcas(Grafica::Marcas(marcas));
        g.setPuntos({{QStringLiteral("Femenino"), 12}, {QStringLiteral("Masculino"), 9}});
        g.resize(tamano);
        g.show();
        // The chart is laid out for its real size once the window is up, so the texts are
        // collected after exposure and one pass of pending events.
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        const QStringList dibujado = dibujados(g);
        // The list lookup matches whole strings, so a shortened mark fails here.
        for (const QString& marca : g.textosDeMarcas())
            QVERIFY2(dibujado.contains(marca), qPrintable(marca + " | " + dibujado.join(" | ")));
        // This also covers texts that are not marks, such as the legend's, with either three dots
        // or the single ellipsis character.
        for (const QString& texto : dibujado)
            QVERIFY2(!texto.endsWith("...") && !texto.endsWith(QChar(0x2026)), qPrintable(dibujado.join(" | ")));
    }
};

KADMO_TEST_MAIN(TestGrafica)
#include "test_grafica.moc"
