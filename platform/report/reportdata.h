#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kadmo {

class Dataset;

// The records a report's detail band runs over. Random access, so that a group footer is
// laid out on the last record of its group while the next record is already known.
class ReportData {
public:
    virtual ~ReportData() = default;
    virtual int count() = 0;
    // 0-based; only called with 0 <= row < count().
    virtual void setRow(int row) = 0;
    // Value of a field of the current row; throws a Spanish error for an unknown name.
    virtual QVariant value(const QString& field) = 0;
    // Called around a layout, so a dataset can be left where it was found.
    virtual void saveState() {}
    virtual void restoreState() {}
};

// The rows of a Dataset, in its navigation order (filters apply). The dataset's current
// row is moved while the report is laid out, so master-detail links and handlers that
// read the dataset see each record; it is put back where it was afterwards.
class DatasetReportData : public ReportData {
public:
    explicit DatasetReportData(Dataset* dataset);
    int count() override;
    void setRow(int row) override;
    QVariant value(const QString& field) override;
    void saveState() override;
    void restoreState() override;
    Dataset* dataset() const;

private:
    QPointer<Dataset> m_dataset;
    int m_savedRecNo = 0;
};

// Rows held in memory, one map per row; field names compared without regard to case.
class ListReportData : public ReportData {
public:
    explicit ListReportData(QList<QVariantMap> rows);
    int count() override { return int(m_rows.size()); }
    void setRow(int row) override { m_row = row; }
    QVariant value(const QString& field) override;

private:
    QList<QVariantMap> m_rows;
    int m_row = 0;
};

// A fixed number of records with no fields: the band handlers fill the items themselves.
class CountReportData : public ReportData {
public:
    explicit CountReportData(int count) : m_count(count) {}
    int count() override { return m_count; }
    void setRow(int) override {}
    QVariant value(const QString& field) override;

private:
    int m_count;
};

} // namespace kadmo
