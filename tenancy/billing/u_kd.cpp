/*
 * Edits a bill's water and electricity meter readings in the current row of DM->cdsCb. Each meter
 * has a current reading, a previous reading and a 换表 box, and the usage edit appears only while
 * that box is ticked. Every reading and usage edit is checked as a number when the operator leaves
 * it. 确定 first takes over the focused edit, then sets ReadingsConfirmed and accepts. FormShow
 * clears that flag, renames the labels after the configured item names, brings visibility in line
 * with the boxes and marks the edit start. Editing() reports whether cdsCb is active in Edit or
 * Insert state.
 */
#include "tenancy/billing/u_kd.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/ui/FormRunner.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using tv::widgets::bound;
using tv::widgets::DBEdit;

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

Tfrm_kd::Tfrm_kd(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frm_kd"));
    setWindowTitle(QStringLiteral("水电刻度输入窗体"));
    dsCb = new tv::widgets::DataSource(DM->cdsCb, this);
    dsCb->setObjectName(QStringLiteral("dsCb"));
    editsDataSet(DM->cdsCb);

    auto* root = new QVBoxLayout(this);
    GroupBox13 = new QGroupBox(QStringLiteral("抄刻度"), this);
    GroupBox13->setObjectName(QStringLiteral("GroupBox13"));
    root->addWidget(GroupBox13);
    auto* g = new QGridLayout(GroupBox13);
    // Previous readings are marked by a blue label and a tinted edit, to set them apart from the
    // current reading.
    const QString previousStyle = QStringLiteral("color: blue;");
    const QString tinted = QStringLiteral("background: #e8f0ff;");

    // Water above the line.
    Label18 = label(GroupBox13, "Label18", QStringLiteral("冷水现刻度："));
    RzDBEdit5 = bound<DBEdit>(GroupBox13, "RzDBEdit5", dsCb, "ls");
    Label76 = label(GroupBox13, "Label76", QStringLiteral("前刻度："));
    Label76->setStyleSheet(previousStyle);
    RzDBEdit2 = bound<DBEdit>(GroupBox13, "RzDBEdit2", dsCb, "upls");
    RzDBEdit2->setStyleSheet(tinted);
    RzDBCheckBox16 = bound<tv::widgets::DBCheckBox>(GroupBox13, "RzDBCheckBox16", dsCb, "isls");
    RzDBCheckBox16->setText(QStringLiteral("换表"));
    RzDBCheckBox16->setStyleSheet(QStringLiteral("color: red;"));
    Label8 = label(GroupBox13, "Label8", QStringLiteral("冷水用量："));
    RzDBEdit15 = bound<DBEdit>(GroupBox13, "RzDBEdit15", dsCb, "lsyl");
    g->addWidget(Label18, 0, 0);
    g->addWidget(RzDBEdit5, 0, 1);
    g->addWidget(Label76, 0, 2);
    g->addWidget(RzDBEdit2, 0, 3);
    g->addWidget(RzDBCheckBox16, 0, 4);
    g->addWidget(Label8, 1, 0);
    g->addWidget(RzDBEdit15, 1, 1);

    auto* line = new QFrame(GroupBox13);
    line->setFrameShape(QFrame::HLine);
    g->addWidget(line, 2, 0, 1, 5);

    // Electricity below it.
    Label21 = label(GroupBox13, "Label21", QStringLiteral("电表现刻度："));
    RzDBEdit13 = bound<DBEdit>(GroupBox13, "RzDBEdit13", dsCb, "df");
    Label78 = label(GroupBox13, "Label78", QStringLiteral("前刻度："));
    Label78->setStyleSheet(previousStyle);
    RzDBEdit4 = bound<DBEdit>(GroupBox13, "RzDBEdit4", dsCb, "upydl");
    RzDBEdit4->setStyleSheet(tinted);
    RzDBCheckBox18 = bound<tv::widgets::DBCheckBox>(GroupBox13, "RzDBCheckBox18", dsCb, "isdb");
    RzDBCheckBox18->setText(QStringLiteral("换表"));
    RzDBCheckBox18->setStyleSheet(QStringLiteral("color: red;"));
    Label1 = label(GroupBox13, "Label1", QStringLiteral("用电量："));
    RzDBEdit18 = bound<DBEdit>(GroupBox13, "RzDBEdit18", dsCb, "ydl");
    g->addWidget(Label21, 3, 0);
    g->addWidget(RzDBEdit13, 3, 1);
    g->addWidget(Label78, 3, 2);
    g->addWidget(RzDBEdit4, 3, 3);
    g->addWidget(RzDBCheckBox18, 3, 4);
    g->addWidget(Label1, 4, 0);
    g->addWidget(RzDBEdit18, 4, 1);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter confirms the readings, as in the check-out's readings dialog.
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    root->addLayout(buttons);

    // Includes the usage edits, so a usage typed after ticking 换表 is checked like a reading.
    for (DBEdit* e : {RzDBEdit5, RzDBEdit2, RzDBEdit15, RzDBEdit13, RzDBEdit4, RzDBEdit18})
        watchExit(e, [this, e] { return readingLeft(e); });

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(RzDBCheckBox16, &QCheckBox::toggled, this, [this] { RzDBCheckBox16Click(); });
    connect(RzDBCheckBox18, &QCheckBox::toggled, this, [this] { RzDBCheckBox18Click(); });
}

void Tfrm_kd::FormShow()
{
    // Cleared on every show, so closing without 确定 leaves it false even after an earlier
    // confirmation.
    ReadingsConfirmed = false;
    Label18->setText(WaterItemName + QStringLiteral("现刻度："));
    Label21->setText(PowerItemName + QStringLiteral("现刻度："));
    Label8->setText(WaterItemName + QStringLiteral("用量："));
    Label1->setText(PowerItemName + QStringLiteral("用量："));
    // toggled fires only on a change, so the handlers are called directly to match the usage edits
    // to the row's loaded isls and isdb values.
    RzDBCheckBox16Click();
    RzDBCheckBox18Click();
    tv::ui::FormRunner::centre(this);
    RzDBEdit5->setFocus();
    markEditStart();
}

bool Tfrm_kd::Editing() const
{
    const tv::data::ClientDataSet& cb = *DM->cdsCb;
    // An inactive set counts as not editing, whatever its last state.
    return cb.Active() && (cb.State() == tv::data::DataSetState::Edit || cb.State() == tv::data::DataSetState::Insert);
}

void Tfrm_kd::RzDBCheckBox16Click()
{
    // Ticked shows the water usage label and edit; unticked hides both.
    const bool on = RzDBCheckBox16->isChecked();
    Label8->setVisible(on);
    RzDBEdit15->setVisible(on);
}

void Tfrm_kd::RzDBCheckBox18Click()
{
    const bool on = RzDBCheckBox18->isChecked();
    Label1->setVisible(on);
    RzDBEdit18->setVisible(on);
}

bool Tfrm_kd::readingLeft(DBEdit* e)
{
    // Refused: the edit cycle puts the focus back into the reading (a click on
    // 确定 comes back through 确定 itself, which stops there).
    return e->checkNumber();
}

void Tfrm_kd::btnOkClick()
{
    // The reading being left is taken over first: a text it refuses keeps the
    // dialog open, so no bill is settled with the reading from before.
    if (!takeOverFocusedEdit(btnOk))
        return;
    ReadingsConfirmed = true;
    accept();
}

void RegisterReadingsForm()
{
    // Registered by name only, unlike TfrmSf1, which also has a function code.
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_kd"), [] { return new Tfrm_kd; });
}
