/*
 * A client picker dialog that can also add a client on the spot. The grid lists cdsClient, and the
 * house column looks up the code in cdsStat1 by the id in expand8. 选择客户 or a double click copies
 * the current row's id, name, phone and ID number into the Picked fields and accepts. 新增 appends a
 * row with an id from GetMaxId and switches to edit mode, where only the quick-add box, 保存并选择 and
 * 取消 are enabled. 保存并选择 inserts the row through QuickAddClientSql and hands it over only after the
 * server took it.
 */
#include "tenancy/shared/uSel_client.h"

#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/HouseList.h"
#include "tenancy/shared/MatchList.h"
#include "tenancy/shared/uSel_fw.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/DataModule_Search.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/ascidnum.h"

#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using tv::data::ClientDataSet;
using tv::data::DataSetState;
using tv::widgets::GridColumn;
using namespace tv::tenancy;

TfrmSel_client::TfrmSel_client(QWidget* parent)
    : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmSel_client"));
    setWindowTitle(QStringLiteral("客户选择窗体"));
    resize(820, 560);

    // cdsStat1 only feeds the house lookup; FormShow opens it before the clients, so the column
    // can resolve codes as soon as rows appear.
    cdsClient = FormDataSet(this, "cdsClient", "dsHmd");
    cdsStat1 = FormDataSet(this, "cdsStat1", "dsTemp");
    dsClient = new tv::widgets::DataSource(cdsClient, this);
    dsClient->setObjectName(QStringLiteral("dsClient"));
    // The edit cycle covers cdsClient, so saveEditing and cancelEditing act on the appended
    // quick-add row.
    editsDataSet(cdsClient);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    column->addLayout(top, 1);

    auto* g = new tv::widgets::GridView(this);
    cxGridDBTableView1 = g;
    g->setObjectName(QStringLiteral("cxGridDBTableView1"));
    g->setDataSource(dsClient);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto col = [g](const QString& caption, const char* field, int width, bool visible = true) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        return g->addColumn(c);
    };
    col(QStringLiteral("帐套名称"), "ztname", 80, false);
    GridColumn house;
    house.caption = QStringLiteral("房号");
    house.fieldName = QStringLiteral("expand8");
    house.width = 80;
    // The row's expand8 holds an id, and the cell shows the code of the cdsStat1 row with that id.
    house.lookup = std::make_shared<tv::widgets::LookupSource>();
    house.lookup->dataSet = cdsStat1;
    house.lookup->keyField = QStringLiteral("id");
    house.lookup->listField = QStringLiteral("code");
    g->addColumn(house);
    col(QStringLiteral("客户名称"), "name", 90);
    col(QStringLiteral("性别"), "expand1", 40);
    col(QStringLiteral("身份证号"), "expand2", 150);
    col(QStringLiteral("客户1"), "list", 80);
    col(QStringLiteral("客户2"), "lc", 80);
    top->addWidget(g, 1);
    // A double click on any cell picks the current row, exactly as 选择客户 does.
    connect(g, &tv::widgets::GridView::cellDoubleClicked, this,
            [this](int, int) { guarded([this] { btnSelectClick(); }); });

    GroupBox2 = new QGroupBox(QStringLiteral("快速增加客户资料并自动选择"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* form = new QFormLayout(GroupBox2);
    // These edits write straight into cdsClient's current row, so typing in the quick-add box
    // fills the appended client.
    auto edit = [&](const char* name, const char* field, const QString& caption) {
        auto* e = new tv::widgets::DBEdit(GroupBox2);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(dsClient);
        e->setDataField(QString::fromLatin1(field));
        form->addRow(caption, e);
        return e;
    };
    edt_name = edit("edt_name", "name", QStringLiteral("客户名称"));
    edt_sfzh = edit("edt_sfzh", "expand2", QStringLiteral("身份证号"));
    cmb_sex = new tv::widgets::DBComboBox(GroupBox2);
    cmb_sex->setObjectName(QStringLiteral("cmb_sex"));
    cmb_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cmb_sex->setDataSource(dsClient);
    cmb_sex->setDataField(QStringLiteral("expand1"));
    form->addRow(QStringLiteral("性别"), cmb_sex);
    edt_jg = edit("edt_jg", "expand5", QStringLiteral("籍贯"));
    dt_birth = new tv::widgets::DBDateEdit(GroupBox2);
    dt_birth->setObjectName(QStringLiteral("dt_birth"));
    dt_birth->setDataSource(dsClient);
    dt_birth->setDataField(QStringLiteral("expand9"));
    form->addRow(QStringLiteral("出生日期"), dt_birth);
    edt_phone = edit("edt_phone", "expand4", QStringLiteral("联系电话"));
    edt_name1 = edit("edt_name1", "list", QStringLiteral("客户名称1"));
    edt_sfzh1 = edit("edt_sfzh1", "qy", QStringLiteral("身份证号1"));
    edt_name2 = edit("edt_name2", "lc", QStringLiteral("客户名称2"));
    edt_sfzh2 = edit("edt_sfzh2", "snss", QStringLiteral("身份证号2"));
    // All three ID-number boxes are fitted and each runs IdNumberExit when left, but that handler
    // reads only edt_sfzh, the client's own number.
    for (QLineEdit* id : {static_cast<QLineEdit*>(edt_sfzh), static_cast<QLineEdit*>(edt_sfzh1),
                          static_cast<QLineEdit*>(edt_sfzh2)})
        tv::widgets::FitIdNumber(id);
    for (QWidget* w : {static_cast<QWidget*>(edt_sfzh), static_cast<QWidget*>(edt_sfzh1),
                       static_cast<QWidget*>(edt_sfzh2)})
        watchExit(w, [this] { IdNumberExit(); });
    // Stays disabled until 新增 turns on edit mode through setEditing.
    GroupBox2->setEnabled(false);
    top->addWidget(GroupBox2);

    auto* bottom = new QHBoxLayout;
    column->addLayout(bottom);
    GroupBox1 = new QGroupBox(QStringLiteral("快速定位"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* search = new QHBoxLayout(GroupBox1);
    search->addWidget(new QLabel(QStringLiteral("客户名称"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    search->addWidget(Edit1);
    btnQuery = forms::Button(GroupBox1, "btnQuery", QStringLiteral("查询显示"));
    btnAll = forms::Button(GroupBox1, "btnAll", QStringLiteral("全部数据"));
    search->addWidget(btnQuery);
    search->addWidget(btnAll);
    bottom->addWidget(GroupBox1, 1);
    ResultList = MakeMatchList(this, "ResultList", Edit1, &QListWidget::itemDoubleClicked);

    btnAdd = forms::Button(this, "btnAdd", QStringLiteral("新增"));
    btnSaveSelect = forms::Button(this, "btnSaveSelect", QStringLiteral("保存并选择"), false);
    btnCancel = forms::Button(this, "btnCancel", QStringLiteral("取消"), false);
    btnSelect = forms::Button(this, "btnSelect", QStringLiteral("选择客户"));
    for (QPushButton* b : {btnAdd, btnSaveSelect, btnCancel, btnSelect})
        bottom->addWidget(b);

    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { btnQueryClick(); }); });
    connect(btnAll, &QPushButton::clicked, this, [this] { guarded([this] { btnAllClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { guarded([this] { btnAddClick(); }); });
    connect(btnSaveSelect, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveSelectClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { guarded([this] { btnCancelClick(); }); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { guarded([this] { btnSelectClick(); }); });
    // textEdited fires only on typing, so a text set by code does not refresh the match list.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
}

void TfrmSel_client::FormShow()
{
    // House codes are read first, then all clients. PickedId is cleared so a pick from an earlier
    // showing is not reported. A null name list leaves SourceList empty.
    OpenSql(PickerHouseCodesSql(), cdsStat1);
    btnAllClick();
    PickedId.clear();
    std::unique_ptr<QStringList> names(GetNameList());
    SourceList = names ? *names : QStringList();
}

void TfrmSel_client::btnAllClick()
{
    OpenSql(PickerClientsSql(), cdsClient);
}

void TfrmSel_client::btnQueryClick()
{
    // The match list is hidden before the query, and the clients read again match Edit1's text.
    ResultList->hide();
    OpenSql(PickerClientsSql(Edit1->text(), true), cdsClient);
}

void TfrmSel_client::Edit1Change()
{
    ShowMatches(ResultList, Edit1, FilterLinesByInitials(SourceList, Edit1->text()));
}

void TfrmSel_client::btnSelectClick()
{
    // Nothing is picked from an empty or closed list: the Picked fields stay as they were and the
    // dialog stays open.
    if (!cdsClient->Active() || cdsClient->IsEmpty())
        return;
    PickedId = cdsClient->FieldByName(QStringLiteral("id")).AsString();
    PickedName = cdsClient->FieldByName(QStringLiteral("name")).AsString();
    PickedPhone = cdsClient->FieldByName(QStringLiteral("expand4")).AsString();
    PickedIdNo = cdsClient->FieldByName(QStringLiteral("expand2")).AsString();
    accept();
}

void TfrmSel_client::setEditing(bool on)
{
    editing_ = on;
    // Edit mode and pick mode exclude each other. While a new client is typed, the grid, the
    // search and 选择客户 are disabled, so the current row cannot leave the appended one.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, btnSaveSelect, btnCancel})
        w->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, GroupBox1, cxGridDBTableView1, btnSelect})
        w->setEnabled(!on);
    if (on)
        markEditStart();
}

void TfrmSel_client::btnAddClick()
{
    // A second 新增 while a new row is open does nothing.
    if (Editing())
        return;
    // The new id also becomes the client's code as text, and NewClientId keeps it for the insert
    // and the hand-over.
    const int id = GetMaxId(QStringLiteral("baseinfo"));
    NewClientId = QString::number(id);
    cdsClient->Append();
    cdsClient->FieldByName(QStringLiteral("id")).setAsInteger(id);
    cdsClient->FieldByName(QStringLiteral("code")).setAsString(NewClientId);
    cdsClient->FieldByName(QStringLiteral("expand7")).setAsString(CompanyName);
    cdsClient->FieldByName(QStringLiteral("expand8")).setAsInteger(1);
    cdsClient->FieldByName(QStringLiteral("expand15")).setAsDateTime(QDateTime(tv::system::Clock::today(), QTime(0, 0)));
    cdsClient->FieldByName(QStringLiteral("flag")).setAsInteger(2);
    cdsClient->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
    setEditing(true); // the new row's own values are no typing
    edt_name->setFocus();
}

void TfrmSel_client::IdNumberExit()
{
    // The client's own number decides, whichever box was left.
    try {
        const QString idNo = edt_sfzh->text().trimmed();
        const auto s = cdsClient->State();
        // Filled only while the row is being inserted or edited and the client's own number is not
        // blank; a number that does not parse leaves every field as typed.
        if (idNo.isEmpty() || (s != DataSetState::Insert && s != DataSetState::Edit))
            return;
        TIDNumInfo info;
        if (!ParseIdNumber(idNo, info))
            return;
        // The birthplace is set only when the region is found. The birth date is always taken from
        // a parsed number, while the sex is set only for 1 or 2, and any other value leaves it
        // alone.
        if (FillIdRegion(info))
            cdsClient->FieldByName(QStringLiteral("expand5")).setAsString(info.RegionName);
        cdsClient->FieldByName(QStringLiteral("expand9")).setAsString(info.BirthDate.toString(QStringLiteral("yyyy-MM-dd")));
        if (info.Sex == 1)
            cdsClient->FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("男"));
        else if (info.Sex == 2)
            cdsClient->FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("女"));
    } catch (...) {
        // The fields stay as typed.
    }
}

void TfrmSel_client::btnSaveSelectClick()
{
    // Declared outside the save lambda, so the values it gathers are still there for the hand-over
    // after the save.
    QuickClient c;
    // Refused (by the check or the server), the new client stays as typed
    // with the reason shown, for 保存并选择 again or 取消.
    const bool saved = saveEditing(btnSaveSelect, [&] {
        // Only the client's name is required; when it is empty a note is shown and the row stays
        // in edit.
        if (edt_name->text().isEmpty()) {
            tv::core::Note(QStringLiteral("客户名称必须输入"));
            return false;
        }
        c.id = NewClientId;
        c.name = edt_name->text();
        c.idNo = edt_sfzh->text();
        c.sex = cmb_sex->currentText();
        c.nativePlace = edt_jg->text();
        tv::data::Field* birth = cdsClient->FindField(QStringLiteral("expand9"));
        // Read from the field, where both the date edit and IdNumberExit write it; a null date is
        // passed as an empty string.
        c.birthDate =
            birth && !birth->IsNull() ? birth->AsDateTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        c.phone = edt_phone->text();
        // Today's date goes into the insert as text in the yyyy-MM-dd form.
        c.today = tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        c.name1 = edt_name1->text();
        c.idNo1 = edt_sfzh1->text();
        c.name2 = edt_name2->text();
        c.idNo2 = edt_sfzh2->text();
        ExecSql(QuickAddClientSql(c));
        return true;
    });
    if (!saved)
        return;
    // Handed over only once the server took the row.
    PickedId = NewClientId;
    PickedName = c.name;
    PickedPhone = c.phone;
    PickedIdNo = c.idNo;
    accept();
}

void TfrmSel_client::btnCancelClick()
{
    // Cancels the appended client through the edit cycle for the dataset.
    cancelEditing(*cdsClient);
}

void RegisterPickerForms()
{
    // Registered by name so each picker can be created from its class name; every call builds a
    // new form.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"), [] { return static_cast<QWidget*>(new TfrmSel_client); });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] { return static_cast<QWidget*>(new TfrmSel_fw); });
}
