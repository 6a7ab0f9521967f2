/*
 * Correction list shared by the two payment kinds. TfrmPaymentList builds the query box, grid and
 * bound editors on the dataset its flag selects, and each subclass adds its own search fields,
 * columns and search SQL. openList loads the banks once for all accounts, then runs either the
 * document-number query or the subclass's searchSql. A row's account change reloads the banks for
 * that account only. Deletion requires the extra latest-payment check, and a row without a bank is
 * rejected as incomplete.
 */
#include "records/payments/uYz_fk1.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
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

// The dataset is chosen by the same flag test as the payment entry dialog.
TfrmPaymentList::TfrmPaymentList(int flag, QWidget* parent)
    : TfrmCorrectionList(flag == kOwnerPaymentFlag ? DM->cdsYz_fk : DM->cdsGdzc_fk, parent), flag_(flag)
{
    const bool owner = flag == kOwnerPaymentFlag;
    resize(1000, 640);
    banks_ = FormDataSet(this, "cdsSflx", "dsPublic");
    auto* root = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    query_ = new QGridLayout(GroupBox1);
    const QDate today = tv::system::Clock::now().date();
    // The default period runs from the first of the current month to today: with today the 17th,
    // it covers the 1st to the 17th.
    DateTimePicker1 = PeriodDateEdit(GroupBox1, "DateTimePicker1", QDate(today.year(), today.month(), 1));
    DateTimePicker2 = PeriodDateEdit(GroupBox1, "DateTimePicker2", today);
    query_->addWidget(new QLabel(QStringLiteral("开始日期"), GroupBox1), 0, 0);
    query_->addWidget(DateTimePicker1, 0, 1);
    query_->addWidget(new QLabel(QStringLiteral("结束日期"), GroupBox1), 0, 2);
    query_->addWidget(DateTimePicker2, 0, 3);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    query_->addWidget(new QLabel(QString::fromUtf8(owner ? "业主名称" : "支出标题"), GroupBox1), 1, 0);
    query_->addWidget(Edit1, 1, 1);
    edt_dh = new QLineEdit(GroupBox1);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    // Hidden; in DocLookupMode its text is the document number that openList queries.
    edt_dh->hide();
    BitBtn22 = NamedButton(GroupBox1, "BitBtn22", QStringLiteral("查询显示"));
    query_->addWidget(BitBtn22, 1, 4);
    root->addWidget(GroupBox1);

    cxGrid1 = new tv::widgets::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(src_);
    root->addWidget(cxGrid1, 1);

    GroupBox2 = new QGroupBox(QString::fromUtf8(owner ? "业主输入框" : "固定支出输入框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    input_ = new QGridLayout(GroupBox2);
    RzDBEdit_code = bound<tv::widgets::DBEdit>(GroupBox2, "RzDBEdit_code", src_, "code");
    RzDBEdit_je = bound<tv::widgets::DBNumberEdit>(GroupBox2, "RzDBEdit_je", src_, "expand12");
    RzDBDate_ks = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate_ks", src_, "expand15");
    RzDBDate_js = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate_js", src_, "expand16");
    RzDBDate_xc = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate_xc", src_, "www_date");
    RzDBDate_fk = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate_fk", src_, "expand9");
    RzDBLookup_yh = bound<tv::widgets::DBLookupComboBox>(GroupBox2, "RzDBLookup_yh", src_, "cw_id");
    RzDBLookup_yh->setListSource(banks_, QStringLiteral("id"), QStringLiteral("code"));
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox2, "RzDBMemo1", src_, "expand20");
    RzDBMemo1->setMaximumHeight(60);
    auto put = [this](int row, int col, const char* caption, QWidget* w) {
        PlaceCaptioned(input_, GroupBox2, row, col, caption, w);
    };
    put(0, 0, owner ? "房    号" : "支出标题", RzDBEdit_code);
    put(1, 0, owner ? "支付租金" : "支出金额", RzDBEdit_je);
    put(1, 1, owner ? "付款日期" : "财务付款日期", RzDBDate_fk);
    put(2, 0, owner ? "支付开始日期" : "支出开始日期", RzDBDate_ks);
    put(2, 1, owner ? "支付结束日期" : "支出结束日期", RzDBDate_js);
    put(3, 0, owner ? "下次支付日期" : "下次支出日期", RzDBDate_xc);
    put(3, 1, "对应银行", RzDBLookup_yh);
    // The memo spans three columns of row 4, under both caption pairs.
    input_->addWidget(new QLabel(QStringLiteral("详细说明"), GroupBox2), 4, 0);
    input_->addWidget(RzDBMemo1, 4, 1, 1, 3);
    root->addWidget(GroupBox2);
    addButtonRow(root, true);
}

void TfrmPaymentList::addColumn(const char* caption, const char* field, int width, const char* format)
{
    // Captions are read as UTF-8, while field names and display formats are read as Latin-1.
    cxGrid1->addColumn({.caption = QString::fromUtf8(caption), .fieldName = QString::fromLatin1(field), .width = width,
                        .displayFormat = QString::fromLatin1(format)});
}

void TfrmPaymentList::openList(const QDate& start, const QDate& end)
{
    // Banks of every account (empty account) load only while banks_ is closed. After that, the
    // list keeps whatever rowAccountChanged last loaded.
    if (!banks_->Active()) {
        OpenSql(PaymentBanksSql(QString()), banks_);
        RzDBLookup_yh->reloadList();
    }
    // The number lookup is limited by DocLookupClause, while the period search uses the subclass's
    // searchSql.
    OpenSql(DocLookupMode ? PaymentByNumberSql(flag_, edt_dh->text(), DocLookupClause()) : searchSql(start, end), list_);
}

void TfrmPaymentList::rowAccountChanged(const QString& account)
{
    OpenSql(PaymentBanksSql(account), banks_);
}

void TfrmPaymentList::btnDelClick()
{
    // LatestPaymentOrSay is passed to RowToDelete as an extra condition; a false result from
    // either stops the delete before anything changes.
    if (!RowToDelete(list_, [this] { return LatestPaymentOrSay(list_, flag_); }))
        return;
    ShowingFailure([this] {
        // The result of DeletePayment feeds the note shown once the delete succeeds; a failure is
        // shown instead.
        const DeletedPayment deleted = DeletePayment(list_, flag_);
        tv::core::Info(DeletedPaymentNote(flag_, deleted));
    });
}

bool TfrmPaymentList::rowComplete() const
{
    // A payment without a bank is refused with kBankMissing; an id of only blanks also counts as
    // missing.
    if (list_->FieldByName(QStringLiteral("cw_id")).AsString().trimmed().isEmpty()) {
        tv::core::Info(QString::fromUtf8(kBankMissing));
        return false;
    }
    return true;
}

QWidget* TfrmPaymentList::savePark() const
{
    return RzDBMemo1;
}

// --- 付款给业主数据纠正

TfrmYz_fk1::TfrmYz_fk1(QWidget* parent)
    : TfrmPaymentList(kOwnerPaymentFlag, parent)
{
    setObjectName(QStringLiteral("frmYz_fk1"));
    setWindowTitle(QStringLiteral("付款给业主数据纠正"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Edit2 takes columns 2–3 of row 1, between Edit1 and the query button in column 4.
    query_->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1), 1, 2);
    query_->addWidget(Edit2, 1, 3);
    RzDBEdit_name = bound<tv::widgets::DBEdit>(GroupBox2, "RzDBEdit_name", src_, "name");
    input_->addWidget(new QLabel(QStringLiteral("业主名称"), GroupBox2), 0, 2);
    input_->addWidget(RzDBEdit_name, 0, 3);

    addColumn("房号", "code");
    addColumn("业主名称", "name", 100);
    addColumn("支付开始日期", "expand15", 90, "yyyy-MM-dd");
    addColumn("支付结束日期", "expand16", 90, "yyyy-MM-dd");
    addColumn("支付租金", "expand12", 80, "0.00");
    addColumn("付款人", "expand30");
    addColumn("付款日期", "expand9", 90, "yyyy-MM-dd");
    addColumn("审核人", "js_man");
    addColumn("审核时间", "js_date", 90, "yyyy-MM-dd");
}

QString TfrmYz_fk1::searchSql(const QDate& start, const QDate& end) const
{
    // Edit2 supplies the house number and Edit1 the owner name.
    return OwnerPaymentsSql(start, end, Edit2->text(), Edit1->text(), ZtAndClause);
}

QWidget* TfrmYz_fk1::firstEdit() const
{
    return RzDBEdit_je;
}
