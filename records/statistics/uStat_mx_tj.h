#pragma once
// uStat_mx_tj — 收租统计报表 `TfrmStat_mx_tj`: the month's rent movements with
// readings and fee items, filled by the server (FGetMx1). Also the window both
// statistics share (TStatisticsWindow): period, building bar, print, export.
#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
class TBuildingLabels;
class TfrDBDataSet;
class TfrReport;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TStatisticsWindow : public QDialog {
    Q_OBJECT
public:
    ~TStatisticsWindow() override;

    tv::data::ClientDataSet* cdsBill = nullptr;
    tv::data::ClientDataSet* cdsTree = nullptr;
    tv::widgets::DataSource* dsBill = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;
    QSpinBox* RzSpinEdit1 = nullptr; // year
    QSpinBox* RzSpinEdit2 = nullptr; // month
    QPushButton* BitBtn1 = nullptr;  // 查询统计
    QPushButton* BitBtn2 = nullptr;  // 打印统计表
    QPushButton* BitBtn3 = nullptr;  // 导出数据
    QPushButton* BitBtn4 = nullptr;  // 自定义显示字段
    TBuildingLabels* Panel_ld = nullptr;
    QLabel* StatusBar1 = nullptr;
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
    QString TitlePrefix;             // the building last chosen, empty before

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BuildingFilter(const QString& label);
    // The month sent to the server: "yyyymm".
    QString Month() const;

protected:
    TStatisticsWindow(const char* objectName, const char* caption, const char* status, QWidget* parent);
    // The columns: called once by the window of each kind after construction.
    void finish();
    void showEvent(QShowEvent* e) override;
    virtual void addColumns() = 0;
    virtual void hideUtilities() = 0;
    virtual void fill(const QString& month) = 0;          // the server's remote method
    virtual QString listSql() const = 0;
    // account: the clicked label's at the head office, else empty
    virtual QString buildingSql(const QString& label, const QString& account) const = 0;

private:
    bool queried_ = false; // 查询统计 has filled the work table for this window
};

class TfrmStat_mx_tj : public TStatisticsWindow {
    Q_OBJECT
public:
    explicit TfrmStat_mx_tj(QWidget* parent = nullptr);

protected:
    void addColumns() override;
    void hideUtilities() override;
    void fill(const QString& month) override;
    QString listSql() const override;
    QString buildingSql(const QString& label, const QString& account) const override;
};

// The month's fill of dzday by one of the statistics methods ("FGetMx1",
// "FGetMx2"): month by reference, the account clauses, the database name.
void FillStatistics(const QString& method, const QString& month);
