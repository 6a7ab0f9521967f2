/*
 * Defines the profit statistics window on the shared TStatisticsWindow. It differs from the rent
 * window only in its columns, its fill through FGetMx2 and its list and building SQL; it calls
 * finish() itself so its columns are added.
 */
#include "records/statistics/uStat_mx_tj1.h"

#include "core/DataModule.h"
#include "platform/widgets/GridView.h"
#include "records/statistics/RentStatistics.h"

using tv::widgets::GridColumn;
using tv::widgets::SummaryKind;

TfrmStat_mx_tj1::TfrmStat_mx_tj1(QWidget* parent)
    : TStatisticsWindow("frmStat_mx_tj1", "盈收统计报表",
                        "说明：这里所有数据只处理入住、收租、退房、中途补交、其他收入、其他支出、固定支出、业主支出等等"
                        "所有跟钱有关系的费用项目。",
                        parent)
{
    finish();
}

void TfrmStat_mx_tj1::addColumns()
{
    auto* g = cxGrid1DBTableView1;
    // Adds a column and, when summed is true, a Sum footer with pattern "0". It returns the column
    // index.
    auto add = [g](const QString& caption, const char* field, int width, const tv::widgets::CellStyle* style,
                   bool summed) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.style = style;
        const int i = g->addColumn(c);
        if (summed)
            g->addSummary({i, SummaryKind::Sum, QStringLiteral("0")});
        return i;
    };
    const int code = add(QStringLiteral("房号"), "fw_code", 80, nullptr, false);
    add(QStringLiteral("客户/业主"), "khname", 100, nullptr, false);
    add(QStringLiteral("盈收"), "ylsr", 80, DM->StylePink, true);
    add(QStringLiteral("押金"), "yjhj", 70, nullptr, true);
    add(QStringLiteral("闲置"), "yjf", 60, nullptr, true);
    add(QStringLiteral("租金"), "zj", 70, nullptr, true);
    add(WaterItemName + QStringLiteral("费用"), "lsf", 70, nullptr, true);
    add(PowerItemName + QStringLiteral("费用"), "df", 70, nullptr, true);
    const QString names[] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    const char* const fields[] = {"dsf", "qtf", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i)
        add(names[i], fields[i], 60, nullptr, true);
    add(QStringLiteral("违约金"), "wyj", 60, nullptr, true);
    // The house column gets a count footer with an empty label.
    g->addSummary({code, SummaryKind::Count, QString()});
}

void TfrmStat_mx_tj1::hideUtilities()
{
    // Only the two utility cost columns exist here, so only they are hidden.
    for (const char* f : {"lsf", "df"})
        cxGrid1DBTableView1->setColumnVisible(cxGrid1DBTableView1->columnByField(QString::fromLatin1(f)), false);
}

void TfrmStat_mx_tj1::fill(const QString& month)
{
    FillStatistics(QStringLiteral("FGetMx2"), month);
}

QString TfrmStat_mx_tj1::listSql() const
{
    return tv::records::ProfitStatListSql();
}

QString TfrmStat_mx_tj1::buildingSql(const QString& label, const QString& account) const
{
    return tv::records::ProfitStatBuildingSql(label, account);
}
