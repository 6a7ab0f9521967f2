/*
 * Builds the SMS platform dialog: a single button that takes its caption from the main window's
 * act_dx action and triggers that action when clicked, or shows a fixed caption with no link when
 * there is no main window or action. The first instance made becomes frm_dx_pt.
 */
#include "u_dx_pt.h"

#include "uMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_dx_pt* frm_dx_pt = nullptr;

Tfrm_dx_pt::Tfrm_dx_pt(TfrmMain* main, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_dx_pt"));
    setWindowTitle(QStringLiteral("短信平台"));
    auto* column = new QVBoxLayout(this);
    btnDx = new QPushButton(this);
    btnDx->setObjectName(QStringLiteral("btnDx"));
    btnDx->setText(main && main->act_dx ? main->act_dx->text() : QStringLiteral("短信群发收费通知"));
    column->addWidget(btnDx);
    if (main && main->act_dx)
        connect(btnDx, &QPushButton::clicked, main->act_dx, &QAction::trigger);
    if (!frm_dx_pt)
        frm_dx_pt = this;
}

Tfrm_dx_pt::~Tfrm_dx_pt()
{
    // Only the registered instance clears the global, so destroying a later one leaves the first
    // still reachable.
    if (frm_dx_pt == this)
        frm_dx_pt = nullptr;
}

void Tfrm_dx_pt::closeEvent(QCloseEvent* event)
{
    // Closing only hides it; the same instance is shown again.
    hide();
    event->ignore();
}
