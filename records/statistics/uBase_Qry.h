#pragma once
// uBase_Qry — `TfrmBase_Qry`, the base of the query windows: a tool bar
// (导出数据, 本期查询), a date range and a read-only grid `cxGrid` over
// cdsBill. Showing sets both dates to today and runs 本期查询; a window built
// on it adds its columns and its query, and may replace the show step.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QToolBar;
class QToolButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TfrmBase_Qry : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBase_Qry(QWidget* parent = nullptr);

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;   // 导出数据
    QToolButton* ToolButton3 = nullptr;   // 本期查询
    QGroupBox* GroupBox1 = nullptr;       // the date range
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    tv::data::ClientDataSet* cdsBill = nullptr;
    tv::widgets::DataSource* dsBill = nullptr;
    tv::widgets::GridView* cxGrid = nullptr;

    void ToolButton1Click();            // the grid to Excel
    virtual void ToolButton3Click() {}  // 本期查询
    virtual void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};
