/*
 * Builds the new-slip window on the shared slip form. It adds a bank lookup bound to sflx_type and
 * shows only the save button. FormShow then starts one slip for the owner handed over in PickedId,
 * PickedCode and PickedInfo. btnAddClick fills banks_ and the new row. btnSaveClick stores the row
 * through saveSlip, prints the slip by the id kept in SlipId, and accepts the window.
 */
#include "records/payments/uBfy_yz1.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uBfy_yzSlip.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tv::records;
using tv::data::ClientDataSet;

TfrmBfy_yz1::TfrmBfy_yz1(QWidget* parent)
    : TfrmSlipForm(parent)
{
    setObjectName(QStringLiteral("frmBfy_yz1"));
    banks_ = FormDataSet(this, "cdsSflx", "dsPublic");
    cdsPublic = FormDataSet(this, "cdsPublic", "dsPublic");
    RzDBLookup_yh = tv::widgets::bound<tv::widgets::DBLookupComboBox>(GroupBox2, "RzDBLookup_yh", src_, "sflx_type");
    RzDBLookup_yh->setListSource(banks_, QStringLiteral("id"), QStringLiteral("code"));
    // The bank row goes below whatever rows the base constructor already placed in input_, so
    // rowCount gives the next free row: label in column 0, combo in column 1.
    const int row = input_->rowCount();
    input_->addWidget(new QLabel(QStringLiteral("对应银行"), GroupBox2), row, 0);
    input_->addWidget(RzDBLookup_yh, row, 1);

    auto* root = new QVBoxLayout(this);
    root->addWidget(GroupBox2);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("新增"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // btnAdd is never shown; the slip is started from FormShow instead. BitBtn1 is hidden too, so
    // printing only follows a successful save.
    btnAdd->hide();
    BitBtn1->hide();
    buttons->addStretch();
    buttons->addWidget(btnSave);
    root->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmBfy_yz1::FormShow()
{
    btnAddClick();
}

void TfrmBfy_yz1::btnAddClick()
{
    try {
        // The owner's own account: the head office records the slip there,
        // paid from that account's banks.
        const QString account = AccountOfRow(QStringLiteral("baseinfo"), PickedId);
        // The account's banks are loaded before the slip is appended, and reloadList makes the
        // combo offer them instead of an earlier list.
        OpenSql(PaymentBanksSql(account), banks_);
        RzDBLookup_yh->reloadList();
        // The id=0 condition opens bfy_yz so that slips_ has the table's columns before AppendSlip
        // adds the new row.
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..bfy_yz where id=0"), slips_);
        // SlipId keeps the appended id so that BitBtn1Click prints this same slip after the save.
        SlipId = AppendSlip(slips_, account);
        slips_->FieldByName(QStringLiteral("fw_id")).setAsString(PickedId);
        slips_->FieldByName(QStringLiteral("code")).setAsString(PickedCode);
        slips_->FieldByName(QStringLiteral("glc")).setAsString(PickedInfo);
        // The contract handed over, by its id: house numbers repeat across
        // recalled and current contracts.
        if (IsSqlInteger(PickedId) && OpenSqlHasRows(SlipOwnerSql(PickedId, RowAccountClause(account)), cdsPublic)) {
            slips_->FieldByName(QStringLiteral("khname")).setAsString(cdsPublic->FieldByName(QStringLiteral("name")).AsString());
            slips_->FieldByName(QStringLiteral("hth")).setAsString(cdsPublic->FieldByName(QStringLiteral("id")).AsString());
        }
    } catch (const std::exception& e) {
        // Any failure while loading or appending returns before editing_ is set, so the window is
        // not put into edit.
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // In edit from here on; the handed-over values are no typing.
    editing_ = true;
    markEditStart();
    RzDBEdit[0]->setFocus();
}

void TfrmBfy_yz1::btnSaveClick()
{
    // A false result means nothing was stored; the window stays open with the typed slip so it can
    // be corrected and saved again.
    if (!saveSlip())
        return;
    // Printing comes before accept, so the saved slip is printed while the window is still up;
    // printSlip's result is not checked here.
    BitBtn1Click();
    accept();
}

void TfrmBfy_yz1::BitBtn1Click()
{
    printSlip(SlipId);
}
