// Rows stored before the store held every row to its own account: this
// account's tenancy naming the other account's client, its paid bill naming
// the other account's house, its income naming the other account's bank.
// The consistency scan (系统错误智能识别) repairs such a row to the account's
// own row of the same name, or lists it for the operator; until then a save
// the rule refuses names the row and where to repair it, a whole-account
// rebuild (批量抄表's list, 开始分析) leaves the house out, names it and goes
// on, and 编辑 shows such a choice as one to make again.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/basedata/uBaseinfo.h"
#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/uCwfx.h"
#include "records/statistics/uCxzs.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/readings/uOperation2.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <QDialog>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;

const QString kHint = QStringLiteral("请到“系统错误智能识别”修复。");

// What an action's refusal says ("" when it went through).
QString refusalOf(const std::function<void()>& act)
{
    try {
        act();
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

class StoredAcrossAccounts : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("房屋信息");
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    // A write as the store took it before the rule: its triggers dropped for
    // the statement (SQLite text); the next admin command makes them again.
    void storedBeforeTheRule(const QString& sql)
    {
        QStringList drop;
        for (const QStringList& t : server.rows(QStringLiteral("select name from fw_data_xzl_my.sqlite_schema where type='trigger' "
                                                               "and name like 'account_ref_%'"),
                                                true))
            drop << QStringLiteral("drop trigger fw_data_xzl_my.\"%1\"").arg(t.value(0));
        ASSERT_FALSE(drop.isEmpty());
        server.sql(drop.join(QLatin1Char(';')) + QLatin1Char(';') + sql, true);
        server.sql(QStringLiteral("select 1"), true);
        ASSERT_EQ(server.value(QStringLiteral("select count(*) from fw_data_xzl_my.sqlite_schema where type='trigger' and name like "
                                              "'account_ref_%'"),
                               true),
                  QString::number(drop.size()));
    }
    // This account's current tenancy of A#101 names the other account's 张三.
    void tenancyNamingOthersClient()
    {
        storedBeforeTheRule(QStringLiteral("update client_into set kh_id=%1 where id=%2")
                                .arg(rows(other()).client101)
                                .arg(rows(mine()).tenancy101));
    }
    QString tenancyClient() const
    {
        return server.value(QStringLiteral("select kh_id from client_into where id=%1").arg(rows(mine()).tenancy101));
    }
    QString seenTenancy() const
    {
        return QStringLiteral("房号A#101（单号Rzd0000001） 客户：张三（帐套%1）").arg(other());
    }
    // The scan's repair, as the scan applies it.
    tv::records::TidyResult repair()
    {
        return tv::records::ApplyTidyPlan(tv::records::PlanAccountReferences(mine()));
    }

    // 结算租金及水电 of this account's A#101 with typed readings.
    MonthlySettlement::Outcome settle()
    {
        MonthlySettlement road;
        road.askReadings = [] {
            DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(105);
            DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1030);
            return true;
        };
        road.openPayment = [](const QString&) {};
        SettlementHouse house{QString::number(rows(mine()).house101), QStringLiteral("A#101"), QStringLiteral("N101"),
                              QStringLiteral("A"), true, QDate(2024, 5, 15), QStringLiteral("月交租")};
        house.ztname = mine();
        return road.Run(house);
    }
    // 每月抄表 新增 of A#101, saved.
    ReadingSaveResult meterEntry()
    {
        OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
        AppendReading(DM->cdsCb);
        PickedHouseId = QString::number(rows(mine()).house101);
        PickedCode = QStringLiteral("A#101");
        PickedDxze = QStringLiteral("N101");
        PickedInfo = QStringLiteral("A");
        PickedMeterNo = QStringLiteral("M101");
        PickedPaidUntil = QDateTime(QDate(2024, 5, 15), QTime());
        TakePickedHouse(DM->cdsCb);
        RefreshReadingPeriod(DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(105);
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1030);
        return SaveMeterReading(DM->cdsCb, {});
    }
    // 批量抄表 查询结算数据 of May: the rooms listed (account:room), and the lines of the houses left out.
    QStringList batchList(QStringList* leftOut)
    {
        RebuildOptions o;
        o.month = QStringLiteral("202405");
        o.forced = true;
        o.today = QDate(2024, 5, 20);
        ClientDataSet list;
        RebuildWorkList(list, o, {}, nullptr, DataModuleBatchIo(), leftOut);
        QStringList rooms;
        for (list.First(); !list.Eof(); list.Next())
            rooms << list.FieldByName(QStringLiteral("ztname")).AsString() + QLatin1Char(':')
                         + list.FieldByName(QStringLiteral("fw_code")).AsString();
        return rooms;
    }
};

// The scan finds the tenancy, names its house, field and the other account,
// and repairs it to the account's own client of that name when there is
// exactly one; with none or two it lists it for the operator and changes
// nothing.
TEST_F(StoredAcrossAccounts, TheScanRepairsOrListsATenancyNamingAnotherAccountsClient)
{
    tenancyNamingOthersClient();
    const QString stored = tenancyClient();
    ASSERT_EQ(stored, QString::number(rows(other()).client101));
    const struct {
        const char* what;
        QString setUp, undo;
        QString note;
    } listed[] = {
        {"two of that name",
         QStringLiteral("insert into baseinfo(id,flag,code,name,istrue,ztname) values(590,2,'590','张三',1,%1)").arg(quoted(mine())),
         QStringLiteral("delete from baseinfo where id=590"), QStringLiteral("，本帐套有2个同名的客户，请在该数据的编辑中重新选择客户")},
        {"none of that name", QStringLiteral("update baseinfo set name='张三丰' where id=%1").arg(rows(mine()).client101),
         QStringLiteral("update baseinfo set name='张三' where id=%1").arg(rows(mine()).client101),
         QStringLiteral("，本帐套没有同名的客户，请在该数据的编辑中重新选择客户")},
    };
    for (const auto& c : listed) {
        SCOPED_TRACE(c.what);
        ExecSql(c.setUp);
        const tv::records::TidyPlan plan = tv::records::PlanAccountReferences(mine());
        EXPECT_TRUE(plan.changes.empty());
        EXPECT_EQ(plan.notes, QStringList{seenTenancy() + c.note});
        EXPECT_EQ(tv::records::ApplyTidyPlan(plan).applied, 0);
        EXPECT_EQ(tenancyClient(), stored);
        ExecSql(c.undo);
    }

    // Exactly one: the scan asks with the row and repairs it.
    TfrmCwfx scan;
    for (int i = 0; i < 3; ++i)
        dialogs.yes();
    scan.btnScan->click();
    const QStringList texts = dialogs.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("其他帐套的关联：将修改1条记录\n") + seenTenancy()
                               + QStringLiteral(" → 本帐套的张三\n是否继续？")))
        << texts.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("其他帐套的关联：修改1条"))) << texts.last().toStdString();
    EXPECT_EQ(tenancyClient(), QString::number(rows(mine()).client101));
    // Nothing is left to repair.
    const tv::records::TidyPlan again = tv::records::PlanAccountReferences(mine());
    EXPECT_TRUE(again.changes.empty() && again.notes.isEmpty());
}

// Before the repair the account's desk is refused with the row, the field
// and where to repair (never the field alone); 批量抄表's list leaves the
// house out and names it. After it, each goes through.
TEST_F(StoredAcrossAccounts, EachSaveNamesTheRowUntilTheRepairThenGoesThrough)
{
    tenancyNamingOthersClient();
    const QString refused = QStringLiteral("客户属于其他帐套，不能保存！") + kHint;

    const QString mayBill = QStringLiteral("select kh_id,ls from cb where thismonth='202405' and fw_id=%1").arg(rows(mine()).house101);
    const QList<QStringList> before = server.rows(mayBill);   // the fixture's unpaid bill of May
    QString said = refusalOf([&] { settle(); });
    EXPECT_TRUE(said.contains(QStringLiteral("房号A#101")) && said.endsWith(refused)) << said.toStdString();
    DM->cdsCb->Cancel();
    EXPECT_EQ(server.rows(mayBill), before);
    ExecSql(QStringLiteral("delete from cb where thismonth='202405' and fw_id=%1").arg(rows(mine()).house101));
    said = refusalOf([&] { meterEntry(); });
    EXPECT_TRUE(said.contains(QStringLiteral("房号A#101")) && said.endsWith(refused)) << said.toStdString();
    DM->cdsCb->Cancel();
    EXPECT_EQ(server.rows(mayBill), QList<QStringList>());
    QStringList leftOut;
    EXPECT_EQ(batchList(&leftOut), QStringList());
    EXPECT_EQ(leftOut, QStringList{QStringLiteral("房号A#101：租户张三的客户资料属于其他帐套，未列入本次结算。") + kHint});

    ASSERT_EQ(repair().applied, 1);
    leftOut.clear();
    EXPECT_EQ(batchList(&leftOut), QStringList{mine() + QStringLiteral(":A#101")});
    EXPECT_TRUE(leftOut.isEmpty());
    EXPECT_EQ(meterEntry(), ReadingSaveResult::Saved);
    const QList<QStringList> own{{QString::number(rows(mine()).client101), QStringLiteral("105")}};
    EXPECT_EQ(server.rows(mayBill), own);
    ExecSql(QStringLiteral("delete from cb where thismonth='202405' and fw_id=%1").arg(rows(mine()).house101));
    EXPECT_EQ(settle(), MonthlySettlement::Outcome::Saved);
    EXPECT_EQ(server.rows(mayBill), own);
}

// At the head office the list is every account's: the house of the row
// stored across is left out and named with its account, the other
// account's house is listed.
TEST_F(StoredAcrossAccounts, TheHeadOfficesBatchListLeavesTheHouseOutAndListsEveryOther)
{
    tenancyNamingOthersClient();
    ExecSql(QStringLiteral("delete from cb where thismonth='202405'"));   // no bill of the month yet in either account
    headOffice();
    QStringList leftOut;
    EXPECT_EQ(batchList(&leftOut), QStringList{other() + QStringLiteral(":A#101")});
    const QString line = QStringLiteral("帐套") + mine() + QStringLiteral(" 房号A#101：租户张三的客户资料属于其他帐套，未列入本次结算。") + kHint;
    EXPECT_EQ(leftOut, QStringList{line});

    // 查询结算数据 in the window: the closing box and the memo name the house.
    TfrmOperation2 f;
    f.show();
    f.RzSpinEdit1->setValue(2024);
    f.RzSpinEdit2->setValue(5);
    f.CheckBox1->setChecked(true);
    dialogs.clear();
    f.btnRefresh->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("查询完毕！\n") + line});
    EXPECT_EQ(f.Memo1->toPlainText(), line);
    EXPECT_EQ(f.cdsStat->RecordCount(), 1);
}

// 开始分析 at the head office: a paid bill whose house is another account's
// leaves that house out of its account's scores, named; every other house
// is scored, and the next analysis runs too.
TEST_F(StoredAcrossAccounts, TheAnalysisLeavesABillOfAnotherAccountsHouseOutAndNamesIt)
{
    storedBeforeTheRule(QStringLiteral("update cb set fw_id=%1 where id=%2").arg(rows(other()).house101).arg(rows(mine()).paidBill));
    headOffice();
    const QString named = QStringLiteral("分析完毕！以下房屋未计入：\n帐套") + mine()
                          + QStringLiteral(" 单号Sfd0000001（房号A#101）：房号属于其他帐套，该房屋未计入诚信指数。") + kHint;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TfrmCxzs f;
        dialogs.clear();
        f.BitBtn1->click();
        EXPECT_EQ(dialogs.texts(), QStringList{named});
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,fw_id,fw_code from cx_zs order by id")),
                  (QList<QStringList>{{other(), QString::number(rows(other()).house101), QStringLiteral("A#101")}}));
    }
}

// 编辑 of an income naming another account's bank: the bank is to be chosen
// again (nothing chosen, nothing greyed in), and 保存 without choosing asks
// for it; the account's own bank chosen is saved.
TEST_F(StoredAcrossAccounts, EditingAnIncomeNamingAnotherAccountsBankChoosesItAgain)
{
    sameListsOtherNumbers();
    const Lists& a = lists(mine());
    const Lists& b = lists(other());
    storedBeforeTheRule(QStringLiteral("update baseinfo set cw_id=%1 where id=%2").arg(b.bank).arg(a.income));
    headOffice();
    FunctionCode = 17;
    PrevFunctionCode = 3;
    FunctionTitle = QStringLiteral("基础资料");
    LoadSessionLookups();
    TfrmBaseinfo form;
    form.FormShow();
    ClientDataSet* income = DM->cdsSbpc;
    ASSERT_TRUE(income->Locate(QStringLiteral("id"), tv::data::Value(a.income)));
    auto* bank = tvtest::child<tv::widgets::DBLookupComboBox>(&form, QStringLiteral("cbo_srbank"));

    form.btnEdit->click();
    ASSERT_TRUE(form.Editing());
    EXPECT_TRUE(income->FieldByName(QStringLiteral("cw_id")).IsNull());
    EXPECT_EQ(bank->currentIndex(), -1);
    EXPECT_EQ(bank->placeholderText(), QString());
    dialogs.clear();
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    EXPECT_TRUE(form.Editing());
    EXPECT_EQ(server.value(QStringLiteral("select cw_id from baseinfo where id=%1").arg(a.income)), QString::number(b.bank));

    const int i = bank->findData(QString::number(a.bank));
    ASSERT_GE(i, 0);
    bank->setCurrentIndex(i);
    dialogs.clear();
    form.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.value(QStringLiteral("select cw_id from baseinfo where id=%1").arg(a.income)), QString::number(a.bank));
}

} // namespace
