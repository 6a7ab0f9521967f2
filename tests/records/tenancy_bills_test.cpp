// A tenancy's bills and fee slips are found by its tenant's name (the
// settlement, the readings, the scores, the integrity analysis, 中途补交费用,
// 盈收统计报表). Every correction of who a tenancy's client is — 选
// another client, 选 with a client typed into the quick add, the phone and ID
// typed in 修改租户资料 — leaves each reader finding the same bills.
#include "records/clients/TenancyQuery.h"
#include "records/housekeeping/DataTidy.h"
#include "records/statistics/IntegrityIndex.h"
#include "records/statistics/RentReceivable.h"
#include "records/statistics/RentStatistics.h"
#include "records/statistics/uStat_mx_tj.h"
#include "tenancy/billing/FeeSlips.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/checkin/uRz1.h"
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/houses/uHdh.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/shared/uSel_client.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/IntegrityRule.h"
#include "core/RowAccounts.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/MeterEntry.h"
#include "tests/support/QtValues.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using tv::data::ClientDataSet;

namespace {

// Seeds one account with house A#101 let to 张三 under tenancy 701 since January, two paid bills of
// that tenancy, and a bill and fee slip of an earlier tenant also named 张三. It then checks that
// every reader of a tenancy's bills still finds the same ones after the tenant's client is
// corrected. readAll runs ten readers, each through its own code path, and returns what each found
// as text. The parameterised test records those results, applies one Correction, reads again and
// expects identical strings. It also expects the earlier tenant's rows 799 and 850 to keep their
// name. SetUp must run first, since every reader depends on the seeded rows and the fixed clock.
enum class Correction { PickAnother, PickTyped, PhoneAndIdTyped, NameTidied };

// Pairs a readable label with the correction to apply. The label is what identifies each
// instantiation when a parameterised test fails.
struct CorrectionCase {
    const char* what;
    Correction how;
};
// googletest finds this overload by argument-dependent lookup. Defining it in the same namespace
// as CorrectionCase makes failure output print the label instead of raw bytes.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.what; }

class TenancyBills : public ConnectedClient, public ::testing::WithParamInterface<CorrectionCase> {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        // Pins the clock at 20 April 2024, the same day batch() and receivable() pass explicitly.
        // At that date the tenancy is paid until 15 May and the next bill to prepare is May's.
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 4, 20), QTime(10, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        // Every seeded row stores this account name in ztname, so the account clauses used by the
        // readers see exactly these rows.
        z = server.phone();
        // Lets forms that create TfrmSel_client by name get a real picker. TearDown clears the
        // registry so it does not leak into other tests.
        tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"),
                                    [] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
        // A#101 let to 张三 since January (check-in readings 100 / 400), two
        // paid bills (the last 250 / 900), paid until 15 May; 李四 is another
        // client of the account.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(901,305,'工行','%1')").arg(z));
        // Row 901 is the sflx_type that tenancy 701 and both fee slips refer to.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,dxze,expand10,myzj,bl2,bl3,z2,z3,zjyxq,"
                                  "zjyxq_sd,bm_id,ztname) values(501,4,'A#101','A','A','N501',1,1000,1,1,2,1,'2024-05-15',"
                                  "'2024-05-15',1,'%1')")
                       .arg(z));
        // 李四 (602) is the client PickAnother chooses. 张三's phone 13900000001 is the value
        // PhoneAndIdTyped overwrites and then expects on the tenancy.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,expand19,expand8,zdb,js_man,istrue,ztname) "
                                  "values(601,2,'601','张三','110101199003071234','13900000001','6222-1',501,'A#101','A#101',1,'%1'),"
                                  "(602,2,'602','李四','110101198511112345','13900000002','6222-2',0,'','',1,'%1')")
                       .arg(z));
        // The tenancy names its client twice: by kh_id 601 and by the name zkhname. Its check-in
        // readings, ls 100 and df 400, are what a checkout proposes when the tenancy has no bill
        // yet.
        server.sql(QStringLiteral("insert into client_into(id,dj_h,hth,fw_id,fw_code,glc,kh_id,zkhname,lxdh,sfzh,jzlx,jfdate,jznum,"
                                  "ls,df,cs_cb_date,startdate,enddate,zjyxq_zx,sflx_type,istrue,bm_id,ztname) values(701,'Rzd0000001',"
                                  "701,501,'A#101','A',601,'张三','13900000001','110101199003071234','月交租',15,1,100,400,"
                                  "'2024-01-15','2024-01-15','2025-01-14','2024-02-15',901,1,1,'%1')")
                       .arg(z));
        // Bill 802 is the later one: its readings 250/900 are the previous readings every reader
        // is expected to find. The late days 2 and 3 add up to the 5 taken from 100 for the
        // expected score of 95.
        bill(801, "202403", "2024-03-16", "2024-04-15", 100, 180, 400, 700, "2024-03-18", 2);
        bill(802, "202404", "2024-04-16", "2024-05-15", 180, 250, 700, 900, "2024-04-18", 3);
        // The bills of the house's earlier tenant, also named 张三, stay his.
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,lxr,kh_id,hth,ls,df,isover,istrue,ztname) values"
                                  "(799,501,'A#101','202312','张三',600,600,90,300,1,0,'%1')")
                       .arg(z));
        // A fee slip of the tenancy collected in April, and one of the earlier tenant's.
        server.sql(QStringLiteral("insert into bfy(id,dj_h,fw_id,code,glc,khname,hth,fwzj,hj,expand9,sflx_type,ztname) values"
                                  "(851,'Bfd0000001',501,'A#101','A','张三','701',200,200,'2024-04-05',901,'%1'),"
                                  "(850,'Bfd0000000',501,'A#101','A','张三','600',100,100,'2023-11-10',901,'%1')")
                       .arg(z));
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // Inserts a paid bill (isover=1) of tenancy 701, client 601 and house 501. upls/upydl are the
    // previous water and power readings, and ls/df the new ones. Qt parses %10 and %11 as
    // two-digit markers, so .arg(id) fills only %1. The three-string .arg fills %2 through %4, and
    // both %4 slots get `until`.
    void bill(int id, const char* month, const char* start, const char* until, double upls, double ls, double upydl,
              double df, const char* paidOn, int lateDays)
    {
        server.sql(QStringLiteral("insert into cb(id,dj_h,fw_id,fw_code,glc,thismonth,lxr,kh_id,lxdh,sfzh,hth,cb_update,zjyxq,"
                                  "cbdatetime,upls,ls,upydl,df,fwzj,zj,ysje,ssje,isover,istrue,iscb,cldate,qfday1,jfdate,ztname) "
                                  "values(%1,'Sfd%1','501','A#101','A','%2','张三',601,'13900000001','110101199003071234',701,"
                                  "'%3','%4','%4',%5,%6,%7,%8,1000,1000,1000,1000,1,1,1,'%9',%10,15,'%11')")
                       .arg(id)
                       .arg(QLatin1String(month), QLatin1String(start), QLatin1String(until))
                       .arg(upls)
                       .arg(ls)
                       .arg(upydl)
                       .arg(df)
                       .arg(QLatin1String(paidOn))
                       .arg(lateDays)
                       .arg(z));
    }

    // QString::arg(double) uses the shortest form, so 250.0 and 900.0 give "250/900", the text the
    // expectations use.
    static QString readings(double water, double power) { return QStringLiteral("%1/%2").arg(water).arg(power); }
    static double real(ClientDataSet& c, const char* f) { return c.FieldByName(QLatin1String(f)).AsFloat(); }
    // Returns the id column in the query's own order, joined by commas, for example "802,801". It
    // returns an empty string when no row matches.
    QString ids(const QString& sql)
    {
        ClientDataSet c;
        OpenSql(sql, &c);
        QStringList r;
        for (c.First(); !c.Eof(); c.Next())
            r << c.FieldByName(QStringLiteral("id")).AsString();
        return r.join(QLatin1Char(','));
    }

    // 结算租金及水电: the previous readings of the bill it prepares.
    QString settlement()
    {
        QString found;
        MonthlySettlement road;
        // Captures the prepared bill's previous readings at the point where the settlement asks
        // for new ones. Returning false declines to type any.
        road.askReadings = [&] {
            found = readings(real(*DM->cdsCb, "upls"), real(*DM->cdsCb, "upydl"));
            return false;
        };
        road.openPayment = [](const QString&) {};
        const SettlementHouse house{QStringLiteral("501"), QStringLiteral("A#101"), QStringLiteral("N501"), QStringLiteral("A"),
                                    true, QDate(2024, 5, 15), QStringLiteral("月交租"), QString()};
        road.Run(house);
        return found;
    }
    // 每月抄表: a new reading of May, the house picked.
    QString meterEntry()
    {
        // NewReadingOfA101 appends a reading for the house. Setting the year and month to May
        // before RefreshReadingPeriod makes it look up the previous readings for May.
        tvtest::NewReadingOfA101(DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("cb_year")).setAsString(QStringLiteral("2024"));
        DM->cdsCb->FieldByName(QStringLiteral("cb_month")).setAsString(QStringLiteral("05"));
        RefreshReadingPeriod(DM->cdsCb);
        const QString found = readings(real(*DM->cdsCb, "upls"), real(*DM->cdsCb, "upydl"));
        // Discards the appended row, so this reader writes nothing and the readers after it see
        // the same data.
        DM->cdsCb->Cancel();
        return found;
    }
    // 批量抄表 查询结算数据 (the whole month): the row's previous readings.
    QString batch()
    {
        ClientDataSet list;
        // Returns "not listed" when A#101 is missing from the list, so a house that drops out of
        // the batch fails as a visible mismatch rather than reading a wrong row.
        RebuildWorkList(list, {QStringLiteral("202405"), true, 0, QDate(2024, 4, 20)}, {}, nullptr);
        if (!list.Locate(QStringLiteral("fw_code"), tv::data::Value(QStringLiteral("A#101"))))
            return QStringLiteral("not listed");
        return readings(real(list, "ls"), real(list, "df"));
    }
    // 退房处理: the readings its dialog proposes, and the tenant's score.
    QString checkoutReadings()
    {
        const CheckoutReadingStart s = LoadCheckoutReadings(QStringLiteral("501"));
        return s.prevWater + QLatin1Char('/') + s.prevPower;
    }
    QString checkoutScore()
    {
        const TenantScore s = CheckOutScore(QStringLiteral("501"));
        return QStringLiteral("%1 bills, %2").arg(s.bills).arg(s.score);
    }
    // 信息综合查询's 历史收租情况 of the tenancy.
    QString history() { return ids(tv::records::TenancyBillsSql(501)); }
    // 房租应收已收表: the month's received rents, and the scores it shows for
    // the contracts that end soon.
    QString receivable()
    {
        // Uses the same date as the fixed clock, so "this month" and "ending soon" are measured
        // from 20 April 2024.
        const tv::records::ReceivableContext c{QDate(2024, 4, 20), 0, QStringLiteral("400")};
        ClientDataSet rents;
        OpenSql(tv::records::ReceivableListSql(tv::records::ReceivableTab::Received, c), &rents);
        QStringList received;
        for (rents.First(); !rents.Eof(); rents.Next())
            received << rents.FieldByName(QStringLiteral("ts")).AsString();
        ClientDataSet scores;
        OpenSql(tv::core::IntegrityScoresSql(tv::records::ReceivableScoreHouses(tv::records::ReceivableTab::ContractsEnding, c)),
                &scores);
        QStringList s;
        for (scores.First(); !scores.Eof(); scores.Next())
            s << scores.FieldByName(QStringLiteral("fw_code")).AsString() + QLatin1Char('=')
                     + scores.FieldByName(QStringLiteral("cxzs")).AsString();
        // Joins both parts into one string, received months then scores, for example "202404
        // A#101=95".
        return received.join(QLatin1Char(',')) + QLatin1Char(' ') + s.join(QLatin1Char(','));
    }

    // 诚信指数查询's 开始分析: the scores table rebuilt.
    QString integrity()
    {
        // Runs the rebuild statements in the order given and only then reads the table, so the
        // scores reflect the current bills.
        for (const QString& unit : tv::records::IntegrityRebuildUnits())
            ExecSql(unit);
        ClientDataSet rows;
        OpenSql(tv::records::IntegrityTableSql(), &rows);
        QStringList s;
        for (rows.First(); !rows.Eof(); rows.Next())
            s << rows.FieldByName(QStringLiteral("fw_code")).AsString() + QLatin1Char('=')
                     + rows.FieldByName(QStringLiteral("cxzs")).AsString();
        return s.join(QLatin1Char(','));
    }

    // 中途补交费用's 查询 by the room and the tenancy's tenant, since it began.
    QString feeSlips()
    {
        // Reads the tenant's name back from the tenancy rather than using a literal. After a
        // rename or a re-pick, the slips must still be found under the new name. Slip 850 belongs
        // to contract 600, so it is expected to stay out.
        const QString tenant = server.value(QStringLiteral("select zkhname from client_into where id=701"));
        return ids(FeeSlipsSql(QStringLiteral("A#101"), tenant, QDate(2024, 1, 15), QDate(2024, 4, 20)));
    }
    // 盈收统计报表 of April: the house's lines (one per house and client).
    QString profit()
    {
        // Counts the lines for A#101 only. A correction that splits the house's April bills across
        // two client names would show "2 lines" instead of 1.
        FillStatistics(QStringLiteral("FGetMx2"), QStringLiteral("202404"));
        ClientDataSet rows;
        OpenSql(tv::records::ProfitStatListSql(), &rows);
        int lines = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            lines += rows.FieldByName(QStringLiteral("fw_code")).AsString() == QStringLiteral("A#101");
        return QStringLiteral("%1 lines").arg(lines);
    }

    // The order here must match the `want` array in the test, and each label names the reader when
    // an expectation fails.
    std::vector<std::pair<const char*, QString>> readAll()
    {
        return {{"结算", settlement()},          {"每月抄表", meterEntry()},      {"批量抄表", batch()},
                {"退房 readings", checkoutReadings()}, {"退房 score", checkoutScore()}, {"租客历史", history()},
                {"房租应收已收表", receivable()},      {"诚信指数", integrity()},      {"中途补交费用", feeSlips()},
                {"盈收统计报表", profit()}};
    }

    // The corrections, as the operator makes them.
    void pickInCorrection(const std::function<void(TfrmSel_client*)>& pick)
    {
        FunctionCode = 26;
        FunctionTitle = QStringLiteral("客户入住纠正");
        OpenSql(QStringLiteral("select id,code,expand12,expand13 from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
        TfrmRz1 f;
        f.show();
        // The correction form acts on the current record of cdsClient_into, so tenancy 701 must be
        // located before any button is clicked.
        ASSERT_TRUE(DM->cdsClient_into->Locate(QStringLiteral("id"), tv::data::Value(qint64(701))));
        f.BitBtn18->click();
        // Registered before the clicks that open the picker, so the handler runs while the modal
        // dialog is up. Activating the dialog makes focus-dependent widgets behave as they would
        // for a user.
        forms.expect([&](QDialog* d) {
            auto* picker = static_cast<TfrmSel_client*>(d);
            QApplication::setActiveWindow(picker);
            pick(picker);
        });
        f.btnSel->click();
        f.BitBtn2->click();
        // No message box and no edit state left open mean the correction saved without being
        // refused.
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_FALSE(f.Editing());
    }
    void correct(Correction how)
    {
        switch (how) {
        case Correction::PickAnother:
            pickInCorrection([](TfrmSel_client* p) {
                ASSERT_TRUE(p->cdsClient->Locate(QStringLiteral("name"), tv::data::Value(QStringLiteral("李四"))));
                p->btnSelect->click();
            });
            EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=701")), QStringLiteral("李四"));
            break;
        case Correction::PickTyped:
            pickInCorrection([](TfrmSel_client* p) {
                p->btnAdd->click();
                p->edt_name->setFocus();
                // Inserted one character at a time, like typing. The apostrophe means any reader
                // that builds SQL text from the tenant's name must quote it correctly to still
                // find the bills.
                for (const QChar c : QStringLiteral("O'Neil 王"))
                    p->edt_name->insert(QString(c));   // as typed
                p->edt_phone->setFocus();
                QTest::keyClicks(p->edt_phone, QStringLiteral("13900000003"));
                p->btnSaveSelect->click();
            });
            EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=701")), QStringLiteral("O'Neil 王"));
            break;
        case Correction::PhoneAndIdTyped: {
            // TfrmHdh edits the current record of DM->cdsClient, so client 601 is opened and put
            // into edit mode before the form is shown.
            OpenSql(QStringLiteral("select * from baseinfo where flag=2 and istrue=1 and id=601") + ZtAndClause, DM->cdsClient);
            DM->cdsClient->Edit();
            TfrmHdh f;
            f.show();
            f.edtPhone->setFocus();
            // Selecting all first makes the typed keys replace the old phone number instead of
            // adding to it; the same applies to the ID number below.
            f.edtPhone->selectAll();
            QTest::keyClicks(f.edtPhone, QStringLiteral("13700000009"));
            f.edtIdNo->setFocus();
            f.edtIdNo->selectAll();
            QTest::keyClicks(f.edtIdNo, QStringLiteral("110101199003070000"));
            f.btnSave->click();
            EXPECT_EQ(dialogs.texts(), QStringList());
            EXPECT_EQ(server.value(QStringLiteral("select lxdh from client_into where id=701")), QStringLiteral("13700000009"));
            break;
        }
        case Correction::NameTidied: {
            // The client's name changed behind the tenancy; 数据整理 carries it over.
            server.sql(QStringLiteral("update baseinfo set name='张三丰' where id=601"));
            const QString clause = RowAccountClause(tv::records::TidyAccount());
            // Applies every tidy phase in the order TidyPhases gives. Each plan is built from the
            // data left by the phases before it, which is how the new name reaches zkhname.
            for (const tv::records::TidyPlanner plan : tv::records::TidyPhases())
                tv::records::ApplyTidyPlan(plan(clause, {}));
            EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=701")), QStringLiteral("张三丰"));
            break;
        }
        }
    }

    // The account name that SetUp reads once and writes into every seeded row.
    QString z;
};

TEST_P(TenancyBills, EveryReaderFindsTheSameBillsAfterTheCorrection)
{
    const auto before = readAll();
    // What each finds on the untouched account: the tenancy's last paid bill,
    // its two paid bills (not the earlier tenant's), its score 100 - 5.
    const char* want[] = {"250/900", "250/900",         "250/900",  "250/900",
                          "2 bills, 95", "802,801", "202404 A#101=95", "A#101=95", "851", "1 lines"};
    // Guards the index loop below: a reader added to readAll without a matching expectation fails
    // here.
    ASSERT_EQ(before.size(), std::size(want));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].second, QString::fromUtf8(want[i])) << before[i].first;

    correct(GetParam().how);
    // The comparison is with what the same reader found before the correction, not with `want`, so
    // each reader must be unchanged by every kind of correction.
    const auto after = readAll();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
    // The earlier tenancy's bill and slip keep their tenant.
    EXPECT_EQ(server.value(QStringLiteral("select lxr from cb where id=799")), QStringLiteral("张三"));
    EXPECT_EQ(server.value(QStringLiteral("select khname from bfy where id=850")), QStringLiteral("张三"));
}

// 退房 before the tenancy's first bill proposes the readings it began with,
// not the last bill of an earlier tenancy of the same name in the same house.
class TenancyOwnBills : public TenancyBills {};

// TenancyOwnBills is a plain fixture on top of TenancyBills, so this test runs once and never
// calls GetParam. The earlier tenant's bill 799 (readings 90/300) stays in place, which makes a
// lookup by name alone return the wrong readings.
TEST_F(TenancyOwnBills, TheCheckOutProposesThisTenancysReadingsNotAnEarlierNamesakes)
{
    // 张三 left A#101 (his last bill 90 / 300, ended) and came back with the meters at 95 / 950.
    server.sql(QStringLiteral("delete from cb where id in (801,802)"));
    server.sql(QStringLiteral("update client_into set ls=95,df=950 where id=701"));
    EXPECT_EQ(checkoutReadings(), QStringLiteral("95/950"));
    // With a bill of its own, the tenancy's last bill.
    bill(803, "202402", "2024-02-16", "2024-03-15", 95, 130, 950, 1000, "2024-02-18", 0);
    // Once bill 803 exists, its new readings 130/1000 replace the check-in readings 95/950.
    EXPECT_EQ(checkoutReadings(), QStringLiteral("130/1000"));
}

// Each of the four corrections gets its own instance of
// EveryReaderFindsTheSameBillsAfterTheCorrection, with fresh rows from SetUp.
INSTANTIATE_TEST_SUITE_P(Corrections, TenancyBills,
                         ::testing::Values(CorrectionCase{"选 another client", Correction::PickAnother},
                                           CorrectionCase{"选 a client typed into the quick add", Correction::PickTyped},
                                           CorrectionCase{"the phone and ID typed in 修改租户资料", Correction::PhoneAndIdTyped},
                                           CorrectionCase{"the client's name carried over by 数据整理", Correction::NameTidied}));

} // namespace
