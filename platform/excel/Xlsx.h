#pragma once
// .xlsx files: writing a table view as one sheet (libxlsxwriter), reading one
// sheet's cells back (libzip + XML) for the meter-sheet import.
#include "platform/excel/TableView.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tv::excel {

// Writes a header row of captions and one row per table row. The file is
// written to a temporary name and renamed, so a failed export leaves an
// earlier file intact. false + error when it cannot be written.
bool writeXlsx(const TableView& view, const QString& path, QString* error = nullptr,
               const QString& sheetName = QStringLiteral("Sheet1"));

// One sheet as a grid of texts: cells[row][column], 0-based, ragged rows padded
// to the widest row with empty texts. Numbers come back as their shortest text
// ("12", "3.5"), booleans as "TRUE"/"FALSE", formulas as their cached value.
struct Sheet {
    QString name;
    QList<QStringList> cells;
    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return cells.isEmpty() ? 0 : int(cells.first().size()); }
    QString cell(int row, int column) const
    {
        return row >= 0 && row < cells.size() && column >= 0 && column < cells[row].size() ? cells[row][column]
                                                                                            : QString();
    }
};

// Reads sheet number `index` (0 = first in the workbook's order).
bool readXlsxSheet(const QString& path, Sheet& out, QString* error = nullptr, int index = 0);
// Opens a written workbook with the desktop's spreadsheet program; false when none took it.
bool openWorkbook(const QString& path);

// Names of the workbook's sheets, in order.
QStringList xlsxSheetNames(const QString& path, QString* error = nullptr);

} // namespace tv::excel
