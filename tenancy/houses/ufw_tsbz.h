#pragma once
// 房屋特殊标志处理: the free-text mark tp of the house list's current house (the
// shared cdsFw row). 确定 stores it; closing otherwise asks before it drops
// what was typed, so no later save of the house list stores it unasked.
#include "core/EditCycle.h"

class QPushButton;
namespace tv::widgets {
class DataSource;
class DBEdit;
}

class Tfrmfw_tsbz : public EditCycleForm {
    Q_OBJECT
public:
    explicit Tfrmfw_tsbz(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsFw = nullptr;   // on DM->cdsFw
    tv::widgets::DBEdit* edtTp = nullptr;      // 特殊标志：
    QPushButton* btnOk = nullptr;              // 确定

    void btnOkClick();
    // Typing the mark edits the house's row, unless the house list was
    // editing it already (then the edit is the list's).
    bool Editing() const override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool wasEditing_ = false;
};

// "Tfrmfw_tsbz" for the house list's 房屋特殊标志.
void RegisterSpecialMarkForm();
