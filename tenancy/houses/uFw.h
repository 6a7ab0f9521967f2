#pragma once
// 房屋信息 (function 14): the house list and editor, the hub of daily work. The
// grid shows the account's houses from the data module's cdsFw, coloured by
// rent state; the editor and equipment boxes edit the current house through
// the base-data controller; the buttons and the grid's menu carry the actions
// on the selected house (check-in, check-out, settlement, prints, ...).
//
// The forms the actions open are looked up by class name in the core's form
// registry (RegisterNamedForm); one not registered yet shows the dispatcher's
// not-available message. The monthly settlement is plugged in with
// SetHouseSettlement.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/EditCycle.h"
#include "core/Session.h"
#include "tenancy/shared/HouseSettlement.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class TBuildingLabels;
class TfrReport;
class TfrDBDataSet;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
class DBEdit;
class DBNumberEdit;
class DBMemo;
class DBCheckBox;
class DBLookupComboBox;
struct CellStyle;
}


class TfrmFw : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmFw(QWidget* parent = nullptr);
    ~TfrmFw() override;

    using DataSet = tv::data::ClientDataSet;

    // --- state
    QString ListMode = QStringLiteral("3");   // how the grid was last filled (kMode...)
    QString ListBuilding;                      // the building label, in kModeBuilding
    QString ListBuildingAccount;               // and its account at the head office
    QString SettleRoomCode;                    // room code held for the payment form
    QString NewId;                              // id of the house being added

    // --- datasets
    DataSet* cdsStat1 = nullptr;   // current tenancies: tenant of each house
    DataSet* cdsTree = nullptr;    // buildings of the label row
    DataSet* cdsPrint = nullptr;   // print rows
    tv::widgets::DataSource* dsFw = nullptr;
    tv::widgets::DataSource* dsStat1 = nullptr;

    // --- controls
    TBuildingLabels* Panel_ld = nullptr;
    tv::widgets::GridView* cxGridDBTableView2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;    // 房屋信息输入框
    tv::widgets::DBEdit* code4 = nullptr;
    tv::widgets::DBNumberEdit* edt_mj = nullptr;
    tv::widgets::DBLookupComboBox* lcb_fwlx = nullptr;   // expand8
    tv::widgets::DBLookupComboBox* lcb_ld = nullptr;     // expand7
    tv::widgets::DBNumberEdit* edt_myzj = nullptr;
    QLabel* Label_yuan = nullptr;                        // （元/月）
    QLabel* Label_z2 = nullptr;
    QLabel* Label_z3 = nullptr;
    tv::widgets::DBNumberEdit* edt_z2 = nullptr;
    tv::widgets::DBNumberEdit* edt_z3 = nullptr;
    tv::widgets::DBEdit* edt_zdb = nullptr;
    QLabel* Label_yj1 = nullptr;
    QLabel* Label_yj2 = nullptr;
    tv::widgets::DBNumberEdit* edt_yj1 = nullptr;
    tv::widgets::DBNumberEdit* edt_yj2 = nullptr;
    QLabel* Label_memo = nullptr;
    tv::widgets::DBMemo* DBMemo1 = nullptr;              // expand20
    QGroupBox* GroupBox_fy = nullptr;                    // 房屋费用
    std::array<QLabel*, 8> feeLabels{};
    std::array<tv::widgets::DBNumberEdit*, 8> feeEdits{};   // expand13, expand14, field1..field6
    QToolButton* SpeedButton4 = nullptr;                 // 递增
    QGroupBox* GroupBox1 = nullptr;                      // 设备信息
    std::array<tv::widgets::DBCheckBox*, 20> equipChecks{};
    std::array<tv::widgets::DBEdit*, 20> equipCounts{};
    QGroupBox* GroupBox11 = nullptr;                     // 快速定位
    QLineEdit* Edit1 = nullptr;                          // 房号
    QListWidget* ResultList_fh = nullptr;
    QLineEdit* Edit3 = nullptr;                          // 客户名称
    QListWidget* ResultList = nullptr;
    QPushButton* btnQuery = nullptr;                     // 查询显示
    QPushButton* btnVacant = nullptr;                    // 闲置房
    QPushButton* btnAll = nullptr;                       // 全部数据
    QPushButton* BitBtn3 = nullptr;                      // 入住登记
    QPushButton* BitBtn6 = nullptr;                      // 退房处理
    QPushButton* btnPrint_rzsj = nullptr;                // 打印收据
    QPushButton* btnPrint_yjd = nullptr;                 // 押金单
    QPushButton* btnPrint_ht = nullptr;                  // 打印合同
    QPushButton* btnAdd = nullptr;                       // 新增房间
    QPushButton* btnEdit = nullptr;                      // 编辑
    QPushButton* btnDelete = nullptr;                    // 删除
    QPushButton* btnSave = nullptr;                      // 保存
    QPushButton* btnCancel = nullptr;                    // 取消
    QPushButton* BitBtn2 = nullptr;                      // 租金递增设置
    QLabel* Panel_wait = nullptr;                        // 费用结算中，请等待......

    QMenu* PopupMenu1 = nullptr;
    QAction* N_sf = nullptr;        // 结算租金及水电
    QAction* N2 = nullptr;          // 中途补交费用
    QAction* N9 = nullptr;          // 查看详细情况
    QAction* N17 = nullptr;         // 房屋特殊标志
    QAction* N11 = nullptr;         // 查看合同并纠正
    QAction* MenuItem10 = nullptr;  // 信息强行变更
    QAction* N1 = nullptr;          // 修改租户资料
    QAction* N4 = nullptr;          // 租金有效期延期
    QAction* N_lockSep = nullptr;   // separator before the lock items
    QAction* N5 = nullptr;          // 房屋数据锁定
    QAction* N6 = nullptr;          // 取消房屋锁定
    QAction* N19 = nullptr;         // 查看该房号图片
    QAction* N_excel = nullptr;     // Excel导出数据
    QAction* N_fields = nullptr;    // 自定义显示字段

    TfrReport* frReport2 = nullptr;
    TfrDBDataSet* frDBDataSet2 = nullptr;

    // The quick-search drop-downs' entries, read at the first keystroke in
    // either box (the opening does not wait for them).
    QStringList SourceList;      // client names
    QStringList SourceList_fh;   // room codes
    void LoadSearchLists();

    // --- listings
    void FormCreate();
    void FormShow();
    void btnAllClick();
    void btnVacantClick();
    void btnQueryClick();
    void BuildingFilter(const QString& text);
    void RefreshTenants();
    // Refills the grid the way it was last filled (FunctionCode back to 14),
    // then goes back to the house with that id when it is still listed.
    void RefillAndReturn(const QString& houseId);
    void Edit1Change();
    void Edit3Change();

    // --- editor
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void BuildingExit();
    bool CodeExit();
    void RentExit();
    bool AmountExit(tv::widgets::DBNumberEdit* edit);
    void EquipmentClick(int n);   // 1..20
    bool Editing() const override;

    // --- actions on the selected house
    void BitBtn3Click();
    void BitBtn6Click();
    void N_sfClick();
    void N2Click();
    void N9Click();
    void N17Click();
    void N11Click();
    void MenuItem10Click();
    void N1Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N19Click();
    void SpeedButton4Click();
    void BitBtn2Click();
    void N_excelClick();
    void N_fieldsClick();
    void btnPrint_htClick();
    void btnPrint_yjdClick();
    void btnPrint_rzsjClick();

    // The tenant shown for a house (current tenancy), "" for a vacant one.
    QString TenantOf(const QString& houseId) const;

protected:
    // 取消: what closing with 是 and a discarded edit do too.
    void abandonEdit() override;
    // The boxes' rules run while the house row is being edited.
    bool exitRulesLive() const override { return Editing(); }

private:
    void buildGrid();
    void buildEditor(QWidget* host);
    void buildEquipment(QWidget* host);
    void buildSearch(QWidget* host);
    void buildButtons(QWidget* host);
    void buildMenu();
    void setMenuItemsAsAdd();
    void fill(const QString& sql);
    void refill(const QString& houseId);
    // What a fill of the list notes: its account, and at the head office
    // each account's advance days for the row colours.
    void listFilled();
    QHash<QString, QString> advanceDays_;
    bool advanceDaysByAccount_ = false;
    QString current(const char* field) const;
    bool currentRented() const;
    // Opens a form of another unit by class name with its inputs set; false
    // when it is not available (the message has been shown).
    bool openLinked(const QString& className, const std::function<void(QWidget*)>& setup = {});
    bool preview(const QString& templateName);
    const tv::widgets::CellStyle* rowStyle(int row);
    bool searchListsLoaded_ = false;
    // The queries the first showing loads, sent as the form is built.
    struct Opening;
    std::unique_ptr<Opening> opening_;
    QSet<qint64> settledHere_;   // bills this window's settlements saved
};

extern TfrmFw* frmFw;

// Registers function 14 with the dispatcher.
void RegisterHouseListForm();
