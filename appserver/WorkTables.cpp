#include "appserver/WorkTables.h"

#include "appserver/Methods.h"
#include "appserver/Schema.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace tv::appserver {

using remote::Value;

void refillWorkTable(Db& db, const std::function<void()>& fill)
{
    // Deferred: the first write is to temp, which takes no lock on the files.
    db.exec("BEGIN");
    try {
        db.exec(std::string("DELETE FROM ") + kWorkDb + ".dzday");
        fill();
        db.exec("COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(db.handle()))
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string compactDateArg(const std::string& text, const char* what)
{
    const QString t = QString::fromStdString(text).trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (t.size() != 8 || !d.isValid())
        throw ServerError(std::string("Invalid ") + what + " '" + text + "'");
    return d.toString(Qt::ISODate).toStdString();
}

std::string nextDay(const std::string& isoDate)
{
    return QDate::fromString(QString::fromStdString(isoDate), Qt::ISODate).addDays(1).toString(Qt::ISODate).toStdString();
}

namespace {

std::string n(const std::string& column) { return "ifnull(" + column + ",0)"; }
std::string neg(const std::string& column) { return "-ifnull(" + column + ",0)"; }

// One document kind of the journal: where its rows live and how they fill
// the row's columns. `s` is the document, `h` the house (or owner) row that
// gives the building number.
struct JournalKind {
    const char* czy;   // the kind's word; the client recognises the kind by it
    std::string from;
    std::string condition;   // "" = every row of the table
    std::string date;        // the movement's date
    std::string room, name, building, cashier, bank;
    std::vector<std::pair<const char*, std::string>> amounts;   // dzday column -> value; the others read 0
};

const std::string kHouse = " LEFT JOIN fw_data_xzl_my.baseinfo h ON h.id=";

// Money in is positive, money out negative in `ysje` (so the amount column's
// sum is the range's net takings); the columns of one kind (`pcf`, `wh`,
// `tyj`, `zc`) hold the amount as it stands. Check-outs give the deposits back:
// the deposits count negative and `ysje` is minus the refund.
const std::vector<JournalKind>& journalKinds()
{
    static const std::vector<JournalKind> kinds = {
        {"入住★", "fw_data_xzl_my.client_into s" + kHouse + "s.fw_id", "", "s.kdrq", "s.fw_code", "s.zkhname",
         "h.expand7", "s.kdr", "s.sflx_type",
         {{"ysje", n("s.ysje")}, {"zj", n("s.yjfy")}, {"dsf", n("s.rzds")}, {"qtf", n("s.rzqt")},
          {"field1", n("s.field1")}, {"field2", n("s.field2")}, {"field3", n("s.field3")}, {"field4", n("s.field4")},
          {"field5", n("s.field5")}, {"field6", n("s.field6")}, {"yj1", n("s.yj1")}, {"yj2", n("s.yj2")},
          {"yj3", n("s.yj3")}, {"yj4", n("s.yj4")}}},
        // A paid bill; `fwzj` -1 marks a bill without a rent period.
        {"收取房租★", "fw_data_xzl_my.cb s" + kHouse + "s.fw_id", "s.isover=1", "s.cldate", "s.fw_code", "s.lxr",
         "h.expand7", "s.oprman_sf", "s.sflx_type",
         {{"ysje", n("s.ssje")}, {"zj", "max(" + n("s.fwzj") + ",0)"}, {"lsf", n("s.lsfy")}, {"df", n("s.ydfy")},
          {"dsf", n("s.dsf")}, {"qtf", n("s.swf")}, {"field1", n("s.field1")}, {"field2", n("s.field2")},
          {"field3", n("s.field3")}, {"field4", n("s.field4")}, {"field5", n("s.field5")}, {"field6", n("s.field6")}}},
        {"中途补费★", "fw_data_xzl_my.bfy s" + kHouse + "s.fw_id", "", "s.expand9", "s.code", "s.khname", "h.expand7",
         "s.sfr", "s.sflx_type",
         {{"ysje", n("s.hj")}, {"zj", n("s.fwzj")}, {"lsf", n("s.lsfy")}, {"df", n("s.ydfy")}, {"dsf", n("s.dsf")},
          {"qtf", n("s.swf")}, {"field1", n("s.field1")}, {"field2", n("s.field2")}, {"field3", n("s.field3")},
          {"field4", n("s.field4")}, {"field5", n("s.field5")}, {"field6", n("s.field6")}, {"yj1", n("s.yj")},
          {"yj2", n("s.yj1")}, {"yj3", n("s.yj2")}, {"yj4", n("s.yj3")}}},
        {"退房★", "fw_data_xzl_my.tf s" + kHouse + "s.fw_id", "", "coalesce(s.cldate,s.tfdate)", "s.fw_code", "s.lxr",
         "h.expand7", "s.kdr", "s.sflx_type",
         {{"ysje", neg("s.tfje")}, {"zj", n("s.thfz")}, {"wyj", n("s.wyj")}, {"lsf", n("s.lsfy")}, {"df", n("s.ydfy")},
          {"dsf", n("s.dsf")}, {"qtf", n("s.swf")}, {"field1", n("s.field1")}, {"field2", n("s.field2")},
          {"field3", n("s.field3")}, {"field4", n("s.field4")}, {"field5", n("s.field5")}, {"field6", n("s.field6")},
          {"yj1", neg("s.yj1")}, {"yj2", neg("s.yj2")}, {"yj3", neg("s.yj3")}, {"yj4", neg("s.yj4")}}},
        {"其他收入★", "fw_data_xzl_my.baseinfo s" + kHouse + "s.bm_id", "s.flag=8", "s.expand9", "s.code", "s.expand3",
         "h.expand7", "s.zdb", "s.cw_id", {{"ysje", n("s.expand12")}, {"pcf", n("s.expand12")}}},
        {"其他支出★", "fw_data_xzl_my.baseinfo s", "s.flag=23", "s.expand9", "''", "s.name", "''", "s.zdb", "s.cw_id",
         {{"ysje", neg("s.expand12")}, {"wh", n("s.expand12")}}},
        {"定金★", "fw_data_xzl_my.baseinfo s" + kHouse + "s.bm_id", "s.flag=29", "s.expand9", "s.code", "s.expand3",
         "h.expand7", "s.zdb", "s.cw_id", {{"ysje", n("s.expand12")}}},
        {"付款给业主", "fw_data_xzl_my.baseinfo s" + kHouse + "s.expand8", "s.flag=999", "s.expand9", "s.code", "s.name",
         "h.expand7", "s.expand30", "s.cw_id", {{"ysje", neg("s.expand12")}, {"tyj", n("s.expand12")}}},
        {"固定支出", "fw_data_xzl_my.baseinfo s", "s.flag=111", "s.expand9", "''", "s.code", "''", "s.expand30",
         "s.cw_id", {{"ysje", neg("s.expand12")}, {"zc", n("s.expand12")}}},
        // `fw_id` of an owner-house slip is the owner row's id, kept as text.
        {"房源支出", "fw_data_xzl_my.bfy_yz s" + kHouse + "CAST(s.fw_id AS INTEGER)", "", "s.expand9", "s.code",
         "s.khname", "h.expand7", "s.sfr", "s.sflx_type",
         {{"ysje", neg("s.hj")}, {"zj", neg("s.fwzj")}, {"lsf", neg("s.lsfy")}, {"df", neg("s.ydfy")},
          {"dsf", neg("s.dsf")}, {"qtf", neg("s.swf")}, {"field1", neg("s.field1")}, {"field2", neg("s.field2")},
          {"field3", neg("s.field3")}, {"field4", neg("s.field4")}, {"field5", neg("s.field5")},
          {"field6", neg("s.field6")}, {"yj1", neg("s.yj")}, {"yj2", neg("s.yj1")}, {"yj3", neg("s.yj2")},
          {"yj4", neg("s.yj3")}}},
    };
    return kinds;
}

const char* const kAmountColumns[] = {"ysje",   "zj",     "wyj",    "lsf",    "df",  "dsf", "qtf", "field1",
                                      "field2", "field3", "field4", "field5", "field6", "pcf", "wh",  "yj1",
                                      "yj2",    "yj3",    "yj4",    "tyj",    "zc"};

// One INSERT ... SELECT ... UNION ALL ... over every kind. Parameters: ?1 the
// first day, ?2 the day after the last (dates are canonical text, so text
// order is date order), ?3 the account, ?4 the room filter.
std::string journalSql(bool oneAccount, bool roomFilter)
{
    std::string sql = std::string("INSERT INTO ") + kWorkDb
                      + ".dzday(czy,dh,thismonth,fw_code,khname,glc,sfr,fw_id,js_man,js_date,dh_image,ztname";
    for (const char* c : kAmountColumns)
        sql += std::string(",") + c;
    sql += ") ";
    bool first = true;
    for (const JournalKind& k : journalKinds()) {
        sql += first ? "SELECT " : " UNION ALL SELECT ";
        first = false;
        sql += "'" + std::string(k.czy) + "',s.dj_h," + k.date + "," + k.room + "," + k.name + "," + k.building + ","
               + k.cashier + "," + k.bank + ",s.js_man,s.js_date,s.dh_image,s.ztname";
        for (const char* c : kAmountColumns) {
            std::string value = "0";
            for (const auto& [column, expr] : k.amounts)
                if (std::string(column) == c)
                    value = expr;
            sql += "," + value;
        }
        sql += " FROM " + k.from + " WHERE " + (k.condition.empty() ? std::string() : k.condition + " AND ") + k.date
               + ">=?1 AND " + k.date + "<?2";
        if (oneAccount)
            sql += " AND s.ztname=?3";
        if (roomFilter)
            sql += " AND instr(lower(ifnull(" + k.room + ",'')),lower(?4))>0";
    }
    return sql;
}

std::string textArg(const Value::List& args, size_t i)
{
    return i < args.size() ? args[i].toText().toStdString() : std::string();
}

} // namespace

void fillJournal(Db& db, const Value::List& args)
{
    if (args.size() < 4)
        throw ServerError("FGetMx_my expects 4 arguments");
    const std::string start = compactDateArg(textArg(args, 0), "start date");
    const std::string end = compactDateArg(textArg(args, 1), "end date");
    const std::string room = QString::fromStdString(textArg(args, 2)).trimmed().toStdString();
    const auto account = parseAccountClause(textArg(args, 3));
    refillWorkTable(db, [&] {
        Stmt s(db.handle(), journalSql(account.has_value(), !room.empty()));
        s.bind(1, start).bind(2, nextDay(end));
        if (account)
            s.bind(3, *account);
        if (!room.empty())
            s.bind(4, room);
        s.step();
    });
}

} // namespace tv::appserver
