/*
 * Gives a report its records by row number and field name, from a dataset, a list of maps or a
 * bare count. The caller picks a row with setRow, then reads it with value; a field name that the
 * source lacks ends in a ReportError.
 */
#include "platform/report/reportdata.h"

#include "platform/data/dataset.h"
#include "platform/report/reporterror.h"

namespace kadmo {

namespace {
[[noreturn]] void unknownField(const QString& field)
{
    throw ReportError(QStringLiteral("El reporte pide el campo \"%1\", que sus datos no tienen.").arg(field));
}
} // namespace

DatasetReportData::DatasetReportData(Dataset* dataset) : m_dataset(dataset) {}

Dataset* DatasetReportData::dataset() const { return m_dataset; }

// A closed or destroyed dataset counts as empty, since QPointer turns null on destruction.
int DatasetReportData::count() { return m_dataset && m_dataset->active() ? m_dataset->recordCount() : 0; }

void DatasetReportData::setRow(int row)
{
    // Rows start at 0 and recNo at 1, so row 4 is record 5.
    if (m_dataset && m_dataset->recNo() != row + 1)
        m_dataset->setRecNo(row + 1);
}

QVariant DatasetReportData::value(const QString& field)
{
    if (!m_dataset)
        unknownField(field);
    Field* f = m_dataset->findField(field);
    if (!f)
        unknownField(field);
    return f->value();
}

void DatasetReportData::saveState() { m_savedRecNo = m_dataset && m_dataset->active() ? m_dataset->recNo() : 0; }

void DatasetReportData::restoreState()
{
    // Saved record 9 is not restored if only 8 remain.
    if (m_dataset && m_dataset->active() && m_savedRecNo > 0 && m_dataset->recNo() != m_savedRecNo
        && m_savedRecNo <= m_dataset->recordCount())
        m_dataset->setRecNo(m_savedRecNo);
}

ListReportData::ListReportData(QList<QVariantMap> rows) : m_rows(std::move(rows)) {}

QVariant ListReportData::value(const QString& field)
{
    if (m_row < 0 || m_row >= m_rows.size())
        return {};
    const QVariantMap& row = m_rows.at(m_row);
    auto it = row.constFind(field);
    if (it != row.constEnd())
        return it.value();
    // Without an exact match, the first key in map order that differs only in case wins.
    for (auto i = row.constBegin(); i != row.constEnd(); ++i) {
        if (i.key().compare(field, Qt::CaseInsensitive) == 0)
            return i.value();
    }
    unknownField(field);
}

QVariant CountReportData::value(const QString& field) { unknownField(field); }

} // namespace kadmo
