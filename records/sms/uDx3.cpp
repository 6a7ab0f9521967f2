#include "records/sms/uDx3.h"

#include "records/sms/uDx1.h"
#include "records/sms/uDxnr.h"

#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"

#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

using tv::data::ClientDataSet;
using tv::widgets::ColumnEditor;

TfrmDx3::TfrmDx3(QWidget* parent) : SmsBatchForm(parent)
{
    setObjectName(QStringLiteral("frmDx3"));
    setWindowTitle(QStringLiteral("合同到期短信提醒"));
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    editsDataSet(cdsBill);
    dsBill->setDataSet(cdsBill);

    auto* g = cxGridDBTableView1;
    g->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code"), .width = 80});
    g->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("zkhname"), .width = 90});
    g->addColumn({.caption = QStringLiteral("合同开始日期"), .fieldName = QStringLiteral("startdate"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("合同结束日期"), .fieldName = QStringLiteral("enddate"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("联系电话"), .fieldName = QStringLiteral("lxdh"), .width = 100});
    g->addColumn({.caption = QStringLiteral("选择群发"), .fieldName = QStringLiteral("is_field1"), .width = 60, .readOnly = false, .editor = ColumnEditor::CheckBox, .style = MoneyGreen()});
}

TfrmDx3::~TfrmDx3() = default;

void TfrmDx3::FormShow()
{
    // Every reminder mark of the account is cleared before the list loads.
    try {
        ExecInAccountOf(nullptr, [] {
            return QStringLiteral("update fw_data_xzl_my..client_into set is_field1=0") + AccountWorkedIn(true);
        });
    } catch (const std::exception& ex) {
        tv::ui::Dialogs::error(QString::fromUtf8(ex.what()));
    }
    SmsBatchForm::FormShow();
}

void TfrmDx3::loadAll()
{
    OpenSql(BuildSql(41), cdsBill);
}

void TfrmDx3::selectAll()
{
    const QString today = SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    ExecInAccountOf(listDataSet(), [&today] {
        return QStringLiteral("update client_into set is_field1=1 where istrue=1 and DateDiff(day, ") + today
               + QStringLiteral(" , enddate) <= ") + SqlInteger(ContractDueDays.trimmed()) + AccountWorkedIn();
    });
    loadAll();
}

void TfrmDx3::selectNone()
{
    ExecInAccountOf(listDataSet(), [] {
        return QStringLiteral("update fw_data_xzl_my..client_into set is_field1=0") + AccountWorkedIn(true);
    });
    loadAll();
}

bool TfrmDx3::prepareBatch()
{
    return !AskSmsText().isEmpty();
}

QString TfrmDx3::batchSql() const
{
    return QStringLiteral("select * from fw_data_xzl_my..client_into where is_field1=1") + ZtAndClause;
}

SmsBatchRow TfrmDx3::rowOf(ClientDataSet& row) const
{
    return {row.FieldByName(QStringLiteral("lxdh")).AsString().trimmed(),
            QStringLiteral("客户：") + row.FieldByName(QStringLiteral("zkhname")).AsString().trimmed(), SmsText};
}
