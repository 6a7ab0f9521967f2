#pragma once
// What the client windows (客户资料录入, 黑名单登记, 出租历史) build and do
// alike: the quick-locate box, the list's columns, the facts read from an ID
// number, deleting a row, dropping a half-typed one.
#include "core/EditCycle.h"

#include <QString>
#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;
class QVBoxLayout;
class QWidget;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}
namespace tv::records {
class NameSearchList;
}

namespace tv::records {

// 快速定位: 客户名称 (Edit3), 身份证号 (Edit2), 查询显示 (BitBtn22) and
// 全部数据 (BitBtn2) in a row the window may add to.
struct ClientQueryBox {
    QGroupBox* box = nullptr;
    QHBoxLayout* row = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* idNo = nullptr;
    QPushButton* query = nullptr;
    QPushButton* all = nullptr;
};
ClientQueryBox MakeClientQueryBox(QWidget* form);

// A column of a client list.
struct ClientColumn {
    const char* caption;
    const char* field;
    int width;
    bool visible = true;
    bool date = false;  // shown "yyyy-MM-dd"
    bool check = false; // a check box
};
void AddClientColumns(tv::widgets::GridView* grid, std::initializer_list<ClientColumn> columns);

// Region, birth date and sex read from a valid ID number go into the row's
// fields of those names; the operator fills in what cannot be written.
void FillFromIdNumber(tv::data::ClientDataSet* row, const QString& number, const char* regionField,
                      const char* birthField, const char* sexField);

// The current row goes on the server; a refusal is shown ("删除失败：…").
// With forbidSql the delete is refused with `refusal` when that query gives a
// row at the server, so what was checked before asking still holds at the delete.
void DeleteClientRow(tv::data::ClientDataSet* list, const QString& forbidSql = QString(),
                     const QString& refusal = QString());

// Each control the other way round: what was open closes and the reverse.
void FlipEnabled(std::initializer_list<QWidget*> controls);

} // namespace tv::records

// A list of people kept in a data-module set, found by name (with the quick
// search under it) or ID number, beside its input box (客户资料录入, 黑名单登记).
// The set is the one the window edits: 取消 and every way out drop what it
// did not save.
class TfrmClientList : public EditCycleForm {
    Q_OBJECT
public:
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;
    QGroupBox* RzGroupBox1 = nullptr; // 快速定位
    QLineEdit* Edit3 = nullptr;       // 客户名称
    QListWidget* ResultList = nullptr;
    QLineEdit* Edit2 = nullptr;       // 身份证号
    QPushButton* BitBtn22 = nullptr;  // 查询显示
    QPushButton* BitBtn2 = nullptr;   // 全部数据
    QGroupBox* RzGroupBox2 = nullptr; // the input box

    // Every row, and the account's names for the quick search.
    void FormShow() override;
    void BitBtn2Click();
    void BitBtn22Click();
    // A row of the set is being added or changed.
    bool Editing() const override;

protected:
    // list: the set listed; sourceName: the designer name of its data source.
    TfrmClientList(tv::data::ClientDataSet* list, const char* sourceName, QWidget* parent);
    ~TfrmClientList() override;
    // 取消: the set as the server has it, the list browsing again.
    void abandonEdit() override;
    // The controls switched between browsing and editing.
    virtual void showBrowsing() = 0;
    virtual QString allSql() const = 0;
    virtual QString querySql(const QString& name, const QString& idNo) const = 0;
    // The quick-locate box; its row takes more buttons.
    QHBoxLayout* addQueryBox(QVBoxLayout* top);
    // The quick search's name list, under the box.
    void addNameList(QVBoxLayout* top);
    // The list (three parts) beside the input box (two parts).
    void addListAndBox(QVBoxLayout* top, const char* boxTitle);

    tv::data::ClientDataSet* list_ = nullptr;
    tv::widgets::DataSource* source_ = nullptr;
    tv::records::NameSearchList* search_ = nullptr;
};
