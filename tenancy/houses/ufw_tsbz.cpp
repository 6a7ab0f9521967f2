/*
 * Edits the free-text mark tp of the current row of the shared DM->cdsFw through one bound edit.
 * 确定 posts and applies the row, then closes the form. wasEditing_ records whether the row was
 * already in edit, both when the form is built and again when it is shown. Editing() counts an
 * edit as this form's own only when it was not.
 */
#include "tenancy/houses/ufw_tsbz.h"

#include "tenancy/shared/HouseChangeForms.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

Tfrmfw_tsbz::Tfrmfw_tsbz(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmfw_tsbz"));
    setWindowTitle(QStringLiteral("房屋特殊标志处理"));
    dsFw = new tv::widgets::DataSource(DM->cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    // The mark is this form's edit unless the house list was editing the row.
    wasEditing_ = tv::tenancy::forms::Editing(DM->cdsFw);
    if (!wasEditing_)
        editsDataSet(DM->cdsFw);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("特殊标志："), this));
    edtTp = tv::widgets::bound<tv::widgets::DBEdit>(this, "edtTp", dsFw, "tp");
    row->addWidget(edtTp, 1);
    root->addLayout(row);
    btnOk = tv::tenancy::forms::Button(this, "btnOk", QStringLiteral("确定"));
    root->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void Tfrmfw_tsbz::showEvent(QShowEvent* e)
{
    EditCycleForm::showEvent(e);
    // Refreshed on every programmatic show, since the row's state then may differ from its state
    // when the form was constructed.
    if (!e->spontaneous())
        wasEditing_ = tv::tenancy::forms::Editing(DM->cdsFw);
}

void Tfrmfw_tsbz::btnOkClick()
{
    tv::data::ClientDataSet* ds = DM->cdsFw;
    try {
        // With no row there is nothing to store, and the form stays open.
        if (!ds->Active() || ds->IsEmpty())
            return;
        if (!tv::tenancy::forms::Editing(ds))
            ds->Edit();
        ds->Post();
        ds->ApplyUpdates(-1);
    } catch (const std::exception& e) {
        ds->ReturnToEdit(); // refused: the mark stays as typed
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

bool Tfrmfw_tsbz::Editing() const
{
    return !wasEditing_ && tv::tenancy::forms::Editing(DM->cdsFw);
}

void RegisterSpecialMarkForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmfw_tsbz"), [] { return new Tfrmfw_tsbz; });
}
