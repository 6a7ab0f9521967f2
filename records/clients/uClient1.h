#pragma once
// uClient1 — 信息综合查询 (function 1): the current tenancies, and for the chosen
// one its house, its client with the photo, the check-in payment and the bills.
#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBText;
class GridView;
}

class TfrmClient1 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClient1(QWidget* parent = nullptr);
    ~TfrmClient1() override;

    using DataSet = tv::data::ClientDataSet;
    DataSet* cdsBill = nullptr;   // current tenancies
    DataSet* cdsFw = nullptr;     // the tenancy's house
    DataSet* cdsClient = nullptr; // the tenancy's client
    DataSet* cdsCb = nullptr;     // the house's bills
    DataSet* cdsLd = nullptr;     // building numbers

    QWidget* Panel_ld = nullptr;  // building links
    QLineEdit* edtCheck = nullptr; // 房号
    QLineEdit* Edit2 = nullptr;    // 客户名称
    QPushButton* BitBtn22 = nullptr; // 查询显示
    QPushButton* BitBtn2 = nullptr;  // 全部数据
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr; // tenancies
    tv::widgets::GridView* cxGrid2DBTableView1 = nullptr; // 历史收租情况

    QGroupBox* GroupBox_fw = nullptr; // 房屋基础信息
    QGroupBox* GroupBox_fy = nullptr; // 每月费用及水电单价
    QGroupBox* GroupBox_dz = nullptr; // 租金递增情况
    QGroupBox* GroupBox_kh = nullptr; // 客户资料
    QGroupBox* GroupBox_rz = nullptr; // 入住缴费信息
    QLabel* Image_tp2 = nullptr;      // the client's photo
    QLabel* lab_sf = nullptr;         // water price caption
    QLabel* lab_df = nullptr;         // electricity price caption
    tv::widgets::DBText* txt_z2 = nullptr;
    tv::widgets::DBText* txt_z3 = nullptr;
    tv::widgets::DBText* txt_fwlx = nullptr; // 房屋类型 (name of the house type)

    // The link texts of the bar, "全部楼栋" first.
    QStringList BuildingLinks() const { return links_; }
    // account: the link's (the head office's links name it), else the session's.
    void LinkClick(const QString& building, const QString& account = {});

    void FormShow();
    void BitBtn22Click();
    void BitBtn2Click();
    // Loads the panels of the current tenancy.
    void ShowDetails();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLinks();
    void layoutLinks();
    DataSet* makeSet(const char* name);
    QStringList links_;
    QList<QLabel*> linkLabels_;
};
