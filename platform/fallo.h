#pragma once
#include <QString>

#include <stdexcept>

namespace kadmo {

// A failure told in two parts: the Spanish sentence the user reads, and the words of the
// library or the system below, for the log and the box's details.
class Fallo : public std::runtime_error {
public:
    Fallo(const QString& texto, const QString& detalle = {})
        : std::runtime_error(texto.toStdString()), m_texto(texto), m_detalle(detalle)
    {}
    QString texto() const { return m_texto; }
    QString detalle() const { return m_detalle; }

private:
    QString m_texto;
    QString m_detalle;
};

} // namespace kadmo
