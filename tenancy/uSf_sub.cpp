/*
 * Confirms a monthly rent payment on the current DM->cdsCb row. The collection date, bank and memo
 * are edited in that row, while the rent period from cb_update to zjyxq is shown read-only. OK
 * needs a bank, calls CollectPayment and sets PaymentConfirmed, then loads the receipt into cdsTzd
 * and previews the bill3 report before accepting. Back rejects without collecting.
 */
#include "tenancy/uSf_sub.h"

#include "tenancy/Payment.h"
#include "tenancy/uSf.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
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
    setObjectName(QStringLiteral("frmSf_sub"));
    setWindowTitle(QStringLiteral("每月缴租财务收费"));
    dsCb = new tv::widgets::DataSource(DM->cdsCb, this);
    dsCb->setObjectName(QStringLiteral("dsCb"));

    // Receipt rows go into this dataset of its own, which the report reads through frDBDataSet1.
    cdsTzd = new tv::data::ClientDataSet(this);
    cdsTzd->setObjectName(QStringLiteral("cdsTzd"));
    cdsTzd->setProviderName(QStringLiteral("dsPublic"));
    cdsTzd->setRemoteServer(DM->socket_data);
    frReport1 = new TfrReport(this);
    frReport1->setObjectName(QStringLiteral("frReport1"));
    frDBDataSet1 = new TfrDBDataSet(this);
    frDBDataSet1->setObjectName(QStringLiteral("frDBDataSet1"));
    frDBDataSet1->setDataSet(cdsTzd);
    frReport1->setDataSet(frDBDataSet1);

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
    // The period is both read-only in its link and disabled, so neither typing nor the calendar
    // can change it.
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
    // The bank is checked by the text the combo shows, so an empty selection stops here.
    if (cbxBank->currentText().trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("请选择对应银行！"));
        return;
    }
    tv::data::ClientDataSet& cb = *DM->cdsCb;
    // With no row there is nothing to collect, and the dialog stays open without a message.
    if (!cb.Active() || cb.IsEmpty())
        return;
    try {
        // A unit-of-work error shows its own text and any other exception shows its what(); either
        // way PaymentConfirmed stays unset and the dialog stays open.
        paidId_ = CollectPayment(cb);
    } catch (const tv::core::UnitOfWorkError& e) {
        tv::core::Info(e.text());
        return;
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    PaymentConfirmed = true;
    // The payment stands; a receipt that cannot be printed is only reported.
    try {
        OpenSql(ReceiptSql(paidId_), cdsTzd);
        // The report file is looked up in the report folder under ProgramDir.
        frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bill3.frf"));
        PreviewReport(frReport1);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
    accept();
}

void TfrmSf_sub::btnCancelClick()
{
    reject();
}
