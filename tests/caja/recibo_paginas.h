#pragma once
// What the receipt tests compare of a printed copy.
#include "platform/report/reportoutput.h"

#include <QStringList>

namespace recibos {

// Everything a printed copy shows, item by item in the order it was laid out: which item,
// where, what text in which lines and font.
inline QStringList pagina(const kadmo::RecordingSink::Job& job)
{
    QStringList out;
    for (const kadmo::ReportPage& p : job.document.pages)
        for (const kadmo::ReportPageItem& i : p.items)
            out << QStringLiteral("%1 p%2 [%3,%4 %5x%6] «%7» %8 %9%10")
                       .arg(i.name)
                       .arg(p.number)
                       .arg(i.rect.x())
                       .arg(i.rect.y())
                       .arg(i.rect.width())
                       .arg(i.rect.height())
                       .arg(i.text, i.lines.join(QLatin1Char('/')))
                       .arg(i.font.pointSizeF())
                       .arg(i.bold() ? QStringLiteral(" negrita") : QString());
    return out;
}

// A duplicate's page with its title read as the original's.
inline QStringList comoOriginal(const kadmo::RecordingSink::Job& duplicado)
{
    QStringList d = pagina(duplicado);
    d.replaceInStrings(QStringLiteral("«RECIBO DE PAGO DUPLICADO» RECIBO DE PAGO DUPLICADO"),
                       QStringLiteral("«RECIBO DE PAGO» RECIBO DE PAGO"));
    return d;
}

} // namespace recibos
