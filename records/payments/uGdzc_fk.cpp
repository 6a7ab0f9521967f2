/*
 * Builds the fixed-expense payment window on TfrmPaymentOut with kFixedPaymentFlag, adding a 支出类型
 * lookup bound to main_tree. fillFromHandOver fills the new payment from the handed-over Picked
 * values and derives its period. missing names the first required field still blank; an empty
 * string means none.
 */
#include "records/payments/uGdzc_fk.h"

#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/payments/OwnerPayments.h"

#include <QFormLayout>

using namespace tv::records;

TfrmGdzc_fk::TfrmGdzc_fk(QWidget* parent)
    : TfrmPaymentOut(kFixedPaymentFlag, parent)
{
    setObjectName(QStringLiteral("frmGdzc_fk"));
    setWindowTitle(QStringLiteral("固定支出费用支出处理"));
    types_ = FormDataSet(this, "cdsWhtype", "dsPublic");
    RzDBLookup_lx = new tv::widgets::DBLookupComboBox(this);
    RzDBLookup_lx->setObjectName(QStringLiteral("RzDBLookup_lx"));
    RzDBLookup_lx->setDataSource(src_);
    RzDBLookup_lx->setDataField(QStringLiteral("main_tree"));
    RzDBLookup_lx->setListSource(types_, QStringLiteral("id"), QStringLiteral("code"));
    // Row index 1 puts the type second in the form, after the row at index 0.
    form_->insertRow(1, QStringLiteral("支出类型"), RzDBLookup_lx);
}

void TfrmGdzc_fk::fillFromHandOver()
{
    // The types of the payment's account are loaded, and the combo reloaded, before main_tree is
    // set, so the combo can show the chosen type.
    OpenSql(QStringLiteral("select id,code from baseinfo where flag=22") + accountClause_, types_);
    RzDBLookup_lx->reloadList();
    auto* ds = payments_;
    ds->FieldByName(QStringLiteral("code")).setAsString(PickedName);
    ds->FieldByName(QStringLiteral("main_tree")).setAsString(PickedIdNo);
    const QDate start = QDate::fromString(PickedInfo.left(10), QStringLiteral("yyyy-MM-dd"));
    const double amount = PickedCode.trimmed().toDouble();
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(amount);
    // With a start that cannot be parsed, code, type and amount are kept but no dates are written,
    // and missing() reports the first required field left empty.
    if (!start.isValid())
        return;
    // FixedExpensePeriod derives the period end and next date from start and amount; they go to
    // expand16 and www_date, and the start itself goes to expand15.
    const PaymentPeriod p = FixedExpensePeriod(start, amount);
    ds->FieldByName(QStringLiteral("expand15")).setAsDateTime(QDateTime(start, QTime(0, 0)));
    ds->FieldByName(QStringLiteral("expand16")).setAsDateTime(QDateTime(p.end, QTime(0, 0)));
    ds->FieldByName(QStringLiteral("www_date")).setAsDateTime(QDateTime(p.next, QTime(0, 0)));
}

QString TfrmGdzc_fk::missing() const
{
    // A value that is blank after trimming counts as missing. The checks run in the order bank,
    // start, end, next, and only the first failing one is reported.
    auto empty = [this](const char* c) {
        return payments_->FieldByName(QString::fromLatin1(c)).AsString().trimmed().isEmpty();
    };
    if (empty("cw_id"))
        return QString::fromUtf8(kBankMissing);
    if (empty("expand15"))
        return QString::fromUtf8(kSpendStartMissing);
    if (empty("expand16"))
        return QString::fromUtf8(kSpendEndMissing);
    if (empty("www_date"))
        return QString::fromUtf8(kSpendNextMissing);
    return QString();
}
