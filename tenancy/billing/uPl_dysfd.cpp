/*
 * Receipt batch print window: the shared base built with receipts true.
 */
#include "tenancy/billing/uPl_dysfd.h"

TfrmPl_dysfd::TfrmPl_dysfd(QWidget* parent) : TfrmPl_dy(true, parent)
{
    setObjectName(QStringLiteral("frmPl_dysfd"));
    setWindowTitle(QStringLiteral("批量选择要打印收费单"));
}
