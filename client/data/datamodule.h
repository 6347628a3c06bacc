#pragma once
#include "platform/data/dataset.h"

#include <QList>
#include <QObject>

namespace kadmo {
class Connection;
}

// What the seven data modules share: they own their datasets, and the engine switch
// re-binds all of them (but the ones a module keeps on its defined connection) at once.
class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(const QString& name, QObject* parent = nullptr);

    const QList<kadmo::Dataset*>& datasets() const { return m_datasets; }
    kadmo::Dataset* dataset(const QString& name) const;

    // Sets the connection of every dataset but those in `keep`.
    void bindAll(kadmo::Connection* connection, const QList<kadmo::Dataset*>& keep = {});

    // The binding step of the engine switch: "Firebird" binds to `firebird`, "Informix"
    // to `informix`; any other value leaves every dataset on its defined connection.
    void bindForEngine(const QString& engine, kadmo::Connection* firebird, kadmo::Connection* informix,
                       const QList<kadmo::Dataset*>& keep = {});

protected:
    // Registers a dataset on its defined connection and returns it.
    template <class T = kadmo::Dataset>
    T* add(const QString& name, kadmo::Connection* defined, const QString& sql = QString())
    {
        auto* d = new T(name, this);
        d->setObjectName(name);
        d->setConnection(defined);
        if (!sql.isEmpty())
            d->setSql(sql);
        m_datasets.append(d);
        return d;
    }

private:
    QList<kadmo::Dataset*> m_datasets;
};
