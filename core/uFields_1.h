#pragma once
// The column chooser of the banded view (the financial journal's grid). Its
// first filling lists only the shown columns that have a caption, without
// widths or positions; the opener then calls HideBandedColumns.
#include "core/uFields.h"

class TfrmFields_1 : public TfrmFieldsBase {
public:
    explicit TfrmFields_1(QWidget* parent = nullptr) : TfrmFieldsBase(true, parent) {}
};
