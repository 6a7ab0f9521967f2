/*
 * Runs the owner picker dialog. It lists flag=678 baseinfo rows of the session account, filtered
 * by text on house number or name. While a name is typed, it suggests names by their initials from
 * SourceList. SourceList is built on first show from the distinct names of the full list.
 * btnSelectClick copies the current row into PickedId, PickedCode, PickedName, PickedPhone and
 * PickedIdNo, then closes.
 */
#include "records/payments/uSel_yz.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Search.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/FormDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::data::ClientDataSet;

QString tv::records::OwnerPickerSql(const QString& filter, const QString& ztAndClause)
{
    QString sql = QStringLiteral("select id,code,name,expand2,expand4,expand9,flag,ztname from baseinfo where flag=678") + ztAndClause;
    // An empty filter adds no condition, so every owner is listed. The parentheses keep the or
    // inside the filter; without them, the code test or the name test could match rows outside the
    // account clause.
    if (!filter.isEmpty())
        sql += QStringLiteral(" and (isnull(code,'') like ") + SqlLikeContains(filter)
            + QStringLiteral(" or isnull(name,'') like ") + SqlLikeContains(filter) + QStringLiteral(")");
    return sql + QStringLiteral(" order by code");
}

TfrmSel_yz::TfrmSel_yz(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSel_yz"));
    setWindowTitle(QStringLiteral("业主选择窗体"));
    resize(620, 480);
    cdsYz = FormDataSet(this, "cdsYz", "dsPublic");
    auto* src = new tv::widgets::DataSource(cdsYz, this);
    auto* root = new QVBoxLayout(this);

    cxGrid1 = new tv::widgets::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(src);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    cxGrid1->addColumn({.caption = QStringLiteral("业主名称"), .fieldName = QStringLiteral("name"), .width = 100});
    cxGrid1->addColumn({.caption = QStringLiteral("联系电话"), .fieldName = QStringLiteral("expand2"), .width = 110});
    cxGrid1->addColumn({.caption = QStringLiteral("登记日期"), .fieldName = QStringLiteral("expand9"), .width = 90,
                        .displayFormat = QStringLiteral("yyyy-MM-dd")});
    root->addWidget(cxGrid1, 1);
    connect(cxGrid1, &tv::widgets::GridView::cellDoubleClicked, this, [this](int, int) { btnSelectClick(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("业主名称"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    bottom->addWidget(Edit1, 1);
    auto button = [this, bottom](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons are kept from becoming the dialog's default, so Enter in Edit1 does not press
        // one.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    btnQuery = button("btnQuery", "查询显示");
    btnAll = button("btnAll", "全部数据");
    btnSelect = button("btnSelect", "选择业主");
    root->addLayout(bottom);
    ResultList = new QListWidget(this);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    ResultList->setMaximumHeight(120);
    ResultList->hide();
    root->addWidget(ResultList);

    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    // A chosen suggestion only fills Edit1; the list is re-queried only when btnQuery is pressed.
    connect(ResultList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Edit1->setText(item->text());
        ResultList->hide();
    });
}

void TfrmSel_yz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show made by the application counts, not one from the window system. shown_ makes
    // FormShow run once per dialog.
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmSel_yz::FormShow()
{
    btnAllClick();
    // PickedId is cleared so that, after closing, it is empty unless btnSelectClick copied a row.
    PickedId.clear();
    // The suggestions are the owners' own names, as the box asks for one.
    SourceList.clear();
    // Walks the full unfiltered result. Blank and repeated names are skipped, so two owners with
    // the same name give one suggestion. First then puts the grid back on the top row.
    for (cdsYz->First(); !cdsYz->Eof(); cdsYz->Next()) {
        const QString name = cdsYz->FieldByName(QStringLiteral("name")).AsString().trimmed();
        if (!name.isEmpty() && !SourceList.contains(name))
            SourceList << name;
    }
    cdsYz->First();
}

void TfrmSel_yz::load(const QString& filter)
{
    try {
        OpenSql(tv::records::OwnerPickerSql(filter, ZtAndClause), cdsYz);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmSel_yz::btnAllClick()
{
    load(QString());
}

void TfrmSel_yz::btnQueryClick()
{
    ResultList->hide();
    load(Edit1->text());
}

void TfrmSel_yz::Edit1Change()
{
    ResultList->clear();
    const QString typed = Edit1->text();
    const QStringList lines =
        typed.isEmpty() ? QStringList() : FilterLinesByInitials(SourceList, typed).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ResultList->addItems(lines);
    ResultList->setVisible(!lines.isEmpty());
}

void TfrmSel_yz::btnSelectClick()
{
    // With nothing loaded or no rows, the Picked values are left as they were and the dialog still
    // closes.
    if (cdsYz->Active() && !cdsYz->IsEmpty()) {
        auto text = [this](const char* c) { return cdsYz->FieldByName(QString::fromLatin1(c)).AsString(); };
        PickedId = text("id");
        PickedCode = text("code");
        PickedName = text("name");
        PickedPhone = text("expand2");
        PickedIdNo = text("expand4");
    }
    close();
}
