/*
 * Fills a month's statistics into work tables. Rent statistics come from a single INSERT … SELECT
 * into dzday in kWorkDb. It joins four kinds of rent movement with UNION ALL, and each kind maps
 * its own columns onto the shared value columns. Profit statistics are handed to fillJournal with
 * the month's first and last day. Both read the month from the first argument, and an optional
 * account from the second.
 */
#include "appserver/Statistics.h"

#include "appserver/Methods.h"
#include "appserver/Schema.h"
#include "appserver/WorkTables.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace tv::appserver {

using remote::Value;

namespace {

// Wraps a column so that NULL reads as 0; neg negates the result, so a refund column books as a
// negative amount.
std::string n(const std::string& column) { return "ifnull(" + column + ",0)"; }
std::string neg(const std::string& column) { return "-ifnull(" + column + ",0)"; }
// Keeps the first ten characters (the date part) and turns NULL into an empty string; period joins
// two such days with '至'.
std::string day(const std::string& column) { return "ifnull(substr(" + column + ",1,10),'')"; }
std::string period(const std::string& from, const std::string& to) { return day(from) + "||'至'||" + day(to); }

// One kind of rent movement: its rows, the period text, the readings and the
// amounts (as the journal books them: refunds and deposits given back count
// negative, so a month's sums are its net takings).
struct RentKind {
    // The source table, always aliased s because every expression below refers to s.
    std::string from;
    // An extra WHERE condition, or empty when the kind takes all of its rows in the month.
    std::string condition;
    std::string date; // the movement's date
    std::string czy, room, name, cashier;
    std::vector<std::pair<const char*, std::string>> values; // dzday column -> value; the others read 0
};

// dsf and qtf come from columns that differ per kind, but field1 to field6 are always read from
// s's columns of the same name.
std::vector<std::pair<const char*, std::string>> fees(const std::string& dsf, const std::string& qtf)
{
    std::vector<std::pair<const char*, std::string>> v = {{"dsf", n(dsf)}, {"qtf", n(qtf)}};
    static const char* const fields[] = {"field1", "field2", "field3", "field4", "field5", "field6"};
    for (const char* f : fields)
        v.emplace_back(f, n(std::string("s.") + f));
    return v;
}

// The tf kind dates a movement by cldate and falls back to tfdate when cldate is NULL. The cb kind
// takes only rows with isover=1 and never books a negative zj.
std::vector<RentKind> rentKinds()
{
    auto with = [](std::vector<std::pair<const char*, std::string>> a,
                   const std::vector<std::pair<const char*, std::string>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"fw_data_xzl_my.client_into s", "", "s.kdrq", period("s.startdate", "s.zjyxq"), "s.fw_code", "s.zkhname",
         "s.kdr",
         with({{"ysje", n("s.ysje")}, {"zj", n("s.yjfy")}, {"ls_down", n("s.ls")}, {"db_down", n("s.df")},
               {"yj1", n("s.yj1")}, {"yj2", n("s.yj2")}, {"yj3", n("s.yj3")}, {"yj4", n("s.yj4")}},
              fees("s.rzds", "s.rzqt"))},
        {"fw_data_xzl_my.cb s", "s.isover=1", "s.cldate", period("s.cb_update", "s.zjyxq"), "s.fw_code", "s.lxr",
         "s.oprman_sf",
         with({{"ysje", n("s.ssje")}, {"zj", "max(" + n("s.fwzj") + ",0)"}, {"ls_up", n("s.upls")},
               {"ls_down", n("s.ls")}, {"sfprice", n("s.sfprice")}, {"ls_yl", n("s.lsyl")}, {"lsf", n("s.lsfy")},
               {"db_up", n("s.upydl")}, {"db_down", n("s.df")}, {"dfprice", n("s.dfprice")}, {"db_yl", n("s.ydl")},
               {"df", n("s.ydfy")}},
              fees("s.dsf", "s.swf"))},
        {"fw_data_xzl_my.tf s", "", "coalesce(s.cldate,s.tfdate)", day("s.tfdate"), "s.fw_code", "s.lxr", "s.kdr",
         with({{"ysje", neg("s.tfje")}, {"zj", n("s.thfz")}, {"wyj", n("s.wyj")}, {"ls_up", n("s.upls")},
               {"ls_down", n("s.lskd")}, {"sfprice", n("s.sfprice")}, {"ls_yl", n("s.lsyl1")}, {"lsf", n("s.lsfy")},
               {"db_up", n("s.upydl")}, {"db_down", n("s.dbkd")}, {"dfprice", n("s.dfprice")},
               {"db_yl", n("s.ydl1")}, {"df", n("s.ydfy")}, {"yj1", neg("s.yj1")}, {"yj2", neg("s.yj2")},
               {"yj3", neg("s.yj3")}, {"yj4", neg("s.yj4")}},
              fees("s.dsf", "s.swf"))},
        {"fw_data_xzl_my.bfy s", "", "s.expand9", day("s.expand9"), "s.code", "s.khname", "s.sfr",
         with({{"ysje", n("s.hj")}, {"zj", n("s.fwzj")}, {"lsf", n("s.lsfy")}, {"df", n("s.ydfy")},
               {"yj1", n("s.yj")}, {"yj2", n("s.yj1")}, {"yj3", n("s.yj2")}, {"yj4", n("s.yj3")}},
              fees("s.dsf", "s.swf"))},
    };
}

// This order fixes both the INSERT column list and the values of every SELECT. pcf, wh, tyj, zc
// and yjf appear in no kind, so they are always 0.
const char* const kValueColumns[] = {"ysje",   "zj",     "wyj",    "lsf",    "df",      "dsf",   "qtf",
                                     "field1", "field2", "field3", "field4", "field5",  "field6", "pcf",
                                     "wh",     "yj1",    "yj2",    "yj3",    "yj4",     "tyj",   "zc",
                                     "yjf",    "ls_up",  "ls_down", "sfprice", "ls_yl", "db_up", "db_down",
                                     "dfprice", "db_yl"};

// ?1 the month's first day, ?2 the next month's first day, ?3 the account.
std::string rentSql(bool oneAccount)
{
    std::string sql = std::string("INSERT INTO ") + kWorkDb
                      + ".dzday(czy,dh,thismonth,fw_code,khname,glc,sfr,fw_id,yhname,js_man,js_date,dh_image,ztname";
    for (const char* c : kValueColumns)
        sql += std::string(",") + c;
    sql += ") ";
    bool first = true;
    for (const RentKind& k : rentKinds()) {
        sql += first ? "SELECT " : " UNION ALL SELECT ";
        first = false;
        sql += k.czy + ",s.dj_h," + k.date + "," + k.room + "," + k.name + ",h.expand7," + k.cashier
               + ",ifnull(h.bm_id,0),(SELECT b.code FROM fw_data_xzl_my.baseinfo b WHERE b.flag=305 AND "
                 "b.id=s.sflx_type AND b.ztname=s.ztname LIMIT 1),s.js_man,s.js_date,s.dh_image,s.ztname";
        // A column is looked up in the kind's values by name. A column that is not listed gets
        // "0". If a name were listed twice, the later entry would win.
        for (const char* c : kValueColumns) {
            std::string value = "0";
            for (const auto& [column, expr] : k.values)
                if (std::string(column) == c)
                    value = expr;
            sql += "," + value;
        }
        // The month is the half-open range [?1, ?2). The comparison is on text, so a date with a
        // time still falls inside its day's month.
        sql += " FROM " + k.from + " LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=s.fw_id WHERE "
               + (k.condition.empty() ? std::string() : k.condition + " AND ") + k.date + ">=?1 AND " + k.date
               + "<?2";
        // Numbered parameters let a single bind of ?3 serve every UNION branch.
        if (oneAccount)
            sql += " AND s.ztname=?3";
    }
    return sql;
}

// A missing argument reads as an empty string.
std::string argText(const Value::List& args, size_t i)
{
    return i < args.size() ? args[i].toText().toStdString() : std::string();
}

// "yyyymm" -> the month's first day and the next month's, as "yyyy-mm-dd".
std::pair<QDate, QDate> monthArg(const Value::List& args, const char* method)
{
    // Only the first two arguments are read.
    if (args.size() < 2)
        throw ServerError(std::string(method) + " expects 4 arguments");
    const QString t = QString::fromStdString(argText(args, 0)).trimmed();
    const QDate first = QDate::fromString(t + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
    // The text must be exactly six characters and, with "01" appended, a valid date, so a month of
    // 13 or 00 is refused.
    if (t.size() != 6 || !first.isValid())
        throw ServerError("Invalid month '" + argText(args, 0) + "'");
    // addMonths(1) also carries December into January of the next year.
    return {first, first.addMonths(1)};
}

} // namespace

void fillRentStatistics(Db& db, const Value::List& args)
{
    // Binds the bounds as ISO "yyyy-MM-dd", the same text form that the SQL compares against the
    // movement dates.
    const auto [first, next] = monthArg(args, "FGetMx1");
    const auto account = parseAccountClause(argText(args, 1));
    refillWorkTable(db, [&] {
        Stmt s(db.handle(), rentSql(account.has_value()));
        s.bind(1, first.toString(Qt::ISODate).toStdString()).bind(2, next.toString(Qt::ISODate).toStdString());
        if (account)
            s.bind(3, *account);
        s.step();
    });
}

void fillProfitStatistics(Db& db, const Value::List& args)
{
    const auto [first, next] = monthArg(args, "FGetMx2");
    // The month's last day is the next month's first day minus one. fillJournal gets it in
    // yyyyMMdd form, along with the first day, an empty third argument and the account text.
    const QString last = next.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    fillJournal(db, {Value(first.toString(QStringLiteral("yyyyMMdd"))), Value(last), Value(QString()),
                     Value(QString::fromStdString(argText(args, 1)))});
}

} // namespace tv::appserver
