/*
 * A dialog that corrects the water and power readings and usages of one row: the bill in cdsCb or
 * the check-out in cdsTf, both built on one base with six bound edits. FormShow puts the row into
 * edit and records each edit's text in shownValues_. Each edit that is left becomes 0 when blank,
 * is checked as a number, and goes to edited. For a bill, edited prices the utility again at once
 * through RepriceCorrectedBill; for a check-out it accepts the value. 确定 saves through
 * saveEditing: blanks become 0, every value must be numeric, beforeSave prices the changed bill
 * utilities again, and SaveCorrectedReadings posts the row.
 */
#include "tenancy/shared/uEdit_sdkd.h"

#include "tenancy/shared/ReadingCorrection.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using tv::widgets::bound;
using tv::widgets::DBEdit;

TfrmEdit_sdkdBase::TfrmEdit_sdkdBase(tv::data::ClientDataSet* cds, const QString& caption, const char* current,
                                     const char* usage, const char* powerCurrent, const char* powerUsage,
                                     QWidget* parent)
    : EditCycleForm(parent), cds_(cds)
{
    // The edit cycle works on cds: saving, and cancelling when the dialog is closed, act on this
    // dataset.
    editsDataSet(cds);
    setWindowTitle(caption);
    dsData = new tv::widgets::DataSource(cds, this);
    dsData->setObjectName(QStringLiteral("dsData"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    root->addLayout(top);
    lblFwCode = bound<tv::widgets::DBText>(this, "lblFwCode", dsData, "fw_code");
    lblLxr = bound<tv::widgets::DBText>(this, "lblLxr", dsData, "lxr");
    top->addWidget(new QLabel(QStringLiteral("房号："), this), 0, 0);
    top->addWidget(lblFwCode, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("联系人："), this), 0, 2);
    top->addWidget(lblLxr, 0, 3);
    root->addWidget(new QLabel(QStringLiteral("备注：这里只修改水电刻度和用量，不改变金额。"), this));

    auto* box = new QGroupBox(QStringLiteral("抄刻度"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(box);
    // Every reading and usage edit is bound to dsData and goes through leave when the focus leaves
    // it.
    auto edit = [&](const char* name, const char* field) {
        auto* e = bound<DBEdit>(box, name, dsData, field);
        watchExit(e, [this, e] { return leave(e); });
        return e;
    };
    lblLs = new QLabel(box);
    lblLsyl = new QLabel(box);
    lblDf = new QLabel(box);
    lblYdl = new QLabel(box);
    // The current-reading and usage field names come from the subclass (ls, lsyl, df, ydl for a
    // bill; lskd, lsyl1, dbkd, ydl1 for a check-out), while 前刻度 is upls and upydl in both.
    edtLs = edit("edtLs", current);
    edtUpls = edit("edtUpls", "upls");
    edtLsyl = edit("edtLsyl", usage);
    edtDf = edit("edtDf", powerCurrent);
    edtUpydl = edit("edtUpydl", "upydl");
    edtYdl = edit("edtYdl", powerUsage);
    g->addWidget(lblLs, 0, 0);
    g->addWidget(edtLs, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("前刻度："), box), 0, 2);
    g->addWidget(edtUpls, 0, 3);
    g->addWidget(lblLsyl, 0, 4);
    g->addWidget(edtLsyl, 0, 5);
    g->addWidget(lblDf, 1, 0);
    g->addWidget(edtDf, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("前刻度："), box), 1, 2);
    g->addWidget(edtUpydl, 1, 3);
    g->addWidget(lblYdl, 1, 4);
    g->addWidget(edtYdl, 1, 5);
    root->addWidget(box);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnOk);
    root->addLayout(b);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmEdit_sdkdBase::FormShow()
{
    // The captions are set at each show from WaterItemName and PowerItemName, so they follow the
    // names current at that moment.
    lblLs->setText(WaterItemName + QStringLiteral("现刻度："));
    lblLsyl->setText(WaterItemName + QStringLiteral("用量："));
    lblDf->setText(PowerItemName + QStringLiteral("现刻度："));
    lblYdl->setText(PowerItemName + QStringLiteral("用量："));
    // Only a non-empty row that is browsing is put into edit. An inactive or empty dataset is left
    // alone, and editing_ then stays false unless the dataset was already in edit.
    if (cds_->Active() && !cds_->IsEmpty() && cds_->State() == tv::data::DataSetState::Browse)
        cds_->Edit();
    // Recorded after Edit(), so the baseline is the row as stored. edited and beforeSave compare
    // against it to tell what the operator changed.
    for (DBEdit* e : {edtLs, edtUpls, edtLsyl, edtDf, edtUpydl, edtYdl})
        shownValues_[e] = e->text();
    editing_ = cds_->Active() && cds_->State() != tv::data::DataSetState::Browse;
    markEditStart();
}

bool TfrmEdit_sdkdBase::leave(DBEdit* e)
{
    // A blank edit counts as 0. Its text becomes "0", and so does the field when the link's
    // startEdit succeeds, before the number check, so an emptied reading is never refused as not
    // numeric.
    if (e->text().trimmed().isEmpty()) {
        e->setText(QStringLiteral("0"));
        if (e->link().startEdit())
            e->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    // A non-number stops here, and edited is not called, so nothing is priced from it.
    if (!e->checkNumber())
        return false;
    return edited(e);
}

void TfrmEdit_sdkdBase::btnOkClick()
{
    // The edit being left is taken over first (its rule refusing stops here);
    // a refused save stays in edit as typed. Nothing in edit: nothing to save.
    if (!Editing()) {
        accept();
        return;
    }
    const bool saved = saveEditing(btnOk, [this] {
        // Every value is a number before anything is posted.
        for (DBEdit* e : {edtLs, edtUpls, edtLsyl, edtDf, edtUpydl, edtYdl}) {
            if (e->text().trimmed().isEmpty()) {
                e->setText(QStringLiteral("0"));
                if (e->link().startEdit())
                    e->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
            }
            if (!IsNumeric(e->text()))
                return false;
        }
        if (!beforeSave())
            return false;
        SaveCorrectedReadings(cds_);
        return true;
    });
    if (saved)
        accept();
}

// --- the bill -------------------------------------------------------------------------

TfrmEdit_sdkd::TfrmEdit_sdkd(QWidget* parent)
    : TfrmEdit_sdkdBase(DM->cdsCb, QStringLiteral("修改水电刻度"), "ls", "lsyl", "df", "ydl", parent)
{
    setObjectName(QStringLiteral("frmEdit_sdkd"));
}

bool TfrmEdit_sdkd::edited(DBEdit* e)
{
    // A value left as it was prices nothing again: only the operator's
    // change of a reading or usage does.
    if (e->text() == pricedValues_.value(e, shownValues_.value(e)))
        return true;
    // The edit decides both the utility and the way it is priced. The current or previous reading
    // means by the readings; the usage edit means a typed usage. Example: leaving edtYdl changed
    // gives PowerUsage. The flags keep the last way per utility for beforeSave.
    const bool water = e == edtLs || e == edtUpls || e == edtLsyl;
    const bool usage = e == edtLsyl || e == edtYdl;
    (water ? waterTouched_ : powerTouched_) = true;
    (water ? waterUsageTyped_ : powerUsageTyped_) = usage;
    QString refusal;
    const CorrectedBillValue what = water ? (usage ? CorrectedBillValue::WaterUsage : CorrectedBillValue::WaterReading)
                                          : (usage ? CorrectedBillValue::PowerUsage : CorrectedBillValue::PowerReading);
    // Refused or thrown, the message is shown and false is returned. pricedValues_ is not updated,
    // so leaving with the same text tries again.
    try {
        if (!RepriceCorrectedBill(cds_, what, refusal)) {
            tv::core::Info(refusal);
            return false;
        }
    } catch (const std::exception& ex) {
        tv::core::Info(QString::fromUtf8(ex.what()));
        return false;
    }
    // Remembering the priced text stops a second exit with the same value from pricing it again.
    pricedValues_[e] = e->text();
    return true;
}

bool TfrmEdit_sdkd::beforeSave()
{
    // Both utilities are priced again when anything of theirs changed: a
    // refused reading is never saved.
    auto changed = [this](DBEdit* e) { return e->text() != shownValues_.value(e); };
    QString refusal;
    // Water is handled first (i == 0), then power; a refusal on water stops before power.
    for (int i = 0; i < 2; ++i) {
        const bool water = i == 0;
        DBEdit* prev = water ? edtUpls : edtUpydl;
        DBEdit* cur = water ? edtLs : edtDf;
        DBEdit* usage = water ? edtLsyl : edtYdl;
        const bool readings = changed(prev) || changed(cur);
        // A utility is skipped only when none of its edits was priced on leaving and its three
        // texts still match shownValues_.
        if (!(water ? waterTouched_ : powerTouched_) && !readings && !changed(usage))
            continue;
        // A utility priced on leaving reuses the way it was last corrected. Otherwise a changed
        // reading prices by the readings, and only a usage changed alone prices that usage.
        // Example: edtLsyl changed without being left, readings unchanged, gives WaterUsage.
        const bool typed = (water ? waterTouched_ : powerTouched_) ? (water ? waterUsageTyped_ : powerUsageTyped_)
                                                                   : !readings;
        const CorrectedBillValue what = water ? (typed ? CorrectedBillValue::WaterUsage : CorrectedBillValue::WaterReading)
                                              : (typed ? CorrectedBillValue::PowerUsage : CorrectedBillValue::PowerReading);
        try {
            // A refusal shows its message and returns false, so the dialog stays open with the row
            // in edit.
            if (!RepriceCorrectedBill(cds_, what, refusal)) {
                tv::core::Info(refusal);
                return false;
            }
        } catch (const std::exception& ex) {
            tv::core::Info(QString::fromUtf8(ex.what()));
            return false;
        }
    }
    return true;
}

// --- the check-out ---------------------------------------------------------------------

TfrmEdit_sdkd1::TfrmEdit_sdkd1(QWidget* parent)
    : TfrmEdit_sdkdBase(DM->cdsTf, QStringLiteral("修改退房的水电刻度"), "lskd", "lsyl1", "dbkd", "ydl1", parent)
{
    // The check-out has no beforeSave of its own, and its edited accepts every number, so 确定 only
    // checks the numbers and saves the readings and usages.
    setObjectName(QStringLiteral("frmEdit_sdkd1"));
}
