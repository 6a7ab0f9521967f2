/*
 * fieldIndex returns the first case-insensitive match from fieldNames; TableRowSource::value gives
 * NULL for rows out of range, negative columns or missing cells.
 */
#include "platform/report/RowSource.h"

namespace tv::report {

int RowSource::fieldIndex(const QString& name) const
{
    const QStringList f = fieldNames();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableRowSource::value(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0)
        return {};
    return rows_[row].value(column);
}

} // namespace tv::report
