#pragma once
#include "platform/currency.h"

#include <QChar>
#include <QString>

// Text helpers the cashier's windows share.
namespace caja {

// The text padded with `relleno` up to `ancho` characters, on the left when `izquierda`; a
// text as long as the width or longer comes back unchanged, never cut.
QString Rellenar(const QString& texto, int ancho, QChar relleno, bool izquierda);

// Every "á", "é", "í", "ó", "ú" (either case) becomes "A", "E", "I", "O", "U"; the rest stays.
QString Mayusculas(const QString& texto);

// "CLINICA ARBOLADA" -> "Clinica arbolada", as the cashier's windows and receipt show a centre.
QString capitalizada(const QString& texto);

// The amount in words as the receipt prints it. Kind 1 spells pesos (the one the windows
// use); kind 0 spells the cents and serves kind 1.
QString ImporteEnLetras(int tipo, kadmo::Currency importe);

} // namespace caja
