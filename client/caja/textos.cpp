#include "client/caja/textos.h"

#include <QList>

namespace caja {

QString Rellenar(const QString& texto, int ancho, QChar relleno, bool izquierda)
{
    const int faltan = ancho - int(texto.size());
    if (faltan <= 0)
        return texto;
    const QString pad(faltan, relleno);
    return izquierda ? pad + texto : texto + pad;
}

QString capitalizada(const QString& texto)
{
    if (texto.isEmpty())
        return texto;
    return texto.left(1) + texto.mid(1).toLower();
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

namespace {

const char* const kUnidades[] = {
    "",           "UN",          "DOS",        "TRES",         "CUATRO",      "CINCO",      "SEIS",
    "SIETE",      "OCHO",        "NUEVE",      "DIEZ",         "ONCE",        "DOCE",       "TRECE",
    "CATORCE",    "QUINCE",      "DIESISEIS",  "DIESISIETE",   "DIESIOCHO",   "DIESINUEVE", "VEINTE",
    "VEINTIUNO",  "VEINTIDOS",   "VEINTITRES", "VEINTICUATRO", "VEINTICINCO", "VEINTISEIS", "VEINTISIETE",
    "VEINTIOCHO", "VEINTINUEVE",
};
const char* const kDecenas[]
    = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kCentenas[] = {"",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
                                 "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

QString palabra(const char* texto) { return QLatin1Char(' ') + QLatin1String(texto); }

// One group of three digits; every word keeps its blank in front.
QString grupo(int valor)
{
    const int u = valor % 10;
    const int d = valor / 10 % 10;
    const int c = valor / 100;
    QString parte;
    if (u != 0)
        parte = palabra(kUnidades[u]);
    if (d >= 3)
        parte = palabra(kDecenas[d]) + (u != 0 ? QStringLiteral(" Y") : QString()) + parte;
    else if (d != 0)
        parte = palabra(kUnidades[10 * d + u]);
    if (c != 0)
        parte = palabra(c == 1 && d == 0 && u == 0 ? "CIEN" : kCentenas[c]) + parte;
    return parte;
}

// The words of a whole number, groups of three from the units up: thousands, millions,
// thousands of millions and billions. A group of zeros adds nothing of its own: "UN
// MILLON" has no "MIL" and "UN MIL MILLONES" (1,000,000,000) no units, as one says it.
QString palabrasDe(qint64 numero)
{
    QList<int> grupos;
    for (qint64 resto = numero; resto > 0; resto /= 1000)
        grupos << int(resto % 1000);
    const auto de = [&](int i) { return i < grupos.size() ? grupos.at(i) : 0; };
    QString texto;
    for (int i = 0; i < grupos.size(); ++i) {
        const int valor = grupos.at(i);
        QString sufijo;
        switch (i) {
        case 1: // thousands
        case 3: // thousands of millions
            if (valor != 0)
                sufijo = QStringLiteral(" MIL");
            break;
        case 2: // millions, also under a group of thousands of millions
            if (valor != 0 || de(3) != 0)
                sufijo = de(2) == 1 && de(3) == 0 ? QStringLiteral(" MILLON") : QStringLiteral(" MILLONES");
            break;
        case 4: // billions: the rest of what the currency holds
            sufijo = de(4) == 1 ? QStringLiteral(" BILLON") : QStringLiteral(" BILLONES");
            break;
        default:
            break;
        }
        texto = grupo(valor) + sufijo + texto;
    }
    return texto;
}

} // namespace

QString ImporteEnLetras(int tipo, kadmo::Currency importe)
{
    // A receipt never spells a negative amount; its magnitude is spelled if one comes.
    const qint64 raw = importe.raw() < 0 ? -importe.raw() : importe.raw();
    const qint64 entero = raw / kadmo::Currency::kScale;
    const kadmo::Currency centavos = kadmo::Currency::fromRaw(raw % kadmo::Currency::kScale * 100);
    const bool singular = raw <= kadmo::Currency::kScale;
    switch (tipo) {
    case 0:
        return palabrasDe(entero) + (singular ? QStringLiteral(" CENTAVO ***") : QStringLiteral(" CENTAVOS ***"));
    case 1: {
        QString texto = palabrasDe(entero);
        QString unidad = singular ? QStringLiteral(" PESO ") : QStringLiteral(" PESOS ");
        if (raw == 0) {
            texto = QStringLiteral("CERO ");
            unidad = QStringLiteral(" PESOS ");
        }
        const QString conCentavos
            = centavos.raw() != 0 ? QStringLiteral("CON ") + ImporteEnLetras(0, centavos) : QString();
        return QStringLiteral("*** ") + texto + unidad + conCentavos;
    }
    default:
        return QString();
    }
}

} // namespace caja
