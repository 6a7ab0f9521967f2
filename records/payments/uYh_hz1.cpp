/*
 * Builds the bank-to-bank transfer correction form on the correction-list base, with its three SQL
 * builders. A date-range or document-number query fills the list dataset, which the grid shows and
 * the bound editors below edit row by row. The receiving-bank combo is filled from banks_: first
 * for the session's account, then again for each row's own account. Leaving the combo looks up the
 * typed bank by name in cdsPublic and copies its id and deposit into the row. Deleting applies the
 * removal through a unit of work and cancels the pending updates when that fails.
 */
#include "records/payments/uYh_hz1.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "records/payments/CorrectionList.h"
#include "records/payments/OwnerPayments.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace tv::records;
using tv::data::ClientDataSet;
using tv::widgets::bound;

// Both ends compare expand9 as yyyyMMdd text, so only the day counts: a transfer stamped late on
// the end day still matches. ztAndClause is appended as it stands before the order by, so it must
// be empty or bring its own leading space and "and".
QString tv::records::BankTransfersSql(const QDate& start, const QDate& end, const QString& ztAndClause)
{
    return QStringLiteral("select * from baseinfo where flag=222 and convert(char(8), expand9, 112) >= ")
        + SqlText(start.toString(QStringLiteral("yyyyMMdd")))
        + QStringLiteral(" and convert(char(8), expand9, 112) <= ") + SqlText(end.toString(QStringLiteral("yyyyMMdd")))
        + ztAndClause + QStringLiteral(" order by convert(char(8), expand9, 112)");
}

// Looks up by document number alone, with no date limit, still within the account clause.
QString tv::records::BankTransferByNumberSql(const QString& number, const QString& ztAndClause)
{
    return QStringLiteral("select * from baseinfo where flag=222 and dj_h=") + SqlText(number) + ztAndClause;
}

// Exact match on the bank's name in code (kind 305); the id and expand12 it returns become the
// row's main_tree and expand14 in RzDBComboBox1Exit.
QString tv::records::BankByNameSql(const QString& name, const QString& ztAndClause)
{
    return QStringLiteral("select id,code,expand12 from baseinfo where flag=305 and code=") + SqlText(name) + ztAndClause;
}

TfrmYh_hz1::TfrmYh_hz1(QWidget* parent)
    : TfrmCorrectionList(DM->cdsYhhz, parent)
{
    setObjectName(QStringLiteral("frmYh_hz1"));
    setWindowTitle(QStringLiteral("银行资金互转"));
    resize(1000, 620);
    // banks_ supplies the combo's names and cdsPublic receives the single-bank lookup, so the
    // lookup never disturbs the combo's list.
    banks_ = FormDataSet(this, "cdsSflx", "dsPublic");
    cdsPublic = FormDataSet(this, "cdsPublic", "dsPublic");
    auto* root = new QVBoxLayout(this);

    const PeriodQueryBox query = MakePeriodQueryBox(this, "互转日期查询条件");
    GroupBox1 = query.box;
    DateTimePicker1 = query.start;
    DateTimePicker2 = query.end;
    QHBoxLayout* q = query.row;
    edt_dh = new QLineEdit(GroupBox1);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    // Never shown; in DocLookupMode its text is the document number that openList queries.
    edt_dh->hide();
    BitBtn22 = NamedButton(GroupBox1, "BitBtn22", QStringLiteral("查询显示"));
    // The button is not made the default when it gets focus, so Enter pressed there does not also
    // act as the dialog's default button.
    BitBtn22->setAutoDefault(false);
    q->addWidget(BitBtn22);
    q->addStretch();
    root->addWidget(GroupBox1);

    cxGrid1 = new tv::widgets::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(src_);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto col = [this](const char* caption, const char* field, int width = 90, const char* format = "") {
        cxGrid1->addColumn({.caption = QString::fromUtf8(caption), .fieldName = QString::fromLatin1(field), .width = width,
                            .displayFormat = QString::fromLatin1(format)});
    };
    col("转出银行名称", "code", 110);
    // Both deposit columns share one caption: expand13 belongs to the outgoing bank and expand14
    // to the incoming one.
    col("目前存款", "expand13", 90, "0.00");
    col("转入银行名称", "name", 110);
    col("目前存款", "expand14", 90, "0.00");
    col("转出金额", "expand12", 90, "0.00");
    col("转出人", "expand30", 80);
    col("转出日期", "expand9", 90, "yyyy-MM-dd");
    col("审核人", "js_man", 80);
    col("审核时间", "js_date", 90, "yyyy-MM-dd");
    root->addWidget(cxGrid1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("银行资金互转输入框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g = new QGridLayout(GroupBox2);
    auto put = [this, g](int row, int col, const char* caption, QWidget* w) {
        PlaceCaptioned(g, GroupBox2, row, col, caption, w);
    };
    // The outgoing bank and its deposit are only displayed; the editable fields are the incoming
    // bank, amount, date and memo.
    lblCode = bound<tv::widgets::DBText>(GroupBox2, "lblCode", src_, "code");
    lblCk1 = bound<tv::widgets::DBText>(GroupBox2, "lblCk1", src_, "expand13");
    RzDBComboBox1 = bound<tv::widgets::DBComboBox>(GroupBox2, "RzDBComboBox1", src_, "name");
    // Editable so a bank name can be typed; RzDBComboBox1Exit resolves it when focus leaves.
    RzDBComboBox1->setEditable(true);
    watchExit(RzDBComboBox1, [this] { RzDBComboBox1Exit(); });
    lblCk2 = bound<tv::widgets::DBText>(GroupBox2, "lblCk2", src_, "expand14");
    RzDBEdit1 = bound<tv::widgets::DBNumberEdit>(GroupBox2, "RzDBEdit1", src_, "expand12");
    RzDBDate1 = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate1", src_, "expand9");
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox2, "RzDBMemo1", src_, "expand20");
    RzDBMemo1->setMaximumHeight(60);
    put(0, 0, "转出银行名称", lblCode);
    put(0, 1, "转出银行目前存款", lblCk1);
    put(1, 0, "转入银行名称", RzDBComboBox1);
    put(1, 1, "转入银行目前存款", lblCk2);
    put(2, 0, "转出金额", RzDBEdit1);
    put(2, 1, "转出日期", RzDBDate1);
    g->addWidget(new QLabel(QStringLiteral("详细说明"), GroupBox2), 3, 0);
    g->addWidget(RzDBMemo1, 3, 1, 1, 3);
    root->addWidget(GroupBox2);
    addButtonRow(root, false);
}

void TfrmYh_hz1::firstShow()
{
    // A failure while loading the banks is shown to the operator instead of escaping from the
    // first show.
    ShowingFailure([this] { fillBanks(ZtAndClause); });
}

void TfrmYh_hz1::rowAccountChanged(const QString& account)
{
    fillBanks(RowAccountClause(account));
}

void TfrmYh_hz1::fillBanks(const QString& accountClause)
{
    OpenSql(QStringLiteral("select id,code from baseinfo where flag=305") + accountClause, banks_);
    // Signals are blocked while the items are replaced, so clearing and refilling cannot fire
    // change handlers that would write into the bound name field. The previous blocking state is
    // restored rather than simply unblocked, so an outer block stays in force.
    const bool loading = RzDBComboBox1->blockSignals(true);
    RzDBComboBox1->clear();
    for (banks_->First(); !banks_->Eof(); banks_->Next())
        RzDBComboBox1->addItem(banks_->FieldByName(QStringLiteral("code")).AsString());
    RzDBComboBox1->blockSignals(loading);
    // The row's own bank name stays shown.
    RzDBComboBox1->link().refresh();
}

QWidget* TfrmYh_hz1::firstEdit() const
{
    return RzDBEdit1;
}

QWidget* TfrmYh_hz1::savePark() const
{
    return RzDBMemo1;
}

void TfrmYh_hz1::openList(const QDate& start, const QDate& end)
{
    // DocLookupMode uses the hidden number and ignores the dates; otherwise the dates are used.
    // Both are limited by ZtAndClause.
    OpenSql(DocLookupMode ? BankTransferByNumberSql(edt_dh->text(), ZtAndClause)
                          : BankTransfersSql(start, end, ZtAndClause),
            list_);
}

void TfrmYh_hz1::RzDBComboBox1Exit()
{
    // Tabbing through the combo while merely browsing writes nothing; only a row in edit is
    // changed.
    if (!Editing() || list_->State() == tv::data::DataSetState::Browse)
        return;
    try {
        // The search is limited to the row's own account, so a bank of the same name in another
        // account is not picked.
        const bool found = OpenSqlHasRows(BankByNameSql(RzDBComboBox1->currentText(), RowAccountClause(rowAccount())), cdsPublic);
        tv::data::Field& id = list_->FieldByName(QStringLiteral("main_tree"));
        tv::data::Field& deposit = list_->FieldByName(QStringLiteral("expand14"));
        if (found) {
            id.setAsString(cdsPublic->FieldByName(QStringLiteral("id")).AsString());
            deposit.setAsFloat(cdsPublic->FieldByName(QStringLiteral("expand12")).AsFloat());
        } else {
            // An unknown name clears both fields, so the row does not keep the previous bank's id
            // and deposit.
            id.Clear();
            deposit.Clear();
        }
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmYh_hz1::btnDelClick()
{
    if (!RowToDelete(list_))
        return;
    // The row is deleted locally first and then applied and committed. If either step throws,
    // CancelUpdates brings the deleted row back into the dataset and the error is shown.
    list_->Delete();
    try {
        tv::core::UnitOfWork uow;
        uow.apply(*list_);
        uow.commit();
    } catch (const std::exception& e) {
        list_->CancelUpdates();
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}
