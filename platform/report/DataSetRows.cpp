/*
 * Exposes a client dataset as report rows: field names and row count come from the dataset only
 * while it is active, and each cell becomes a QVariant typed by its column's kind.
 */
#include "platform/report/DataSetRows.h"

#include "platform/data/ClientDataSet.h"

namespace tv::report {

QStringList DataSetRows::fieldNames() const
{
    return ds_ && ds_->Active() ? ds_->FieldNames() : QStringList();
}

int DataSetRows::rowCount() const
{
    return ds_ && ds_->Active() ? ds_->RecordCount() : 0;
}

QVariant DataSetRows::value(int row, int column) const
{
    // Null and out-of-range cells give an invalid QVariant, which formatValue prints as nothing.
    if (!ds_ || row < 0 || row >= rowCount() || column < 0 || column >= ds_->FieldCount())
        return {};
    if (ds_->cellIsNull(row, column))
        return {};
    switch (ds_->Columns()[size_t(column)].kind) {
    case tv::remote::ColumnKind::Integer: return QVariant(qlonglong(ds_->cellValue(row, column).toInt()));
    case tv::remote::ColumnKind::Real: return QVariant(ds_->cellValue(row, column).toReal());
    case tv::remote::ColumnKind::Boolean: return QVariant(ds_->cellValue(row, column).toBool());
    default: return QVariant(ds_->cellText(row, column));
    }
}

} // namespace tv::report
