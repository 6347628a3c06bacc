#include "client/caja/textos.h"

namespace caja {

QString Rellenar(const QString& texto, int ancho, QChar relleno, bool izquierda)
{
    const int faltan = ancho - int(texto.size());
    if (faltan <= 0)
        return texto;
    const QString pad(faltan, relleno);
    return izquierda ? pad + texto : texto + pad;
}

QString Mayusculas(const QString& texto)
{
    QString r = texto;
    static const struct {
        QChar de[2];
        QChar a;
    } tabla[] = {
        {{QChar(0xE1), QChar(0xC1)}, QLatin1Char('A')}, {{QChar(0xE9), QChar(0xC9)}, QLatin1Char('E')},
        {{QChar(0xED), QChar(0xCD)}, QLatin1Char('I')}, {{QChar(0xF3), QChar(0xD3)}, QLatin1Char('O')},
        {{QChar(0xFA), QChar(0xDA)}, QLatin1Char('U')},
    };
    for (QChar& c : r)
        for (const auto& t : tabla)
            if (c == t.de[0] || c == t.de[1])
                c = t.a;
    return r;
}

QString ImporteEnLetras(int tipo, kadmo::Currency importe)
{
    // Placeholder until the receipt's spelling lands.
    Q_UNUSED(tipo);
    return importe.toString();
}

} // namespace caja
