#pragma once
// 批量选择要打印通知单: batch printing of payment notices (report\bill2.frf);
// TfrmPl_dysfd (uPl_dysfd.h) is its twin for receipts. Opening clears the
// account's print marks (isqdtf) and lists the unpaid bills in cdsCb; the
// operator narrows by building, ticks 选择打印 and presses 确定打印: one
// report holds the bills the list shows ticked, in the houses' display order,
// and a ticked bill it cannot take (paid, gone, no current tenancy) is named
// with why. A tick is the window's (WindowTicks), never an edit of the bill:
// the list is never put into edit, so at the head office it stays every
// account's and a print takes the ticked bills of every account; the ticks
// stay across the lists read (a building, 全部楼栋); 确定打印 stores the ticks
// changed by hand as the bills' marks, by id. A mark another desk left (or the
// head office's other accounts' marks, which its opening leaves) shows
// unticked and is neither printed nor cleared. 收租结束日期 is shown only: it
// becomes the house's paid-until date when the bill is paid, and is corrected
// in the payment form.
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/WindowTicks.h"

#include "platform/widgets/GridView.h"

class TBuildingLabels;

class TfrmPl_dy : public EditCycleForm {
    Q_OBJECT
public:
    // receipts: the receipt form (bill.frf, the house's area as mj).
    explicit TfrmPl_dy(bool receipts, QWidget* parent = nullptr);
    ~TfrmPl_dy() override;

    tv::widgets::DataSource* dsCb = nullptr;
    tv::data::ClientDataSet* cdsTzd = nullptr;   // print rows (provider dsPublic)
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
    TBuildingLabels* Panel_ld = nullptr;
    tv::widgets::GridView* cxGridDBTableView3 = nullptr;
    QPushButton* BitBtn2 = nullptr;              // 确定打印

    void FormShow() override;
    void BuildingFilter(const QString& label);
    void BitBtn2Click();

    // Ticks or clears 选择打印 of a listed row as the operator's click does.
    bool Tick(int row, bool on);

private:
    void load(const QString& sql);
    // "房号：A#101，已收费" for each bill of `ids` the print did not take.
    static QString NotPrintedText(const QList<qint64>& ids);

    bool receipts_;
    int markColumn_ = -1;
    WindowTicks ticks_{QStringLiteral("isqdtf")};
};

class TfrmPl_dytzd : public TfrmPl_dy {
    Q_OBJECT
public:
    explicit TfrmPl_dytzd(QWidget* parent = nullptr);
};
