#pragma once
// 租金递增设置窗体: the increase steps of the house the house editor is adding
// or editing (the shared cdsFw row). 确定 keeps them when the steps lie a year
// apart, for the editor's 保存 to store; 退出 (or closing) puts back what the
// row held when the dialog opened, asking first when something was changed.
#include "core/EditCycle.h"

#include <QObject>
#include <array>

#include "platform/data/ClientDataSet.h"

class QGridLayout;
class QLabel;
class QPushButton;
namespace tv::widgets {
class DataSource;
class DBCheckBox;
class DBDateEdit;
class DBEdit;
}

// The six rows of check box, date and amount of the increase steps, bound to a
// house row; shared by the dialog and the increase list. The form makes
// AmountExit the exit rule of each amount box: leaving one while the row is
// being edited turns an empty text into "0" and checks it.
class IncreaseStepControls : public QObject {
    Q_OBJECT
public:
    IncreaseStepControls(QWidget* host, QGridLayout* grid, int firstRow, tv::widgets::DataSource* source);

    std::array<tv::widgets::DBCheckBox*, 6> checks{};   // is_dz1..6
    std::array<tv::widgets::DBDateEdit*, 6> dates{};    // dzrq1..6
    std::array<tv::widgets::DBEdit*, 6> amounts{};      // dzzj1..6

    // The amount box rule for one box; false when its text is no number (message shown).
    bool AmountExit(int k);
    // Every amount box, in order; false at the first that is no number.
    bool CheckAmounts();

private:
    tv::widgets::DataSource* source_;
};

class Tfrmzj_dz : public EditCycleForm {
    Q_OBJECT
public:
    explicit Tfrmzj_dz(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsFw = nullptr;   // on DM->cdsFw
    QLabel* Label_zj = nullptr;                // 房屋信息现租金：
    IncreaseStepControls* steps = nullptr;
    QPushButton* btnOk = nullptr;              // 确定
    QPushButton* btnExit = nullptr;            // 退出

    void FormShow() override;
    void CheckClick(int k);   // 1..6
    void btnOkClick();
    void btnExitClick();
};

// "Tfrmzj_dz" for the house editor's 递增 button.
void RegisterIncreaseStepsForm();
