#pragma once
// uCxzs_1 — 租户诚信指数详细情况 `TfrmCxzs_1`: the paid bills behind a score,
// with their late days, and the way to the payment and check-in corrections.
#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TfrmCxzs_1 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCxzs_1(QWidget* parent = nullptr);
    ~TfrmCxzs_1() override;

    tv::data::ClientDataSet* cdsBill = nullptr;
    tv::widgets::DataSource* dsBill = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;
    QLineEdit* edtCheck = nullptr;  // 房号 (contains)
    QLineEdit* Edit1 = nullptr;     // 客户名称 (contains)
    QPushButton* btnRefresh = nullptr; // 刷新
    QPushButton* BitBtn1 = nullptr;    // 查看详细
    QPushButton* BitBtn2 = nullptr;    // 查看入住情况
    QPushButton* btnExcel = nullptr;   // Excel数据导出
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;             // 查看详细情况
    QAction* N2 = nullptr;             // 查看入住情况

    void btnRefreshClick();
    void BitBtn1Click(); // 收取房租纠正 of the row's house and payment month
    void BitBtn2Click(); // 入住纠正 of the row's house
    void btnExcelClick();

protected:
    void showEvent(QShowEvent* e) override;
};
