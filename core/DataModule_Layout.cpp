#include "core/DataModule_Layout.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include "classlib/csAllClass.h"
#include "platform/widgets/GridView.h"

#include <QSqlQuery>
#include <QVariant>

using tv::widgets::GridView;

namespace {

bool layoutOpen()
{
    return DM && DM->LayoutOpen();
}

QString whereViewOf(const QString& formName, const QString& viewName, const QString& op)
{
    return QStringLiteral(" where formname=") + SqlText(formName) + QStringLiteral(" and cxgridname=")
           + SqlText(viewName) + QStringLiteral(" and czy=") + SqlText(op);
}

QString numberText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? QString::number(n) : v.toString();
}

// A stored width or position as a whole number; false for anything else (an
// empty value too), so a damaged row is skipped instead of half-applied.
bool wholeNumber(const QString& text, int& out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

namespace tv::core {

QSqlQuery LayoutQuery()
{
    return QSqlQuery(DM->ADOFields());
}

std::vector<LayoutRow> ReadLayoutRows(const QString& formName, const QString& viewName, const QString& op,
                                      bool ordered)
{
    std::vector<LayoutRow> rows;
    if (!layoutOpen())
        return rows;
    QSqlQuery q = LayoutQuery();
    QString sql = QStringLiteral("select rowid,fields_name,cd,istrue,xh from cxgrid_fields")
                  + whereViewOf(formName, viewName, op);
    if (ordered)
        sql += QStringLiteral(" order by xh");
    GetAllClass()->DataTypePart->OpenAdoSql(sql, q);
    for (bool on = q.isValid(); on; on = q.next()) {
        LayoutRow r;
        r.rowId = q.value(0).toLongLong();
        r.caption = q.value(1).toString();
        r.width = numberText(q.value(2));
        r.shown = !q.value(3).isNull() && q.value(3).toLongLong() != 0;
        r.position = numberText(q.value(4));
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace tv::core

void SaveGridLayout(const QString& FormName, GridView* View)
{
    if (!View || !layoutOpen())
        return;
    QSqlDatabase db = DM->ADOFields();
    const bool inTransaction = db.transaction(); // one disk write for the whole view
    QSqlQuery q = tv::core::LayoutQuery();
    const QString where = whereViewOf(FormName, View->viewName(), OperatorCode);
    for (const int c : View->columnOrder()) {
        const QString sql = QStringLiteral("update cxgrid_fields set cd=") + SqlInteger(View->columnWidthPx(c))
                            + QStringLiteral(",xh=") + SqlInteger(View->columnPosition(c)) + where
                            + QStringLiteral(" and fields_name=") + SqlText(View->column(c).caption);
        // A failed update leaves that column unrecorded; the others still go in.
        GetAllClass()->DataTypePart->ExecAdoSql(sql, q);
    }
    if (inTransaction)
        db.commit();
}

QString ReadGridLayout(const QString& FormName, const QString& ViewName, const QString& Operator)
{
    QString text;
    for (const auto& r : tv::core::ReadLayoutRows(FormName, ViewName, Operator)) {
        text += r.caption + QLatin1Char('&') + r.width + QLatin1Char('&')
                + (r.shown ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('&') + r.position
                + QLatin1Char(',');
    }
    return text;
}

void ApplyGridLayout(const QString& FormName, GridView* View)
{
    if (!View || !layoutOpen())
        return;
    // The rows themselves, not the joined text: a caption holding "&" or ","
    // would split its entry there.
    const auto rows = tv::core::ReadLayoutRows(FormName, View->viewName(), OperatorCode);
    for (const auto& r : rows) {
        int width = 0;
        int position = 0;
        if (!wholeNumber(r.width, width) || !wholeNumber(r.position, position))
            continue;
        for (const int c : View->columnOrder()) {
            if (View->column(c).caption != r.caption)
                continue;
            View->setColumnVisible(c, r.shown);
            View->setColumnWidthPx(c, width);
            View->moveColumn(c, position); // clamped to the first and the last place
        }
    }
}

namespace {
// Captions of the view's hidden rows, as the file returns them.
QStringList hiddenNames(const QString& formName, const QString& viewName, const QString& op)
{
    QStringList names;
    // Without the layout file the banded grid shows its design layout like every other grid.
    if (!layoutOpen())
        return names;
    QSqlQuery q = tv::core::LayoutQuery();
    GetAllClass()->DataTypePart->OpenAdoSql(QStringLiteral("select fields_name from cxgrid_fields")
                                                + whereViewOf(formName, viewName, op)
                                                + QStringLiteral(" and istrue=0"),
                                            q);
    for (bool on = q.isValid(); on; on = q.next())
        names << q.value(0).toString();
    return names;
}
} // namespace

QString ReadHiddenColumns(const QString& FormName, const QString& ViewName, const QString& Operator)
{
    QString text;
    for (const QString& name : hiddenNames(FormName, ViewName, Operator))
        text += name + QLatin1Char(',');
    return text;
}

void HideBandedColumns(const QString& FormName, GridView* View)
{
    if (!View)
        return;
    const QStringList names = hiddenNames(FormName, View->viewName(), OperatorCode);
    if (names.isEmpty())
        return;
    // Whole captions only: hiding 房屋押金 must not hide 押金 as well.
    for (const int c : View->columnOrder()) {
        if (!View->columnVisible(c))
            continue;
        const QString caption = View->column(c).caption;
        if (!caption.isEmpty() && names.contains(caption))
            View->setColumnVisible(c, false);
    }
}
