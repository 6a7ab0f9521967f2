#pragma once
// The column choosers "字段显示自定义": the rows of cxgrid_fields for one form,
// view and operator, each with its 显示 box. A tick is written to the layout
// file at once. TfrmFields serves table views, TfrmFields_1 the banded one.
//
//   auto* f = new TfrmFields(nullptr);
//   f->TargetFormName = form->objectName();
//   f->TargetView = grid;
//   ... show modally, then ApplyGridLayout(form->objectName(), grid)
// (tv::core::RunColumnChooser in GridColumnChooser.h does all of it.)
#include <QDialog>
#include <QPointer>
#include <QString>

class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;
namespace tv::widgets {
class GridView;
}

class TfrmFieldsBase : public QDialog {
public:
    QString TargetFormName;
    QPointer<tv::widgets::GridView> TargetView;

    QWidget* cxGrid2 = nullptr;
    QTableView* cxGridDBTableView2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // 重新获取字段
    QPushButton* BitBtn19 = nullptr; // 确定
    QProgressBar* ProgressBar1 = nullptr;

    void FormShow();
    void BitBtn1Click();
    void BitBtn19Click();

    // The window box and Esc come here.
    void reject() override;

protected:
    TfrmFieldsBase(bool banded, QWidget* parent);
    void showEvent(QShowEvent* e) override;

private:
    QString where() const;
    void insertRow(const QString& caption, int column);
    void requery();
    void onItemChanged(int row);

    bool banded_;
    bool loading_ = false;
    bool rebuilding_ = false;
    bool closeAsked_ = false;
    QStandardItemModel* model_ = nullptr;
};

class TfrmFields : public TfrmFieldsBase {
public:
    explicit TfrmFields(QWidget* parent = nullptr) : TfrmFieldsBase(false, parent) {}
};
