// 收费数据纠正 against the stand-in: the lists, correcting a paid bill, deleting
// it and cancelling its payment (with what the payment moved on the house),
// the reading correction's door and the reprint.
#include "tenancy/billing/PaidBills.h"
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/uSf1.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"
#include "tests/support/FormSteps.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;

// Fixture for the paid-bill correction form TfrmSf1. SetUp writes three houses, four tenancies and
// six bills under one account name, plus bill 809 under the account 'other'. The clock is fixed at
// 2016-03-20, so a fresh form opens on 2016/3. The helpers below read back the list, the house
// dates and the log.
class PaidBillCorrection : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        // The value of server.phone() is written as ztname into every fixture row except 809,
        // which makes 809 another account's bill.
        z = server.phone();
        // This fixed date is why a freshly shown form has year 2016 and month 3 in the listing
        // test.
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        CanEditPaidBills = true;
        FunctionTitle = QStringLiteral("收费数据纠正");
        FeeName0 = QStringLiteral("电视费");
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电表");
        ProgramDir = prog.path();
        // Cleared so that a form registered by an earlier test, such as TfrmEdit_sdkd, does not
        // carry into this one; TearDown clears it again.
        tv::core::ClearFormRegistry();
        // A#101 (501) let to 张三 (contract 11): two paid bills, the latest
        // paid until the 30th, which set the tenancy's settlement day to 0.
        // B#201 (502) let again: 李四's (contract 12) last bill is paid, 王五 (13) lives there now.
        // C#301 (503): a paid bill without rent.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,zjyxq_sd,myzj,mj,ztname) values"
                                  "(501,4,'A#101',1,'2016-04-30','2016-04-30',1200,50,'%1'),"
                                  "(502,4,'B#201',1,'2016-05-01','2016-05-01',900,40,'%1'),"
                                  "(503,4,'C#301',1,'2016-04-15','2016-04-15',800,30,'%1'),"
                                  "(701,305,'工行',null,null,null,null,null,'%1')")
                       .arg(z));
        // Tenancy 12 (istrue 0) and tenancy 13 (istrue 1) share house 502, which is what lets the
        // delete test refuse 李四's bill. The jfdate values are the settlement days that deleting
        // and cancelling must put back.
        server.sql(QStringLiteral("insert into client_into(id,hth,istrue,fw_id,fw_code,zkhname,jfdate,zjyxq_sd,startdate,ztname) values"
                                  "(11,11,1,501,'A#101','张三',0,'2016-02-28','2016-01-30','%1'),"
                                  "(12,12,0,502,'B#201','李四',1,'2015-05-01','2015-04-01','%1'),"
                                  "(13,13,1,502,'B#201','王五',1,'2016-05-01','2016-04-01','%1'),"
                                  "(14,14,1,503,'C#301','赵六',15,'2016-04-15','2016-01-15','%1')")
                       .arg(z));
        // Column list shared by the bill rows below. Each row's values follow this order, so a
        // column added here needs a value in every row.
        const QString cols = QStringLiteral(
            "insert into cb(id,dj_h,thismonth,cb_year,cb_month,cb_update,zjyxq,zjyxq_sd,cb_thisdate,cbdatetime,fw_id,fw_code,"
            "lxr,hth,jfdate,fwzj,fwzj_new,field1,zj,ysje,ssje,dxze,isover,istrue,iscb,cldate,sflx_type,cb_jsr,ztname) values");
        // 801 and 802 are 张三's paid bills of February and March, and 802 is the latest. 804 is
        // 李四's bill, 805 has fwzj -1 (the bill without rent), 806 is unpaid with no dj_h, and 809
        // has ztname 'other'. Ordered by cldate (03-19, 03-18, 03-17), the March list reads 802,
        // 804, 805.
        server.sql(cols + QStringLiteral(
                       "(801,'Sfd0000001','201602','2016','02','2016-01-31','2016-03-30','2016-03-30','2016-03-30','2016-02-28',"
                       "501,'A#101','张三',11,30,1000,1200,0,1000,1000,1000,'壹仟元整',1,1,1,'2016-02-27',701,'','%1'),"
                       "(802,'Sfd0000002','201603','2016','03','2016-03-31','2016-04-30','2016-04-30','2016-04-30','2016-03-30',"
                       "501,'A#101','张三',11,30,1000,1200,0,1000,1000,1000,'壹仟元整',1,1,1,'2016-03-19',701,'','%1'),"
                       "(804,'Sfd0000004','201603','2016','03','2016-03-02','2016-04-01','2016-04-01','2016-04-01','2016-03-01',"
                       "502,'B#201','李四',12,1,900,900,0,900,900,900,'玖佰元整',1,0,1,'2016-03-18',701,'','%1'),"
                       "(805,'Sfd0000003','201603','2016','03','2016-03-16','2016-04-15','2016-04-15','2016-04-15','2016-03-15',"
                       "503,'C#301','赵六',14,15,-1,800,0,60,60,60,'陆拾元整',1,1,1,'2016-03-17',701,'','%1'),"
                       "(806,'','201604','2016','04','2016-05-01','2016-05-30','2016-05-30','2016-05-30','2016-04-30',"
                       "501,'A#101','张三',11,30,1000,1200,0,1000,1000,0,'',0,1,1,null,701,'','%1'),"
                       "(809,'Sfd0000009','201603','2016','03','2016-03-01','2016-03-31','2016-03-31','2016-03-31','2016-03-01',"
                       "0,'A#101','外人',99,1,1000,1000,0,1000,1000,1000,'',1,1,1,'2016-03-01',0,'','other')")
                       .arg(z));
        // Fills cdsSflx with the account's banks (flag 305; here only 工行, id 701). The editing
        // test picks 工行 by its text in cbxBank.
        OpenSql(QStringLiteral("select id,code from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
    }

    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        // The listing test turns receipt-number lookup on. It is reset here so that a failed
        // assertion in that test cannot leave it on for the next one.
        DocLookupMode = false;
        // Released before the base TearDown, in the reverse order of SetUp.
        clock.reset();
        ConnectedClient::TearDown();
    }

    // Walks cdsCb from First to Eof and collects the ids in dataset order. It leaves the cursor
    // past the last row, so tests call locate() before acting on a bill.
    QStringList listed()
    {
        QStringList r;
        ClientDataSet* c = DM->cdsCb;
        for (c->First(); !c->Eof(); c->Next())
            r << c->FieldByName(QStringLiteral("id")).AsString();
        return r;
    }
    // Moves cdsCb's cursor to the bill with that id. It returns false when the bill is not in the
    // loaded list, which is how the delete test checks that 802 left the local list.
    bool locate(qint64 id) { return DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(id)); }
    // Returns the first row of the query as strings, or an empty list when nothing matches.
    QStringList row(const QString& sql) { return server.rows(sql).value(0); }
    QStringList house(int id)
    {
        // Style 120 cut to char(10) gives yyyy-mm-dd, so the dates compare as text such as
        // "2016-03-30".
        return row(QStringLiteral("select convert(char(10),zjyxq,120),convert(char(10),zjyxq_sd,120),myzj from baseinfo where id=%1")
                       .arg(id));
    }
    // Ordered by czdate, so the expected log rows follow the order in which the actions ran.
    QList<QStringList> logRows() { return server.rows(QStringLiteral("select gn,dz,fw_code,zkhname from log1 order by czdate")); }

    std::unique_ptr<tvtest::FixedClock> clock;
    QString z;
};

TEST_F(PaidBillCorrection, ListsOfTheMonthAllMonthsAndOneReceipt)
{
    // After this registration the form can be reached both by function code 112 and by the name
    // TfrmSf1.
    RegisterPaidBillCorrectionForm();
    ASSERT_TRUE(tv::core::FunctionForm(112));
    ASSERT_TRUE(tv::core::NamedForm(QStringLiteral("TfrmSf1")));
    {
        TfrmSf1 f;
        f.show();
        // After show() the function code is 112.
        EXPECT_EQ(FunctionCode, 112);
        EXPECT_EQ(f.RzSpinEdit1->value(), 2016);
        EXPECT_EQ(f.RzSpinEdit2->value(), 3);
        // 801 is a February bill, 806 is unpaid and 809 belongs to another account, so only these
        // three bills show.
        EXPECT_EQ(listed(), (QStringList{"802", "804", "805"}));   // latest payment first
        f.Edit1->setText(QStringLiteral("B#"));
        f.BitBtn5->click();
        EXPECT_EQ(listed(), QStringList{"804"});
        // btnRefresh keeps the B# filter that is still in Edit1. Only once Edit1 is cleared does
        // it list every month, with 801 last because its cldate is the oldest.
        f.btnRefresh->click();
        EXPECT_EQ(listed(), QStringList{"804"});
        f.Edit1->clear();
        f.btnRefresh->click();
        EXPECT_EQ(listed(), (QStringList{"802", "804", "805", "801"}));
        // Typed quotes and wildcards are searched for as they stand.
        for (const char* typed : {"%' or 1=1 --", "%", "_#101", "A'"}) {
            f.Edit1->setText(QString::fromUtf8(typed));
            f.BitBtn5->click();
            EXPECT_EQ(listed(), QStringList()) << typed;
        }
        EXPECT_EQ(dialogs.count(), 0);
        // The journal's receipt; another account's number finds nothing.
        DocLookupMode = true;
        // With DocLookupMode on, edt_dh and BitBtn5 search by receipt number across all months.
        // Sfd0000001 finds February's 801, while Sfd0000009 belongs to 809's account and leaves
        // the list empty.
        tvtest::ExpectDocumentLookup(f.edt_dh, f.BitBtn5, [&] { return listed(); },
                                     QStringLiteral("Sfd0000001"), {"801"}, QStringLiteral("Sfd0000009"));
        // The last lookup left the list empty, so edit, delete, cancel, reading correction and
        // reprint each refuse with their own message, in the order checked below.
        f.BitBtn17->click();
        f.BitBtn26->click();
        f.BitBtn2->click();
        f.BitBtn4->click();
        f.btnPrint_sf1->click();
        EXPECT_EQ(dialogs.texts(), (QStringList{"没有可编辑的数据！", "没有可删除的数据！", "没有可编辑的数据！",
                                                "没有可编辑的数据!", "请选择要打印的数据！"}));
        DocLookupMode = false;
    }
    // An opener's year and month are kept (the integrity details open February).
    TfrmSf1 f;
    f.RzSpinEdit1->setValue(2016);
    f.RzSpinEdit2->setValue(2);
    f.show();
    EXPECT_EQ(listed(), QStringList{"801"});
}

TEST_F(PaidBillCorrection, EditingRecomputesTheDueAmountAndMonthButNotTheMoneyReceived)
{
    TfrmSf1 f;
    f.show();
    ASSERT_TRUE(locate(802));
    // Editing 802 enables GroupBox3 and disables the search group, the grid, delete and reading
    // correction, while BitBtn2 and save stay enabled.
    f.BitBtn17->click();
    ASSERT_TRUE(f.Editing());
    EXPECT_TRUE(f.GroupBox3->isEnabled());
    EXPECT_FALSE(f.GroupBox1->isEnabled());
    EXPECT_FALSE(f.cxGridDBTableView3->isEnabled());
    EXPECT_FALSE(f.BitBtn26->isEnabled());
    EXPECT_FALSE(f.BitBtn4->isEnabled());
    EXPECT_TRUE(f.BitBtn2->isEnabled());   // another tag: stays
    EXPECT_TRUE(f.BitBtn6->isEnabled());
    // PickedCode is set to the house code of the bill being edited.
    EXPECT_EQ(PickedCode, QStringLiteral("A#101"));

    ClientDataSet* cb = DM->cdsCb;
    // Field 1 from 0 to 50: Round(1000 + 50 + 0.01).
    f.edtFee[2]->setText(QStringLiteral("50"));
    // textEdited writes the text into the row, and FeeExit then recomputes zj and ysje. ssje stays
    // at the 1000 that was received.
    emit f.edtFee[2]->textEdited(f.edtFee[2]->text());
    f.FeeExit(f.edtFee[2]);
    EXPECT_EQ(cb->FieldByName(QStringLiteral("zj")).AsFloat(), 1050);
    EXPECT_EQ(cb->FieldByName(QStringLiteral("ysje")).AsFloat(), 1050);
    EXPECT_EQ(cb->FieldByName(QStringLiteral("ssje")).AsFloat(), 1000);
    // A cleared fee edit is written back as 0, both in the edit and in the row.
    f.edtFee[0]->clear();
    emit f.edtFee[0]->textEdited(QString());
    f.FeeExit(f.edtFee[0]);
    EXPECT_EQ(f.edtFee[0]->text(), QStringLiteral("0"));
    // A non-numeric rent is refused with the numeric-input message.
    f.edtFwzj->setText(QStringLiteral("abc"));
    f.FeeExit(f.edtFwzj);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    f.edtFwzj->setText(QStringLiteral("1000"));
    // Typed key by key with a letter inside: the digits before it never reach the row.
    dialogs.clear();
    // "7" and "78" are valid numbers, yet fwzj and ysje stay at 1000 and 1050. So no partial text
    // reaches the row before the whole text is checked on exit.
    for (const char* t : {"7", "78", "78o", "78o0"}) {
        f.edtFwzj->setText(QString::fromLatin1(t));
        emit f.edtFwzj->textEdited(f.edtFwzj->text());
    }
    f.FeeExit(f.edtFwzj);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    EXPECT_EQ(cb->FieldByName(QStringLiteral("fwzj")).AsFloat(), 1000);
    EXPECT_EQ(cb->FieldByName(QStringLiteral("ysje")).AsFloat(), 1050);
    EXPECT_EQ(f.edtFwzj->text(), QStringLiteral("78o0"));   // kept as typed, to be typed over
    f.edtFwzj->setText(QStringLiteral("1000"));

    // The bill month follows the period start: the 1st belongs to the month before.
    struct Case {
        QDate start;
        const char* month;
    };
    // Apr 1 gives 201603 and Apr 2 gives 201604. In both cases cb_thisdate stays 2016-04-30, so
    // only the month moves, and cb_month is the last two characters of thismonth.
    for (const Case& c : {Case{QDate(2016, 4, 1), "201603"}, Case{QDate(2016, 4, 2), "201604"}}) {
        cb->FieldByName(QStringLiteral("cb_update")).setAsDateTime(c.start.startOfDay());
        f.PeriodExit();
        EXPECT_EQ(cb->FieldByName(QStringLiteral("thismonth")).AsString(), QString::fromLatin1(c.month));
        EXPECT_EQ(cb->FieldByName(QStringLiteral("cb_month")).AsString(), QString::fromLatin1(c.month).mid(4));
        EXPECT_EQ(cb->FieldByName(QStringLiteral("cb_thisdate")).AsDateTime().date(), QDate(2016, 4, 30));
    }
    // Set back to 2016-03-31, so the saved thismonth is 201603 again, as the saved row expects.
    cb->FieldByName(QStringLiteral("cb_update")).setAsDateTime(QDate(2016, 3, 31).startOfDay());
    f.PeriodExit();

    // No bank: refused, still editing.
    dialogs.clear();
    // With no bank chosen, save is refused and the form stays in editing.
    f.cbxBank->setCurrentIndex(-1);
    f.BitBtn6->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    EXPECT_TRUE(f.Editing());
    f.cbxBank->setCurrentIndex(f.cbxBank->findText(QStringLiteral("工行")));
    dialogs.clear();
    // With 工行, one of the banks loaded in SetUp, the save goes through without any message and
    // editing ends.
    f.BitBtn6->click();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(f.Editing());
    EXPECT_TRUE(f.BitBtn17->isEnabled());
    // dxze stays the capitals of 1000, matching ssje rather than the new ysje of 1050, and otherfy
    // is saved as 0.
    EXPECT_EQ(row(QStringLiteral("select zj,ysje,ssje,dxze,field1,thismonth,otherfy from cb where id=802")),
              (QStringList{"1050", "1050", "1000", "壹仟元整", "50", "201603", "0"}));
    // The current row still holds the same house code after the save.
    EXPECT_EQ(cb->FieldByName(QStringLiteral("fw_code")).AsString(), QStringLiteral("A#101"));
}

TEST_F(PaidBillCorrection, WithoutTheRightOnlyTheReprintRemains)
{
    CanEditPaidBills = false;
    // Registered so that BitBtn4Click's refusal can only come from the missing right. The reading
    // test shows the different message given when this form is not registered.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmEdit_sdkd"), [] { return new QDialog; });
    TfrmSf1 f;
    f.show();
    for (QPushButton* b : {f.BitBtn2, f.BitBtn17, f.BitBtn26, f.BitBtn6, f.BitBtn13, f.BitBtn4})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_FALSE(f.btnPrint_sf1->isHidden());
    ASSERT_TRUE(locate(802));
    // The slots are called directly, bypassing the hidden buttons. Each one refuses with
    // kPaidBillsNoRight and opens no form.
    f.BitBtn17Click();
    f.BitBtn26Click();
    f.BitBtn2Click();
    f.BitBtn4Click();
    EXPECT_EQ(dialogs.texts(), QStringList(4, kPaidBillsNoRight));
    EXPECT_EQ(forms.shown().size(), 0);
    // All five paid bills, 809 included, are still marked paid.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where isover=1")), QStringLiteral("5"));
}

TEST_F(PaidBillCorrection, DeletingTheLatestRentBillTakesItsPaymentBackFromTheHouse)
{
    TfrmSf1 f;
    f.show();
    // 张三's February bill is not his latest: refused, nothing asked.
    f.btnRefresh->click();
    ASSERT_TRUE(locate(801));
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该收费信息不是当前租户最近一次的收费，不能删除！")});
    // 李四's bill on a house let to 王五 since: refused, 王五's dates stay.
    ASSERT_TRUE(locate(804));
    dialogs.clear();
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该收费信息不属于该房屋的当前租户，不能删除！")});
    EXPECT_EQ(house(502), (QStringList{"2016-05-01", "2016-05-01", "900"}));

    // The latest: confirmed, deleted with the house's dates and the settlement day put back.
    ASSERT_TRUE(locate(802));
    dialogs.clear();
    // Answering no leaves 802 in place. The second click, answered yes, deletes it, and each click
    // asks once.
    dialogs.no();
    f.BitBtn26->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=802")), QStringLiteral("1"));
    dialogs.yes();
    f.BitBtn26->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"是否要删除该收费信息", "是否要删除该收费信息"}));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=802")), QStringLiteral("0"));
    // The house's zjyxq and zjyxq_sd go back from 2016-04-30 to 2016-03-30, where 801 ended, and
    // myzj stays 1200. Tenancy 11's jfdate returns from 0 to 802's 30.
    EXPECT_EQ(house(501), (QStringList{"2016-03-30", "2016-03-30", "1200"}));
    EXPECT_EQ(server.value(QStringLiteral("select jfdate from client_into where id=11")), QStringLiteral("30"));
    EXPECT_FALSE(locate(802));

    // A bill without rent goes without touching its house.
    ASSERT_TRUE(locate(805));
    dialogs.yes();
    f.BitBtn26->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=805")), QStringLiteral("0"));
    EXPECT_EQ(house(503), (QStringList{"2016-04-15", "2016-04-15", "800"}));
    // Each deletion logs the function title, the action, the house code and the tenant name.
    EXPECT_EQ(logRows(), (QList<QStringList>{{"收费数据纠正", "删除", "A#101", "张三"}, {"收费数据纠正", "删除", "C#301", "赵六"}}));
}

TEST_F(PaidBillCorrection, TheHouseMovedOnMeanwhileKeepsItsDate)
{
    // Extended by hand after the payment: the paid-until date is not the payment's any more.
    server.sql(QStringLiteral("update baseinfo set zjyxq='2016-06-30' where id=501"));
    TfrmSf1 f;
    f.show();
    ASSERT_TRUE(locate(802));
    dialogs.yes();
    f.BitBtn26->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=802")), QStringLiteral("0"));
    EXPECT_EQ(house(501), (QStringList{"2016-06-30", "2016-03-30", "1200"}));
}

TEST_F(PaidBillCorrection, CancellingAPaymentUndoesItAndTheBillIsCollectedAgainUnderANewNumber)
{
    TfrmSf1 f;
    f.show();
    f.btnRefresh->click();
    ASSERT_TRUE(locate(801));
    // Like deletion, cancelling refuses a bill that is not the tenancy's latest.
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该收费信息不是当前租户最近一次的收费，不能取消收费！")});
    ASSERT_TRUE(locate(805));   // latest of its tenancy, without rent: only the flag
    dialogs.clear();
    dialogs.yes();
    // 805 has no rent, so only its paid flag is cleared and house 503 keeps its dates.
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"是否要取消该收费信息", "取消收费成功!"}));
    EXPECT_EQ(house(503), (QStringList{"2016-04-15", "2016-04-15", "800"}));
    // The list reloads with the all-months query from the refresh above, and 805, now unpaid,
    // drops out.
    EXPECT_EQ(listed(), (QStringList{"802", "804", "801"}));   // reloaded as last loaded: all months

    ASSERT_TRUE(locate(802));
    dialogs.clear();
    dialogs.yes();
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("取消收费成功!"));
    // Only isover returns to 0; the receipt number and ssje stay. The house and tenancy get back
    // the same dates and settlement day that a deletion gives.
    EXPECT_EQ(row(QStringLiteral("select isover,dj_h,ssje from cb where id=802")), (QStringList{"0", "Sfd0000002", "1000"}));
    EXPECT_EQ(house(501), (QStringList{"2016-03-30", "2016-03-30", "1200"}));
    EXPECT_EQ(server.value(QStringLiteral("select jfdate from client_into where id=11")), QStringLiteral("30"));
    EXPECT_EQ(logRows(), (QList<QStringList>{{"收费数据纠正", "取消收费", "C#301", "赵六"},
                                             {"收费数据纠正", "取消收费", "A#101", "张三"}}));

    // Back among the unpaid bills with its old number; collecting it gives the next one.
    OpenSql(UnpaidBillsSql(), DM->cdsCb);
    ASSERT_TRUE(locate(802));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Sfd0000002"));
    StartCollecting(*DM->cdsCb);
    CollectPayment(*DM->cdsCb);
    // The new number is Sfd0000005. It is neither the kept Sfd0000002 nor a number after 809's
    // Sfd0000009 from the other account. Collecting also moves the house forward again to 802's
    // 2016-04-30.
    EXPECT_EQ(row(QStringLiteral("select isover,dj_h from cb where id=802")), (QStringList{"1", "Sfd0000005"}));
    EXPECT_EQ(house(501), (QStringList{"2016-04-30", "2016-04-30", "1200"}));
}

TEST_F(PaidBillCorrection, ReadingCorrectionOpensOnTheCurrentBill)
{
    TfrmSf1 f;
    f.show();
    ASSERT_TRUE(locate(802));
    // With TfrmEdit_sdkd not registered, BitBtn4 answers with the no-such-function message.
    f.BitBtn4->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));

    qint64 seen = 0;
    tv::core::RegisterNamedForm(QStringLiteral("TfrmEdit_sdkd"), [] { return new QDialog; });
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改水电刻度"));
        // Read while the dialog is open, so it records which bill was current when the reading
        // correction opened.
        seen = DM->cdsCb->FieldByName(QStringLiteral("id")).AsInteger();
        d->accept();
    });
    f.BitBtn4->click();
    EXPECT_EQ(seen, 802);

    // Locked by another operator's reading, or audited by another operator.
    server.sql(QStringLiteral("update cb set cb_jsr='other' where id=802"));
    server.sql(QStringLiteral("update cb set js_man='other' where id=804"));
    // BitBtn5 reloads the list, so the cb_jsr and js_man values written on the server reach cdsCb.
    f.BitBtn5->click();
    dialogs.clear();
    ASSERT_TRUE(locate(802));
    f.BitBtn4->click();
    ASSERT_TRUE(locate(804));
    f.BitBtn4->click();
    // A reading locked by another operator (cb_jsr) and a bill audited by another operator
    // (js_man) are refused with different messages, and no second dialog is shown.
    EXPECT_EQ(dialogs.texts(), (QStringList{"该数据已经加锁，加锁人才可以修改刻度!", "该数据已经审核，你没有权力操作数据!"}));
    EXPECT_EQ(forms.shown().size(), 1);
}

TEST_F(PaidBillCorrection, ReprintsTheReceiptOfAnEndedTenancy)
{
    // Constructed before the form so that the print goes to this preview, which is compared by
    // address below.
    TFrmPreView preview(nullptr);
    TfrmSf1 f;
    f.show();
    ASSERT_TRUE(locate(804));
    QString text;
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d, &preview);
        // The prepared pages are read while the preview is open, before it is rejected.
        if (const auto pages = f.frReport1->preparedPages())
            for (int i = 0; i < pages->count(); ++i)
                text += pages->pageText(i);
        d->reject();
    });
    f.btnPrint_sf1->click();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join('|').toStdString();
    // 804's tenancy has ended (istrue 0), yet its receipt still prints the house code and 李四's
    // name.
    EXPECT_TRUE(text.contains(QStringLiteral("B#201"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("李四"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("电视费："))) << text.toStdString();
    // Memo_ls carries the WaterItemName set in SetUp.
    EXPECT_EQ(f.frReport1->FindObject(QStringLiteral("Memo_ls"))->text(), QStringLiteral("冷水"));
}

} // namespace
