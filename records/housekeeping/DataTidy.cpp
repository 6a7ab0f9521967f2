/*
 * Plans and applies tidy-ups of one account's rows in the fw_data_xzl_my tables. Each Plan
 * function reads rows into data sets of its own and compares them with what related rows say. Each
 * mismatch becomes a TidyChange: a caption, an update guarded to hold only while the rows still
 * carry the values read, and in one phase statements that must run first. Rows that cannot be
 * fixed become notes instead. TidyPhases lists six phases in order, while PlanSettlementDays and
 * PlanAccountReferences stand apart. TidyQuestion summarises a plan for confirmation,
 * ApplyTidyPlan runs each change as its own unit and counts applied and skipped rows, and
 * TidyReport puts the outcome and the notes into words.
 */
#include "records/housekeeping/DataTidy.h"

#include "tenancy/checkin/CheckIn.h"
#include "tenancy/engine/RowValues.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/AccountReferences.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace tv::records {

namespace {

// PlanSettlementDays compares each house's paid-until date with this one and skips the house when
// they are equal.
const QDate kNotPaidYet(2000, 1, 1);

// The rows of one query in a set of the run's own (the shared scratch sets
// stay free for whatever the operator opens meanwhile).
std::unique_ptr<ClientDataSet> read(const QString& sql)
{
    auto ds = std::make_unique<ClientDataSet>();
    // Every query goes over the data module's socket_data connection.
    ds->setRemoteServer(DM->socket_data);
    OpenSql(sql, ds.get());
    // The set is left on its first row, so a one-row result such as a count can be read at once,
    // as n(*read(...), "n") does.
    ds->First();
    return ds;
}

// Converts whatever num returns for the column into a 64-bit integer; ids, counts, flags and house
// numbers are all read through it.
qint64 n(ClientDataSet& d, const char* name) { return qint64(num(d, name)); }

// How a phase reads every row of the account in a table: when the account
// holds a good share of the table (a quarter or more), the table itself row
// after row, which costs a fraction of finding each row through the
// account's index; else through that index. Either way in id order (both
// hold the rows so), so the plan's lines come in one order.
QString wholeAccount(const char* table, const QString& where, const QString& clause)
{
    const QString from = QStringLiteral("select count(*) as n from fw_data_xzl_my..") + QLatin1String(table);
    // Two counts run before the real read: first the rows matching where and clause, then the
    // whole table. For example, 300 of 1000 rows gives 1200 >= 1000 and adds the index(0) hint.
    // 200 of 1000 gives 800 < 1000 and adds no hint. With no matching rows, no hint is added
    // whatever the table holds.
    const qint64 mine = n(*read(from + QStringLiteral(" where ") + where + clause), "n");
    const qint64 all = n(*read(from), "n");
    return QStringLiteral("fw_data_xzl_my..") + QLatin1String(table)
        + (mine > 0 && 4 * mine >= all ? QStringLiteral(" with (index(0))") : QString()) + QStringLiteral(" where ") + where + clause
        + QStringLiteral(" order by id");
}

// Uses the yyyy-MM-dd form that convert(char(10),column,120) gives on the server, so PlanClients
// can compare a date read here with one converted in SQL.
QString day(ClientDataSet& d, const char* name) { return date(d, name).toString(QStringLiteral("yyyy-MM-dd")); }

QString idWhere(qint64 id, const QString& clause)
{
    // The account clause follows the id, and callers append their own " and ..." conditions after
    // this.
    return QStringLiteral(" where id=") + SqlInteger(id) + clause;
}

// Conditions that the row still holds what the plan read, each " and ...".
QString seenText(const char* column, const QString& seen)
{
    // A value that is not empty is never NULL: compared with the column
    // itself, the column's index can find the row.
    if (!seen.isEmpty())
        return QStringLiteral(" and ") + QLatin1String(column) + QLatin1Char('=') + SqlText(seen);
    // An empty value is handed to tv::core::SeenText, which builds the condition for that case.
    return tv::core::SeenText(QLatin1String(column), seen);
}

QString seenInteger(const char* column, qint64 seen)
{
    return tv::core::SeenInteger(QLatin1String(column), seen);
}

QString seenFlag(const char* column, bool set)
{
    // A NULL counts as 0: set=true gives " and isnull(col,0)<>0", and set=false gives " and
    // isnull(col,0)=0".
    return QStringLiteral(" and isnull(") + QLatin1String(column) + (set ? QStringLiteral(",0)<>0") : QStringLiteral(",0)=0"));
}

QString exists(const QString& table, const QString& where, const QString& clause, bool want = true)
{
    // With want=false the guard becomes "not exists", so an update can also require that a related
    // row is absent.
    return (want ? QStringLiteral(" and exists(select 1 from fw_data_xzl_my..") : QStringLiteral(" and not exists(select 1 from fw_data_xzl_my.."))
        + table + QStringLiteral(" where ") + where + clause + QStringLiteral(")");
}

// Walks a query's rows, reporting progress every few hundred rows and at the
// last: a report lets the window paint, which costs more than comparing a row.
template <class F>
void each(ClientDataSet& d, const TidyProgress& progress, F&& f)
{
    constexpr int kRowsPerReport = 512;
    const int total = d.RecordCount();
    int done = 0;
    for (d.First(); !d.Eof(); d.Next()) {
        f(d);
        // Reports come after every 512th row and after the last one. With 1000 rows, progress is
        // called with 512 and then 1000. An empty set calls the body and progress not at all.
        if (progress && (++done % kRowsPerReport == 0 || done == total))
            progress(done, total);
    }
}

} // namespace

QString TidyAccount(const QString& headOfficeAccount)
{
    // When ZtAndClause is empty, the head-office account typed in is used, trimmed; otherwise
    // ZtName is used and the argument is ignored.
    return ZtAndClause.isEmpty() ? headOfficeAccount.trimmed() : ZtName;
}

bool AccountHoldsRows(const QString& account)
{
    const QString name = account.trimmed();
    // A blank name is reported as empty without asking the server.
    if (name.isEmpty())
        return false;
    // One baseinfo row with that ztname is enough; top 1 keeps the answer to a single row.
    auto t = read(QStringLiteral("select top 1 id from fw_data_xzl_my..baseinfo where ztname=") + SqlText(name));
    return t->RecordCount() > 0;
}

QString NoSuchAccountText(const QString& account)
{
    return QStringLiteral("没有找到帐套“") + account.trimmed() + QStringLiteral("”的数据，请检查输入的帐套名称！");
}

// 1. A house is let exactly when it has a current tenancy (by house id, so a
// room code changed after the check-in does not make a let house vacant).
TidyPlan PlanRentedFlags(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("房屋出租标志"), {}, {}};
    QSet<qint64> let;
    // Each current tenancy's house id goes into the set, so a house with two current tenancies
    // counts once.
    auto t = read(QStringLiteral("select fw_id from fw_data_xzl_my..client_into where istrue=1") + clause);
    for (t->First(); !t->Eof(); t->Next())
        let.insert(n(*t, "fw_id"));
    // Houses are read in bm_id order, which phase 3 calls the display order, so the captions come
    // in that order.
    auto h = read(QStringLiteral("select id,code,expand10 from fw_data_xzl_my..baseinfo where flag=4") + clause
                  + QStringLiteral(" order by bm_id"));
    each(*h, progress, [&](ClientDataSet& r) {
        const qint64 id = n(r, "id");
        // For example, house 7 with a current tenancy and expand10 = 0 gets "set expand10=1". The
        // update is guarded by isnull(expand10,0)=0 and by exists(client_into istrue=1 and
        // fw_id=7). If a check-out happens before it runs, the exists test fails and the row is
        // left alone.
        const int want = let.contains(id) ? 1 : 0;
        if (flag(r, "expand10") == want)
            return;
        // Still flagged as read, and its tenancy still as read: a check-out
        // or check-in meanwhile leaves the house alone.
        plan.changes.push_back({trimmed(r, "code") + (want ? QStringLiteral("：已出租") : QStringLiteral("：空置")),
                                QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=") + SqlInteger(qint64(want))
                                    + QStringLiteral(" where flag=4 and id=") + SqlInteger(id) + clause
                                    + seenFlag("expand10", !want)
                                    + exists(QStringLiteral("client_into"),
                                             QStringLiteral("istrue=1 and fw_id=") + SqlInteger(id), clause, want)});
    });
    return plan;
}

// 2. A current tenancy carries its client's name and phone. A tenancy whose
// client row is gone keeps its own (bills, readings and scores are matched by
// that name) and is listed, so the operator can register the client again.
TidyPlan PlanTenantNames(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("租户姓名及电话"), {}, {}};
    struct Client {
        QString name, phone;         // trimmed, as written
        QString rawName, rawPhone;   // as read
    };
    QHash<qint64, Client> clients;
    auto c = read(QStringLiteral("select id,name,expand4 from fw_data_xzl_my..baseinfo where flag=2") + clause);
    for (c->First(); !c->Eof(); c->Next())
        clients.insert(n(*c, "id"), {trimmed(*c, "name"), trimmed(*c, "expand4"), text(*c, "name"), text(*c, "expand4")});
    auto t = read(QStringLiteral("select id,fw_id,fw_code,kh_id,zkhname,lxdh,sfzh from fw_data_xzl_my..client_into where istrue=1")
                  + clause);
    each(*t, progress, [&](ClientDataSet& r) {
        const qint64 kh = n(r, "kh_id");
        const auto it = clients.constFind(kh);
        // A tenancy whose kh_id has no client row of this account gets a note and no change.
        if (it == clients.constEnd()) {
            plan.notes << trimmed(r, "fw_code") + QStringLiteral(" ") + trimmed(r, "zkhname") + QStringLiteral("：客户资料已不存在，请重新登记客户");
            return;
        }
        const Client& want = *it;
        // Only the trimmed values are compared, so a difference in padding alone yields no change.
        if (trimmed(r, "zkhname") == want.name && trimmed(r, "lxdh") == want.phone)
            return;
        // The update requires the tenancy to still have the same client, name and phone as read,
        // and the client row to still hold the name and phone read. The bill and fee-slip
        // statements go in the change's first list, which ApplyTidyPlan runs before this update in
        // the same unit.
        plan.changes.push_back({trimmed(r, "fw_code") + QStringLiteral("：") + want.name,
                                QStringLiteral("update fw_data_xzl_my..client_into set zkhname=") + SqlText(want.name)
                                    + QStringLiteral(",lxdh=") + SqlText(want.phone) + idWhere(n(r, "id"), clause)
                                    + QStringLiteral(" and istrue=1") + seenInteger("kh_id", kh)
                                    + seenText("zkhname", text(r, "zkhname")) + seenText("lxdh", text(r, "lxdh"))
                                    + exists(QStringLiteral("baseinfo"),
                                             QStringLiteral("flag=2 and id=") + SqlInteger(kh)
                                                 + seenText("name", want.rawName) + seenText("expand4", want.rawPhone),
                                             clause),
                                // Its bills and fee slips keep following it: they are found by its tenant's name.
                                {TenancyBillsFollowSql(QString::number(n(r, "id")), QString::number(n(r, "fw_id")),
                                                       {kh, want.name, want.phone, text(r, "sfzh")}, clause),
                                 TenancyFeeSlipsFollowSql(QString::number(n(r, "id")), QString::number(n(r, "fw_id")),
                                                          {kh, want.name, want.phone, text(r, "sfzh")}, clause)}});
    });
    return plan;
}

// 3. Current tenancies and unpaid bills take their house's display order,
// room code, internal code and label; a house without a display order gets 0.
TidyPlan PlanHouseCodes(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("房屋顺序及房号"), {}, {}};
    struct House {
        QString bm, code, dxze, label;
        QString rawCode, rawDxze, rawLabel;
    };
    QHash<qint64, House> houses;
    auto h = read(QStringLiteral("select id,code,bm_id,dxze,expand30 from fw_data_xzl_my..baseinfo where flag=4") + clause);
    for (h->First(); !h->Eof(); h->Next()) {
        const qint64 id = n(*h, "id");
        // A house with a blank bm_id gets its own change to 0. That change is guarded by "bm_id is
        // null", so a display order set meanwhile is kept.
        if (trimmed(*h, "bm_id").isEmpty())
            plan.changes.push_back({trimmed(*h, "code") + QStringLiteral("：顺序号0"),
                                    QStringLiteral("update fw_data_xzl_my..baseinfo set bm_id=0 where flag=4") + QStringLiteral(" and id=")
                                        + SqlInteger(id) + clause + QStringLiteral(" and bm_id is null")});
        // bm_id is kept as the text of its number, the same form used for each row at the
        // comparison below.
        houses.insert(id, {QString::number(n(*h, "bm_id")), trimmed(*h, "code"), trimmed(*h, "dxze"), trimmed(*h, "expand30"),
                           text(*h, "code"), text(*h, "dxze"), text(*h, "expand30")});
    }
    const struct {
        const char* table;
        const char* where;
    } sets[] = {{"client_into", "istrue=1"}, {"cb", "isover=0 and istrue=1"}};
    for (const auto& set : sets) {
        auto rows = read(QStringLiteral("select id,fw_id,bm_id,fw_code,fwcode,glc from fw_data_xzl_my..") + QLatin1String(set.table)
                         + QStringLiteral(" where ") + QLatin1String(set.where) + clause);
        each(*rows, progress, [&](ClientDataSet& r) {
            const auto it = houses.constFind(n(r, "fw_id"));
            // Rows whose house id is not among this account's houses are skipped.
            if (it == houses.constEnd())
                return;
            const House& w = *it;
            if (QString::number(n(r, "bm_id")) == w.bm && trimmed(r, "fw_code") == w.code && trimmed(r, "fwcode") == w.dxze
                && trimmed(r, "glc") == w.label)
                return;
            // The update requires the row to still hold the house id and the four values read, and
            // the house to still have the display order, code, internal code and label the plan
            // copied.
            plan.changes.push_back({w.code + QStringLiteral("：") + QLatin1String(set.table),
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set bm_id=")
                                        + SqlInteger(w.bm) + QStringLiteral(",fw_code=") + SqlText(w.code)
                                        + QStringLiteral(",fwcode=") + SqlText(w.dxze) + QStringLiteral(",glc=")
                                        + SqlText(w.label) + idWhere(n(r, "id"), clause) + QStringLiteral(" and ")
                                        + QLatin1String(set.where) + seenInteger("fw_id", n(r, "fw_id"))
                                        + seenInteger("bm_id", n(r, "bm_id")) + seenText("fw_code", text(r, "fw_code"))
                                        + seenText("fwcode", text(r, "fwcode")) + seenText("glc", text(r, "glc"))
                                        + exists(QStringLiteral("baseinfo"),
                                                 QStringLiteral("flag=4 and id=") + SqlInteger(n(r, "fw_id"))
                                                     + seenInteger("bm_id", w.bm.toLongLong()) + seenText("code", w.rawCode)
                                                     + seenText("dxze", w.rawDxze) + seenText("expand30", w.rawLabel),
                                                 clause)});
        });
    }
    return plan;
}

// 4. A client without a house is no longer valid; a valid client shows the
// room and start of his current tenancy (else his latest one).
TidyPlan PlanClients(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("客户资料"), {}, {}};
    struct Tenancy {
        qint64 id = 0;
        bool current = false;
        QString room, start, rawRoom;
    };
    QHash<qint64, Tenancy> byClient;
    auto t = read(QStringLiteral("select id,kh_id,istrue,fw_code,startdate from fw_data_xzl_my..client_into where isnull(kh_id,0)<>0")
                  + clause);
    for (t->First(); !t->Eof(); t->Next()) {
        Tenancy c{n(*t, "id"), flag(*t, "istrue") != 0, trimmed(*t, "fw_code"), day(*t, "startdate"), text(*t, "fw_code")};
        Tenancy& best = byClient[n(*t, "kh_id")];
        // A client's first tenancy is kept until a better one comes: a current one beats an ended
        // one, and between equals the higher id wins. For example, current 5 and ended 9 keep 5,
        // while ended 5 and ended 9 keep 9.
        if (best.id == 0 || (c.current && !best.current) || (c.current == best.current && c.id > best.id))
            best = c;
    }
    auto c = read(QStringLiteral("select id,name,expand8,istrue,js_man,zjyxq from fw_data_xzl_my..baseinfo where flag=2") + clause);
    each(*c, progress, [&](ClientDataSet& r) {
        const qint64 id = n(r, "id");
        // expand8 is the client's house id, which PlanContracts also looks up as a house. A 0
        // there makes a still-valid client invalid, guarded so the house and flag have not changed
        // since they were read.
        if (n(r, "expand8") == 0) {
            if (flag(r, "istrue") != 0)
                plan.changes.push_back({trimmed(r, "name") + QStringLiteral("：无效"),
                                        QStringLiteral("update fw_data_xzl_my..baseinfo set istrue=0 where flag=2 and id=")
                                            + SqlInteger(id) + clause + seenInteger("expand8", 0) + seenFlag("istrue", true)});
            return;
        }
        // Invalid clients and clients with no tenancy at all are left as they are.
        if (flag(r, "istrue") == 0 || !byClient.contains(id))
            return;
        // Indexing cannot add an entry here, because contains was checked just above.
        const Tenancy& w = byClient[id];
        if (trimmed(r, "js_man") == w.room && day(r, "zjyxq") == w.start)
            return;
        plan.changes.push_back({trimmed(r, "name") + QStringLiteral("：") + w.room + QStringLiteral(" ") + w.start,
                                QStringLiteral("update fw_data_xzl_my..baseinfo set js_man=") + SqlText(w.room)
                                    + QStringLiteral(",zjyxq=") + (w.start.isEmpty() ? QStringLiteral("null") : SqlText(w.start))
                                    + QStringLiteral(" where flag=2 and id=") + SqlInteger(id) + clause
                                    + seenInteger("expand8", n(r, "expand8")) + seenFlag("istrue", true)
                                    + seenText("js_man", text(r, "js_man")) + seenText("convert(char(10),zjyxq,120)", day(r, "zjyxq"))
                                    + exists(QStringLiteral("client_into"),
                                             QStringLiteral("id=") + SqlInteger(w.id) + seenInteger("kh_id", id)
                                                 + seenFlag("istrue", w.current) + seenText("fw_code", w.rawRoom)
                                                 + seenText("convert(char(10),startdate,120)", w.start),
                                             clause)});
    });
    return plan;
}

// 5. A valid client shows the room of his house's current tenancy; every
// tenancy has a contract number (its id when it has none), copied onto the
// bills, slips and check-outs of its room and tenant.
TidyPlan PlanContracts(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("合同号"), {}, {}};
    // If a house has several current tenancies, insert replaces the entry, so the last one in
    // bm_id order wins.
    QHash<qint64, std::pair<QString, QString>> roomOfHouse;   // current tenancies: house id -> room code (trimmed, as read)
    struct Current {
        qint64 id;
        QString room, tenant, hth;
        QString rawRoom, rawTenant;
    };
    std::vector<Current> current;
    auto t = read(QStringLiteral("select id,istrue,fw_id,fw_code,zkhname,hth from fw_data_xzl_my..client_into where 1=1") + clause
                  + QStringLiteral(" order by bm_id"));
    for (t->First(); !t->Eof(); t->Next()) {
        QString hth = trimmed(*t, "hth");
        // A missing or "0" contract number is set to the row's id in SQL. The copies below already
        // use that id, so bills and slips get the same number in the same plan. For example,
        // tenancy 123 with an empty hth gives "…：合同号123".
        if (hth.isEmpty() || hth == QLatin1String("0")) {
            hth = trimmed(*t, "id");
            plan.changes.push_back({trimmed(*t, "fw_code") + QStringLiteral("：合同号") + hth,
                                    QStringLiteral("update fw_data_xzl_my..client_into set hth=id") + idWhere(n(*t, "id"), clause)
                                        + seenInteger("hth", 0)});
        }
        if (flag(*t, "istrue") != 0) {
            roomOfHouse.insert(n(*t, "fw_id"), {trimmed(*t, "fw_code"), text(*t, "fw_code")});
            current.push_back({n(*t, "id"), trimmed(*t, "fw_code"), trimmed(*t, "zkhname"), hth, text(*t, "fw_code"), text(*t, "zkhname")});
        }
    }
    // Only valid clients are read, and a client is changed only when its house has a current
    // tenancy and zdb differs from that tenancy's room.
    auto c = read(QStringLiteral("select id,name,expand8,zdb from fw_data_xzl_my..baseinfo where flag=2 and istrue=1") + clause);
    for (c->First(); !c->Eof(); c->Next()) {
        const qint64 house = n(*c, "expand8");
        const auto it = roomOfHouse.constFind(house);
        if (it == roomOfHouse.constEnd() || trimmed(*c, "zdb") == it->first)
            continue;
        plan.changes.push_back({trimmed(*c, "name") + QStringLiteral("：") + it->first,
                                QStringLiteral("update fw_data_xzl_my..baseinfo set zdb=") + SqlText(it->first)
                                    + QStringLiteral(" where flag=2") + QStringLiteral(" and id=") + SqlInteger(n(*c, "id")) + clause
                                    + seenFlag("istrue", true) + seenInteger("expand8", house) + seenText("zdb", text(*c, "zdb"))
                                    + exists(QStringLiteral("client_into"),
                                             QStringLiteral("istrue=1 and fw_id=") + SqlInteger(house)
                                                 + seenText("fw_code", it->second),
                                             clause)});
    }
    // The room and the tenant are joined with QChar(1), so "A1" + "01x" and "A10" + "1x" stay two
    // keys. If two tenancies share a key, the later one wins. The stored pointers stay valid
    // because current is not changed after this point.
    QHash<QString, const Current*> contractOf;   // room + tenant -> the tenancy
    for (const Current& k : current)
        contractOf.insert(k.room + QChar(1) + k.tenant, &k);
    const struct {
        const char* table;
        const char* room;
        const char* tenant;
    } sets[] = {{"cb", "fw_code", "lxr"}, {"bfy", "code", "khname"}, {"tf", "fw_code", "lxr"}};
    for (const auto& set : sets) {
        auto rows = read(QStringLiteral("select id,%1,%2,hth from ").arg(QLatin1String(set.room), QLatin1String(set.tenant))
                         + wholeAccount(set.table, QStringLiteral("1=1"), clause));
        each(*rows, progress, [&](ClientDataSet& r) {
            const auto it = contractOf.constFind(trimmed(r, set.room) + QChar(1) + trimmed(r, set.tenant));
            // Rows that match no current tenancy by room and tenant, or that already carry its
            // number, are skipped.
            if (it == contractOf.constEnd() || trimmed(r, "hth") == (*it)->hth)
                return;
            const Current& k = **it;
            // The update requires the row to still have the room, tenant and contract number read,
            // and the tenancy to still be current with the same room and tenant.
            plan.changes.push_back({trimmed(r, set.room) + QStringLiteral("：") + QLatin1String(set.table) + QStringLiteral(" 合同号") + k.hth,
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set hth=")
                                        + SqlText(k.hth) + idWhere(n(r, "id"), clause) + seenText(set.room, text(r, set.room))
                                        + seenText(set.tenant, text(r, set.tenant)) + seenText("hth", text(r, "hth"))
                                        + exists(QStringLiteral("client_into"),
                                                 QStringLiteral("istrue=1 and id=") + SqlInteger(k.id)
                                                     + seenText("fw_code", k.rawRoom) + seenText("zkhname", k.rawTenant),
                                                 clause)});
        });
    }
    return plan;
}

// 6. A house's label and the label of every row of its room are its building number.
TidyPlan PlanBuildings(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("楼栋"), {}, {}};
    QHash<QString, std::pair<QString, QString>> buildingOf;   // room code -> building number (trimmed, as read)
    auto h = read(QStringLiteral("select id,code,expand7,expand30 from fw_data_xzl_my..baseinfo where flag=4") + clause);
    for (h->First(); !h->Eof(); h->Next()) {
        const QString b = trimmed(*h, "expand7");
        // When two houses share a room code, the later one read decides the building for that
        // code.
        buildingOf.insert(trimmed(*h, "code"), {b, text(*h, "expand7")});
        // A house's own label (expand30) is compared with its building number (expand7) first, as
        // a separate change guarded on both columns.
        if (trimmed(*h, "expand30") != b)
            plan.changes.push_back({trimmed(*h, "code") + QStringLiteral("：") + b,
                                    QStringLiteral("update fw_data_xzl_my..baseinfo set expand30=") + SqlText(b)
                                        + QStringLiteral(" where flag=4 and id=") + SqlInteger(n(*h, "id")) + clause
                                        + seenText("expand30", text(*h, "expand30")) + seenText("expand7", text(*h, "expand7"))});
    }
    const struct {
        const char* table;
        const char* room;
        const char* label;
        const char* where;
    } sets[] = {{"client_into", "fw_code", "glc", "1=1"}, {"cb", "fw_code", "glc", "1=1"},
                {"tf", "fw_code", "glc", "1=1"},          {"bfy", "code", "glc", "1=1"},
                {"baseinfo", "code", "expand30", "flag in (8,29)"}};
    for (const auto& set : sets) {
        auto rows = read(QStringLiteral("select id,%1,%2 from ").arg(QLatin1String(set.room), QLatin1String(set.label))
                         + wholeAccount(set.table, QLatin1String(set.where), clause));
        each(*rows, progress, [&](ClientDataSet& r) {
            const auto it = buildingOf.constFind(trimmed(r, set.room));
            // Rows whose room code belongs to no house, or whose label already matches, are
            // skipped.
            if (it == buildingOf.constEnd() || trimmed(r, set.label) == it->first)
                return;
            // The update is guarded by the row's room and label as read, and by a house with that
            // room code that still has the building number read.
            plan.changes.push_back({trimmed(r, set.room) + QStringLiteral("：") + QLatin1String(set.table) + QStringLiteral(" ") + it->first,
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set ")
                                        + QLatin1String(set.label) + QStringLiteral("=") + SqlText(it->first)
                                        + QStringLiteral(" where ") + QLatin1String(set.where) + QStringLiteral(" and id=")
                                        + SqlInteger(n(r, "id")) + clause + seenText(set.room, text(r, set.room))
                                        + seenText(set.label, text(r, set.label))
                                        + exists(QStringLiteral("baseinfo"),
                                                 QStringLiteral("flag=4") + seenText("code", text(r, set.room))
                                                     + seenText("expand7", it->second),
                                                 clause)});
        });
    }
    return plan;
}

const std::vector<TidyPlanner>& TidyPhases()
{
    // Built once on first call. Its order follows the numbered phase comments 1 to 6.
    static const std::vector<TidyPlanner> phases{&PlanRentedFlags, &PlanTenantNames, &PlanHouseCodes,
                                                 &PlanClients,     &PlanContracts,   &PlanBuildings};
    return phases;
}

TidyPlan PlanSettlementDays(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("结算日"), {}, {}};
    QHash<qint64, std::pair<QString, QDate>> paidUntil;
    auto h = read(QStringLiteral("select id,code,zjyxq from fw_data_xzl_my..baseinfo where flag=4") + clause);
    for (h->First(); !h->Eof(); h->Next())
        paidUntil.insert(n(*h, "id"), {trimmed(*h, "code"), h->FieldByName(QStringLiteral("zjyxq")).AsDateTime().date()});
    auto t = read(QStringLiteral("select id,fw_id,jfdate from fw_data_xzl_my..client_into where istrue=1") + clause);
    each(*t, progress, [&](ClientDataSet& r) {
        const qint64 house = n(r, "fw_id");
        const auto it = paidUntil.constFind(house);
        // 2000-01-01 is the placeholder of a house not paid for yet: it says nothing of the settlement day.
        if (it == paidUntil.constEnd() || !it->second.isValid() || it->second == kNotPaidYet)
            return;
        // The day of the paid-until date becomes the settlement day, and days past 28 become 0.
        // Paid until the 15th gives 15; paid until the 30th gives 0.
        const int d = it->second.day();
        const qint64 want = d <= 28 ? d : 0;
        if (n(r, "jfdate") == want)
            return;
        // The update is guarded on the tenancy's house and old jfdate, and on the house still
        // having the paid-until date read.
        plan.changes.push_back({it->first + QStringLiteral("：结算日") + QString::number(want),
                                QStringLiteral("update fw_data_xzl_my..client_into set jfdate=") + SqlInteger(want)
                                    + idWhere(n(r, "id"), clause) + QStringLiteral(" and istrue=1")
                                    + seenInteger("fw_id", house) + seenInteger("jfdate", n(r, "jfdate"))
                                    + exists(QStringLiteral("baseinfo"),
                                             QStringLiteral("flag=4 and id=") + SqlInteger(house) + tv::core::SeenDate(QStringLiteral("zjyxq"), it->second),
                                             clause)});
    });
    return plan;
}

namespace {

// The column that names a row of the table referred to inside its account
// (the same name in another account is that account's row of it); empty:
// rows that are not found again by a name (a check-out).
QString nameColumnOf(const tv::remote::AccountReference& r)
{
    // Only references into baseinfo are found again by name; every other target gives an empty
    // column.
    if (QLatin1String(r.target) != QLatin1String("baseinfo"))
        return {};
    const std::vector<int>& k = r.targetKinds;
    const auto is = [&](int flag) { return std::find(k.begin(), k.end(), flag) != k.end(); };
    // Target kinds that include 2 or 678 are looked up by name; other baseinfo kinds are looked up
    // by code.
    return is(2) || is(678) ? QStringLiteral("name") : QStringLiteral("code");
}

// "房号A#101" from the row's naming columns as read (prefixed "n_").
QString rowNameOf(ClientDataSet& d, const tv::remote::AccountReference& r, int flag)
{
    const QString name = tv::remote::AccountRowNameOf(QLatin1String(r.table), flag, [&](const char* column) {
        const QByteArray field = QByteArray("n_") + column;
        // A naming column missing from the query counts as empty.
        return d.FindField(QString::fromLatin1(field)) ? trimmed(d, field.constData()) : QString();
    });
    // When no naming column gives text, the row is shown as "id " followed by its row_id.
    return name.isEmpty() ? QStringLiteral("id ") + trimmed(d, "row_id") : name;
}

// Turns {2,4} into " in (2,4)". Callers pass only non-empty lists.
QString inList(const std::vector<int>& kinds)
{
    QStringList s;
    for (int k : kinds)
        s << QString::number(k);
    return QStringLiteral(" in (") + s.join(QLatin1Char(',')) + QStringLiteral(")");
}

} // namespace

TidyPlan PlanAccountReferences(const QString& account, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("其他帐套的关联"), {}, {}};
    const QString own = account.trimmed();
    // A blank account gives an empty plan without any query.
    if (own.isEmpty())
        return plan;
    const QString ownText = SqlText(own);
    const auto& refs = tv::remote::AccountReferences();
    int done = 0;
    for (const tv::remote::AccountReference& r : refs) {
        // Every reference counts, including skipped ones, so the last report can reach the total
        // number of references.
        ++done;
        const QString table = QLatin1String(r.table), column = QLatin1String(r.column), target = QLatin1String(r.target);
        // The work rows of 批量抄表 have no id: 查询结算数据 builds them again.
        if (QLatin1String(r.targetColumn) != QLatin1String("id") || table == QLatin1String("plcb"))
            continue;
        const bool baseinfo = table == QLatin1String("baseinfo");
        QStringList naming;
        // Columns that name the row in captions are selected as n_ columns, each only once even
        // when several captions share one.
        for (const tv::remote::AccountRowName& n : tv::remote::AccountRowNames())
            if (table == QLatin1String(n.table))
                for (const auto& [caption, col] : n.names)
                    if (!naming.contains(QStringLiteral("x.") + QLatin1String(col) + QStringLiteral(" as n_") + QLatin1String(col)))
                        naming << QStringLiteral("x.") + QLatin1String(col) + QStringLiteral(" as n_") + QLatin1String(col);
        const QString nameColumn = nameColumnOf(r);
        // Selects this account's rows whose column points at a target row belonging to another,
        // non-blank account.
        QString sql = QStringLiteral("select x.id as row_id,x.") + column + QStringLiteral(" as ref,t.id as target_id,t.ztname as target_zt")
                      + (nameColumn.isEmpty() ? QString() : QStringLiteral(",t.") + nameColumn + QStringLiteral(" as target_name"))
                      + (baseinfo ? QStringLiteral(",x.flag as row_flag") : QString())
                      + (naming.isEmpty() ? QString() : QLatin1Char(',') + naming.join(QLatin1Char(',')))
                      + QStringLiteral(" from fw_data_xzl_my..") + table + QStringLiteral(" x,fw_data_xzl_my..") + target
                      + QStringLiteral(" t where t.id=x.") + column + QStringLiteral(" and x.ztname=") + ownText
                      + QStringLiteral(" and isnull(t.ztname,'')<>'' and t.ztname<>x.ztname");
        if (!r.kinds.empty())
            sql += QStringLiteral(" and x.flag") + inList(r.kinds);
        if (!r.targetKinds.empty())
            sql += QStringLiteral(" and t.flag") + inList(r.targetKinds);
        // A non-zero marker excludes that one target id from the search.
        if (r.marker)
            sql += QStringLiteral(" and t.id<>") + QString::number(r.marker);
        auto rows = read(sql + QStringLiteral(" order by x.id"));
        const QString field = QString::fromUtf8(r.field);
        // The account's own rows of each name: none, one or several.
        QHash<QString, QList<qint64>> ownOfName;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString rowName = rowNameOf(*rows, r, baseinfo ? int(n(*rows, "row_flag")) : 0);
            const QString targetName = nameColumn.isEmpty() ? QString() : text(*rows, "target_name");
            const QString other = trimmed(*rows, "target_zt");
            const QString seen = QStringLiteral("%1 %2：%3（帐套%4）")
                                     .arg(rowName, field, targetName.trimmed().isEmpty() ? trimmed(*rows, "target_id") : targetName.trimmed(), other);
            // A target with no name cannot be found again, so the row becomes a note asking for a
            // new choice.
            if (targetName.trimmed().isEmpty()) {
                plan.notes << seen + QStringLiteral("，请在该数据的编辑中重新选择") + field;
                continue;
            }
            if (!ownOfName.contains(targetName)) {
                auto found = read(QStringLiteral("select id from fw_data_xzl_my..") + target + QStringLiteral(" where ") + nameColumn
                                  + QLatin1Char('=') + SqlText(targetName) + QStringLiteral(" and ztname=") + ownText
                                  + (r.targetKinds.empty() ? QString() : QStringLiteral(" and flag") + inList(r.targetKinds)));
                QList<qint64> ids;
                for (found->First(); !found->Eof(); found->Next())
                    ids << n(*found, "id");
                ownOfName.insert(targetName, ids);
            }
            const QList<qint64>& ids = ownOfName[targetName];
            // Zero or several same-named rows in this account make the choice ambiguous. For
            // example, two such rows give "本帐套有2个同名的" in the note.
            if (ids.size() != 1) {
                plan.notes << seen + (ids.isEmpty() ? QStringLiteral("，本帐套没有同名的") : QStringLiteral("，本帐套有%1个同名的").arg(ids.size()))
                                  + field + QStringLiteral("，请在该数据的编辑中重新选择") + field;
                continue;
            }
            const qint64 to = ids.first();
            const tv::data::Field& ref = rows->FieldByName(QStringLiteral("ref"));
            // A text column gets the new id written as quoted text; other columns get it as a
            // number.
            const bool textColumn = ref.DataType() == tv::remote::ColumnKind::Text || ref.DataType() == tv::remote::ColumnKind::Memo;
            // Still referring to the row read, and the account's row still of that name.
            plan.changes.push_back({seen + QStringLiteral(" → 本帐套的") + targetName.trimmed(),
                                    QStringLiteral("update fw_data_xzl_my..") + table + QStringLiteral(" set ") + column + QLatin1Char('=')
                                        + (textColumn ? SqlText(QString::number(to)) : SqlInteger(to))
                                        + idWhere(n(*rows, "row_id"), QStringLiteral(" and ztname=") + ownText)
                                        + (r.kinds.empty() ? QString() : QStringLiteral(" and flag") + inList(r.kinds))
                                        + (textColumn ? seenText(r.column, text(*rows, "ref")) : seenInteger(r.column, n(*rows, "ref")))
                                        + exists(target,
                                                 QStringLiteral("id=") + SqlInteger(to) + QStringLiteral(" and ") + nameColumn
                                                     + QLatin1Char('=') + SqlText(targetName),
                                                 QStringLiteral(" and ztname=") + ownText)});
        }
        // The bar moves over the pairs where rows were found (a clean account reads quietly).
        if (progress && rows->RecordCount() > 0)
            progress(done, int(refs.size()));
    }
    return plan;
}

QString TidyQuestion(const TidyPlan& plan, int step)
{
    // A step above 0 adds the "第n步" prefix; 0 leaves it out.
    QString text = (step > 0 ? QStringLiteral("第%1步 ").arg(step) : QString()) + plan.title + QStringLiteral("：将修改")
        + QString::number(plan.changes.size()) + QStringLiteral("条记录");
    // At most the first ten captions are listed. With 25 changes the text shows ten captions and
    // then "……".
    const size_t shown = std::min<size_t>(plan.changes.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += QStringLiteral("\n") + plan.changes[i].what;
    if (plan.changes.size() > shown)
        text += QStringLiteral("\n……");
    return text + QStringLiteral("\n是否继续？");
}

TidyResult ApplyTidyPlan(const TidyPlan& plan, const TidyProgress& progress)
{
    // Each row is a call to the server: the bar moves (and the window paints)
    // every few rows rather than after every one.
    constexpr int kRowsPerReport = 32;
    const int total = int(plan.changes.size());
    // An initial 0 report shows the total before the first call to the server; an empty plan sends
    // no report at all.
    if (progress && total > 0)
        progress(0, total);
    tv::core::PlanApply apply;
    int done = 0;
    for (const TidyChange& c : plan.changes) {
        // Each change is its own unit. Its first statements run before the guarded update, so
        // bills and slips follow a tenancy before its name changes.
        apply.row([&](tv::core::UnitOfWork& u) {
            for (const QString& sql : c.first)
                u.exec(sql);
            u.execSeen(c.sql);
        });
        // With 100 changes, progress is called with 0, 32, 64, 96 and 100.
        if (progress && (++done % kRowsPerReport == 0 || done == total))
            progress(done, total);
    }
    // PlanApply's counts are returned as they stand; TidyReport words the skipped ones as rows
    // changed meanwhile.
    return {apply.applied(), apply.skipped()};
}

QString TidyReport(const TidyPlan& plan, const TidyResult& result, const QString& countWord)
{
    // countWord comes from the caller and is placed before the number of applied rows.
    QString text = plan.title + QStringLiteral("：") + countWord + QString::number(result.applied) + QStringLiteral("条");
    if (result.skipped > 0)
        text += QStringLiteral("，") + QString::number(result.skipped) + QStringLiteral("条数据已被修改，未整理");
    // The notes are appended one per line after the counts, including when nothing was applied.
    for (const QString& note : plan.notes)
        text += QStringLiteral("\n") + note;
    return text;
}

} // namespace tv::records
