#pragma once
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QList>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cmath>

// The reports' columns are as wide as Arial prints their texts and their rows as high as its
// lines: a face that prints in Arial's place must measure as Arial does. Arial's own
// measures, in its units of 2048 to the em.
namespace kadmo::prueba {

struct MedidaDeArial {
    const char* nombre;
    QString texto; // empty: the height of a line
    bool negrita;
    double unidades;
};

inline QList<MedidaDeArial> medidasDeArial()
{
    return {
        {"cifras y separadores", QStringLiteral("0123456789$/.,:"), false, 11 * 1139 + 4 * 569},
        {"mayúsculas anchas", QStringLiteral("WMÁREA "), false, 1933 + 1706 + 1366 + 1479 + 1366 + 1366 + 569},
        {"título en negrita", QStringLiteral("Vigente"), true, 1366 + 569 + 1251 + 1139 + 1251 + 682 + 1139},
        {"renglón", QString(), false, 1854 + 434 + 67},
        {"renglón en negrita", QString(), true, 1854 + 434 + 67},
    };
}

inline void agregarMedidasDeArial()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("negrita");
    QTest::addColumn<double>("unidades");
    for (const MedidaDeArial& m : medidasDeArial())
        QTest::newRow(m.nombre) << m.texto << m.negrita << m.unidades;
}

// What `texto` measures in the face a report's "Arial" prints with, glyph by glyph (a
// face's pairs may kern differently), in Arial's units; its line height when it is empty.
inline double medidaEnUnidadesDeArial(const QString& texto, bool negrita, const QPaintDevice* device)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(2048);
    font.setBold(negrita);
    font.setKerning(false);
    const QFontMetricsF fm(font, device);
    if (texto.isEmpty())
        return fm.lineSpacing();
    double ancho = 0;
    for (const QChar c : texto)
        ancho += fm.horizontalAdvance(c);
    return ancho;
}

// Within half a unit a character: a face may keep Arial's widths in thousandths of the em.
inline void verificarMedidaDeArial(const QString& texto, bool negrita, double unidades, const QPaintDevice* device)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(negrita);
    const double medida = medidaEnUnidadesDeArial(texto, negrita, device);
    const double margen = 0.5 * std::max<qsizetype>(1, texto.size());
    QVERIFY2(std::abs(medida - unidades) <= margen,
             qPrintable(QStringLiteral("«Arial» se imprime en %1 %2, que mide %3 donde Arial mide %4: instale "
                                       "fonts-liberation2 (bash scripts/deps.sh)")
                            .arg(QFontInfo(font).family(), QFontInfo(font).styleName())
                            .arg(medida, 0, 'f', 1)
                            .arg(unidades, 0, 'f', 0)));
}

} // namespace kadmo::prueba
