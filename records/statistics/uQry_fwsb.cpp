/*
 * Builds the house equipment query on the shared query base. Its grid lists every house in the
 * accounts of ZtAndClause with twenty equipment quantity columns, each summed in the footer, and a
 * row count. On show the twenty columns take their captions from EquipmentNames before the data
 * loads, and rows of houses whose expand10 is true get the money-green style.
 */
#include "records/statistics/uQry_fwsb.h"

#include "core/DataModule.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"

#include <QGroupBox>

using tv::widgets::GridColumn;
using tv::widgets::GridView;
using tv::widgets::SummaryKind;

namespace tv::records {
QString HouseDevicesSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4") + ZtAndClause;
}
} // namespace tv::records

TfrmQry_fwsb::TfrmQry_fwsb(QWidget* parent) : TfrmBase_Qry(parent)
{
    setObjectName(QStringLiteral("frmQry_fwsb"));
    setWindowTitle(QStringLiteral("房屋设备查看"));
    GroupBox1->hide();

    GridView* g = cxGrid;
    // addColumn returns the new column's index, which the lambda passes back so summaries can
    // point at it.
    auto col = [g](const QString& caption, const QString& field, int width, bool visible,
                   tv::widgets::ColumnEditor editor = tv::widgets::ColumnEditor::Text) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = field;
        c.width = width;
        c.visible = visible;
        c.editor = editor;
        return g->addColumn(c);
    };
    const int label = col(QStringLiteral("管理处"), QStringLiteral("expand30"), 80, false);
    const int building = col(QStringLiteral("楼栋号"), QStringLiteral("expand7"), 70, true);
    col(QStringLiteral("房号"), QStringLiteral("code"), 90, true);
    col(QStringLiteral("租金有效期"), QStringLiteral("zjyxq"), 90, false);
    col(QStringLiteral("出租类型"), QStringLiteral("expand18"), 70, false);
    col(QStringLiteral("房屋租金"), QStringLiteral("expand5"), 70, false);
    col(QStringLiteral("已入住"), QStringLiteral("expand10"), 50, false, tv::widgets::ColumnEditor::CheckBox);
    // Columns sbsl1 to sbsl20 each get a Sum footer on their own index.
    for (int i = 1; i <= 20; ++i) {
        // Captioned from the settings when the window is shown.
        const int c = col(QStringLiteral("设备%1").arg(i), QStringLiteral("sbsl%1").arg(i), 60, true);
        g->addSummary({c, SummaryKind::Sum, QStringLiteral("0")});
    }
    g->addSummary({label, SummaryKind::Count, QStringLiteral("记录数：")});
    // The building column gets a second count, with no caption.
    g->addSummary({building, SummaryKind::Count, QString()});
    g->setOnGetContentStyle([](GridView& v, int row, int) -> const tv::widgets::CellStyle* {
        // Any exception while reading the row gives the default style, as do a null expand10 and a
        // missing data module.
        try {
            const tv::data::Value rented = v.rowValue(row, QStringLiteral("expand10"));
            return !rented.isNull() && rented.toBool() && DM ? DM->StyleMoneyGreen : nullptr;
        } catch (...) {
            return nullptr;
        }
    });
    tv::core::KeepGridLayout(this, cxGrid);
}

void TfrmQry_fwsb::FormShow()
{
    for (int i = 0; i < 20; ++i)
        cxGrid->setColumnCaption(cxGrid->columnByField(QStringLiteral("sbsl%1").arg(i + 1)), EquipmentNames[size_t(i)]);
    ToolButton3Click();
}

void TfrmQry_fwsb::ToolButton3Click()
{
    OpenSql(tv::records::HouseDevicesSql(), cdsBill);
}
