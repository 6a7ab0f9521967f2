// 客户入住纠正 against the stand-in: the lists, editing a current and an ended
// tenancy, the refusals, and deleting a check-in with its log row.
#include "tenancy/checkin/CheckIn.h"
#include "tenancy/checkin/uRz1.h"
#include "tenancy/shared/uSel_client.h"

#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/widgets/GridView.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"
#include "tests/support/FormSteps.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixture for the correction form TfrmRz1. Each test starts from the rows SetUp writes and reads
// results two ways: through DM->cdsClient_into as the form holds it, and straight from the server
// with row() and server.value().
class CheckInCorrection : public ConnectedClient {
protected:
    void SetUp() override
    {
        // The base setup runs first. If it failed fatally, SetUp returns before writing any rows,
        // and the test stops on that failure.
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        // z comes from server.phone() and goes into the ztname column of every row inserted below.
        // The bank query at the end of SetUp appends ZtAndClause to its filter.
        z = server.phone();
        // The first test expects this title as the form's window title. The save test expects it
        // in log1.gn.
        FunctionCode = 26;
        FunctionTitle = QStringLiteral("客户入住纠正");
        // House A#101 let to 张三 (601), whose old tenancy of the same house
        // ended; house B#201 (no building row) let to 王五 (603); client 602
        // still points at A#101 by mistake.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(401,16,'A区','A','%1')").arg(z));
        // Both houses start with expand10 1. The delete test expects 501's expand10 to drop to 0
        // and its zjyxq to empty once its current check-in is gone. The save test expects yj2..yj4
        // of 501 (100, 30, 0) back unchanged, while yj1 follows the edited deposit.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand10,zjyxq,yj1,yj2,yj3,yj4,bm_id,ztname) values"
                                  "(501,4,'A#101','A',1,'2016-04-10',500,100,30,0,2,'%1'),"
                                  "(502,4,'B#201','B',1,'2016-04-20',0,0,0,0,1,'%1')")
                       .arg(z));
        // Client 602 carries expand8 501 and js_man 'A#101', the same as 601, although no
        // client_into row names 602. Saving tenancy 13 clears both values to 0 and empty. Client
        // 603 keeps 502 throughout.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,name,expand8,js_man,ztname) values"
                                  "(601,2,'张三',501,'A#101','%1'),(602,2,'李四',501,'A#101','%1'),(603,2,'王五',502,'B#201','%1')")
                       .arg(z));
        // This is the only bank row, and every client_into row below has sflx_type 701.
        // RefusalsWhileEditing finds it again in cbxBank by its text 工行.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行','%1')").arg(z));
        // Rows 11 and 12 have istrue 0 and a tfdate; they are 张三's ended tenancies of A#101, and
        // 12 has the later tfdate. Rows 13 and 14 have istrue 1 and no tfdate. Row 13 adds up:
        // sbyj 630 = 500+100+30+0, and ysje 1630 = 630 + yjfy 1000 + rzds 0.
        server.sql(QStringLiteral(
                       "insert into client_into(id,dj_h,istrue,fw_id,fw_code,kh_id,zkhname,startdate,enddate,jfdate,yj1,yj2,yj3,"
                       "yj4,sbyj,yjfy,rzds,ysje,sflx_type,bm_id,tfdate,ztname) values"
                       "(11,'Rzd0000001',0,501,'A#101',601,'张三','2014-03-10','2015-03-09',9,400,0,0,0,400,800,0,1200,701,2,'2015-01-05','%1'),"
                       "(12,'Rzd0000002',0,501,'A#101',601,'张三','2015-03-10','2016-03-09',9,400,0,0,0,400,800,0,1200,701,2,'2016-03-01','%1'),"
                       "(13,'Rzd0000003',1,501,'A#101',601,'张三','2016-03-10','2017-03-09',9,500,100,30,0,630,1000,0,1630,701,2,null,'%1'),"
                       "(14,'Rzd0000004',1,502,'B#201',603,'王五','2016-03-20','2017-03-19',19,0,0,0,0,0,900,0,900,701,1,null,'%1')")
                       .arg(z));
        // The bank list is loaded into DM->cdsSflx in SetUp, before any TfrmRz1 is constructed in
        // a test.
        OpenSql(QStringLiteral("select id,code,expand12,expand13 from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
    }

    // Walks DM->cdsClient_into from First to Eof and collects dj_h in the data set's current
    // order. The expected lists therefore check the ordering as well. The cursor is left past the
    // last row.
    QStringList rooms()
    {
        QStringList r;
        ClientDataSet* c = DM->cdsClient_into;
        for (c->First(); !c->Eof(); c->Next())
            r << c->FieldByName(QStringLiteral("dj_h")).AsString();
        return r;
    }
    // Moves the cursor onto the row with this dj_h, so the edit and delete buttons act on that
    // row. It returns false when the list shown does not hold the number, for example an ended
    // number while the current list is showing.
    bool locate(const char* docNo)
    {
        return DM->cdsClient_into->Locate(QStringLiteral("dj_h"), tv::remote::Value(QString::fromLatin1(docNo)));
    }
    // Returns the first result row as strings. When the query returns nothing, value(0) on the
    // empty list gives an empty QStringList.
    QStringList row(const QString& sql) { return server.rows(sql).value(0); }

    using ClientDataSet = tv::data::ClientDataSet;
    // The ztname value for this test's rows. It is set in SetUp and used in every insert.
    QString z;
};

TEST_F(CheckInCorrection, ListsCurrentAllAndHistoryWithTheSearchTexts)
{
    // These are set before the form is built. The grid's yj1 and yj2 columns take them as
    // captions.
    DepositName1 = QStringLiteral("租房押金");
    DepositName2 = QStringLiteral("钥匙押金");
    TfrmRz1 f;
    f.show();
    // The deposits under the account's own names.
    EXPECT_EQ(f.cxGrid2->column(f.cxGrid2->columnByField(QStringLiteral("yj1"))).caption, QStringLiteral("租房押金"));
    EXPECT_EQ(f.cxGrid2->column(f.cxGrid2->columnByField(QStringLiteral("yj2"))).caption, QStringLiteral("钥匙押金"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("客户入住纠正"));
    EXPECT_EQ(rooms(), (QStringList{"Rzd0000004", "Rzd0000003"})); // by display order
    // The 'A#' text keeps the current row on A#101 and drops B#201.
    f.edtCheck->setText(QStringLiteral("A#"));
    f.BitBtn7->click();
    EXPECT_EQ(rooms(), QStringList{"Rzd0000003"});
    // BitBtn3 switches to the ended tenancies. Both ended rows are on A#101, so both show.
    f.BitBtn3->click();
    EXPECT_EQ(rooms(), (QStringList{"Rzd0000002", "Rzd0000001"})); // latest check-out first
    // This text holds a quote and the characters % and _. If % or _ were taken as patterns every
    // row would match, so the empty list shows they are not. The quote raises no dialog, as the
    // count check below confirms.
    f.edtCheck->setText(QStringLiteral("%'_"));
    f.BitBtn7->click();
    EXPECT_EQ(rooms(), QStringList());
    // Refresh brings back both current rows, whatever filter text was typed before.
    f.btnRefresh->click();
    EXPECT_EQ(rooms().size(), 2);
    // No step above raised a dialog, the quote filter included.
    EXPECT_EQ(dialogs.count(), 0);

    // The journal's lookup of one document; a number that is gone lists nothing.
    DocLookupMode = true;
    tvtest::ExpectDocumentLookup(f.edt_dh, f.BitBtn7, [&] { return rooms(); },
                                 QStringLiteral("Rzd0000002"), {"Rzd0000002"}, QStringLiteral("Rzd0000099"));
    // The lookup of the missing number left the list empty. Edit and delete then have no row to
    // act on, and each reports that, in this order.
    f.BitBtn18->click();
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"没有可编辑的数据！", "没有可删除的数据！"}));
    // Set back so the flag does not change the lists in later steps.
    DocLookupMode = false;
}

// Edits current tenancy 13 field by field. It then checks what one save writes to client_into,
// house 501, each client row and log1.
TEST_F(CheckInCorrection, SavingACurrentTenancyRepointsItsClientAndTheHouseDeposits)
{
    TfrmRz1 f;
    f.show();
    ASSERT_TRUE(locate("Rzd0000003"));
    // BitBtn18 starts editing: the detail group opens, the grid and the edit button lock, and
    // BitBtn2 (保存) becomes usable.
    f.BitBtn18->click();
    ASSERT_TRUE(f.Editing());
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    EXPECT_FALSE(f.cxGrid2->isEnabled());
    EXPECT_FALSE(f.BitBtn18->isEnabled());
    EXPECT_TRUE(f.BitBtn2->isEnabled());

    // Setting the text alone is not what the form reacts to. The test emits textEdited and then
    // calls RzDBEdit26Exit as leaving the field would, so the row and the totals follow the new
    // value.
    f.edtYj1->setText(QStringLiteral("1000"));
    emit f.edtYj1->textEdited(f.edtYj1->text());
    f.RzDBEdit26Exit(f.edtYj1);
    // A fee field left empty is written back as 0 when left, so the total counts it as zero.
    f.edtFee[0]->clear();
    emit f.edtFee[0]->textEdited(QString());
    f.RzDBEdit26Exit(f.edtFee[0]);
    EXPECT_EQ(f.edtFee[0]->text(), QStringLiteral("0"));
    // By now sbyj is 1000+100+30+0 = 1130 and the fee is 0. With rent 800.5 the sum is 1930.5,
    // which the label shows rounded.
    f.edtYjfy->setText(QStringLiteral("800.5"));
    emit f.edtYjfy->textEdited(f.edtYjfy->text());
    f.RzDBEdit26Exit(f.edtYjfy);
    EXPECT_EQ(f.lblYsje->text(), QStringLiteral("1931")); // Round(1130 + 800.5 + 0.01)
    // A non-numeric reading gives one message when RzDBEdit10Exit runs. The value 55 is then typed
    // and emitted without an exit call, and the save query below shows it still reaches ls.
    f.edtLs->setText(QStringLiteral("x"));
    f.RzDBEdit10Exit(f.edtLs);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    f.edtLs->setText(QStringLiteral("55"));
    emit f.edtLs->textEdited(f.edtLs->text());

    dialogs.clear();
    // Any unexpected refusal text is joined into the failure message so it can be read.
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.Editing());
    EXPECT_TRUE(f.BitBtn18->isEnabled());
    EXPECT_FALSE(f.GroupBox2->isEnabled());

    // dxze is the total 1931 written out in Chinese capital numerals, and hj equals ysje.
    // cs_cb_date stays at the tenancy start, 2016-03-10.
    EXPECT_EQ(row(QStringLiteral("select sbyj,ysje,hj,dxze,ls,convert(char(10),cs_cb_date,120) from client_into where id=13")),
              (QStringList{"1130", "1931", "1931", "壹仟玖佰叁拾壹元整", "55", "2016-03-10"}));
    // House 501 takes the edited yj1 of 1000. Its yj2..yj4 and expand10 stay as they were.
    EXPECT_EQ(row(QStringLiteral("select yj1,yj2,yj3,yj4,expand10 from baseinfo where id=501")),
              (QStringList{"1000", "100", "30", "0", "1"}));
    // Client 601's zjyxq becomes the tenancy start. zdb and js_man take the house code, and
    // expand6 takes 'A区' from the flag=16 row.
    EXPECT_EQ(row(QStringLiteral("select expand8,convert(char(10),zjyxq,120),zdb,expand6,js_man from baseinfo where id=601")),
              (QStringList{"501", "2016-03-10", "A#101", "A区", "A#101"}));
    // Client 602 pointed at 501 without a tenancy, and the save clears it. Client 603, on the
    // other house, is left alone.
    EXPECT_EQ(row(QStringLiteral("select expand8,js_man from baseinfo where id=602")), (QStringList{"0", ""}));
    EXPECT_EQ(row(QStringLiteral("select expand8 from baseinfo where id=603")), QStringList{"502"});
    // Exactly one log row is written: the function title, action 修改, the house code and the client
    // name.
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname from log1")),
              (QList<QStringList>{{"客户入住纠正", "修改", "A#101", "张三"}}));
}

// The tenancy's client was deleted: 保存 is refused and says to pick one;
// 选 (the client picker) picks another client and the save goes through.
TEST_F(CheckInCorrection, AGoneClientIsPickedAgainWithSel)
{
    // The picker is registered by class name so that btnSel can create it. The registry is cleared
    // at the end of the test.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"),
                                [] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
    // Tenancy 13 still names 张三 with kh_id 601, but no client row remains behind it.
    server.sql(QStringLiteral("delete from baseinfo where id=601"));
    TfrmRz1 f;
    f.show();
    ASSERT_TRUE(locate("Rzd0000003"));
    EXPECT_FALSE(f.btnSel->isEnabled());   // only while editing
    f.BitBtn18->click();
    ASSERT_TRUE(f.btnSel->isEnabled());
    f.BitBtn2->click();
    // The save is refused with kClientGone and editing continues.
    EXPECT_EQ(dialogs.texts(), QStringList{kClientGone});
    EXPECT_TRUE(f.Editing());

    // Closed without a pick: nothing changes.
    forms.rejectNext();
    f.btnSel->click();
    EXPECT_EQ(DM->cdsClient_into->FieldByName(QStringLiteral("zkhname")).AsString(), QStringLiteral("张三"));
    // forms.expect runs this handler on the next dialog the form opens. It finds 李四 in the
    // picker's list and presses select.
    forms.expect([](QDialog* d) {
        auto* picker = static_cast<TfrmSel_client*>(d);
        ASSERT_TRUE(picker->cdsClient->Locate(QStringLiteral("name"), tv::data::Value(QStringLiteral("李四"))));
        picker->btnSelect->click();
    });
    f.btnSel->click();
    EXPECT_EQ(f.lblZkhname->text(), QStringLiteral("李四"));
    dialogs.clear();
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(f.Editing());
    // The save writes the picked client 602 into kh_id and zkhname. It also points 602's expand8
    // and js_man at house 501.
    EXPECT_EQ(row(QStringLiteral("select kh_id,zkhname from client_into where id=13")), (QStringList{"602", "李四"}));
    EXPECT_EQ(row(QStringLiteral("select expand8,js_man from baseinfo where id=602")), (QStringList{"501", "A#101"}));
    tv::core::ClearFormRegistry();
}

// 选 another client: the one replaced is no longer current, as a check-out
// leaves him, unless he still holds another current tenancy: then his row
// points at that tenancy's house (room, building, since when), so the
// tidy-up, the client list and the pickers still take him for a tenant.
TEST_F(CheckInCorrection, TheReplacedClientIsNoLongerCurrent)
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"),
                                [] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
    // 张三 also rents C#301.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand10,bm_id,ztname) values(503,4,'C#301','C',1,3,'%1')").arg(z));
    server.sql(QStringLiteral("insert into client_into(id,dj_h,istrue,fw_id,fw_code,kh_id,zkhname,startdate,enddate,jfdate,sflx_type,"
                              "bm_id,ztname) values(15,'Rzd0000005',1,503,'C#301',601,'张三','2016-03-10','2017-03-09',9,701,3,'%1')")
                   .arg(z));
    // Every client is marked istrue 1 and gets zdb copied from js_man. The test can then see which
    // of these the save changes for the client replaced.
    server.sql(QStringLiteral("update baseinfo set istrue=1,zdb=js_man where flag=2"));
    const struct {
        const char* doc;
        int replaced;
        QStringList replacedAfter;   // istrue, zdb, expand8
    } cases[] = {
        {"Rzd0000004", 603, {"0", "B#201", "0"}},   // 王五 had only B#201
        {"Rzd0000003", 601, {"1", "C#301", "503"}},   // 张三 still rents C#301: his row points at it
    };
    // Both cases share the same server rows. After the first case 李四 already holds tenancy 14, and
    // the second case gives him 13 as well. He stays istrue 1 both times.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        TfrmRz1 f;
        f.show();
        ASSERT_TRUE(locate(c.doc));
        f.BitBtn18->click();
        forms.expect([](QDialog* d) {
            auto* picker = static_cast<TfrmSel_client*>(d);
            ASSERT_TRUE(picker->cdsClient->Locate(QStringLiteral("name"), tv::data::Value(QStringLiteral("李四"))));
            picker->btnSelect->click();
        });
        f.btnSel->click();
        dialogs.clear();
        f.BitBtn2->click();
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(row(QStringLiteral("select istrue,zdb,expand8 from baseinfo where id=%1").arg(c.replaced)), c.replacedAfter);
        // Only for 张三: js_man and zjyxq also move to C#301 and that tenancy's start date.
        if (c.replaced == 601)
            EXPECT_EQ(row(QStringLiteral("select js_man,convert(char(10),zjyxq,120) from baseinfo where id=601")),
                      (QStringList{"C#301", "2016-03-10"}));
        EXPECT_EQ(server.value(QStringLiteral("select istrue from baseinfo where id=602")), QStringLiteral("1"));
    }
    tv::core::ClearFormRegistry();
}

// The tenancy's own client is offered by 选 even when he is no longer current
// (marked so by mistake, or replaced by a wrong pick): picking him back makes
// him current again, pointing at the house.
TEST_F(CheckInCorrection, TheTenancysOwnClientIsOfferedByPickEvenWhenNoLongerCurrent)
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"),
                                [] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
    // All clients are made current first. Then 601 loses istrue, expand8 and js_man, the state a
    // wrong pick or check-out would leave him in.
    server.sql(QStringLiteral("update baseinfo set istrue=1 where flag=2"));
    server.sql(QStringLiteral("update baseinfo set istrue=0,expand8=0,js_man='' where id=601"));
    TfrmRz1 f;
    f.show();
    ASSERT_TRUE(locate("Rzd0000003"));
    f.BitBtn18->click();
    // Collects the picker's names. They are sorted before comparing, because only the set of names
    // is checked, not the order.
    QStringList offered;
    forms.expect([&](QDialog* d) {
        auto* picker = static_cast<TfrmSel_client*>(d);
        for (picker->cdsClient->First(); !picker->cdsClient->Eof(); picker->cdsClient->Next())
            offered << picker->cdsClient->FieldByName(QStringLiteral("name")).AsString();
        if (picker->cdsClient->Locate(QStringLiteral("name"), tv::data::Value(QStringLiteral("张三"))))
            picker->btnSelect->click();
    });
    f.btnSel->click();
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"张三", "李四", "王五"}));
    dialogs.clear();
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    // Picking him back sets istrue 1, expand8 501 and js_man A#101.
    EXPECT_EQ(row(QStringLiteral("select istrue,expand8,js_man from baseinfo where id=601")), (QStringList{"1", "501", "A#101"}));

    // Another tenancy's editing offers only the current clients (and its own).
    ASSERT_TRUE(locate("Rzd0000004"));
    f.BitBtn18->click();
    server.sql(QStringLiteral("update baseinfo set istrue=0 where id=602"));
    offered.clear();
    forms.expect([&](QDialog* d) {
        auto* picker = static_cast<TfrmSel_client*>(d);
        for (picker->cdsClient->First(); !picker->cdsClient->Eof(); picker->cdsClient->Next())
            offered << picker->cdsClient->FieldByName(QStringLiteral("name")).AsString();
        // The picker is closed without a pick, so the row keeps its client.
        d->reject();
    });
    f.btnSel->click();
    offered.sort();
    // 李四 drops out. 王五 is offered as the tenancy's own client, and 张三 is current again after the
    // pick above.
    EXPECT_EQ(offered, (QStringList{"张三", "王五"}));
    tv::core::ClearFormRegistry();
}

// Who a past tenancy was stays as it was stored: 选 is refused, and a client
// that reached the row anyway is refused by the save's unit.
TEST_F(CheckInCorrection, AnEndedTenancyKeepsItsClient)
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"),
                                [] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
    TfrmRz1 f;
    f.show();
    // The ended list must be shown before Rzd0000002 can be located.
    f.BitBtn3->click();
    ASSERT_TRUE(locate("Rzd0000002"));
    f.BitBtn18->click();
    // btnSel refuses at once with kEndedTenancyClient, and the picker is never shown.
    f.btnSel->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kEndedTenancyClient});
    EXPECT_TRUE(forms.shown().isEmpty());

    // Fills the Picked* values that the picker would hand over. TakePickedClient writes them into
    // the row directly, bypassing btnSel, so the save's own check is what gets tested.
    PickedId = QStringLiteral("602");
    PickedName = QStringLiteral("李四");
    PickedPhone = QStringLiteral("139");
    PickedIdNo = QString();
    ASSERT_TRUE(TakePickedClient(DM->cdsClient_into));
    dialogs.clear();
    f.BitBtn2->click();
    // The save gives the same refusal and stays in editing. Neither client_into row 12 nor log1 is
    // written.
    EXPECT_EQ(dialogs.texts(), QStringList{kEndedTenancyClient});
    EXPECT_TRUE(f.Editing());
    EXPECT_EQ(row(QStringLiteral("select kh_id,zkhname from client_into where id=12")), (QStringList{"601", "张三"}));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    tv::core::ClearFormRegistry();
}

// A current tenancy without a client: 保存 says to pick one, in Chinese.
TEST_F(CheckInCorrection, SavingWithoutAClientSaysToPickOne)
{
    // A NULL kh_id and a kh_id of 0 must both count as no client.
    for (const char* none : {"null", "0"}) {
        SCOPED_TRACE(none);
        server.sql(QStringLiteral("update client_into set kh_id=%1 where id=13").arg(QLatin1String(none)));
        TfrmRz1 f;
        f.show();
        ASSERT_TRUE(locate("Rzd0000003"));
        f.BitBtn18->click();
        dialogs.clear();
        f.BitBtn2->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kNoClient});
        EXPECT_TRUE(f.Editing());
        // BitBtn13 cancels the edit before this pass's form goes out of scope.
        f.BitBtn13->click();
    }
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
}

TEST_F(CheckInCorrection, RefusalsWhileEditing)
{
    TfrmRz1 f;
    f.show();
    ASSERT_TRUE(locate("Rzd0000004"));
    f.BitBtn18->click();
    // No bank.
    f.cbxBank->setCurrentIndex(-1);
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    EXPECT_TRUE(f.Editing());
    // The bank is put back by its text, so only the 有效 box stands in the way of the next save.
    f.cbxBank->setCurrentIndex(f.cbxBank->findText(QStringLiteral("工行")));
    // 有效 cleared on a current tenancy would end it with the house still let.
    f.chkIstrue->setChecked(false);
    dialogs.clear();
    f.BitBtn2->click();
    // The refusal leaves row 14 with istrue 1 on the server and writes no log row.
    EXPECT_EQ(dialogs.texts(), QStringList{kValidityFixed});
    EXPECT_TRUE(f.Editing());
    EXPECT_EQ(server.value(QStringLiteral("select istrue from client_into where id=14")), QStringLiteral("1"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    // Cancel drops the unticked 有效 from the row, so istrue reads true again.
    f.BitBtn13->click();
    EXPECT_FALSE(f.Editing());
    EXPECT_TRUE(DM->cdsClient_into->FieldByName(QStringLiteral("istrue")).AsBoolean());

    // A row changed meanwhile by someone else: the server refuses the unit,
    // the house keeps its deposits, and 取消 brings the row back as it was.
    f.BitBtn18->click();
    f.edtYj1->setText(QStringLiteral("77"));
    emit f.edtYj1->textEdited(f.edtYj1->text());
    f.RzDBEdit26Exit(f.edtYj1);
    // The server row is changed after the form read it. The save is refused and editing continues.
    // House 502's yj1 stays 0, so the house update and the tenancy update are applied together or
    // not at all.
    server.sql(QStringLiteral("update client_into set memo='x' where id=14"));
    dialogs.clear();
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(f.Editing());
    EXPECT_EQ(row(QStringLiteral("select yj1 from baseinfo where id=502")), QStringList{"0"});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    f.BitBtn13->click();
    // After cancel the data set has no pending change, and yj1 is back to the server's 0.
    EXPECT_EQ(DM->cdsClient_into->ChangeCount(), 0);
    EXPECT_EQ(DM->cdsClient_into->FieldByName(QStringLiteral("yj1")).AsString(), QStringLiteral("0"));

    // A row audited by another operator.
    server.sql(QStringLiteral("update client_into set js_man='other' where id=14"));
    f.btnRefresh->click();
    ASSERT_TRUE(locate("Rzd0000004"));
    dialogs.clear();
    f.BitBtn18->click();
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"该数据已经审核，你没有权力操作数据!", "该数据已经审核，你没有权力操作数据!"}));
    EXPECT_FALSE(f.Editing());
}

TEST_F(CheckInCorrection, SavingAnEndedTenancyWritesOnlyItsRowAndTheLog)
{
    TfrmRz1 f;
    f.show();
    // Switches to the ended list to reach tenancy 12.
    f.BitBtn3->click();
    ASSERT_TRUE(locate("Rzd0000002"));
    f.BitBtn18->click();
    // yj1 goes from 400 to 450, so sbyj becomes 450 and ysje becomes 450 + yjfy 800 + rzds 0 =
    // 1250.
    f.edtYj1->setText(QStringLiteral("450"));
    emit f.edtYj1->textEdited(f.edtYj1->text());
    f.RzDBEdit26Exit(f.edtYj1);
    // Ticking 有效 on it would make a second current tenancy of the house.
    f.chkIstrue->setChecked(true);
    // Ticking 有效 on an ended tenancy is refused with the same kValidityFixed as unticking it on a
    // current one.
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kValidityFixed});
    f.chkIstrue->setChecked(false);
    dialogs.clear();
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(row(QStringLiteral("select sbyj,ysje,istrue from client_into where id=12")), (QStringList{"450", "1250", "0"}));
    // House 501 keeps yj1 500, so an ended tenancy's deposits are not copied to the house.
    EXPECT_EQ(row(QStringLiteral("select yj1 from baseinfo where id=501")), QStringList{"500"});
    // Client 602 still points at 501 as SetUp left it; saving an ended tenancy does not tidy the
    // clients.
    EXPECT_EQ(row(QStringLiteral("select expand8,js_man from baseinfo where id=602")), (QStringList{"501", "A#101"}));
    EXPECT_EQ(server.value(QStringLiteral("select dz from log1")), QStringLiteral("修改"));
}

TEST_F(CheckInCorrection, DeletingACheckInFreesTheHouseOnlyWhenTheRowWent)
{
    TfrmRz1 f;
    f.show();
    // An unpaid bill of the current tenancy.
    server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,isover,istrue,ztname) values(91,501,'A#101','201604',0,1,'%1')").arg(z));
    ASSERT_TRUE(locate("Rzd0000003"));
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("该房号有结算信息，不能删除入住，请先删除结算或进行收费处理，再删除入住信息！")});
    server.sql(QStringLiteral("update cb set isover=1 where id=91"));

    // No at the question: nothing changes.
    dialogs.clear();
    // dialogs.no() answers No to the next question.
    dialogs.no();
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("是否要删除该入住信息")});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from client_into where id=13")), QStringLiteral("1"));
    EXPECT_EQ(row(QStringLiteral("select expand10 from baseinfo where id=501")), QStringList{"1"});

    // With Yes, row 13 goes, house 501's expand10 drops to 0 and its zjyxq empties, and no client
    // keeps expand8 501. Client 603 on house 502 keeps its value.
    dialogs.yes();
    f.BitBtn26->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from client_into where id=13")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("select expand10,zjyxq from baseinfo where id=501")), (QStringList{"0", ""}));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where flag=2 and expand8=501")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("select expand8 from baseinfo where id=603")), QStringList{"502"});
    // The delete's log row has action 删除, the house code and an empty zkhname.
    EXPECT_EQ(server.rows(QStringLiteral("select dz,fw_code,zkhname from log1")),
              (QList<QStringList>{{"删除", "A#101", ""}}));
    // The current list is reloaded and shows only tenancy 14.
    EXPECT_EQ(rooms(), QStringList{"Rzd0000004"});

    // An ended check-in goes alone.
    f.BitBtn3->click();
    ASSERT_TRUE(locate("Rzd0000001"));
    dialogs.yes();
    f.BitBtn26->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from client_into where id=11")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("select expand10 from baseinfo where id=502")), QStringList{"1"});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("2"));
}

TEST_F(CheckInCorrection, WithoutUtilityChargingTheReadingsAreHidden)
{
    // The value '1' hides the readings group and the grid's ls and df columns.
    NoUtilityCharging = QStringLiteral("1");
    TfrmRz1 f;
    f.show();
    EXPECT_FALSE(f.GroupBox3->isVisible());
    EXPECT_TRUE(f.cxGrid2->isColumnHidden(f.cxGrid2->columnByField(QStringLiteral("ls"))));
    EXPECT_TRUE(f.cxGrid2->isColumnHidden(f.cxGrid2->columnByField(QStringLiteral("df"))));
}

} // namespace
