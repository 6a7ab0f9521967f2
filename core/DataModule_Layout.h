#pragma once
// Per-operator grid layouts in the local layout file bd_fields.mdb (an SQLite
// file beside the program, table cxgrid_fields). The file is never created
// here: without it every grid keeps its design layout and nothing is raised.
//
//   form shown:         ApplyGridLayout(objectName(), grid)   (banded: HideBandedColumns)
//   form closed:        SaveGridLayout(objectName(), grid)
//   chooser closed:     ApplyGridLayout again (see GridColumnChooser.h)
//
// Rows are created only by the column choosers (uFields, uFields_1); these
// routines read them and update widths and positions. Columns match rows by
// caption, exactly.
#include <QString>
#include <vector>

class QSqlQuery;
namespace tv::widgets {
class GridView;
}

// The layout table as the program's file carries it (tests build files with it).
inline constexpr const char* kLayoutTableDdl =
    "create table cxgrid_fields(formname text, cxgridname text, fields_name text, cd integer, "
    "istrue integer default 1, xh integer, czy text)";

// Widths and positions of a table view's columns into the rows that exist.
void SaveGridLayout(const QString& FormName, tv::widgets::GridView* View);
// "caption&width&1|0&position," per row in position order; "" without rows or file.
QString ReadGridLayout(const QString& FormName, const QString& ViewName, const QString& Operator);
// Puts the stored visibility, width and position on the matching columns.
void ApplyGridLayout(const QString& FormName, tv::widgets::GridView* View);
// "caption," for each hidden row; "" without rows or file.
QString ReadHiddenColumns(const QString& FormName, const QString& ViewName, const QString& Operator);
// Hides the banded view's shown columns whose caption is a hidden row (never shows any).
void HideBandedColumns(const QString& FormName, tv::widgets::GridView* View);

namespace tv::core {

// One stored row of a view's layout.
struct LayoutRow {
    qint64 rowId = 0;
    QString caption;
    QString width;    // as stored; may be empty
    bool shown = true;
    QString position; // as stored; may be empty
};

// The rows of one view and operator, by ascending position (banded: as stored).
std::vector<LayoutRow> ReadLayoutRows(const QString& formName, const QString& viewName, const QString& op,
                                      bool ordered = true);

// A query on the layout file (the data module's ADOFields connection).
QSqlQuery LayoutQuery();

} // namespace tv::core
