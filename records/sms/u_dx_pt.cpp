/*
 * Builds the SMS menu dialog with three buttons stacked in one column. The first instance is
 * recorded in the global frm_dx_pt, and the destructor resets that pointer only when it points
 * here. The greeting and contract-reminder buttons open new TfrmDx1 and TfrmDx3 forms through
 * ShowFunctionForm. The charge-notice button triggers main->act_dx and takes its caption from that
 * action.
 */
#include "records/sms/u_dx_pt.h"

#include "records/sms/uDx1.h"
#include "records/sms/uDx3.h"

#include "core/CoreUi.h"
#include "core/uMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_dx_pt* frm_dx_pt = nullptr;

Tfrm_dx_pt::Tfrm_dx_pt(TfrmMain* main, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_dx_pt"));
    setWindowTitle(QStringLiteral("短信平台"));
    auto* column = new QVBoxLayout(this);
    auto button = [this, column](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumHeight(36);
        column->addWidget(b);
        return b;
    };
    btnDx1 = button("btnDx1", QStringLiteral("短信祝福"));
    btnDx3 = button("btnDx3", QStringLiteral("合同到期短信提醒"));
    // Without main or act_dx the fixed caption is used, and the button is then left unconnected.
    btnDx = button("btnDx", main && main->act_dx ? main->act_dx->text() : QStringLiteral("短信群发收费通知"));
    connect(btnDx1, &QPushButton::clicked, this,
            [] { tv::core::ShowFunctionForm([] { return new TfrmDx1; }, QString()); });
    connect(btnDx3, &QPushButton::clicked, this,
            [] { tv::core::ShowFunctionForm([] { return new TfrmDx3; }, QString()); });
    if (main && main->act_dx)
        connect(btnDx, &QPushButton::clicked, main->act_dx, &QAction::trigger);
    resize(260, 180);
    // A later instance never replaces the one already recorded.
    if (!frm_dx_pt)
        frm_dx_pt = this;
}

Tfrm_dx_pt::~Tfrm_dx_pt()
{
    if (frm_dx_pt == this)
        frm_dx_pt = nullptr;
}

void Tfrm_dx_pt::closeEvent(QCloseEvent* event)
{
    // Closing only hides it; the same window is shown again next time.
    hide();
    // Ignoring the event keeps the dialog alive after hide(), so the global pointer stays valid.
    event->ignore();
}
