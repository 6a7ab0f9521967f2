/*
 * Builds a dialog with a column of three 40-pixel-high buttons, each of which hands off to another
 * part of the program when clicked. The first runs the main action "act_yz", and the other two
 * open the forms registered as "TfrmYz_fk1" and "TfrmBfy_yz". The buttons stay in public fields
 * after construction.
 */
#include "records/payments/ukzt2.h"

#include "records/payments/ukzt1.h"

#include <QPushButton>
#include <QVBoxLayout>

Tfrmkzt2::Tfrmkzt2(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmkzt2"));
    setWindowTitle(QStringLiteral("业主模块管理"));
    auto* l = new QVBoxLayout(this);
    // The lambda appends each button to the layout as it is made, so the order of the calls below
    // fixes their top-to-bottom order.
    auto button = [this, l](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(40);
        l->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", "业主房源管理");
    BitBtn2 = button("BitBtn2", "付款业主纠正");
    BitBtn3 = button("BitBtn3", "房源支出纠正");
    connect(BitBtn1, &QPushButton::clicked, this, [] { tv::records::RunMainAction("act_yz"); });
    connect(BitBtn2, &QPushButton::clicked, this, [] { tv::records::OpenRegisteredForm("TfrmYz_fk1"); });
    connect(BitBtn3, &QPushButton::clicked, this, [] { tv::records::OpenRegisteredForm("TfrmBfy_yz"); });
}
