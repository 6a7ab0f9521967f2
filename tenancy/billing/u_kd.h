#pragma once
// 水电刻度输入窗体: the small dialog the monthly settlement asks the current
// water and electricity readings with. Every edit is bound to the bill row of
// the data module's cdsCb; "换表" (meter replaced) shows the usage edit so the
// usage is typed directly. 确定 sets ReadingsConfirmed; closing any other way
// leaves it false. A text that is no number is refused where it is typed (an
// exit rule of the edit cycle: the dialog stays open with the focus back in
// the edit, left by Enter, Tab or a click on 确定); the values themselves are
// checked by the bill engine. The dialog is on the edit cycle of the opener's
// bill: it edits while that row is in edit; the window box and Esc ask before
// they drop what was typed and put back the values the row held when the
// dialog opened.
#include "core/EditCycle.h"

#include "platform/widgets/DataControls.h"

class QGroupBox;
class QLabel;
class QPushButton;

class Tfrm_kd : public EditCycleForm {
    Q_OBJECT
public:
    explicit Tfrm_kd(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsCb = nullptr;
    QGroupBox* GroupBox13 = nullptr;                  // 抄刻度
    QLabel* Label18 = nullptr;                        // water name + 现刻度：
    tv::widgets::DBEdit* RzDBEdit5 = nullptr;         // ls
    QLabel* Label76 = nullptr;                        // 前刻度：
    tv::widgets::DBEdit* RzDBEdit2 = nullptr;         // upls
    tv::widgets::DBCheckBox* RzDBCheckBox16 = nullptr; // 换表 isls
    QLabel* Label8 = nullptr;                         // water name + 用量：
    tv::widgets::DBEdit* RzDBEdit15 = nullptr;        // lsyl
    QLabel* Label21 = nullptr;                        // power name + 现刻度：
    tv::widgets::DBEdit* RzDBEdit13 = nullptr;        // df
    QLabel* Label78 = nullptr;                        // 前刻度：
    tv::widgets::DBEdit* RzDBEdit4 = nullptr;         // upydl
    tv::widgets::DBCheckBox* RzDBCheckBox18 = nullptr; // 换表 isdb
    QLabel* Label1 = nullptr;                         // power name + 用量：
    tv::widgets::DBEdit* RzDBEdit18 = nullptr;        // ydl
    QPushButton* btnOk = nullptr;                     // 确定

    void FormShow() override;
    void btnOkClick();
    void RzDBCheckBox16Click();
    void RzDBCheckBox18Click();

    // While the bill row it types into is in edit.
    bool Editing() const override;

protected:
    // The dialog is shown only to type into the settlement's new bill.
    bool exitRulesLive() const override { return true; }

private:
    bool readingLeft(tv::widgets::DBEdit* edit);
};

// The house list's settlement opens the dialog by this name too.
void RegisterReadingsForm();
