#pragma once
#include "platform/currency.h"

#include <QString>

#include <memory>

namespace kadmo {
class Report;
}

// A patient's account statement: the movements of a file's accounts (DMOdonto.edocta,
// KDEDOCTA), one group per receipt that opened a charge, with the running balance of the
// group and its total.
namespace caja {

extern const QString kSinEstadoDeCuenta; // printing a file without movements

// The statement's patient line: paternal surname, maternal surname and given names, each
// trimmed, joined by one blank.
QString pacienteDelEstadoDeCuenta(const QString& paterno, const QString& materno, const QString& nombre);

// The movements of the file for the login campus into DMOdonto.edocta; whether it has any.
// Throws kadmo::DbError when the database does not answer.
bool consultarEstadoDeCuenta(const QString& expediente, const QString& campus);

// The report over the movements DMOdonto.edocta holds now. `saldoFinal` is the running
// balance of the receipt group being laid out, in ten-thousandths of a peso; it must
// outlive the report. `centro` is the login's care centre, shown as each group's service
// area.
std::unique_ptr<kadmo::Report> reporteEstadoDeCuenta(const QString& expediente, const QString& paciente,
                                                     const QString& centro, kadmo::Currency& saldoFinal);

} // namespace caja
