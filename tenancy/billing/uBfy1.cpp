/*
 * Holds the input box builder and the slip print that both fee-slip forms use, and TfrmBfy1, the
 * form for one new slip. TfrmBfy1 starts the slip every time it is shown. While the slip is typed,
 * each amount's exit recomputes the total. 保存 checks and stores the slip, prints it from its id,
 * and closes the form. After that, saved_ stops any further exits, saves and editing.
 */
#include "tenancy/billing/uBfy1.h"

#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/billing/FeeSlips.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::widgets::DBEdit;
using tv::widgets::bound;

// Each put call places a caption and a control four to a grid row. The caption goes in an even
// column and the control in the odd column after it, so the sixth pair (cell 5) goes to row 1,
// columns 2 and 3.
FeeSlipInputBox BuildFeeSlipInputBox(QWidget* parent, tv::widgets::DataSource* s, bool listForm)
{
    FeeSlipInputBox in;
    in.box = new QGroupBox(QStringLiteral("信息输入框"), parent);
    in.box->setObjectName(QStringLiteral("GroupBox2"));
    QWidget* b = in.box;
    auto* g = new QGridLayout(b);
    int cell = 0;
    auto put = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, b);
        g->addWidget(l, cell / 4, (cell % 4) * 2);
        g->addWidget(w, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
        return l;
    };
    in.lblCode = bound<tv::widgets::DBText>(b, "lblCode", s, "code");
    // Only the list form gets the 选 button next to the room and the 合同号 field.
    if (listForm) {
        auto* row = new QWidget(b);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(in.lblCode, 1);
        in.SpeedButton4 = new QToolButton(row);
        in.SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
        in.SpeedButton4->setText(QStringLiteral("选"));
        h->addWidget(in.SpeedButton4);
        put(QStringLiteral("房    号"), row);
    } else {
        put(QStringLiteral("房    号"), in.lblCode);
    }
    in.edtKhname = bound<DBEdit>(b, "edtKhname", s, "khname");
    put(QStringLiteral("客户名称"), in.edtKhname);
    if (listForm) {
        in.edtHth = bound<DBEdit>(b, "edtHth", s, "hth");
        put(QStringLiteral("合同号"), in.edtHth);
    }
    in.lblDjh = bound<tv::widgets::DBText>(b, "lblDjh", s, "dj_h");
    put(QStringLiteral("单号"), in.lblDjh);
    // names, fields and the editors pushed into amounts share one index order, starting with yj,
    // yj1 and fwzj.
    const QString names[11] = {DepositName1, DepositName2, QStringLiteral("房屋租金"), FeeName0, FeeName01, FeeName1,
                               FeeName2,     FeeName3,     FeeName4,                  FeeName5, FeeName6};
    const char* fields[11] = {"yj", "yj1", "fwzj", "dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 11; ++i) {
        // The first editor is named RzDBEdit1 and the rest RzDBEdit1_1 to RzDBEdit1_10.
        auto* e = bound<DBEdit>(b, i == 0 ? "RzDBEdit1" : QStringLiteral("RzDBEdit1_%1").arg(i).toLatin1().constData(), s,
                                fields[i]);
        in.amounts.push_back(e);
        in.amountLabels.push_back(put(names[i] + QStringLiteral("："), e));
    }
    // The first amount, yj, is the editor that both forms focus when editing starts.
    in.RzDBEdit1 = in.amounts.front();
    in.lblHj = bound<tv::widgets::DBText>(b, "lblHj", s, "hj");
    put(QStringLiteral("应收金额"), in.lblHj);
    in.dtpExpand9 = bound<tv::widgets::DBDateEdit>(b, "dtpExpand9", s, "expand9");
    put(QStringLiteral("收费日期"), in.dtpExpand9);
    in.lblSfr = bound<tv::widgets::DBText>(b, "lblSfr", s, "sfr");
    put(QStringLiteral("收费人"), in.lblSfr);
    in.cbxBank = bound<tv::widgets::DBLookupComboBox>(b, "cbxBank", s, "sflx_type");
    in.cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    put(QStringLiteral("对应银行"), in.cbxBank);
    in.RzDBMemo1 = bound<tv::widgets::DBMemo>(b, "RzDBMemo1", s, "expand20");
    in.RzDBMemo1->setMaximumHeight(60);
    // The memo takes the row after the last filled one. In the list form 19 pairs fill rows 0 to
    // 4, so cell is 19 and the memo goes on row 19/4+1 = 5, spanning seven columns.
    const int memoRow = cell / 4 + 1;
    g->addWidget(new QLabel(QStringLiteral("详细说明"), b), memoRow, 0);
    g->addWidget(in.RzDBMemo1, memoRow, 1, 1, 7);
    return in;
}

bool PrintFeeSlip(TfrReport* report, ClientDataSet* cdsPrint)
{
    // An empty cdsPrint shows a message and returns false without loading the report.
    if (cdsPrint->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有数据打印"));
        return false;
    }
    report->LoadFromFile(ProgramDir + QStringLiteral("report\\bfy.frf"));
    SetFeeMemos(report, false, false);
    // The result is whatever PreviewReport returns.
    return PreviewReport(report);
}

TfrmBfy1::TfrmBfy1(QWidget* parent) : EditCycleForm(parent)
{
    // The house account is taken before the data source and the print set are made.
    TakeHouseAccount(this, PickedHouseId);
    setObjectName(QStringLiteral("frmBfy1"));
    setWindowTitle(QStringLiteral("中途补交费用"));
    dsBfy = NamedDataSource(this, "dsBfy", DM->cdsBfy);
    editsDataSet(DM->cdsBfy);
    MakePrintSet(this, "cdsPrint", "dsTemp", cdsPrint, frReport1, frDBDataSet1);

    auto* root = new QVBoxLayout(this);
    input = BuildFeeSlipInputBox(this, dsBfy, false);
    root->addWidget(input.box);
    for (DBEdit* e : input.amounts)
        watchExit(e, [this, e] { return RzDBEdit1Exit(e); });
    auto* buttons = new QHBoxLayout;
    btnAdd = NamedButton(this, "btnAdd", QStringLiteral("新增"));
    // btnAdd and BitBtn1 stay hidden: the slip is started by FormShow and printed by 保存.
    btnAdd->hide();
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存"));
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("普通收费单"));
    BitBtn1->hide();
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnSave);
    buttons->addWidget(BitBtn1);
    root->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

void TfrmBfy1::FormShow()
{
    btnAddClick();
}

void TfrmBfy1::btnAddClick()
{
    try {
        // The new slip's id is kept so that the print after saving reads this slip.
        slipId_ = StartNewFeeSlip(*DM->cdsBfy, PickedHouseId, PickedCode, PickedInfo);
    } catch (const std::exception& e) {
        ShowStepError(e);
        // When starting fails there is no slip id, and the focus is not moved.
        return;
    }
    markEditStart(); // the new slip's own values are no typing
    input.RzDBEdit1->setFocus();
}

bool TfrmBfy1::Editing() const
{
    const auto state = DM->cdsBfy->State();
    // After a successful save this is false even if the data set is still in insert or edit.
    return !saved_ && (state == tv::data::DataSetState::Insert || state == tv::data::DataSetState::Edit);
}

bool TfrmBfy1::RzDBEdit1Exit(DBEdit* e)
{
    ClientDataSet* cds = DM->cdsBfy;
    // Exits are ignored once saved, or when there is no row in insert or edit.
    if (saved_ || !cds->Active() || cds->State() == tv::data::DataSetState::Browse)
        return true;
    if (!TakeNumber(e))
        return false;
    RecomputeFeeSlipTotal(*cds);
    return true;
}

void TfrmBfy1::btnSaveClick()
{
    ClientDataSet* cds = DM->cdsBfy;
    if (saved_ || !cds->Active() || cds->State() == tv::data::DataSetState::Browse)
        return;
    // The focused editor's value must be taken first; if that fails, the save stops.
    if (!takeOverFocusedEdit(input.RzDBMemo1))
        return;
    if (!NotRefused(FeeSlipSaveRefusal(*cds)))
        return;
    try {
        SaveFeeSlip(*cds);
    } catch (const std::exception& e) {
        // The row is back in insert as typed, so that 保存 can be pressed again.
        ShowStepError(e);
        return;
    }
    // saved_ is set before printing and closing so that Editing and the exit rules already count
    // the slip as stored. A failed print only shows its error, and the form still closes.
    saved_ = true;
    BitBtn1Click();
    accept();
}

void TfrmBfy1::BitBtn1Click()
{
    try {
        // The stored slip is read by slipId_ into cdsPrint.
        OpenSql(FeeSlipPrintSql(slipId_), cdsPrint);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    PrintFeeSlip(frReport1, cdsPrint);
}
