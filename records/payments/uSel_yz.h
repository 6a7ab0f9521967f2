#pragma once
// uSel_yz — 业主选择窗体: picks an owner (an owner-house contract) for the
// owner-house expense slips. The choice goes back in PickedId, PickedCode,
// PickedName, PickedPhone and PickedIdNo; closing without a choice leaves
// PickedId empty.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TfrmSel_yz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSel_yz(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsYz = nullptr;   // the picker's own owner rows
    tv::widgets::GridView* cxGrid1 = nullptr;
    QLineEdit* Edit1 = nullptr;                 // 业主名称
    QListWidget* ResultList = nullptr;          // suggestions
    QPushButton* btnQuery = nullptr;            // 查询显示
    QPushButton* btnAll = nullptr;              // 全部数据
    QPushButton* btnSelect = nullptr;           // 选择业主
    QStringList SourceList;                     // the owners' names

    void FormShow();
    void btnAllClick();
    void btnQueryClick();
    void Edit1Change();
    void btnSelectClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void load(const QString& filter);
    bool shown_ = false;
};

namespace tv::records {
// The owners of the account for the picker, with their account (the head
// office's picker shows it first: two accounts' owners of "A#101" look
// alike); a filter matches the house number or the owner's name anywhere.
QString OwnerPickerSql(const QString& filter, const QString& ztAndClause);
}
