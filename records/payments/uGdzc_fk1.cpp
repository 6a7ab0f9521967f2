/*
 * Builds the correction list for fixed-expense payments on TfrmPaymentList. It adds a type combo
 * to the input box and the grid's columns. It keeps two type lists: types_, loaded once with
 * ZtAndClause for the grid's 支出类型 column, and typesOffered_, reloaded with each payment's own
 * account for the combo. searchSql tells the base what to query, and firstEdit tells it where
 * editing starts.
 */
#include "records/payments/uGdzc_fk1.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/payments/OwnerPayments.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace tv::records;

TfrmGdzc_fk1::TfrmGdzc_fk1(QWidget* parent)
    : TfrmPaymentList(kFixedPaymentFlag, parent)
{
    setObjectName(QStringLiteral("frmGdzc_fk1"));
    setWindowTitle(QStringLiteral("固定支出费用支出数据纠正"));
    types_ = FormDataSet(this, "cdsWhtype", "dsPublic");
    typesOffered_ = FormDataSet(this, "cdsWhtype1", "dsPublic");
    RzDBLookup_lx = tv::widgets::bound<tv::widgets::DBLookupComboBox>(GroupBox2, "RzDBLookup_lx", src_, "main_tree");
    RzDBLookup_lx->setListSource(typesOffered_, QStringLiteral("id"), QStringLiteral("code"));
    input_->addWidget(new QLabel(QStringLiteral("支出类型"), GroupBox2), 0, 2);
    input_->addWidget(RzDBLookup_lx, 0, 3);

    addColumn("支出标题", "code", 100);
    // The column resolves main_tree through types_, not typesOffered_. Its names therefore do not
    // depend on which row's account the combo last loaded.
    auto type = std::make_shared<tv::widgets::LookupSource>();
    type->dataSet = types_;
    type->keyField = QStringLiteral("id");
    type->listField = QStringLiteral("code");
    cxGrid1->addColumn({.caption = QStringLiteral("支出类型"), .fieldName = QStringLiteral("main_tree"), .lookup = type});
    addColumn("支出开始日期", "expand15", 90, "yyyy-MM-dd");
    addColumn("支出结束日期", "expand16", 90, "yyyy-MM-dd");
    addColumn("支出金额", "expand12", 80, "0.00");
    addColumn("付款人", "expand30");
    addColumn("付款日期", "expand9", 90, "yyyy-MM-dd");
    addColumn("审核人", "js_man");
    addColumn("审核时间", "js_date", 90, "yyyy-MM-dd");
}

void TfrmGdzc_fk1::firstShow()
{
    // The expense types before the list, for its 支出类型 column.
    ShowingFailure([this] {
        // Loaded with the session's ZtAndClause, unlike typesOffered_, which follows the row's
        // account.
        OpenSql(QStringLiteral("select id,code from baseinfo where flag=22") + ZtAndClause, types_);
    });
}

void TfrmGdzc_fk1::rowAccountChanged(const QString& account)
{
    // The base handling runs first. The offered types are then reloaded for the new account, so
    // the combo lists only that account's types.
    TfrmPaymentList::rowAccountChanged(account);
    OpenSql(QStringLiteral("select id,code from baseinfo where flag=22") + RowAccountClause(account), typesOffered_);
}

QString TfrmGdzc_fk1::searchSql(const QDate& start, const QDate& end) const
{
    // The period comes from the base, and Edit1's text is passed on as the text filter.
    return FixedPaymentsSql(start, end, Edit1->text(), ZtAndClause);
}

QWidget* TfrmGdzc_fk1::firstEdit() const
{
    // Editing a payment starts at the type combo.
    return RzDBLookup_lx;
}
