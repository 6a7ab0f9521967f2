/*
 * Builds the 错误纠正 window: four buttons, two per row, each either running a main-window function by
 * its action name or opening a form by its class name.
 */
#include "records/housekeeping/uCwjz.h"

#include "records/housekeeping/PanelActions.h"

#include <QGridLayout>
#include <QPushButton>

TfrmCwjz::TfrmCwjz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCwjz"));
    setWindowTitle(QStringLiteral("错误纠正"));
    auto* g = new QGridLayout(this);
    // The index fills the grid row by row in two columns: index 3 goes to row 1, column 1, so the
    // four buttons make a 2x2 block.
    auto button = [&](const char* name, const QString& caption, int index) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(140, 48);
        g->addWidget(b, index / 2, index % 2);
        return b;
    };
    btn_client_into = button("btn_client_into", QStringLiteral("客户入住纠正"), 0);
    btn_sftf = button("btn_sftf", QStringLiteral("退房信息纠正"), 1);
    btn_sf1 = button("btn_sf1", QStringLiteral("收费数据纠正"), 2);
    btn_bfy = button("btn_bfy", QStringLiteral("中途补交费用"), 3);
    connect(btn_client_into, &QPushButton::clicked, this, [] { RunMainAction("act_client_into"); });
    connect(btn_sftf, &QPushButton::clicked, this, [] { RunMainAction("act_sftf"); });
    connect(btn_sf1, &QPushButton::clicked, this, [] { RunMainAction("act_sf1"); });
    connect(btn_bfy, &QPushButton::clicked, this, [] { OpenFormByName(QStringLiteral("TfrmBfy")); });
}
