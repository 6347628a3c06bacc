/*
 * Turns a file number typed by hand into its stored form and finds which files of one campus it
 * names. leer() runs the whole path: normalizar() shapes or refuses the text, one query collects
 * the matches, and their count sets the state. aviso() then words the states that need a message.
 * Nothing is kept between calls.
 */
#include "client/data/expedientetecleado.h"

#include "platform/data/dataset.h"

#include <memory>

namespace expedientetecleado {

const QString kInvalido
    = QStringLiteral("El número de expediente sólo lleva dígitos y una diagonal con el año (por ejemplo 00012/25), "
                     "verifique su información.");

QString textoVarios(const QString& numero, const QStringList& expedientes)
{
    return QStringLiteral("El número %1 corresponde a varios expedientes de este campus: %2. Teclee el expediente "
                          "completo, con su año.")
        .arg(numero, expedientes.join(QStringLiteral(", ")));
}

std::optional<QString> normalizar(const QString& tecleado)
{
    const QString t = tecleado.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int diagonales = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('/'))
            ++diagonales;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    if (diagonales > 1)
        return std::nullopt;
    // 00012/25 has eight characters, so from that length on the text is taken as a complete
    // number.
    if (t.size() >= 8)
        return t;
    QString numero, anio;
    // "3/26" puts 3 in the number, takes 26 as the year and jumps past it, giving 00003/26.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('/')) {
            anio = t.mid(i + 1, 2);
            i += 2;
        } else if (numero.size() < 10) {
            numero += t.at(i);
        }
    }
    // The slash is written even without a year: "12" gives 00012/, so a search by prefix stops at
    // the end of the number. Six or seven digits are not cut.
    return numero.rightJustified(5, QLatin1Char('0')) + QLatin1Char('/') + anio;
}

QString Lectura::aviso() const
{
    switch (estado) {
    case Estado::Invalido:
        return kInvalido;
    case Estado::Varios:
        return textoVarios(numero, expedientes);
    default:
        return QString();
    }
}

Lectura leer(kadmo::Connection* c, const QString& tecleado, const QString& campus, bool firebird)
{
    Lectura l;
    if (tecleado.trimmed().isEmpty())
        return l;
    const std::optional<QString> n = normalizar(tecleado);
    if (!n) {
        l.estado = Lectura::Estado::Invalido;
        // There is no padded form to report, so the typed text is returned.
        l.numero = tecleado.trimmed();
        return l;
    }
    l.numero = *n;
    // A prefix is compared as the text typed, not blank-padded to the column's width.
    auto d = std::make_unique<kadmo::Dataset>(QStringLiteral("ExpedienteTecleado"));
    d->setConnection(c);
    d->setSql(QStringLiteral("select distinct expediente from expedientes where ")
              + (firebird ? QStringLiteral("expediente starting with cast(:expediente as varchar(10)) ")
                          : QStringLiteral("expediente = :expediente "))
              + QStringLiteral("and campus = :cd order by expediente desc"));
    d->paramByName(QStringLiteral("EXPEDIENTE")).setValue(l.numero);
    d->paramByName(QStringLiteral("CD")).setValue(campus);
    d->open();
    for (int r = 1; r <= d->recordCount(); ++r) {
        const QString e = d->valueAt(r, QStringLiteral("EXPEDIENTE")).toString().trimmed();
        // Trimming can make two rows equal, and a repeat must not turn one file into Varios.
        if (!l.expedientes.contains(e))
            l.expedientes << e;
    }
    d->close();
    if (l.expedientes.isEmpty()) {
        l.estado = Lectura::Estado::Ninguno;
    } else if (l.expedientes.size() > 1) {
        l.estado = Lectura::Estado::Varios;
    } else {
        l.estado = Lectura::Estado::Uno;
        l.expediente = l.expedientes.first();
    }
    return l;
}

} // namespace expedientetecleado
