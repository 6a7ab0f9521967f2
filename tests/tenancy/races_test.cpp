// Two operators of one account at two desks on one stand-in: the tenancy saves
// that race. Each race runs both ways round and asserts the rows on the server.
#include "tenancy/billing/FeeSlips.h"
#include "tenancy/billing/PaidBills.h"
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/checkin/CheckIn.h"
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/houses/uFwsx.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/shared/HouseList.h"

#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "core/ctr_baseinfo.h"
#include "platform/system/Clock.h"
#include "platform/widgets/GridView.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoOperators.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using tv::data::ClientDataSet;

namespace {

// Declared ahead so that Race can hold a pointer to a function taking Races& before the fixture
// itself is defined.
class Races;

// One race: `run` plays it with desk A in the first role (swapped: desk B)
// and asserts the outcome.
struct Race {
    // Label of the race, used as the SCOPED_TRACE text in BothWaysRound so a failure names the
    // race that broke.
    const char* name;
    // Plays the race. BothWaysRound calls it once with swapped false and once with true. Inside,
    // at(false, …) runs at desk A and at(true, …) at desk B, so passing swapped where the first
    // role is meant makes the two desks trade roles.
    void (*run)(Races& t, bool swapped);
};

// The parameter tuple is (index into kRaces, swapped). The using declarations make the inherited
// helpers public, because the race bodies are free lambdas that only receive a Races& and could
// not reach protected members otherwise.
class Races : public TwoOperators, public ::testing::WithParamInterface<std::tuple<int, bool>> {
public:
    using TwoOperators::at;
    using TwoOperators::operatorA;
    using TwoOperators::operatorB;
    using TwoOperators::whenPosted;
    using TwoOperators::dialogs;

    // Sets up the shared server connection and both desks first; every statement below depends on
    // them.
    void SetUp() override
    {
        TwoOperators::SetUp();
        // A fatal failure in the base SetUp leaves no usable desks, so nothing is inserted and the
        // test body reports the failure instead.
        if (HasFatalFailure())
            return;
        // Pins the clock so dates the code derives are the same on every run. The let-go race
        // asserts js_date equals this day.
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        // These session values belong to whichever desk is current during SetUp. The asB block
        // below copies three of them to desk B; DefaultSettleDay is set only here.
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("房屋信息");
        DefaultSettleDay = QStringLiteral("10");
        // The server's phone in SQL quotes, e.g. 'x' for phone x. Every helper below passes it as
        // ztname, so all rows land in the one account both operators share.
        acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
        // Base rows of the account. Id 701, flag 305, is the value that openCheckIn and
        // openCheckOut write into sflx_type.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(401,16,'A区','A',%1)").arg(acct));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行',%1)").arg(acct));
        // Desk B starts from the same session values.
        asB([] {
            WaterItemName = QStringLiteral("水费");
            PowerItemName = QStringLiteral("电费");
            FunctionTitle = QStringLiteral("房屋信息");
        });
    }
    // Clears the fixed clock before the base TearDown, so no later test inherits it.
    void TearDown() override
    {
        tv::system::Clock::clearFixed();
        TwoOperators::TearDown();
    }

    // The text of what fn threw, or "" when it went through.
    template <class F>
    QString refusal(F&& fn)
    {
        // Runs fn and turns a thrown std::exception into its what() text decoded as UTF-8.
        // Exceptions of other types are not caught and fail the test. Races compare the result
        // with QString() to assert a save went through, or with a message to assert the expected
        // refusal.
        try {
            fn();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // These three wrappers act on the fixture's server object, not on either desk's data module.
    // Assertions on rows therefore read the same whichever desk is current.
    void sql(const QString& text) { server.sql(text); }
    QString value(const QString& text) { return server.value(text); }
    QList<QStringList> rows(const QString& text) { return server.rows(text); }

    // A vacant house (rent 1000) and a client of the account.
    void vacantHouse(int id, const QString& code)
    {
        // QString::arg fills the lowest-numbered placeholder everywhere it appears. So .arg(id)
        // sets id, the N-prefixed dxze and bm_id at once, then .arg(code, acct) fills %2 and %3.
        // vacantHouse(501, "A#101") gives dxze 'N501', bm_id 501, expand10 0 and myzj 1000.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,dxze,expand7,expand30,expand10,myzj,expand13,expand14,field1,"
                           "yj1,yj2,yj3,yj4,bm_id,ztname) values(%1,4,'%2','N%1','A','A',0,1000,0,0,0,0,0,0,0,%1,%3)")
                .arg(id)
                .arg(code, acct));
    }
    void client(int id, const QString& name)
    {
        // A client of flag 2 with expand8 0. The check-in races assert expand8 afterwards: a
        // client that won the house holds the house id, a refused one keeps 0.
        sql(QStringLiteral("insert into baseinfo(id,flag,name,expand4,expand2,expand8,ztname) values(%1,2,'%2','139','',0,%3)")
                .arg(id)
                .arg(name, acct));
    }
    // A let house with its tenant and current tenancy (monthly, day 15, readings 100 / 1000).
    void rentedHouse(int id, const QString& code, const char* paidUntil = "2024-05-15")
    {
        // The let house has expand10 1 and myzj 1000. zjyxq and zjyxq_sd both take paidUntil,
        // which the extension and payment races assert against.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand30,expand7,dxze,ztname,expand10,myzj,bl2,bl3,z2,z3,zjyxq,"
                           "zjyxq_sd,bm_id) values(%1,4,'%2','A','A','N%1',%3,1,1000,1,1,2,1,'%4','%4',%1)")
                .arg(id)
                .arg(code, acct, QLatin1String(paidUntil)));
        // The tenant's id is the house id plus 1000 and its code is that number as text. House 501
        // gives tenant 1501, which later races edit directly.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(%1,2,'%1','张三',%2)").arg(id + 1000).arg(acct));
        // The current tenancy gets id house+2000 (2501 for house 501, the id that Locate and the
        // row asserts use), istrue 1, '月交租', day 15 and readings 100 and 1000. The chain fills %1
        // (id and hth), then %2 the house, %3 the code, %4 the tenant and %5 the account.
        sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,enddate,"
                           "hth,startdate,istrue,ztname) values(%1,%2,'%3',%4,'张三','月交租',15,1,100,1000,'2024-01-15',"
                           "'2025-01-14',%1,'2024-01-15',1,%5)")
                .arg(id + 2000)
                .arg(id)
                .arg(code)
                .arg(id + 1000)
                .arg(acct));
    }
    // month is six digits. The first four become cb_year and the rest cb_month, e.g. "202405"
    // gives '2024' and '05'. The bill is unpaid (isover 0) with ysje 1000 and is tied to the house
    // through fw_id and bm_id.
    void unpaidBill(int id, int house, const QString& code, const char* month)
    {
        // The same house id fills both fw_id and bm_id, as vacantHouse and rentedHouse set bm_id
        // to the house id.
        sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,cb_year,cb_month,lxr,cb_update,zjyxq,zjyxq_sd,fwzj,zj,"
                           "ysje,ssje,isover,istrue,iscb,jfdate,bm_id,ztname) values(%1,%2,'%3','%4','%5','%6','张三',"
                           "'2024-04-16','2024-06-15','2024-06-15',1000,1000,1000,1000,0,1,1,15,%2,%7)")
                .arg(id)
                .arg(house)
                .arg(code, QLatin1String(month), QString::fromLatin1(month).left(4), QString::fromLatin1(month).mid(4), acct));
    }

    // 客户入住登记 of a house by a client in the current desk's check-in row, as the form fills it.
    void openCheckIn(int house, const QString& code, int clientId, const QString& clientName)
    {
        // The steps run in the form's order. The Picked* house values must be set before
        // FillCheckInFromHouse reads them, and the client values before TakePickedClient takes
        // them. Everything acts on the current desk's DM.
        ClientDataSet* cds = DM->cdsClient_into;
        PickedHouseId = QString::number(house);
        PickedCode = code;
        PickedDxze = QStringLiteral("N%1").arg(house);
        PickedInfo = QStringLiteral("A");
        // Opening the data set comes before StartCheckInRow. The first race shows that the
        // document number (dj_h) is already offered at this point, before any save.
        OpenCheckInDataSet(cds);
        StartCheckInRow(cds);
        FillCheckInFromHouse(cds);
        PickedId = QString::number(clientId);
        PickedName = clientName;
        PickedPhone = QStringLiteral("139");
        PickedIdNo = QString();
        // A failed ASSERT here only returns from this void helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so the race itself stops too.
        ASSERT_TRUE(TakePickedClient(cds));
        // 701 is the flag 305 base row inserted in SetUp.
        cds->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
    }
    // 退房处理 of a let house as the form prepares it (finals 110 and 1010); 确定 is SaveCheckOut.
    CheckoutTenant openCheckOut(int house, const QString& code)
    {
        // Picks the let house as the check-out form would, then loads its previous readings.
        PickedHouseId = QString::number(house);
        PickedCode = code;
        PickedInfo = QStringLiteral("A");
        const CheckoutReadingStart s = LoadCheckoutReadings(PickedHouseId);
        // Confirms finals 110 and 1010 against the loaded previous readings. This is EXPECT, not
        // ASSERT, because the helper must still return a tenant.
        QString error;
        EXPECT_TRUE(ConfirmCheckoutReadings(PickedHouseId, s.prevWater, s.prevPower, QStringLiteral("110"),
                                            QStringLiteral("1010"), error))
            << error.toStdString();
        // The row is started only after the readings are confirmed, and FillCheckOutFromTenancy
        // returns the tenant that saveCheckOut needs later.
        OpenCheckOutDataSet(DM->cdsTf);
        StartCheckOutRow(DM->cdsTf);
        const CheckoutTenant tenant = FillCheckOutFromTenancy(DM->cdsTf);
        DM->cdsTf->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
        return tenant;
    }
    QString saveCheckOut(const CheckoutTenant& tenant, int house)
    {
        // CheckOutScore is computed at save time, so a race that changes the house meanwhile is
        // seen by the save. Any thrown refusal comes back as text through refusal().
        return refusal([&] { SaveCheckOut(DM->cdsTf, tenant, CheckOutScore(QString::number(house))); });
    }

    // 每月抄表: 新增, the house picked, readings typed; 保存 is SaveMeterReading.
    void openReading(int house, const QString& code, double water, double power)
    {
        // Lists the unpaid readings into cdsCb, appends a row, then sets the Picked* values the
        // house picker would set before TakePickedHouse copies them in.
        OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
        AppendReading(DM->cdsCb);
        PickedHouseId = QString::number(house);
        PickedCode = code;
        PickedDxze = QStringLiteral("N%1").arg(house);
        PickedInfo = QStringLiteral("A");
        // Cleared so that a value from an earlier pick in the same desk cannot leak into this row.
        PickedExpand6 = QString();
        PickedMeterNo = QString();
        // Matches the paid-until that rentedHouse writes by default.
        PickedPaidUntil = QDateTime(QDate(2024, 5, 15), QTime());
        TakePickedHouse(DM->cdsCb);
        // The period is refreshed after the house is taken and before the readings are typed, as
        // in the form.
        RefreshReadingPeriod(DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(water);
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(power);
    }
    void saveReading()
    {
        // SaveMeterReading reports a refusal through a dialog and a result value, not an
        // exception. Rethrowing the last dialog text lets refusal() treat it like the other forms,
        // e.g. the kOneReadingAMonth text.
        if (SaveMeterReading(DM->cdsCb, {}) != ReadingSaveResult::Saved)
            throw std::runtime_error(dialogsLast().toStdString());
    }
    // Empty text when no dialog was shown, so a race can compare it directly.
    QString dialogsLast() { return dialogs.texts().isEmpty() ? QString() : dialogs.last().text; }
    // 收费 of an unpaid bill: the bill loaded and collected at the current desk.
    void openPayment(qint64 billId)
    {
        // Loads the unpaid bills into cdsCb and moves to the bill by id. Two desks opening the
        // same id each hold their own copy of that row.
        OpenSql(UnpaidBillsSql(), DM->cdsCb);
        ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(billId)));
        StartCollecting(*DM->cdsCb);
        // sflx_type 1 is written after StartCollecting, which prepares the row for collection.
        DM->cdsCb->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
    }
    // The house list's settlement of a house, its row as the list showed it.
    // `window`: the bills the list window's settlements saved.
    MonthlySettlement::Outcome settle(int house, const QString& code, const std::function<void()>& whileAsked = {},
                                      const QString& listedPeriod = QStringLiteral("月交租"), double water = 110,
                                      QSet<qint64>* window = nullptr)
    {
        // Runs one monthly settlement with every dialog replaced by a callback. askReadings calls
        // whileAsked first, which is where the races put the other desk's competing save. It then
        // types the readings water and 1010 and accepts. openPayment and showWait do nothing.
        MonthlySettlement r;
        // The caller's window set goes into madeHere. Passing the same set to two settle calls at
        // one desk lets the second replace the first bill without a question; a different set
        // makes it ask.
        r.madeHere = window;
        r.askReadings = [&] {
            if (whileAsked)
                whileAsked();
            DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(water);
            DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1010);
            return true;
        };
        r.openPayment = [](const QString&) {};
        r.showWait = [](bool) {};
        // The row as the house list would pass it: id, code, N-prefixed dxze, 'A', a true flag,
        // the listed paid-until date and listedPeriod. The period race relies on this listed copy
        // being older than the tenancy row.
        return r.Run({QString::number(house), code, QStringLiteral("N%1").arg(house), QStringLiteral("A"), true,
                      QDate(2024, 5, 15), listedPeriod});
    }

    // 客户入住纠正: the current tenancy edited, another client picked (选).
    void pickInCorrection(int tenancy, int clientId, const QString& name)
    {
        // Puts the tenancy in edit mode before the client is picked, the same order the correction
        // form uses.
        OpenSql(CorrectionAllSql(), DM->cdsClient_into);
        ASSERT_TRUE(DM->cdsClient_into->Locate(QStringLiteral("id"), tv::data::Value(qint64(tenancy))));
        DM->cdsClient_into->Edit();
        PickedId = QString::number(clientId);
        PickedName = name;
        PickedPhone = QStringLiteral("139");
        PickedIdNo = QString();
        // An ASSERT failure inside this void helper must be caught by the caller's
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(TakePickedClient(DM->cdsClient_into));
    }

    // Quoted account literal set in SetUp and shared by every insert helper.
    QString acct;
};

// Refusal text expected when a second check-in of A#101 is saved after the first.
const QString kHouseLet = QStringLiteral("A#101房号已出租，请核对！");
// Refusal text expected for a second meter entry of one house in one month.
const QString kOneReadingAMonth =
    QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！");

// Each entry is one race. The instantiation below runs every entry with swapped false and true, so
// every race is played twice.
const Race kRaces[] = {
    {"two check-ins opened together get distinct numbers, both saved",
     [](Races& t, bool swapped) {
         // Two different vacant houses and clients, so both check-ins are valid on their own.
         t.vacantHouse(501, QStringLiteral("A#101"));
         t.vacantHouse(502, QStringLiteral("A#102"));
         t.client(601, QStringLiteral("张三"));
         t.client(602, QStringLiteral("李四"));
         // Both open before either saves: both are offered Rzd0000001.
         ASSERT_NO_FATAL_FAILURE(t.at(swapped, [&] { t.openCheckIn(501, QStringLiteral("A#101"), 601, QStringLiteral("张三")); }));
         ASSERT_NO_FATAL_FAILURE(t.at(!swapped, [&] { t.openCheckIn(502, QStringLiteral("A#102"), 602, QStringLiteral("李四")); }));
         // Both desks opened before either saved, so both were offered the same number.
         EXPECT_EQ(t.at(swapped, [] { return DM->cdsClient_into->FieldByName(QStringLiteral("dj_h")).AsString(); }),
                   t.at(!swapped, [] { return DM->cdsClient_into->FieldByName(QStringLiteral("dj_h")).AsString(); }));
         // The first save keeps the offered number. The second is saved under the next one,
         // Rzd0000002, and both saves succeed. Row 501's operator is therefore the desk that
         // played the first role.
         EXPECT_EQ(t.at(swapped, [&] { return t.refusal([] { SaveCheckIn(DM->cdsClient_into); }); }), QString());
         EXPECT_EQ(t.at(!swapped, [&] { return t.refusal([] { SaveCheckIn(DM->cdsClient_into); }); }), QString());
         EXPECT_EQ(t.rows(QStringLiteral("select fw_id,dj_h,oprname from client_into order by fw_id")),
                   (QList<QStringList>{{"501", "Rzd0000001", swapped ? Races::operatorB() : Races::operatorA()},
                                       {"502", "Rzd0000002", swapped ? Races::operatorA() : Races::operatorB()}}));
         // The second desk's row shows the number it was saved under.
         EXPECT_EQ(t.at(!swapped, [] { return DM->cdsClient_into->FieldByName(QStringLiteral("dj_h")).AsString(); }),
                   QStringLiteral("Rzd0000002"));
         // Both houses end up with expand10 1, so neither save was lost.
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from baseinfo where flag=4 and expand10=1")), QStringLiteral("2"));
     }},
    {"two check-ins of one house: one wins, nothing of the other is written",
     [](Races& t, bool swapped) {
         t.vacantHouse(501, QStringLiteral("A#101"));
         t.client(601, QStringLiteral("张三"));
         t.client(602, QStringLiteral("李四"));
         // Both desks check in the same house with different clients. Only the first save may
         // succeed.
         ASSERT_NO_FATAL_FAILURE(t.at(swapped, [&] { t.openCheckIn(501, QStringLiteral("A#101"), 601, QStringLiteral("张三")); }));
         ASSERT_NO_FATAL_FAILURE(t.at(!swapped, [&] { t.openCheckIn(501, QStringLiteral("A#101"), 602, QStringLiteral("李四")); }));
         EXPECT_EQ(t.at(swapped, [&] { return t.refusal([] { SaveCheckIn(DM->cdsClient_into); }); }), QString());
         // The later save is refused with kHouseLet. The asserts after it show that it wrote
         // neither a tenancy, nor client 602's expand8, nor a log1 row.
         EXPECT_EQ(t.at(!swapped, [&] { return t.refusal([] { SaveCheckIn(DM->cdsClient_into); }); }), kHouseLet);
         EXPECT_EQ(t.rows(QStringLiteral("select fw_id,kh_id from client_into")), (QList<QStringList>{{"501", "601"}}));
         EXPECT_EQ(t.rows(QStringLiteral("select id,expand8 from baseinfo where flag=2 order by id")),
                   (QList<QStringList>{{"601", "501"}, {"602", "0"}}));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
     }},
    {"a check-in whose client another desk deleted meanwhile is refused",
     [](Races& t, bool swapped) {
         t.vacantHouse(501, QStringLiteral("A#101"));
         t.client(601, QStringLiteral("张三"));
         ASSERT_NO_FATAL_FAILURE(t.at(swapped, [&] { t.openCheckIn(501, QStringLiteral("A#101"), 601, QStringLiteral("张三")); }));
         // whenPosted arms a callback run when cdsClient_into posts, so the other desk deletes the
         // client in the middle of this desk's save rather than before it.
         t.at(swapped, [&] {
             t.whenPosted(*DM->cdsClient_into, [&] {
                 // The delete uses the database-qualified table name because it runs as ordinary
                 // SQL at the other desk.
                 t.at(!swapped, [] { ExecSql(QStringLiteral("delete from fw_data_xzl_my..baseinfo where flag=2 and id=601")); });
             });
         });
         // kClientGone is expected. The asserts after it show that nothing was written: no
         // tenancy, expand10 still 0 and no log row.
         EXPECT_EQ(t.at(swapped, [&] { return t.refusal([] { SaveCheckIn(DM->cdsClient_into); }); }), kClientGone);
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from client_into")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
     }},
    {"a check-in deleted while another desk settles the house is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool deleter = swapped, settler = !swapped;
         // 客户入住纠正: the current tenancy listed, the check passed (no unpaid bill yet).
         const QString checked = t.at(deleter, [] {
             OpenSql(CorrectionAllSql(), DM->cdsClient_into);
             return DeleteCheckInRefusal(DM->cdsClient_into);
         });
         EXPECT_EQ(checked, QString());
         // Meanwhile the other desk makes the month's bill.
         t.at(settler, [&] { EXPECT_EQ(t.settle(501, QStringLiteral("A#101")), MonthlySettlement::Outcome::Saved); });
         // DeleteCheckIn repeats the check at delete time and finds the new bill, so the tenancy,
         // expand10 and the bill all stay and no '删除' log row is written.
         EXPECT_EQ(t.at(deleter, [&] { return t.refusal([] { DeleteCheckIn(DM->cdsClient_into); }); }),
                   QStringLiteral("该房号有结算信息，不能删除入住，请先删除结算或进行收费处理，再删除入住信息！"));
         EXPECT_EQ(t.rows(QStringLiteral("select id,istrue from client_into")), (QList<QStringList>{{"2501", "1"}}));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb where isover=0")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1 where dz='删除'")), QStringLiteral("0"));
     }},
    {"a settlement racing a payment of the same month leaves one bill",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202405");
         // The payer holds bill 801 open before any settlement starts. Which step lands first
         // depends on swapped.
         const bool settler = swapped, payer = !swapped;
         // The payment desk has the unpaid bill open before the settlement starts.
         ASSERT_NO_FATAL_FAILURE(t.at(payer, [&] { t.openPayment(801); }));
         QString paid, settled;
         // Payer first: the payment is saved while the settlement waits on askReadings. The
         // settlement's save is then refused as stale and bill 801 is the only bill of the month,
         // paid.
         if (!swapped) {
             // The payment lands while the settlement asks for the readings.
             t.at(settler, [&] {
                 settled = t.refusal([&] {
                     t.settle(501, QStringLiteral("A#101"), [&] {
                         paid = t.at(payer, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); });
                     });
                 });
             });
             EXPECT_EQ(paid, QString());
             EXPECT_EQ(settled, tv::core::StaleDataRefusal());
             EXPECT_EQ(t.rows(QStringLiteral("select id,isover from cb where thismonth='202405'")),
                       (QList<QStringList>{{"801", "1"}}));
         } else {
             // The settlement replaces the unpaid bill before the payment is sent.
             t.at(settler, [&] { EXPECT_EQ(t.settle(501, QStringLiteral("A#101")), MonthlySettlement::Outcome::Saved); });
             // Settler first: bill 801 is replaced by a new unpaid bill of the month, so the
             // payment of the old copy is refused with some non-empty text. No row of id 801 is
             // left.
             paid = t.at(payer, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); });
             EXPECT_NE(paid, QString());
             EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb where thismonth='202405' and isover=0")),
                       QStringLiteral("1"));
             EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb where thismonth='202405'")), QStringLiteral("1"));
             EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("0"));
         }
         // The house's paid-until date moved at most once.
         EXPECT_EQ(t.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")),
                   swapped ? QStringLiteral("2024-05-15") : QStringLiteral("2024-06-15"));
     }},
    {"two desks collecting the same bill: one payment, the other refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202405");
         const bool first = swapped, second = !swapped;
         // Both desks open the same unpaid bill before either collects.
         ASSERT_NO_FATAL_FAILURE(t.at(first, [&] { t.openPayment(801); }));
         ASSERT_NO_FATAL_FAILURE(t.at(second, [&] { t.openPayment(801); }));
         // The first collection succeeds and gets receipt Sfd0000001. The second is refused with
         // any non-empty text, and the asserts after it show a single payment, a single paid-until
         // move and a single log row.
         EXPECT_EQ(t.at(first, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); }), QString());
         EXPECT_NE(t.at(second, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); }), QString());
         // at(true, …) is desk B, so the first role's operator is B when swapped is true.
         const QString firstOperator = first ? Races::operatorB() : Races::operatorA();
         EXPECT_EQ(t.rows(QStringLiteral("select id,isover,dj_h,oprman_sf from cb")),
                   (QList<QStringList>{{"801", "1", "Sfd0000001", firstOperator}}));
         EXPECT_EQ(t.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")),
                   QStringLiteral("2024-06-15"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
     }},
    {"two payments taking one receipt number: the later one is saved under the next",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.rentedHouse(502, QStringLiteral("A#102"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202405");
         t.unpaidBill(802, 502, QStringLiteral("A#102"), "202405");
         const bool first = swapped, second = !swapped;
         // Two different bills, so both payments are valid. Only the receipt number is contested.
         ASSERT_NO_FATAL_FAILURE(t.at(first, [&] { t.openPayment(801); }));
         ASSERT_NO_FATAL_FAILURE(t.at(second, [&] { t.openPayment(802); }));
         // The second desk's payment lands while the first one's, numbered Sfd0000001 too, is on its way.
         QString secondPaid;
         // The first desk took Sfd0000001 when the form prepared the row. The second desk's whole
         // payment runs inside the first desk's posting and saves under that number first.
         const QString firstPaid = t.at(first, [&] {
             t.whenPosted(*DM->cdsCb, [&] {
                 secondPaid = t.at(second, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); });
             });
             return t.refusal([] { CollectPayment(*DM->cdsCb); });
         });
         EXPECT_EQ(secondPaid, QString());
         EXPECT_EQ(firstPaid, QString());
         // The later save moves on to Sfd0000002 rather than failing, and the first desk's own row
         // shows the number it was really saved under.
         EXPECT_EQ(t.rows(QStringLiteral("select id,isover,dj_h from cb order by id")),
                   (QList<QStringList>{{"801", "1", "Sfd0000002"}, {"802", "1", "Sfd0000001"}}));
         // The first desk's bill shows the number it was saved under.
         EXPECT_EQ(t.at(first, [] { return DM->cdsCb->FieldByName(QStringLiteral("dj_h")).AsString(); }),
                   QStringLiteral("Sfd0000002"));
     }},
    {"a payment that sets the rent while another desk changes it is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202405");
         // fwzj_new 1200 on the bill is what collecting this bill writes into the house's myzj
         // once the payment is accepted.
         t.sql(QStringLiteral("update cb set fwzj_new=1200 where id=801"));
         const bool payer = swapped, other = !swapped;
         ASSERT_NO_FATAL_FAILURE(t.at(payer, [&] { t.openPayment(801); }));
         const auto change = [&] {
             // The other desk changes myzj during the payment's post, so the payment's view of the
             // rent is out of date.
             t.at(other, [] { ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set myzj=1100 where id=501")); });
         };
         // The rent changes while the payment is on its way.
         const QString why = t.at(payer, [&] {
             t.whenPosted(*DM->cdsCb, change);
             return t.refusal([] { CollectPayment(*DM->cdsCb); });
         });
         // The payment is refused with this text and writes nothing: the bill stays unpaid with an
         // empty receipt and there is no log row.
         EXPECT_EQ(why, QStringLiteral("房屋租金已被他人修改，请重新收费！"));
         EXPECT_EQ(t.rows(QStringLiteral("select isover,dj_h from cb")), (QList<QStringList>{{"0", ""}}));
         EXPECT_EQ(t.value(QStringLiteral("select myzj from baseinfo where id=501")), QStringLiteral("1100"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
         // Collected again: the rent it replaces is the changed one.
         t.at(payer, [&] {
             // DropPendingChanges discards the refused edits before the bill is reopened, so the
             // second attempt starts from the server's current row.
             DropPendingChanges(*DM->cdsCb);
             t.openPayment(801);
             EXPECT_EQ(t.refusal([] { CollectPayment(*DM->cdsCb); }), QString());
         });
         // Once collected, znj holds 1100, the rent replaced at the second attempt, and myzj
         // becomes 1200.
         EXPECT_EQ(t.rows(QStringLiteral("select isover,znj from cb")), (QList<QStringList>{{"1", "1100"}}));
         EXPECT_EQ(t.value(QStringLiteral("select myzj from baseinfo where id=501")), QStringLiteral("1200"));
     }},
    {"two desks cancelling one check-out: it is undone once",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         // The check-out is saved once before the race, so both desks can list it and try to
         // cancel it.
         const CheckoutTenant tenant = t.openCheckOut(501, QStringLiteral("A#101"));
         ASSERT_EQ(t.saveCheckOut(tenant, 501), QString());
         const qint64 id = t.value(QStringLiteral("select id from tf")).toLongLong();
         // Lists the check-outs at the current desk, finds the saved one and runs the cancel
         // pre-check. Both desks pass this check before either cancels.
         const auto list = [&] {
             OpenSql(CheckOutAllSql(), DM->cdsTf);
             EXPECT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(id)));
             return CancelCheckOutRefusal(DM->cdsTf);
         };
         const bool first = swapped, second = !swapped;
         EXPECT_EQ(t.at(first, list), QString());
         EXPECT_EQ(t.at(second, list), QString());
         EXPECT_EQ(t.at(first, [&] { return t.refusal([] { CancelCheckOut(DM->cdsTf); }); }), QString());
         // The first cancel re-let the house, so the second desk's cancel is refused because
         // someone lives there. One '取消退房' log row shows it was undone once.
         EXPECT_EQ(t.at(second, [&] { return t.refusal([] { CancelCheckOut(DM->cdsTf); }); }),
                   QStringLiteral("房号：A#101--有人在住，不可以进行取消退房处理！"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
         EXPECT_EQ(t.rows(QStringLiteral("select id,istrue from client_into")), (QList<QStringList>{{"2501", "1"}}));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1 where dz='取消退房'")), QStringLiteral("1"));
     }},
    {"a check-out and the cancel of the room's previous check-out: the check-out stands, nothing comes back",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.client(601, QStringLiteral("李四"));
         // Checked out, then let again to 李四.
         const CheckoutTenant before = t.openCheckOut(501, QStringLiteral("A#101"));
         ASSERT_EQ(t.saveCheckOut(before, 501), QString());
         const qint64 previous = t.value(QStringLiteral("select id from tf")).toLongLong();
         t.openCheckIn(501, QStringLiteral("A#101"), 601, QStringLiteral("李四"));
         ASSERT_EQ(t.refusal([] { SaveCheckIn(DM->cdsClient_into); }), QString());
         const bool leaving = swapped, canceller = !swapped;
         const CheckoutTenant tenant = t.at(leaving, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         // Tries to cancel the earlier check-out at the cancelling desk. It is called twice:
         // inside the new check-out's post, and again after it.
         const auto cancel = [&] {
             return t.at(canceller, [&] {
                 OpenSql(CheckOutAllSql(), DM->cdsTf);
                 EXPECT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(previous)));
                 return t.refusal([] { CancelCheckOut(DM->cdsTf); });
             });
         };
         // The cancel is tried while the check-out is on its way, and once more after it.
         QString during;
         const QString saved = t.at(leaving, [&] {
             // The cancel runs while the new check-out posts. The house is still occupied then, so
             // it is refused as '有人在住'.
             t.whenPosted(*DM->cdsTf, [&] { during = cancel(); });
             return t.saveCheckOut(tenant, 501);
         });
         EXPECT_EQ(saved, QString());
         EXPECT_EQ(during, QStringLiteral("房号：A#101--有人在住，不可以进行取消退房处理！"));
         // After the check-out lands, the old one is no longer the room's latest, so the cancel is
         // refused for that reason. Both tf rows stay and nothing comes back.
         EXPECT_EQ(cancel(), QStringLiteral("房号：A#101--只能取消最近一次的退房！"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from tf")), QStringLiteral("2"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from client_into where istrue=1")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1 where dz='取消退房'")), QStringLiteral("0"));
     }},
    {"the head office and a desk of the account collect two of its bills: two receipt numbers of the account",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.rentedHouse(502, QStringLiteral("A#102"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202405");
         t.unpaidBill(802, 502, QStringLiteral("A#102"), "202405");
         // The head office's own receipts are another series.
         t.sql(QStringLiteral("insert into cb(id,fw_id,thismonth,dj_h,isover,istrue,ztname) values(899,0,'202404','Sfd0000005',"
                              "1,0,'总公司')"));
         const bool headOffice = swapped, desk = !swapped;
         // ZtName is read before the head-office desk switches its account name, so `account` is
         // the account the bills belong to.
         const QString account = ZtName;
         t.at(headOffice, [] { SetAccountName(HeadOfficeName); });
         ASSERT_NO_FATAL_FAILURE(t.at(desk, [&] { t.openPayment(801); }));
         ASSERT_NO_FATAL_FAILURE(t.at(headOffice, [&] { t.openPayment(802); }));
         // The desk collects first in both orderings. Its bill gets Sfd0000001 and the head
         // office's gets Sfd0000002, both under the account's ztname, while the head-office row
         // keeps its number.
         EXPECT_EQ(t.at(desk, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); }), QString());
         EXPECT_EQ(t.at(headOffice, [&] { return t.refusal([] { CollectPayment(*DM->cdsCb); }); }), QString());
         EXPECT_EQ(t.rows(QStringLiteral("select id,dj_h,ztname from cb order by id")),
                   (QList<QStringList>{{"801", "Sfd0000001", account},
                                       {"802", "Sfd0000002", account},
                                       {"899", "Sfd0000005", QStringLiteral("总公司")}}));
     }},
    {"two desks settle one house and month: the later save is refused, the first bill stays",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool late = swapped, early = !swapped;
         // The month's bill of the house. The race asserts its water reading and the operator who
         // made it.
         const QString month = QStringLiteral("select ls,oprman_cb from cb where fw_id=501 and thismonth='202405'");
         // The late desk has read the house and asks for the readings when the early desk's bill is saved.
         const QString why = t.at(late, [&] {
             return t.refusal([&] {
                 // The late desk's settlement pauses at askReadings while the early desk runs a
                 // whole settlement with water 120.
                 t.settle(501, QStringLiteral("A#101"), [&] {
                     t.at(early, [&] {
                         EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 120),
                                   MonthlySettlement::Outcome::Saved);
                     });
                 });
             });
         });
         // The late save is refused with this text. The early bill with reading 120 and its single
         // log row stay.
         EXPECT_EQ(why, QStringLiteral("该房屋本月已在其他操作员处结算，请刷新后再试！"));
         const QString earlyOperator = early ? Races::operatorB() : Races::operatorA();
         EXPECT_EQ(t.rows(month), (QList<QStringList>{{"120", earlyOperator}}));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
         // Settled again as the refusal says: the other operator's unpaid bill
         // (a notice may be printed for it) is replaced only after a question
         // naming that operator and the bill's amount; 否 changes nothing.
         const QString question = QStringLiteral("该房屋本月已由操作员%1结算，应收金额%2元，尚未收费。重新结算将替换该结算，是否继续？")
                                       .arg(earlyOperator)
                                       .arg(t.value(QStringLiteral("select ysje from cb where fw_id=501")).toDouble(), 0, 'f', 2);
         const QList<QStringList> before = t.rows(QStringLiteral("select * from cb"));
         // Settles again twice at the late desk: answering No must return Cancelled and leave
         // every cb row and the log count as they were; answering Yes replaces the bill.
         for (const bool replace : {false, true}) {
             t.dialogs.clear();
             t.dialogs.answer(replace ? tv::ui::Button::Yes : tv::ui::Button::No);
             t.at(late, [&] {
                 EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 130),
                           replace ? MonthlySettlement::Outcome::Saved : MonthlySettlement::Outcome::Cancelled);
             });
             // Exactly one question per attempt, naming the early operator and the amount.
             EXPECT_EQ(t.dialogs.texts(), QStringList{question});
             if (!replace) {
                 EXPECT_EQ(t.rows(QStringLiteral("select * from cb")), before);
                 EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
             }
         }
         // After Yes, the month's bill carries the late desk's reading 130 and its operator.
         EXPECT_EQ(t.rows(month), (QList<QStringList>{{"130", late ? Races::operatorB() : Races::operatorA()}}));
     }},
    {"a desk settling its own unpaid bill of the month again replaces it",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         // The same window set is passed to both settlements, so the second is seen as replacing a
         // bill of its own window.
         QSet<qint64> window;
         t.at(swapped, [&] {
             EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 110, &window),
                       MonthlySettlement::Outcome::Saved);
         });
         t.dialogs.clear();
         t.at(swapped, [&] {
             EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 125, &window),
                       MonthlySettlement::Outcome::Saved);
         });
         // No question was asked, and only one unpaid bill, with the newer reading 125, is left.
         EXPECT_EQ(t.dialogs.texts(), QStringList());
         EXPECT_EQ(t.rows(QStringLiteral("select ls,isover from cb where fw_id=501")), (QList<QStringList>{{"125", "0"}}));
     }},
    {"one operator code at two desks: the other desk's unpaid bill is replaced only after the question",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool first = swapped, second = !swapped;
         // Separate window sets: the first desk's bill is not in the second desk's window.
         QSet<qint64> firstWindow, secondWindow;
         t.at(first, [&] {
             EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 110, &firstWindow),
                       MonthlySettlement::Outcome::Saved);
         });
         // The second desk logs in with the first desk's code.
         t.sql(QStringLiteral("update cb set oprman_cb='%1' where fw_id=501").arg(t.at(second, [] { return OperatorCode; })));
         const QList<QStringList> before = t.rows(QStringLiteral("select * from cb"));
         t.dialogs.clear();
         // Answers No, so the settlement must return Cancelled and cb must stay byte for byte as
         // before.
         t.dialogs.no();
         t.at(second, [&] {
             EXPECT_EQ(t.settle(501, QStringLiteral("A#101"), {}, QStringLiteral("月交租"), 125, &secondWindow),
                       MonthlySettlement::Outcome::Cancelled);
         });
         ASSERT_EQ(t.dialogs.count(), 1);
         EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("该房屋本月已由操作员"))) << t.dialogs.last().text.toStdString();
         EXPECT_EQ(t.rows(QStringLiteral("select * from cb")), before);
     }},
    {"a settlement uses the tenancy's period, not the list's older copy",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool settler = swapped, other = !swapped;
         const auto change = [&] {
             // The other desk changes the tenancy's payment period directly in client_into.
             t.at(other, [] { ExecSql(QStringLiteral("update fw_data_xzl_my..client_into set jzlx='季度交租' where fw_id=501")); });
         };
         if (!swapped) {
             // Changed after the list was read, before the settlement starts: the bill takes it.
             change();
             t.at(settler, [&] { EXPECT_EQ(t.settle(501, QStringLiteral("A#101")), MonthlySettlement::Outcome::Saved); });
             EXPECT_EQ(t.rows(QStringLiteral("select jzlx from cb where thismonth='202405'")),
                       (QList<QStringList>{{QStringLiteral("季度交租")}}));
         } else {
             // Changed while the settlement asks for the readings: refused, nothing saved.
             const QString why =
                 t.at(settler, [&] { return t.refusal([&] { t.settle(501, QStringLiteral("A#101"), change); }); });
             EXPECT_EQ(why, tv::core::StaleDataRefusal());
             EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb")), QStringLiteral("0"));
         }
     }},
    {"two meter entries of one house and month leave one bill",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool first = swapped, second = !swapped;
         // Both desks enter a reading for the same house and month, with different values.
         ASSERT_NO_FATAL_FAILURE(t.at(first, [&] { t.openReading(501, QStringLiteral("A#101"), 110, 1010); }));
         ASSERT_NO_FATAL_FAILURE(t.at(second, [&] { t.openReading(501, QStringLiteral("A#101"), 120, 1020); }));
         // The second desk saves while the first desk's save is on its way.
         QString secondSaved;
         t.at(first, [&] {
             // The second desk's save runs inside the first desk's post and lands first.
             t.whenPosted(*DM->cdsCb, [&] { secondSaved = t.at(second, [&] { return t.refusal([&] { t.saveReading(); }); }); });
         });
         const QString firstSaved = t.at(first, [&] { return t.refusal([&] { t.saveReading(); }); });
         EXPECT_EQ(secondSaved, QString());
         // The first desk is refused with kOneReadingAMonth, and the bill keeps the second desk's
         // reading 120 and operator.
         EXPECT_EQ(firstSaved, kOneReadingAMonth);
         EXPECT_EQ(t.rows(QStringLiteral("select ls,oprman_cb from cb where fw_id=501 and thismonth='202405'")),
                   (QList<QStringList>{{"120", second ? Races::operatorB() : Races::operatorA()}}));
     }},
    {"a batch settlement and a meter entry of one house and month leave one bill",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool batch = swapped, meter = !swapped;
         ClientDataSet list;
         // Builds the batch's work list at the batch desk; the house is its only row. The two null
         // arguments are passed as they stand.
         t.at(batch, [&] { RebuildWorkList(list, {QStringLiteral("202405"), true, 0, QDate(2024, 5, 20)}, nullptr, nullptr); });
         ASSERT_EQ(list.RecordCount(), 1);
         ASSERT_NO_FATAL_FAILURE(t.at(meter, [&] { t.openReading(501, QStringLiteral("A#101"), 110, 1010); }));
         // The meter entry is saved while the batch's bill of the house is on its way.
         QString entered;
         const BatchRunResult r = t.at(batch, [&] {
             // The meter entry is saved while the batch's bill of the house posts.
             t.whenPosted(*DM->cdsCb, [&] { entered = t.at(meter, [&] { return t.refusal([&] { t.saveReading(); }); }); });
             BatchRun run;
             return run.Run(list);
         });
         EXPECT_EQ(entered, QString());
         // The batch makes no bill and reports this message for row 1. The only bill is the meter
         // entry's, reading 110.
         EXPECT_EQ(r.done, 0);
         EXPECT_TRUE(r.messages.contains(QStringLiteral("第1条数据：A#101的202405已经抄过表，不能再生成数据")))
             << r.messages.join(QLatin1Char('\n')).toStdString();
         EXPECT_EQ(t.rows(QStringLiteral("select ls,oprman_cb from cb where fw_id=501 and thismonth='202405'")),
                   (QList<QStringList>{{"110", meter ? Races::operatorB() : Races::operatorA()}}));
     }},
    {"two check-outs opened together get distinct numbers, both saved",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.rentedHouse(502, QStringLiteral("A#102"));
         // Both check-outs are opened before either is saved, then saved in the same order.
         const CheckoutTenant a = t.at(swapped, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         const CheckoutTenant b = t.at(!swapped, [&] { return t.openCheckOut(502, QStringLiteral("A#102")); });
         EXPECT_EQ(t.at(swapped, [&] { return t.saveCheckOut(a, 501); }), QString());
         EXPECT_EQ(t.at(!swapped, [&] { return t.saveCheckOut(b, 502); }), QString());
         // The numbers follow the save order, Tfd0000001 then Tfd0000002, and both tenancies end.
         EXPECT_EQ(t.rows(QStringLiteral("select fw_id,dj_h from tf order by fw_id")),
                   (QList<QStringList>{{"501", "Tfd0000001"}, {"502", "Tfd0000002"}}));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from client_into where istrue=1")), QStringLiteral("0"));
     }},
    {"a client checked out of both its houses at two desks at once is let go",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.rentedHouse(502, QStringLiteral("A#102"));
         // One client, two tenancies; its last check-in was the house 502.
         t.sql(QStringLiteral("update client_into set kh_id=1501 where fw_id=502"));
         t.sql(QStringLiteral("update baseinfo set expand8=502 where id=1501"));
         const bool last = swapped, other = !swapped;
         const CheckoutTenant a = t.at(last, [&] { return t.openCheckOut(502, QStringLiteral("A#102")); });
         const CheckoutTenant b = t.at(other, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         // The other house is checked out while the first save is on its way.
         QString otherSaved;
         const QString lastSaved = t.at(last, [&] {
             // The other house's check-out runs while the first save posts. Both succeed.
             t.whenPosted(*DM->cdsTf, [&] { otherSaved = t.at(other, [&] { return t.saveCheckOut(b, 501); }); });
             return t.saveCheckOut(a, 502);
         });
         EXPECT_EQ(otherSaved, QString());
         EXPECT_EQ(lastSaved, QString());
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from client_into where istrue=1")), QStringLiteral("0"));
         // With both tenancies ended the client is let go: istrue 0 and js_date on the fixed
         // clock's day.
         EXPECT_EQ(t.rows(QStringLiteral("select istrue,convert(char(10),js_date,120) from baseinfo where id=1501")),
                   (QList<QStringList>{{"0", "2024-05-20"}}));
     }},
    {"two check-outs reporting one person leave one shared blacklist row with both reports",
     [](Races& t, bool swapped) {
         const QString idNo = QStringLiteral("110101199003070011");
         // The tenant is built directly; no house or tenancy is needed for a blacklist write.
         const CheckoutTenant tenant{QStringLiteral("1501"), QStringLiteral("张三"), QString(), idNo};
         const bool first = swapped, second = !swapped;
         // The second desk's report lands while the first one's is on its way.
         bool written = false;
         // The `written` flag makes the second desk write exactly once, whether triggered by the
         // signal or by the call after it.
         const auto secondWrites = [&] {
             if (!written) {
                 written = true;
                 t.at(second, [&] { EXPECT_TRUE(WriteCheckOutBlacklist(tenant, {6, 90})); });
             }
         };
         t.at(first, [&] {
             // The connection lives only as long as `context`, so it ends with this lambda. The
             // second desk's write is triggered when the first desk's hmd data set resets during
             // its own write.
             QObject context;
             QObject::connect(DM->cdsHmd_lm, &ClientDataSet::dataReset, &context, secondWrites);
             EXPECT_TRUE(WriteCheckOutBlacklist(tenant, {6, 60}));
         });
         // Runs the second write if dataReset never fired. The flag makes it do nothing otherwise.
         secondWrites();
         // One row for the person, with flag 0 and a memo holding both desks' reports joined in
         // the order asserted.
         EXPECT_EQ(t.rows(QStringLiteral("select name,memo,flag from up_data..hmd where sfzh='") + idNo + QLatin1Char('\'')),
                   (QList<QStringList>{{QStringLiteral("张三"),
                                        QStringLiteral("退房识别为不诚信、帐号：") + ZtName + QStringLiteral("退房时识别此人为诚信"),
                                        QStringLiteral("0")}}));
     }},
    {"a check-out cancelled while another desk lets the room and checks it out again is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.client(601, QStringLiteral("李四"));
         const bool canceller = swapped, other = !swapped;
         // The canceller's desk checked the tenant out; its list shows that check-out as the room's latest.
         const CheckoutTenant tenant = t.at(canceller, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         ASSERT_EQ(t.at(canceller, [&] { return t.saveCheckOut(tenant, 501); }), QString());
         const QString first = t.value(QStringLiteral("select id from tf"));
         const QString checked = t.at(canceller, [&] {
             OpenSql(CheckOutAllSql(), DM->cdsTf);
             EXPECT_TRUE(DM->cdsTf->Locate(QStringLiteral("id"), tv::data::Value(first.toLongLong())));
             return CancelCheckOutRefusal(DM->cdsTf);
         });
         EXPECT_EQ(checked, QString());
         // Meanwhile the other desk lets the room and checks the new tenant out.
         t.at(other, [&] {
             t.openCheckIn(501, QStringLiteral("A#101"), 601, QStringLiteral("李四"));
             EXPECT_EQ(t.refusal([] { SaveCheckIn(DM->cdsClient_into); }), QString());
             const CheckoutTenant next = t.openCheckOut(501, QStringLiteral("A#101"));
             EXPECT_EQ(t.saveCheckOut(next, 501), QString());
         });
         // CancelCheckOut repeats the check at cancel time and refuses as not the latest. Two tf
         // rows stay, no tenancy is active and no cancel is logged.
         EXPECT_EQ(t.at(canceller, [&] { return t.refusal([] { CancelCheckOut(DM->cdsTf); }); }),
                   QStringLiteral("房号：A#101--只能取消最近一次的退房！"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from tf")), QStringLiteral("2"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from client_into where istrue=1")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1 where dz='取消退房'")), QStringLiteral("0"));
     }},
    {"a tenancy corrected to a client another desk deleted meanwhile is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.client(601, QStringLiteral("李四"));
         // Tenant 1501 is recorded as living in house 501 through expand8. The refusal must leave
         // this value.
         t.sql(QStringLiteral("update baseinfo set expand8=501 where id=1501"));
         const bool corrector = swapped, deleter = !swapped;
         // 客户入住纠正: the tenancy moved to the client 601, picked before it was deleted.
         t.at(corrector, [] {
             // The tenancy is edited by setting kh_id and zkhname directly, standing for a client
             // picked before it was deleted.
             OpenSql(CorrectionAllSql(), DM->cdsClient_into);
             DM->cdsClient_into->Edit();
             DM->cdsClient_into->FieldByName(QStringLiteral("kh_id")).setAsInteger(601);
             DM->cdsClient_into->FieldByName(QStringLiteral("zkhname")).setAsString(QStringLiteral("李四"));
         });
         t.at(deleter, [] { ExecSql(QStringLiteral("delete from fw_data_xzl_my..baseinfo where flag=2 and id=601")); });
         // SaveCorrection is refused with kClientGone. The tenancy keeps client 1501 and the old
         // client's expand8 stays 501.
         EXPECT_EQ(t.at(corrector, [&] { return t.refusal([] { SaveCorrection(DM->cdsClient_into, true); }); }), kClientGone);
         EXPECT_EQ(t.rows(QStringLiteral("select kh_id,zkhname from client_into")), (QList<QStringList>{{"1501", "张三"}}));
         EXPECT_EQ(t.value(QStringLiteral("select expand8 from baseinfo where id=1501")), QStringLiteral("501"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
     }},
    {"two check-outs added by hand together get distinct numbers, both saved",
     [](Races& t, bool swapped) {
         // Both hand-added check-outs share house code A#101 and differ only in tenant name.
         const auto start = [](const char* tenant) {
             OpenCheckOutDataSet(DM->cdsTf);
             StartHandCheckOutRow(DM->cdsTf);
             DM->cdsTf->FieldByName(QStringLiteral("fw_code")).setAsString(QStringLiteral("A#101"));
             DM->cdsTf->FieldByName(QStringLiteral("lxr")).setAsString(QString::fromUtf8(tenant));
         };
         t.at(swapped, [&] { start("张三"); });
         t.at(!swapped, [&] { start("李四"); });
         EXPECT_EQ(t.at(swapped, [&] { return t.refusal([] { SaveCheckOutCorrection(DM->cdsTf); }); }), QString());
         EXPECT_EQ(t.at(!swapped, [&] { return t.refusal([] { SaveCheckOutCorrection(DM->cdsTf); }); }), QString());
         // Numbers follow the save order, and the second desk's row shows Tfd0000002, the number
         // it was saved under.
         EXPECT_EQ(t.rows(QStringLiteral("select dj_h,lxr from tf order by dj_h")),
                   (QList<QStringList>{{"Tfd0000001", QStringLiteral("张三")}, {"Tfd0000002", QStringLiteral("李四")}}));
         EXPECT_EQ(t.at(!swapped, [] { return DM->cdsTf->FieldByName(QStringLiteral("dj_h")).AsString(); }),
                   QStringLiteral("Tfd0000002"));
     }},
    {"a check-out while another desk settles the house is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool leaving = swapped, settler = !swapped;
         // The check-out is prepared while no unpaid bill exists, so the form's own check passes.
         const CheckoutTenant tenant = t.at(leaving, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         // The form found no unpaid bill; the month's bill is made while its save is on its way.
         const QString why = t.at(leaving, [&] {
             // The settling desk saves the month's bill during the check-out's post.
             t.whenPosted(*DM->cdsTf, [&] {
                 t.at(settler, [&] { EXPECT_EQ(t.settle(501, QStringLiteral("A#101")), MonthlySettlement::Outcome::Saved); });
             });
             return t.saveCheckOut(tenant, 501);
         });
         // The check-out is refused with kUnpaidBills and writes nothing: no tf row, the tenancy
         // active, expand10 still 1 and the new bill unpaid.
         EXPECT_EQ(why, kUnpaidBills);
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
         EXPECT_EQ(t.value(QStringLiteral("select istrue from client_into where fw_id=501")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from cb where isover=0 and istrue=1")), QStringLiteral("1"));
     }},
    {"two extensions of one paid-until date extend it once",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         // Both desks pass the same seen paid-until date. The second therefore sees a date that
         // has already moved.
         const QDate seen(2024, 5, 15);   // both lists show it
         EXPECT_EQ(t.at(swapped, [&] { return t.refusal([&] { tv::tenancy::ExtendPaidUntil(501, QStringLiteral("A#101"), seen); }); }),
                   QString());
         // The second extension is refused as stale. The date moves once, three days past the seen
         // one, with one log row.
         EXPECT_EQ(t.at(!swapped, [&] { return t.refusal([&] { tv::tenancy::ExtendPaidUntil(501, QStringLiteral("A#101"), seen); }); }),
                   tv::core::StaleDataRefusal());
         EXPECT_EQ(t.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")),
                   QStringLiteral("2024-05-18"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
     }},
    {"an extension of a house another desk locked after the list was read is refused",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         const bool extender = swapped, locker = !swapped;
         const QDate seen(2024, 5, 15);   // the extender's list shows the house unlocked
         t.at(locker, [&] {
             OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id=501"), DM->cdsFw);
             // CanAudit is set at the locker's desk before LockRecord locks house 501 under its
             // operator, as the js_man assert shows.
             CanAudit = true;
             LockRecord(DM->cdsFw);
         });
         ASSERT_EQ(t.value(QStringLiteral("select js_man from baseinfo where id=501")),
                   locker ? Races::operatorB() : Races::operatorA());
         // The extender is refused with the audit text. The date and '修改' log count do not change.
         EXPECT_EQ(t.at(extender, [&] { return t.refusal([&] { tv::tenancy::ExtendPaidUntil(501, QStringLiteral("A#101"), seen); }); }),
                   QStringLiteral("该数据已经审核，你没有权力操作数据!"));
         EXPECT_EQ(t.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")),
                   QStringLiteral("2024-05-15"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1 where dz='修改'")), QStringLiteral("0"));
         // The locker itself may.
         EXPECT_EQ(t.at(locker, [&] { return t.refusal([&] { tv::tenancy::ExtendPaidUntil(501, QStringLiteral("A#101"), seen); }); }),
                   QString());
     }},
    {"two equal room codes: the second is refused",
     [](Races& t, bool swapped) {
         // Opens an empty baseinfo result (id 0) at the current desk and appends a new house row
         // with code A#109.
         const auto open = [] {
             OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id=0"), DM->cdsFw);
             QString id;
             CtrBaseinfo()->AppendRecord(DM->cdsFw, nullptr, 4, nullptr, false, id);
             DM->cdsFw->FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("A#109"));
         };
         // Saves the new house row with code A#109. The boolean result is true when it was saved.
         const auto save = [] {
             return CtrBaseinfo()->SaveRecord(4, DM->cdsFw, QStringLiteral("A#109"), QString(), QStringLiteral("房号"),
                                              QStringLiteral("A#109"), QString(), nullptr, false);
         };
         const bool first = swapped, second = !swapped;
         t.at(first, open);
         t.at(second, open);
         bool secondSaved = false;
         // The second desk's save of the same code runs inside the first desk's post and wins.
         t.at(first, [&] { t.whenPosted(*DM->cdsFw, [&] { secondSaved = t.at(second, save); }); });
         const bool firstSaved = t.at(first, save);
         EXPECT_TRUE(secondSaved);
         // The first save returns false with the duplicate-code dialog. One A#109 row and one log
         // row remain.
         EXPECT_FALSE(firstSaved);
         EXPECT_EQ(t.dialogsLast(), QStringLiteral("此房号已经存在，请输入其他房号！"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from baseinfo where code='A#109'")), QStringLiteral("1"));
         EXPECT_EQ(t.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
     }},
    {"display order: a row changed at another desk refuses the whole save",
     [](Races& t, bool swapped) {
         t.vacantHouse(501, QStringLiteral("A#101"));
         t.vacantHouse(502, QStringLiteral("A#102"));
         const bool form = swapped, other = !swapped;
         auto f = t.at(form, [] {
             // The form is created and shown at the form desk and later destroyed there too, so
             // its data sets belong to that desk.
             auto w = std::make_unique<TfrmFwsx>();
             w->show();
             return w;
         });
         // New numbers typed into the grid for both houses.
         t.at(form, [&] {
             auto* model = f->cxGridDBTableView1->model();
             for (const auto& [code, order] : {std::pair{"A#101", "1"}, std::pair{"A#102", "2"}}) {
                 ASSERT_TRUE(f->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QString::fromLatin1(code))));
                 // RecNo is 1-based and model rows are 0-based, hence the minus one. Column 2 of
                 // the grid takes the typed order.
                 ASSERT_TRUE(model->setData(model->index(f->cdsFw->RecNo() - 1, 2), QString::fromLatin1(order), Qt::EditRole));
             }
         });
         // The other desk changes house 502's bm_id after the grid was loaded.
         t.at(other, [] { ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set bm_id=7 where id=502")); });
         t.at(form, [&] { f->btnSave->click(); });
         // The whole save is refused as stale. House 501 keeps its bm_id 501 too, although only
         // 502 changed.
         EXPECT_EQ(t.dialogsLast(), tv::core::StaleDataRefusal());
         EXPECT_EQ(t.rows(QStringLiteral("select id,bm_id from baseinfo where flag=4 order by id")),
                   (QList<QStringList>{{"501", "501"}, {"502", "7"}}));
         // The form is destroyed while its own desk is current.
         t.at(form, [&] { f.reset(); });
     }},
    {"a bill made while 客户入住纠正 changes the tenancy's client follows the tenancy too",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.client(602, QStringLiteral("李四"));
         const bool corrector = swapped, settler = !swapped;
         // The correcting desk has picked client 602 for tenancy 2501 but not saved yet.
         ASSERT_NO_FATAL_FAILURE(t.at(corrector, [&] { t.pickInCorrection(2501, 602, QStringLiteral("李四")); }));
         const QString saved = t.at(corrector, [&] {
             t.whenPosted(*DM->cdsClient_into, [&] {
                 // The month's bill is made during the correction's post, while the tenancy still
                 // names the old client.
                 t.at(settler, [&] { EXPECT_EQ(t.settle(501, QStringLiteral("A#101")), MonthlySettlement::Outcome::Saved); });
             });
             return t.refusal([] { SaveCorrection(DM->cdsClient_into, true); });
         });
         EXPECT_EQ(saved, QString());
         // The correction is saved and the bill follows it: lxr and kh_id name client 602, and the
         // old tenant 1501 is let go (istrue 0).
         EXPECT_EQ(t.rows(QStringLiteral("select lxr,kh_id from cb")), (QList<QStringList>{{"李四", "602"}}));
         EXPECT_EQ(t.value(QStringLiteral("select istrue from baseinfo where id=1501")), QStringLiteral("0"));
     }},
    {"a check-out meanwhile refuses the change of client and leaves the bills as they were",
     [](Races& t, bool swapped) {
         t.rentedHouse(501, QStringLiteral("A#101"));
         t.unpaidBill(801, 501, QStringLiteral("A#101"), "202404");
         // Bill 801 becomes a paid bill of tenant 1501. The asserts show the check-out turns its
         // istrue to 0 while the correction is refused.
         t.sql(QStringLiteral("update cb set isover=1,kh_id=1501 where id=801"));
         t.sql(QStringLiteral("update baseinfo set expand8=501 where id=1501"));
         t.client(602, QStringLiteral("李四"));
         const bool corrector = swapped, other = !swapped;
         ASSERT_NO_FATAL_FAILURE(t.at(corrector, [&] { t.pickInCorrection(2501, 602, QStringLiteral("李四")); }));
         const CheckoutTenant tenant = t.at(other, [&] { return t.openCheckOut(501, QStringLiteral("A#101")); });
         QString checkedOut;
         const QString saved = t.at(corrector, [&] {
             // The other desk checks the house out during the correction's post.
             t.whenPosted(*DM->cdsClient_into, [&] { checkedOut = t.at(other, [&] { return t.saveCheckOut(tenant, 501); }); });
             return t.refusal([] { SaveCorrection(DM->cdsClient_into, true); });
         });
         EXPECT_EQ(checkedOut, QString());
         // The correction is refused as stale. The tenancy, the bill and both clients keep the
         // state the check-out left; 602 gains no expand8.
         EXPECT_EQ(saved, tv::core::StaleDataRefusal());
         EXPECT_EQ(t.rows(QStringLiteral("select istrue,kh_id,zkhname from client_into")), (QList<QStringList>{{"0", "1501", "张三"}}));
         EXPECT_EQ(t.rows(QStringLiteral("select lxr,kh_id,istrue from cb")), (QList<QStringList>{{"张三", "1501", "0"}}));
         EXPECT_EQ(t.rows(QStringLiteral("select id,istrue,expand8 from baseinfo where flag=2 order by id")),
                   (QList<QStringList>{{"602", "1", "0"}, {"1501", "0", "501"}}));
     }},
};

TEST_P(Races, BothWaysRound)
{
    // index selects the race in kRaces and swapped which desk plays the first role.
    const auto [index, swapped] = GetParam();
    SCOPED_TRACE(kRaces[index].name);
    // The race gets this fixture so it can use the desk switch and the server helpers.
    kRaces[index].run(*this, swapped);
}

// Combine yields every (index, swapped) pair, two cases per race. std::size(kRaces) keeps the
// range equal to the array, so a new entry needs no other change.
INSTANTIATE_TEST_SUITE_P(TwoDesks, Races,
                         ::testing::Combine(::testing::Range(0, int(std::size(kRaces))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             // Names a case race<index>_AFirst or _BFirst; swapped true puts desk
                             // B first, e.g. race3_BFirst.
                             return QStringLiteral("race%1_%2")
                                 .arg(std::get<0>(info.param))
                                 .arg(std::get<1>(info.param) ? QStringLiteral("BFirst") : QStringLiteral("AFirst"))
                                 .toStdString();
                         });

// Document numbers restart in every account: the head office, which sees
// every account, looks a journal row's document up in the row's own account.
class HeadOfficeLookup : public ConnectedClient {
protected:
    // Resets the lookup globals that the test sets, before the base TearDown, so no later test
    // looks documents up in head-office mode.
    void TearDown() override
    {
        DocLookupMode = false;
        DocLookupAccount.clear();
        ConnectedClient::TearDown();
    }
};

// Each document number is inserted twice, once per account, with id 1 for this account and 2 for
// the other, so a lookup that ignores the account would find two rows.
TEST_F(HeadOfficeLookup, FindsTheDocumentOfTheJournalRowsAccount)
{
    const QString mine = ZtName;
    // One pass for the desk's own account and one for another account, with identical numbers and
    // house code.
    for (const QString& account : {mine, QStringLiteral("13900000009")}) {
        const QString a = QLatin1Char('\'') + account + QLatin1Char('\'');
        server.sql(QStringLiteral("insert into client_into(id,dj_h,fw_code,istrue,ztname) values(%1,'Rzd0000001','A#101',1,%2)")
                       .arg(account == mine ? 1 : 2)
                       .arg(a));
        server.sql(QStringLiteral("insert into tf(id,dj_h,fw_code,ztname) values(%1,'Tfd0000001','A#101',%2)")
                       .arg(account == mine ? 1 : 2)
                       .arg(a));
        server.sql(QStringLiteral("insert into cb(id,dj_h,fw_code,isover,istrue,ztname) values(%1,'Sfd0000001','A#101',1,1,%2)")
                       .arg(account == mine ? 1 : 2)
                       .arg(a));
        server.sql(QStringLiteral("insert into bfy(id,dj_h,code,ztname) values(%1,'Bfd0000001','A#101',%2)")
                       .arg(account == mine ? 1 : 2)
                       .arg(a));
    }
    // Switches to the head office and turns on the lookup mode for this account, the state the
    // lookup SQL builders read.
    SetAccountName(HeadOfficeName);
    DocLookupMode = true;
    DocLookupAccount = mine;
    const struct {
        const char* what;
        QString sql;
    } lookups[] = {
        {"入住纠正", CorrectionSearchSql(true, QStringLiteral("Rzd0000001"), QString(), QString())},
        {"退房纠正", CheckOutListSql(true, QStringLiteral("Tfd0000001"), QString())},
        {"收取房租纠正", PaidBillByNumberSql(QStringLiteral("Sfd0000001"))},
        {"中途补费", FeeSlipByNumberSql(QStringLiteral("Bfd0000001"))},
    };
    // Each of the four forms' number lookups must return exactly one row, and that row must be of
    // DocLookupAccount.
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.what);
        ClientDataSet found;
        OpenSql(l.sql, &found);
        ASSERT_EQ(found.RecordCount(), 1);
        EXPECT_EQ(found.FieldByName(QStringLiteral("ztname")).AsString(), mine);
    }
}

} // namespace
