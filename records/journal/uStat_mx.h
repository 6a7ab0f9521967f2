#pragma once
// uStat_mx — 财务流水帐 (function 2): the money movements of a date range, one
// row per document, filtered by room, client, fee item, bank, account and
// building; opens a row's document in its correction form and audits it with
// a photo of the paper document. Opened by the dispatcher, the house list
// (one house) and the base-data editor's bank journal.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class TBuildingLabels;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class GridView;
}
namespace tv::records {
class NameSearchList;
struct JournalRow;
}

class TfrmStat_mx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStat_mx(QWidget* parent = nullptr);
    ~TfrmStat_mx() override;

    using DataSet = tv::data::ClientDataSet;
    DataSet* cdsBill = nullptr;   // the rows shown
    DataSet* cdsTree = nullptr;   // building numbers

    // Filters an opener may set before showing.
    QDateTimeEdit* dtStart = nullptr;
    QDateTimeEdit* dtEnd = nullptr;
    QLineEdit* edtCheck = nullptr;   // 房号
    QLineEdit* Edit1 = nullptr;      // 客户名称
    QLineEdit* Edit2 = nullptr;      // account (hidden)
    QLineEdit* Edit3 = nullptr;      // 费用项目
    QComboBox* ComboBox1 = nullptr;  // 对应银行
    QListWidget* ResultList = nullptr;     // names matching Edit1
    QListWidget* ResultList_fh = nullptr;  // room codes matching edtCheck
    TBuildingLabels* Panel_ld = nullptr;

    QPushButton* btnQuery = nullptr;    // 财务收费日期查询
    QPushButton* btnPeriod = nullptr;   // 本期查询 (hidden)
    QPushButton* btnDetail = nullptr;   // 查看单据详细
    QFrame* sepAudit = nullptr;         // separator before the audit buttons
    QPushButton* btnAudit = nullptr;    // 数据审核
    QPushButton* btnUnaudit = nullptr;  // 取消审核
    QPushButton* btnExcel = nullptr;    // Excel数据导出
    QPushButton* btnFields = nullptr;   // 自定义显示字段
    tv::widgets::GridView* cxGrid = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N_detail = nullptr;        // 查看单据详细
    QAction* N_image = nullptr;         // 查看审核图片
    QLabel* Panel_note = nullptr;

    QStringList SourceList_fh;          // the account's room codes

    void FormShow();
    void QueryClick();
    void BuildingClick(const QString& label);
    void DetailClick();
    void AuditClick();
    void UnauditClick();
    void ImageClick();
    void ExcelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillBanks();
    // The row of that document in its own account (numbers restart in each).
    void locate(const tv::records::JournalRow& row);
    // The audit statement in its guarded unit; false (told, list reloaded) when refused.
    bool saveAudit(const tv::records::JournalRow& row, const QString& seenLock, const QString& sql);
    QString field(const char* name) const;
    void openDocument(const QString& className, const QString& caption, int functionCode, const QString& dh);
    void showDeposit(const QString& dh, const QString& account);
    tv::records::NameSearchList* names_ = nullptr;
    bool shown_ = false;
    int openerCode_ = 0;
};

void RegisterJournalForm();
