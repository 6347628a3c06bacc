#pragma once
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"

#include <QStringList>

#include <functional>
#include <initializer_list>

// Small pieces the data modules share when they declare their datasets.
namespace dm {

struct ParamDecl {
    const char* name;
    kadmo::FieldType type = kadmo::FieldType::String;
    int size = 0;
    kadmo::ParamDirection direction = kadmo::ParamDirection::Input;
};

// Gives the parameters of a query or statement their types; a parameter without a
// type is a string.
void declareParams(kadmo::Dataset* ds, std::initializer_list<ParamDecl> params);

// Declares a procedure's parameters for an engine whose catalog cannot be read; on
// Firebird the catalog's own declaration replaces them when the call is prepared.
// Call before the procedure gets its connection, so that nothing connects yet.
void declareProc(kadmo::StoredProc* proc, const QString& procedure, std::initializer_list<ParamDecl> params);

// The money fields (all floating-point fields when `fields` is empty) show in the
// currency format once the dataset has them.
void moneyFields(kadmo::Dataset* ds, const QStringList& fields = {});

extern const QString kMoneyFormat; // "$#,##0.00"

// A dataset of a whole-run dialog's or a report's own, defined as the module's `modelo` (its
// connection, SQL, parameters and column types): it reads the same rows without reopening,
// moving or closing the one a work window may have open, positioned or in edit. Made when it
// is first needed, once the modules are bound to the engine's connections.
template <class T>
T* propio(const T& modelo, QObject* parent, const QString& nombre = {})
{
    auto* d = new T(nombre.isEmpty() ? modelo.name() : nombre, parent);
    d->defineLike(modelo);
    return d;
}

// The data-aware controls over this dataset do not start editing when the user types.
void noAutoEdit(kadmo::Dataset* ds);
bool autoEdit(const kadmo::Dataset* ds);

// A dataset whose look-up fields read another data module, created after this one.
// The fields are defined when the dataset first opens, through that module's global;
// while the global is still unset the definition waits for the next open.
class LookupDataset : public kadmo::Dataset {
    Q_OBJECT
public:
    using kadmo::Dataset::Dataset;

    // `define` adds the look-up fields and answers true, or answers false when the
    // module it reads does not exist yet.
    void deferLookups(std::function<bool(kadmo::Dataset&)> define);
    // Defines them now if possible (windows that lay out columns before opening).
    bool resolveLookups();

protected:
    Statement buildStatement() override;

private:
    std::function<bool(kadmo::Dataset&)> m_define;
};

} // namespace dm
