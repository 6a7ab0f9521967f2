/*
 * The client editor: a query and name list above a grid of the data module's clients, with an
 * input box of data-aware controls bound to the same set and the photo shown from its tp2 field.
 * 新增 and 编辑 put the row into edit through CtrBaseinfo and turn off the grid's popup. 保存 writes the
 * row back through SaveRecord, and 取消 drops it. 删除 refuses a client with a current tenancy and
 * checks again as it deletes. 读身份证扫描卡 opens the card window and, when it picks a client, requeries
 * and moves to that client.
 */
#include "records/clients/uClient.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/ctr_baseinfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/ClientWindows.h"
#include "records/clients/FormKeys.h"
#include "records/clients/uGa.h"
#include "records/clients/u_sfz.h"
#include "records/shared/FormParts.h"
#include "records/shared/NameSearch.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::data::DataSetState;


namespace {
// The tag put on every widget that switches between browsing and editing. It is 13, the same
// number as the window's function code.
constexpr int kTag = 13;
} // namespace

TfrmClient::TfrmClient(QWidget* parent)
    : TfrmClientList(DM->cdsClient, "dsClient", parent)
{
    setObjectName(QStringLiteral("frmClient"));
    setWindowTitle(QStringLiteral("客户资料录入"));
    resize(1000, 640);
    cdsClient = list_;
    dsClient = source_;

    auto* top = new QVBoxLayout(this);
    QHBoxLayout* query = addQueryBox(top);
    btn_sfz = NamedButton(RzGroupBox1, "btn_sfz", QStringLiteral("读身份证扫描卡"));
    // Hidden until FormShow, so it only appears once the window is shown.
    btn_sfz->setVisible(false);
    query->addWidget(btn_sfz);
    BitBtn7 = NamedButton(RzGroupBox1, "BitBtn7", QStringLiteral("出租历史"));
    query->addWidget(BitBtn7);
    query->addStretch(1);
    addNameList(top);
    ResultList->setMaximumHeight(140);

    addListAndBox(top, "客户资料输入框");
    // Seventeen columns. 房号 (zdb) is shown here, but the input box below has no control for it.
    tv::records::AddClientColumns(
        cxGrid1DBTableView1,
        {{"客户编号", "code", 60, false}, {"客户名称", "name", 80},  {"房号", "zdb", 70},
         {"身份证号", "expand2", 150},    {"性别", "expand1", 40},  {"籍贯", "expand5", 100},
         {"出生日期", "expand9", 85, true, true}, {"联系电话", "expand4", 100}, {"籍贯地址", "expand3", 160},
         {"银行账号", "expand19", 130},   {"登记时间", "expand15", 85, true, true}, {"租户类型", "dxze", 70, false},
         {"客户名称1", "list", 80},       {"身份证号1", "qy", 150}, {"客户名称2", "lc", 80},
         {"身份证号2", "snss", 150},      {"详细说明", "expand20", 160}});
    // Counts the rows under column 1, the client name.
    cxGrid1DBTableView1->addSummary({1, tv::widgets::SummaryKind::Count, QStringLiteral("客户数：")});
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* excel = PopupMenu1->addAction(QStringLiteral("Excel导出数据"));
    excel->setObjectName(QStringLiteral("N1"));
    connect(excel, &QAction::triggered, this, &TfrmClient::ExcelClick);
    tv::core::AddColumnChooserEntry(this, cxGrid1DBTableView1, PopupMenu1);
    tv::records::PopupMenuOn(cxGrid1DBTableView1, PopupMenu1);

    // Two captioned columns, the photo beside them: the window fits a
    // 1366×768 screen with its buttons in view.
    auto* form = new QGridLayout(RzGroupBox2);
    int placed = 0;
    constexpr int kRows = 9;
    // Fills column pairs from top to bottom. The n-th control goes to row n % 9 and caption column
    // n / 9 * 2, so controls 0–8 (客户编号 to 银行账号) land in columns 0/1 and controls 9–17 (租户类型 to
    // 图片路径) in columns 2/3.
    auto place = [&](QWidget* w, const char* caption) {
        const int row = placed % kRows, column = placed / kRows * 2;
        form->addWidget(new QLabel(QString::fromUtf8(caption), RzGroupBox2), row, column);
        form->addWidget(w, row, column + 1);
        ++placed;
    };
    auto edit = [&](tv::widgets::DBEdit*& e, const char* name, const char* field, const char* caption) {
        e = tv::widgets::bound<tv::widgets::DBEdit>(RzGroupBox2, name, dsClient, field);
        place(e, caption);
    };
    auto combo = [&](tv::widgets::DBComboBox*& c, const char* name, const char* field, const char* caption,
                     const QStringList& items) {
        c = new tv::widgets::DBComboBox(RzGroupBox2);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setDataSource(dsClient);
        c->setDataField(QString::fromLatin1(field));
        place(c, caption);
    };
    edit(edt_code, "edt_code", "code", "客户编号");
    // The client code is shown but cannot be typed into.
    edt_code->setReadOnlyField(true);
    edit(edt_name, "edt_name", "name", "客户名称");
    edit(edt_sfzh, "edt_sfzh", "expand2", "身份证号");
    combo(cmb_xb, "cmb_xb", "expand1", "性别", {QStringLiteral("男"), QStringLiteral("女")});
    edit(edt_csrq, "edt_csrq", "expand9", "出生日期");
    edit(edt_jg, "edt_jg", "expand5", "籍贯");
    edit(edt_dz, "edt_dz", "expand3", "籍贯地址");
    edit(edt_dh, "edt_dh", "expand4", "联系电话");
    edit(edt_yhzh, "edt_yhzh", "expand19", "银行账号");
    combo(cmb_zhlx, "cmb_zhlx", "dxze", "租户类型",
          {QStringLiteral("居家"), QStringLiteral("打工族"), QStringLiteral("学生"), QStringLiteral("恋人"),
           QStringLiteral("单身"), QStringLiteral("农民工"), QStringLiteral("内部员工"), QStringLiteral("其他")});
    edit(edt_djsj, "edt_djsj", "expand15", "登记时间");
    edit(edt_name1, "edt_name1", "list", "客户名称1");
    edit(edt_sfzh1, "edt_sfzh1", "qy", "身份证号1");
    edit(edt_name2, "edt_name2", "lc", "客户名称2");
    edit(edt_sfzh2, "edt_sfzh2", "snss", "身份证号2");
    for (QLineEdit* id : {static_cast<QLineEdit*>(edt_sfzh), static_cast<QLineEdit*>(edt_sfzh1),
                          static_cast<QLineEdit*>(edt_sfzh2)})
        tv::widgets::FitIdNumber(id);
    chk_qf = tv::widgets::bound<tv::widgets::DBCheckBox>(RzGroupBox2, "chk_qf", dsClient, "expand11");
    place(chk_qf, "选择群发");
    edt_fscs = tv::widgets::bound<tv::widgets::DBNumberEdit>(RzGroupBox2, "edt_fscs", dsClient, "expand24");
    edt_fscs->setDecimals(0);
    place(edt_fscs, "发送次数");
    edit(edt_tp, "edt_tp", "tp", "图片路径");
    // Not bound to a field. showPhoto fills it whenever the source moves to another record or its
    // data is reset.
    Image_tp2 = new QLabel(RzGroupBox2);
    Image_tp2->setObjectName(QStringLiteral("Image_tp2"));
    Image_tp2->setFixedSize(102, 126);
    Image_tp2->setScaledContents(true);
    Image_tp2->setFrameShape(QFrame::Box);
    form->addWidget(new QLabel(QStringLiteral("照片"), RzGroupBox2), 0, 4, Qt::AlignTop);
    // Columns 4 and 5, beside the two caption columns; the photo spans five rows.
    form->addWidget(Image_tp2, 0, 5, 5, 1, Qt::AlignTop);
    for (auto signal : {&tv::widgets::DataSource::recordChanged, &tv::widgets::DataSource::dataReset})
        connect(dsClient, signal, this, &TfrmClient::showPhoto);
    Memo1 = tv::widgets::bound<tv::widgets::DBMemo>(RzGroupBox2, "Memo1", dsClient, "expand20");
    Memo1->setMaximumHeight(70);
    // Row 9 is the first row under both nine-row columns, so the memo runs across from column 1 to
    // column 5.
    form->addWidget(new QLabel(QStringLiteral("详细说明"), RzGroupBox2), kRows, 0);
    form->addWidget(Memo1, kRows, 1, 1, 5);

    auto* buttons = new QHBoxLayout;
    btnAdd = NamedButton(this, "btnAdd", QStringLiteral("新增"));
    btnEdit = NamedButton(this, "btnEdit", QStringLiteral("编辑"));
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消"));
    btnDel = NamedButton(this, "btnDel", QStringLiteral("删除"));
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnCancel, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);

    // Browsing: the query, the list and its buttons; editing: the input box, 保存 and 取消.
    for (QWidget* w : std::initializer_list<QWidget*>{RzGroupBox1, cxGrid1DBTableView1, RzGroupBox2, btnAdd, btnEdit,
                                                       btnSave, btnCancel, btnDel})
        SetTag(w, kTag);
    // Plain group boxes and bit buttons, switched together.
    SetVclClass(RzGroupBox1, "TGroupBox");
    SetVclClass(RzGroupBox2, "TGroupBox");
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnCancel, btnDel})
        SetVclClass(b, "TBitBtn");
    // The window starts out browsing: the input box, 保存 and 取消 stay off until 新增 or 编辑.
    RzGroupBox2->setEnabled(false);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmClient::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmClient::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmClient::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmClient::btnCancelClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmClient::btnDelClick);
    connect(btn_sfz, &QPushButton::clicked, this, &TfrmClient::btn_sfzClick);
    connect(BitBtn7, &QPushButton::clicked, this, &TfrmClient::BitBtn7Click);
    // Leaving any of the three ID boxes runs IdNumberExit, which reads only the holder's number
    // (expand2).
    for (QLineEdit* e : {static_cast<QLineEdit*>(edt_sfzh), static_cast<QLineEdit*>(edt_sfzh1),
                         static_cast<QLineEdit*>(edt_sfzh2)})
        connect(e, &QLineEdit::editingFinished, this, &TfrmClient::IdNumberExit);
    tv::core::KeepGridLayout(this, cxGrid1DBTableView1);
    tv::records::EnterMovesToNextControl(this);
}

TfrmClient::~TfrmClient()
{
    // Puts FunctionCode back to PrevFunctionCode when the window is destroyed.
    FunctionCode = PrevFunctionCode;
}

void TfrmClient::FormShow()
{
    // The button is made visible before the base class runs its own start-up.
    btn_sfz->setVisible(true);
    TfrmClientList::FormShow();
}

QString TfrmClient::allSql() const
{
    return tv::records::ClientAllSql();
}

QString TfrmClient::querySql(const QString& name, const QString& idNo) const
{
    return tv::records::ClientQuerySql(name, idNo);
}

void TfrmClient::btnAddClick()
{
    // Opens the list first when it is closed, so AppendRecord has an active set to append to.
    if (!cdsClient->Active())
        BitBtn2Click();
    QString idText;
    // idText is filled by AppendRecord and handed to InitNewClient, which sets the new client's
    // starting values from it.
    CtrBaseinfo()->AppendRecord(cdsClient, edt_name, 2, this, true, idText);
    tv::records::InitNewClient(cdsClient, idText);
    markEditStart(); // the new client's own values are no typing
    // While editing, the popup's Excel export and column chooser are off. A successful save and
    // showBrowsing turn them back on.
    SetMenuItemsEnabled(PopupMenu1, false);
    // A new client has no room yet, so its name is always editable.
    edt_name->setEnabled(true);
}

void TfrmClient::btnEditClick()
{
    // An unopened or empty list has nothing to edit.
    if (!cdsClient->Active() || cdsClient->IsEmpty())
        return;
    CtrBaseinfo()->EditRecord(cdsClient, edt_yhzh, this, true);
    markEditStart();
    SetMenuItemsEnabled(PopupMenu1, false);
    // A client who has had a house keeps the name the tenancy knows.
    edt_name->setEnabled(cdsClient->FieldByName(QStringLiteral("zdb")).AsString().trimmed().isEmpty());
}

void TfrmClient::showPhoto()
{
    QPixmap photo;
    // An unopened or empty set leaves photo null, which clears the label; bytes that are not an
    // image do the same.
    if (cdsClient->Active() && !cdsClient->IsEmpty())
        photo.loadFromData(cdsClient->FieldByName(QStringLiteral("tp2")).AsValue().toBytes());
    if (photo.isNull())
        Image_tp2->clear();
    else
        Image_tp2->setPixmap(photo);
}

void TfrmClient::IdNumberExit()
{
    // Outside edit the fields are not to be written, so tabbing past the box while browsing does
    // nothing.
    if (!Editing())
        return;
    const QString number = cdsClient->FieldByName(QStringLiteral("expand2")).AsString().trimmed();
    // Fills the fields of 籍贯 (expand5), 出生日期 (expand9) and 性别 (expand1) from the trimmed number.
    tv::records::FillFromIdNumber(cdsClient, number, "expand5", "expand9", "expand1");
}

void TfrmClient::btnSaveClick()
{
    if (!Editing() || !takeOverFocusedEdit(Memo1))
        return;
    auto field = [this](const char* f) -> tv::data::Field& { return cdsClient->FieldByName(QString::fromLatin1(f)); };
    // Code, name and ID number are required. When RequireValues returns false, nothing is saved
    // and the row stays in edit.
    if (!RequireValues({field("code").AsString(), field("name").AsString(), field("expand2").AsString()},
                       {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("身份证号")}))
        return;
    // The phone number is stored without surrounding spaces.
    field("expand4").setAsString(field("expand4").AsString().trimmed());
    const QString name = field("name").AsString();
    const QString room = field("zdb").AsString();
    try {
        // SaveRecord gets the trimmed code with OldCode, the caption 客户资料 and the room and name
        // read above. When it returns false, the window stays in edit with the menu still off.
        if (!CtrBaseinfo()->SaveRecord(2, cdsClient, field("code").AsString().trimmed(), OldCode,
                                       QStringLiteral("客户资料"), room, name, this, true))
            return;
    } catch (const std::exception& e) {
        // The row is back in edit as typed (a new client still new); 保存
        // tries again, 取消 drops it.
        tv::core::Info(QStringLiteral("保存失败：") + QString::fromUtf8(e.what()));
        return;
    }
    // Saved: the menu and the name box come back as they are in browsing.
    SetMenuItemsEnabled(PopupMenu1, true);
    edt_name->setEnabled(true);
}

void TfrmClient::btnCancelClick()
{
    abandonEdit();
}

void TfrmClient::showBrowsing()
{
    ToggleEditControls(this, true);
    SetMenuItemsEnabled(PopupMenu1, true);
    // 编辑 may have disabled edt_name for a client with a room; browsing enables it again.
    edt_name->setEnabled(true);
}

void TfrmClient::btnDelClick()
{
    if (!cdsClient->Active() || cdsClient->IsEmpty())
        return;
    // A former tenant goes; one with a current tenancy stays, or the tenancy
    // would point nowhere. Check-out keeps the room code, so that is no sign.
    const QString id = cdsClient->FieldByName(QStringLiteral("id")).AsString();
    const QString room = cdsClient->FieldByName(QStringLiteral("zdb")).AsString();
    const QString name = cdsClient->FieldByName(QStringLiteral("name")).AsString();
    const QString account = cdsClient->FieldByName(QStringLiteral("ztname")).AsString().trimmed();
    const QString refusal = QStringLiteral("该客户有对应的房号，不能删除！");
    if (tv::records::HasCurrentTenancy(id, room, name, account)) {
        tv::core::Info(refusal);
        return;
    }
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该客户资料")))
        return;
    // Checked again with the delete: a check-in at another desk meanwhile.
    tv::records::DeleteClientRow(cdsClient, tv::records::CurrentTenancyOfClientSql(id, room, name, account), refusal);
    // BitBtn2Click runs once the row is deleted.
    BitBtn2Click();
}

void TfrmClient::btn_sfzClick()
{
    // Cleared first, so a card window closed without choosing a client leaves it empty and the
    // list does not move.
    PickedId.clear();
    Tfrm_sfz form(this);
    tv::ui::FormRunner::exec(&form);
    if (PickedId.isEmpty())
        return;
    // The list is queried again before Locate looks for the picked id in it.
    BitBtn22Click();
    // PickedId holds the id as text; toLongLong turns it into the number the id field is searched
    // for.
    cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(PickedId.toLongLong()));
}

void TfrmClient::BitBtn7Click()
{
    TfrmGa form(this);
    tv::ui::FormRunner::exec(&form);
}

void TfrmClient::ExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}
