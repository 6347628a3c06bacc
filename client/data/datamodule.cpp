/*
 * Keeps a module's datasets findable by name and moves them together to another connection when
 * the engine changes.
 */
#include "client/data/datamodule.h"

DataModule::DataModule(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

kadmo::Dataset* DataModule::dataset(const QString& name) const
{
    // Names match case-sensitively, and the first one registered wins if two are equal.
    for (kadmo::Dataset* d : m_datasets)
        if (d->objectName() == name)
            return d;
    return nullptr;
}

void DataModule::bindAll(kadmo::Connection* connection, const QList<kadmo::Dataset*>& keep)
{
    // Datasets in `keep` are skipped, not reset: they stay on whatever connection they have.
    for (kadmo::Dataset* d : m_datasets)
        if (!keep.contains(d))
            d->setConnection(connection);
}

void DataModule::bindForEngine(const QString& engine, kadmo::Connection* firebird, kadmo::Connection* informix,
                               const QList<kadmo::Dataset*>& keep)
{
    if (engine == QLatin1String("Firebird"))
        bindAll(firebird, keep);
    else if (engine == QLatin1String("Informix"))
        bindAll(informix, keep);
}
