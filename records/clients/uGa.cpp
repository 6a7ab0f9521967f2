/*
 * Builds the rental history window over cdsBill, opened on provider "dsClient". It lists every
 * client with all their fields, or filters them by name, phone and ID number, and shows the chosen
 * row's memo, picture path, 还在 flag, dates and picture beside the list. Editing goes through the
 * EditCycleForm base: 编辑 puts the row into edit and calls setEditing(true), and 保存 sends only that
 * row through saveEditing or 取消 drops the changes. 删除 refuses any client that still has a current
 * tenancy. It checks this once before asking and again inside the unit of work that deletes the
 * row together with a log entry.
 */
#include "records/clients/uGa.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "core/UnitOfWork.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/ClientWindows.h"
#include "records/clients/FormKeys.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGa::TfrmGa(QWidget* parent)
    : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmGa"));
    setWindowTitle(QStringLiteral("出租历史查询模块"));
    resize(1000, 600);
    cdsBill = FormDataSet(this, "cdsBill", "dsClient");
    dsBill = new tv::widgets::DataSource(cdsBill, this);
    dsBill->setObjectName(QStringLiteral("dsBill"));
    // Registers cdsBill with the base as the set whose edits it saves and cancels.
    editsDataSet(cdsBill);

    auto* top = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("说明：这里可以查询现在和过去的租户资料、以及租户什么时候来的，什么时候走的，"
                                           "方便老板及公安查询历史租户情况。"),
                            this);
    note->setObjectName(QStringLiteral("Panel2"));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* query = new QHBoxLayout;
    // Adds a caption and an edit to the query row and stores the edit in the given member.
    auto filter = [&](QLineEdit*& e, const char* name, const char* caption) {
        query->addWidget(new QLabel(QString::fromUtf8(caption), this));
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        query->addWidget(e);
    };
    filter(Edit3, "Edit3", "客户名称");
    filter(Edit1, "Edit1", "联系电话");
    filter(Edit2, "Edit2", "身份证号");
    BitBtn22 = NamedButton(this, "BitBtn22", QStringLiteral("查询显示"));
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("全部数据"));
    query->addWidget(BitBtn22);
    query->addWidget(BitBtn2);
    query->addStretch(1);
    top->addLayout(query);

    auto* middle = new QHBoxLayout;
    cxGrid1DBTableView1 = new tv::widgets::GridView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(dsBill);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv::records::AddClientColumns(
        cxGrid1DBTableView1,
        {{"客户名称", "name", 80},   {"房号", "js_man", 70},     {"身份证号", "expand2", 150}, {"性别", "expand1", 40},
         {"籍贯", "expand5", 100},   {"联系电话", "expand4", 100}, {"出生日期", "expand9", 85, true, true},
         {"入住日期", "zjyxq", 85, true, true}, {"工作单位", "expand3", 150}, {"银行帐号", "expand19", 130},
         {"退房日期", "js_date", 85, true, true}, {"还在", "istrue", 40, true, false, true}, {"客户1", "list", 80},
         {"身份证1", "qy", 150},     {"客户2", "lc", 80},          {"身份证2", "snss", 150}});
    // Counts the rows in the first column (客户名称) and shows the total after 客户数：.
    cxGrid1DBTableView1->addSummary({0, tv::widgets::SummaryKind::Count, QStringLiteral("客户数：")});
    tv::core::AddColumnChooserEntry(this, cxGrid1DBTableView1);
    middle->addWidget(cxGrid1DBTableView1, 3);

    RzGroupBox2 = new QGroupBox(QStringLiteral("特殊信息"), this);
    RzGroupBox2->setObjectName(QStringLiteral("RzGroupBox2"));
    auto* box = new QGridLayout(RzGroupBox2);
    Memo1 = tv::widgets::bound<tv::widgets::DBMemo>(RzGroupBox2, "Memo1", dsBill, "expand20");
    Memo1->setReadOnly(true);
    // The memo is read-only both as a widget and through its field link, so even in edit only the
    // dates and 还在 can change.
    Memo1->link().setReadOnly(true);
    edt_tp = tv::widgets::bound<tv::widgets::DBEdit>(RzGroupBox2, "edt_tp", dsBill, "tp");
    // The picture path is shown but cannot be edited; ShowPicture reads it from the set's tp
    // field.
    edt_tp->setReadOnlyField(true);
    chk_istrue = new tv::widgets::DBCheckBox(RzGroupBox2);
    chk_istrue->setObjectName(QStringLiteral("chk_istrue"));
    chk_istrue->setText(QStringLiteral("还在"));
    // 还在 is stored in istrue as "1" when checked and "0" when not.
    chk_istrue->setValueChecked(QStringLiteral("1"));
    chk_istrue->setValueUnchecked(QStringLiteral("0"));
    chk_istrue->setDataSource(dsBill);
    chk_istrue->setDataField(QStringLiteral("istrue"));
    edt_rzrq = tv::widgets::bound<tv::widgets::DBDateEdit>(RzGroupBox2, "edt_rzrq", dsBill, "zjyxq");
    edt_tfrq = tv::widgets::bound<tv::widgets::DBDateEdit>(RzGroupBox2, "edt_tfrq", dsBill, "js_date");
    Image1 = new QLabel(RzGroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(102, 126);
    // The picture is stretched to the fixed 102×126 frame whatever its own size.
    Image1->setScaledContents(true);
    box->addWidget(new QLabel(QStringLiteral("详细说明"), RzGroupBox2), 0, 0);
    box->addWidget(Memo1, 0, 1);
    box->addWidget(new QLabel(QStringLiteral("图片路径"), RzGroupBox2), 1, 0);
    box->addWidget(edt_tp, 1, 1);
    box->addWidget(chk_istrue, 2, 1);
    box->addWidget(new QLabel(QStringLiteral("入住日期"), RzGroupBox2), 3, 0);
    box->addWidget(edt_rzrq, 3, 1);
    box->addWidget(new QLabel(QStringLiteral("退房日期"), RzGroupBox2), 4, 0);
    box->addWidget(edt_tfrq, 4, 1);
    box->addWidget(Image1, 5, 1);
    middle->addWidget(RzGroupBox2, 1);
    top->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    btnEdit = NamedButton(this, "btnEdit", QStringLiteral("编辑"));
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消"));
    btnDel = NamedButton(this, "btnDel", QStringLiteral("删除"));
    btnExcel = NamedButton(this, "btnExcel", QStringLiteral("导出"));
    for (QPushButton* b : {btnEdit, btnSave, btnCancel, btnDel, btnExcel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    // The dates and 还在 start disabled; setEditing turns them on only while a row is being edited.
    edt_rzrq->setEnabled(false);
    edt_tfrq->setEnabled(false);
    chk_istrue->setEnabled(false);

    connect(BitBtn2, &QPushButton::clicked, this, &TfrmGa::BitBtn2Click);
    connect(BitBtn22, &QPushButton::clicked, this, &TfrmGa::BitBtn22Click);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmGa::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmGa::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGa::btnCancelClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGa::btnDelClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmGa::btnExcelClick);
    // Clicking a row reloads the picture from that row's tp path.
    connect(cxGrid1DBTableView1, &QAbstractItemView::clicked, this, &TfrmGa::ShowPicture);
    tv::core::KeepGridLayout(this, cxGrid1DBTableView1);
    tv::records::EnterMovesToNextControl(this);
}

TfrmGa::~TfrmGa() = default;

void TfrmGa::FormShow()
{
    // Opening the window loads the whole history.
    BitBtn2Click();
}

void TfrmGa::BitBtn2Click()
{
    // Reloading replaces the rows, so an open edit must be allowed to go first or nothing is
    // loaded.
    if (!mayDiscardEdit())
        return;
    OpenSql(tv::records::HistoryAllSql(), cdsBill);
}

void TfrmGa::BitBtn22Click()
{
    if (!mayDiscardEdit())
        return;
    // The three filter texts go to HistoryQuerySql as typed, empty ones included.
    OpenSql(tv::records::HistoryQuerySql(Edit3->text(), Edit1->text(), Edit2->text()), cdsBill);
}

void TfrmGa::ShowPicture()
{
    // An inactive or empty set gives an empty path, so the picture is cleared instead of the
    // previous one staying.
    QString path = cdsBill->Active() && !cdsBill->IsEmpty() ? cdsBill->FieldByName(QStringLiteral("tp")).AsString()
                                                              : QString();
    // Paths stored on the office's Windows machines use backslashes.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QPixmap p;
    // A row without a readable picture shows none, never the previous client's.
    if (path.isEmpty() || !p.load(path))
        Image1->clear();
    else
        Image1->setPixmap(p);
}

void TfrmGa::setEditing(bool on)
{
    editing_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{btnEdit, btnDel, cxGrid1DBTableView1})
        w->setEnabled(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{btnSave, btnCancel, edt_rzrq, edt_tfrq, chk_istrue})
        w->setEnabled(on);
    // markEditStart runs only when editing begins, not when it ends.
    if (on)
        markEditStart();
}

void TfrmGa::btnEditClick()
{
    // A second 编辑 while editing does nothing, and neither does 编辑 on an empty or closed set, since
    // there is no row to edit.
    if (Editing() || !cdsBill->Active() || cdsBill->IsEmpty())
        return;
    cdsBill->Edit();
    setEditing(true);
}

void TfrmGa::btnSaveClick()
{
    // A refused save stays in edit as typed, for 保存 again or 取消; its
    // change never waits in the log for a later save.
    saveEditing(btnSave, [this] {
        try {
            SendEditedRow(*cdsBill, [this] { cdsBill->ApplyUpdates(-1); });
        } catch (const std::exception& e) {
            tv::core::Info(QStringLiteral("保存失败：") + QString::fromUtf8(e.what()));
            // Returning false reports the refusal to saveEditing, which keeps the row in edit;
            // true ends the edit.
            return false;
        }
        return true;
    });
}

void TfrmGa::btnCancelClick()
{
    cancelEditing(*cdsBill);
}

void TfrmGa::btnDelClick()
{
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    // A former tenant goes; one with a current tenancy stays, or the tenancy
    // would point nowhere. Check-out keeps the room code, so that is no sign.
    const QString id = cdsBill->FieldByName(QStringLiteral("id")).AsString();
    const QString room = cdsBill->FieldByName(QStringLiteral("zdb")).AsString();
    const QString name = cdsBill->FieldByName(QStringLiteral("name")).AsString();
    const QString account = cdsBill->FieldByName(QStringLiteral("ztname")).AsString().trimmed();
    // The first check runs before the question, so no one is asked about a client who cannot be
    // deleted.
    if (tv::records::HasCurrentTenancy(id, room, name, account)) {
        tv::core::Info(QStringLiteral("该客户有对应的房号，不能删除！"));
        return;
    }
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该租户资料？")))
        return;
    // The row leaves the set here. If anything below fails, CancelUpdates puts it back.
    cdsBill->Delete();
    try {
        // The row goes with its log row, or neither does.
        tv::core::UnitOfWork uow;
        // Checked again with the delete: a check-in at another desk meanwhile.
        uow.forbid(tv::records::CurrentTenancyOfClientSql(id, room, name, account),
                   QStringLiteral("该客户有对应的房号，不能删除！"));
        uow.apply(*cdsBill);
        // The log row records 删除 with the client's name and the row's account, and it commits or
        // fails together with the delete.
        uow.exec(LogInsertSql(QStringLiteral("删除"), QString(), name, account));
        uow.commit();
    } catch (const std::exception& e) {
        try {
            // A failure while cancelling is swallowed so that the original error is still the one
            // shown.
            cdsBill->CancelUpdates();
        } catch (...) {
        }
        tv::core::Info(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()));
    }
}

void TfrmGa::btnExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}
