#pragma once
// uClient_hmd — 黑名单登记: the account's own tenant blacklist; every entry saved
// here is also reported to the blacklist all accounts share.
#include "records/clients/ClientWindows.h"

namespace tv::widgets {
class DBEdit;
class DBMemo;
}

class TfrmClient_hmd : public TfrmClientList {
    Q_OBJECT
public:
    explicit TfrmClient_hmd(QWidget* parent = nullptr);
    ~TfrmClient_hmd() override;

    tv::data::ClientDataSet* cdsHmd_my = nullptr; // the data module's set
    tv::widgets::DataSource* dsHmd_my = nullptr;

    tv::widgets::DBEdit* edt_name = nullptr;
    tv::widgets::DBEdit* edt_xb = nullptr;
    tv::widgets::DBEdit* edt_sfzh = nullptr;
    tv::widgets::DBEdit* edt_jg = nullptr;
    tv::widgets::DBEdit* edt_csrq = nullptr;
    tv::widgets::DBMemo* Memo1 = nullptr; // 详细说明

    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExcel = nullptr;

    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btnExcelClick();
    void edt_sfzhExit();

protected:
    QString allSql() const override;
    QString querySql(const QString& name, const QString& idNo) const override;

private:
    void flipControls();
    void showBrowsing() override { flipControls(); }
};
