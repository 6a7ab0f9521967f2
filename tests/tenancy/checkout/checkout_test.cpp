// 退房处理: the utilities and the refund at the check-out, the tenant's score
// and blacklist verdict, what OK writes as one unit on the stand-in, and the
// form opened from the house list with the reading dialog, the slip and the
// meter switched off.
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/checkout/uTf_sub.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/meters/zdb.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"

#include "tests/sim/MeterSim.h"
#include "tests/tenancy/checkout/CheckOutFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


using tv::data::ClientDataSet;
using tvtest::child;

namespace {

// Builds a single-price tariff. Minimum defaults to 0 and multiplier to 1, so a bare price bills
// exactly the reading difference: 100 -> 120 at flat(2) would be 20 units and 40.
UtilityTariff flat(double price, double minimum = 0, double multiplier = 1)
{
    UtilityTariff t;
    t.flatPrice = price;
    t.minimum = minimum;
    t.multiplier = multiplier;
    return t;
}

// Three bounds give four prices, one band each: up to 50 at 0.5, up to 100 at 0.8, up to 200 at
// 1.0 and above 200 at 1.5. The expected fees in the next test are sums over the bands crossed.
UtilityTariff tiers()
{
    UtilityTariff t;
    t.tiered = true;
    t.bounds = {50, 100, 200};
    t.prices = {0.5, 0.8, 1.0, 1.5};
    return t;
}

// The reported price is the flat price, or the price of the highest band the usage reaches: 80
// units lands in the 0.8 band, 150 in the 1.0 band. The minimum is applied even when the reading
// falls, so 100 -> 90 with minimum 5 still bills 5 units at 2, a fee of 10.
TEST(CheckOutRules, UsageTakesTheMinimumBeforeTheMultiplierAndNeverGoesNegative)
{
    struct Case {
        double prev, final;
        UtilityTariff tariff;
        double usage, fee, price;
    } cases[] = {
        {100, 103, flat(2, 5, 10), 50, 100, 2},   // max(3, 5) × 10; the monthly bill gives 30
        {100, 120, flat(2, 5, 10), 200, 400, 2},
        {100, 90, flat(2), 0, 0, 2},              // a falling reading: 0, no refusal
        {100, 90, flat(2, 5), 5, 10, 2},          // the minimum still applies
        {0, 0, flat(3.5), 0, 0, 3.5},
        {2000, 2040, tiers(), 40, 20, 0.5},
        {2000, 2050, tiers(), 50, 25, 0.5},       // on the bound: the lower tier
        {2000, 2080, tiers(), 80, 49, 0.8},       // 50 × 0.5 + 30 × 0.8
        {2000, 2150, tiers(), 150, 115, 1.0},     // 25 + 40 + 50
        {2000, 2250, tiers(), 250, 240, 1.5},     // 25 + 40 + 100 + 75
    };
    for (const Case& c : cases) {
        // Several cases share a tariff, so each failure is labelled with its own pair of readings.
        SCOPED_TRACE(std::to_string(c.prev) + " -> " + std::to_string(c.final));
        const CheckoutUtility u = CheckoutUtilityFee(c.prev, c.final, c.tariff);
        EXPECT_DOUBLE_EQ(u.usage, c.usage);
        // The tiered fees are sums of fractional prices, so the fee gets a tolerance; usage and
        // price are compared exactly.
        EXPECT_NEAR(u.fee, c.fee, 1e-9);
        EXPECT_DOUBLE_EQ(u.price, c.price);
    }
}

TEST(CheckOutRules, RefundIsTheDepositsLessEverythingOwedRoundedHalfToEven)
{
    struct Case {
        double yj1, yj2, thfz, wyj, lsfy, ydfy, fee;
        double refund;
    } cases[] = {
        {1000, 500, 0, 0, 23.4, 56.8, 0, 1420},      // 1419.8
        {1500, 500, 800, 0, 35.5, 120.25, 0, 1044},  // 1044.25
        {1000, 0, 0.51, 0, 0, 0, 0, 1000},           // 999.49 + 0.01 = 999.5: even
        {1000, 0, 1.51, 0, 0, 0, 0, 998},            // 998.5: even
        {1000, 0, 0, 50, 0, 0, 20, 930},             // penalty and a fee item
        {0, 0, 100.3, 0, 0, 0, 0, -100},             // the tenant owes money
    };
    for (const Case& c : cases) {
        CheckoutAmounts a;
        a.yj1 = c.yj1;
        a.yj2 = c.yj2;
        a.thfz = c.thfz;
        a.wyj = c.wyj;
        a.lsfy = c.lsfy;
        a.ydfy = c.ydfy;
        // field[5] is the fee item that the refund subtracts. In the fifth case 1000 - 50 - 20 =
        // 930.
        a.field[5] = c.fee;
        EXPECT_DOUBLE_EQ(CheckoutRefund(a), c.refund) << c.yj1 << " " << c.thfz;
    }
}

// A verdict exists only with at least six bills and an 18-character number whose check digit
// matches. A score up to 60 gives flag 2, 61 to 89 gives flag 1, and 90 or more gives flag 0. Five
// bills, a 15-digit number, a 16-character string, a wrong check digit or a letter all give no
// verdict.
TEST(CheckOutRules, BlacklistVerdictByScoreBillsAndIdNumber)
{
    const QString id18 = QStringLiteral("110101199003070011"); // a valid number (its check digit matches)
    struct Case {
        int bills, score;
        QString id;
        int flag; // -1: not written
    } cases[] = {
        {6, 60, id18, 2}, {6, 0, id18, 2},  {6, 61, id18, 1}, {6, 89, id18, 1},
        {6, 90, id18, 0}, {9, 100, id18, 0}, {5, 90, id18, -1}, {0, 0, id18, -1},
        {6, 60, QStringLiteral("110101900307001"), -1}, // an old 15-digit number
        {6, 60, QStringLiteral("1101011990030700"), -1},   // 16 characters
        {6, 60, QStringLiteral("110101199003070010"), -1}, // 18, but its check digit is wrong
        {6, 60, QStringLiteral("11010119900307001A"), -1},
    };
    for (const Case& c : cases) {
        const auto v = CheckOutVerdict({c.bills, c.score}, c.id);
        SCOPED_TRACE(std::to_string(c.bills) + "/" + std::to_string(c.score));
        // ASSERT_EQ returns from the test on a mismatch, so v is never dereferenced when it is
        // empty.
        ASSERT_EQ(v.has_value(), c.flag >= 0);
        if (v)
            EXPECT_EQ(v->flag, c.flag);
    }
    // A verdict carries one memo for a new blacklist row and another for appending to an existing
    // row. These lines pin the texts for the lowest, middle and highest bands.
    EXPECT_EQ(CheckOutVerdict({6, 60}, id18)->insertMemo, QStringLiteral("退房识别为不诚信"));
    EXPECT_EQ(CheckOutVerdict({6, 61}, id18)->updateMemo, QStringLiteral("退房时识别此人为正常"));
    EXPECT_EQ(CheckOutVerdict({6, 90}, id18)->insertMemo, QStringLiteral("退房识别为诚信"));
}

// --- against the stand-in -----------------------------------------------------------

TEST_F(CheckOutSave, ReadingsAndTheTenancyFillTheRowAndOkWritesEverything)
{
    // The starting readings come back as strings, taken from the tenant's last bill, together with
    // that bill's reading date.
    const CheckoutReadingStart start = LoadCheckoutReadings(PickedHouseId);
    EXPECT_EQ(start.prevWater, QStringLiteral("106")); // the tenant's last bill
    EXPECT_EQ(start.prevPower, QStringLiteral("2060"));
    EXPECT_EQ(start.lastReading, QDate(2016, 6, 1));
    const CheckoutTenant t = prepare();
    EXPECT_EQ(t.name, kTenant);
    EXPECT_EQ(t.idNo, kIdNo);
    EXPECT_EQ(t.phone, QStringLiteral("13900000000"));
    // Water 106 -> 109: 3, raised to the minimum 5, × 3.5; electricity 80 in tiers.
    EXPECT_EQ(f("lsyl1"), QStringLiteral("5"));
    EXPECT_EQ(f("lsfy"), QStringLiteral("17.5"));
    EXPECT_EQ(f("sfprice"), QStringLiteral("3.5"));
    // Electricity 2060 -> 2140 is 80 units in the tiers of the rules tests: 50 × 0.5 + 30 × 0.8 =
    // 49. The price reported is the reached band's 0.8.
    EXPECT_EQ(f("ydl1"), QStringLiteral("80"));
    EXPECT_EQ(f("ydfy"), QStringLiteral("49"));
    EXPECT_EQ(f("dfprice"), QStringLiteral("0.8"));
    EXPECT_EQ(f("upls"), QStringLiteral("106"));
    EXPECT_EQ(f("lskd"), QStringLiteral("109"));
    EXPECT_EQ(f("dj_h"), QStringLiteral("Tfd0000001"));
    EXPECT_EQ(f("lxr"), kTenant);
    EXPECT_EQ(f("yj"), QStringLiteral("1500"));
    EXPECT_EQ(f("fwzj"), QStringLiteral("1000"));
    EXPECT_EQ(f("hth"), QString::number(tenancy));
    // 1500 - 17.5 - 49 = 1433.5. The value is still unrounded because no amount edit has been left
    // yet.
    EXPECT_EQ(f("tfje"), QStringLiteral("1433.5")); // unrounded until an amount is left

    // The score is taken before the save because SaveCheckOut writes it to the client row (cxzs 60
    // below).
    const TenantScore score = CheckOutScore(PickedHouseId);
    EXPECT_EQ(score.bills, 6);
    EXPECT_EQ(score.score, 60);
    // With an unpaid bill the form would send the operator to payment instead of saving (see the
    // last form test).
    EXPECT_FALSE(HouseHasUnpaidBills(PickedHouseId));

    // A change count of 0 afterwards shows the unit was applied and the data set's change log
    // cleared.
    SaveCheckOut(DM->cdsTf, t, score);
    EXPECT_EQ(DM->cdsTf->ChangeCount(), 0);
    // Saved rounded whether or not an amount edit was left.
    EXPECT_EQ(server.rows(QStringLiteral("select tfje,dxze,yj,ztname,kdr,convert(char(10),tfdate,120) from tf")),
              (QList<QStringList>{{"1434", "壹仟肆佰叁拾肆元整", "1500", ZtName, "system", "2016-06-15"}}));
    const QString id = f("id");
    // The tenancy row is closed (istrue 0) and linked to the new check-out row's id with the same
    // date.
    EXPECT_EQ(server.rows(QStringLiteral("select istrue,tf_id,convert(char(10),tfdate,120) from client_into")),
              (QList<QStringList>{{"0", id, "2016-06-15"}}));
    // The where clause also requires zjyxq and www_date to be null on the house row, so a row that
    // kept either would make this query return nothing.
    EXPECT_EQ(server.rows(QStringLiteral("select expand10,convert(char(10),expand9,120),tp from baseinfo where id=%1 "
                                         "and zjyxq is null and www_date is null")
                              .arg(house)),
              (QList<QStringList>{{"0", "2016-06-15", ""}}));
    // Before the save six bills carry istrue=1 (see the refused-unit test), so the save clears the
    // flag on all of them.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where istrue=1")), QStringLiteral("0"));
    // The client row receives the score and is closed, because this client has no other open
    // tenancy; compare the test where a second tenancy keeps the row open.
    EXPECT_EQ(server.rows(QStringLiteral("select cxzs,istrue,convert(char(10),js_date,120) from baseinfo where id=%1")
                              .arg(client)),
              (QList<QStringList>{{"60", "0", "2016-06-15"}}));
    // Exactly one log row is written, carrying the house code, the tenant name and the account
    // name.
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname,ztname from log1")),
              (QList<QStringList>{{"房屋信息", "退房处理", "A#101", kTenant, ZtName}}));
}

TEST_F(CheckOutSave, LeavingAnAmountRecomputesTheRoundedRefund)
{
    prepare();
    DM->cdsTf->FieldByName(QStringLiteral("thfz")).setAsFloat(200.3);
    // ApplyRefundRule is given the text left in the edit and returns true when it reads as a
    // number. The refund is 1500 - 200.3 - 17.5 - 49 = 1233.2, rounded to 1233.
    EXPECT_TRUE(ApplyRefundRule(DM->cdsTf, QStringLiteral("200.3")));
    EXPECT_EQ(f("tfje"), QStringLiteral("1233")); // 1500 - 200.3 - 17.5 - 49
    // Editing a deposit alone changes nothing until an amount is left.
    DM->cdsTf->FieldByName(QStringLiteral("yj2")).setAsFloat(0);
    EXPECT_EQ(f("tfje"), QStringLiteral("1233"));
    // A non-numeric text is refused and the refund stays as it was.
    EXPECT_FALSE(ApplyRefundRule(DM->cdsTf, QStringLiteral("x")));
    EXPECT_EQ(f("tfje"), QStringLiteral("1233"));
    // An empty text is accepted and recomputes from the row, now with yj2 = 0. yj falls to 1000,
    // and 1000 - 200.3 - 17.5 - 49 = 733.2 gives 733.
    EXPECT_TRUE(ApplyRefundRule(DM->cdsTf, QString()));
    EXPECT_EQ(f("yj"), QStringLiteral("1000"));
    EXPECT_EQ(f("tfje"), QStringLiteral("733"));
}

TEST_F(CheckOutSave, ARefusedUnitLeavesTenancyHouseBillsAndClientAsTheyWere)
{
    const CheckoutTenant t = prepare();
    const QStringList before = state();
    // Another row took the check-out's id: its insert fails after the other statements.
    server.sql(QStringLiteral("insert into tf(id,fw_code,ztname) values(%1,'X','%2')").arg(f("id"), ZtName));
    EXPECT_THROW(SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId)), tv::core::UnitOfWorkError);
    // The snapshot after the refusal must equal the one from before, except that index 4 is
    // expected to read "1".
    QStringList expected = before;
    expected[4] = QStringLiteral("1");
    EXPECT_EQ(state(), expected);
    // All six bills keep istrue=1, so the bill updates inside the unit were undone as well.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where istrue=1")), QStringLiteral("6"));
    // Still there to try again, as the new row it is; nothing of it waits in the log.
    EXPECT_EQ(DM->cdsTf->State(), tv::data::DataSetState::Insert);
    EXPECT_EQ(DM->cdsTf->ChangeCount(), 0);

    // A tenancy someone else ended meanwhile is refused with its reason.
    server.sql(QStringLiteral("delete from tf where fw_code='X'"));
    server.sql(QStringLiteral("update client_into set istrue=0"));
    try {
        SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId));
        FAIL() << "saved";
    } catch (const tv::core::UnitOfWorkError& e) {
        EXPECT_EQ(e.text(), kAlreadyCheckedOut);
    }
    // With the colliding row deleted, a count of 0 shows the retried check-out inserted nothing
    // either.
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
}

TEST_F(CheckOutSave, AClientWithAnotherTenancyKeepsItsRowAndUnpaidBillsAreFound)
{
    auto make = builders();
    // A second house is rented to the same client, so closing this tenancy must not close the
    // client.
    const qint64 other = make.house({.code = "A#102"});
    make.tenancy({.houseId = other, .clientId = client});
    // An unpaid July bill for this house is enough for HouseHasUnpaidBills. It is deleted again so
    // the save below can go ahead.
    const qint64 unpaid = make.bill({.houseId = house, .month = "201607", .clientName = kTenant, .total = 800});
    EXPECT_TRUE(HouseHasUnpaidBills(PickedHouseId));
    server.sql(QStringLiteral("delete from cb where id=%1").arg(unpaid));
    // Days late not worked out yet count as none.
    server.sql(QStringLiteral("update cb set qfday1=null where thismonth>'201604'"));
    EXPECT_EQ(CheckOutScore(PickedHouseId).score, 70); // 100 - 10 - 10 - 5 - 5
    const CheckoutTenant t = prepare();
    SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId));
    // The client stays open (istrue 1) with no score written, and the other house's tenancy
    // remains the client's one open tenancy.
    EXPECT_EQ(server.rows(QStringLiteral("select isnull(cxzs,0),istrue from baseinfo where id=%1").arg(client)),
              (QList<QStringList>{{"0", "1"}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from client_into where istrue=1 and fw_id=%1").arg(other)),
              QStringLiteral("1"));
}

// The score the check-out gives the blacklist is the integrity analysis's:
// a bill paid early offsets nothing, and the score never goes below 0.
TEST_F(CheckOutSave, TheScoreFollowsTheIntegrityRule)
{
    // Each case rewrites all six paid bills, so nothing leaks from one case into the next.
    const struct {
        const char* lateDays; // qfday1 of the six paid bills, Jan..Jun
        int score;
    } cases[] = {
        {"10,10,5,5,5,5", 60},
        {"-30,10,5,5,5,5", 70},   // 100 - 30 by the old sum, which counted -30
        {"150,10,5,5,5,5", 0},
        {"null,null,0,0,0,-5", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lateDays);
        // The literal "null" goes straight into the SQL and sets qfday1 to NULL, which the score
        // counts as no days late.
        const QStringList days = QString::fromLatin1(c.lateDays).split(QLatin1Char(','));
        // arg(m, 2, 10, '0') pads the month, giving 201601 through 201606.
        for (int m = 1; m <= 6; ++m)
            server.sql(QStringLiteral("update cb set qfday1=%1 where thismonth='2016%2'")
                           .arg(days[m - 1])
                           .arg(m, 2, 10, QLatin1Char('0')));
        const TenantScore s = CheckOutScore(PickedHouseId);
        EXPECT_EQ(s.bills, 6);
        // Only positive days count and the floor is 0. Trace: 10+10+5+5+5+5 = 40 gives 60; with
        // -30 counted as 0 the sum is 30, giving 70; 150 pushes the sum past 100 and gives 0.
        EXPECT_EQ(s.score, c.score);
    }
}

TEST_F(CheckOutSave, TheSharedBlacklistIsWrittenThenAppendedQuoted)
{
    // The fields are the client id, the name, an empty phone and a valid 18-digit number, so every
    // verdict for this tenant can be written.
    CheckoutTenant t{QString::number(client), kTenant, QString(), kIdNo};
    QString notice = QStringLiteral("left over");
    // A successful write clears a notice left over from earlier.
    EXPECT_TRUE(WriteCheckOutBlacklist(t, {6, 60}, &notice));
    EXPECT_EQ(notice, QString());
    EXPECT_EQ(server.rows(QStringLiteral("select name,sfzh,memo,ztname,flag from up_data..hmd")),
              (QList<QStringList>{{kTenant, kIdNo, "退房识别为不诚信", ZtName, "2"}}));
    // A second verdict for the same number appends to the existing row rather than adding one: the
    // memo grows by a separator, the account name and the new memo, and the flag becomes the new
    // verdict's 0.
    EXPECT_TRUE(WriteCheckOutBlacklist(t, {7, 90}));
    EXPECT_EQ(server.rows(QStringLiteral("select memo,flag from up_data..hmd")),
              (QList<QStringList>{{"退房识别为不诚信、帐号：" + ZtName + "退房时识别此人为诚信", "0"}}));
    // Five bills, or an old number: nothing written. Only an untrustworthy
    // verdict that missed the list is told.
    const CheckoutTenant oldNumber{QString(), QStringLiteral("x"), QString(), QStringLiteral("110101900307001")};
    // Each entry gives a tenant, a score and the notice expected after the call. Only flag 2 with
    // an invalid number produces a notice; a middle-band score or too few bills stay silent.
    const struct {
        CheckoutTenant tenant;
        TenantScore score;
        QString notice;
    } missed[] = {
        {t, {5, 10}, QString()},
        {oldNumber, {9, 10}, QStringLiteral("退房已保存，但身份证号不是有效的18位号码，不诚信记录未写入共享黑名单！")},
        {oldNumber, {9, 61}, QString()},
        {oldNumber, {5, 10}, QString()},
    };
    for (const auto& m : missed) {
        SCOPED_TRACE(m.tenant.idNo.toStdString() + " " + std::to_string(m.score.bills) + "/"
                     + std::to_string(m.score.score));
        // Every call overwrites the notice, even with an empty one, so a notice from the previous
        // entry never survives into the next.
        EXPECT_FALSE(WriteCheckOutBlacklist(m.tenant, m.score, &notice));
        EXPECT_EQ(notice, m.notice);
    }
    // None of the missed writes added a row; the one row is still the one from the first write.
    EXPECT_EQ(value(QStringLiteral("select count(*) from up_data..hmd")), QStringLiteral("1"));
    // An unreachable account server: nothing written, told for an untrustworthy tenant only.
    DM->Socket->setConnected(false);
    server.stop();
    EXPECT_FALSE(WriteCheckOutBlacklist(t, {6, 90}, &notice));
    EXPECT_EQ(notice, QString());
    EXPECT_FALSE(WriteCheckOutBlacklist(t, {6, 60}, &notice));
    EXPECT_EQ(notice, QStringLiteral("退房已保存，但连接不上黑名单服务器，不诚信记录未写入共享黑名单！"));
}

// --- the form, from the house list ------------------------------------------------------

class CheckOutForm : public CheckOutSave {
protected:
    // The registry is cleared and refilled with only the house list and check-out forms, so every
    // form opened by code resolves to these. The preview is created here so the slip's preview can
    // be checked to be this very instance.
    void SetUp() override
    {
        CheckOutSave::SetUp();
        // If the base setup failed fatally, registering forms against a half-built fixture would
        // only add noise.
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        RegisterHouseListForm();
        RegisterCheckOutForms();
        FunctionCode = PrevFunctionCode = 14;
        preview = new TFrmPreView(nullptr);
    }
    // The forms are deleted before the registry is cleared. The meter port is closed and the
    // receiver's timer stopped so that no meter callback runs after the fixture is gone.
    void TearDown() override
    {
        delete fw;
        delete preview;
        tv::core::ClearFormRegistry();
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        CheckOutSave::TearDown();
    }
    // The house list is shown and made active so its buttons act as for an operator. Locate
    // positions cdsFw on A#101, so BitBtn6 works on that house. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE because the ASSERT only leaves this helper.
    void openHouseList()
    {
        fw = new TfrmFw(nullptr);
        fw->show();
        QApplication::setActiveWindow(fw);
        ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    }
    // The reading dialog: previous readings as proposed, finals typed.
    void typeReadings(const QString& water, const QString& power)
    {
        // The handler runs later, when the dialog shows, after typeReadings has returned, so the
        // strings are captured by copy. The previous water reading is proposed as the new one,
        // which is why edtLs starts at 106.
        forms.expect([=](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("退房水电刻度录入"));
            EXPECT_EQ(child<QLabel>(d, "lblFwCode")->text(), QStringLiteral("A#101"));
            EXPECT_EQ(child<QLabel>(d, "lblCbdate")->text(), QStringLiteral("2016-06-01"));
            EXPECT_EQ(child<QLabel>(d, "lblLs")->text(), QStringLiteral("冷水现刻度："));
            EXPECT_EQ(child<QLineEdit>(d, "edtUpls")->text(), QStringLiteral("106"));
            EXPECT_EQ(child<QLineEdit>(d, "edtLs")->text(), QStringLiteral("106"));
            child<QLineEdit>(d, "edtLs")->setText(water);
            child<QLineEdit>(d, "edtDf")->setText(power);
            child<QPushButton>(d, "btnOk")->click();
        });
    }

    TfrmFw* fw = nullptr;
    TFrmPreView* preview = nullptr;
};

TEST_F(CheckOutForm, FromTheHouseListThroughTheSlipWithTheMeterSwitchedOff)
{
    // MeterComPort points the meter code at the simulator's device, so the switch-off request
    // issued after the save can be observed.
    tvsim::MeterSim sim;
    ASSERT_TRUE(sim.isOpen());
    sim.addMeter(kMeter, 0, true);
    MeterComPort = sim.device();
    ASSERT_NO_FATAL_FAILURE(openHouseList());

    // These finals match the save test: water 17.5 and electricity 49.
    typeReadings(QStringLiteral("109"), QStringLiteral("2140"));
    QString slip;
    // Handlers nest: this one runs while the check-out form is modal and queues the preview's
    // handler before the OK click that opens it.
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmSfTf*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("退房处理"));
        EXPECT_EQ(f->lblFwCode->text(), QStringLiteral("A#101"));
        EXPECT_EQ(f->lblLxr->text(), kTenant);
        EXPECT_EQ(f->lblLsfy->text(), QStringLiteral("冷水费用："));
        EXPECT_EQ(f->lblYdlCaption->text(), QStringLiteral("电表用量："));
        EXPECT_EQ(f->lblFee[0]->text(), QStringLiteral("卫生费："));
        EXPECT_EQ(f->lblYj2->text(), QStringLiteral("门卡押金："));
        EXPECT_EQ(f->edtLsfy->text(), QStringLiteral("17.5"));
        EXPECT_EQ(f->edtYdfy->text(), QStringLiteral("49"));
        EXPECT_EQ(f->lblTfje->text(), QStringLiteral("1433.5"));
        // An amount typed and left: the refund rounded.
        f->edtWyj->setFocus();
        QTest::keyClicks(f->edtWyj, QStringLiteral("100")); // "0100"
        // AmountExit is the handler for leaving an amount edit, called directly here so the refund
        // is recomputed and rounded.
        f->AmountExit(f->edtWyj);
        EXPECT_EQ(f->lblTfje->text(), QStringLiteral("1334")); // 1500 - 100 - 17.5 - 49 = 1333.5: even
        // The first OK without a bank is refused with kNoBankChosen and the form stays open.
        f->BitBtn7->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kNoBankChosen});
        f->cbxBank->setCurrentIndex(f->cbxBank->findText(QStringLiteral("工行")));
        // The slip's page text is gathered before the preview is rejected. Rejecting it still
        // leaves the check-out saved, as the tf row below shows.
        forms.expect([&](QDialog* p) {
            EXPECT_EQ(p, preview);
            if (const auto pages = f->frReport1->preparedPages())
                for (int i = 0; i < pages->count(); ++i)
                    slip += pages->pageText(i);
            p->reject();
        });
        f->BitBtn7->click();
    });
    fw->BitBtn6->click();
    // The three forms are the reading dialog, the check-out form and the preview.
    EXPECT_EQ(forms.shown().size(), 3);
    EXPECT_EQ(dialogs.texts(), QStringList{kNoBankChosen});
    EXPECT_TRUE(slip.contains(QStringLiteral("壹仟叁佰叁拾肆元整"))) << slip.toStdString();
    EXPECT_TRUE(slip.contains(QStringLiteral("A#101"))) << slip.toStdString();
    // The saved row carries the rounded refund 1334 and the penalty 100 typed as "0100".
    EXPECT_EQ(server.rows(QStringLiteral("select tfje,wyj,sflx_type from tf")), (QList<QStringList>{{"1334", "100", "701"}}));
    EXPECT_EQ(value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(house)), QStringLiteral("0"));

    // After the save exactly one request reaches the simulator, addressed to kMeter. Once traffic
    // settles, the meter reports power off.
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(tvsim::MeterSim::meterNoOf(sim.requests().at(0)), kMeter);
    sim.waitForQuiet();
    EXPECT_FALSE(sim.powerOn(kMeter));
}

TEST_F(CheckOutForm, ReadingDialogClosedByItsWindowBoxOpensNoCheckOut)
{
    ASSERT_NO_FATAL_FAILURE(openHouseList());
    // A reading confirmed earlier for another house is not handed over.
    CheckoutWaterFee = 999;
    // The next dialog, the reading dialog, is closed without confirming, so only one form is ever
    // shown.
    forms.rejectNext();
    fw->BitBtn6->click();
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(CheckoutWaterFee, 0);
    // The tenancy keeps its first snapshot value "1" and no check-out row exists.
    EXPECT_EQ(state().value(0), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
}

// A tenant found untrustworthy whose verdict cannot reach the shared list (an
// old 15-digit number) is told at the check-out, once the check-out is saved.
TEST_F(CheckOutForm, AnUntrustworthyVerdictMissingTheSharedListIsToldAfterTheSave)
{
    // A 15-digit number on the tenancy makes the verdict unwritable while the score stays
    // untrustworthy.
    server.sql(QStringLiteral("update client_into set sfzh='110101900307001' where id=%1").arg(tenancy));
    ASSERT_NO_FATAL_FAILURE(openHouseList());
    typeReadings(QStringLiteral("109"), QStringLiteral("2140"));
    QString savedWhenTold;
    // The handler records the check-out count at the moment the message appears; "1" proves the
    // notice comes after the save.
    dialogs.onShow = [&](const tv::ui::Message&) { savedWhenTold = value(QStringLiteral("select count(*) from tf")); };
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmSfTf*>(d);
        ASSERT_NE(f, nullptr);
        f->cbxBank->setCurrentIndex(f->cbxBank->findText(QStringLiteral("工行")));
        forms.expect([&](QDialog* p) { p->reject(); });   // the slip
        QTest::mouseClick(f->BitBtn7, Qt::LeftButton);
    });
    fw->BitBtn6->click();
    dialogs.onShow = nullptr;
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("退房已保存，但身份证号不是有效的18位号码，不诚信记录未写入共享黑名单！")});
    EXPECT_EQ(savedWhenTold, QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from up_data..hmd")), QStringLiteral("0"));
}

TEST_F(CheckOutForm, UnpaidBillsSendTheOperatorToThePaymentFormAndSaveNothing)
{
    // The July bill repeats the readings 106 and 2060 and is dated 2016-06-01 by the next
    // statement, so the reading dialog still shows the values typeReadings expects.
    builders().bill({.houseId = house, .month = "201607", .clientName = kTenant, .total = 800, .prevWater = 106,
                     .water = 106, .prevPower = 2060, .power = 2060});
    server.sql(QStringLiteral("update cb set cbdatetime='2016-06-01' where thismonth='201607'"));
    QString handedOver;
    // Function 28 is registered as a minimal dialog with an Edit1 line edit. The house code handed
    // to the payment form is read back from that edit.
    tv::core::RegisterFunctionForm(28, [] {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("frmSf"));
        auto* e = new QLineEdit(d);
        e->setObjectName(QStringLiteral("Edit1"));
        return d;
    });
    ASSERT_NO_FATAL_FAILURE(openHouseList());
    typeReadings(QStringLiteral("109"), QStringLiteral("2140"));
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmSfTf*>(d);
        ASSERT_NE(f, nullptr);
        f->cbxBank->setCurrentIndex(f->cbxBank->findText(QStringLiteral("工行")));
        // The payment works under its own code; the check-out's opener gets
        // its own back whether the payment is closed, done or not available.
        const int opener = FunctionCode;
        // The payment is closed once rejected and once accepted. In both cases FunctionCode is 28
        // while the payment is open and the opener's code afterwards.
        for (int way : {QDialog::Rejected, QDialog::Accepted}) {
            forms.expect([&](QDialog* p) {
                EXPECT_EQ(p->windowTitle(), QStringLiteral("租户交钱"));
                EXPECT_EQ(FunctionCode, 28);
                handedOver = child<QLineEdit>(p, "Edit1")->text();
                p->done(way);
            });
            f->BitBtn7->click();
            EXPECT_EQ(FunctionCode, opener) << way;
        }
        // An empty factory makes function 28 unavailable. The not-available message is shown, the
        // code is restored and the check-out form stays open.
        tv::core::RegisterFunctionForm(28, {});
        f->BitBtn7->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));
        EXPECT_EQ(FunctionCode, opener);
        EXPECT_TRUE(f->isVisible());
        // The bank was chosen: closing asks before the slip goes.
        dialogs.yes();
        f->reject();
    });
    fw->BitBtn6->click();
    // Each of the three OK clicks first shows kUnpaidBills, whether or not a payment form follows.
    EXPECT_EQ(dialogs.texts(), (QStringList{kUnpaidBills, kUnpaidBills, kUnpaidBills,
                                            QStringLiteral("没有该功能，请于供应商联系！"),
                                            QStringLiteral("数据已修改，是否放弃修改？")}));
    EXPECT_EQ(handedOver, QStringLiteral("A#101"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tf")), QStringLiteral("0"));
    EXPECT_EQ(state().value(0), QStringLiteral("1"));
    // The abandoned row leaves no check-out, an open tenancy and nothing waiting in the change
    // log.
    EXPECT_EQ(DM->cdsTf->ChangeCount(), 0);
}

} // namespace
