/*
 * Builds two widget groups into a form's box layout and returns pointers to their parts: the 编辑 /
 * 保存 / 取消 row, and the 快速定位 box with its two buttons. Buttons are parented to the form through
 * Button and the box's edits to the box. Each new row layout is added to root, which takes it
 * over.
 */
#include "tenancy/shared/HouseChangeForms.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace tv::tenancy::forms {

void EditButtons::setEditing(bool on) const
{
    // 编辑 is enabled exactly when 保存 and 取消 are not.
    edit->setEnabled(!on);
    save->setEnabled(on);
    cancel->setEnabled(on);
}

EditButtons AddEditButtons(QWidget* form, QBoxLayout* root, std::initializer_list<QPushButton*> more)
{
    EditButtons b;
    b.edit = Button(form, "btnEdit", QStringLiteral("编辑"));
    b.save = Button(form, "btnSave", QStringLiteral("保存"), false);
    b.cancel = Button(form, "btnCancel", QStringLiteral("取消"), false);
    auto* row = new QHBoxLayout;
    // The stretch comes first, so it pushes the three buttons, and any extra ones after 取消, to the
    // right.
    row->addStretch();
    for (QPushButton* p : {b.edit, b.save, b.cancel})
        row->addWidget(p);
    for (QPushButton* p : more)
        row->addWidget(p);
    root->addLayout(row);
    return b;
}

QuickLocate AddQuickLocate(QWidget* form, QBoxLayout* root, const QString& internalCaption)
{
    QuickLocate q;
    auto* top = new QHBoxLayout;
    q.box = new QGroupBox(QStringLiteral("快速定位"), form);
    q.box->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(q.box);
    row->addWidget(new QLabel(QStringLiteral("房号"), q.box));
    q.code = new QLineEdit(q.box);
    q.code->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(q.code);
    if (!internalCaption.isEmpty())
        row->addWidget(new QLabel(internalCaption, q.box));
    q.internal = new QLineEdit(q.box);
    q.internal->setObjectName(QStringLiteral("Edit2"));
    // Edit2 is created even when hidden, so q.internal is never null for callers.
    if (internalCaption.isEmpty())
        q.internal->hide();
    row->addWidget(q.internal);
    // Stretch factor 1 lets the box take the spare width while 查询显示 and 全部数据 keep their size.
    top->addWidget(q.box, 1);
    q.query = Button(form, "btnQuery", QStringLiteral("查询显示"));
    q.all = Button(form, "btnAll", QStringLiteral("全部数据"));
    top->addWidget(q.query);
    top->addWidget(q.all);
    root->addLayout(top);
    return q;
}

} // namespace tv::tenancy::forms
