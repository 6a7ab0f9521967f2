/*
 * Builds the dialog for a check-out's final water and electricity readings for the house in
 * PickedHouseId and PickedCode. FormShow loads the previous readings with LoadCheckoutReadings and
 * puts them both in the previous edits and, as a proposal, in the final edits. If that read
 * throws, FormShow marks the form as not loaded. btnOkClick then stops unless requireLoaded
 * passes, hands all four texts to ConfirmCheckoutReadings, and calls accept only when that call
 * returns true.
 */
#include "tenancy/checkout/uTf_sub.h"

#include "tenancy/checkout/CheckOut.h"

#include "core/CoreUi.h"
#include "core/Session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Creates a line edit carrying the given object name.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TfrmTf_sub::TfrmTf_sub(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmTf_sub"));
    setWindowTitle(QStringLiteral("退房水电刻度录入"));
    auto* root = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    root->addLayout(g);
    lblFwCode = new QLabel(this);
    lblFwCode->setObjectName(QStringLiteral("lblFwCode"));
    lblCbdate = new QLabel(this);
    lblCbdate->setObjectName(QStringLiteral("lblCbdate"));
    g->addWidget(new QLabel(QStringLiteral("房号："), this), 0, 0);
    g->addWidget(lblFwCode, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("上次抄表日期："), this), 0, 2);
    g->addWidget(lblCbdate, 0, 3);
    lblLs = new QLabel(this);
    lblLs->setObjectName(QStringLiteral("lblLs"));
    lblDf = new QLabel(this);
    lblDf->setObjectName(QStringLiteral("lblDf"));
    edtUpls = edit(this, "edtUpls");
    edtUpydl = edit(this, "edtUpydl");
    edtLs = edit(this, "edtLs");
    edtDf = edit(this, "edtDf");
    for (QLineEdit* e : {edtUpls, edtUpydl})
        e->setStyleSheet(QStringLiteral("color: blue;"));
    g->addWidget(new QLabel(QStringLiteral("前刻度："), this), 1, 0);
    g->addWidget(edtUpls, 1, 1);
    g->addWidget(lblLs, 1, 2);
    g->addWidget(edtLs, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("前刻度："), this), 2, 0);
    g->addWidget(edtUpydl, 2, 1);
    g->addWidget(lblDf, 2, 2);
    g->addWidget(edtDf, 2, 3);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnOk);
    root->addLayout(b);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmTf_sub::FormShow()
{
    // The labels are set on each show, so they follow the current water and power item names.
    lblLs->setText(WaterItemName + QStringLiteral("现刻度："));
    lblDf->setText(PowerItemName + QStringLiteral("现刻度："));
    try {
        const CheckoutReadingStart s = LoadCheckoutReadings(PickedHouseId);
        edtUpls->setText(s.prevWater);
        edtUpydl->setText(s.prevPower);
        // The final edits start at the previous values, so confirming without changes leaves final
        // equal to previous.
        edtLs->setText(s.prevWater);
        edtDf->setText(s.prevPower);
        // An invalid last-reading date leaves the label blank.
        lblCbdate->setText(s.lastReading.isValid() ? s.lastReading.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    } catch (const std::exception& ex) {
        // Marking the form as not loaded makes btnOkClick refuse, so no usage is priced from
        // readings that were never read.
        setLoaded(false);
        tv::core::Info(QString::fromUtf8(ex.what()));
    }
    // The room code is shown even when the readings failed to load.
    lblFwCode->setText(PickedCode);
    edtLs->setFocus();
    // Focus goes to the final water reading with its text selected, so typing replaces the
    // proposal.
    edtLs->selectAll();
}

void TfrmTf_sub::btnOkClick()
{
    if (!requireLoaded())
        return;
    QString error;
    try {
        // A false result carries its reason in error, and the dialog stays open. Exceptions are
        // shown the same way.
        if (!ConfirmCheckoutReadings(PickedHouseId, edtUpls->text(), edtUpydl->text(), edtLs->text(), edtDf->text(),
                                     error)) {
            tv::core::Info(error);
            return;
        }
    } catch (const std::exception& ex) {
        tv::core::Info(QString::fromUtf8(ex.what()));
        return;
    }
    accept();
}
