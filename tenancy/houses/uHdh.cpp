/*
 * Corrects the current tenant's client row in the shared DM->cdsClient through controls bound to
 * its fields. The ID number box runs a fill step on exit, and 保存 hands the row to
 * SaveTenantCorrection. The dialog closes only when that save succeeds. Whether the form counts as
 * editing is read from the row's own state, not from a flag kept here.
 */
#include "tenancy/houses/uHdh.h"

#include "tenancy/houses/HouseChanges.h"
#include "tenancy/shared/HouseChangeForms.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using tv::widgets::bound;

TfrmHdh::TfrmHdh(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmHdh"));
    setWindowTitle(QStringLiteral("修改租户资料"));
    dsClient = new tv::widgets::DataSource(DM->cdsClient, this);
    dsClient->setObjectName(QStringLiteral("dsClient"));
    editsDataSet(DM->cdsClient);
    auto* root = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("客户资料输入框"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    QWidget* box = GroupBox1;
    auto* s = dsClient;
    lblName = bound<tv::widgets::DBText>(box, "lblName", s, "name");
    cbSex = bound<tv::widgets::DBComboBox>(box, "cbSex", s, "expand1");
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtIdNo = bound<tv::widgets::DBEdit>(box, "edtIdNo", s, "expand2");
    // IdNoExit runs each time focus leaves the main ID number box.
    watchExit(edtIdNo, [this] { IdNoExit(); });
    edtPhone = bound<tv::widgets::DBEdit>(box, "edtPhone", s, "expand4");
    memRemarks = bound<tv::widgets::DBMemo>(box, "memRemarks", s, "expand20");
    memRemarks->setMaximumHeight(60);
    edtNative = bound<tv::widgets::DBEdit>(box, "edtNative", s, "expand5");
    dtpBirth = bound<tv::widgets::DBDateEdit>(box, "dtpBirth", s, "expand9");
    edtBank = bound<tv::widgets::DBEdit>(box, "edtBank", s, "expand19");
    edtName1 = bound<tv::widgets::DBEdit>(box, "edtName1", s, "list");
    edtIdNo1 = bound<tv::widgets::DBEdit>(box, "edtIdNo1", s, "qy");
    edtName2 = bound<tv::widgets::DBEdit>(box, "edtName2", s, "lc");
    edtIdNo2 = bound<tv::widgets::DBEdit>(box, "edtIdNo2", s, "snss");
    for (QLineEdit* id : {static_cast<QLineEdit*>(edtIdNo), static_cast<QLineEdit*>(edtIdNo1),
                          static_cast<QLineEdit*>(edtIdNo2)})
        tv::widgets::FitIdNumber(id);
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("客户名称"), lblName},   {QStringLiteral("性别"), cbSex},
        {QStringLiteral("身份证号"), edtIdNo},   {QStringLiteral("联系电话"), edtPhone},
        {QStringLiteral("籍贯"), edtNative},     {QStringLiteral("出生日期"), dtpBirth},
        {QStringLiteral("银行账号"), edtBank},   {QStringLiteral("客户名称1"), edtName1},
        {QStringLiteral("身份证号1"), edtIdNo1}, {QStringLiteral("客户名称2"), edtName2},
        {QStringLiteral("身份证号2"), edtIdNo2},
    };
    int i = 0;
    // The rows are laid out two pairs to a grid row, each pair a caption then its control. For
    // example, i=0 goes to row 0, columns 0 and 1; i=1 goes to row 0, columns 2 and 3; i=2 goes to
    // row 1, column 0.
    for (const auto& [caption, w] : rows) {
        g->addWidget(new QLabel(caption, box), i / 2, (i % 2) * 2);
        g->addWidget(w, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // With 11 pairs, the loop ends at i=11, so memoRow is (11+1)/2=6, the row after the last pair
    // (row 5). An even count such as 10 gives 5, which is also the next free row. The memo spans
    // columns 1 to 3.
    const int memoRow = (i + 1) / 2;
    g->addWidget(new QLabel(QStringLiteral("详细说明"), box), memoRow, 0);
    g->addWidget(memRemarks, memoRow, 1, 1, 3);
    root->addWidget(GroupBox1);
    btnSave = tv::tenancy::forms::Button(this, "btnSave", QStringLiteral("保存"));
    root->addWidget(btnSave, 0, Qt::AlignRight);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

void TfrmHdh::IdNoExit()
{
    // Leaving the box while the row is not in edit changes nothing.
    if (!tv::tenancy::forms::Editing(DM->cdsClient))
        return;
    try {
        // Any exception is swallowed without a message, and the fields keep what they held.
        tv::tenancy::FillClientFromIdNumber(*DM->cdsClient);
    } catch (...) {
        // A number that cannot be read fills nothing.
    }
}

void TfrmHdh::btnSaveClick()
{
    try {
        tv::tenancy::SaveTenantCorrection(*DM->cdsClient);
    } catch (const std::exception& e) {
        // A failed save shows its message and leaves the dialog open with the typed values, so the
        // user can save again.
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // accept() is reached only after SaveTenantCorrection returns without throwing.
    accept();
}

bool TfrmHdh::Editing() const
{
    // The state of the shared row decides this, so the row counts as edited from the moment the
    // dialog opens.
    return tv::tenancy::forms::Editing(DM->cdsClient);
}

void RegisterTenantCorrectionForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmHdh"), [] { return new TfrmHdh; });
}
