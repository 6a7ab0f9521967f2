#pragma once
// The house picker: lists the account's houses (HousePickMode 1: only the let
// ones) and hands the chosen one back in PickedHouseId, PickedCode,
// PickedInfo, PickedExpand6, PickedMeterNo, PickedDxze, PickedPaidUntil and
// PickedYskye. Closing without a choice leaves PickedHouseId empty; closing
// in any way puts HousePickMode back to 0.
#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TBuildingLabels;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TfrmSel_fw : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSel_fw(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsFw = nullptr;     // the listed houses
    tv::data::ClientDataSet* cdsStat1 = nullptr;  // current tenancies
    tv::data::ClientDataSet* cdsTree = nullptr;   // buildings of the label row
    tv::widgets::DataSource* dsFw = nullptr;
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    TBuildingLabels* Panel_ld = nullptr;

    QGroupBox* GroupBox1 = nullptr;   // 快速定位
    QLineEdit* Edit1 = nullptr;       // 房号
    QListWidget* ResultList_fh = nullptr;
    QLineEdit* Edit3 = nullptr;       // 客户名称
    QLabel* Label_sh = nullptr;       // 锁号 (hidden)
    QLineEdit* Edit2 = nullptr;       // hidden internal-code box
    QPushButton* btnQuery = nullptr;  // 查询显示
    QPushButton* btnAll = nullptr;    // 全部数据
    QPushButton* btnSelect = nullptr; // 选择
    QPushButton* btnBack = nullptr;   // 返回

    QStringList SourceList_fh;

    void FormCreate();
    void FormShow();
    void btnAllClick();
    void btnQueryClick();
    void BuildingFilter(const QString& label);
    void Edit1Change();
    void btnSelectClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    static bool rentedOnly();
    bool shown_ = false;
};
