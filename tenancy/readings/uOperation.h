#pragma once
// 每月抄表 (function 27): the unpaid bills of the current tenancies and the
// entry of one month's water and electricity readings of a let house; edits
// and deletes unpaid bills, opens the reading correction and the batch
// settlement. The computing and saving is MeterReadings. The list buttons,
// the grid, the input box, 取消 and 保存 carry Tag 27.
#include "core/EditCycle.h"

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TBuildingLabels;

class TfrmOperation : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmOperation(QWidget* parent = nullptr);
    ~TfrmOperation() override;

    tv::widgets::DataSource* dsCb = nullptr;
    QLineEdit* Edit1 = nullptr;            // 房号
    QPushButton* BitBtn2 = nullptr;        // 查询显示
    QPushButton* btnRefresh = nullptr;     // 全部数据
    TBuildingLabels* Panel_ld = nullptr;
    QPushButton* BitBtn7 = nullptr;        // 批量抄表
    QPushButton* BitBtn4 = nullptr;        // 新增抄表
    QPushButton* BitBtn22 = nullptr;       // 删除
    QPushButton* BitBtn17 = nullptr;       // 编辑
    QPushButton* BitBtn1 = nullptr;        // 修改水电刻度 (Tag 112)
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                 // 导出抄表单
    QAction* N2 = nullptr;                 // 自定义显示字段
    QGroupBox* GroupBox2 = nullptr;        // 结算输入框
    tv::widgets::DBText* lblFwCode = nullptr;
    QToolButton* SpeedButton5 = nullptr;   // 选
    QToolButton* SpeedButton1 = nullptr;   // 重取前刻度
    tv::widgets::DBText* lblZfdate = nullptr;
    tv::widgets::DBSpinEdit* RzSpinEdit1 = nullptr; // year
    tv::widgets::DBSpinEdit* RzSpinEdit2 = nullptr; // month
    QGroupBox* GroupBox3 = nullptr;        // 抄刻度
    QLabel* lblLs = nullptr;
    QLabel* lblDf = nullptr;
    tv::widgets::DBEdit* edtLs = nullptr;
    tv::widgets::DBEdit* edtUpls = nullptr;
    tv::widgets::DBEdit* edtDf = nullptr;
    tv::widgets::DBEdit* edtUpydl = nullptr;
    QLabel* lblLsyl = nullptr;
    QLabel* lblYdl = nullptr;
    tv::widgets::DBEdit* edtLsyl = nullptr;
    tv::widgets::DBEdit* edtYdl = nullptr;
    tv::widgets::DBCheckBox* RzDBCheckBox16 = nullptr; // 换表 (water)
    tv::widgets::DBCheckBox* RzDBCheckBox18 = nullptr; // 换表 (electricity)
    QPushButton* BitBtn5 = nullptr;        // 保存
    QPushButton* BitBtn14 = nullptr;       // 取消

    void FormShow() override;
    void BitBtn2Click();
    void btnRefreshClick();
    void BuildingClick(const QString& label);
    void BitBtn4Click();
    void SpeedButton5Click();
    void SpinChange();
    void SpeedButton1Click();
    void BitBtn5Click();
    void BitBtn14Click();
    void BitBtn17Click();
    void BitBtn22Click();
    void BitBtn1Click();
    void BitBtn7Click();
    // Leaving a reading: an empty one becomes 0, a non-number is named (false).
    bool ReadingExit(tv::widgets::DBEdit* edit);

    bool Editing() const override { return inEditMode(); }
    bool Saving() const { return saving_; }
    bool EditFlag() const { return editFlag_; }

protected:
    // 取消; closing with 是 and a discarded reading run it too.
    void abandonEdit() override;
    bool exitRulesLive() const override { return inEditMode(); }

private:
    void load(const QString& sql);
    void showUsage();
    bool inEditMode() const;

    bool saving_ = false;
    bool editFlag_ = false;
    bool preparedAgain_ = false;
};

// Function 27 and the class name.
void RegisterMeterReadingForms();
