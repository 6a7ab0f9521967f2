#pragma once
// 退房水电刻度录入: the final water and electricity readings of a check-out.
// Shows the previous readings (editable, blue) and proposes them as the final
// ones; 确定 prices the usages with the house's tariff and hands them to the
// check-out form (CheckOut.h). Closed any other way it hands nothing over.
// When the previous readings could not be read, 确定 refuses: the usages
// would be priced from 0.
#include "core/EditCycle.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmTf_sub : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmTf_sub(QWidget* parent = nullptr);

    QLabel* lblFwCode = nullptr;     // room
    QLabel* lblCbdate = nullptr;     // last reading date
    QLabel* lblLs = nullptr;         // WaterItemName + "现刻度："
    QLabel* lblDf = nullptr;         // PowerItemName + "现刻度："
    QLineEdit* edtUpls = nullptr;    // previous water reading
    QLineEdit* edtUpydl = nullptr;   // previous electricity reading
    QLineEdit* edtLs = nullptr;      // final water reading
    QLineEdit* edtDf = nullptr;      // final electricity reading
    QPushButton* btnOk = nullptr;    // 确定

    void FormShow() override;
    // Refused while the previous readings could not be read.
    void btnOkClick();
};
