/*
 * Turns the workstation's label settings into the layout of the label report, and completes the
 * file numbers typed as a range. leerCalibracion() reads the settings with a default for each
 * unusable value, posiciones() derives the coordinates from them, and informeEtiquetas() places
 * the report's elements at those coordinates. The settings are read anew on each call and nothing
 * is cached, so a value written by escribir() or escribirMargen() counts from the next reading.
 */
#include "client/admisiones/etiquetas.h"

#include "client/data/expedientetecleado.h"
#include "client/shell/livesettings.h"
#include "platform/report/report.h"

#include <QLocale>

#include <algorithm>

namespace etiquetas {

namespace {

const QString kSeccion = QStringLiteral("Etiquetas");
// The label's texts end where the patient's name ends; the centre's name is cut there.
constexpr int kAnchoNombre = 360;
// Width of the "ORIGEN" caption. posiciones() adds it to the caption's left edge to keep the
// centre's name clear, so both uses must share this value.
constexpr int kAnchoOrigen = 56;

int entero(const QString& clave, int porOmision)
{
    bool ok = false;
    const int v = liveSettings().text(kSeccion, clave).trimmed().toInt(&ok);
    return ok && v >= kMinimo && v <= kMaximo ? v : porOmision;
}

} // namespace

Calibracion leerCalibracion()
{
    // The fresh struct supplies the fallbacks, so the whole-number defaults are written down in
    // the header alone.
    Calibracion c;
    c.alto = entero(QStringLiteral("alto"), c.alto);
    c.ancho = entero(QStringLiteral("ancho"), c.ancho);
    c.banda = entero(QStringLiteral("banda"), c.banda);
    const QString m = liveSettings().text(kSeccion, QStringLiteral("margen"));
    c.margen = leerMargen(m.isEmpty() ? QStringLiteral("0.50") : m).value_or(0.5);
    return c;
}

void escribir(const QString& clave, int valor) { liveSettings().write(kSeccion, clave, QString::number(valor)); }

void escribirMargen(double margen) { liveSettings().write(kSeccion, QStringLiteral("margen"), textoMargen(margen)); }

QString textoMargen(double margen) { return QLocale().toString(margen, 'f', 2); }

std::optional<double> leerMargen(const QString& texto)
{
    const QString t = texto.trimmed();
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    // The C notation is tried when the locale refuses the text: "0.75" is still read on a
    // workstation that writes decimals with a comma.
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

QString rellenarRango(const QString& tecleado, int anio)
{
    const QString t = tecleado.trimmed();
    // A bound is a file number as every window reads one; what is no number is padded as it is.
    const qsizetype b = t.indexOf(QLatin1Char('/'));
    // Without a normalized number the counter is padded by hand: "5" becomes "00005/", with the
    // year still empty. A counter longer than five characters is not cut.
    const QString n
        = expedientetecleado::normalizar(t).value_or((b < 0 ? t : t.left(b)).rightJustified(5, QLatin1Char('0'))
                                                     + QLatin1Char('/') + (b < 0 ? QString() : t.mid(b + 1)));
    const qsizetype barra = n.indexOf(QLatin1Char('/'));
    // A year typed after the bar is the file the user means; the working year fills the rest.
    QString year = barra < 0 ? QString() : n.mid(barra + 1, 2);
    // Anything but two characters after the bar gives way to the working year: 2025 yields "25",
    // so "00005/" ends as "00005/25".
    if (year.size() != 2)
        year = QString::number(anio).rightJustified(4, QLatin1Char('0')).mid(2, 2);
    return (barra < 0 ? n : n.left(barra)) + QLatin1Char('/') + year;
}

Posiciones posiciones(const Calibracion& c)
{
    Posiciones p;
    // alto feeds the x coordinates and ancho the y ones. With the defaults 40 and 10 the name's
    // line is at y = 10 + 22 = 32 and the centre's at 10 + 36 = 46; descrX is max(98, 40 + 56 + 2)
    // = 98.
    p.expedienteX = c.alto;
    p.expedienteY = c.ancho;
    p.barrasX = c.alto + 100;
    p.barrasY = c.ancho;
    p.nombreX = c.alto;
    p.nombreY = c.ancho + 22;
    p.origenX = c.alto;
    p.origenY = c.ancho + 36;
    // The centre's name stands at 98, or further right when the calibration moves the
    // "ORIGEN" caption that far: never over the caption.
    p.descrX = std::max(98, c.alto + kAnchoOrigen + 2);
    p.descrY = c.ancho + 36;
    return p;
}

void informeEtiquetas(kadmo::Report& report, const Calibracion& c)
{
    report.setTitle(QStringLiteral("Etiquetas de Expedientes"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setOrientation(QPageLayout::Portrait);
    report.setMargins(QMarginsF(0, c.margen, 0, 0.25), QPageLayout::Inch);
    report.setPrintIfEmpty(false);

    const Posiciones p = posiciones(c);
    kadmo::ReportBand* b = report.addBand(kadmo::ReportBandType::Detail, c.banda);
    kadmo::ReportLabel* numero = b->addField(QStringLiteral("Expediente"), QStringLiteral("EXPEDIENTE"),
                                             QRectF(p.expedienteX, p.expedienteY, 90, 14));
    numero->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    kadmo::ReportBarcode39* barras = b->addBarcode39(QStringLiteral("Barras"), QRectF(p.barrasX, p.barrasY, 160, 18));
    barras->setField(QStringLiteral("EXPEDIENTE"));
    kadmo::ReportLabel* nombre = b->addField(QStringLiteral("Nombre"), QStringLiteral("NOMBRE"),
                                             QRectF(p.nombreX, p.nombreY, kAnchoNombre, 13));
    nombre->setFont(QFont(QStringLiteral("Arial"), 8));
    kadmo::ReportLabel* origen = b->addLabel(QStringLiteral("Origen"), QStringLiteral("ORIGEN"),
                                             QRectF(p.origenX, p.origenY, kAnchoOrigen, 13));
    origen->setFont(QFont(QStringLiteral("Arial"), 7, QFont::Bold));
    // The width is what remains up to the name's right edge: with alto 40 it is 40 + 360 - 98 =
    // 302.
    kadmo::ReportLabel* descr = b->addField(QStringLiteral("Descr"), QStringLiteral("DESCR"),
                                            QRectF(p.descrX, p.descrY, p.nombreX + kAnchoNombre - p.descrX, 13));
    descr->setFont(QFont(QStringLiteral("Arial"), 7));
}

} // namespace etiquetas
