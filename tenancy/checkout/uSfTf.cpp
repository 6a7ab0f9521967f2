/*
 * The check-out slip over DM->cdsTf. On show it titles the amount fields with the configured item
 * names, opens the dataset and starts a row filled from the current tenancy, keeping the tenant
 * for OK. Every amount edit must hold a number when left, and then recomputes yj and the refund
 * through ApplyRefundRule. 确定 takes over the focused edit and needs a bank. While the house has
 * unpaid bills it sends the operator to the payment form; otherwise it saves, writes the blacklist
 * verdict, prints the slip, switches the meter off and closes. The registered opener runs the
 * reading dialog before the form exists, so the hand-over is filled when FormShow starts the row.
 */
#include "tenancy/checkout/uSfTf.h"

#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/checkout/uTf_sub.h"
#include "tenancy/shared/uEdit_sdkd.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Sql.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/ui/FormRunner.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::widgets::bound;
using tv::widgets::DataSource;
using tv::widgets::DBEdit;

namespace {

// Only captions that FormShow retitles get an object name; fixed captions stay unnamed.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TfrmSfTf::TfrmSfTf(QWidget* parent) : EditCycleForm(parent)
{
    TakeHouseAccount(this, PickedHouseId);
    setObjectName(QStringLiteral("frmSfTf"));
    setWindowTitle(QStringLiteral("退房处理"));
    // dsTf must exist before any amountEdit call, because amountEdit binds its edit to dsTf.
    dsTf = NamedDataSource(this, "dsTf", DM->cdsTf);
    editsDataSet(DM->cdsTf);
    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);
    DataSource* s = dsTf;

    auto* root = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    root->addLayout(g);
    lblFwCode = bound<tv::widgets::DBText>(this, "lblFwCode", s, "fw_code");
    lblLxr = bound<tv::widgets::DBText>(this, "lblLxr", s, "lxr");
    lblFwzj = bound<tv::widgets::DBText>(this, "lblFwzj", s, "fwzj");
    g->addWidget(label(this, QStringLiteral("房号：")), 0, 0);
    g->addWidget(lblFwCode, 0, 1);
    g->addWidget(label(this, QStringLiteral("客户名称：")), 0, 2);
    g->addWidget(lblLxr, 0, 3);
    g->addWidget(label(this, QStringLiteral("月租金：")), 1, 0);
    g->addWidget(lblFwzj, 1, 1);
    edtThfz = amountEdit(this, "edtThfz", "thfz");
    edtWyj = amountEdit(this, "edtWyj", "wyj");
    g->addWidget(label(this, QStringLiteral("应收房租：")), 2, 0);
    g->addWidget(edtThfz, 2, 1);
    g->addWidget(label(this, QStringLiteral("违约金：")), 2, 2);
    g->addWidget(edtWyj, 2, 3);
    lblLsylCaption = label(this, QString(), "lblLsylCaption");
    lblLsyl = bound<tv::widgets::DBText>(this, "lblLsyl", s, "lsyl1");
    lblYdlCaption = label(this, QString(), "lblYdlCaption");
    lblYdl = bound<tv::widgets::DBText>(this, "lblYdl", s, "ydl1");
    g->addWidget(lblLsylCaption, 3, 0);
    g->addWidget(lblLsyl, 3, 1);
    g->addWidget(lblYdlCaption, 3, 2);
    g->addWidget(lblYdl, 3, 3);
    lblLsfy = label(this, QString(), "lblLsfy");
    edtLsfy = amountEdit(this, "edtLsfy", "lsfy");
    lblYdfy = label(this, QString(), "lblYdfy");
    edtYdfy = amountEdit(this, "edtYdfy", "ydfy");
    g->addWidget(lblLsfy, 4, 0);
    g->addWidget(edtLsfy, 4, 1);
    g->addWidget(lblYdfy, 4, 2);
    g->addWidget(edtYdfy, 4, 3);
    // The eight fee items take rows 5 to 8, two per row, each as a caption then an edit. For
    // example, i = 5 lands in row 5 + 5/2 = 7, with its caption in column 2 and its edit in column
    // 3.
    for (int i = 0; i < 8; ++i) {
        lblFee[i] = label(this, QString(), QStringLiteral("lblFee%1").arg(i).toLatin1().constData());
        edtFee[i] = amountEdit(this, QStringLiteral("edtFee%1").arg(i).toLatin1().constData(), kBillFeeFields[i]);
        g->addWidget(lblFee[i], 5 + i / 2, (i % 2) * 2);
        g->addWidget(edtFee[i], 5 + i / 2, (i % 2) * 2 + 1);
    }
    lblYj1 = label(this, QString(), "lblYj1");
    lblYj2 = label(this, QString(), "lblYj2");
    edtYj1 = bound<DBEdit>(this, "edtYj1", s, "yj1");
    edtYj2 = bound<DBEdit>(this, "edtYj2", s, "yj2");
    g->addWidget(lblYj1, 9, 0);
    g->addWidget(edtYj1, 9, 1);
    g->addWidget(lblYj2, 9, 2);
    g->addWidget(edtYj2, 9, 3);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(this, "cbxBank", s, "sflx_type");
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    dtpTfdate = bound<tv::widgets::DBDateEdit>(this, "dtpTfdate", s, "tfdate");
    g->addWidget(label(this, QStringLiteral("对应银行：")), 10, 0);
    g->addWidget(cbxBank, 10, 1);
    g->addWidget(label(this, QStringLiteral("退房日期：")), 10, 2);
    g->addWidget(dtpTfdate, 10, 3);
    lblTfje = bound<tv::widgets::DBText>(this, "lblTfje", s, "tfje");
    g->addWidget(label(this, QStringLiteral("退还金额：")), 11, 0);
    g->addWidget(lblTfje, 11, 1);
    g->addWidget(label(this, QStringLiteral("（元）")), 11, 2);
    RzDBMemo1 = bound<tv::widgets::DBMemo>(this, "RzDBMemo1", s, "memo");
    RzDBMemo1->setMaximumHeight(60);
    root->addWidget(label(this, QStringLiteral("备注：")));
    root->addWidget(RzDBMemo1);
    BitBtn7 = NamedButton(this, "BitBtn7", QStringLiteral("确定"));
    BitBtn7->setAutoDefault(false);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BitBtn7);
    root->addLayout(b);
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    moveOnWithEnter(RzDBMemo1);
}

TfrmSfTf::~TfrmSfTf() = default;

// A row in Browse state, or a closed dataset's state, counts as not editing.
bool TfrmSfTf::Editing() const
{
    const auto state = DM->cdsTf->State();
    return state == tv::data::DataSetState::Insert || state == tv::data::DataSetState::Edit;
}

// The hand-over is emptied first, so a dialog closed without 确定 cannot leave the readings of an
// earlier check-out behind.
bool TfrmSfTf::TakeReadings()
{
    ClearCheckoutReadings();
    TfrmTf_sub dialog;
    return tv::ui::FormRunner::exec(&dialog) == QDialog::Accepted;
}

// Every amount field is bound to dsTf and gets AmountExit as its exit rule, so leaving any of them
// re-runs the refund.
DBEdit* TfrmSfTf::amountEdit(QWidget* parent, const char* name, const char* field)
{
    auto* e = bound<DBEdit>(parent, name, dsTf, field);
    watchExit(e, [this, e] { return AmountExit(e); });
    return e;
}

void TfrmSfTf::FormShow()
{
    lblLsylCaption->setText(WaterItemName + QStringLiteral("用量："));
    lblYdlCaption->setText(PowerItemName + QStringLiteral("用量："));
    lblLsfy->setText(WaterItemName + QStringLiteral("费用："));
    lblYdfy->setText(PowerItemName + QStringLiteral("费用："));
    const QStringList names = FeeNames();
    for (int i = 0; i < 8; ++i)
        lblFee[i]->setText(names[i] + QStringLiteral("："));
    lblYj1->setText(DepositName1 + QStringLiteral("："));
    lblYj2->setText(DepositName2 + QStringLiteral("："));
    // The value is compared as the text "1"; any other value keeps the utility fees visible.
    if (NoUtilityCharging == QLatin1String("1")) {
        // Not shown, still handed over and subtracted.
        for (QWidget* w : {static_cast<QWidget*>(lblLsfy), static_cast<QWidget*>(edtLsfy),
                           static_cast<QWidget*>(lblYdfy), static_cast<QWidget*>(edtYdfy)})
            w->hide();
    }
    try {
        OpenCheckOutDataSet(DM->cdsTf);
        StartCheckOutRow(DM->cdsTf);
        tenant_ = FillCheckOutFromTenancy(DM->cdsTf);
    } catch (const std::exception& ex) {
        // A slip without the tenancy's rent and readings is never saved.
        setLoaded(false);
        tv::core::Info(QString::fromUtf8(ex.what()));
    }
    markEditStart(); // what the tenancy filled in is no typing
    edtThfz->setFocus();
}

// Without rows the edit may be left unchecked. A text that is no number keeps the operator in the
// edit. Otherwise the refund follows, e.g. deposits 1000 and rent due 300 with the rest 0 give
// Round(1000 − 300 + 0.01) = 700.
bool TfrmSfTf::AmountExit(DBEdit* edit)
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    if (!RequireRows(c))
        return true;
    if (!TakeNumber(edit))
        return false;
    ApplyRefundRule(c, edit->text());
    return true;
}

// Looks the form up by function code 28, then by the name TfrmSf. Its Edit1 gets the room code
// before it shows, so the payment form opens on this house.
void TfrmSfTf::openPayment(const QString& room)
{
    tv::core::FormFactory factory = tv::core::FunctionForm(28);
    if (!factory)
        factory = tv::core::NamedForm(QStringLiteral("TfrmSf"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (auto* e = w ? w->findChild<QLineEdit*>(QStringLiteral("Edit1")) : nullptr)
                e->setText(room);
            return w;
        },
        QStringLiteral("租户交钱"));
}

void TfrmSfTf::BitBtn7Click()
{
    // The edit being left is taken over and its exit rule runs first; a text
    // it refuses, or a load that failed, stops the save.
    if (!takeOverFocusedEdit(RzDBMemo1) || !requireLoaded())
        return;

    tv::data::ClientDataSet* c = DM->cdsTf;
    // Nothing to save when there is no row or the row is no longer being edited.
    if (!RequireRows(c) || c->State() == tv::data::DataSetState::Browse)
        return;
    if (!RequireBank(cbxBank))
        return;
    const QString houseId = c->FieldByName(QStringLiteral("fw_id")).AsString();
    const QString code = c->FieldByName(QStringLiteral("fw_code")).AsString();
    TenantScore score;
    try {
        // Checked before scoring or saving. Returning here leaves the row untouched and still in
        // edit, so 确定 can be pressed again after payment.
        if (HouseHasUnpaidBills(houseId)) {
            tv::core::Info(kUnpaidBills);
            // The payment form works under its own code; the check-out's
            // opener gets its own back however the payment ends.
            FunctionCodeScope paying(28);
            openPayment(code);
            return;
        }
        // The score is read before the save, because the save ends the tenancy and closes the
        // bills that the score counts.
        score = CheckOutScore(houseId);
        SaveCheckOut(c, tenant_, score);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    // The blacklist write comes after the save and outside its unit. A failure there only yields a
    // notice; the check-out stays saved.
    QString notSharedNotice;
    WriteCheckOutBlacklist(tenant_, score, &notSharedNotice);
    if (!notSharedNotice.isEmpty())
        tv::core::Info(notSharedNotice);
    // A print error is shown but does not stop the meter switch or the closing, since the
    // check-out is already saved.
    try {
        PrintCheckOutSlip(frReport1, cdsTzd, c->FieldByName(QStringLiteral("id")).AsString());
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
    // The row's ztname goes in as the account the meter is looked up under.
    const QString meter = SwitchMeterOffAfterCheckOut(code, c->FieldByName(QStringLiteral("ztname")).AsString());
    if (!meter.isEmpty())
        tv::core::Info(meter);
    accept();
}

// BuildSql(4, id) selects the slip row into cdsTzd. When it is empty, no report is loaded or
// previewed. The layout file is read from the report folder under ProgramDir.
bool PrintCheckOutSlip(TfrReport* report, tv::data::ClientDataSet* cdsTzd, const QString& id)
{
    OpenSql(BuildSql(4, id), cdsTzd);
    if (cdsTzd->IsEmpty())
        return false;
    report->LoadFromFile(ProgramDir + QStringLiteral("report\\Check-out.frf"));
    SetFeeMemos(report, true);
    PreviewReport(report);
    return true;
}

// Returning nullptr from an opener means no form opens.
void RegisterCheckOutForms()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSfTf"), []() -> QWidget* {
        // The readings first: closed without 确定, no check-out opens.
        if (!TfrmSfTf::TakeReadings())
            return nullptr;
        return new TfrmSfTf;
    });
    // 修改水电刻度 of the current bill in DM->cdsCb (paid-bill correction, meter-reading entry).
    tv::core::RegisterNamedForm(QStringLiteral("TfrmEdit_sdkd"), [] { return static_cast<QWidget*>(new TfrmEdit_sdkd); });
}
