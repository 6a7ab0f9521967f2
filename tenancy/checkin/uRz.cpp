/*
 * Builds the 客户入住登记 dialog over DM->cdsClient_into and drives the routines of CheckIn.h from its
 * events. Showing the form opens the dataset, inserts the new row and fills it from the
 * handed-over house, in that order. Exit handlers then react as controls are left: the start date
 * and the settlement day recalculate the dates, and deposits and other amounts recompute the
 * totals. The pickers write the Picked* hand-over values, which takeClient copies into the row. OK
 * checks the refusals, saves everything as one unit, tries the smart meter and closes.
 */
#include "tenancy/checkin/uRz.h"

#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/checkin/CheckIn.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::widgets::DataSource;
using tv::widgets::DBEdit;

namespace {

using tv::widgets::bound;

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Hand-over values of a client pick, emptied before the picker or the card form opens.
void clearPickedClient()
{
    PickedId.clear();
    PickedName.clear();
    PickedPhone.clear();
    PickedIdNo.clear();
}

} // namespace

// Lays out the controls, each bound through dsClient_into to a column of cdsClient_into, and wires
// the exit rules. Captions that depend on the account stay empty here and are set in FormShow.
TfrmRz::TfrmRz(QWidget* parent) : EditCycleForm(parent)
{
    TakeHouseAccount(this, PickedHouseId);
    setObjectName(QStringLiteral("frmRz"));
    setWindowTitle(QStringLiteral("客户入住登记"));
    dsClient_into = new DataSource(DM->cdsClient_into, this);
    dsClient_into->setObjectName(QStringLiteral("dsClient_into"));
    editsDataSet(DM->cdsClient_into);
    DataSource* s = dsClient_into;

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    int row = 0;
    // Puts a caption and its control on the current row: column pair col takes grid columns 2·col
    // and 2·col+1, so col 1 places 合同结束日期 in columns 2 and 3 beside the start date.
    auto pair = [&](const QString& caption, QWidget* w, int col = 0) {
        grid->addWidget(label(this, caption), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };

    RzDBText1 = bound<tv::widgets::DBText>(this, "RzDBText1", s, "fw_code");
    pair(QStringLiteral("房    号："), RzDBText1);
    ++row;
    RzDBText2 = bound<tv::widgets::DBText>(this, "RzDBText2", s, "zkhname");
    pair(QStringLiteral("客户名称："), RzDBText2);
    auto* pick = new QHBoxLayout;
    btnSel = new QPushButton(QStringLiteral("选"), this);
    btnSel->setObjectName(QStringLiteral("btnSel"));
    btnSfz = new QPushButton(QStringLiteral("读身份证扫描卡"), this);
    btnSfz->setObjectName(QStringLiteral("btnSfz"));
    pick->addWidget(btnSel);
    pick->addWidget(btnSfz);
    grid->addLayout(pick, row, 2, 1, 2);
    ++row;
    RzDBEdit1 = bound<DBEdit>(this, "RzDBEdit1", s, "hth");
    pair(QStringLiteral("合同号："), RzDBEdit1);
    ++row;
    dtpStart = bound<tv::widgets::DBDateEdit>(this, "dtpStart", s, "startdate");
    pair(QStringLiteral("合同开始日期："), dtpStart);
    dtpEnd = bound<tv::widgets::DBDateEdit>(this, "dtpEnd", s, "enddate");
    pair(QStringLiteral("合同结束日期："), dtpEnd, 1);
    ++row;
    edtJfdate = bound<tv::widgets::DBNumberEdit>(this, "edtJfdate", s, "jfdate");
    edtJfdate->setDisplayFormat(QStringLiteral(",0;(,0)"));
    edtJfdate->setDecimals(0);
    pair(QStringLiteral("每月结算时间："), edtJfdate);
    dtpZjyxq = bound<tv::widgets::DBDateEdit>(this, "dtpZjyxq", s, "zjyxq_zx");
    pair(QStringLiteral("入住收租截止日期："), dtpZjyxq, 1);
    ++row;
    RzDBText3 = bound<tv::widgets::DBText>(this, "RzDBText3", s, "xzts");
    auto* idle = new QHBoxLayout;
    idle->addWidget(RzDBText3);
    idle->addWidget(label(this, QStringLiteral("(天)")));
    grid->addWidget(label(this, QStringLiteral("闲置天数：")), row, 0);
    grid->addLayout(idle, row, 1);
    ++row;

    GroupBox1 = new QGroupBox(QStringLiteral("入住时房间的水电初始刻度"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QHBoxLayout(GroupBox1);
    lblLs = label(GroupBox1, QString(), "lblLs");
    edtLs = bound<DBEdit>(GroupBox1, "edtLs", s, "ls");
    lblDf = label(GroupBox1, QString(), "lblDf");
    edtDf = bound<DBEdit>(GroupBox1, "edtDf", s, "df");
    g->addWidget(lblLs);
    g->addWidget(edtLs);
    g->addWidget(lblDf);
    g->addWidget(edtDf);
    root->addWidget(GroupBox1);

    auto* money = new QGridLayout;
    root->addLayout(money);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(this, "cbxBank", s, "sflx_type");
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    money->addWidget(label(this, QStringLiteral("对应银行：")), 0, 0);
    money->addWidget(cbxBank, 0, 1);
    dtpKdrq = bound<tv::widgets::DBDateEdit>(this, "dtpKdrq", s, "kdrq");
    money->addWidget(label(this, QStringLiteral("收费日期：")), 0, 2);
    money->addWidget(dtpKdrq, 0, 3);
    edtYjfy = amountEdit(this, "edtYjfy", "yjfy");
    money->addWidget(label(this, QStringLiteral("收取租金：")), 1, 0);
    money->addWidget(edtYjfy, 1, 1);
    RzDBText4 = bound<tv::widgets::DBText>(this, "RzDBText4", s, "ysje");
    money->addWidget(label(this, QStringLiteral("应收金额：")), 1, 2);
    money->addWidget(RzDBText4, 1, 3);
    lblYj1 = label(this, QString(), "lblYj1");
    edtYj1 = bound<DBEdit>(this, "edtYj1", s, "yj1");
    lblYj2 = label(this, QString(), "lblYj2");
    edtYj2 = bound<DBEdit>(this, "edtYj2", s, "yj2");
    money->addWidget(lblYj1, 2, 0);
    money->addWidget(edtYj1, 2, 1);
    money->addWidget(lblYj2, 2, 2);
    money->addWidget(edtYj2, 2, 3);
    lblRzds = label(this, QString(), "lblRzds");
    edtRzds = amountEdit(this, "edtRzds", "rzds");
    lblRzqt = label(this, QString(), "lblRzqt");
    edtRzqt = amountEdit(this, "edtRzqt", "rzqt");
    money->addWidget(lblRzds, 3, 0);
    money->addWidget(edtRzds, 3, 1);
    money->addWidget(lblRzqt, 3, 2);
    money->addWidget(edtRzqt, 3, 3);
    // The six named fees go two per row from grid row 4: field1 and field2 on row 4, field3 and
    // field4 on row 5, field5 and field6 on row 6. i % 2 picks the left or the right pair of
    // columns.
    for (int i = 0; i < 6; ++i) {
        lblField[i] = label(this, QString(), QStringLiteral("lblField%1").arg(i + 1).toLatin1().constData());
        edtField[i] = amountEdit(this, QStringLiteral("edtField%1").arg(i + 1).toLatin1().constData(),
                                 QStringLiteral("field%1").arg(i + 1).toLatin1().constData());
        money->addWidget(lblField[i], 4 + i / 2, (i % 2) * 2);
        money->addWidget(edtField[i], 4 + i / 2, (i % 2) * 2 + 1);
    }
    RzDBMemo1 = bound<tv::widgets::DBMemo>(this, "RzDBMemo1", s, "memo");
    RzDBMemo1->setMaximumHeight(70);
    root->addWidget(label(this, QStringLiteral("详细说明：")));
    root->addWidget(RzDBMemo1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    root->addLayout(buttons);

    // Creation: the readings are hidden when water and electricity are not charged.
    if (NoUtilityCharging == QLatin1String("1"))
        GroupBox1->hide();

    // The two deposits run the deposit rule, and every edit made by amountEdit runs the total
    // rule. An exit that returns false has refused the text.
    watchExit(dtpStart, [this] { StartExit(); });
    watchExit(edtJfdate, [this] { StartExit(); });
    watchExit(edtYj1, [this] { return DepositExit(edtYj1); });
    watchExit(edtYj2, [this] { return DepositExit(edtYj2); });
    connect(btnSel, &QPushButton::clicked, this, [this] { btnSelClick(); });
    connect(btnSfz, &QPushButton::clicked, this, [this] { btnSfzClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

TfrmRz::~TfrmRz()
{
    // A form opened from inside another puts the opener's function back.
    FunctionCode = PrevFunctionCode;
}

DBEdit* TfrmRz::amountEdit(QWidget* parent, const char* name, const char* field)
{
    auto* e = bound<DBEdit>(parent, name, dsClient_into, field);
    watchExit(e, [this, e] { return AmountExit(e); });
    return e;
}

// Insert and Edit both count, since the row can be in either state until it is saved.
bool TfrmRz::Editing() const
{
    const auto state = DM->cdsClient_into->State();
    return state == tv::data::DataSetState::Insert || state == tv::data::DataSetState::Edit;
}

// Captions come from the account's item names before the row is made. The three calls depend on
// each other's order: the row can only be inserted into an open dataset and filled once inserted.
// If any step throws, the form is marked not loaded, so requireLoaded refuses OK, and the message
// is shown.
void TfrmRz::FormShow()
{
    lblLs->setText(WaterItemName + QStringLiteral("刻度："));
    lblDf->setText(PowerItemName + QStringLiteral("刻度："));
    lblYj1->setText(DepositName1 + QStringLiteral("："));
    lblYj2->setText(DepositName2 + QStringLiteral("："));
    lblRzds->setText(FeeName0 + QStringLiteral("："));
    lblRzqt->setText(FeeName01 + QStringLiteral("："));
    const QString* names[6] = {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6};
    for (int i = 0; i < 6; ++i)
        lblField[i]->setText(*names[i] + QStringLiteral("："));
    try {
        OpenCheckInDataSet(DM->cdsClient_into);
        StartCheckInRow(DM->cdsClient_into);
        FillCheckInFromHouse(DM->cdsClient_into);
    } catch (const std::exception& ex) {
        // A half-filled check-in (rent, readings, first payment 0) is never saved.
        setLoaded(false);
        tv::core::Info(QString::fromUtf8(ex.what()));
    }
    markEditStart(); // what the house filled in is no typing
    RzDBEdit1->setFocus();
}

// Recalculates only for a usable settlement day. Nothing happens without a row, and an empty day
// is left for OK to refuse. A day SettleDayInput rejects (for example "35") shows kSettleDayRange
// and leaves the dates untouched. "-1" passes, and RecalculateCheckIn turns it into the derived
// day: a start on the 15th gives 14.
void TfrmRz::StartExit()
{
    tv::data::ClientDataSet* cds = DM->cdsClient_into;
    if (!cds->Active() || cds->IsEmpty())
        return;
    const QString jf = cds->FieldByName(QStringLiteral("jfdate")).AsString().trimmed();
    if (jf.isEmpty())
        return; // OK refuses an empty settlement day
    if (!SettleDayInput(jf)) {
        tv::core::Info(kSettleDayRange);
        return;
    }
    try {
        RecalculateCheckIn(cds);
    } catch (const std::exception& ex) {
        tv::core::Info(QString::fromUtf8(ex.what()));
    }
}

namespace {
// An emptied amount edit becomes "0"; the text decides whether the rule adds up.
QString takeAmount(DBEdit* edit)
{
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
        if (edit->link().startEdit())
            edit->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    const QString t = edit->text();
    if (!edit->checkNumber())
        return QStringLiteral("x"); // not a number: the message was shown
    return t;
}
} // namespace

// Without an active dataset there is no row to check, so leaving is allowed. The deposit rule runs
// even for a refused text: it then skips only the sbyj sum and still recomputes ysje and hj. Its
// own result is ignored because takeAmount already decided.
bool TfrmRz::DepositExit(DBEdit* edit)
{
    if (!DM->cdsClient_into->Active() || DM->cdsClient_into->State() == tv::data::DataSetState::Inactive)
        return true;
    const QString amount = takeAmount(edit);
    ApplyDepositRule(DM->cdsClient_into, amount);
    return amount != QLatin1String("x");
}

// Works like DepositExit but with the total rule: for a refused text only hj is recomputed, and
// ysje keeps its last value.
bool TfrmRz::AmountExit(DBEdit* edit)
{
    if (!DM->cdsClient_into->Active())
        return true;
    const QString amount = takeAmount(edit);
    ApplyTotalRule(DM->cdsClient_into, amount);
    return amount != QLatin1String("x");
}

// After a pick, the deposit exit is run once by hand so that sbyj, ysje and hj are computed before
// the operator goes on at the start date. Nothing changes when the picker handed nothing over.
void TfrmRz::takeClient()
{
    if (TakePickedClient(DM->cdsClient_into)) {
        edtYj1->setFocus();
        DepositExit(edtYj1);
        dtpStart->setFocus();
    }
}

void TfrmRz::btnSelClick()
{
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmSel_client"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // Emptied first, so that a pick left from an earlier use of the picker is not taken when this
    // one closes without a choice.
    clearPickedClient();
    GetAllClass()->FormBasePart->ShowFormModal(factory, QString());
    takeClient();
}

void TfrmRz::btnSfzClick()
{
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("Tfrm_sfz"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // A card form closed without a reading hands nothing over.
    clearPickedClient();
    GetAllClass()->FormBasePart->ShowFormModal(factory, QString());
    takeClient();
}

void TfrmRz::btnOkClick()
{
    // The edit being left is taken over and its exit rule runs first; a text
    // it refuses, or a load that failed, stops the save.
    if (!takeOverFocusedEdit(RzDBMemo1) || !requireLoaded())
        return;

    tv::data::ClientDataSet* cds = DM->cdsClient_into;
    if (!cds->Active() || cds->State() == tv::data::DataSetState::Inactive || cds->IsEmpty())
        return;
    // The client name is taken from the displayed 客户名称 text and the dates as plain days. The first
    // refusal found is shown, and the form stays open.
    const QString why = CheckInRefusal(RzDBText2->text(), cds->FieldByName(QStringLiteral("jfdate")).AsString(),
                                       cbxBank->currentText(),
                                       cds->FieldByName(QStringLiteral("startdate")).AsDateTime().date(),
                                       cds->FieldByName(QStringLiteral("enddate")).AsDateTime().date());
    if (!why.isEmpty()) {
        tv::core::Info(why);
        return;
    }
    // Assigned before the save, so HouseId() holds the house even when the save then fails.
    houseId_ = cds->FieldByName(QStringLiteral("fw_id")).AsString();
    const QString code = cds->FieldByName(QStringLiteral("fw_code")).AsString();
    // A refused unit leaves the row unsaved in the dataset and the form open, so the operator can
    // correct it and press OK again.
    try {
        SaveCheckIn(cds);
    } catch (const tv::core::UnitOfWorkError& e) {
        tv::core::Info(e.text());
        return;
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // Runs only after a saved check-in. A meter message is shown, but it does not keep the form
    // open, because the check-in itself stands.
    const QString meter = SwitchMeterOnAfterCheckIn(code, cds->FieldByName(QStringLiteral("ztname")).AsString());
    if (!meter.isEmpty())
        tv::core::Info(meter);
    accept();
}

void RegisterCheckInForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmRz"), [] { return new TfrmRz; });
}
