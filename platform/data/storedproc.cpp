/*
 * Calls a stored procedure by name and presents its result as a dataset and as output parameters.
 * prepare() comes first on each path: it learns the parameters from the schema cache and whether
 * the procedure is selectable, and does so once until the name changes. callStatement() then makes
 * the SQL and the list of inputs to bind, for open() by way of buildStatement() and for execProc()
 * directly. Both ways finish in copyOutputs(), which fills the output parameters from the current
 * row.
 */
#include "platform/data/storedproc.h"

#include "platform/ui/waitcursor.h"

#include "platform/data/schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kadmo {

StoredProc::StoredProc(const QString& name, QObject* parent) : Dataset(name, parent)
{
    connect(this, &Dataset::afterOpen, this, [this] { copyOutputs(); });
}

// Setting the same name again keeps the parameters and their values; a different one discards
// both, along with any open rows.
void StoredProc::setStoredProcName(const QString& name)
{
    if (name == m_procName)
        return;
    close();
    m_procName = name;
    m_prepared = false;
    clearParams();
}

// Stays quiet without a connection or a name, where prepare() would throw, so parameters can be
// touched before the object is fully set up. An unknown procedure still throws.
void StoredProc::ensureParams()
{
    if (!m_prepared && !m_preparing && connection() && !m_procName.trimmed().isEmpty())
        prepare();
}

void StoredProc::prepare()
{
    if (m_prepared || m_preparing)
        return;
    // Marks the work as under way so that ensureParams(), if reached meanwhile, does not start it
    // again. The destructor clears the flag on a throw too, so a failed attempt can be repeated.
    struct Preparing {
        bool& flag;
        explicit Preparing(bool& f) : flag(f) { flag = true; }
        ~Preparing() { flag = false; }
    } preparing(m_preparing);
    if (m_procName.trimmed().isEmpty())
        throw DbError(QStringLiteral("%1 no tiene nombre de procedimiento.").arg(name()));
    if (!connection())
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene conexión.").arg(name()));
    if (connection()->kind() == DriverKind::Firebird) {
        // A reference into the schema cache: no other schema look-up may happen while it is in
        // use.
        const ProcedureInfo& info = procedureInfo(*connection(), m_procName);
        if (!info.exists)
            throw DbError(QStringLiteral("No existe el procedimiento %1.").arg(m_procName));
        m_selectable = info.selectable;
        // Values already given to parameters of the same name are kept.
        std::vector<std::unique_ptr<Param>> old = std::move(m_params);
        m_params.clear();
        // A value given to `codigo` before preparing is found for the column CODIGO, as case is
        // ignored. Old parameters that match nothing are destroyed with `old`.
        auto add = [&](const SchemaColumn& c, ParamDirection direction) {
            std::unique_ptr<Param> p;
            for (auto& o : old)
                if (o && o->name().compare(c.name, Qt::CaseInsensitive) == 0)
                    p = std::move(o);
            if (!p)
                p = std::make_unique<Param>(c.name);
            // The value is saved first because the next line resets the parameter. Assigning into
            // the same object keeps its address, so references handed out earlier remain good.
            const QVariant value = p->value();
            *p = Param(c.name);
            p->setDataType(c.fieldType(), c.fieldType() == FieldType::String ? c.charLength : 0);
            p->setScale(c.scale);
            p->setDirection(direction);
            // Outputs start without a value, even if the old parameter had one.
            if (direction == ParamDirection::Input)
                p->setValue(value);
            m_params.push_back(std::move(p));
        };
        for (const SchemaColumn& c : info.inputs)
            add(c, ParamDirection::Input);
        for (const SchemaColumn& c : info.outputs)
            add(c, ParamDirection::Output);
    } else {
        // No system tables to read: the declared parameters stand. Rows come back
        // when the procedure returns them.
        m_selectable = true;
    }
    m_prepared = true;
}

// With m_prepared copied as true, this object does not read the system tables again.
void StoredProc::defineLike(const Dataset& other)
{
    Dataset::defineLike(other);
    if (const auto* p = qobject_cast<const StoredProc*>(&other)) {
        m_procName = p->m_procName;
        m_prepared = p->m_prepared;
        m_selectable = p->m_selectable;
    }
}

bool StoredProc::selectable()
{
    prepare();
    return m_selectable;
}

// A parameter that already exists is redefined in place and keeps its address.
Param& StoredProc::addParam(const QString& name, FieldType type, int size, ParamDirection direction)
{
    Param* p = findParam(name);
    if (!p)
        p = &addParamObject(name);
    p->setDataType(type, size);
    p->setDirection(direction);
    return *p;
}

QList<Param*> StoredProc::inputParams()
{
    QList<Param*> list;
    for (Param* p : params())
        if (p->direction() == ParamDirection::Input)
            list << p;
    return list;
}

QList<Param*> StoredProc::outputParams()
{
    QList<Param*> list;
    for (Param* p : params())
        if (p->direction() == ParamDirection::Output)
            list << p;
    return list;
}

// With two inputs Firebird gets `SELECT * FROM p(?, ?)` or `EXECUTE PROCEDURE p(?, ?)`; with none
// the parentheses go. Other engines get the EXECUTE form whatever `select` says, with `()` when
// there are no inputs.
Dataset::Statement StoredProc::callStatement(bool select)
{
    prepare();
    Statement st;
    st.binds = inputParams();
    QStringList marks;
    for (int i = 0; i < st.binds.size(); ++i)
        marks << QStringLiteral("?");
    const bool firebird = connection()->kind() == DriverKind::Firebird;
    // Normalising before quoting keeps the usual meaning of an unquoted name: mi_proc is looked up
    // as MI_PROC.
    const QString proc = firebird ? quoteIdentifier(normalizeIdentifier(m_procName)) : m_procName;
    const QString args = marks.join(QStringLiteral(", "));
    if (select && firebird)
        st.text = QStringLiteral("SELECT * FROM %1").arg(proc)
                  + (args.isEmpty() ? QString() : QStringLiteral("(%1)").arg(args));
    else
        st.text = QStringLiteral("EXECUTE PROCEDURE %1").arg(proc) + QStringLiteral("(%1)").arg(args);
    if (firebird && args.isEmpty() && !select)
        st.text = QStringLiteral("EXECUTE PROCEDURE %1").arg(proc);
    return st;
}

Dataset::Statement StoredProc::buildStatement()
{
    prepare();
    // Comes after prepare(), since the parameters must exist before a master can fill them.
    applyMasterParams();
    // An executable procedure has no rows to select: its outputs are its one row.
    return callStatement(m_selectable);
}

// Without a row, or without a field of that name, the output is set to an empty value, so results
// of an earlier call do not linger.
void StoredProc::copyOutputs()
{
    const bool hasRow = active() && !isEmpty();
    for (Param* p : outputParams()) {
        Field* f = hasRow ? findField(p->name()) : nullptr;
        p->setValue(f ? f->value() : QVariant());
    }
}

void StoredProc::execProc()
{
    if (!connection())
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene conexión.").arg(name()));
    const WaitCursor wait;
    close();
    applyMasterParams();
    // False even for a selectable procedure: this path always executes and does not select.
    const Statement st = callStatement(false);
    // A negative count means the call was not run there and must run below on this connection;
    // zero means it ran and returned no columns, so the dataset stays closed.
    if (const int columns = runDistributed(st, true); columns >= 0) {
        if (columns > 0)
            setOpened();
    } else {
        QSqlQuery q(connection()->database());
        q.setForwardOnly(true);
        execute(q, st);
        if (q.isSelect() && q.record().count() > 0) {
            // The rows are read before finish(), which releases the result.
            readResult(q);
            q.finish();
            setOpened();
        }
    }
    // Needed here as well as on afterOpen: a call without columns never reaches setOpened(), yet
    // its outputs must still be cleared.
    copyOutputs();
}

} // namespace kadmo
