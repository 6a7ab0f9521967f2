#include "appserver/Schema.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace tv::appserver {

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool iequals(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
              });
}

const ColumnDef* TableDef::column(const std::string& n) const
{
    for (const auto& c : columns)
        if (iequals(c.name, n))
            return &c;
    return nullptr;
}

namespace {

// Column lists in a compact form: "name:K" or "name:K=default", blank-separated;
// "yj1..4:A" stands for yj1 yj2 yj3 yj4. Kinds as ColKind. Amounts and flags
// default to 0 unless a default is given ("=" alone: none), so columns no form
// fills read 0 in sums and arithmetic as they do on the original server.
std::vector<ColumnDef> parseColumns(const std::string& spec)
{
    std::vector<ColumnDef> out;
    std::istringstream in(spec);
    std::string tok;
    while (in >> tok) {
        const auto colon = tok.find(':');
        if (colon == std::string::npos)
            throw std::logic_error("bad column spec " + tok);
        std::string name = tok.substr(0, colon);
        const char kind = tok[colon + 1];
        std::string def;
        bool explicitDefault = false;
        if (const auto eq = tok.find('=', colon); eq != std::string::npos) {
            def = tok.substr(eq + 1);
            explicitDefault = true;
        }
        if (!explicitDefault && (kind == 'A' || kind == 'F'))
            def = "0";
        std::vector<std::string> names;
        if (const auto dots = name.find(".."); dots != std::string::npos) {
            std::string stem = name.substr(0, dots);
            const int last = std::stoi(name.substr(dots + 2));
            size_t digits = stem.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1])))
                --digits;
            const int first = std::stoi(stem.substr(digits));
            stem = stem.substr(0, digits);
            for (int i = first; i <= last; ++i)
                names.push_back(stem + std::to_string(i));
        } else {
            names.push_back(name);
        }
        for (auto& n : names)
            out.push_back(ColumnDef{n, ColKind(kind), def});
    }
    return out;
}

TableDef table(const char* db, const char* name, const char* key, const std::string& spec,
               std::vector<std::vector<std::string>> indexes)
{
    TableDef t;
    t.database = db;
    t.name = name;
    t.key = key;
    t.columns = parseColumns(spec);
    t.hasId = t.column("id") != nullptr;
    t.indexes = std::move(indexes);
    return t;
}

const char* const kAudit = " js_man:T js_date:D dj_dir:T dh_image:T ";

std::vector<TableDef> buildTables()
{
    std::vector<TableDef> v;
    // Every record kind in one table; `flag` tells the kind.
    v.push_back(table(kDataDb, "baseinfo", "id",
        std::string("id:I flag:I ztname:T code:T name:T dj_h:T") + kAudit +
        "istrue:F=1 zjyxq:D zjyxq_sd:D www_date:D bm_id:I main_tree:I cw_id:I dxze:T zdb:T tp:T tp1:T tp2:B "
        "cxzs:I list:T qy:T lc:T snss:T mj:A myzj:A ckzj:A fwlx:T yskye:A yj1..4:A field1..6:A "
        "z1..4:A zd2:A zd3:A bl2:A bl3:A lsjt:F dbjt:F lsxydy1..3:A dbxydy1..3:A lsdj1..4:A dbdj1..4:A "
        "is_dz1..6:F dzrq1..6:D dzzj1..6:A mz1..5:T is_sc:F bszj:A is_field1..6:F isby1..31:F isby32:F= isby33..35:F "
        "sbsl1..20:I expand1..7:T expand8:I expand9:D expand10:F expand11:F expand12..14:A expand15:D expand16:D "
        "expand17:F expand18..20:T expand21:F expand22:F expand23:T expand24:I expand25:F expand26..29:T expand30:T",
        {{"ztname", "flag", "bm_id"}, {"flag"}, {"code"}, {"bm_id"}, {"expand8"}, {"ztname", "code", "flag"}}));
    v.push_back(table(kDataDb, "client_into", "id",
        std::string("id:I hth:I dj_h:T istrue:F=1 fw_id:I fw_code:T glc:T fwcode:T bm_id:I kh_id:I zkhname:T lxdh:T "
        "sfzh:T startdate:D enddate:D jzlx:T jzlx_old:T jfdate:I jznum:I zpq:I czje:A yjfz:I fwzj:A yjfy:A "
        "rzds:A rzqt:A field1..6:A yj1..4:A sbyj:A ysje:A hj:A dxze:T hj1:A rzzf:A rzfzts:I dz_month1:I dz_day1:I "
        "dz_month2:I dz_day2:I dz_oldzj:A dz_newzj:A dz_sjd:D zjyxq:D zjyxq_zx:D zjyxq_sd:D yxq1:D yxq2:D "
        "cs_cb_date:D ls:A df:A rs:A tq_ts:I=0 jsrq:D bszj:A xzts:I kdrq:D sflx:T sflx_type:I kdr:T oprname:T "
        "isdsf:F isswf:F isls:F isdf:F tf_id:I tfdate:D memo:T is_field1:F is_sc:F") + kAudit + "ztname:T zjdzrq:D",
        // The first index holds what the house list shows of each current
        // tenancy, so that list is read from the index alone.
        {{"ztname", "istrue", "fw_id", "zkhname", "jzlx", "jfdate", "startdate", "bszj"}, {"fw_id"}, {"fw_code"},
         {"kh_id"}, {"startdate"}, {"ztname", "kdrq"}}));
    v.push_back(table(kDataDb, "cb", "id",
        std::string("id:I dj_h:T thismonth:T cb_year:T cb_month:T upthismonth:T cbdatetime:D up_cbdatetime:D "
        "cb_update:D cb_thisdate:D zjyxq:D zjyxq_sd:D fw_id:I fw_code:T fwcode:T glc:T zdb:T zsb:T bm_id:I kh_id:I "
        "lxr:T lxdh:T sfzh:T yhzh:T hth:T enddate:D mans:I jzlx:T jfdate:I jfdate1:T zfdate:D "
        "upls:A ls:A lsyl:A up_ls1:A sfprice:A lsfy:A upydl:A df:A ydl:A up_db1:A dfprice:A ydfy:A isls:F isdb:F "
        "fwzj:A fwzj_new:A dsf:A swf:A dsf1:A swf1:A field1..6:A rsfy:A mqfy:A up_yskye:A otherfy:A znj:A zj:A "
        "ysje:A ssje:A dxze:T dz_month1:I dz_day1:I dz_month2:I dz_day2:I dz_oldzj:A dz_newzj:A dz_sjd:D "
        "iscb:F istrue:F isover:F cldate:D oprman_sf:T sflx:T memo:T sflx_type:I oprman_cb:T cb_jsr:T='' "
        "qfday:I qfday1:I isqdtf:F otherfy_dq:I") + kAudit + "ztname:T",
        // The unpaid bills (a month's worth) and the bills marked for printing
        // have partial indexes of their own: their lists and the clearing of
        // the marks find them without walking every bill of the account. A
        // month's paid bills in payment order come from the month's index, not
        // from walking the account's bills by payment date; the paid bills of
        // a rent period's start month from a partial index on that start (of
        // the paid bills only: as a whole index it would draw a house's bills
        // in that order, or the paid bills of a house, away from their own).
        {{"ztname", "thismonth", "cldate"}, {"thismonth"}, {"fw_id"}, {"fw_code"}, {"kh_id"}, {"hth"},
         {"ztname", "cldate"}, {"ztname", "fw_id", "thismonth"}, {"ztname", "thismonth", "fw_code"},
         {"ztname", "cb_update", "where isover=1"}, {"ztname", "bm_id", "where isover=0"}, {"ztname", "where isqdtf<>0"}}));
    v.push_back(table(kDataDb, "tf", "id",
        std::string("id:I dj_h:T cldate:D tfdate:D fw_id:I fw_code:T glc:T lxr:T lxdh:T jzlx:T hth:T fwzj:A "
        "upls:A lskd:A lsyl1:A sfprice:A lsfy:A upydl:A dbkd:A ydl1:A dfprice:A ydfy:A rsyl1:A mqyl1:A thfz:A wyj:A "
        "dsf:A swf:A field1..6:A yj:A yj1..4:A ytje:A tfje:A dxze:T bszj:A sflx:T kdr:T memo:T sflx_type:I")
        + kAudit + "ztname:T",
        {{"ztname"}, {"fw_id"}, {"tfdate"}, {"ztname", "cldate"}}));
    v.push_back(table(kDataDb, "bfy", "id",
        std::string("id:I dj_h:T fw_id:I code:T glc:T khname:T hth:T yj:A yj1..3:A lsfy:A ydfy:A fwzj:A dsf:A swf:A "
        "field1..6:A znj:A hj:A dxze:T expand9:D sfr:T expand20:T sflx_type:I") + kAudit + "ztname:T",
        {{"ztname"}, {"fw_id"}, {"ztname", "expand9"}}));
    v.push_back(table(kDataDb, "bfy_yz", "id",
        std::string("id:I dj_h:T fw_id:T code:T khname:T hth:T glc:T yj:A yj1..3:A lsfy:A ydfy:A dsf:A swf:A "
        "field1..6:A fwzj:A rsfy:A mqfy:A znj:A hj:A dxze:T expand9:D sfr:T expand20:T sflx_type:I")
        + kAudit + "ztname:T",
        {{"ztname"}, {"fw_id"}, {"ztname", "expand9"}}));
    v.push_back(table(kDataDb, "plcb", "",
        "ts:T fw_id:I kh_id:I fw_code:T glc:T db_no:T zkhname:T jfdate:I startdate:D zjyxq:D lsyl:A ydl:A ls:A df:A "
        "jzlx:T='' ztname:T",
        {{"ztname"}, {"fw_id"}}));
    v.push_back(table(kDataDb, "log1", "", "gn:T dz:T fw_code:T zkhname:T czr:T czdate:T ztname:T", {{"ztname"}}));
    v.push_back(table(kDataDb, "cs", "ztname",
        "comp:T ztname:T mrjz:I ismoney:I rs:I mq:I ls:A= ls3:A= rs3:A= iscb:F= clientflag:T df:T znl:T currdate:T "
        "start_y:T",
        {{"ztname"}}));
    v.push_back(table(kDataDb, "hmd", "id",
        "id:I name:T sfzh:T xb:T jg:T csrq:D memo:T expand15:D ztname:T flag:I", {{"ztname"}, {"sfzh"}}));
    v.push_back(table(kDataDb, "dx", "",
        "thismonth:I glc:T fw_code:T lxr:T lxdh:T fbr:T ztname:T ysje:A fbrq:D cb_update:D zjyxq:D",
        {{"ztname"}, {"thismonth"}}));
    // The journal's and the statistics' work table: one per connection, so two
    // operators (or two windows) filling it for different ranges never mix rows.
    v.push_back(table(kWorkDb, "dzday", "",
        "fw_code:T khname:T glc:T ztname:T dh:T czy:T thismonth:D ysje:A zj:A wyj:A lsf:A df:A dsf:A qtf:A "
        "field1..6:A pcf:A wh:A yj1..4:A tyj:A zc:A yjf:A ls_up:A ls_down:A db_up:A db_down:A sfprice:A dfprice:A "
        "ls_yl:A db_yl:A sfr:T js_man:T dh_image:T js_date:D yhname:T yhname1:T fw_id:I",
        {}));
    v.push_back(table(kDataDb, "cx_zs", "id",
        "id:I glc:T fw_id:I fw_code:T lxr:T cxzs:I cxdj:T ztname:T tqts:I sfzh:T znj:A",
        {{"ztname"}, {"fw_code"}}));
    // The blacklist shared by every account, on the account server.
    v.push_back(table(kAccountDb, "hmd", "id",
        "id:I name:T sfzh:T xb:T jg:T ztname:T csrq:D memo:T flag:I", {{"sfzh"}, {"name"}}));
    return v;
}

} // namespace

const TableDef& keptTariffTable()
{
    // Bill id, account, house and month, then the house's tariff columns under their own names.
    static const TableDef t = table(kDataDb, "cb_tariff", "",
        "cb_id:I ztname:T fw_id:I thismonth:T bl2:A zd2:A z2:A lsjt:F lsxydy1..3:A lsdj1..4:A "
        "bl3:A zd3:A z3:A dbjt:F dbxydy1..3:A dbdj1..4:A",
        {{"ztname"}});
    return t;
}

std::vector<std::string> keptTariffStatements(const std::string& collation)
{
    const TableDef& t = keptTariffTable();
    std::string sql = "CREATE TABLE IF NOT EXISTS " + t.database + "." + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i)
        sql += (i ? ", " : "") + columnSql(t.columns[i], collation);
    sql += ")";
    return {
        sql,
        // One kept tariff per bill id (ids are the cb table's, every account's).
        "CREATE UNIQUE INDEX IF NOT EXISTS " + t.database + ".ix_cb_tariff_cb_id ON cb_tariff (cb_id)",
        "CREATE INDEX IF NOT EXISTS " + t.database + ".ix_cb_tariff_ztname ON cb_tariff (ztname)",
        // A bill deleted by any road takes its tariff with it, so a later bill
        // given the same id never finds it.
        "CREATE TRIGGER IF NOT EXISTS " + t.database + ".cb_tariff_goes_with_its_bill AFTER DELETE ON cb BEGIN "
        "DELETE FROM cb_tariff WHERE cb_id=old.id; END",
    };
}

const std::vector<TableDef>& businessTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef* findTable(const std::string& database, const std::string& name)
{
    for (const auto& t : businessTables())
        if (iequals(t.database, database) && iequals(t.name, name))
            return &t;
    return nullptr;
}

std::string columnSql(const ColumnDef& c, const std::string& collation)
{
    std::string s = c.name + " ";
    switch (c.kind) {
    case ColKind::Text: s += "TEXT"; break;
    case ColKind::Integer: s += "INTEGER"; break;
    case ColKind::Amount: s += "REAL"; break;
    case ColKind::Date: s += kDeclDate; break;
    case ColKind::Flag: s += kDeclFlag; break;
    case ColKind::Blob: s += "BLOB"; break;
    }
    if ((c.kind == ColKind::Text) && !collation.empty())
        s += " COLLATE " + collation;
    if (!c.defaultSql.empty())
        s += " DEFAULT " + c.defaultSql;
    return s;
}

std::vector<std::string> createStatements(const std::string& database, const std::string& collation)
{
    std::vector<std::string> out;
    for (const auto& t : businessTables()) {
        if (t.database != database)
            continue;
        std::string sql = "CREATE TABLE IF NOT EXISTS " + database + "." + t.name + " (";
        bool first = true;
        for (const auto& c : t.columns) {
            if (!first)
                sql += ", ";
            first = false;
            if (t.hasId && c.name == "id")
                sql += "id INTEGER PRIMARY KEY AUTOINCREMENT";
            else
                sql += columnSql(c, collation);
        }
        sql += ")";
        out.push_back(sql);
        for (const auto& ix : t.indexes) {
            std::string name = "ix_" + t.name;
            std::string cols, where;
            for (const auto& c : ix) {
                // "where ...": a partial index, of the rows a list reads only.
                if (c.rfind("where ", 0) == 0) {
                    where = " " + c;
                    name += "_";
                    for (char ch : c.substr(6))
                        if (std::isalnum(static_cast<unsigned char>(ch)))
                            name += ch;
                    continue;
                }
                name += "_" + c;
                cols += (cols.empty() ? "" : ", ") + c;
            }
            out.push_back("CREATE INDEX IF NOT EXISTS " + database + "." + name + " ON " + t.name + " (" + cols + ")"
                          + where);
        }
    }
    return out;
}

} // namespace tv::appserver
