#pragma once
// Rows a report band prints: a read-only table of named columns.
//
// The report engine reads rows through this small interface so any dataset can
// feed it; TableRowSource is the in-memory form (tests, hand-made data), and a
// client dataset is adapted by copying its rows when the report is prepared.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>

namespace tv::report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // Column index of a field (case-insensitive, first of duplicates); -1 if none.
    virtual int fieldIndex(const QString& name) const;
    // A NULL cell is an invalid QVariant.
    virtual QVariant value(int row, int column) const = 0;
};

class TableRowSource : public RowSource {
public:
    TableRowSource() = default;
    explicit TableRowSource(QStringList fields) : fields_(std::move(fields)) {}

    void setFields(const QStringList& fields) { fields_ = fields; }
    // Cells in the order of the fields; missing cells read as NULL.
    void addRow(const QVariantList& cells) { rows_.append(cells); }
    void clearRows() { rows_.clear(); }

    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int column) const override;

private:
    QStringList fields_;
    QList<QVariantList> rows_;
};

} // namespace tv::report
