#pragma once
// A client dataset as report rows: reads its visible rows in place, so the
// dataset must stay alive and unchanged while the report is prepared.

#include "platform/report/RowSource.h"

namespace tv::data {
class ClientDataSet;
}

namespace tv::report {

class DataSetRows : public RowSource {
public:
    explicit DataSetRows(const tv::data::ClientDataSet* ds) : ds_(ds) {}
    QStringList fieldNames() const override;
    int rowCount() const override;
    // Numbers as numbers, flags as bool, dates and texts as text.
    QVariant value(int row, int column) const override;

private:
    const tv::data::ClientDataSet* ds_;
};

} // namespace tv::report
