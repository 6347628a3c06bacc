#pragma once
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace kadmo {
class Dataset;
class Report;
class ReportBand;
class ReportLabel;
} // namespace kadmo

// The layout both account statements share (this clinic's and the previous system's): the
// page, the file and patient line, the movement columns and the labels they are made of.
namespace caja::edocta {

// The columns of a movement line, also those of the group's headings.
constexpr double kRecibo = 0, kFecha = 80, kConcepto = 160, kCargo = 440, kAbono = 535, kSaldo = 630, kAncho = 90;

// A field of the current row, trimmed; empty when the dataset is closed or has no rows.
QString texto(kadmo::Dataset* d, const char* campo);

kadmo::ReportLabel* etiqueta(kadmo::ReportBand* b, const QString& nombre, const QString& t, double x, double y,
                             double w, bool negrita = false, Qt::Alignment a = Qt::AlignLeft);
kadmo::ReportLabel* valor(kadmo::ReportBand* b, const QString& nombre, std::function<QVariant()> v, double x, double y,
                          double w, bool negrita = false, Qt::Alignment a = Qt::AlignLeft);

// Letter portrait, previewed maximised, the standard header titled `titulo` and the column
// header band with the file number and the patient's name.
std::unique_ptr<kadmo::Report> nuevoReporte(const QString& titulo, const QString& expediente, const QString& paciente);

// The six headings of the movement columns at `y` of a group header.
void encabezadosDeMovimientos(kadmo::ReportBand* gh, double y);

} // namespace caja::edocta
