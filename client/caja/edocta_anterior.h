#pragma once
#include "platform/currency.h"

#include <QString>

#include <memory>

namespace kadmo {
class Report;
}

// "Estado de Cuenta Sistema Anterior": the movements of a file of the previous clinic system
// (DMOdoAnterior.Edo, opened by the caller), one group per note with its service, laboratory
// and final balance, in bold on the movement that closes the note.
namespace caja {

// The report over the movements DMOdoAnterior.Edo holds now. `saldoFinal` is the balance of
// the group being laid out; it must outlive the report.
std::unique_ptr<kadmo::Report> reporteEstadoCuentaAnterior(const QString& expediente, const QString& paciente,
                                                           kadmo::Currency& saldoFinal);

// "$ #,##0.00".
QString importeConEspacio(kadmo::Currency importe);

} // namespace caja
