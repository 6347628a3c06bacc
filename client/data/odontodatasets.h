#pragma once
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"

#include <functional>
#include <vector>

// A dataset with look-ups into the datasets of modules that the start-up creates after
// this one (the cashier and finance modules come after the clinic module). Such a
// look-up is defined here and added to the dataset the first time it opens with its
// source in place; until then the dataset opens without it.
class DatasetConBusquedas : public kadmo::Dataset {
    Q_OBJECT
public:
    using kadmo::Dataset::Dataset;

    struct Busqueda {
        QString campo;
        kadmo::FieldType tipo = kadmo::FieldType::String;
        int ancho = 0;
        QStringList llaves;
        std::function<kadmo::Dataset*()> origen; // asked when the dataset opens
        QStringList llavesOrigen;
        QString resultado;
    };
    void agregarBusqueda(Busqueda busqueda);
    // Look-ups not added yet because their source did not exist.
    QStringList busquedasPendientes() const;
    // Adds the look-ups whose source exists now (done by open()).
    void resolverBusquedas();

protected:
    Statement buildStatement() override;

private:
    std::vector<Busqueda> m_pendientes;
};

// A selectable procedure whose rows the client wants in an order of its own, whatever
// order the procedure returns them in.
class ProcOrdenado : public kadmo::StoredProc {
    Q_OBJECT
public:
    using kadmo::StoredProc::StoredProc;
    // Comma-separated output names; empty keeps the procedure's order.
    void setOrden(const QString& campos) { m_orden = campos; }
    QString orden() const { return m_orden; }

protected:
    Statement buildStatement() override;

private:
    QString m_orden;
};
