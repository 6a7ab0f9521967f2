// 退房处理 list and correction (function 87) and the reading corrections of a
// bill and of a check-out, on the stand-in.
#include "tenancy/billing/Payment.h"
#include "tenancy/checkout/uSfTf1.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/ReadingCorrection.h"
#include "tenancy/shared/uEdit_sdkd.h"

#include "core/FormRegistry.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "platform/report/FrReport.h"

#include "tests/tenancy/checkout/CheckOutFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tv::data::ClientDataSet;
using tvtest::child;

namespace {

// Runs as function 87 with its title set. TearDown deletes the form and the preview and clears the
// named-form registry, so a dialog factory registered by one test is never found by the next. It
// also resets DocLookupMode, which one test switches on.
class CheckOutList : public CheckOutSave {
protected:
    void SetUp() override
    {
        CheckOutSave::SetUp();
        if (HasFatalFailure())
            return;
        FunctionCode = PrevFunctionCode = 87;
        FunctionTitle = QStringLiteral("退房处理");
    }
    void TearDown() override
    {
        delete form;
        delete preview;
        tv::core::ClearFormRegistry();
        DocLookupMode = false;
        CheckOutSave::TearDown();
    }
    // A check-out of A#101 saved as the check-out form saves it; its id.
    QString checkOut()
    {
        const CheckoutTenant t = prepare();
        SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId));
        // cdsTf is left on the row just saved, so its id is read from there.
        return f("id");
    }
    void open()
    {
        form = new TfrmSfTf1;
        form->show();
        // The form is made the active window so focus changes and simulated keys reach its
        // widgets.
        QApplication::setActiveWindow(form);
    }
    QString tfdateOfTenancy(qint64 id)
    {
        // Style 120 turns the date into yyyy-mm-dd so it compares as text.
        return value(QStringLiteral("select convert(char(10),tfdate,120) from client_into where id=%1").arg(id));
    }

    TfrmSfTf1* form = nullptr;
    TFrmPreView* preview = nullptr;
};

TEST_F(CheckOutList, JournalLookupSearchBoxAndAllData)
{
    checkOut();
    // Row 900 belongs to this account and is newer than the saved check-out. Row 901 carries the
    // room's code but another ztname, so neither list may show it.
    server.sql(QStringLiteral("insert into tf(id,dj_h,fw_code,lxr,tfdate,ztname) values(900,'Tfd0000009','B#1','赵六',"
                              "'2016-07-01','%1'),(901,'Tfd0000010','A#101','别人','2016-07-02','other')")
                   .arg(ZtName));
    // In lookup mode the document number typed into edt_dh before show() decides the single row
    // loaded.
    DocLookupMode = true;
    form = new TfrmSfTf1;
    form->edt_dh->setText(QStringLiteral("Tfd0000001"));
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("退房处理"));
    ASSERT_EQ(DM->cdsTf->RecordCount(), 1);
    EXPECT_EQ(f("lxr"), kTenant);
    form->btnRefreshClick();
    ASSERT_EQ(DM->cdsTf->RecordCount(), 2); // this account's, newest first
    // B#1, dated 2016-07-01, sorts above the check-out saved on 2016-06-15.
    EXPECT_EQ(f("fw_code"), QStringLiteral("B#1"));
    EXPECT_EQ(form->cxGridDBTableView3->footerText(0), QStringLiteral("记录数：2"));

    DocLookupMode = false;
    // Each string either breaks quoting or is a LIKE wildcard; each must find no row and raise no
    // message box.
    for (const char* typed : {"'", "%' or 1=1 --", "[", "_"}) {
        form->Edit1->setText(QString::fromUtf8(typed));
        form->BitBtn5Click();
        EXPECT_EQ(DM->cdsTf->RecordCount(), 0) << typed;
    }
    // Only the saved check-out matches; row 901 also has A#101 but belongs to another account.
    form->Edit1->setText(QStringLiteral("A#1"));
    form->BitBtn5Click();
    EXPECT_EQ(DM->cdsTf->RecordCount(), 1);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(CheckOutList, EditingTheDateMovesTheEndedTenancysDateAndIsLogged)
{
    checkOut();
    open();
    ASSERT_EQ(DM->cdsTf->RecordCount(), 1);
    // The detail group stays locked until BitBtn18 starts an edit, and BitBtn18 is disabled while
    // the edit runs.
    EXPECT_FALSE(form->GroupBox2->isEnabled());
    form->BitBtn18->click();
    ASSERT_TRUE(form->Editing());
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    EXPECT_FALSE(form->BitBtn18->isEnabled());
    EXPECT_FALSE(form->cbxJzlx->isVisible()); // a check-out row has its period
    form->edtLxr->clear();
    // A contact of only a space counts as empty, so the save is refused with the contact message.
    QTest::keyClicks(form->edtLxr, QStringLiteral(" "));
    form->BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请输入联系人！")});
    DM->cdsTf->FieldByName(QStringLiteral("lxr")).setAsString(kTenant);
    form->dtpTfdate->setDate(QDate(2016, 6, 20));
    form->edtThfz->setFocus();
    form->edtThfz->clear();
    QTest::keyClicks(form->edtThfz, QStringLiteral("300.5"));
    // AmountExit recomputes the refund from the deposits 1000 + 500. Water 109 after 106 is 3
    // units, lifted to the minimum 5 at 3.5, giving 17.5. Power 2140 after 2060 is 80 units: 50 at
    // 0.5 plus 30 at 0.8 gives 49.
    form->AmountExit(form->edtThfz);
    EXPECT_EQ(form->lblTfje->text(), QStringLiteral("1133")); // 1500 - 300.5 - 17.5 - 49
    form->BitBtn2->click();
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(server.rows(QStringLiteral("select convert(char(10),tfdate,120),tfje,thfz from tf")),
              (QList<QStringList>{{"2016-06-20", "1133", "300.5"}}));
    // The new date is carried over to the tenancy the check-out ended.
    EXPECT_EQ(tfdateOfTenancy(tenancy), QStringLiteral("2016-06-20"));
    // Rows logged as 退房处理 by the check-out itself are left out, so only the correction's entry
    // remains.
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname,ztname from log1 where dz<>'退房处理'")),
              (QList<QStringList>{{"退房处理", "修改退房数据", "A#101", kTenant, ZtName}}));
}

TEST_F(CheckOutList, AddedByHandTakesItsPeriodAndChangesNoTenancy)
{
    checkOut();
    // The room picker is replaced by a bare dialog named frmSel_fw; the forms.expect below
    // supplies the pick and accepts it.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("frmSel_fw"));
        return d;
    });
    auto make = builders();
    const qint64 other = make.house({.code = "A#102"});
    open();
    form->btnAdd->click();
    ASSERT_TRUE(form->Editing());
    EXPECT_TRUE(form->cbxJzlx->isVisible());
    // A hand-added row shows the charge-type box with its 21 entries.
    EXPECT_EQ(form->cbxJzlx->count(), 21);
    EXPECT_EQ(f("memo"), QStringLiteral("补退房数据"));
    // The document number follows the one already saved as Tfd0000001.
    EXPECT_EQ(f("dj_h"), QStringLiteral("Tfd0000002"));
    forms.expect([&](QDialog* d) {
        PickedHouseId = QString::number(other);
        PickedCode = QStringLiteral("A#102");
        PickedInfo = QStringLiteral("A");
        d->accept();
    });
    form->btnSel->click();
    EXPECT_EQ(form->lblFwCode->text(), QStringLiteral("A#102"));
    DM->cdsTf->FieldByName(QStringLiteral("lxr")).setAsString(QStringLiteral("钱七"));
    form->BitBtn2->click();
    // The save checks, in order, the contact, then the charge type, then the bank. Each click here
    // shows exactly one message, so the earlier checks already pass.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择收费类型！")});
    tvtest::choose(form->cbxJzlx, QStringLiteral("季度交租"));
    dialogs.clear();
    form->BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kNoBankChosen});
    form->cbxBank->setCurrentIndex(form->cbxBank->findText(QStringLiteral("工行")));
    dialogs.clear();
    form->BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(server.rows(QStringLiteral("select fw_code,lxr,jzlx,memo,tfje from tf where fw_id=%1").arg(other)),
              (QList<QStringList>{{"A#102", "钱七", "季度交租", "补退房数据", "0"}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='新增退房数据'")), QStringLiteral("1"));
    // The tenancy of A#101 keeps the date the real check-out gave it.
    EXPECT_EQ(tfdateOfTenancy(tenancy), QStringLiteral("2016-06-15"));
    // A row added by hand leaves the picked room's expand10 at 0.
    EXPECT_EQ(value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(other)), QStringLiteral("0"));
}

TEST_F(CheckOutList, EnterMovesOnExceptInTheMemo)
{
    checkOut();
    open();
    form->BitBtn18->click();
    ASSERT_TRUE(form->Editing());
    form->edtThfz->setFocus();
    form->edtThfz->clear();
    // Return in the deposit-deduction edit leaves it; its exit rule turns the emptied text into 0.
    QTest::keyClick(form->edtThfz, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), form->edtThfz);
    EXPECT_EQ(form->edtThfz->text(), QStringLiteral("0"));   // left: its rule ran
    form->RzDBMemo1->setFocus();
    // In the memo, Return stays in the memo instead of moving on.
    QTest::keyClick(form->RzDBMemo1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->RzDBMemo1);
    form->BitBtn13->click();
}

TEST_F(CheckOutList, DeletingLogsAndLeavesTenancyAndHouse)
{
    checkOut();
    open();
    // The confirm question is answered yes before the click that asks it.
    dialogs.yes();
    form->BitBtn3->click();
    EXPECT_EQ(dialogs.messages().value(0).text, QStringLiteral("是否要删除该退房信息"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='删除' and fw_code='A#101'")), QStringLiteral("1"));
    // The tenancy's istrue and the house's expand10 stay at 0, as the check-out left them.
    EXPECT_EQ(state().mid(0, 2), (QStringList{"0", "0"}));
}

TEST_F(CheckOutList, CancellingTheLatestCheckOutBringsTenancyBillsAndPaidUntilBack)
{
    const QString first = checkOut();
    // Let again, billed, and checked out again.
    auto make = builders();
    // The second tenancy starts from the first check-out's finals 109 and 2140.
    const qint64 second = make.tenancy({.houseId = house, .houseCode = "A#101", .clientId = client, .startDate = "2016-06-16",
                                        .paidUntil = "2016-07-15", .water = 109, .power = 2140});
    const qint64 bill = make.bill({.houseId = house, .houseCode = "A#101", .month = "201607", .clientName = kTenant,
                                   .paidUntil = "2016-08-15",
                                   .total = 1000, .prevWater = 109, .water = 112, .prevPower = 2140, .power = 2150,
                                   .paid = true});
    make.exec(QStringLiteral("update cb set hth='%1' where id=%2").arg(second).arg(bill));
    // Forty days later the second check-out is dated after the first, so it is the latest for
    // A#101.
    clock.advanceDays(40);
    const QString latest = checkOut();
    // After two check-outs no bill is current.
    ASSERT_EQ(value(QStringLiteral("select count(*) from cb where istrue=1")), QStringLiteral("0"));

    open();
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(first.toLongLong())));
    dialogs.yes();
    form->BitBtn6->click();
    // The first text is the confirm question; the second is the refusal, because only the latest
    // check-out of a room may be cancelled.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("是否要取消房号：A#101--的退房信息"),
                                            QStringLiteral("房号：A#101--只能取消最近一次的退房！")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("2"));

    // Audited by another operator: refused.
    server.sql(QStringLiteral("update tf set js_man='other' where id=%1").arg(latest));
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(latest.toLongLong())));
    dialogs.clear();
    dialogs.yes();
    form->BitBtn6->click();
    // Index 0 is the confirm question, so the outcome is at index 1.
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("该数据已经审核，你没有权力操作数据!"));
    server.sql(QStringLiteral("update tf set js_man='' where id=%1").arg(latest));
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(latest.toLongLong())));

    dialogs.clear();
    dialogs.yes();
    form->BitBtn6->click();
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("取消退房处理成功！"));
    EXPECT_EQ(server.rows(QStringLiteral("select id,istrue from client_into order by id")),
              (QList<QStringList>{{QString::number(tenancy), "0"}, {QString::number(second), "1"}}));
    EXPECT_EQ(server.rows(QStringLiteral("select expand10,convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(house)),
              (QList<QStringList>{{"1", "2016-08-15"}}));
    // Only the second tenancy's bill is current again: the next bill starts from its readings.
    EXPECT_EQ(server.rows(QStringLiteral("select id from cb where istrue=1")), (QList<QStringList>{{QString::number(bill)}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='取消退房'")), QStringLiteral("1"));

    // Let again now: the older check-out can no longer be cancelled either.
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(first.toLongLong())));
    dialogs.clear();
    dialogs.yes();
    form->BitBtn6->click();
    // With the second tenancy current again, the older check-out is refused because the room is
    // occupied, not because it is not the latest.
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("房号：A#101--有人在住，不可以进行取消退房处理！"));
}

// Saving a memo correction keeps the refund as it was paid out; a changed
// amount still recomputes it. A row added by hand later is not the room's
// latest check-out: the real one can still be cancelled.
TEST_F(CheckOutList, AMemoCorrectionKeepsTheRefundAndAHandAddedRowIsNoCheckOutToCancel)
{
    const QString id = checkOut();
    // A refund and amount in words set by hand, different from what the check-out computed.
    server.sql(QStringLiteral("update tf set tfje=1200,dxze='壹仟贰佰元整' where id=%1").arg(id));
    const QString row = QStringLiteral("select tfje,dxze,memo from tf where id=%1").arg(id);
    OpenSql(QStringLiteral("select * from tf where id=%1").arg(id), DM->cdsTf);
    DM->cdsTf->Edit();
    DM->cdsTf->FieldByName(QStringLiteral("memo")).setAsString(QStringLiteral("押金已退"));
    SaveCheckOutCorrection(DM->cdsTf);
    // A change to the memo alone leaves tfje and dxze as they were.
    EXPECT_EQ(server.rows(row), (QList<QStringList>{{"1200", "壹仟贰佰元整", "押金已退"}}));
    DM->cdsTf->Edit();
    DM->cdsTf->FieldByName(QStringLiteral("thfz")).setAsFloat(300.5);
    SaveCheckOutCorrection(DM->cdsTf);
    // A changed deduction recomputes the refund: 1500 - 300.5 - 17.5 - 49 = 1133, as in the list
    // edit.
    EXPECT_EQ(server.value(QStringLiteral("select tfje from tf where id=%1").arg(id)), QStringLiteral("1133"));

    // Row 950 is newer and names the same room, but it is a 补退房数据 row, so the real check-out still
    // counts as the latest.
    server.sql(QStringLiteral("insert into tf(id,dj_h,fw_code,lxr,tfdate,memo,hth,ztname) values(950,'Tfd0000950','A#101',"
                              "'赵六','2016-08-01','补退房数据','77','%1')")
                   .arg(ZtName));
    OpenSql(QStringLiteral("select * from tf where id=%1").arg(id), DM->cdsTf);
    // An empty string means no refusal: the cancel may go ahead.
    EXPECT_EQ(CancelCheckOutRefusal(DM->cdsTf), QString());
}

// A row added by 补退房数据 ended no tenancy: cancelling it removes that row
// and nothing else, even when its contract number is that of an old tenancy
// of the room.
TEST_F(CheckOutList, CancellingAHandAddedRowRemovesThatRowOnly)
{
    auto make = builders();
    const qint64 vacant = make.house({.code = "A#102"});
    // An ended tenancy of A#102 whose contract number 77 equals the hand-added row's hth.
    server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,hth,istrue,startdate,ztname) "
                              "values(940,%1,'A#102','77',0,'2015-01-01','%2')")
                   .arg(vacant)
                   .arg(ZtName));
    server.sql(QStringLiteral("insert into tf(id,dj_h,fw_id,fw_code,lxr,tfdate,memo,hth,ztname) values(950,'Tfd0000950',%1,"
                              "'A#102','赵六','2016-08-01','补退房数据','77','%2')")
                   .arg(vacant)
                   .arg(ZtName));
    const QString house = QStringLiteral("select expand10,zjyxq from baseinfo where id=%1").arg(vacant);
    // The vacant house's expand10 and zjyxq before the cancel, to show the cancel leaves them
    // alone.
    const QList<QStringList> before = server.rows(house);
    OpenSql(QStringLiteral("select * from tf where id=950"), DM->cdsTf);
    EXPECT_EQ(CancelCheckOutRefusal(DM->cdsTf), QString());
    CancelCheckOut(DM->cdsTf);
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf where id=950")), QStringLiteral("0"));
    EXPECT_EQ(server.rows(house), before);
    // The old tenancy with the same contract number stays ended.
    EXPECT_EQ(value(QStringLiteral("select istrue from client_into where id=940")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='取消退房'")), QStringLiteral("1"));
}

// A check-out added by hand may carry a contract number with letters; the
// tenancies' contract numbers are whole numbers, so no tenancy is its own and
// the cancel goes through instead of failing on the comparison.
TEST_F(CheckOutList, AHandAddedCheckOutWithLettersInItsContractCanBeCancelled)
{
    const qint64 vacant = builders().house({.code = "A#108", .rent = 800});
    // The room is set vacant, so the cancel is not refused for an occupied room.
    server.sql(QStringLiteral("update baseinfo set expand10=0 where id=%1").arg(vacant));
    server.sql(QStringLiteral("insert into tf(id,dj_h,fw_code,lxr,tfdate,memo,hth,ztname) values(960,'Tfd0000960','A#108',"
                              "'钱七','2015-08-01','补退房数据','HT-OLD-9','%1')")
                   .arg(ZtName));
    open();
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(qint64(960))));
    dialogs.yes();
    form->BitBtn6->click();
    // On failure all the texts are printed, to show which refusal came instead.
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("取消退房处理成功！")) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf where id=960")), QStringLiteral("0"));
    // The tenancy of A#101 is no part of it.
    EXPECT_EQ(value(QStringLiteral("select istrue from client_into where id=%1").arg(tenancy)), QStringLiteral("1"));
}

TEST_F(CheckOutList, CancellingWithoutBillsTakesTheTenancysOwnDateAndWithoutContractIsRefused)
{
    // With no bills, the house's paid-until date can only come from the tenancy.
    server.sql(QStringLiteral("delete from cb"));
    checkOut();
    open();
    // Answering no shows only the question and cancels nothing.
    dialogs.no();
    form->BitBtn6->click();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("1"));
    dialogs.yes();
    form->BitBtn6->click();
    // dialogs is not cleared between the two clicks: 0 and 1 are the two questions, 2 the outcome.
    EXPECT_EQ(dialogs.texts().value(2), QStringLiteral("取消退房处理成功！"));
    EXPECT_EQ(server.rows(QStringLiteral("select expand10,convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(house)),
              (QList<QStringList>{{"1", "2016-06-01"}}));

    // A row with an empty contract number; it is refused with its own message.
    server.sql(QStringLiteral("insert into tf(id,fw_code,hth,tfdate,ztname) values(905,'A#109','','2016-01-01','%1')").arg(ZtName));
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(qint64(905))));
    dialogs.clear();
    dialogs.yes();
    form->BitBtn6->click();
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("该退房记录没有对应的合同号，请联系供应商，手工调整！"));
}

// A check-out corrected after it was saved (another contract number typed, or
// another, vacant room picked with 选) is still the check-out of the tenancy
// it ended: 取消退房 brings back that tenancy, its bills and its house, and
// leaves the room the row now shows as it was.
TEST_F(CheckOutList, CancellingACorrectedCheckOutUndoesTheTenancyItEnded)
{
    struct Case {
        const char* name;
        bool pickRoom;   // else the contract number is typed over
    };
    // Both ways of correcting the row are run in turn. The state is reset at the top of each pass,
    // so the second pass starts like the first.
    for (const Case& k : {Case{"合同号", false}, Case{"选", true}}) {
        SCOPED_TRACE(k.name);
        server.sql(QStringLiteral("delete from tf"));
        server.sql(QStringLiteral("delete from log1"));
        server.sql(QStringLiteral("update client_into set istrue=1,tf_id=null"));
        server.sql(QStringLiteral("update cb set istrue=1"));
        server.sql(QStringLiteral("update baseinfo set expand10=1 where id=%1").arg(house));
        // A#105 from the pass before is deleted so the builder can make it again.
        server.sql(QStringLiteral("delete from baseinfo where flag=4 and code='A#105'"));
        const qint64 other = builders().house({.code = "A#105", .rent = 800});
        server.sql(QStringLiteral("update baseinfo set expand10=0 where id=%1").arg(other));
        checkOut();
        // The registry is cleared in TearDown, not between passes, so each pass registers the
        // picker again.
        tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] { return new QDialog; });

        open();
        form->BitBtn18->click();
        ASSERT_TRUE(form->Editing());
        if (k.pickRoom) {
            forms.expect([&](QDialog* d) {
                PickedHouseId = QString::number(other);
                PickedCode = QStringLiteral("A#105");
                PickedInfo = QStringLiteral("A");
                d->accept();
            });
            form->btnSel->click();
        } else {
            form->edtHth->selectAll();
            QTest::keyClicks(form->edtHth, QStringLiteral("9999"));
        }
        form->BitBtn2->click();
        // A refused save would leave the edit open; the texts are printed to show why.
        ASSERT_FALSE(form->Editing()) << dialogs.texts().join('|').toStdString();

        dialogs.clear();
        dialogs.yes();
        form->BitBtn6->click();
        // The question still names A#101, the room the check-out ended, even after the row was
        // corrected.
        EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("是否要取消房号：A#101--的退房信息"),
                                                QStringLiteral("取消退房处理成功！")}));
        EXPECT_EQ(server.rows(QStringLiteral("select istrue from client_into where id=%1").arg(tenancy)),
                  (QList<QStringList>{{"1"}}));
        EXPECT_EQ(server.rows(QStringLiteral("select id,expand10,convert(char(10),zjyxq,120) from baseinfo where flag=4 "
                                             "order by id")),
                  (QList<QStringList>{{QString::number(house), "1", "2016-06-01"}, {QString::number(other), "0", ""}}));
        // All six bills of the tenancy are current again.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cb where istrue=1")), QStringLiteral("6"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
        EXPECT_EQ(server.rows(QStringLiteral("select fw_code from log1 where dz='取消退房'")), (QList<QStringList>{{"A#101"}}));
        // The form is deleted and reset per pass so TearDown's delete does not free it twice.
        delete form;
        form = nullptr;
    }
}

// Each step of the cancel changes the one row its link names; a link that
// names two tenancies, or a house that is gone, is refused and changes nothing.
TEST_F(CheckOutList, ACancelWhoseLinkNamesNoSingleRowIsRefused)
{
    const QString id = checkOut();
    auto make = builders();
    // A second tenancy of the same house and client, used by the first case to make two tenancies
    // point at the check-out.
    const qint64 stray = make.tenancy({.houseId = house, .clientId = client, .startDate = "2015-01-01"});
    struct Case {
        const char* name;
        QString breakIt, mendIt, refusal;
    };
    // Each case has an SQL that breaks the link, an SQL that restores it before the next case, and
    // the refusal it must produce. The order matters: the second case relies on the first being
    // mended.
    const Case cases[] = {
        {"two tenancies", QStringLiteral("update client_into set istrue=0,tf_id=%1 where id=%2").arg(id).arg(stray),
         QStringLiteral("update client_into set tf_id=null where id=%1").arg(stray),
         QStringLiteral("该退房记录对应多条租户信息，请联系供应商，手工调整！")},
        {"house gone", QStringLiteral("update baseinfo set flag=40 where id=%1").arg(house),
         QStringLiteral("update baseinfo set flag=4 where id=%1").arg(house),
         QStringLiteral("该退房记录对应的房屋已不存在，不可以进行取消退房处理！")},
    };
    open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.sql(k.breakIt);
        const QList<QStringList> before = server.rows(QStringLiteral("select id,istrue from client_into order by id"));
        form->btnRefreshClick();
        dialogs.clear();
        dialogs.yes();
        form->BitBtn6->click();
        EXPECT_EQ(dialogs.texts().value(1), k.refusal);
        // A refusal leaves every tenancy's istrue as it was.
        EXPECT_EQ(server.rows(QStringLiteral("select id,istrue from client_into order by id")), before);
        EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("1"));
        // Called without the check, the cancel refuses it as well.
        EXPECT_THROW(CancelCheckOut(DM->cdsTf), tv::core::UnitOfWorkError);
        server.sql(k.mendIt);
    }
}

TEST_F(CheckOutList, ReprintAndTheCheckOutsReadingsCorrectedWithoutTouchingTheRefund)
{
    checkOut();
    // The preview is made before the click, so forms.expect can check that the dialog shown is
    // this one.
    preview = new TFrmPreView(nullptr);
    open();
    QString slip;
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d, preview);
        // Text is collected from every prepared page; the slip must carry the saved document
        // number.
        if (const auto pages = form->frReport1->preparedPages())
            for (int i = 0; i < pages->count(); ++i)
                slip += pages->pageText(i);
        d->reject();
    });
    form->btnPrint_tfd->click();
    EXPECT_TRUE(slip.contains(QStringLiteral("Tfd0000001"))) << slip.toStdString();

    // Closed by the window box: nothing stays typed.
    forms.expect([](QDialog* d) {
        child<QLineEdit>(d, "edtLs")->setText(QStringLiteral("999"));
        d->reject();
    });
    form->BitBtn4->click();
    // Rejecting the reading dialog leaves cdsTf in Browse, with the water final still 109.
    EXPECT_EQ(DM->cdsTf->State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(f("lskd"), QStringLiteral("109"));

    forms.expect([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改退房的水电刻度"));
        QApplication::setActiveWindow(d);
        EXPECT_EQ(child<QLabel>(d, "lblLxr")->text(), kTenant);
        auto* e = child<QLineEdit>(d, "edtLs");
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, QStringLiteral("111"));
        auto* u = child<QLineEdit>(d, "edtLsyl");
        u->setFocus();
        u->selectAll();
        // An emptied usage edit is saved as 0.
        QTest::keyClick(u, Qt::Key_Delete); // an emptied edit counts 0
        child<QPushButton>(d, "btnOk")->click();
    });
    form->BitBtn4->click();
    EXPECT_EQ(dialogs.count(), 0);
    // Only the readings are rewritten: lsfy stays 17.5 and tfje stays 1434, the refund the saved
    // check-out already held, 1500 - 17.5 - 49 = 1433.5 with no deduction.
    EXPECT_EQ(server.rows(QStringLiteral("select lskd,lsyl1,lsfy,tfje from tf")), (QList<QStringList>{{"111", "0", "17.5", "1434"}}));
    // The reading correction writes no log entry.
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz<>'退房处理'")), QStringLiteral("0"));
}

// --- a bill's readings ------------------------------------------------------------------

class BillReadings : public CheckOutSave {
protected:
    void SetUp() override
    {
        CheckOutSave::SetUp();
        if (HasFatalFailure())
            return;
        // A bill of rent 800 with no usage yet, on the same tenancy. load() leaves it open in
        // cdsCb for each test.
        billId = builders().bill({.houseId = house, .month = "201607", .clientName = kTenant, .rent = 800,
                                  .total = 800, .prevWater = 100, .water = 100, .prevPower = 2000, .power = 2000});
        // Made at 3.5 for water (the minimum 5: 17.5) and in the first power
        // tier; the house's water price rose afterwards.
        server.sql(QStringLiteral("update cb set sfprice=3.5,lsyl=5,lsfy=17.5,dfprice=0.5,hth='%1' where id=%2")
                       .arg(tenancy)
                       .arg(billId));
        // z2 is raised on the house after the bill was made, so the house price is not the bill's
        // 3.5.
        server.sql(QStringLiteral("update baseinfo set z2=5 where id=%1").arg(house));
        load();
    }
    // Reopening the bill drops any edit left in cdsCb and reads what the server now holds.
    void load() { OpenSql(QStringLiteral("select * from cb where id=%1").arg(billId), DM->cdsCb); }
    QString b(const char* name) { return DM->cdsCb->FieldByName(QLatin1String(name)).AsString(); }
    qint64 billId = 0;
};

TEST_F(BillReadings, CorrectionsArePricedAtTheBillsOwnPriceOrThroughTheHousesTiers)
{
    struct Case {
        // In each case, zj and ysje must equal total, and ssje must be 0 when refused, else total;
        // usage, fee and price are the columns of the corrected utility.
        const char* setup; // SQL run first; %1 the bill, %2 the house, %3 the tenancy, %4 the client
        const char* field;
        double value;
        CorrectedBillValue what;
        const char* usage; // the usage column afterwards
        const char* fee;
        const char* price;
        const char* total;
        const char* refusal;
    } cases[] = {
        {"", "ls", 112, CorrectedBillValue::WaterReading, "12", "42", "3.5", "842", ""},
        {"", "ls", 102, CorrectedBillValue::WaterReading, "5", "17.5", "3.5", "818", ""}, // the minimum 5: 817.5
        // Power is tiered at the house: 50*0.5 + 30*0.8, the price of the tier reached.
        {"", "df", 2080, CorrectedBillValue::PowerReading, "80", "49", "0.8", "867", ""}, // with water's 17.5
        {"", "ydl", 150, CorrectedBillValue::PowerUsage, "150", "115", "1", "933", ""}, // typed, readings kept
        // Made at multiplier 1 (10 units, 5.0); the meter since replaced by
        // one of multiplier 10: a corrected reading is not priced at it.
        {"update cb set df=2010,ydl=10,ydfy=5 where id=%1;update baseinfo set bl3=10 where id=%2", "df", 2018,
         CorrectedBillValue::PowerReading, "10", "5", "0.5", "800",
         "【电表费用】收费标准在该账单结算后已变更，按现在的标准算不出该账单原来的费用，不能重新计价，请核对！"},
        // A bill made on a replaced meter keeps its usage whatever the readings say.
        {"update cb set isls=1,lsyl=7,lsfy=24.5 where id=%1", "ls", 90, CorrectedBillValue::WaterReading, "7", "24.5", "3.5",
         "825", ""},
        // A tenancy not charged for water, found through the bill's client when the bill has no contract.
        {"update cb set hth='',kh_id=%4 where id=%1;update client_into set isls=1 where id=%3", "ls", 112,
         CorrectedBillValue::WaterReading, "0", "0", "3.5", "800", ""},
        {"", "ls", 90, CorrectedBillValue::WaterReading, "5", "17.5", "3.5", "800",
         "【冷水刻度】本月刻度不能小于上月或初始刻度，请核对！"},
        {"", "lsyl", -3, CorrectedBillValue::WaterUsage, "-3", "17.5", "3.5", "800",
         "【冷水用量】换表后输入的用量不能小于0，请核对！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.field + " " + std::to_string(c.value));
        // %1 appears twice, and QString::arg fills every occurrence of the lowest marker, so hth
        // and the client_into id both get the tenancy.
        const QString reset = QStringLiteral("update cb set isls=0,lsyl=5,lsfy=17.5,df=2000,ydl=0,ydfy=0,hth='%1',"
                                             "kh_id=0 where id=%2;"
                                             "update client_into set isls=0 where id=%1;"
                                             "update baseinfo set bl3=1 where id=%3")
                                  .arg(tenancy)
                                  .arg(billId)
                                  .arg(house);
        // Every case starts from the same bill, tenancy and house tariff.
        for (const QString& sql : reset.split(QLatin1Char(';')))
            server.sql(sql);
        // replace is used, not arg, so a setup may use any of the four markers in any order, or
        // none.
        for (const QString& sql : QString::fromUtf8(c.setup).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            server.sql(QString(sql)
                           .replace(QStringLiteral("%1"), QString::number(billId))
                           .replace(QStringLiteral("%2"), QString::number(house))
                           .replace(QStringLiteral("%3"), QString::number(tenancy))
                           .replace(QStringLiteral("%4"), QString::number(client)));
        load();
        DM->cdsCb->Edit();
        DM->cdsCb->FieldByName(QLatin1String(c.field)).setAsFloat(c.value);
        QString refusal;
        EXPECT_EQ(RepriceCorrectedBill(DM->cdsCb, c.what, refusal), QString::fromUtf8(c.refusal).isEmpty());
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        const bool water = c.what == CorrectedBillValue::WaterReading || c.what == CorrectedBillValue::WaterUsage;
        EXPECT_EQ(b(water ? "lsyl" : "ydl"), QString::fromUtf8(c.usage));
        EXPECT_EQ(b(water ? "lsfy" : "ydfy"), QString::fromUtf8(c.fee));
        EXPECT_EQ(b(water ? "sfprice" : "dfprice"), QString::fromUtf8(c.price));
        EXPECT_EQ(b("zj"), QString::fromUtf8(c.total));
        EXPECT_EQ(b("ysje"), QString::fromUtf8(c.total));
        // *c.refusal is nonzero only for a refusal, which leaves ssje at the bill's stored 0.
        EXPECT_EQ(b("ssje"), QString::fromUtf8(*c.refusal ? "0" : c.total)); // a refusal changes nothing
        // Cancel drops the edit, so the next case and the df check after the loop see the stored
        // bill.
        DM->cdsCb->Cancel();
    }
    EXPECT_EQ(b("df"), QStringLiteral("2000"));
}

// A correction never reprices the unchanged part of a past month at a later
// tariff: when the house's tariff no longer gives the bill's own fee for the
// usage it was made with, the reprice is refused and the bill stays; with the
// tariff unchanged the corrected usage is priced and 水电合计 follows.
TEST_F(BillReadings, ACorrectionAfterTheTariffChangedIsRefused)
{
    // Power 120 in the third tier: 50*0.5 + 50*0.8 + 20*1.0 = 85.
    server.sql(QStringLiteral("update cb set df=2120,ydl=120,ydfy=85,dfprice=1,otherfy=85,zj=885,ysje=885,ssje=885 "
                              "where id=%1")
                   .arg(billId));
    const QString changed = QStringLiteral("【电表费用】收费标准在该账单结算后已变更，按现在的标准算不出该账单原来的费用，"
                                           "不能重新计价，请核对！");
    struct Case {
        const char* name;
        const char* tariff;   // the house's power tariff now
        double power;         // the corrected reading
        const char* fee;      // ydfy afterwards
        const char* otherfy;
        const char* total;
        QString refusal;
    };
    const Case cases[] = {
        {"unchanged", "dbjt=1,dbdj3=1.0", 2121, "86", "103.5", "904", QString()}, // water's 17.5 too
        {"tier 3 raised", "dbjt=1,dbdj3=1.2", 2121, "85", "85", "885", changed},
        {"made flat", "dbjt=0,dbdj3=1.0", 2121, "85", "85", "885", changed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.sql(QStringLiteral("update baseinfo set %1 where id=%2").arg(QLatin1String(k.tariff)).arg(house));
        load();
        DM->cdsCb->Edit();
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(k.power);
        QString refusal;
        EXPECT_EQ(RepriceCorrectedBill(DM->cdsCb, CorrectedBillValue::PowerReading, refusal), k.refusal.isEmpty());
        EXPECT_EQ(refusal, k.refusal);
        EXPECT_EQ((QStringList{b("ydfy"), b("otherfy"), b("zj")}), (QStringList{k.fee, k.otherfy, k.total}));
        DM->cdsCb->Cancel();
    }
}

// A bill made at multiplier 2, minimum 100 (reading 1000 → 1030: 60, lifted
// to 100): flat at 1.5 (fee 150) or in tiers 50/100/200 at 0.5/0.8/1.0/1.5
// (fee 65, the tier price 0.8). The tariff is then changed at the house and
// the reading corrected to 1080 (160 units at the bill's tariff): the bill is
// priced at what it was made with, or the correction is refused, for water
// and for power alike.
class CorrectionAfterATariffChange : public CheckOutSave {
protected:
    struct Columns {
        const char *prev, *cur, *usage, *price, *fee, *replaced;    // the bill's
        const char *mult, *min, *flat, *tiered, *bound, *tierPrice; // the house's
    };
    // The two column sets line up field by field, so the same SQL with placeholders serves water
    // and power.
    static constexpr Columns kWater{"upls", "ls", "lsyl", "sfprice", "lsfy", "isls",
                                    "bl2", "zd2", "z2", "lsjt", "lsxydy", "lsdj"};
    static constexpr Columns kPower{"upydl", "df", "ydl", "dfprice", "ydfy", "isdb",
                                    "bl3", "zd3", "z3", "dbjt", "dbxydy", "dbdj"};

    // The bill as the engine made it at the house's tariff of then.
    qint64 makeBill(const Columns& u, bool tiered)
    {
        // The tier bound and tier price columns are numbered: {bound}1 becomes lsxydy1 or dbxydy1.
        server.sql(forUtility(QStringLiteral("update baseinfo set {mult}=2,{min}=100,{flat}=1.5,{tiered}=%1,{bound}1=50,"
                                             "{bound}2=100,{bound}3=200,{tierPrice}1=0.5,{tierPrice}2=0.8,"
                                             "{tierPrice}3=1.0,{tierPrice}4=1.5 where id=%2"),
                              u)
                       .arg(tiered ? 1 : 0)
                       .arg(house));
        const qint64 id = builders().bill({.houseId = house, .month = "201607", .clientName = kTenant, .rent = 800,
                                           .total = tiered ? 865 : 950, .prevWater = 100, .water = 100,
                                           .prevPower = 2000, .power = 2000});
        // Reading 1000 to 1030 is 30 units times the multiplier 2 = 60, lifted to the minimum 100.
        // Flat 1.5 gives 150. Tiers give 50 * 0.5 + 50 * 0.8 = 65, at the price of the tier
        // reached, 0.8.
        server.sql(forUtility(QStringLiteral("update cb set hth='%1',{prev}=1000,{cur}=1030,{usage}=100,{price}=%2,"
                                             "{fee}=%3,otherfy=%3 where id=%4"),
                              u)
                       .arg(tenancy)
                       .arg(tiered ? 0.8 : 1.5)
                       .arg(tiered ? 65 : 150)
                       .arg(id));
        return id;
    }
    // House and bill columns named for the utility: {mult}, {min}, {flat},
    // {tiered}, {bound}, {tierPrice}; {prev}, {cur}, {usage}, {price}, {fee}.
    static QString forUtility(QString sql, const Columns& u)
    {
        const std::pair<const char*, const char*> names[] = {
            {"{mult}", u.mult},     {"{min}", u.min},     {"{flat}", u.flat}, {"{tiered}", u.tiered},
            {"{bound}", u.bound}, {"{tierPrice}", u.tierPrice}, {"{prev}", u.prev}, {"{cur}", u.cur},
            {"{usage}", u.usage}, {"{price}", u.price}, {"{fee}", u.fee}};
        // Placeholders are replaced as plain text, one after another; none contains another, so
        // the order does not matter.
        for (const auto& [from, to] : names)
            sql.replace(QLatin1String(from), QLatin1String(to));
        return sql;
    }
    QString b(const Columns& u, const char* Columns::*column)
    {
        // column selects which of the utility's column names to read, e.g. &Columns::fee gives
        // lsfy or ydfy.
        return DM->cdsCb->FieldByName(QLatin1String(u.*column)).AsString();
    }
};

TEST_F(CorrectionAfterATariffChange, IsPricedAtTheBillsOwnTariffOrRefused)
{
    enum Outcome { Priced, TariffChanged, FeeByHand };
    struct Case {
        const char* name;
        bool tiered;        // the house's tariff when the bill was made
        const char* change; // SQL run afterwards; %1 the house, %2 the bill
        Outcome outcome;
        const char* usage;  // the bill's usage, unit price and fee afterwards
        const char* price;
        const char* fee;
    };
    const Case cases[] = {
        {"nothing changed, flat", false, "", Priced, "160", "1.5", "240"},
        {"nothing changed, tiers", true, "", Priced, "160", "1", "125"}, // 25 + 40 + 60
        {"flat price raised: the bill's own price", false, "update baseinfo set {flat}=2 where id=%1", Priced, "160",
         "1.5", "240"},
        {"the tier reached raised", true, "update baseinfo set {tierPrice}2=0.9 where id=%1", TariffChanged},
        {"a tier bound moved", true, "update baseinfo set {bound}2=90 where id=%1", TariffChanged},
        {"tiers made flat", true, "update baseinfo set {tiered}=0 where id=%1", TariffChanged},
        {"flat made tiered", false, "update baseinfo set {tiered}=1 where id=%1", TariffChanged},
        {"meter replaced, multiplier 10", false, "update baseinfo set {mult}=10 where id=%1", TariffChanged},
        {"multiplier 10, tiers", true, "update baseinfo set {mult}=10 where id=%1", TariffChanged},
        {"minimum raised to 300", false, "update baseinfo set {min}=300 where id=%1", TariffChanged},
        {"minimum lowered to 50", true, "update baseinfo set {min}=50 where id=%1", TariffChanged},
        {"fee typed over by hand, flat", false, "update cb set {fee}=120 where id=%2", FeeByHand},
        {"fee typed over by hand, tiers", true, "update cb set {fee}=60 where id=%2", FeeByHand},
    };
    for (const bool water : {true, false}) {
        const Columns& u = water ? kWater : kPower;
        const QString item = water ? QStringLiteral("冷水") : QStringLiteral("电表");
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(water ? "water: " : "power: ") + k.name);
            // Bills are deleted each time, so every case starts from a freshly made bill.
            server.sql(QStringLiteral("delete from cb"));
            const qint64 bill = makeBill(u, k.tiered);
            if (*k.change)
                server.sql(forUtility(QString::fromUtf8(k.change), u)
                               .replace(QStringLiteral("%1"), QString::number(house))
                               .replace(QStringLiteral("%2"), QString::number(bill)));
            OpenSql(QStringLiteral("select * from cb where id=%1").arg(bill), DM->cdsCb);
            const QStringList before{b(u, &Columns::usage), b(u, &Columns::price), b(u, &Columns::fee),
                                     DM->cdsCb->FieldByName(QStringLiteral("zj")).AsString()};
            DM->cdsCb->Edit();
            // The same correction, 1080, is made in every case.
            DM->cdsCb->FieldByName(QLatin1String(u.cur)).setAsFloat(1080);
            QString refusal;
            const bool priced = RepriceCorrectedBill(
                DM->cdsCb, water ? CorrectedBillValue::WaterReading : CorrectedBillValue::PowerReading, refusal);
            const QString expected =
                k.outcome == Priced ? QString()
                : k.outcome == TariffChanged
                    ? QStringLiteral("【%1费用】收费标准在该账单结算后已变更，按现在的标准算不出该账单原来的费用，"
                                     "不能重新计价，请核对！")
                          .arg(item)
                    : QStringLiteral("【%1费用】该账单的费用已手工修改过，与用量和单价不符，不能按刻度重新计价，"
                                     "请直接修改该账单的费用！")
                          .arg(item);
            EXPECT_EQ(priced, k.outcome == Priced);
            EXPECT_EQ(refusal, expected);
            const QStringList after{b(u, &Columns::usage), b(u, &Columns::price), b(u, &Columns::fee),
                                    DM->cdsCb->FieldByName(QStringLiteral("zj")).AsString()};
            if (k.outcome == Priced)
                EXPECT_EQ(after, (QStringList{k.usage, k.price, k.fee,
                                              QString::number(800 + QString::fromLatin1(k.fee).toInt())}));
            else
                EXPECT_EQ(after, before); // a refusal changes no amount
            DM->cdsCb->Cancel();
        }
    }
}

// The fee of an unpaid bill typed over in 租户交钱 (编辑, 保存), then its reading
// corrected in 修改水电刻度 as the operator types it: the box says the fee was
// changed by hand, and nothing is saved.
TEST_F(CorrectionAfterATariffChange, AFeeTypedOverByHandIsNamedAsSuch)
{
    const qint64 bill = makeBill(kPower, false);
    OpenSql(QStringLiteral("select * from cb where id=%1").arg(bill), DM->cdsCb);
    DM->cdsCb->Edit();
    DM->cdsCb->FieldByName(QStringLiteral("ydfy")).setAsFloat(120);
    // The fee is typed over, the total recomputed as 800 + 120 = 920, and saved the way the
    // payment form saves it.
    RecomputeBillTotal(*DM->cdsCb);
    SaveBillFees(*DM->cdsCb);
    const QString row = QStringLiteral("select df,ydl,ydfy,zj,ssje from cb where id=%1").arg(bill);
    const QList<QStringList> saved = server.rows(row);
    ASSERT_EQ(saved, (QList<QStringList>{{"1030", "100", "120", "920", "920"}}));

    forms.expect([](QDialog* d) {
        QApplication::setActiveWindow(d);
        auto* e = child<QLineEdit>(d, "edtDf");
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("1080"));
        child<QPushButton>(d, "btnOk")->click();
        // The refusal keeps the dialog open. Rejecting it then asks whether to drop the changes,
        // the second text checked below.
        EXPECT_TRUE(d->isVisible()); // refused: the dialog stays for the operator
        d->reject();
    });
    {
        // The dialog works on cdsCb, still open on the saved bill.
        TfrmEdit_sdkd dialog;
        tv::ui::FormRunner::exec(&dialog);
    }
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("【电表费用】该账单的费用已手工修改过，与用量和单价不符，"
                                                           "不能按刻度重新计价，请直接修改该账单的费用！"),
                                            QStringLiteral("数据已修改，是否放弃修改？")}));
    EXPECT_EQ(server.rows(row), saved);
}

// 修改水电刻度 opened and closed with 确定, nothing typed, changes nothing,
// whichever reading had the focus; a changed reading is priced through the
// house's tiers where its tariff is tiered (power here) and at the bill's own
// price where it is flat (water).
TEST_F(BillReadings, NothingTypedChangesNothingAndAChangedReadingIsPricedByItsTariff)
{
    // Power 120 in the third tier: 50*0.5 + 50*0.8 + 20*1.0 = 85.
    server.sql(QStringLiteral("update cb set ls=110,lsyl=10,lsfy=35,df=2120,ydl=120,ydfy=85,dfprice=1,zj=920,ysje=920,"
                              "ssje=920 where id=%1")
                   .arg(billId));
    const QString row = QStringLiteral("select ls,lsyl,lsfy,sfprice,df,ydl,ydfy,dfprice,zj,ssje from cb where id=%1").arg(billId);
    const struct {
        const char* field;
        const char* typed; // nullptr: nothing typed
        QStringList after;
    } cases[] = {
        {"edtDf", nullptr, {"110", "10", "35", "3.5", "2120", "120", "85", "1", "920", "920"}},
        {"edtLs", nullptr, {"110", "10", "35", "3.5", "2120", "120", "85", "1", "920", "920"}},
        {"edtYdl", nullptr, {"110", "10", "35", "3.5", "2120", "120", "85", "1", "920", "920"}},
        // 150: 25 + 40 + 50*1.0
        {"edtDf", "2150", {"110", "10", "35", "3.5", "2150", "150", "115", "1", "950", "950"}},
        {"edtLs", "112", {"112", "12", "42", "3.5", "2150", "150", "115", "1", "957", "957"}},
    };
    // The cases share the bill: reload reads what the case before saved. So the edtLs case starts
    // from the power 2150 saved by the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.typed ? c.typed : " nothing typed"));
        load();
        forms.expect([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            auto* e = child<QLineEdit>(d, c.field);
            e->setFocus();
            if (c.typed) {
                e->selectAll();
                QTest::keyClicks(e, QString::fromLatin1(c.typed));
            }
            child<QPushButton>(d, "btnOk")->click();
        });
        TfrmEdit_sdkd dialog;
        tv::ui::FormRunner::exec(&dialog);
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(server.rows(row), QList<QStringList>{c.after});
    }
}

TEST_F(BillReadings, APaidBillKeepsWhatWasReceived)
{
    server.sql(QStringLiteral("update cb set isover=1,ssje=800,dxze='捌佰元整' where id=%1").arg(billId));
    load();
    DM->cdsCb->Edit();
    DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(112);
    QString refusal;
    ASSERT_TRUE(RepriceCorrectedBill(DM->cdsCb, CorrectedBillValue::WaterReading, refusal));
    // The paid bill's zj and ysje follow the correction, while ssje and the amount in words stay
    // as received.
    SaveCorrectedReadings(DM->cdsCb);
    EXPECT_EQ(server.rows(QStringLiteral("select ls,lsyl,lsfy,zj,ysje,ssje,dxze from cb where id=%1").arg(billId)),
              (QList<QStringList>{{"112", "12", "42", "842", "842", "800", "捌佰元整"}}));
}

TEST_F(BillReadings, TheDialogSavesOnOkCancelsOnTheBoxAndTheOpenerChecksFirst)
{
    forms.expect([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改水电刻度"));
        QApplication::setActiveWindow(d);
        auto* e = child<QLineEdit>(d, "edtLs");
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, QStringLiteral("90"));
        // 90 is below the previous 100, so the refusal is shown and the dialog stays open for a
        // second try.
        child<QPushButton>(d, "btnOk")->click(); // the engine refuses a falling reading
        EXPECT_TRUE(d->isVisible());
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, QStringLiteral("112"));
        child<QPushButton>(d, "btnOk")->click();
    });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmEdit_sdkd"),
                                [] { return static_cast<QWidget*>(new TfrmEdit_sdkd); });
    // Opened through the registry by class name, so one TfrmEdit_sdkd is shown.
    OpenBillReadingCorrection(DM->cdsCb, QStringLiteral("修改水电刻度"));
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("【冷水刻度】本月刻度不能小于上月或初始刻度，请核对！")});
    EXPECT_EQ(server.rows(QStringLiteral("select ls,lsyl,lsfy,zj,ssje,dxze from cb where id=%1").arg(billId)),
              (QList<QStringList>{{"112", "12", "42", "842", "842", "捌佰肆拾贰元整"}}));

    forms.expect([](QDialog* d) {
        child<QLineEdit>(d, "edtDf")->setText(QStringLiteral("3000"));
        // Rejecting by the window box drops the typed 3000.
        d->reject();
    });
    {
        TfrmEdit_sdkd dialog;
        tv::ui::FormRunner::exec(&dialog);
    }
    EXPECT_EQ(DM->cdsCb->State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(b("df"), QStringLiteral("2000"));

    dialogs.clear();
    // A lock held by another user refuses the opener before any dialog.
    server.sql(QStringLiteral("update cb set cb_jsr='other' where id=%1").arg(billId));
    load();
    OpenBillReadingCorrection(DM->cdsCb);
    // A lock held by 'system' with an audit by another user is refused for the audit.
    server.sql(QStringLiteral("update cb set cb_jsr='system',js_man='other' where id=%1").arg(billId));
    load();
    OpenBillReadingCorrection(DM->cdsCb);
    OpenSql(QStringLiteral("select * from cb where id=0"), DM->cdsCb);
    OpenBillReadingCorrection(DM->cdsCb); // an empty list opens nothing
    tv::core::ClearFormRegistry();
    // Only the two dialogs of the first two steps were shown; the three refusals opened none.
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.unexpected(), 0);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("该数据已经加锁，加锁人才可以修改刻度!"),
                                            QStringLiteral("该数据已经审核，你没有权力操作数据!"),
                                            QStringLiteral("没有可编辑的数据!")}));
}

} // namespace
