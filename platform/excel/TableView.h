#pragma once
// The least a grid offers for export: its visible columns in display order with
// their captions, its rows, and the display text of each cell. The grid kit's
// views implement it; GridToExcel and the spreadsheet writer read it.
#include <QString>
#include <QVariant>

namespace tv::excel {

class TableView {
public:
    virtual ~TableView() = default;
    // Visible columns only, in the order the operator sees them.
    virtual int columnCount() const = 0;
    virtual QString columnCaption(int column) const = 0;
    // All rows (groups expanded), in display order.
    virtual int rowCount() const = 0;
    virtual QString cellText(int row, int column) const = 0;
    // The value to write: a number (int/double) is written as a number, anything
    // else as the display text. Default: the display text.
    virtual QVariant cellValue(int row, int column) const { return cellText(row, column); }
    // Width in characters, 0 = the writer's default.
    virtual int columnWidth(int column) const { (void)column; return 0; }
};

} // namespace tv::excel
