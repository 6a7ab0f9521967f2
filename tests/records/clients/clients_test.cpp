// The client editor and the rental history against the stand-in: the edit
// cycle with its log rows, the filters, the delete refusals.
#include "tests/records/RecordsTestBase.h"

#include "core/DataModule.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/uClient.h"
#include "records/clients/uGa.h"
#include "tests/support/Builders.h"

#include "core/FormRegistry.h"
#include "core/uMain.h"
#include "records/clients/ClientForms.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QMenu>
#include <QScopeGuard>

namespace {

// Every editor test runs under function code 13 with the title 客户资料录入, which log1 rows carry in
// their gn column.
class ClientEditor : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        FunctionCode = 13;
        FunctionTitle = QStringLiteral("客户资料录入");
    }
    // Formats the column and the name into the query and returns the value from the account's
    // flag=2 client with that name.
    QString clientValue(const char* column, const QString& name)
    {
        return value(QStringLiteral("select %1 from baseinfo where flag=2 and name='%2'")
                         .arg(QString::fromLatin1(column), name));
    }
};

TEST_F(ClientEditor, NewClientIsSavedWithTheFactsOfItsIdNumberAndLogged)
{
    TfrmClient form;
    form.show();
    // The ID-card button must be visible before anything else is checked.
    ASSERT_TRUE(tvtest::child<QPushButton>(&form, "btn_sfz")->isVisible());
    click(&form, "btnAdd");
    // In add mode the edit box is enabled and the grid disabled, so the selection cannot move
    // while a record is open.
    EXPECT_TRUE(form.RzGroupBox2->isEnabled());
    EXPECT_FALSE(form.cxGrid1DBTableView1->isEnabled());
    type(form.edt_name, QStringLiteral("李四"));
    type(form.edt_sfzh, QStringLiteral("110101198503120025"));
    // The spaces around the phone number are trimmed on save, so expand4 holds 13912345678.
    type(form.edt_dh, QStringLiteral("  13912345678 "));
    click(&form, "btnSave");
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form.RzGroupBox2->isEnabled());

    // Columns in order: id, code, sex, birth date, home address, phone, expand8, current flag,
    // expand15 date, account.
    const QStringList row = server.rows(QStringLiteral(
        "select id,code,expand1,convert(char(10),expand9,120),expand5,expand4,expand8,istrue,"
        "convert(char(10),expand15,120),ztname from baseinfo where flag=2 and name='李四'")).value(0);
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[1], row[0]);                      // code = id
    // Sex 女, birth date 1985-03-12 and a 东城区 address are not typed, so the save fills them in. The
    // birth date is the digits 19850312 inside the typed number.
    EXPECT_EQ(row[2], QStringLiteral("女"));
    EXPECT_EQ(row[3], QStringLiteral("1985-03-12"));
    EXPECT_TRUE(row[4].contains(QStringLiteral("东城区"))) << row[4].toStdString();
    EXPECT_EQ(row[5], QStringLiteral("13912345678"));
    EXPECT_EQ(row[6], QStringLiteral("1"));
    EXPECT_EQ(row[7], QStringLiteral("1"));         // a new client is current
    EXPECT_EQ(row[8], QStringLiteral("2024-03-15"));
    EXPECT_EQ(row[9], ZtName);

    // Edit: the name stays open for a client without a house; the log says 修改.
    click(&form, "btnEdit");
    EXPECT_TRUE(form.edt_name->isEnabled());
    // The bank account keeps its inner space when saved to expand19.
    type(form.edt_yhzh, QStringLiteral("6222 0000"));
    click(&form, "btnSave");
    EXPECT_EQ(clientValue("expand19", QStringLiteral("李四")), QStringLiteral("6222 0000"));
    // Ordered by czdate, the log shows the add and then the edit, each with the client's name and
    // the function title.
    EXPECT_EQ(server.rows(QStringLiteral("select dz,zkhname,gn from log1 where ztname='%1' order by czdate").arg(ZtName)),
              (QList<QStringList>{{QStringLiteral("新增"), QStringLiteral("李四"), QStringLiteral("客户资料录入")},
                                  {QStringLiteral("修改"), QStringLiteral("李四"), QStringLiteral("客户资料录入")}}));
}

TEST_F(ClientEditor, RequiredFieldsAndATakenCodeAreRefused)
{
    // The code 500 set below must clash with this client for the refusal to happen.
    addClient(500, QStringLiteral("王五"), QStringLiteral("440305199005070018"));
    TfrmClient form;
    form.show();
    click(&form, "btnAdd");
    click(&form, "btnSave");
    type(form.edt_name, QStringLiteral("赵六"));
    click(&form, "btnSave");
    // Only two fields are required here, name then number; unlike the blacklist, no reason is
    // asked for.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("客户名称不能为空！"), QStringLiteral("身份证号不能为空！")}));
    // A code another client of the account has.
    type(form.edt_sfzh, QStringLiteral("123"));
    // The code is set on the dataset field directly, so the clash check runs on a code typed by no
    // widget.
    DM->cdsClient->FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("500"));
    click(&form, "btnSave");
    // A taken code is refused: nothing is written and the editor stays open until Cancel.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此客户资料已经存在，请输入其他客户资料！"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where name='赵六'")), QStringLiteral("0"));
    EXPECT_TRUE(form.RzGroupBox2->isEnabled());
    click(&form, "btnCancel");
    EXPECT_FALSE(form.RzGroupBox2->isEnabled());
}

TEST_F(ClientEditor, FiltersMatchNameAndEveryIdNumberAndTakeTypedWildcardsLiterally)
{
    addClient(601, QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    addClient(602, QStringLiteral("张三丰"), QStringLiteral("110101198503120025"));
    // qy holds a co-occupant's number on client 602, and the number filter searches it too.
    server.sql(QStringLiteral("update baseinfo set qy='440305199005070034' where id=602"));
    // The doubled quote is SQL escaping; the stored names are O'Brien 50% and O'Brien 500.
    addClient(603, QStringLiteral("O''Brien 50%"), QStringLiteral("X1"));
    addClient(604, QStringLiteral("O''Brien 500"), QStringLiteral("X2"));
    // Kept out of the list by their extra arguments: 605 has 0, 606 belongs to another account,
    // and 607 below has flag 4.
    addClient(605, QStringLiteral("张前"), QStringLiteral("440305199005070018"), QString(), 0); // former
    addClient(606, QStringLiteral("张他"), QStringLiteral("440305199005070018"), QString(), 1, QStringLiteral("other"));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,name,ztname) values(607,4,'张房','%1')").arg(ZtName));

    TfrmClient form;
    form.show();
    // Only 601 to 604 are listed: current, flag 2, this account.
    EXPECT_EQ(DM->cdsClient->RecordCount(), 4);
    struct Case {
        QString name, id;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("张"), QString(), {QStringLiteral("张三"), QStringLiteral("张三丰")}},
        // The ID filter also finds co-occupants' numbers, within the name filter.
        {QStringLiteral("张"), QStringLiteral("0507003"), {QStringLiteral("张三丰")}},
        {QString(), QStringLiteral("0507001"), {QStringLiteral("张三")}},
        {QStringLiteral("O'Brien 50%"), QString(), {QStringLiteral("O'Brien 50%")}},
        {QStringLiteral("%"), QString(), {QStringLiteral("O'Brien 50%")}},
        {QStringLiteral("_"), QString(), {}},
    };
    // Each case sets both filters, reloads with 查询显示, and compares the sorted names of every
    // listed client.
    for (const Case& c : cases) {
        form.Edit3->setText(c.name);
        form.Edit2->setText(c.id);
        click(&form, "BitBtn22");
        QStringList names;
        for (DM->cdsClient->First(); !DM->cdsClient->Eof(); DM->cdsClient->Next())
            names << DM->cdsClient->FieldByName(QStringLiteral("name")).AsString();
        names.sort();
        EXPECT_EQ(names, c.expected) << c.name.toStdString() << " / " << c.id.toStdString();
    }
    // No filter, even one with quotes or wildcards, raises a dialog.
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(ClientEditor, EditorKeepsATenantsNameAndDeletesACheckedOutTenantButNotOneWithACurrentTenancy)
{
    // Check-out keeps the room code on the client: only a current tenancy,
    // named by client id or (made without one) by room and name, keeps it.
    auto make = builders();
    const qint64 h1 = make.house({.code = QStringLiteral("1#101")});
    const qint64 h3 = make.house({.code = QStringLiteral("1#103")});
    const qint64 h4 = make.house({.code = QStringLiteral("1#104")});
    addClient(701, QStringLiteral("住户"), QStringLiteral("440305199005070018"), QStringLiteral("1#101"));
    // A current tenancy linked by client id.
    make.tenancy({.houseId = h1, .clientId = 701});
    addClient(702, QStringLiteral("卡客"), QStringLiteral("110101198503120025"));
    addClient(703, QStringLiteral("走了"), QStringLiteral("440305199005070018"), QStringLiteral("1#103"));
    // A tenancy that has ended; the client still holds the room code 1#103.
    make.tenancy({.houseId = h3, .clientId = 703, .current = false});
    addClient(704, QStringLiteral("无号"), QStringLiteral("110101198503120025"), QStringLiteral("1#104"));
    // A tenancy with no client id, linked to 704 only by room and name.
    make.tenancy({.houseId = h4, .clientName = QStringLiteral("无号")});
    TfrmClient form;
    form.show();
    ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(701))));
    click(&form, "btnEdit");
    // A client with a current tenancy cannot be renamed.
    EXPECT_FALSE(form.edt_name->isEnabled());
    click(&form, "btnCancel");
    // Both kinds of current tenancy block the delete before any question is asked.
    for (qint64 id : {701, 704}) {
        ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(id)));
        click(&form, "btnDel");
        EXPECT_EQ(dialogs.last().text, QStringLiteral("该客户有对应的房号，不能删除！")) << id;
    }
    // A former tenant and one who never checked in go, after the question.
    for (qint64 id : {703, 702}) {
        ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(id)));
        dialogs.yes();
        click(&form, "btnDel");
        EXPECT_EQ(dialogs.last().text, QStringLiteral("是否要删除该客户资料")) << id;
    }
    // Only 701 and 704 are left on the server, and the list shows the same two.
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id between 701 and 704")), QStringLiteral("2"));
    EXPECT_EQ(DM->cdsClient->RecordCount(), 2);

    // A check-in at another desk after the list was read: the delete's own guard refuses.
    addClient(705, QStringLiteral("刚来"), QStringLiteral("110101198503120025"));
    // Reloads so that 705, added after the form opened, is in the list.
    click(&form, "BitBtn2");
    ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(705))));
    const qint64 h5 = make.house({.code = QStringLiteral("1#105")});
    dialogs.yes();
    // The hook runs while the delete question is shown, adding a tenancy after the list check. The
    // delete's own guard then refuses and adds the 删除失败： prefix.
    dialogs.onShow = [&](const tv::ui::Message& m) {
        if (m.text == QStringLiteral("是否要删除该客户资料"))
            tvtest::Builders(server).tenancy({.houseId = h5, .houseCode = QStringLiteral("1#105"), .clientId = 705});
    };
    click(&form, "btnDel");
    dialogs.onShow = nullptr;
    EXPECT_EQ(dialogs.last().text, QStringLiteral("删除失败：该客户有对应的房号，不能删除！"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=705")), QStringLiteral("1"));
    // The refused client stays both on the server and in the list.
    EXPECT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(705))));
}

TEST_F(ClientEditor, TheGreetingFieldsAndThePhotoAreInTheEditor)
{
    addClient(711, QStringLiteral("有照"), QStringLiteral("440305199005070018"));
    // A 10×12 PNG, written as a hex literal into tp2 next to expand24=3.
    QImage picture(10, 12, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    server.sql(QStringLiteral("update fw_data_xzl_my.baseinfo set expand24=3,tp2=X'%1' where id=711")
                   .arg(QString::fromLatin1(png.toHex())),
               true);
    addClient(712, QStringLiteral("无照"), QStringLiteral("110101198503120025"));
    TfrmClient form;
    form.show();
    ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(711))));
    // expand24 is shown in edt_fscs.
    EXPECT_EQ(form.edt_fscs->text(), QStringLiteral("3"));
    EXPECT_FALSE(form.chk_qf->isChecked());
    EXPECT_FALSE(form.Image_tp2->pixmap().isNull());
    ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(712))));
    // Moving to a client with no photo clears the picture instead of keeping the previous one.
    EXPECT_TRUE(form.Image_tp2->pixmap().isNull());

    // 选择群发 is typed and saved like the other fields.
    ASSERT_TRUE(DM->cdsClient->Locate(QStringLiteral("id"), tv::remote::Value(qint64(711))));
    click(&form, "btnEdit");
    EXPECT_TRUE(form.chk_qf->isEnabled());
    // Checking 选择群发 saves expand11 as 1 and leaves expand24 at 3.
    form.chk_qf->click();
    click(&form, "btnSave");
    EXPECT_EQ(value(QStringLiteral("select expand11 from baseinfo where id=711")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select expand24 from baseinfo where id=711")), QStringLiteral("3"));
}

TEST_F(ClientEditor, TheMainWindowOpensTheRentalHistory)
{
    // The registry is emptied, so only the client forms are registered, and the scope guard
    // empties it again when the test ends.
    tv::core::ClearFormRegistry();
    tv::records::RegisterClientForms();
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    TfrmMain main;
    QString opened;
    // Receives the dialog the menu opens, records its class name, and rejects it so trigger
    // returns.
    forms.expect([&](QDialog* d) {
        opened = d->metaObject()->className();
        d->reject();
    });
    ASSERT_NE(main.N_ga, nullptr);
    EXPECT_EQ(main.N_ga->text(), QStringLiteral("出租历史查询"));
    EXPECT_TRUE(main.PopupMenu_ylfx->actions().contains(main.N_ga));
    main.N_ga->trigger();
    EXPECT_EQ(opened, QStringLiteral("TfrmGa"));
}

TEST_F(ClientEditor, HistoryListsFormerClientsEditsDatesAndRefusesToDeleteATenant)
{
    addClient(801, QStringLiteral("旧客"), QStringLiteral("440305199005070018"), QString(), 0);
    server.sql(QStringLiteral("update baseinfo set expand4='13800001111' where id=801"));
    addClient(802, QStringLiteral("住户"), QStringLiteral("110101198503120025"), QStringLiteral("1#101"));
    auto make = builders();
    const qint64 house = make.house({.code = QStringLiteral("1#101")});
    make.tenancy({.houseId = house, .clientId = 802});
    TfrmGa ga;
    ga.show();
    // The history lists former clients as well as current ones, so both 801 and 802 appear.
    EXPECT_EQ(ga.cdsBill->RecordCount(), 2);
    // Edit1 matches part of the phone number: 0001111 occurs in 801's 13800001111.
    ga.Edit1->setText(QStringLiteral("0001111"));
    click(&ga, "BitBtn22");
    ASSERT_EQ(ga.cdsBill->RecordCount(), 1);
    EXPECT_EQ(ga.cdsBill->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("旧客"));

    // Only 入住日期, 退房日期 and 还在 change, and only while editing.
    EXPECT_FALSE(ga.edt_tfrq->isEnabled());
    click(&ga, "btnEdit");
    EXPECT_TRUE(ga.edt_tfrq->isEnabled());
    EXPECT_FALSE(ga.cxGrid1DBTableView1->isEnabled());
    // Set on the dataset, then saved to baseinfo.js_date for 801.
    ga.cdsBill->FieldByName(QStringLiteral("js_date")).setAsString(QStringLiteral("2024-03-01"));
    click(&ga, "btnSave");
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),js_date,120) from baseinfo where id=801")),
              QStringLiteral("2024-03-01"));

    // Reloads the full list so that 802 can be located.
    click(&ga, "BitBtn2");
    ASSERT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(qint64(802))));
    click(&ga, "btnDel");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该客户有对应的房号，不能删除！"));
    ASSERT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(qint64(801))));
    dialogs.yes();
    click(&ga, "btnDel");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("是否要删除该租户资料？"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=801")), QStringLiteral("0"));
    // The delete writes a log1 row with dz 删除 and the client's name.
    EXPECT_EQ(value(QStringLiteral("select zkhname from log1 where dz='删除'")), QStringLiteral("旧客"));
}

// 查询显示 and 全部数据 reload the list: during an edit with a changed date
// they ask first; 否 keeps the edit as typed, 是 drops it and reloads.
TEST_F(ClientEditor, HistoryReloadDuringAnEditAsksFirst)
{
    addClient(801, QStringLiteral("旧客"), QStringLiteral("440305199005070018"), QString(), 0);
    // Both reload buttons run the same steps, each on a fresh form.
    for (const char* reload : {"BitBtn2", "BitBtn22"}) {
        SCOPED_TRACE(reload);
        TfrmGa ga;
        ga.show();
        click(&ga, "btnEdit");
        ga.edt_tfrq->setDate(QDate(2024, 3, 1));
        dialogs.clear();
        // 否 keeps the edit open with the typed date.
        dialogs.no();
        click(&ga, reload);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("数据已修改，是否放弃修改？")});
        EXPECT_TRUE(ga.Editing());
        EXPECT_EQ(ga.edt_tfrq->date(), QDate(2024, 3, 1));
        // 是 drops the edit, reloads, and shows the unsaved empty date again.
        dialogs.yes();
        click(&ga, reload);
        EXPECT_FALSE(ga.Editing());
        EXPECT_TRUE(ga.btnEdit->isEnabled());
        EXPECT_EQ(ga.cdsBill->RecordCount(), 1);
        EXPECT_EQ(ga.cdsBill->FieldByName(QStringLiteral("js_date")).AsString(), QString());
    }
    // The typed date never reached the server.
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=801 and js_date is null")),
              QStringLiteral("1"));
}

TEST_F(ClientEditor, HistoryDeletesACheckedOutTenantButNotOneWithACurrentTenancy)
{
    // Check-out keeps the room code on the client: only a current tenancy,
    // named by client id or (made without one) by room and name, keeps it.
    auto make = builders();
    const qint64 h1 = make.house({.code = QStringLiteral("1#101")});
    const qint64 h2 = make.house({.code = QStringLiteral("1#102")});
    const qint64 h3 = make.house({.code = QStringLiteral("1#103")});
    // A former client who still holds the room code 1#101 from the ended tenancy.
    addClient(901, QStringLiteral("走了"), QStringLiteral("440305199005070018"), QStringLiteral("1#101"), 0);
    make.tenancy({.houseId = h1, .clientId = 901, .current = false});
    addClient(902, QStringLiteral("在住"), QStringLiteral("110101198503120025"), QStringLiteral("1#102"));
    make.tenancy({.houseId = h2, .clientId = 902});
    addClient(903, QStringLiteral("无号"), QStringLiteral("110101198503120025"), QStringLiteral("1#103"));
    make.tenancy({.houseId = h3, .clientName = QStringLiteral("无号")});
    TfrmGa ga;
    ga.show();
    // A tenancy linked by id and one linked by room and name both block the delete.
    for (qint64 id : {902, 903}) {
        ASSERT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(id)));
        click(&ga, "btnDel");
        EXPECT_EQ(dialogs.last().text, QStringLiteral("该客户有对应的房号，不能删除！")) << id;
    }
    ASSERT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(qint64(901))));
    dialogs.yes();
    click(&ga, "btnDel");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("是否要删除该租户资料？"));
    // 902 and 903 remain; only 901 was deleted.
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where flag=2 and id in (901,902,903)")),
              QStringLiteral("2"));

    // A check-in at another desk after the list was read: the delete's own guard refuses.
    addClient(904, QStringLiteral("刚来"), QStringLiteral("110101198503120025"));
    // Reloads so that 904 is in the list.
    click(&ga, "BitBtn2");
    ASSERT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(qint64(904))));
    const qint64 h4 = make.house({.code = QStringLiteral("1#104")});
    dialogs.yes();
    // A tenancy is added while the question is shown, so the delete's own guard refuses with the
    // 删除失败： prefix.
    dialogs.onShow = [&](const tv::ui::Message& m) {
        if (m.text == QStringLiteral("是否要删除该租户资料？"))
            tvtest::Builders(server).tenancy({.houseId = h4, .houseCode = QStringLiteral("1#104"), .clientId = 904});
    };
    click(&ga, "btnDel");
    dialogs.onShow = nullptr;
    EXPECT_EQ(dialogs.last().text, QStringLiteral("删除失败：该客户有对应的房号，不能删除！"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=904")), QStringLiteral("1"));
    // The refused client stays in the history list.
    EXPECT_TRUE(ga.cdsBill->Locate(QStringLiteral("id"), tv::remote::Value(qint64(904))));
}

} // namespace
