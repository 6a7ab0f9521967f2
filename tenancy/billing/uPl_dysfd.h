#pragma once
// 批量选择要打印收费单: batch printing of receipts (report\bill.frf), the
// twin of the notice form (uPl_dytzd.h) with 楼栋号 first in the list.
#include "tenancy/billing/uPl_dytzd.h"

class TfrmPl_dysfd : public TfrmPl_dy {
    Q_OBJECT
public:
    explicit TfrmPl_dysfd(QWidget* parent = nullptr);
};
