// The head office works in each row's own account: what a head-office desk
// does to one account's row leaves the other account's rows, which share the
// room codes and numbers, byte for byte as they were, and what it writes
// carries the row's account.
#include "tenancy/billing/FeeSlips.h"
#include "tenancy/billing/PaidBills.h"
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/checkin/CheckIn.h"
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/meters/uFw_db.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/shared/ReadingCorrection.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <gtest/gtest.h>

namespace {

class HeadOffice : public TwoAccounts {};

// The fixture itself: both accounts hold the same codes and numbers, and a
// snapshot sees a change of the account's rows and nothing of the other's.
TEST_F(HeadOffice, TwoAccountsShareCodesAndSnapshotsSeeEachAccountsOwnRows)
{
    for (const char* sql : {"select count(*) from baseinfo where flag=4 and code='A#101'",
                            "select count(*) from cb where dj_h='Sfd0000001'", "select count(*) from tf where dj_h='Tfd0000001'",
                            "select count(*) from bfy where dj_h='Bfd0000001'",
                            "select count(*) from bfy_yz where dj_h='BfY0000001'",
                            "select count(*) from client_into where hth=7001 and istrue=1"})
        EXPECT_EQ(server.value(QString::fromUtf8(sql)), "2") << sql;
    const Snapshot before = snapshot(other());
    ASSERT_FALSE(before.isEmpty());
    server.sql(QStringLiteral("update cb set ysje=1 where id=%1").arg(rows(mine()).unpaidBill));
    EXPECT_TRUE(unchanged(other(), before));
    server.sql(QStringLiteral("update cb set ysje=1 where id=%1").arg(rows(other()).unpaidBill));
    EXPECT_FALSE(unchanged(other(), before));
    headOffice();
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_TRUE(ZtAndClause.isEmpty());
}

// The head office's building view shows each house with its own tenancy:
// the other account's A#101, no longer let, is white, not coloured by this
// account's tenant of the same room code.
TEST_F(HeadOffice, TheBuildingViewShowsEachHousesOwnTenancy)
{
    ExecSql(QStringLiteral("update client_into set istrue=0 where id=%1").arg(rows(other()).tenancy101));
    headOffice();
    tv::data::ClientDataSet houses, tenancy;
    // Each account's building A, as the tree's node under each account reads it.
    QList<FwDbRoom> rooms;
    for (const QString& account : {mine(), other()})
        rooms += LoadBuildingRooms(QStringLiteral("A"), &houses, &tenancy, account);
    ASSERT_EQ(rooms.size(), 4);
    for (const FwDbRoom& r : rooms) {
        if (r.houseId == rows(other()).house101)
            EXPECT_EQ(r.color, QColor(Qt::white));
        if (r.houseId == rows(mine()).house101)
            EXPECT_NE(r.color, QColor(Qt::white));
    }
}

// --- the head office's writing actions ---------------------------------------------------
//
// Each action runs as the head office on one account's rows ("A#101" or
// "A#102", which the other account has too), once for each account. The
// other account's rows stay byte for byte as they were; what is written
// carries the row's own account, nothing is written under 总公司.

enum class Action {
    Settlement,
    CheckIn,
    Payment,
    BatchSettlement,
    MeterEntry,
    CheckOut,
    CancelCheckOut,
    CheckInCorrection,
    PaidBillCorrection,
    FeeSlip,
    ReadingCorrection,
};
struct ActionCase {
    const char* name;
    Action action;
    bool onMine;   // acts on mine()'s rows, else on other()'s
};
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name << (c.onMine ? " (mine)" : " (other)"); }

class HeadOfficeWrites : public TwoAccounts, public ::testing::WithParamInterface<ActionCase> {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("房屋信息");
        CanEditPaidBills = true;
        CanCorrectCharges = true;
    }
    QString v(const QString& sql) const { return server.value(sql); }
    QString v(const char* sql, qint64 id) const { return server.value(QString::fromUtf8(sql).arg(id)); }

    // The rows of the bill the house got for the month (none, one or more).
    QList<QStringList> billsOf(qint64 house, const char* month) const
    {
        return server.rows(QStringLiteral("select ztname,fw_code,upls,ls,upydl,df,isover from cb where fw_id=%1 and thismonth='%2' "
                                          "order by id")
                               .arg(house)
                               .arg(QLatin1String(month)));
    }

    void act(Action a, const Rows& r);
};

void HeadOfficeWrites::act(Action a, const Rows& r)
{
    switch (a) {
    case Action::Settlement: {
        MonthlySettlement road;
        road.askReadings = [&] {
            DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(r.water + 5);
            DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(r.power + 30);
            return true;
        };
        road.openPayment = [](const QString&) {};
        SettlementHouse house{QString::number(r.house101), QStringLiteral("A#101"), QStringLiteral("N101"), QStringLiteral("A"),
                              true, tvtest::d("2024-05-15"), QStringLiteral("月交租")};
        house.ztname = r.account;   // as the house list's row carries it
        ASSERT_EQ(road.Run(house), MonthlySettlement::Outcome::Saved);
        // The account's unpaid bill of the month is replaced by the new one.
        EXPECT_EQ(v("select count(*) from cb where id=%1", r.unpaidBill), "0");
        EXPECT_EQ(billsOf(r.house101, "202405"),
                  (QList<QStringList>{{r.account, "A#101", QString::number(r.water), QString::number(r.water + 5),
                                       QString::number(r.power), QString::number(r.power + 30), "0"}}));
        break;
    }
    case Action::CheckIn: {
        // The vacant A#102 let again to its last tenant.
        PickedHouseId = QString::number(r.house102);
        PickedCode = QStringLiteral("A#102");
        PickedDxze = QStringLiteral("N102");
        PickedInfo = QStringLiteral("A");
        tv::data::ClientDataSet* cds = DM->cdsClient_into;
        OpenCheckInDataSet(cds);
        StartCheckInRow(cds);
        FillCheckInFromHouse(cds);
        PickedId = QString::number(r.client102);
        PickedName = QStringLiteral("王五");
        PickedPhone = QStringLiteral("13900000002");
        PickedIdNo.clear();
        ASSERT_TRUE(TakePickedClient(cds));
        cds->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
        SaveCheckIn(cds);
        // Numbered among the account's own check-ins.
        EXPECT_EQ(server.rows(QStringLiteral("select dj_h,ztname from client_into where fw_id=%1 and istrue=1").arg(r.house102)),
                  (QList<QStringList>{{"Rzd0000002", r.account}}));
        EXPECT_EQ(v("select expand10 from baseinfo where id=%1", r.house102), "1");
        EXPECT_EQ(v("select expand8 from baseinfo where id=%1", r.client102), QString::number(r.house102));
        break;
    }
    case Action::Payment: {
        OpenSql(UnpaidBillsSql(), DM->cdsCb);
        ASSERT_EQ(DM->cdsCb->RecordCount(), 2);   // the head office's list shows both accounts
        ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(r.unpaidBill)));
        StartCollecting(*DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
        CollectPayment(*DM->cdsCb);
        // Numbered among the account's own receipts.
        EXPECT_EQ(server.rows(QStringLiteral("select isover,dj_h,ztname from cb where id=%1").arg(r.unpaidBill)),
                  (QList<QStringList>{{"1", "Sfd0000002", r.account}}));
        EXPECT_EQ(v("select convert(char(10),zjyxq,120) from baseinfo where id=%1", r.house101), "2024-06-15");
        break;
    }
    case Action::BatchSettlement: {
        // Both houses are billed in one run from one list; each bill takes its
        // own house, its own row's readings and its own account.
        RebuildOptions o;
        o.month = QStringLiteral("202405");
        o.forced = true;
        o.today = QDate(2024, 5, 20);
        tv::data::ClientDataSet list;
        RebuildWorkList(list, o, {}, nullptr);
        ASSERT_EQ(list.RecordCount(), 2);
        for (list.First(); !list.Eof(); list.Next()) {
            const bool mineRow = list.FieldByName(QStringLiteral("fw_id")).AsInteger() == rows(mine()).house101;
            const Rows& h = rows(mineRow ? mine() : other());
            EXPECT_EQ(list.FieldByName(QStringLiteral("lsyl")).AsFloat(), h.water);
            list.Edit();
            list.FieldByName(QStringLiteral("ls")).setAsFloat(h.water + (mineRow ? 5 : 7));
            list.FieldByName(QStringLiteral("df")).setAsFloat(h.power + (mineRow ? 30 : 70));
            list.Post();
        }
        BatchRun run;
        const BatchRunResult result = run.Run(list);
        EXPECT_EQ(result.done, 2) << result.messages.join(QLatin1Char('\n')).toStdString();
        for (const QString& account : {mine(), other()}) {
            const Rows& h = rows(account);
            const bool m = account == mine();
            EXPECT_EQ(billsOf(h.house101, "202405"),
                      (QList<QStringList>{{account, "A#101", QString::number(h.water), QString::number(h.water + (m ? 5 : 7)),
                                           QString::number(h.power), QString::number(h.power + (m ? 30 : 70)), "0"}}))
                << account.toStdString();
        }
        return;   // both accounts were billed on purpose
    }
    case Action::MeterEntry: {
        OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
        AppendReading(DM->cdsCb);
        PickedHouseId = QString::number(r.house101);
        PickedCode = QStringLiteral("A#101");
        PickedDxze = QStringLiteral("N101");
        PickedInfo = QStringLiteral("A");
        PickedMeterNo = QStringLiteral("M101");
        PickedPaidUntil = QDateTime(QDate(2024, 5, 15), QTime());
        TakePickedHouse(DM->cdsCb);
        RefreshReadingPeriod(DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(r.water + 5);
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(r.power + 30);
        ASSERT_EQ(SaveMeterReading(DM->cdsCb, {}), ReadingSaveResult::Saved);
        EXPECT_EQ(billsOf(r.house101, "202405"),
                  (QList<QStringList>{{r.account, "A#101", QString::number(r.water), QString::number(r.water + 5),
                                       QString::number(r.power), QString::number(r.power + 30), "0"}}));
        break;
    }
    case Action::CheckOut: {
        PickedHouseId = QString::number(r.house101);
        PickedCode = QStringLiteral("A#101");
        PickedInfo = QStringLiteral("A");
        const CheckoutReadingStart s = LoadCheckoutReadings(PickedHouseId);
        EXPECT_EQ(s.prevWater, QString::number(r.water));
        QString error;
        ASSERT_TRUE(ConfirmCheckoutReadings(PickedHouseId, s.prevWater, s.prevPower, QString::number(r.water + 5),
                                            QString::number(r.power + 30), error));
        OpenCheckOutDataSet(DM->cdsTf);
        StartCheckOutRow(DM->cdsTf);
        const CheckoutTenant t = FillCheckOutFromTenancy(DM->cdsTf);
        DM->cdsTf->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
        SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId));
        // Numbered among the account's own check-outs.
        EXPECT_EQ(server.rows(QStringLiteral("select dj_h,ztname,hth from tf where fw_id=%1").arg(r.house101)),
                  (QList<QStringList>{{"Tfd0000002", r.account, "7001"}}));
        EXPECT_EQ(v("select istrue from client_into where id=%1", r.tenancy101), "0");
        EXPECT_EQ(v("select expand10 from baseinfo where id=%1", r.house101), "0");
        break;
    }
    case Action::CancelCheckOut: {
        OpenSql(QStringLiteral("select * from tf where id=%1").arg(r.checkOut), DM->cdsTf);
        ASSERT_EQ(CancelCheckOutRefusal(DM->cdsTf), QString());
        CancelCheckOut(DM->cdsTf);
        EXPECT_EQ(v("select count(*) from tf where id=%1", r.checkOut), "0");
        EXPECT_EQ(v("select istrue from client_into where id=%1", r.tenancy102), "1");
        EXPECT_EQ(v("select istrue from cb where id=%1", r.oldBill), "1");
        EXPECT_EQ(server.rows(QStringLiteral("select expand10,convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(r.house102)),
                  (QList<QStringList>{{"1", "2024-04-15"}}));
        break;
    }
    case Action::CheckInCorrection: {
        OpenSql(CorrectionAllSql(), DM->cdsClient_into);
        ASSERT_TRUE(DM->cdsClient_into->Locate(QStringLiteral("id"), tv::data::Value(r.tenancy101)));
        DM->cdsClient_into->Edit();
        DM->cdsClient_into->FieldByName(QStringLiteral("yj1")).setAsFloat(300);
        ApplyCorrectionAmountRule(DM->cdsClient_into, QStringLiteral("300"));
        SaveCorrection(DM->cdsClient_into, true);
        EXPECT_EQ(v("select yj1 from baseinfo where id=%1", r.house101), "300");
        EXPECT_EQ(v("select ztname from client_into where id=%1", r.tenancy101), r.account);
        EXPECT_EQ(v("select expand8 from baseinfo where id=%1", r.client101), QString::number(r.house101));
        break;
    }
    case Action::PaidBillCorrection: {
        OpenSql(PaidBillsAllSql(QStringLiteral("A#101")), DM->cdsCb);
        ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(r.paidBill)));
        ASSERT_EQ(PaymentUndoRefusal(*DM->cdsCb, QStringLiteral("取消收费")), QString());
        CancelPaidBill(*DM->cdsCb);
        EXPECT_EQ(v("select isover from cb where id=%1", r.paidBill), "0");
        break;
    }
    case Action::FeeSlip: {
        tv::data::ClientDataSet& slip = *DM->cdsBfy;
        StartNewFeeSlip(slip, QString::number(r.house101), QStringLiteral("A#101"), QStringLiteral("A"));
        slip.FieldByName(QStringLiteral("dsf")).setAsFloat(20);
        slip.FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
        RecomputeFeeSlipTotal(slip);
        ASSERT_EQ(FeeSlipSaveRefusal(slip), QString());
        SaveFeeSlip(slip);
        // The slip of the account's tenant, numbered among the account's slips.
        EXPECT_EQ(server.rows(QStringLiteral("select dj_h,ztname,khname,hth,hj from bfy where fw_id=%1 and id<>%2")
                                  .arg(r.house101)
                                  .arg(r.feeSlip)),
                  (QList<QStringList>{{"Bfd0000002", r.account, "张三", "7001", "20"}}));
        break;
    }
    case Action::ReadingCorrection: {
        OpenSql(QStringLiteral("select * from cb where id=%1").arg(r.unpaidBill), DM->cdsCb);
        DM->cdsCb->Edit();
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(r.water + 9);
        QString refusal;
        ASSERT_TRUE(RepriceCorrectedBill(DM->cdsCb, CorrectedBillValue::WaterReading, refusal)) << refusal.toStdString();
        SaveCorrectedReadings(DM->cdsCb);
        EXPECT_EQ(server.rows(QStringLiteral("select ls,ztname from cb where id=%1").arg(r.unpaidBill)),
                  (QList<QStringList>{{QString::number(r.water + 9), r.account}}));
        break;
    }
    }
}

TEST_P(HeadOfficeWrites, KeepsToTheRowsOwnAccount)
{
    const ActionCase& c = GetParam();
    const QString account = c.onMine ? mine() : other();
    const QString rest = c.onMine ? other() : mine();
    const Rows& r = rows(account);
    // What the action needs of the account's own rows first: no bill of the
    // month yet for a new one, nothing unpaid for a check-out.
    if (c.action == Action::BatchSettlement)
        ExecSql(QStringLiteral("delete from cb where thismonth='202405'"));
    if (c.action == Action::MeterEntry || c.action == Action::CheckOut)
        ExecSql(QStringLiteral("delete from cb where id=%1").arg(r.unpaidBill));
    const Snapshot before = snapshot(rest);

    headOffice();
    act(c.action, r);
    ownAccount();

    if (c.action != Action::BatchSettlement)
        EXPECT_TRUE(unchanged(rest, before));
    // Nothing is written under the head office's name; the log rows name the
    // row's account. The batch run's own log row is the desk's, as its work rows are.
    for (const char* table : {"baseinfo", "client_into", "cb", "tf", "bfy", "bfy_yz", "log1"})
        if (c.action != Action::BatchSettlement || QLatin1String(table) != QLatin1String("log1"))
            EXPECT_EQ(server.value(QStringLiteral("select count(*) from %1 where ztname=%2")
                                       .arg(QLatin1String(table), quoted(HeadOfficeName))),
                      QStringLiteral("0"))
                << table;
    if (c.action != Action::BatchSettlement && c.action != Action::ReadingCorrection && c.action != Action::FeeSlip)
        EXPECT_EQ(server.rows(QStringLiteral("select distinct ztname from log1")), (QList<QStringList>{{account}}));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, HeadOfficeWrites,
    ::testing::Values(ActionCase{"Settlement", Action::Settlement, true}, ActionCase{"Settlement", Action::Settlement, false},
                      ActionCase{"CheckIn", Action::CheckIn, true}, ActionCase{"CheckIn", Action::CheckIn, false},
                      ActionCase{"Payment", Action::Payment, true}, ActionCase{"Payment", Action::Payment, false},
                      ActionCase{"BatchSettlement", Action::BatchSettlement, true},
                      ActionCase{"MeterEntry", Action::MeterEntry, true}, ActionCase{"MeterEntry", Action::MeterEntry, false},
                      ActionCase{"CheckOut", Action::CheckOut, true}, ActionCase{"CheckOut", Action::CheckOut, false},
                      ActionCase{"CancelCheckOut", Action::CancelCheckOut, true},
                      ActionCase{"CancelCheckOut", Action::CancelCheckOut, false},
                      ActionCase{"CheckInCorrection", Action::CheckInCorrection, true},
                      ActionCase{"CheckInCorrection", Action::CheckInCorrection, false},
                      ActionCase{"PaidBillCorrection", Action::PaidBillCorrection, true},
                      ActionCase{"PaidBillCorrection", Action::PaidBillCorrection, false},
                      ActionCase{"FeeSlip", Action::FeeSlip, true}, ActionCase{"FeeSlip", Action::FeeSlip, false},
                      ActionCase{"ReadingCorrection", Action::ReadingCorrection, true},
                      ActionCase{"ReadingCorrection", Action::ReadingCorrection, false}),
    [](const ::testing::TestParamInfo<ActionCase>& i) {
        return std::string(i.param.name) + (i.param.onMine ? "_Mine" : "_Other");
    });

} // namespace
