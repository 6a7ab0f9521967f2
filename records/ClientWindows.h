#pragma once
// What the client windows (客户资料录入, 黑名单登记, 出租历史) build and do
// alike: the quick-locate box, the list's columns, the facts read from an ID
// number, deleting a row, dropping a half-typed one.
#include <QString>
#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class GridView;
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
void DeleteClientRow(tv::data::ClientDataSet* list);

// A row left half-typed in a shared set is dropped with its window.
void DropTyping(tv::data::ClientDataSet* list);

// Each control the other way round: what was open closes and the reverse.
void FlipEnabled(std::initializer_list<QWidget*> controls);

} // namespace tv::records
