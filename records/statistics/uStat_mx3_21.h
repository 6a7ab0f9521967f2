#pragma once
// uStat_mx3_21 — 房租应收已收表 `TfrmStat_mx3_21`: the month's rent on six tabs
// (应收, 已收, 欠费, 不收, 闲置, 合同到期), each with its count in the caption;
// the arrears and contract tabs show each tenant's integrity score.
#include "records/statistics/RentReceivable.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class TBuildingLabels;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class GridView;
}

class TfrmStat_mx3_21 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStat_mx3_21(QWidget* parent = nullptr);
    ~TfrmStat_mx3_21() override;

    tv::data::ClientDataSet* cdsZjdq = nullptr;  // 本月应收
    tv::data::ClientDataSet* cdsZjdq1 = nullptr; // 本月已收
    tv::data::ClientDataSet* cdsQzbj = nullptr;  // 当前欠费
    tv::data::ClientDataSet* cdsbs = nullptr;    // 本月不收
    tv::data::ClientDataSet* cdsKf = nullptr;    // 目前闲置
    tv::data::ClientDataSet* cdsDq = nullptr;    // 合同到期
    tv::data::ClientDataSet* cdsBill = nullptr;  // integrity scores: fw_code, ztname, cxzs, cxdj
    tv::data::ClientDataSet* cdsTree = nullptr;  // building numbers

    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet[6] = {};                       // in ReceivableTab order
    tv::widgets::GridView* cxGrid[6] = {};           // cxGrid1DBTableView1 .. cxGrid6DBTableView1
    TBuildingLabels* Panel_ld = nullptr;             // the first tab's building bar
    QPushButton* BitBtn1 = nullptr;                  // 开始分析
    QPushButton* BitBtn2 = nullptr;                  // 导出

    tv::widgets::GridView* grid(tv::records::ReceivableTab tab) const { return cxGrid[int(tab)]; }
    QWidget* page(tv::records::ReceivableTab tab) const { return TabSheet[int(tab)]; }

    void FormShow();
    void BitBtn1Click(); // the counts into the tab captions
    void BitBtn2Click(); // exports the active tab's grid
    void ReadTab(int index);
    void BuildingFilter(const QString& label);

protected:
    void showEvent(QShowEvent* e) override;

private:
    tv::data::ClientDataSet* dataSet(tv::records::ReceivableTab tab) const;
    void readScores(tv::records::ReceivableTab tab, const tv::records::ReceivableContext& c);
};
