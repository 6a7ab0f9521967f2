#pragma once
// The base-data editor "TfrmBaseinfo": one page per kind of the account's own
// lists (other income and expenses, house types, buildings, expense and
// income types, operators, banks, owners, fixed expenses, client events with
// the shops' not-opened marks). The function code it is opened with chooses
// the page; the tab row is hidden. Rows are the data module's datasets and
// are stored through the base-data controller with an operation-log row.
#include "core/EditCycle.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QDialog>
#include <map>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QGridLayout;
class TfrReport;
class TfrDBDataSet;

class TfrmBaseinfo : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmBaseinfo(QWidget* parent = nullptr);
    ~TfrmBaseinfo() override; // FormDestroy

    using DataSet = tv::data::ClientDataSet;
    using Grid = tv::widgets::GridView;

    QTabWidget* PageControl1 = nullptr;
    std::vector<QWidget*> Pages;             // index as in the page control
    std::map<int, Grid*> Grids;              // by function code
    std::map<int, QGroupBox*> Boxes;         // by function code

    // Buttons below the pages
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* BitBtn2 = nullptr; // 打印其他收入
    QPushButton* BitBtn3 = nullptr; // 打印其他支出
    QPushButton* btn_yzfk = nullptr;    // 付款给业主
    QPushButton* btn_zc = nullptr;      // 房源支出
    QPushButton* btn_gdzc_fk = nullptr; // 固定支出付款
    QLineEdit* edt_dh = nullptr;        // document number from the journal

    QMenu* pmenu = nullptr;
    QAction* N_add = nullptr;
    QAction* N_edit = nullptr;
    QAction* N_del = nullptr;
    QAction* N_excel = nullptr;
    QMenu* pmenu_yh = nullptr;
    QAction* N_yhhz = nullptr; // 银行互转查询
    QAction* N_yhls = nullptr; // 银行流水查询
    QMenu* pmenu_yz = nullptr;
    QAction* N_yz_fkqk = nullptr; // 查看付款情况
    QAction* N_yz_hs = nullptr;   // 业主房源回收
    QAction* N_yz_wx = nullptr;   // 查看已注销房源
    QAction* N_yz_yx = nullptr;   // 查看有效房源信息
    QMenu* pmenu_gd = nullptr;
    QAction* N_gd_fkqk = nullptr; // 查看固定付款情况
    QAction* N_gd_zx = nullptr;   // 注销固定付款数据
    QAction* N_gd_wx = nullptr;   // 查看已注销固定支付
    QAction* N_gd_yx = nullptr;   // 查看有效固定支付

    // Income and expense filters
    QLineEdit* edt_fh = nullptr;
    QDateEdit* dtp_sr1 = nullptr;
    QDateEdit* dtp_sr2 = nullptr;
    QPushButton* btn_srcx = nullptr;
    QLineEdit* edt_zcbt = nullptr;
    QDateEdit* dtp_zc1 = nullptr;
    QDateEdit* dtp_zc2 = nullptr;
    QPushButton* btn_zccx = nullptr;
    QPushButton* btn_sel_sr = nullptr; // 选 beside 房号 (income)

    // Operators: the password is never shown; what is typed is stored hashed.
    QLineEdit* edt_pwd = nullptr;

    // Owners and fixed expenses
    tv::widgets::DBComboBox* cbo_yz_ld = nullptr; // 楼栋号
    tv::widgets::DBEdit* edt_yz_fh = nullptr;     // 房号
    tv::widgets::DBEdit* edt_yz_sfz = nullptr;    // 身份证号
    tv::widgets::DBDateEdit* dtp_yz_ks = nullptr; // 合同开始日期
    tv::widgets::DBEdit* edt_gd_bt = nullptr;     // 支出标题
    tv::widgets::DBDateEdit* dtp_gd_ks = nullptr; // 合同开始日期

    // Client events and not-opened marks
    QTabWidget* PageControl2 = nullptr;
    QPushButton* btn_sel_sj = nullptr; // 选 beside 房号 (event)
    QTreeWidget* TreeView1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[3] = {nullptr, nullptr, nullptr};
    QLabel* btn_name = nullptr;
    QMenu* PopupMenu_bz = nullptr;
    QAction* N_wkm = nullptr;  // 未 开 门
    QAction* N_qxbs = nullptr; // 取消标识
    QDateEdit* dtp_tj1 = nullptr;
    QDateEdit* dtp_tj2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    Grid* grid_tj = nullptr;
    QMenu* pmenu_tj = nullptr;

    // The form's own datasets
    DataSet* cdsTzd = nullptr;
    DataSet* cdsLouc = nullptr;
    DataSet* cdsTemp = nullptr;

    // Handlers
    void FormShow() override;
    void btnRefreshClick();
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnExcelClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void btn_srcxClick();
    void btn_zccxClick();
    void btn_sel_srClick();
    void btn_sel_sjClick();
    bool AmountExit(tv::widgets::DBEdit* edit);
    void N_yhhzClick();
    void N_yhlsClick();
    void btn_yzfkClick();
    void btn_zcClick();
    void btn_gdzc_fkClick();
    void N_yz_fkqkClick();
    void N_yz_hsClick();
    void N_yz_wxClick();
    void N_yz_yxClick();
    void N_gd_fkqkClick();
    void N_gd_zxClick();
    void N_gd_wxClick();
    void N_gd_yxClick();
    void edt_yz_sfzExit();
    void dtp_yz_ksExit();
    void dtp_gd_ksExit();
    void PageControl2Change();
    void TreeView1Click();
    void HouseButtonMouseDown(QToolButton* button);
    void N_wkmClick();
    void N_qxbsClick();
    void BitBtn5Click();

    // The building shown in the mall view and its buttons' counter.
    QString CurrentBuilding;
    QString CurrentBuildingAccount; // the shown building's account at the head office
    int ButtonCounter = 0;
    // Whether the editor is in editing (save and cancel open).
    bool Editing() const override;
    // A password typed counts as typed (its box is not bound to the row).
    bool SomethingTyped() const override { return pwdTouched_ || EditCycleForm::SomethingTyped(); }

protected:
    // 取消; closing with 是 and a discarded edit run it too.
    void abandonEdit() override;
    // Each rule checks the state of its own page's row.
    bool exitRulesLive() const override { return true; }

private:
    DataSet* dataSetOf(int code) const;
    tv::widgets::DataSource* sourceOf(int code);
    Grid* makeGrid(int code, QWidget* page);
    QGroupBox* makeBox(int code, QWidget* page);
    void buildIncomePage();
    void buildExpensePage();
    void buildSimplePage(int code, const char* label, const char* column, const char* label2 = nullptr,
                         const char* column2 = nullptr);
    void buildOperatorPage();
    void buildOwnerPage();
    void buildFixedPage();
    void buildEventPage();
    void buildButtons(QGridLayout* layout);
    void menuFollowsAdd();
    void deleteCurrent();
    void setEditing(bool on) override;
    void openPrint(bool income);
    void showBuilding(const QString& building, const QString& account);
    void loadOperatorPassword();
    bool storeOperatorPassword();
    QWidget* focusEditOf(int code) const;
    void restoreLayouts();
    void saveLayouts();
    bool mayLeaveRowForPayment(DataSet* ds);
    void reloadKeepingPlace(DataSet* ds, int code);

    std::map<int, tv::widgets::DataSource*> sources_;
    std::map<int, QWidget*> firstEdits_;
    tv::widgets::DBEdit* amountSr_ = nullptr;
    tv::widgets::DBEdit* amountZc_ = nullptr;
    bool pwdTouched_ = false;
    bool layoutsApplied_ = false;
    std::map<int, bool> endedShown_;   // the owner or fixed-expense page lists the ended rows
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
};

namespace tv::records {
// Registers the editor with the dispatcher for every function code that
// opens it.
void RegisterBaseinfoForms();
} // namespace tv::records
