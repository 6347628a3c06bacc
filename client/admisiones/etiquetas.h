#pragma once
#include <QString>

#include <optional>

namespace kadmo {
class Report;
}

// The file-folder labels: where the texts of one label fall on the sheet, as the
// workstation's calibration ([Etiquetas] of the settings file) places them, and the label
// report itself.
namespace etiquetas {

// Positions in the report's layout units (1/96 inch), the margin in inches.
struct Calibracion {
    int alto = 40;       // "Largo": the left edge of the label's texts
    int ancho = 10;      // "Altura": the top of the label's first line
    int banda = 96;      // "Ancho de Banda": the height of one label
    double margen = 0.5; // "Margen de la Hoja (Arriba)"
};

inline constexpr int kMinimo = 0;
inline constexpr int kMaximo = 365;

// [Etiquetas] alto, ancho, banda and margen as the settings file holds them now; a key that is
// missing or holds no whole number in 0..365 keeps the default above, a margin that is no
// decimal number 0.50.
Calibracion leerCalibracion();
// Writes one key at once. Throws std::runtime_error when the file cannot be written.
void escribir(const QString& clave, int valor);
void escribirMargen(double margen);
// The margin in the workstation's decimal notation ("0.75"), and read back from it (or from
// the C notation), nothing when it is no number.
QString textoMargen(double margen);
std::optional<double> leerMargen(const QString& texto);

// A range box's number: the counter (what comes before a "/") with zeros in front up to five
// characters, then "/" and the two digits of the year typed after the "/", or else the last
// two digits of the working year ("5" in 2025 is "00005/25", "5/24" is "00005/24", "" is
// "00000/25").
QString rellenarRango(const QString& tecleado, int anio);

// Where each element of one label goes, from the band's top-left corner.
struct Posiciones {
    double expedienteX, expedienteY;
    double barrasX, barrasY;
    double nombreX, nombreY;
    double origenX, origenY; // the "ORIGEN" caption
    double descrX, descrY;   // the centre's description
};
Posiciones posiciones(const Calibracion& c);

// One label per row of the data the caller gives the report (EXPEDIENTE, NOMBRE, DESCR) on
// Letter paper, portrait, one column.
void informeEtiquetas(kadmo::Report& report, const Calibracion& c);

} // namespace etiquetas
