// A second try stores what the first would have: each save that computes
// into its row (dates, numbers, amounts) is refused once by the server (a
// trigger of the test), then saved again; the stored rows equal those of a
// twin run on an identical fixture, saved at the first try on a server of its
// own. A save that stepped a value in place on the first try would store it
// stepped twice.
#include "tenancy/billing/FeeSlips.h"
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/checkin/CheckIn.h"
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/shared/ReadingCorrection.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/FailingRequests.h"
#include "tests/support/MeterEntry.h"
#include "tests/support/RowDifference.h"
#include "core/Reconnect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

using tv::data::ClientDataSet;

namespace {

class SecondTry;

// One save: the fixture it starts from, what the form does up to 保存, 保存
// itself (throws or gives false when refused), and the table whose write the
// server refuses once.
struct Save {
    const char* name;
    const char* refusedTable;
    std::function<void(SecondTry&)> fixture;
    std::function<void(SecondTry&)> prepare;
    std::function<bool(SecondTry&)> save;
    // Every try writes its own log row (a batch run logs itself, whatever it made).
    bool logsEachTry = false;
};

// What the saves write, compared whole but for the row ids the server hands out.
const char* const kTables[] = {"cb", "client_into", "tf", "bfy", "baseinfo", "log1"};

class SecondTry : public ConnectedClient, public ::testing::WithParamInterface<int> {
public:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        setSession();
    }
    void TearDown() override
    {
        workList.reset();
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    static void setSession()
    {
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("房屋信息");
        DefaultSettleDay = QStringLiteral("10");
    }

    // The server the fixture and the comparison go to (the twin's after connectTwin).
    tvtest::AppServerFixture& current() { return twin ? *twin : server; }
    // Through the client's own connection (an admin command starts a process).
    void sql(const QString& text) { ExecSql(text); }
    QString acct() { return QLatin1Char('\'') + current().phone() + QLatin1Char('\''); }

    // The client moves to a fresh server of its own, with an empty account.
    void connectTwin()
    {
        dm.reset();
        twin = std::make_unique<tvtest::AppServerFixture>();
        prog.write(QStringLiteral("login.ini"),
                   QStringLiteral("[login1]\nip=\nserver1=%1\nserver2=\nserver21=%1\nserver22=\ndk=%2\nzjc=zjc\n"
                                  "zjc1=zjc1\nsf_zj=1\nw_sd=0\n")
                       .arg(twin->host())
                       .arg(twin->port())
                       .toUtf8());
        ResetSession();
        dm = std::make_unique<TDM>(prog.path());
        LoginPhone = twin->phone();
        LoginPassword = twin->password();
        SetAccountName(twin->phone());
        OperatorCode = QStringLiteral("system");
        ASSERT_TRUE(ConnectDataServer(QString()));
        setSession();
    }

    // Every row of the tables the saves write, as "table: column=value ...",
    // without the id column.
    QStringList stored()
    {
        QStringList out;
        for (const char* table : kTables) {
            const QStringList lines = current()
                                          .sql(QStringLiteral("select * from %1").arg(QLatin1String(table)))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.isEmpty())
                continue;
            const QStringList header = lines.first().split(QLatin1Char('\t'));
            for (int i = 1; i < lines.size(); ++i) {
                const QStringList cells = lines[i].split(QLatin1Char('\t'));
                QString row = QString::fromLatin1(table) + QLatin1Char(':');
                for (int c = 0; c < header.size() && c < cells.size(); ++c)
                    if (header[c] != QLatin1String("id") && !cells[c].isEmpty())
                        row += QLatin1Char(' ') + header[c] + QLatin1Char('=') + cells[c];
                out << row;
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The fixture's rows: a building, a bank, a vacant house 502 and a client
    // 601, a let house 501 (monthly, settled on the 15th, paid until
    // 2024-05-15, readings 100 / 1000, a rent-free month) with its tenant 1501.
    void baseFixture()
    {
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(401,16,'A区','A',%1)").arg(acct()));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行',%1)").arg(acct()));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,dxze,expand7,expand30,expand10,myzj,expand13,expand14,field1,"
                           "yj1,yj2,yj3,yj4,bm_id,ztname) values(502,4,'A#102','N502','A','A',0,1000,0,0,0,0,0,0,0,502,%1)")
                .arg(acct()));
        sql(QStringLiteral("insert into baseinfo(id,flag,name,expand4,expand2,expand8,ztname) values(601,2,'李四','139','',0,%1)")
                .arg(acct()));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand30,expand7,dxze,ztname,expand10,myzj,bl2,bl3,z2,z3,zjyxq,"
                           "zjyxq_sd,bm_id,mz1) values(501,4,'A#101','A','A','N501',%1,1,1000,1,1,2,1,'2024-05-15',"
                           "'2024-05-15',501,'202405')")
                .arg(acct()));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand8,ztname) values(1501,2,'1501','张三',501,%1)").arg(acct()));
        sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,enddate,"
                           "hth,startdate,istrue,ztname) values(2501,501,'A#101',1501,'张三','月交租',15,1,100,1000,"
                           "'2024-01-15','2025-01-14',2501,'2024-01-15',1,%1)")
                .arg(acct()));
    }
    // An unpaid bill of the let house for May (made by the settlement of the 15th).
    void unpaidBill()
    {
        sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,cb_year,cb_month,lxr,hth,cb_update,zjyxq,zjyxq_sd,"
                           "fwzj,zj,ysje,ssje,isover,istrue,iscb,jfdate,jzlx,bm_id,ztname) values(801,501,'A#101','202405',"
                           "'2024','05','张三','2501','2024-05-16','2024-06-15','2024-06-15',1000,1000,1000,1000,0,1,1,15,"
                           "'月交租',501,%1)")
                .arg(acct()));
    }

    // The rows of the tables the saves write, as the fixture found them: none
    // but the account's own (its operator). Cheaper than a server of its own.
    static void clearRows()
    {
        for (const char* table : kTables)
            ExecSql(QStringLiteral("delete from %1%2").arg(QLatin1String(table),
                                                           qstrcmp(table, "baseinfo") == 0
                                                               ? QStringLiteral(" where id>=400")
                                                               : QString()));
    }
    // stored() read through the client's own connection; the ids the server
    // hands out (a row's own, a tenancy's number made of it, the check-out's
    // link on its tenancy) are left out.
    static QStringList storedAsRead()
    {
        QStringList out;
        for (const char* table : kTables) {
            ClientDataSet ds;
            OpenSql(QStringLiteral("select * from %1").arg(QLatin1String(table)), &ds);
            const int id = ds.FieldIndex(QStringLiteral("id"));
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const QString own = id >= 0 ? ds.Fields(id).AsString() : QString();
                QString row = QString::fromLatin1(table) + QLatin1Char(':');
                for (int c = 0; c < ds.FieldCount(); ++c) {
                    const QString v = ds.Fields(c).AsString();
                    const QString name = ds.Fields(c).FieldName();
                    if (c != id && !v.isEmpty() && !(v == own && name == QLatin1String("hth"))
                        && name != QLatin1String("tf_id"))
                        row += QLatin1Char(' ') + ds.Fields(c).FieldName() + QLatin1Char('=') + v;
                }
                out << row;
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The server refuses every write to `table` until dropped.
    void refuseWrites(const char* table)
    {
        for (const char* when : {"insert", "update"})
            current().sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_%1 before %1 on %2 "
                                         "begin select raise(abort, '服务器拒绝保存'); end")
                              .arg(QLatin1String(when), QLatin1String(table)),
                          true);
    }
    void acceptWrites()
    {
        current().sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_insert"), true);
        current().sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_update"), true);
    }

    // 保存: true when saved; a refusal shown or thrown gives false.
    bool trySave(const Save& s)
    {
        try {
            return s.save(*this);
        } catch (const std::exception& e) {
            lastRefusal = QString::fromUtf8(e.what());
            return false;
        }
    }

    std::unique_ptr<tvtest::AppServerFixture> twin;
    std::unique_ptr<ClientDataSet> workList; // the batch settlement's list
    QString lastRefusal;
};

// The forms' preparations, as they fill their rows.
void prepareReading(SecondTry&)
{
    tvtest::NewReadingOfA101(DM->cdsCb);
    ASSERT_TRUE(RefreshReadingPeriod(DM->cdsCb));
    DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(110);
    DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1010);
}

void prepareCheckIn(SecondTry&)
{
    ClientDataSet* cds = DM->cdsClient_into;
    PickedHouseId = QStringLiteral("502");
    PickedCode = QStringLiteral("A#102");
    PickedDxze = QStringLiteral("N502");
    PickedInfo = QStringLiteral("A");
    OpenCheckInDataSet(cds);
    StartCheckInRow(cds);
    FillCheckInFromHouse(cds);
    PickedId = QStringLiteral("601");
    PickedName = QStringLiteral("李四");
    PickedPhone = QStringLiteral("139");
    PickedIdNo.clear();
    ASSERT_TRUE(TakePickedClient(cds));
    cds->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
}

CheckoutTenant gTenant;
void prepareCheckOut(SecondTry&)
{
    PickedHouseId = QStringLiteral("501");
    PickedCode = QStringLiteral("A#101");
    PickedInfo = QStringLiteral("A");
    const CheckoutReadingStart s = LoadCheckoutReadings(PickedHouseId);
    QString error;
    ASSERT_TRUE(ConfirmCheckoutReadings(PickedHouseId, s.prevWater, s.prevPower, QStringLiteral("110"),
                                        QStringLiteral("1010"), error));
    OpenCheckOutDataSet(DM->cdsTf);
    StartCheckOutRow(DM->cdsTf);
    gTenant = FillCheckOutFromTenancy(DM->cdsTf);
    DM->cdsTf->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
}

MonthlySettlement::Outcome settle()
{
    MonthlySettlement r;
    r.askReadings = [] {
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(110);
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1010);
        return true;
    };
    r.openPayment = [](const QString&) {};
    r.showWait = [](bool) {};
    return r.Run({QStringLiteral("501"), QStringLiteral("A#101"), QStringLiteral("N501"), QStringLiteral("A"), true,
                  QDate(2024, 5, 15), QStringLiteral("月交租")});
}

const Save kSaves[] = {
    {"meter entry", "cb", [](SecondTry& t) { t.baseFixture(); }, prepareReading,
     [](SecondTry&) { return SaveMeterReading(DM->cdsCb, {}) == ReadingSaveResult::Saved; }},
    {"settlement", "cb", [](SecondTry& t) { t.baseFixture(); }, [](SecondTry&) {},
     [](SecondTry&) { return settle() == MonthlySettlement::Outcome::Saved; }},
    {"check-in", "client_into", [](SecondTry& t) { t.baseFixture(); }, prepareCheckIn,
     [](SecondTry&) { return SaveCheckIn(DM->cdsClient_into), true; }},
    {"check-out", "tf", [](SecondTry& t) { t.baseFixture(); }, prepareCheckOut,
     [](SecondTry&) { return SaveCheckOut(DM->cdsTf, gTenant, CheckOutScore(QStringLiteral("501"))), true; }},
    {"payment", "cb",
     [](SecondTry& t) {
         t.baseFixture();
         t.unpaidBill();
     },
     [](SecondTry&) {
         OpenSql(UnpaidBillsSql(), DM->cdsCb);
         ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(801))));
         StartCollecting(*DM->cdsCb);
         DM->cdsCb->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
     },
     [](SecondTry&) { return CollectPayment(*DM->cdsCb) != 0; }},
    {"fee slip", "bfy", [](SecondTry& t) { t.baseFixture(); },
     [](SecondTry&) {
         StartNewFeeSlip(*DM->cdsBfy, QStringLiteral("501"), QStringLiteral("A#101"), QStringLiteral("A"));
         DM->cdsBfy->FieldByName(QStringLiteral("fwzj")).setAsFloat(120);
         DM->cdsBfy->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
         RecomputeFeeSlipTotal(*DM->cdsBfy);
     },
     [](SecondTry&) { return SaveFeeSlip(*DM->cdsBfy), true; }},
    {"batch house", "cb", [](SecondTry& t) { t.baseFixture(); },
     [](SecondTry& t) {
         t.workList = std::make_unique<ClientDataSet>();
         RebuildWorkList(*t.workList, {QStringLiteral("202405"), true, 0, QDate(2024, 5, 20)}, nullptr, nullptr);
         ASSERT_EQ(t.workList->RecordCount(), 1);
     },
     [](SecondTry& t) {
         BatchRun run;
         return run.Run(*t.workList).done == 1;
     },
     true},
    {"reading correction", "cb",
     [](SecondTry& t) {
         t.baseFixture();
         t.unpaidBill();
         t.sql(QStringLiteral("update cb set upls=100,ls=105,lsyl=5,sfprice=2,lsfy=10,upydl=1000,df=1000 where id=801"));
     },
     [](SecondTry&) {
         OpenSql(QStringLiteral("select * from cb where id=801"), DM->cdsCb);
         DM->cdsCb->Edit();
         DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(112);
     },
     [](SecondTry&) {
         // 确定 prices the changed reading again, then saves.
         QString refusal;
         if (!RepriceCorrectedBill(DM->cdsCb, CorrectedBillValue::WaterReading, refusal))
             throw std::runtime_error(refusal.toStdString());
         SaveCorrectedReadings(DM->cdsCb);
         return true;
     }},
    {"check-in correction", "client_into", [](SecondTry& t) { t.baseFixture(); },
     [](SecondTry&) {
         OpenSql(CorrectionAllSql(), DM->cdsClient_into);
         DM->cdsClient_into->Edit();
         DM->cdsClient_into->FieldByName(QStringLiteral("yj1")).setAsFloat(800);
         ASSERT_TRUE(ApplyCorrectionAmountRule(DM->cdsClient_into, QStringLiteral("800")));
     },
     [](SecondTry&) { return SaveCorrection(DM->cdsClient_into, true), true; }},
};

TEST_P(SecondTry, StoresWhatTheFirstTryWouldHave)
{
    const Save& s = kSaves[GetParam()];
    SCOPED_TRACE(s.name);

    // Refused once, then saved again.
    s.fixture(*this);
    ASSERT_NO_FATAL_FAILURE(s.prepare(*this));
    refuseWrites(s.refusedTable);
    EXPECT_FALSE(trySave(s));
    acceptWrites();
    ASSERT_TRUE(trySave(s)) << lastRefusal.toStdString() << " | "
                                   << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
    QStringList again = stored();

    // The twin, saved at the first try.
    ASSERT_NO_FATAL_FAILURE(connectTwin());
    s.fixture(*this);
    ASSERT_NO_FATAL_FAILURE(s.prepare(*this));
    ASSERT_TRUE(trySave(s)) << lastRefusal.toStdString();
    QStringList first = stored();

    if (s.logsEachTry) {
        const auto bills = [](const QString& row) { return !row.startsWith(QLatin1String("log1:")); };
        QStringList kept;
        std::copy_if(again.begin(), again.end(), std::back_inserter(kept), bills);
        again = kept;
        kept.clear();
        std::copy_if(first.begin(), first.end(), std::back_inserter(kept), bills);
        first = kept;
    }
    EXPECT_EQ(again.join(QLatin1Char('\n')).toStdString(), first.join(QLatin1Char('\n')).toStdString());
}

// A failure anywhere in a save, then a second try: for every request the save
// sends, that request fails (a server error, then a dropped connection and
// the reconnect the program makes), and 保存 again stores what the twin saved
// at the first try. A save that changed its row before a read that failed
// (dates stepped, an amount taken off) would step it again.
TEST_P(SecondTry, AFailureAtAnyRequestThenASecondTry)
{
    const Save& s = kSaves[GetParam()];
    SCOPED_TRACE(s.name);
    tvtest::FailingRequests fail;
    const auto withoutLogs = [&](QStringList rows) {
        if (s.logsEachTry)
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [](const QString& r) { return r.startsWith(QLatin1String("log1:")); }),
                       rows.end());
        return rows;
    };

    // The twin, saved at the first try: its rows and the requests the save sends.
    clearRows();
    s.fixture(*this);
    ASSERT_NO_FATAL_FAILURE(s.prepare(*this));
    fail.reset();
    ASSERT_TRUE(trySave(s)) << lastRefusal.toStdString();
    const int requests = fail.count();
    ASSERT_GT(requests, 0);
    const QStringList first = withoutLogs(storedAsRead());

    QStringList failedAt;
    for (const auto fault : {tv::remote::RequestFault::ServerError, tv::remote::RequestFault::Dropped}) {
        for (int n = 1; n <= requests; ++n) {
            const bool dropped = fault == tv::remote::RequestFault::Dropped;
            clearRows();
            s.fixture(*this);
            ASSERT_NO_FATAL_FAILURE(s.prepare(*this));
            fail.failAt(n, fault);
            const bool savedAnyway = trySave(s);
            const QString request = fail.failedRequest();
            SCOPED_TRACE((dropped ? "dropped at request " : "server error at request ") + std::to_string(n) + " ("
                         + request.toStdString() + ")");
            fail.reset();
            if (!savedAnyway) {
                if (dropped) {
                    ReconnectDataServer();
                    ASSERT_TRUE(DM->socket_data->Connected());
                }
                // A batch makes each house's bill in a unit of its own: when only
                // its closing log row failed, the second run finds nothing left.
                const bool saved = trySave(s);
                if (!s.logsEachTry)
                    ASSERT_TRUE(saved) << lastRefusal.toStdString() << " | "
                                       << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
            }
            const QStringList again = withoutLogs(storedAsRead());
            if (again != first) {
                failedAt << QStringLiteral("%1 %2 (%3)").arg(dropped ? "dropped" : "error").arg(n).arg(request);
                ADD_FAILURE() << tvtest::RowDifference(again, first).toStdString();
            }
        }
    }
    EXPECT_TRUE(failedAt.isEmpty()) << failedAt.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Saves, SecondTry, ::testing::Range(0, int(std::size(kSaves))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString n = QString::fromLatin1(kSaves[info.param].name);
                             n.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
                             return n.toStdString();
                         });

} // namespace
