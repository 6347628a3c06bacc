/*
 * Helpers for defining datasets: parameter types, money formats, an auto-edit mark and lookups
 * defined late. A LookupDataset holds its definition step until a statement is built, then drops
 * it once it succeeds.
 */
#include "client/data/dmsupport.h"

namespace dm {

const QString kMoneyFormat = QStringLiteral("$#,##0.00");

void declareParams(kadmo::Dataset* ds, std::initializer_list<ParamDecl> params)
{
    for (const ParamDecl& p : params)
        ds->paramByName(QLatin1String(p.name)).setDataType(p.type, p.size);
}

void declareProc(kadmo::StoredProc* proc, const QString& procedure, std::initializer_list<ParamDecl> params)
{
    // The name and parameters are set with no connection attached, so neither step can use the
    // database; the connection returns last.
    kadmo::Connection* defined = proc->connection();
    proc->setConnection(nullptr);
    proc->setStoredProcName(procedure);
    for (const ParamDecl& p : params)
        proc->addParam(QLatin1String(p.name), p.type, p.size, p.direction);
    proc->setConnection(defined);
}

void moneyFields(kadmo::Dataset* ds, const QStringList& fields)
{
    // `fields` is captured by copy because this runs at each open, after the caller's list may be
    // gone.
    auto apply = [ds, fields] {
        for (kadmo::Field* f : ds->fields()) {
            const bool wanted = fields.isEmpty() ? f->dataType() == kadmo::FieldType::Float
                                                 : fields.contains(f->fieldName(), Qt::CaseInsensitive);
            if (wanted)
                f->setDisplayFormat(kMoneyFormat);
        }
    };
    QObject::connect(ds, &kadmo::Dataset::afterOpen, ds, apply);
}

void noAutoEdit(kadmo::Dataset* ds) { ds->setProperty("autoEdit", false); }

bool autoEdit(const kadmo::Dataset* ds)
{
    // A dataset never marked has no such property and counts as auto-edit.
    const QVariant v = ds->property("autoEdit");
    return !v.isValid() || v.toBool();
}

void LookupDataset::deferLookups(std::function<bool(kadmo::Dataset&)> define) { m_define = std::move(define); }

bool LookupDataset::resolveLookups()
{
    if (!m_define)
        return true;
    // A failed definition stays stored, so the next statement tries again.
    if (active() || !m_define(*this))
        return false;
    m_define = nullptr;
    return true;
}

kadmo::Dataset::Statement LookupDataset::buildStatement()
{
    resolveLookups();
    return kadmo::Dataset::buildStatement();
}

} // namespace dm
