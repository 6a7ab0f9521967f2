// 财务流水帐 on the generated account (10,000 houses, two years of bills) with a
// year of other documents added: FGetMx_my filling the connection's work
// table for a year against one hand-written SQLite query reading the same rows
// in the same run, and the journal window opened for one month over loopback.
// Counters: rows, ratio (FGetMx_my time / hand-written query time).
#include "appserver/Methods.h"
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "records/journal/uStat_mx.h"

#include <QDateTimeEdit>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tv::appserver;
using tv::remote::Value;
using tvbench::msSince;

namespace {

// Every document below is written with this as its ztname, and the hand-written query filters on
// it as ?3.
const char* const kAccount = tvbench::kAccountPhone;

// Formats a day in the same form as the generator's dates, e.g. day(2015, 4, 1) gives "2015-04-01
// 00:00:00.000".
std::string day(int y, int m, int d)
{
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d 00:00:00.000", y, m, d);
    return b;
}

// A year (April 2015 to March 2016) of the documents the generator does not
// make: check-outs, mid-term fees, other income and expenses, deposits,
// owner and fixed-expense payments, owner-house expenses.
void addOtherDocuments(const std::string& dir)
{
    // Every insert below runs in one write transaction on the store itself, before any server is
    // started on it.
    Db db(dir, Module::Data, Syntax::Plain);
    db.writeTransaction([&] {
        // Up to 2,000 let houses (flag 4), lowest ids first, give the documents their fw_id and
        // code; the loop cycles through them by i modulo their count.
        Stmt house(db.handle(), "SELECT id, code FROM baseinfo WHERE flag=4 ORDER BY id LIMIT 2000");
        std::vector<std::pair<std::int64_t, std::string>> houses;
        while (house.step())
            houses.emplace_back(house.integer(0), house.text(1));
        // Two fixed rows the documents point at: 900001 is the sflx_type of check-outs, mid-term
        // fees and owner payments and the cw_id of the other documents; 900002, whose expand7 is
        // 'B01', is their expand8 and the owner payments' fw_id, so the hand query's flag-999
        // branch reads 'B01' through it.
        db.exec("INSERT INTO baseinfo(id, flag, code, ztname) VALUES(900001, 305, '工商银行', '13800000000')");
        db.exec("INSERT INTO baseinfo(id, flag, code, name, expand7, ztname) VALUES(900002, 678, 'Y-01', '业主甲', 'B01', "
                "'13800000000')");
        // Check-outs carry fixed amounts (tfje 1650 is yj1 2000 less thfz 300 and wyj 50) and take
        // ?2 for both cldate and tfdate.
        Stmt tf(db.handle(), "INSERT INTO tf(dj_h, cldate, tfdate, fw_id, fw_code, lxr, kdr, sflx_type, thfz, wyj, yj1, "
                             "tfje, ztname) VALUES(?1, ?2, ?2, ?3, ?4, '张三', 'system', 900001, 300, 50, 2000, 1650, ?5)");
        // The four statements number their placeholders alike (?1 dj_h, ?2 date, ?3 house id, ?4
        // code, ?5 account), so bindCommon binds the same five values to each.
        Stmt bfy(db.handle(), "INSERT INTO bfy(dj_h, fw_id, code, khname, expand9, sfr, sflx_type, hj, dsf, ztname) "
                              "VALUES(?1, ?3, ?4, '张三', ?2, 'system', 900001, 80, 80, ?5)");
        // ?6 is the flag, bound per row; bm_id takes the house id, which the hand query joins for
        // expand7 when the flag is 8 or 29.
        Stmt other(db.handle(), "INSERT INTO baseinfo(flag, dj_h, code, name, bm_id, expand3, expand8, expand12, zdb, "
                                "expand30, cw_id, expand9, ztname) VALUES(?6, ?1, ?4, '项目', ?3, '张三', 900002, 120, "
                                "'system', 'system', 900001, ?2, ?5)");
        // fw_id is written as the text '900002', and the hand query's last branch casts it to
        // INTEGER to join baseinfo; ?3 and ?4 go unused but stay in range because ?5 is the
        // highest.
        Stmt owner(db.handle(), "INSERT INTO bfy_yz(dj_h, fw_id, code, khname, hj, dsf, sfr, sflx_type, expand9, ztname) "
                                "VALUES(?1, '900002', 'Y-01', '业主甲', 150, 150, 'system', 900001, ?2, ?5)");
        int n = 0;
        for (int i = 0; i < 6000; ++i) {
            const auto& [id, code] = houses[size_t(i) % houses.size()];
            const int month = i % 12;   // April 2015 .. March 2016
            // For i = 9: month 9, (9+3)/12 = 1 gives 2016, (9+3)%12+1 = 1 gives January, and 1 +
            // 9%28 gives day 10.
            const std::string date = day(2015 + (month + 3) / 12, (month + 3) % 12 + 1, 1 + i % 28);
            char dh[16];
            // Document numbers run from X0000001 upward, one per document, so each dj_h differs.
            std::snprintf(dh, sizeof dh, "X%07d", ++n);
            auto bindCommon = [&](Stmt& s) {
                s.bind(1, std::string(dh)).bind(2, date).bind(3, id).bind(4, code).bind(5, std::string(kAccount));
            };
            // Every eight documents give one check-out, one mid-term fee, one owner payment and
            // five baseinfo rows with flags 8, 23, 29, 999 and 111: 750 of each slot out of 6,000.
            switch (i % 8) {
            // reset after each step lets the prepared statement be bound and run again for the
            // next document.
            case 0: bindCommon(tf); tf.step(); tf.reset(); break;
            case 1: bindCommon(bfy); bfy.step(); bfy.reset(); break;
            case 7: bindCommon(owner); owner.step(); owner.reset(); break;
            default: {
                // Indexed by i % 8, which here is only 2..6; the first two entries are never read.
                static const std::int64_t flags[] = {0, 0, 8, 23, 29, 999, 111};
                bindCommon(other);
                other.bind(6, flags[i % 8]);
                other.step();
                other.reset();
            }
            }
        }
    });
}

// Shared by the three benchmarks below; handMs carries the hand-written query's mean time into
// BM_YearFGetMx_my.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<tvbench::ServedAccount> account;
    double handMs = 0;

    World()
    {
        const auto counts = tvbench::generateAccount(dir.path().toStdString());
        // Written before ServedAccount starts the server, so the server opens a store that already
        // holds them.
        addOtherDocuments(dir.path().toStdString());
        std::fprintf(stderr, "generated: %d houses, %d bills, 6000 other documents\n", counts.houses, counts.bills);
        // The clock stands on the last day of the journal's year.
        account = std::make_unique<tvbench::ServedAccount>(dir.path(), QDateTime(QDate(2016, 3, 31), QTime(9, 0)));
        CanAudit = true;
        FunctionCode = 2;
    }
};

World& world()
{
    return tvbench::sharedWorld<World>();
}

// The same rows as the journal's fill for 2015-04-01 .. 2016-03-31, written by
// hand as one query (no work table): one branch per kind of document.
const char* const kHandQuery = R"(
SELECT '入住★', s.dj_h, s.kdrq, s.fw_code, s.zkhname, h.expand7, s.kdr, s.sflx_type, s.js_man, s.js_date, s.dh_image,
  s.ztname, ifnull(s.ysje,0), ifnull(s.yjfy,0), 0, 0, 0, ifnull(s.rzds,0), ifnull(s.rzqt,0), ifnull(s.field1,0),
  ifnull(s.field2,0), ifnull(s.field3,0), ifnull(s.field4,0), ifnull(s.field5,0), ifnull(s.field6,0), 0, 0,
  ifnull(s.yj1,0), ifnull(s.yj2,0), ifnull(s.yj3,0), ifnull(s.yj4,0), 0, 0
FROM fw_data_xzl_my.client_into s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.fw_id
WHERE s.kdrq>=?1 AND s.kdrq<?2 AND s.ztname=?3
UNION ALL
SELECT '收取房租★', s.dj_h, s.cldate, s.fw_code, s.lxr, h.expand7, s.oprman_sf, s.sflx_type, s.js_man, s.js_date,
  s.dh_image, s.ztname, ifnull(s.ssje,0), max(ifnull(s.fwzj,0),0), 0, ifnull(s.lsfy,0), ifnull(s.ydfy,0),
  ifnull(s.dsf,0), ifnull(s.swf,0), ifnull(s.field1,0), ifnull(s.field2,0), ifnull(s.field3,0), ifnull(s.field4,0),
  ifnull(s.field5,0), ifnull(s.field6,0), 0, 0, 0, 0, 0, 0, 0, 0
FROM fw_data_xzl_my.cb s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.fw_id
WHERE s.isover=1 AND s.cldate>=?1 AND s.cldate<?2 AND s.ztname=?3
UNION ALL
SELECT '中途补费★', s.dj_h, s.expand9, s.code, s.khname, h.expand7, s.sfr, s.sflx_type, s.js_man, s.js_date,
  s.dh_image, s.ztname, ifnull(s.hj,0), ifnull(s.fwzj,0), 0, ifnull(s.lsfy,0), ifnull(s.ydfy,0), ifnull(s.dsf,0),
  ifnull(s.swf,0), ifnull(s.field1,0), ifnull(s.field2,0), ifnull(s.field3,0), ifnull(s.field4,0), ifnull(s.field5,0),
  ifnull(s.field6,0), 0, 0, ifnull(s.yj,0), ifnull(s.yj1,0), ifnull(s.yj2,0), ifnull(s.yj3,0), 0, 0
FROM fw_data_xzl_my.bfy s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.fw_id
WHERE s.expand9>=?1 AND s.expand9<?2 AND s.ztname=?3
UNION ALL
SELECT '退房★', s.dj_h, coalesce(s.cldate,s.tfdate), s.fw_code, s.lxr, h.expand7, s.kdr, s.sflx_type, s.js_man,
  s.js_date, s.dh_image, s.ztname, -ifnull(s.tfje,0), ifnull(s.thfz,0), ifnull(s.wyj,0), ifnull(s.lsfy,0),
  ifnull(s.ydfy,0), ifnull(s.dsf,0), ifnull(s.swf,0), ifnull(s.field1,0), ifnull(s.field2,0), ifnull(s.field3,0),
  ifnull(s.field4,0), ifnull(s.field5,0), ifnull(s.field6,0), 0, 0, -ifnull(s.yj1,0), -ifnull(s.yj2,0),
  -ifnull(s.yj3,0), -ifnull(s.yj4,0), 0, 0
FROM fw_data_xzl_my.tf s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.fw_id
WHERE coalesce(s.cldate,s.tfdate)>=?1 AND coalesce(s.cldate,s.tfdate)<?2 AND s.ztname=?3
UNION ALL
SELECT CASE s.flag WHEN 8 THEN '其他收入★' WHEN 23 THEN '其他支出★' WHEN 29 THEN '定金★' WHEN 999 THEN '付款给业主'
  ELSE '固定支出' END, s.dj_h, s.expand9,
  CASE WHEN s.flag IN (23,111) THEN '' ELSE s.code END,
  CASE s.flag WHEN 8 THEN s.expand3 WHEN 29 THEN s.expand3 WHEN 111 THEN s.code ELSE s.name END,
  CASE s.flag WHEN 8 THEN h.expand7 WHEN 29 THEN h.expand7 WHEN 999 THEN o.expand7 ELSE '' END,
  CASE WHEN s.flag IN (999,111) THEN s.expand30 ELSE s.zdb END, s.cw_id, s.js_man, s.js_date, s.dh_image, s.ztname,
  CASE WHEN s.flag IN (8,29) THEN ifnull(s.expand12,0) ELSE -ifnull(s.expand12,0) END,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  CASE s.flag WHEN 8 THEN ifnull(s.expand12,0) ELSE 0 END, CASE s.flag WHEN 23 THEN ifnull(s.expand12,0) ELSE 0 END,
  0, 0, 0, 0,
  CASE s.flag WHEN 999 THEN ifnull(s.expand12,0) ELSE 0 END, CASE s.flag WHEN 111 THEN ifnull(s.expand12,0) ELSE 0 END
FROM fw_data_xzl_my.baseinfo s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.bm_id
  LEFT JOIN fw_data_xzl_my.baseinfo o ON o.id=s.expand8
WHERE s.flag IN (8,23,29,999,111) AND s.expand9>=?1 AND s.expand9<?2 AND s.ztname=?3
UNION ALL
SELECT '房源支出', s.dj_h, s.expand9, s.code, s.khname, h.expand7, s.sfr, s.sflx_type, s.js_man, s.js_date,
  s.dh_image, s.ztname, -ifnull(s.hj,0), -ifnull(s.fwzj,0), 0, -ifnull(s.lsfy,0), -ifnull(s.ydfy,0), -ifnull(s.dsf,0),
  -ifnull(s.swf,0), -ifnull(s.field1,0), -ifnull(s.field2,0), -ifnull(s.field3,0), -ifnull(s.field4,0),
  -ifnull(s.field5,0), -ifnull(s.field6,0), 0, 0, -ifnull(s.yj,0), -ifnull(s.yj1,0), -ifnull(s.yj2,0),
  -ifnull(s.yj3,0), 0, 0
FROM fw_data_xzl_my.bfy_yz s LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=CAST(s.fw_id AS INTEGER)
WHERE s.expand9>=?1 AND s.expand9<?2 AND s.ztname=?3
)";

// Rows of the last hand-written run; while zero, BM_YearFGetMx_my skips its row check, and
// registration order puts the hand query first.
int g_rows = 0;

void BM_YearHandWrittenQuery(benchmark::State& state)
{
    World& w = world();
    // A direct connection to the store, not through the loopback server.
    Db db(w.dir.path().toStdString(), Module::Data);
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        // Preparing the statement falls inside the timed span, as does reading every cell.
        Stmt st(db.handle(), kHandQuery);
        // The end bound is the day after the year because the query compares with <, so rows dated
        // 2016-03-31 00:00:00.000 fall inside.
        st.bind(1, std::string("2015-04-01")).bind(2, std::string("2016-04-01")).bind(3, std::string(kAccount));
        g_rows = tvbench::readEveryCell(st);
        total += msSince(t);
        ++n;
    }
    state.counters["rows"] = g_rows;
    // Mean milliseconds per run; left at zero if no iteration ran, which keeps the ratio below
    // from being set.
    w.handMs = n ? total / n : 0;
}
BENCHMARK(BM_YearHandWrittenQuery)->Unit(benchmark::kMillisecond);

// FGetMx_my as the server runs it for a connection: the work table emptied and
// refilled with the year's rows.
void BM_YearFGetMx_my(benchmark::State& state)
{
    World& w = world();
    Db db(w.dir.path().toStdString(), Module::Data);
    // The two dates as yyyymmdd, the account clause once with a leading and and once with where,
    // and the schema name; the third argument is left empty.
    const Value::List args = {QStringLiteral("20150401"), QStringLiteral("20160331"), QString(),
                              QStringLiteral(" and ztname='13800000000'"), QStringLiteral(" where ztname='13800000000'"),
                              QStringLiteral("fw_data_xzl_my")};
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        // The method runs in process on this connection, so no loopback time is counted.
        callMethod(db, QStringLiteral("FGetMx_my"), args);
        total += msSince(t);
        ++n;
    }
    // The work table lives in the connection's temp schema, so only db, the connection that ran
    // the fill, can count it; it holds the last iteration's rows.
    Stmt count(db.handle(), "SELECT count(*) FROM temp.dzday");
    count.step();
    state.counters["rows"] = double(count.integer(0));
    // Checked only once the hand query has recorded a count.
    if (count.integer(0) != g_rows && g_rows)
        state.SkipWithError("the fill and the hand-written query disagree on the rows");
    if (w.handMs > 0 && n)
        state.counters["ratio"] = (total / n) / w.handMs;
}
BENCHMARK(BM_YearFGetMx_my)->Unit(benchmark::kMillisecond);

// The journal window for February 2016 (the bills of 9,000 houses) as the operator opens it: built, the
// server fills the work table, banks named, rows loaded, lists and labels read.
void BM_JournalMonthOpen(benchmark::State& state)
{
    // Called outside the timed loop so the account is generated and logged in before the first
    // form is built.
    world();
    int rows = 0;
    for (auto _ : state) {
        // Construction, the date changes, resizing and showing all fall inside the timed span.
        auto* form = new TfrmStat_mx;
        form->dtStart->setDate(QDate(2016, 2, 1));
        form->dtEnd->setDate(QDate(2016, 2, 29));
        form->resize(1280, 800);
        form->show();
        // Read while the form is alive; the last iteration's count is reported.
        rows = form->cdsBill->RecordCount();
        // Destroying the form is kept out of the timing.
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_JournalMonthOpen)->Unit(benchmark::kMillisecond);

} // namespace

// The journal window needs a widget application, offscreen unless QT_QPA_PLATFORM says otherwise.
int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}
