#pragma once
// Small pieces the house-data change forms share beside EditCycleForm: named
// buttons, a numbered field name, the editing test, the 快速定位 box and the
// 编辑 / 保存 / 取消 row. Form-local datasets come from FormDataSet.
#include "core/DataModule.h"
#include "core/FormDataSet.h"

#include "platform/data/ClientDataSet.h"

#include <QPushButton>
#include <QString>

class QBoxLayout;
class QGroupBox;
class QLineEdit;

namespace tv::tenancy::forms {

inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption, bool enabled = true)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

// "is_dz" + 3 -> "is_dz3"
inline QByteArray Numbered(const char* stem, int n)
{
    return QByteArray(stem) + QByteArray::number(n);
}

inline bool Editing(const tv::data::ClientDataSet* ds)
{
    return ds && (ds->State() == tv::data::DataSetState::Edit || ds->State() == tv::data::DataSetState::Insert);
}

// 编辑, 保存 and 取消 (the last two disabled) at the right of a new row of `root`.
struct EditButtons {
    QPushButton* edit = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    // 编辑 while browsing, 保存 and 取消 while editing.
    void setEditing(bool on) const;
};
EditButtons AddEditButtons(QWidget* form, QBoxLayout* root, std::initializer_list<QPushButton*> more = {});

// 快速定位: GroupBox1 with 房号 Edit1 and Edit2 (under `internalCaption`, or
// hidden when that is empty), then 查询显示 btnQuery and 全部数据 btnAll.
struct QuickLocate {
    QGroupBox* box = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* internal = nullptr;
    QPushButton* query = nullptr;
    QPushButton* all = nullptr;
};
QuickLocate AddQuickLocate(QWidget* form, QBoxLayout* root, const QString& internalCaption);

} // namespace tv::tenancy::forms
