/*
 * Payment entry dialog that creates and saves exactly one new outgoing payment: for an owner when
 * flag is kOwnerPaymentFlag, otherwise a fixed expense. Showing the form runs btnAddClick, which
 * finds the account of the record handed over in PickedId, loads that account's banks, appends a
 * row with a new id, document number, flag, today's date and operator, and then lets the subclass
 * fill in the handed-over values. Leaving the end date recomputes the next date. Saving asks the
 * subclass's missing() for the first failed check, calls SavePayment, and closes the dialog with
 * accept only on success.
 */
#include "records/payments/uYz_fk.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/FormDataSet.h"
#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "records/payments/OwnerPayments.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tv::records;
using tv::data::ClientDataSet;

namespace {

using tv::widgets::bound;

// The value is trimmed first, so a field holding only blanks counts as empty.
bool emptyField(ClientDataSet* ds, const char* column)
{
    return ds->FieldByName(QString::fromLatin1(column)).AsString().trimmed().isEmpty();
}

} // namespace

TfrmPaymentOut::TfrmPaymentOut(int flag, QWidget* parent)
    : EditCycleForm(parent), flag_(flag)
{
    // Any flag other than the owner flag uses cdsGdzc_fk and the 支出 captions.
    const bool owner = flag == kOwnerPaymentFlag;
    payments_ = owner ? DM->cdsYz_fk : DM->cdsGdzc_fk;
    editsDataSet(payments_);
    banks_ = FormDataSet(this, "cdsSflx", "dsPublic");
    src_ = new tv::widgets::DataSource(payments_, this);

    auto* top = new QVBoxLayout(this);
    form_ = new QFormLayout;
    top->addLayout(form_);
    RzDBEdit_code = bound<tv::widgets::DBEdit>(this, "RzDBEdit_code", src_, "code");
    // Read-only because the subclass fills it from the hand-over.
    RzDBEdit_code->setReadOnlyField(true);
    RzDBEdit_je = bound<tv::widgets::DBNumberEdit>(this, "RzDBEdit_je", src_, "expand12");
    RzDBDate_ks = bound<tv::widgets::DBDateEdit>(this, "RzDBDate_ks", src_, "expand15");
    // Start and next dates are not editable: the start comes from the hand-over and the next date
    // is derived from the end date.
    RzDBDate_ks->setEnabled(false);
    RzDBDate_js = bound<tv::widgets::DBDateEdit>(this, "RzDBDate_js", src_, "expand16");
    RzDBDate_xc = bound<tv::widgets::DBDateEdit>(this, "RzDBDate_xc", src_, "www_date");
    RzDBDate_xc->setEnabled(false);
    RzDBDate_fk = bound<tv::widgets::DBDateEdit>(this, "RzDBDate_fk", src_, "expand9");
    RzDBLookup_yh = bound<tv::widgets::DBLookupComboBox>(this, "RzDBLookup_yh", src_, "cw_id");
    // The lookup writes the bank's id into cw_id and shows its code.
    RzDBLookup_yh->setListSource(banks_, QStringLiteral("id"), QStringLiteral("code"));
    RzDBMemo1 = bound<tv::widgets::DBMemo>(this, "RzDBMemo1", src_, "expand20");

    form_->addRow(QString::fromUtf8(owner ? "房    号" : "支出标题"), RzDBEdit_code);
    form_->addRow(QString::fromUtf8(owner ? "支付租金" : "支出金额"), RzDBEdit_je);
    form_->addRow(QString::fromUtf8(owner ? "支付开始日期" : "支出开始日期"), RzDBDate_ks);
    form_->addRow(QString::fromUtf8(owner ? "支付结束日期" : "支出结束日期"), RzDBDate_js);
    form_->addRow(QString::fromUtf8(owner ? "下次支付日期" : "下次支出日期"), RzDBDate_xc);
    form_->addRow(QString::fromUtf8(owner ? "付款日期" : "财务付款日期"), RzDBDate_fk);
    form_->addRow(QStringLiteral("对应银行"), RzDBLookup_yh);
    form_->addRow(QStringLiteral("详细说明"), RzDBMemo1);

    btnAdd = new QPushButton(QStringLiteral("新增"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // Never clicked by the operator; FormShow calls btnAddClick directly, so each showing starts a
    // fresh row.
    btnAdd->hide();
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    top->addWidget(btnSave);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    watchExit(RzDBDate_js, [this] { RzDBDate_jsExit(); });
}

void TfrmPaymentOut::FormShow()
{
    btnAddClick();
}

void TfrmPaymentOut::btnAddClick()
{
    try {
        // The record's own account: the head office pays for every account,
        // from that account's banks.
        const QString account = AccountOfRow(QStringLiteral("baseinfo"), PickedId);
        // The clause and the bank list both come from the paid record's account, not the
        // operator's, so a head-office payment draws on that account's banks.
        accountClause_ = RowAccountClause(account);
        OpenSql(PaymentBanksSql(account), banks_);
        RzDBLookup_yh->reloadList();
        // Reopens payments_ on baseinfo's columns under the id=0 condition, so the appended row
        // starts from that result rather than from rows left by an earlier showing.
        OpenSql(QStringLiteral("select * from baseinfo where id=0"), payments_);
        const int id = GetMaxId(QStringLiteral("baseinfo"));
        payments_->Append();
        payments_->FieldByName(QStringLiteral("id")).setAsInteger(id);
        // The document number is drawn for the record's account, so numbering follows the paid
        // record's account.
        payments_->FieldByName(QStringLiteral("dj_h")).setAsString(NextPaymentNumber(flag_, RowAccount(account)));
        // expand8 links the new payment to the handed-over record.
        payments_->FieldByName(QStringLiteral("expand8")).setAsString(PickedId);
        payments_->FieldByName(QStringLiteral("flag")).setAsInteger(flag_);
        // Today's date at midnight: the time of day is dropped from the payment date.
        payments_->FieldByName(QStringLiteral("expand9"))
            .setAsDateTime(QDateTime(tv::system::Clock::now().date(), QTime(0, 0)));
        payments_->FieldByName(QStringLiteral("expand30")).setAsString(OperatorCode);
        payments_->FieldByName(QStringLiteral("ztname")).setAsString(RowAccount(account));
        // Runs last, after the common fields are set; a throw here is caught below like any other.
        fillFromHandOver();
    } catch (const std::exception& e) {
        // Returning here skips setting editing_, so a row that failed to prepare is never treated
        // as being in edit.
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // In edit from here on; the handed-over values are no typing.
    editing_ = true;
    markEditStart();
    RzDBEdit_je->setFocus();
}

void TfrmPaymentOut::RzDBDate_jsExit()
{
    // Acts only while an active dataset is being edited; an end date that is empty or invalid
    // leaves the next date unchanged.
    if (payments_->State() == tv::data::DataSetState::Browse || !payments_->Active())
        return;
    const QDateTime end = payments_->FieldByName(QStringLiteral("expand16")).AsDateTime();
    if (!end.isValid())
        return;
    payments_->FieldByName(QStringLiteral("www_date")).setAsDateTime(QDateTime(NextAfterEnd(end.date()), QTime(0, 0)));
}

void TfrmPaymentOut::btnSaveClick()
{
    // A refused payment stays in edit as typed, for 保存 again or closing.
    const bool saved = saveEditing(RzDBMemo1, [this] {
        // Returning false keeps the row in edit as typed; nothing is saved for an empty or closed
        // dataset.
        if (!payments_->Active() || payments_->IsEmpty())
            return false;
        const QString refusal = missing();
        if (!refusal.isEmpty()) {
            tv::core::Info(refusal);
            return false;
        }
        SavePayment(payments_, flag_);
        return true;
    });
    // The dialog closes only after a successful save; a refusal leaves it open.
    if (saved)
        accept();
}

// --- 付款给业主

TfrmYz_fk::TfrmYz_fk(QWidget* parent)
    : TfrmPaymentOut(kOwnerPaymentFlag, parent)
{
    setObjectName(QStringLiteral("frmYz_fk"));
    setWindowTitle(QStringLiteral("付款给业主"));
    RzDBEdit_name = bound<tv::widgets::DBEdit>(this, "RzDBEdit_name", src_, "name");
    RzDBEdit_name->setReadOnlyField(true);
    // Row 1 places the owner name straight after 房号.
    form_->insertRow(1, QStringLiteral("业主名称"), RzDBEdit_name);
}

void TfrmYz_fk::fillFromHandOver()
{
    ClientDataSet* ds = payments_;
    ds->FieldByName(QStringLiteral("name")).setAsString(PickedName);
    ds->FieldByName(QStringLiteral("code")).setAsString(PickedCode);
    const QDate start = QDate::fromString(PickedInfo.left(10), QStringLiteral("yyyy-MM-dd"));
    const double amount = PickedMeterNo.trimmed().toDouble();
    if (!start.isValid()) { // nothing to count from: the operator sees the start missing on save
        ds->FieldByName(QStringLiteral("expand12")).setAsFloat(amount);
        return;
    }
    // The period computed from the start date and amount supplies the stored amount, the end date
    // and the next payment date together.
    const PaymentPeriod p = OwnerPaymentPeriod(start, amount);
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(p.amount);
    ds->FieldByName(QStringLiteral("expand15")).setAsDateTime(QDateTime(start, QTime(0, 0)));
    ds->FieldByName(QStringLiteral("expand16")).setAsDateTime(QDateTime(p.end, QTime(0, 0)));
    ds->FieldByName(QStringLiteral("www_date")).setAsDateTime(QDateTime(p.next, QTime(0, 0)));
}

QString TfrmYz_fk::missing() const
{
    // Checks run in a fixed order (start, bank, end, next), and only the first failure's message
    // is returned.
    if (emptyField(payments_, "expand15"))
        return QString::fromUtf8(kPayStartMissing);
    if (emptyField(payments_, "cw_id"))
        return QString::fromUtf8(kBankMissing);
    if (emptyField(payments_, "expand16"))
        return QString::fromUtf8(kPayEndMissing);
    if (emptyField(payments_, "www_date"))
        return QString::fromUtf8(kPayNextMissing);
    return QString();
}
