#pragma once
#include "platform/data/dataset.h"

namespace kadmo {

// A stored procedure called by name. Its parameters, inputs then outputs, come from
// the Firebird system tables with their types and widths (inputs are cut to their
// declared width when bound; an input left unset goes as NULL). On an engine without
// those tables, declare them with addParam().
//
// execProc() runs EXECUTE PROCEDURE: the outputs are read through paramByName()
// and, when there are any, as the fields of a one-row dataset. open() reads the rows
// of a selectable procedure (SELECT * FROM name(...)); on an executable one it
// gives the single row of its outputs.
class StoredProc : public Dataset {
    Q_OBJECT
public:
    explicit StoredProc(const QString& name, QObject* parent = nullptr);

    void setStoredProcName(const QString& name);
    QString storedProcName() const { return m_procName; }

    // Reads the parameters (done on first use). Throws DbError for an unknown procedure.
    void prepare();
    bool prepared() const { return m_prepared; }
    // True when the procedure returns rows with SUSPEND.
    bool selectable();

    Param& addParam(const QString& name, FieldType type, int size = 0,
                    ParamDirection direction = ParamDirection::Input);
    QList<Param*> inputParams();
    QList<Param*> outputParams();

    void execProc();

    void defineLike(const Dataset& other) override;

protected:
    Statement buildStatement() override;
    // A procedure may write: never on the read-only path.
    bool mayKeepStatement() const override { return false; }
    void ensureParams() override;

private:
    Statement callStatement(bool select);
    void copyOutputs();

    QString m_procName;
    bool m_prepared = false;
    bool m_selectable = false;
    bool m_preparing = false;
};

} // namespace kadmo
