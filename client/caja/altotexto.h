#pragma once
#include <QString>

namespace kadmo {
class ReportTextItem;
}

namespace caja {

// The height `texto` takes in `item` with the item's font, width and wrapping, measured as
// the report lays it out (96 units an inch): for a report that places what follows a text
// under its last line.
double altoDelTexto(const kadmo::ReportTextItem& item, const QString& texto);

} // namespace caja
