/*
 * Counts the lines a text takes in a report item and multiplies them by the font's line spacing. A
 * paragraph goes through QTextLayout only when the item wraps and the text is wider than it.
 */
#include "client/caja/altotexto.h"

#include "platform/report/reportdocument.h"
#include "platform/report/reportitems.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace caja {

double altoDelTexto(const kadmo::ReportTextItem& item, const QString& texto)
{
    // Font metrics follow the device's resolution: 96 units an inch give lround(96 / 0.0254) =
    // 3780 dots per metre.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dpm = int(std::lround(kadmo::ReportUnits::kPerInch / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    const QFontMetricsF fm(item.font(), &device);
    int lineas = 0;
    QString plano = texto;
    plano.remove(QLatin1Char('\r'));
    for (const QString& p : plano.split(QLatin1Char('\n'))) {
        if (!item.wordWrap() || p.isEmpty() || fm.horizontalAdvance(p) <= item.width()) {
            ++lineas;
            continue;
        }
        QTextLayout layout(p, item.font(), &device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(item.width());
            ++n;
        }
        layout.endLayout();
        // A paragraph for which the layout gives no line still counts as one.
        lineas += std::max(1, n);
    }
    return lineas * fm.lineSpacing();
}

} // namespace caja
