/*
 * Helpers shared by the client windows, and the TfrmClientList base they build on.
 * MakeClientQueryBox returns the quick-locate widgets in a struct; addQueryBox copies them into
 * the form's named members and connects the two buttons. addNameList must run after addQueryBox,
 * because the name search is bound to Edit3. Both list queries come from the subclass's allSql and
 * querySql and open into list_. list_ is the set shown by the grid's DataSource and handed to
 * EditCycleForm through editsDataSet.
 */
#include "records/clients/ClientWindows.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "records/clients/ClientRecords.h"
#include "records/shared/FormParts.h"
#include "records/shared/NameSearch.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QPushButton>

namespace tv::records {

ClientQueryBox MakeClientQueryBox(QWidget* form)
{
    ClientQueryBox q;
    q.box = new QGroupBox(QStringLiteral("快速定位"), form);
    q.box->setObjectName(QStringLiteral("RzGroupBox1"));
    q.row = new QHBoxLayout(q.box);
    q.row->addWidget(new QLabel(QStringLiteral("客户名称"), q.box));
    q.name = new QLineEdit(q.box);
    q.name->setObjectName(QStringLiteral("Edit3"));
    q.row->addWidget(q.name);
    q.row->addWidget(new QLabel(QStringLiteral("身份证号"), q.box));
    q.idNo = new QLineEdit(q.box);
    q.idNo->setObjectName(QStringLiteral("Edit2"));
    q.row->addWidget(q.idNo);
    q.query = NamedButton(q.box, "BitBtn22", QStringLiteral("查询显示"));
    q.all = NamedButton(q.box, "BitBtn2", QStringLiteral("全部数据"));
    q.row->addWidget(q.query);
    q.row->addWidget(q.all);
    return q;
}

void AddClientColumns(tv::widgets::GridView* grid, std::initializer_list<ClientColumn> columns)
{
    for (const ClientColumn& c : columns) {
        tv::widgets::GridColumn col;
        // Captions are decoded as UTF-8 so Chinese captions given as char literals display
        // correctly; field names are Latin-1.
        col.caption = QString::fromUtf8(c.caption);
        col.fieldName = QString::fromLatin1(c.field);
        col.width = c.width;
        col.visible = c.visible;
        // date and check are independent, so a column with both gets the date format and the
        // check-box editor.
        if (c.date)
            col.displayFormat = QStringLiteral("yyyy-MM-dd");
        if (c.check)
            col.editor = tv::widgets::ColumnEditor::CheckBox;
        grid->addColumn(col);
    }
}

void FillFromIdNumber(tv::data::ClientDataSet* row, const QString& number, const char* regionField,
                      const char* birthField, const char* sexField)
{
    IdNumberFacts facts;
    // An empty or invalid number leaves the row untouched.
    if (!ReadIdNumber(number, facts))
        return;
    // An exception from any field stops the rest: fields already set keep their new values and
    // later ones stay as they were.
    try {
        // Empty region and sex are skipped so a value already in the row is not overwritten with
        // nothing; birth is always written.
        if (!facts.region.isEmpty())
            row->FieldByName(QString::fromLatin1(regionField)).setAsString(facts.region);
        row->FieldByName(QString::fromLatin1(birthField)).setAsString(facts.birth);
        if (!facts.sex.isEmpty())
            row->FieldByName(QString::fromLatin1(sexField)).setAsString(facts.sex);
    } catch (const std::exception&) {
        // The operator fills them in.
    }
}

void DeleteClientRow(tv::data::ClientDataSet* list, const QString& forbidSql, const QString& refusal)
{
    // Without a forbid query the delete goes to the server through ApplyUpdates(-1) alone, with no
    // unit of work around it.
    if (forbidSql.isEmpty()) {
        try {
            list->Delete();
            list->ApplyUpdates(-1);
        } catch (const std::exception& e) {
            tv::core::Info(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()));
        }
        return;
    }
    // The row is deleted in the set first so uow.apply carries that deletion, checked by the
    // forbid query in the same unit.
    list->Delete();
    try {
        tv::core::UnitOfWork uow;
        uow.forbid(forbidSql, refusal);
        uow.apply(*list);
        uow.commit();
    } catch (const std::exception& e) {
        try {
            // CancelUpdates brings the deleted row back into the list after a refusal; its own
            // failure is ignored so the first error is the one shown.
            list->CancelUpdates();
        } catch (...) {
        }
        tv::core::Info(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()));
    }
}

void FlipEnabled(std::initializer_list<QWidget*> controls)
{
    // Each control flips from its own state, so controls that start out of step with each other
    // stay out of step.
    for (QWidget* w : controls)
        w->setEnabled(!w->isEnabled());
}

} // namespace tv::records

TfrmClientList::TfrmClientList(tv::data::ClientDataSet* list, const char* sourceName, QWidget* parent)
    : EditCycleForm(parent), list_(list)
{
    // The data source is parented to the form, so Qt destroys it with the form.
    source_ = new tv::widgets::DataSource(list_, this);
    source_->setObjectName(QString::fromLatin1(sourceName));
    editsDataSet(list_);
}

TfrmClientList::~TfrmClientList() = default;

bool TfrmClientList::Editing() const
{
    return list_->State() == tv::data::DataSetState::Edit || list_->State() == tv::data::DataSetState::Insert;
}

void TfrmClientList::abandonEdit()
{
    // Editing is read before the base call, which may take the set out of Edit or Insert;
    // showBrowsing runs only when there was an edit to leave.
    const bool editing = Editing();
    EditCycleForm::abandonEdit();
    if (editing)
        showBrowsing();
}

QHBoxLayout* TfrmClientList::addQueryBox(QVBoxLayout* top)
{
    const tv::records::ClientQueryBox q = tv::records::MakeClientQueryBox(this);
    RzGroupBox1 = q.box;
    Edit3 = q.name;
    Edit2 = q.idNo;
    BitBtn22 = q.query;
    BitBtn2 = q.all;
    top->addWidget(RzGroupBox1);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmClientList::BitBtn2Click);
    connect(BitBtn22, &QPushButton::clicked, this, &TfrmClientList::BitBtn22Click);
    return q.row;
}

void TfrmClientList::addNameList(QVBoxLayout* top)
{
    ResultList = new QListWidget(this);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    top->addWidget(ResultList);
    // NameSearchList is built on Edit3, which is still null unless addQueryBox has run first.
    search_ = new tv::records::NameSearchList(Edit3, ResultList);
}

void TfrmClientList::addListAndBox(QVBoxLayout* top, const char* boxTitle)
{
    auto* middle = new QHBoxLayout;
    cxGrid1DBTableView1 = new tv::widgets::GridView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(source_);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stretch factors 3 and 2 give the grid three fifths of the row's width and the input box two
    // fifths.
    middle->addWidget(cxGrid1DBTableView1, 3);
    RzGroupBox2 = new QGroupBox(QString::fromUtf8(boxTitle), this);
    RzGroupBox2->setObjectName(QStringLiteral("RzGroupBox2"));
    middle->addWidget(RzGroupBox2, 2);
    // Stretch 1 lets this row take the height the other rows of top leave over.
    top->addLayout(middle, 1);
}

void TfrmClientList::FormShow()
{
    BitBtn2Click();
    search_->loadAccountNames();
}

void TfrmClientList::BitBtn2Click()
{
    OpenSql(allSql(), list_);
}

void TfrmClientList::BitBtn22Click()
{
    search_->hide();
    // The edit texts go to querySql as typed; any trimming is up to the subclass.
    OpenSql(querySql(Edit3->text(), Edit2->text()), list_);
}
