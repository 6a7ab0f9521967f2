#pragma once
// uCxzs — 租户诚信指数分析 `TfrmCxzs`: the full analysis of the account's
// tenants (late days of every paid bill, score and grade) and the way to the
// bills behind one score.
#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
struct CellStyle;
}

class TfrmCxzs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCxzs(QWidget* parent = nullptr);
    ~TfrmCxzs() override;

    tv::data::ClientDataSet* cdsBill = nullptr;
    tv::widgets::DataSource* dsBill = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 开始分析
    QPushButton* BitBtn2 = nullptr; // 查看详细
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Panel2 = nullptr;       // what the rule does
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;          // 查看详细情况
    QAction* N2 = nullptr;          // Excel数据导出

    void BitBtn1Click();
    void BitBtn2Click();
    void N2Click();

    // The window box and Esc come here.
    void reject() override;

    // The red background of a grade cell reading "不诚信".
    static const tv::widgets::CellStyle* GradeStyle(const QString& grade);

private:
    bool analysing_ = false;
    bool closeAsked_ = false;
};
