/*
 * Implements the column-chooser dialog over the layout database's cxgrid_fields table. Showing it
 * loads the rows for the target form, view and operator into a two-column model, seeding them from
 * the grid's column layouts when there are none; each change to a 显示 box is then written back at
 * once by rowid. The rebuild button deletes those rows and inserts one per grid column, pumping
 * messages between rows, so reject defers closing until the rebuild ends. banded_ decides whether
 * width and order are stored, and loading_ stops model refills from writing back.
 */
#include "core/uFields.h"

#include "core/DataModule.h"
#include "core/DataModule_Layout.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include "classlib/csAllClass.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/GridView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Holds each row's rowid on the name item, so a tick change updates exactly that database row.
constexpr int kRowIdRole = Qt::UserRole + 1;

void report(const std::exception& e)
{
    tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
}
} // namespace

// banded picks the object name here and, later, the insert columns, the ordering and the filtering
// of first-fill columns.
TfrmFieldsBase::TfrmFieldsBase(bool banded, QWidget* parent)
    : QDialog(parent), banded_(banded)
{
    setObjectName(banded ? QStringLiteral("frmFields_1") : QStringLiteral("frmFields"));
    setWindowTitle(QStringLiteral("字段显示自定义"));
    resize(372, 426);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    cxGrid2 = new QWidget(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    auto* gridBox = new QVBoxLayout(cxGrid2);
    gridBox->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView2 = new QTableView(cxGrid2);
    cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
    gridBox->addWidget(cxGridDBTableView2);
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("字段名称"), QStringLiteral("显示")});
    cxGridDBTableView2->setModel(model_);
    cxGridDBTableView2->setColumnWidth(0, 90);
    cxGridDBTableView2->setColumnWidth(1, 71);
    cxGridDBTableView2->verticalHeader()->setMinimumWidth(14); // the row indicator, as wide as its numbers
    cxGridDBTableView2->setTabKeyNavigation(true);
    cxGridDBTableView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Hides the selection highlight while the grid lacks focus.
    cxGridDBTableView2->setStyleSheet(QStringLiteral("QTableView:!focus { selection-background-color: transparent; "
                                                     "selection-color: palette(text); }"));
    column->addWidget(cxGrid2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    BitBtn1 = new QPushButton(QStringLiteral("重新获取字段"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn19 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn19->setObjectName(QStringLiteral("BitBtn19"));
    BitBtn19->setDefault(true);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn19);
    column->addLayout(buttons);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(10);
    ProgressBar1->setTextVisible(false);
    column->addWidget(ProgressBar1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn19, &QPushButton::clicked, this, [this] { BitBtn19Click(); });
    // Only changes to column 1 made outside requery are written back; without the loading_ test
    // every row requery appends would fire an update.
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!loading_ && item->column() == 1)
            onItemChanged(item->row());
    });
}

void TfrmFieldsBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

QString TfrmFieldsBase::where() const
{
    // Shared filter of the select and the delete; a TargetView that has gone away gives an empty
    // view name.
    return QStringLiteral(" where formname=") + SqlText(TargetFormName) + QStringLiteral(" and cxgridname=")
           + SqlText(TargetView ? TargetView->viewName() : QString()) + QStringLiteral(" and czy=")
           + SqlText(OperatorCode);
}

void TfrmFieldsBase::insertRow(const QString& caption, int column)
{
    const QString view = TargetView->viewName();
    QString sql;
    // Banded rows store no width (cd) or order (xh), which is why requery orders only non-banded
    // rows.
    if (banded_) {
        // Shown from the start, whatever default the file's table has.
        sql = QStringLiteral("insert into cxgrid_fields(formname,cxgridname,fields_name,czy,istrue) values(")
              + SqlText(TargetFormName) + QLatin1Char(',') + SqlText(view) + QLatin1Char(',') + SqlText(caption)
              + QLatin1Char(',') + SqlText(OperatorCode) + QStringLiteral(",1)");
    } else {
        sql = QStringLiteral("insert into cxgrid_fields(formname,cxgridname,fields_name,czy,cd,xh,istrue) values(")
              + SqlText(TargetFormName) + QLatin1Char(',') + SqlText(view) + QLatin1Char(',') + SqlText(caption)
              + QLatin1Char(',') + SqlText(OperatorCode) + QLatin1Char(',')
              + SqlInteger(TargetView->columnWidthPx(column)) + QLatin1Char(',')
              + SqlInteger(TargetView->columnPosition(column)) + QStringLiteral(",1)");
    }
    // Runs on the layout database's connection, not the main data connection.
    QSqlQuery q = tv::core::LayoutQuery();
    GetAllClass()->DataTypePart->ExecAdoSql(sql, q); // a failed row is left out; the list shows what the file holds
}

void TfrmFieldsBase::requery()
{
    QSqlQuery q = tv::core::LayoutQuery();
    QString sql = QStringLiteral("select rowid,fields_name,istrue from cxgrid_fields") + where();
    if (!banded_)
        sql += QStringLiteral(" order by xh");
    // Raised before the rows are cleared and reset before rethrowing, so a failed open cannot
    // leave tick writes switched off.
    loading_ = true;
    model_->removeRows(0, model_->rowCount());
    try {
        GetAllClass()->DataTypePart->OpenAdoSql(sql, q);
    } catch (...) {
        loading_ = false;
        throw;
    }
    // Starts from isValid, taking the query as left on its first row by OpenAdoSql; an empty
    // result ends the loop at once.
    for (bool on = q.isValid(); on; on = q.next()) {
        auto* name = new QStandardItem(q.value(1).toString());
        name->setEditable(false);
        name->setData(q.value(0).toLongLong(), kRowIdRole);
        auto* shown = new QStandardItem;
        shown->setEditable(false);
        shown->setCheckable(true);
        // A NULL or 0 istrue shows unticked, and any other number shows ticked.
        const bool on1 = !q.value(2).isNull() && q.value(2).toLongLong() != 0;
        shown->setCheckState(on1 ? Qt::Checked : Qt::Unchecked);
        model_->appendRow({name, shown});
    }
    loading_ = false;
    // Puts the current cell on the first row's box, ready for keyboard toggling.
    if (model_->rowCount() > 0)
        cxGridDBTableView2->setCurrentIndex(model_->index(0, 1));
}

void TfrmFieldsBase::onItemChanged(int row)
{
    // The state is read after the change and written as 1 or 0.
    const qint64 rowId = model_->item(row, 0)->data(kRowIdRole).toLongLong();
    const bool on = model_->item(row, 1)->checkState() == Qt::Checked;
    QSqlQuery q = tv::core::LayoutQuery();
    GetAllClass()->DataTypePart->ExecAdoSql(QStringLiteral("update cxgrid_fields set istrue=")
                                                + (on ? QStringLiteral("1") : QStringLiteral("0"))
                                                + QStringLiteral(" where rowid=") + SqlInteger(rowId),
                                            q);
}

void TfrmFieldsBase::FormShow()
{
    // Without the layout database or a target view, the rejection is queued, so the dialog closes
    // once the show in progress has finished.
    if (!DM || !DM->LayoutOpen() || !TargetView) {
        tv::ui::Dialogs::show(QStringLiteral("字段数据库连接异常！"), tv::ui::Dialogs::infoCaption(),
                              tv::ui::MessageKind::Information, tv::ui::Button::Ok);
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    try {
        requery();
        // Existing rows are kept as saved; seeding happens only for a form, view and operator with
        // none.
        if (model_->rowCount() > 0)
            return;
        for (const auto& l : TargetView->columnLayouts()) {
            if (banded_ && (!l.visible || l.caption.trimmed().isEmpty()))
                continue;
            // No message processing here: the dialog is not on screen yet, and
            // a pending event must not act on a half-filled list.
            insertRow(l.caption, l.column);
        }
        // Requeried after seeding so the model holds the rowids the inserts created.
        requery();
    } catch (const std::exception& e) {
        report(e);
    }
}

void TfrmFieldsBase::reject()
{
    // The rebuild lets the window's messages through between columns. Hiding
    // the window now would leave it running unseen, its box popping up after
    // the window is gone: the list is rebuilt to its end (a half-written list
    // would lose the columns not reached), and the window goes then.
    if (rebuilding_) {
        closeAsked_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmFieldsBase::BitBtn1Click()
{
    // A second click during a rebuild, or a missing view or database, does nothing.
    if (rebuilding_ || !TargetView || !DM || !DM->LayoutOpen())
        return;
    rebuilding_ = true;
    closeAsked_ = false;
    BitBtn1->setEnabled(false);
    BitBtn19->setEnabled(false);
    try {
        QSqlQuery q = tv::core::LayoutQuery();
        GetAllClass()->DataTypePart->ExecAdoSql(QStringLiteral("delete from cxgrid_fields") + where(), q);
        const auto columns = TargetView->columnLayouts();
        ProgressBar1->setMinimum(0);
        ProgressBar1->setValue(0);
        // Five columns, for example, give a range of 0 to 4; each inserted column sets the bar to
        // its position.
        ProgressBar1->setMaximum(std::max(0, int(columns.size()) - 1));
        for (const auto& l : columns) {
            insertRow(l.caption, l.column);
            // Lets the bar repaint and a close request reach reject, which only records it. The
            // grid may be destroyed meanwhile; the QPointer then reads null and the loop stops.
            tv::ui::ProcessMessages();
            if (!TargetView)
                break;
            ProgressBar1->setValue(l.position);
        }
        // When a close was asked for, the requery and the success box are skipped, and the dialog
        // closes below.
        if (!closeAsked_) {
            requery();
            tv::ui::Dialogs::show(QStringLiteral("获取成功！"), tv::ui::Dialogs::infoCaption(),
                                  tv::ui::MessageKind::Information, tv::ui::Button::Ok);
        }
    } catch (const std::exception& e) {
        report(e);
    }
    // Reached on both success and error, so the buttons come back and the flag clears before any
    // deferred close.
    BitBtn1->setEnabled(true);
    BitBtn19->setEnabled(true);
    rebuilding_ = false;
    if (closeAsked_) {
        closeAsked_ = false;
        // Carries out the close deferred during the rebuild.
        QDialog::reject();
    }
}

void TfrmFieldsBase::BitBtn19Click()
{
    // Every tick is in the file already.
    accept();
}
