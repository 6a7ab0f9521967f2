#pragma once
// How an operator edits each registered form, and the small account the
// properties over every editing form run on: the forms come from the form
// registry the program fills, each with its row here.
#include "tests/support/ConnectedClient.h"
#include "tests/support/FormDiscovery.h"

#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/ProgramForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace edit_cycle {

using tv::data::ClientDataSet;
using tv::data::DataSetState;
using tvtest::child;

inline const QString kDiscard = QStringLiteral("数据已修改，是否放弃修改？");
inline qint64 gHouse = 0;  // the fixture's vacant house
inline qint64 gRented = 0; // and its rented one

// How an operator edits one form: the buttons, the control typed into, where
// that value is stored, and what else a save needs.
struct Entry {
    const char* form;          // class name
    int code;                  // the function code it is opened with
    const char* add;           // 新增; nullptr: the form edits nothing under this code
    const char* edit;          // 编辑, where it has one
    const char* field;         // the line edit typed into
    const char* table;         // where the typed value goes; nullptr: no save here (closing only)
    const char* column;
    const char* save;
    const char* cancel;
    std::function<void(QDialog*)> fill = {};   // the rest of a row the form saves
    const char* prefix = "";   // what the form puts before the typed value
    std::function<void()> before = {};          // what the opener loads
    std::function<void(QDialog*)> begin = {};   // how the opener starts the edit (no 新增 or 编辑)
    // The refusal: started with 编辑 instead of 新增; the text the server
    // refuses (and what it takes) where the field is an amount; the log rows
    // one save writes.
    bool refuseOnEdit = false;
    const char* refused = "REFUSED";
    const char* accepted = "ZZ9";
    int logs = 1;
    // An amount edit whose exit rule refuses a text that is no number.
    const char* amount = nullptr;
    // What closing mid-edit types into the field.
    const char* typed = "12";
    // The save is a run that makes rows of its own from the list (the
    // batch's bills): 保存 with nothing typed is no property of it.
    bool saveMakesRows = false;
};

// A grid's column named "grid.field": the grid, and the field in `field`.
inline tv::widgets::GridView* gridCell(QWidget* form, const char* name, QString* field)
{
    const QString n = QString::fromLatin1(name);
    const int dot = n.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    *field = n.mid(dot + 1);
    return form->findChild<tv::widgets::GridView*>(n.left(dot));
}

// A list row's key: its id, or the house's of a work list of houses.
inline int rowKey(const ClientDataSet& ds)
{
    const int id = ds.FieldIndex(QStringLiteral("id"));
    return id >= 0 ? id : ds.FieldIndex(QStringLiteral("fw_id"));
}

// Into a grid's column the text goes as the operator types it into the cell
// of the current row (the first when none): the cell's editor, the keys, Enter.
inline void typeIntoCell(tv::widgets::GridView* grid, const QString& field, const QString& text)
{
    ASSERT_TRUE(grid->isEnabled());
    const int c = grid->columnByField(field);
    ASSERT_GE(c, 0) << field.toStdString();
    const QModelIndex index = grid->model()->index(std::max(0, grid->currentIndex().row()), c);
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
    if (!editor)
        editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no editor for " << field.toStdString();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // The row typed into, by its key (a list kept in order may move it), for
    // fieldText whatever row is current later.
    ClientDataSet* ds = grid->dataSet();
    ASSERT_TRUE(ds && rowKey(*ds) >= 0);
    grid->setProperty("tvTypedRow", ds->cellText(index.row(), rowKey(*ds)));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the cell's editor commits at the next turn
}

// Into a date edit the text goes as the date it names (yyyy-MM-dd), picked as
// from its calendar.
inline void typeInto(QWidget* form, const char* name, const QString& text)
{
    QString field;
    if (auto* grid = gridCell(form, name, &field)) {
        typeIntoCell(grid, field, text);
        return;
    }
    if (auto* date = form->findChild<QDateEdit*>(QString::fromLatin1(name))) {
        ASSERT_TRUE(date->isEnabled()) << name;
        date->setFocus();
        date->setDate(QDate::fromString(text, Qt::ISODate));
        return;
    }
    auto* e = child<QLineEdit>(form, QString::fromLatin1(name));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isEnabled()) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// A control by its place in the form (the walkers' one routine).
using tvtest::PathOf;

inline QString fieldText(QWidget* form, const char* name)
{
    QString field;
    if (auto* grid = gridCell(form, name, &field)) {
        ClientDataSet* ds = grid->dataSet();
        const QString typed = grid->property("tvTypedRow").toString();
        const int c = ds && ds->Active() ? ds->FieldIndex(field) : -1;
        const int id = ds && ds->Active() ? rowKey(*ds) : -1;
        for (int r = 0; c >= 0 && id >= 0 && r < ds->RecordCount(); ++r)
            if (ds->cellText(r, id) == typed)
                return ds->cellText(r, c);
        return QString();
    }
    if (auto* date = form->findChild<QDateEdit*>(QString::fromLatin1(name)))
        return date->text();
    auto* e = child<QLineEdit>(form, QString::fromLatin1(name));
    return e ? e->text() : QString();
}

inline void click(QWidget* form, const char* name)
{
    auto* b = child<QPushButton>(form, QString::fromLatin1(name));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

inline void fillHouse(QDialog* d)
{
    auto* area = child<QLineEdit>(d, "edt_mj");
    area->setFocus();
    area->selectAll();
    QTest::keyClicks(area, "35");
    auto* type = child<QComboBox>(d, "lcb_fwlx");
    type->setCurrentIndex(type->findText(QStringLiteral("住宅")));
    auto* building = child<QComboBox>(d, "lcb_ld");
    building->setFocus();
    building->setCurrentIndex(building->findText(QStringLiteral("A")));
    area->setFocus(); // leaving the building box copies its number
}

inline void typeText(QWidget* form, const char* name, const QString& text)
{
    auto* w = child<QWidget>(form, QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    w->setFocus();
    QTest::keyClicks(w, text);
}

// A client's ID number; the blacklist also wants why.
inline void fillClient(QDialog* d) { typeText(d, "edt_sfzh", QStringLiteral("110101199001011234")); }
inline void fillBlacklisted(QDialog* d)
{
    typeText(d, "edt_sfzh", QStringLiteral("110101199001011234"));
    typeText(d, "Memo1", QStringLiteral("rent owed"));
}
// A payment out is paid from a bank.
inline void pickBank(QDialog* d) { child<QComboBox>(d, "RzDBLookup_yh")->setCurrentIndex(0); }

// The owner page hands over the owner due on the 1st (the fixture's 7400).
inline void handOverOwner()
{
    PickedId = QStringLiteral("7400");
    PickedName = QStringLiteral("张三");
    PickedCode = QStringLiteral("A#101");
    PickedMeterNo = QStringLiteral("3100");
    PickedInfo = QStringLiteral("2024-05-01");
}
inline void handOverFixedExpense()
{
    PickedId = QStringLiteral("7401");
    PickedName = QStringLiteral("保洁");
    PickedIdNo.clear();
    PickedCode = QStringLiteral("300");
    PickedInfo = QStringLiteral("2024-05-01");
}

// The batch's work list: the let houses paid until a day of June (those
// without a paid-until given one), queried for June (forced: whatever today
// is), its first row in edit.
inline void paidUntilJune()
{
    ExecSql(QStringLiteral("update baseinfo set zjyxq='2024-06-01' where flag=4 and expand10=1 and zjyxq is null")
            + ZtAndClause);
}
inline void queryWorkList(QDialog* d)
{
    child<QSpinBox>(d, "RzSpinEdit1")->setValue(2024);
    child<QSpinBox>(d, "RzSpinEdit2")->setValue(6);
    child<QCheckBox>(d, "CheckBox1")->setChecked(true);
    click(d, "btnRefresh");
    auto* list = d->findChild<ClientDataSet*>(QStringLiteral("cdsStat"));
    ASSERT_TRUE(list && list->Active() && !list->IsEmpty());
    list->Edit();
}

inline const std::vector<Entry>& Table()
{
    static const std::vector<Entry> table = {
        {"TfrmFw", 14, "btnAdd", "btnEdit", "code4", "baseinfo", "code", "btnSave", "btnCancel", fillHouse, "A#", {},
         {}, false, "REFUSED", "ZZ9", 1, "edt_yj1"},
        {"TfrmBaseinfo", 66, "btnAdd", "btnEdit", "RzDBEdit_66", "baseinfo", "code", "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 81, "btnAdd", "btnEdit", "RzDBEdit_81", "baseinfo", "expand4", "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 83, "btnAdd", "btnEdit", "RzDBEdit_83", "baseinfo", "code", "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 203, "btnAdd", "btnEdit", "RzDBEdit_203", "baseinfo", "code", "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 305, "btnAdd", "btnEdit", "RzDBEdit_305", "baseinfo", "code", "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 35, "btnAdd", "btnEdit", "RzDBEdit_czy", "baseinfo", "code", "btnSave", "btnCancel"},
        // Pages whose rows need more than one typed value: closing only.
        {"TfrmBaseinfo", 17, "btnAdd", "btnEdit", "RzDBEdit_srje", nullptr, nullptr, "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 84, "btnAdd", "btnEdit", "RzDBEdit_zcbt", nullptr, nullptr, "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 18, "btnAdd", "btnEdit", "edt_sj_bt", nullptr, nullptr, "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 567, "btnAdd", "btnEdit", "edt_gd_zh", nullptr, nullptr, "btnSave", "btnCancel"},
        {"TfrmBaseinfo", 678, "btnAdd", "btnEdit", "edt_yz_fh", nullptr, nullptr, "btnSave", "btnCancel"},
        // Codes that show the editor without a page of their own.
        {"TfrmBaseinfo", 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"TfrmBaseinfo", 16, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"TfrmBaseinfo", 200, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        // The reading needs a house picked: closing here, the refusals in the meter tests.
        {"TfrmOperation", 27, "BitBtn4", nullptr, "edtLs", nullptr, nullptr, "BitBtn5", "BitBtn14", {}, "", {}, {},
         false, "REFUSED", "ZZ9", 1, "edtLs"},
        // Opened by the house list on its current house or tenant.
        {"Tfrm_fw_mz", 0, nullptr, "btnEdit", "edtMz1", nullptr, nullptr, "btnSave", "btnCancel"},
        {"Tfrmfw_tsbz", 0, nullptr, nullptr, "edtTp", nullptr, nullptr, "btnOk", nullptr, {}, "",
         [] { OpenSql(QStringLiteral("select * from baseinfo where flag=4") + ZtAndClause, DM->cdsFw); },
         [](QDialog*) {}},
        {"TfrmHdh", 0, nullptr, nullptr, "edtPhone", nullptr, nullptr, "btnSave", nullptr, {}, "",
         [] { OpenSql(QStringLiteral("select * from baseinfo where flag=2") + ZtAndClause, DM->cdsClient); },
         [](QDialog*) { DM->cdsClient->Edit(); }},
        // An unpaid bill's fees.
        {"TfrmSf", 28, nullptr, "BitBtn17", "edtFwzj", "cb", "fwzj", "BitBtn6", "BitBtn13", {}, "", {}, {},
         true, "4321", "88", 0, "edtFee0"},
        // A check-out: corrected (新增 needs a house picked: closing only).
        {"TfrmSfTf1", 87, "btnAdd", "BitBtn18", "edtLxr", "tf", "lxr", "BitBtn2", "BitBtn13", {}, "", {}, {},
         true, "REFUSED", "ZZ9", 1, "edtThfz"},
        // Clients and the own blacklist (which writes no log row).
        {"TfrmClient", 13, "btnAdd", "btnEdit", "edt_name", "baseinfo", "name", "btnSave", "btnCancel", fillClient, "",
         {}, {}, false, "REFUSED", "ZZ9", 1, "edt_fscs"},
        {"TfrmClient_hmd", 0, "btnAdd", nullptr, "edt_name", "hmd", "name", "btnSave", "btnCancel", fillBlacklisted,
         "", {}, {}, false, "REFUSED", "ZZ9", 0},
        // Corrections of a house's paid-until and vacant-since dates by hand (no log row).
        {"TfrmYskbg", 0, nullptr, "btnEdit", "dtpZjyxq", "baseinfo", "zjyxq", "btnSave", "btnCancel", {}, "",
         [] { CanForceChange = true; }, {},
         true, "2031-01-0", "2030-06-15", 0, nullptr, "2029-03-04"},
        // The display order, typed into the list row after row (no log row): typing starts the edit.
        {"TfrmFwsx", 0, nullptr, nullptr, "cxGridDBTableView1.bm_id", nullptr, nullptr, "btnSave", nullptr, {}, "", {},
         [](QDialog* d) { d->findChild<ClientDataSet*>(QStringLiteral("cdsFw"))->Edit(); }},
        // The rental history: 编辑 of a listed client's dates (no log row).
        {"TfrmGa", 0, nullptr, "btnEdit", "edt_tfrq", "baseinfo", "js_date", "btnSave", "btnCancel", {}, "", {}, {},
         true, "2031-01-0", "2030-06-15", 0, nullptr, "2029-03-04"},
        // The client picker's quick add (no log row); a saved client is chosen at once.
        {"TfrmSel_client", 0, "btnAdd", nullptr, "edt_name", "baseinfo", "name", "btnSaveSelect", "btnCancel", {}, "",
         {}, {}, false, "REFUSED", "ZZ9", 0},
        // Corrections of a tenancy, a paid bill, a fee slip: 编辑 of a listed row.
        {"TfrmRz1", 26, nullptr, "BitBtn18", "edtHth", "client_into", "hth", "BitBtn2", "BitBtn13",
         [](QDialog* d) { child<QComboBox>(d, "cbxBank")->setCurrentIndex(0); }, "", {}, {}, true, "4321", "88"},
        {"TfrmSf1", 112, nullptr, "BitBtn17", "edtHth", "cb", "hth", "BitBtn6", "BitBtn13", {}, "", {}, {}, true,
         "REFUSED", "ZZ9", 0},
        {"TfrmBfy", 0, nullptr, "btnEdit", "edtKhname", "bfy", "khname", "btnSave", "btnCancel", {}, "", {}, {}, true,
         "REFUSED", "ZZ9", 0},
        // A new fee slip of the house the list hands over, in edit from the showing.
        {"TfrmBfy1", 0, nullptr, nullptr, "edtKhname", nullptr, nullptr, "btnSave", nullptr, {}, "",
         [] {
             PickedHouseId = QString::number(gRented);
             PickedCode = QStringLiteral("A#102");
         },
         [](QDialog*) {}},
        // The batch prints and the SMS windows tick rows; nothing is typed.
        {"TfrmPl_dytzd", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"TfrmPl_dysfd", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"TfrmDx", 300, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        // Owner-house expense slips: corrected (新增 needs an owner picked: closing only).
        {"TfrmBfy_yz", 0, "btnAdd", "btnEdit", "RzDBEdit1", "bfy_yz", "yj", "btnSave", "btnCancel", {}, "", {}, {},
         true, "4321", "88", 0, "RzDBEdit2"},
        // A new slip of the owner handed over, in edit from the showing (新增 again is its hidden button).
        {"TfrmBfy_yz1", 0, "btnAdd", nullptr, "RzDBEdit1", nullptr, nullptr, "btnSave", nullptr, {}, "",
         handOverOwner},
        // Payments out of the record handed over, in edit from the showing; no 取消: closing drops.
        {"TfrmYz_fk", 0, "btnAdd", nullptr, "RzDBEdit_je", "baseinfo", "expand12", "btnSave", nullptr, pickBank, "",
         handOverOwner, {}, false, "4321", "88", 0, "RzDBEdit_je"},
        {"TfrmGdzc_fk", 0, "btnAdd", nullptr, "RzDBEdit_je", nullptr, nullptr, "btnSave", nullptr, {}, "",
         handOverFixedExpense},
        // Corrections of a period's payments out and bank transfers: 编辑 of a listed row.
        {"TfrmYz_fk1", 0, nullptr, "btnEdit", "RzDBEdit_je", "baseinfo", "expand12", "btnSave", "btnCancel", {}, "", {},
         {}, true, "4321", "88", 0, "RzDBEdit_je"},
        {"TfrmGdzc_fk1", 0, nullptr, "btnEdit", "RzDBEdit_je", "baseinfo", "expand12", "btnSave", "btnCancel", {}, "",
         {}, {}, true, "4321", "88", 0, "RzDBEdit_je"},
        {"TfrmYh_hz1", 0, nullptr, "btnEdit", "RzDBEdit1", "baseinfo", "expand12", "btnSave", "btnCancel", {}, "", {},
         {}, true, "4321", "88", 0, "RzDBEdit1"},
        // The increase steps of the rented houses, one house at a time.
        {"Tfrmzjdz_edit", 0, nullptr, "btnEdit", "edtDz1", "baseinfo", "dzzj1", "btnSave", "btnCancel", {}, "", {}, {},
         true, "4321", "88", 0, "edtDz1"},
        // The basic settings, in edit from the showing (a save ends the program: its refusals in its own tests).
        {"TfrmSystem2", 5, nullptr, nullptr, "RzDBEdit7", nullptr, nullptr, "btnOk", nullptr, {}, "", {},
         [](QDialog*) {}},
        // The settlement's readings dialog types into the opener's bill (in edit
        // from the opener); its readings refuse a text that is no number.
        {"Tfrm_kd", 0, nullptr, nullptr, "RzDBEdit5", nullptr, nullptr, "btnOk", nullptr, {}, "",
         [] { OpenSql(QStringLiteral("select * from cb where thismonth='202405'") + ZtAndClause, DM->cdsCb); },
         [](QDialog*) { DM->cdsCb->Edit(); }, false, "REFUSED", "ZZ9", 1, "RzDBEdit5"},
        // The batch's readings typed into the month's work list, which its run takes.
        {"TfrmOperation2", 21, nullptr, nullptr, "cxGridDBTableView1.ls", nullptr, nullptr, "BitBtn2", nullptr, {}, "",
         paidUntilJune, queryWorkList, false, "REFUSED", "ZZ9", 1, nullptr, "12", true},
        // The error check edits the rows its scan found: its cycle in its own tests.
        {"TfrmCwfx", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        // The readings of the current bill, in edit from the showing.
        {"TfrmEdit_sdkd", 0, nullptr, nullptr, "edtLs", nullptr, nullptr, "btnOk", nullptr, {}, "",
         [] { OpenSql(QStringLiteral("select * from cb where thismonth='202405'") + ZtAndClause, DM->cdsCb); },
         [](QDialog*) {}},
        // The increase steps of a house (the editor's row when it edits one; here the form's own edit).
        {"Tfrmzj_dz", 0, nullptr, nullptr, "edtDz1", nullptr, nullptr, "btnOk", nullptr, {}, "",
         [] { OpenSql(QStringLiteral("select * from baseinfo where flag=4") + ZtAndClause, DM->cdsFw); },
         [](QDialog*) {}, false, "REFUSED", "ZZ9", 1, "edtDz1"},
        // The check-in of the house the list hands over, in edit from the showing.
        {"TfrmRz", 0, nullptr, nullptr, "RzDBEdit1", nullptr, nullptr, "btnOk", nullptr, {}, "",
         [] {
             PickedHouseId = QString::number(gHouse);
             PickedCode = QStringLiteral("A#101");
         },
         [](QDialog*) {}},
    };
    return table;
}

inline const Entry* EntryOf(const QString& form, int code)
{
    for (const Entry& e : Table())
        if (form == QLatin1String(e.form) && (e.code == code || code == 0))
            return &e;
    return nullptr;
}

class EditCycleForms : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        RegisterProgramForms();
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2024, 5, 12), QTime(9, 0)));
        ProgramDir = prog.path();
        PrevFunctionCode = 3;
        FunctionTitle = QStringLiteral("测试");
        CanEditPaidBills = true;
        auto make = builders();
        make.building({.number = "A"});
        const qint64 type = make.houseType({.name = "住宅"});
        gHouse = make.house({.code = "A#101", .typeId = type, .typeName = "住宅", .rent = 1200});
        const qint64 client = make.client({.name = "王五"});
        gRented = make.house({.code = "A#102", .typeId = type, .typeName = "住宅", .rent = 900});
        make.tenancy({.houseId = gRented, .clientId = client, .startDate = "2024-01-01"});
        make.bill({.houseId = gRented, .month = "202404", .clientName = "王五", .rent = 900, .total = 900, .paid = true});
        make.bill({.houseId = gHouse, .month = "202405", .clientName = "王五", .rent = 1200, .total = 1200});
        const qint64 bank = server.value(QStringLiteral("select isnull(max(id),0)+1 from baseinfo")).toLongLong();
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,305,'工行',%2)")
                      .arg(bank)
                      .arg(tvtest::Builders::text(make.account())));
        make.exec(QStringLiteral("insert into tf(id,dj_h,fw_id,fw_code,lxr,jzlx,sflx_type,tfdate,ztname) "
                                 "values(900,'Tfd0000009',%1,'A#101','王五','月交租',%2,'2024-05-01',%3)")
                      .arg(gHouse)
                      .arg(bank)
                      .arg(tvtest::Builders::text(make.account())));
        // An owner and a fixed expense due on the 1st, and an owner-house slip of today.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand16,istrue,ztname) "
                                 "values(7400,678,'A#101','张三',3100,'2024-05-01',1,%1)")
                      .arg(tvtest::Builders::text(make.account())));
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,expand12,expand16,istrue,ztname) "
                                 "values(7401,567,'保洁',300,'2024-05-01',1,%1)")
                      .arg(tvtest::Builders::text(make.account())));
        make.exec(QStringLiteral("insert into bfy_yz(id,dj_h,fw_id,code,khname,hth,expand9,yj,hj,ztname) "
                                 "values(950,'BfY0000009','7400','A#101','张三','7400','2024-05-12',0,0,%1)")
                      .arg(tvtest::Builders::text(make.account())));
        // A payment to that owner, one for that expense and a transfer between banks, paid today.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,name,expand8,expand12,expand9,expand15,expand16,"
                                 "cw_id,ztname) values(7410,999,'Yzf0000009','A#101','张三','7400',3100,'2024-05-12',"
                                 "'2024-04-01','2024-05-01',%1,%2),(7411,111,'Gdf0000009','保洁',null,'7401',300,"
                                 "'2024-05-12','2024-04-01','2024-05-01',%1,%2),(7412,222,'Yhz0000009','工行','工行',"
                                 "null,500,'2024-05-12',null,null,%1,%2)")
                      .arg(bank)
                      .arg(tvtest::Builders::text(make.account())));
        // This month's bill of the let house paid, and a fee slip of today.
        make.bill({.houseId = gRented, .month = "202405", .clientName = "王五", .rent = 900, .total = 900, .paid = true});
        make.exec(QStringLiteral("update cb set sflx_type=%1 where thismonth='202405' and isover=1").arg(bank));
        make.exec(QStringLiteral("insert into bfy(id,dj_h,fw_id,code,khname,hth,fwzj,hj,expand9,sfr,sflx_type,ztname) "
                                 "values(960,'Bfd0000009',%1,'A#102','王五','1',100,100,'2024-05-12','system',%2,%3)")
                      .arg(gRented)
                      .arg(bank)
                      .arg(tvtest::Builders::text(make.account())));
        LoadSessionLookups(); // the building and the house type reach the pick lists
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        CanEditPaidBills = false;
        clock.reset();
        ConnectedClient::TearDown();
    }

    // Every registered form with a control that edits a dataset (found from
    // its data-aware controls, not from what the form declares), with the
    // code it is opened with.
    static std::vector<std::pair<QString, int>> EditingForms()
    {
        std::vector<std::pair<QString, int>> out;
        for (const tvtest::RegisteredForm& r : tvtest::RegisteredForms()) {
            QPointer<QWidget> w = r.make();
            const bool edits = w && !tvtest::DataAwareEditors(w).empty();
            delete w.data();
            if (edits)
                out.emplace_back(r.className, r.code);
        }
        return out;
    }

    // The datasets a form's controls write, as they are bound now.
    static QList<ClientDataSet*> EditedByControls(QWidget* f) { return tvtest::DataSetsEditedByControls(f); }

    std::unique_ptr<EditCycleForm> open(const QString& cls, int code)
    {
        FunctionCode = code;
        const tv::core::FormFactory factory = code ? tv::core::FunctionForm(code) : tv::core::NamedForm(cls);
        std::unique_ptr<EditCycleForm> f(qobject_cast<EditCycleForm*>(factory()));
        f->show();
        QApplication::setActiveWindow(f.get());
        return f;
    }

    // The editing forms whose save the table fills, each with the button that
    // starts its edit (编辑 where the form is refused on an edit, else 新增).
    struct SavingForm {
        QString cls;
        int code;
        const Entry* entry;
        const char* start;
        std::string name() const { return cls.toStdString() + " " + std::to_string(code); }
    };
    static std::vector<SavingForm> SavingForms()
    {
        std::vector<SavingForm> out;
        for (const auto& [cls, code] : EditingForms()) {
            const Entry* e = EntryOf(cls, code);
            const char* start = e && e->refuseOnEdit ? e->edit : (e ? e->add : nullptr);
            if (e && start && e->table)
                out.push_back({cls, code, e, start});
        }
        return out;
    }

    // Closed whatever it holds: every question it asks answered 是.
    static void Close(std::unique_ptr<EditCycleForm>& f)
    {
        if (!f)
            return;
        tvtest::ScriptedDialogs answer;
        answer.yes().yes();
        f->close();
        f.reset();
    }

    // Every row of a table, read through the client's own connection, as
    // "table: column=value ..." (empty values left out), in order.
    static QStringList TableRows(const QString& table)
    {
        QStringList out;
        ClientDataSet ds;
        OpenSql(QStringLiteral("select * from ") + table, &ds);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QString row = table + QLatin1Char(':');
            for (int i = 0; i < ds.FieldCount(); ++i)
                if (!ds.Fields(i).AsString().isEmpty())
                    row += QLatin1Char(' ') + ds.Fields(i).FieldName() + QLatin1Char('=') + ds.Fields(i).AsString();
            out << row;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool AnyPending()
    {
        for (ClientDataSet* ds : DM->DataSets())
            if (HasPendingChanges(*ds))
                return true;
        return false;
    }
    // Counted on the server through the client's own connection: an admin
    // call per count would start a process each time.
    static int Count(const QString& sql)
    {
        ClientDataSet count;
        OpenSql(sql, &count);
        return int(count.Fields(0).AsInteger());
    }
    static int Rows(const char* table) { return Count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))); }
    static int LogRows() { return Count(QStringLiteral("select count(*) from log1")); }

    std::unique_ptr<tvtest::FixedClock> clock;
};

} // namespace edit_cycle
