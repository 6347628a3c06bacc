/*
 * Extends buildStatement(), which the base classes use to get their SQL, in two ways: one class
 * first adds the look-ups waiting in m_pendientes, the other appends a sort to the finished text.
 */
#include "client/data/odontodatasets.h"

void DatasetConBusquedas::agregarBusqueda(Busqueda busqueda) { m_pendientes.push_back(std::move(busqueda)); }

QStringList DatasetConBusquedas::busquedasPendientes() const
{
    QStringList nombres;
    for (const Busqueda& b : m_pendientes)
        nombres << b.campo;
    return nombres;
}

void DatasetConBusquedas::resolverBusquedas()
{
    // Fields are added only while the dataset is closed; otherwise the queue stays as it is.
    if (active())
        return;
    // erase() already returns the next position, so only an entry without a source steps forward,
    // and it stays queued for a later open.
    for (auto it = m_pendientes.begin(); it != m_pendientes.end();) {
        kadmo::Dataset* fuente = it->origen ? it->origen() : nullptr;
        if (!fuente) {
            ++it;
            continue;
        }
        addLookupField(it->campo, it->tipo, it->ancho, it->llaves, fuente, it->llavesOrigen, it->resultado);
        it = m_pendientes.erase(it);
    }
}

kadmo::Dataset::Statement DatasetConBusquedas::buildStatement()
{
    if (!m_pendientes.empty())
        resolverBusquedas();
    return kadmo::Dataset::buildStatement();
}

kadmo::Dataset::Statement ProcOrdenado::buildStatement()
{
    Statement st = kadmo::StoredProc::buildStatement();
    // Only a SELECT over the procedure can be ordered; an engine that runs it with
    // EXECUTE PROCEDURE gives the rows as they come.
    if (!m_orden.isEmpty() && st.text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        st.text += QStringLiteral(" ORDER BY ") + m_orden;
    return st;
}
