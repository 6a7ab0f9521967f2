/*
 * Declares TfrmClient, the client editor built on TfrmClientList. It holds data-aware edits, two
 * combo boxes, a check box, a number edit and a memo bound to the data module's client set, plus
 * an unbound photo label. It also has the five edit buttons and the card-reader and rental-history
 * buttons. It overrides allSql and querySql, which give the list its SQL, and showBrowsing, which
 * restores the popup menu and the name box.
 */
#pragma once
// uClient — 客户资料录入 (function 13): the client editor.
#include "records/clients/ClientWindows.h"

class QLabel;
class QMenu;
namespace tv::widgets {
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBMemo;
class DBNumberEdit;
}

class TfrmClient : public TfrmClientList {
    Q_OBJECT
public:
    explicit TfrmClient(QWidget* parent = nullptr);
    ~TfrmClient() override;

    tv::data::ClientDataSet* cdsClient = nullptr; // the data module's set
    // The source that the input box's controls and showPhoto are bound to.
    tv::widgets::DataSource* dsClient = nullptr;
    // The grid's popup menu, with Excel export and the column chooser; it is disabled while
    // editing.
    QMenu* PopupMenu1 = nullptr;

    tv::widgets::DBEdit* edt_code = nullptr;   // 客户编号
    tv::widgets::DBEdit* edt_name = nullptr;   // 客户名称
    tv::widgets::DBComboBox* cmb_xb = nullptr; // 性别
    tv::widgets::DBEdit* edt_sfzh = nullptr;   // 身份证号
    tv::widgets::DBEdit* edt_csrq = nullptr;   // 出生日期
    tv::widgets::DBEdit* edt_jg = nullptr;     // 籍贯
    tv::widgets::DBEdit* edt_dz = nullptr;     // 籍贯地址
    tv::widgets::DBEdit* edt_dh = nullptr;     // 联系电话
    tv::widgets::DBEdit* edt_yhzh = nullptr;   // 银行账号
    tv::widgets::DBComboBox* cmb_zhlx = nullptr; // 租户类型
    tv::widgets::DBEdit* edt_djsj = nullptr;   // 登记时间
    tv::widgets::DBEdit* edt_name1 = nullptr;  // 客户名称1
    tv::widgets::DBEdit* edt_sfzh1 = nullptr;  // 身份证号1
    tv::widgets::DBEdit* edt_name2 = nullptr;  // 客户名称2
    tv::widgets::DBEdit* edt_sfzh2 = nullptr;  // 身份证号2
    tv::widgets::DBCheckBox* chk_qf = nullptr;    // 选择群发
    tv::widgets::DBNumberEdit* edt_fscs = nullptr; // 发送次数
    tv::widgets::DBEdit* edt_tp = nullptr;     // 图片路径
    QLabel* Image_tp2 = nullptr;               // 照片
    tv::widgets::DBMemo* Memo1 = nullptr;      // 详细说明

    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btn_sfz = nullptr; // 读身份证扫描卡
    QPushButton* BitBtn7 = nullptr; // 出租历史

    // Makes btn_sfz visible, then runs the base class's start-up.
    void FormShow() override;
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btn_sfzClick();
    void BitBtn7Click();
    // Connected to the editingFinished signal of all three ID boxes.
    void IdNumberExit();
    void ExcelClick();

protected:
    // The base list's SQL comes from ClientAllSql and ClientQuerySql.
    QString allSql() const override;
    QString querySql(const QString& name, const QString& idNo) const override;
    void showBrowsing() override;

private:
    void showPhoto(); // the current client's photo (tp2), or none
};
