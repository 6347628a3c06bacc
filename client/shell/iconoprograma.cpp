/*
 * Draws the program's icon with painter paths at five sizes, so no image file is needed.
 */
#include "client/shell/iconoprograma.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kadmo::shell {

namespace {

// All measures are fractions of `lado`. At 64 the tooth's box runs from x 14.08 to 49.92, so `w`
// is 35.84 and the middle falls at 32. The curves mirror each other around that middle (0.22 with
// 0.78, 0.3 with 0.7), so a point must be changed together with its twin.
QPixmap dibujar(int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja(0.5, 0.5, lado - 1.0, lado - 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 215));
    p.drawRoundedRect(caja, lado * 0.18, lado * 0.18);

    // The crown and two roots of a molar.
    const qreal l = lado * 0.22, r = lado * 0.78, t = lado * 0.16, b = lado * 0.86;
    const qreal w = r - l;
    QPainterPath diente;
    diente.moveTo(l + w * 0.5, t + w * 0.12);
    diente.cubicTo(l + w * 0.25, t - w * 0.05, l - w * 0.05, t + w * 0.05, l, t + w * 0.38);
    diente.cubicTo(l + w * 0.02, t + w * 0.7, l + w * 0.15, b - w * 0.3, l + w * 0.22, b);
    diente.cubicTo(l + w * 0.3, b + w * 0.02, l + w * 0.38, b - w * 0.25, l + w * 0.5, b - w * 0.35);
    diente.cubicTo(l + w * 0.62, b - w * 0.25, l + w * 0.7, b + w * 0.02, l + w * 0.78, b);
    diente.cubicTo(l + w * 0.85, b - w * 0.3, l + w * 0.98, t + w * 0.7, r, t + w * 0.38);
    diente.cubicTo(r + w * 0.05, t + w * 0.05, l + w * 0.75, t - w * 0.05, l + w * 0.5, t + w * 0.12);
    p.setBrush(Qt::white);
    p.drawPath(diente);
    return pm;
}

} // namespace

QIcon iconoDelPrograma()
{
    // Drawn at the first call, which must come after the QApplication exists, since pixmaps need
    // it.
    static const QIcon icono = [] {
        QIcon i;
        for (int lado : {16, 24, 32, 48, 64})
            i.addPixmap(dibujar(lado));
        return i;
    }();
    return icono;
}

} // namespace kadmo::shell
