#pragma once
#include "platform/currency.h"

#include <QString>

#include <optional>

namespace kadmo::test {

// An amount as the cashier types it ("35.00", "1,234.50"); a mistyped one stops the test.
inline kadmo::Currency importe(const QString& texto)
{
    const std::optional<kadmo::Currency> c = kadmo::Currency::fromString(texto);
    if (!c)
        qFatal("importe inválido en la prueba: %s", qPrintable(texto));
    return *c;
}

} // namespace kadmo::test
