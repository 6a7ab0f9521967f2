/*
 * Takes the monthly rent payment for the current row of DM->cdsCb. If that row exists, the
 * constructor first switches the dialog to the row's account (ztname). The dialog edits the
 * payment date, bank and note, and shows the rent period read-only. 确定 checks the bank and that
 * rows exist, then collects the payment; a failure is shown and the dialog stays open. After a
 * payment it sets PaymentConfirmed, tries to print the receipt and closes with accept. 返回 closes
 * it with reject.
 */
#include "tenancy/billing/uSf_sub.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/shared/ListFormSupport.h"

#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using tv::widgets::bound;

TfrmSf_sub::TfrmSf_sub(QWidget* parent) : QDialog(parent)
{
    // The payment is taken in the bill's own account.
    if (DM->cdsCb->Active() && !DM->cdsCb->IsEmpty())
        tv::core::TakeRowAccount(this, DM->cdsCb->FieldByName(QStringLiteral("ztname")).AsString());
    setObjectName(QStringLiteral("frmSf_sub"));
    setWindowTitle(QStringLiteral("每月缴租财务收费"));
    dsCb = NamedDataSource(this, "dsCb", DM->cdsCb);

    // cdsTzd and the report it feeds are used only for the receipt after a successful collection.
    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);

    auto* root = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    root->addLayout(g);
    dtpCldate = bound<tv::widgets::DBDateEdit>(this, "dtpCldate", dsCb, "cldate");
    g->addWidget(new QLabel(QStringLiteral("收费日期："), this), 0, 0);
    g->addWidget(dtpCldate, 0, 1);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(this, "cbxBank", dsCb, "sflx_type");
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    g->addWidget(new QLabel(QStringLiteral("对应银行："), this), 0, 2);
    g->addWidget(cbxBank, 0, 3);
    dtpStart = bound<tv::widgets::DBDateEdit>(this, "dtpStart", dsCb, "cb_update");
    dtpEnd = bound<tv::widgets::DBDateEdit>(this, "dtpEnd", dsCb, "zjyxq");
    // The period dates are made read-only at the data link and disabled as widgets, so the period
    // cannot be changed here.
    for (auto* d : {dtpStart, dtpEnd}) {
        d->link().setReadOnly(true);
        d->setEnabled(false);
    }
    g->addWidget(new QLabel(QStringLiteral("收租金："), this), 1, 0);
    g->addWidget(dtpStart, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("到"), this), 1, 2);
    g->addWidget(dtpEnd, 1, 3);
    RzDBMemo1 = bound<tv::widgets::DBMemo>(this, "RzDBMemo1", dsCb, "memo");
    RzDBMemo1->setMaximumHeight(70);
    root->addWidget(new QLabel(QStringLiteral("详细说明："), this));
    root->addWidget(RzDBMemo1);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmSf_sub::btnOkClick()
{
    // The bank is checked before the rows, so a missing bank is reported even when the list is
    // empty.
    if (!RequireBank(cbxBank))
        return;
    tv::data::ClientDataSet& cb = *DM->cdsCb;
    if (!RequireRows(&cb))
        return;
    try {
        // If CollectPayment throws, paidId_ keeps its previous value (0 before the first success).
        paidId_ = CollectPayment(cb);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    // Set before printing, so a receipt failure below cannot hide a payment already collected.
    PaymentConfirmed = true;
    // The payment stands; a receipt that cannot be printed is only reported.
    try {
        OpenSql(ReceiptSql(paidId_), cdsTzd);
        frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bill3.frf"));
        PreviewReport(frReport1);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
    // Reached after any successful collection, whether or not the receipt printed.
    accept();
}

void TfrmSf_sub::btnCancelClick()
{
    reject();
}
