/*
 * Edits up to six rent-increase steps of the current row of the shared DM->cdsFw. Each step has an
 * enable flag is_dzK, a start date dzrqK and a rent dzzjK, laid out as one grid row by
 * IncreaseStepControls. FormShow shows the current rent expand5 and puts the row in edit. Ticking
 * a step whose rent is zero fills in a date and rent proposed by ProposeStep. 确定 checks every
 * amount, then all the steps together with IncreaseStepsRefusal, before it accepts. The form never
 * posts the row itself.
 */
#include "tenancy/houses/uzj_dz.h"

#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/houses/HouseChanges.h"
#include "tenancy/shared/HouseChangeForms.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/FormRegistry.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::tenancy::forms::Editing;
using tv::tenancy::forms::Numbered;
using tv::widgets::bound;

// --- the six step rows -----------------------------------------------------------------------------

IncreaseStepControls::IncreaseStepControls(QWidget* host, QGridLayout* grid, int firstRow,
                                           tv::widgets::DataSource* source)
    : QObject(host), source_(source)
{
    // k runs from 1 to 6 as in the field names, for example is_dz1, dzrq1 and dzzj1. i is the
    // array slot, and grid row firstRow+i holds step k.
    for (int k = 1; k <= 6; ++k) {
        const int i = k - 1;
        checks[i] = bound<tv::widgets::DBCheckBox>(host, Numbered("chkDz", k).constData(), source, Numbered("is_dz", k).constData());
        checks[i]->setText(QStringLiteral("启用递增") + tv::tenancy::ChineseNumeral(k));
        dates[i] = bound<tv::widgets::DBDateEdit>(host, Numbered("dtpDz", k).constData(), source, Numbered("dzrq", k).constData());
        amounts[i] = bound<tv::widgets::DBEdit>(host, Numbered("edtDz", k).constData(), source, Numbered("dzzj", k).constData());
        grid->addWidget(checks[i], firstRow + i, 0);
        grid->addWidget(dates[i], firstRow + i, 1);
        grid->addWidget(amounts[i], firstRow + i, 2);
    }
}

bool IncreaseStepControls::AmountExit(int k)
{
    tv::widgets::DBEdit* e = amounts[size_t(k - 1)];
    // Outside an edit, the amount is accepted as it is.
    if (!Editing(source_->DataSet()))
        return true;
    // An empty amount becomes 0 in the box and, when the link can start an edit, in the dzzjK
    // field too. A cleared box therefore means no rent instead of text that is not a number.
    if (e->text().trimmed().isEmpty()) {
        e->setText(QStringLiteral("0"));
        if (e->link().startEdit())
            e->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    return e->checkNumber();
}

bool IncreaseStepControls::CheckAmounts()
{
    // Checking stops at the first amount that fails, so later rows are not checked.
    for (int k = 1; k <= 6; ++k)
        if (!AmountExit(k))
            return false;
    return true;
}

// --- the dialog --------------------------------------------------------------------------------------

Tfrmzj_dz::Tfrmzj_dz(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmzj_dz"));
    setWindowTitle(QStringLiteral("租金递增设置窗体"));
    dsFw = new tv::widgets::DataSource(DM->cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    // Opened inside the house editor's edit: the row is the editor's.
    editsDataSet(DM->cdsFw);

    auto* root = new QVBoxLayout(this);
    Label_zj = new QLabel(this);
    Label_zj->setObjectName(QStringLiteral("Label_zj"));
    root->addWidget(Label_zj);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("启用递增"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("递增开始日期"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("递增后租金(元/月)"), this), 0, 2);
    steps = new IncreaseStepControls(this, grid, 1, dsFw);
    for (int k = 1; k <= 6; ++k)
        watchExit(steps->amounts[size_t(k - 1)], [this, k] { return steps->AmountExit(k); });
    root->addLayout(grid);
    for (int k = 1; k <= 6; ++k)
        connect(steps->checks[size_t(k - 1)], &QCheckBox::clicked, this, [this, k] { CheckClick(k); });

    auto* buttons = new QHBoxLayout;
    btnOk = tv::tenancy::forms::Button(this, "btnOk", QStringLiteral("确定"));
    btnExit = tv::tenancy::forms::Button(this, "btnExit", QStringLiteral("退出"));
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
}

void Tfrmzj_dz::FormShow()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    Label_zj->setText(QStringLiteral("房屋信息现租金：") + ds->FieldByName(QStringLiteral("expand5")).AsString());
    // Only a browsing row is put in edit. A row that is already in edit or insert is left as it
    // is, yet editing_ and markEditStart are set in both cases.
    if (ds->State() == tv::data::DataSetState::Browse)
        ds->Edit();
    editing_ = true;
    markEditStart();
}

void Tfrmzj_dz::CheckClick(int k)
{
    ClientDataSet* ds = DM->cdsFw;
    if (!tv::tenancy::forms::Editing(ds))
        return;
    tv::data::Field& rent = ds->FieldByName(QString::fromLatin1(Numbered("dzzj", k)));
    // A step that already has a rent is kept, and only a zero rent is replaced. For example,
    // ticking step 3 with dzzj3 = 0 sets dzrq3 and dzzj3 from ProposeStep(3, …).
    if (rent.AsFloat() != 0)
        return;
    const tv::tenancy::StepProposal p =
        tv::tenancy::ProposeStep(k, ReadRentSteps(*ds), tv::system::Clock::now().date());
    ds->FieldByName(QString::fromLatin1(Numbered("dzrq", k))).setAsDateTime(QDateTime(p.date, QTime(0, 0)));
    rent.setAsFloat(p.rent);
}

void Tfrmzj_dz::btnOkClick()
{
    ClientDataSet* ds = DM->cdsFw;
    // When the row is not in edit, there is nothing to check and 确定 just closes the dialog.
    if (tv::tenancy::forms::Editing(ds)) {
        // An amount just refused (by a click on 确定 too) stops here: its
        // field went back to the amount before, which is not what was typed.
        if (!takeOverFocusedEdit(btnOk) || !steps->CheckAmounts())
            return;
        // Once every amount has passed on its own, the six steps are checked together. A refusal
        // is shown and the dialog stays open.
        const QString refusal = tv::tenancy::IncreaseStepsRefusal(ReadRentSteps(*ds));
        if (!refusal.isEmpty()) {
            tv::core::Info(refusal);
            return;
        }
    }
    accept();
}

void Tfrmzj_dz::btnExitClick() { reject(); }

void RegisterIncreaseStepsForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmzj_dz"), [] { return new Tfrmzj_dz; });
}
