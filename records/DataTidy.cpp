/*
 * Plans the data-tidy passes without writing anything. Each planner reads rows into data sets of
 * its own and works out the value a column should hold. For every row that differs, it records a
 * change: a description for the operator and an update statement carrying the same account clause
 * as the reads. TidyQuestion turns a plan into a confirmation text. ApplyTidyPlan runs all of a
 * plan's statements in one unit of work. TidyPhases gives the six numbered passes in order, and
 * PlanSettlementDays is planned on its own.
 */
#include "records/DataTidy.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"

#include <QHash>
#include <QSet>
#include <memory>

using tv::data::ClientDataSet;

namespace tv::records {

namespace {

// Compared with ZtName to tell whether the session is the head office.
const QString kHeadOffice = QStringLiteral("总公司");

// The rows of one query in a set of the run's own (the shared scratch sets
// stay free for whatever the operator opens meanwhile).
std::unique_ptr<ClientDataSet> read(const QString& sql)
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->setRemoteServer(DM->socket_data);
    OpenSql(sql, ds.get());
    // The set starts on its first row; the planners still call First themselves before walking it.
    ds->First();
    return ds;
}

QString s(ClientDataSet& d, const char* name)
{
    auto* f = d.FindField(QLatin1String(name));
    // A missing field gives empty text. Trimming keeps padding from counting as a difference.
    return f ? f->AsString().trimmed() : QString();
}

qint64 n(ClientDataSet& d, const char* name)
{
    const QString t = s(d, name);
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text is parsed as a double and truncated: "12.7" gives 12, while empty or non-numeric text
    // gives 0. A missing id therefore reads as 0.
    return ok ? qint64(v) : 0;
}

// A flag column (text "true"/"false" or a number) as 0 or 1.
qint64 flag(ClientDataSet& d, const char* name)
{
    auto* f = d.FindField(QLatin1String(name));
    // A missing field counts as 0.
    return f && f->AsBoolean() ? 1 : 0;
}

QString day(ClientDataSet& d, const char* name)
{
    auto* f = d.FindField(QLatin1String(name));
    return f ? f->AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString idWhere(qint64 id, const QString& clause)
{
    // The account clause follows the id, so every update stays inside the rows the reads were
    // limited to.
    return QStringLiteral(" where id=") + SqlInteger(id) + clause;
}

// Walks a query's rows, reporting progress.
template <class F>
void each(ClientDataSet& d, const TidyProgress& progress, F&& f)
{
    // The total is taken once before the walk. After each row, progress gets the count so far and
    // that total, e.g. 3 and 120.
    const int total = d.RecordCount();
    int done = 0;
    for (d.First(); !d.Eof(); d.Next()) {
        f(d);
        if (progress)
            progress(++done, total);
    }
}

} // namespace

QString TidyAccountClause(const QString& headOfficeAccount)
{
    // An account other than the head office uses its own clause. The head office, or an account
    // whose own clause is empty, falls through to the given account.
    if (ZtName != kHeadOffice && !ZtAndClause.isEmpty())
        return ZtAndClause;
    const QString account = headOfficeAccount.trimmed();
    // A blank account gives an empty clause, so every account's rows are read and updated. " A01 "
    // gives " and ztname=" followed by A01 quoted.
    return account.isEmpty() ? QString() : QStringLiteral(" and ztname=") + SqlText(account);
}

// 1. A house is let exactly when it has a current tenancy (by house id, so a
// room code changed after the check-in does not make a let house vacant).
TidyPlan PlanRentedFlags(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("房屋出租标志"), {}};
    // Ids of houses that have a current tenancy; a house with several still appears once.
    QSet<qint64> let;
    auto t = read(QStringLiteral("select fw_id from fw_data_xzl_my..client_into where istrue=1") + clause);
    for (t->First(); !t->Eof(); t->Next())
        let.insert(n(*t, "fw_id"));
    // Ordering by bm_id lists the changes in the houses' display order.
    auto h = read(QStringLiteral("select id,code,expand10 from fw_data_xzl_my..baseinfo where flag=4") + clause
                  + QStringLiteral(" order by bm_id"));
    each(*h, progress, [&](ClientDataSet& r) {
        const qint64 id = n(r, "id");
        const int want = let.contains(id) ? 1 : 0;
        // Both sides are 0 or 1, so a flag stored as text or as a number compares alike.
        if (flag(r, "expand10") == want)
            return;
        plan.changes.push_back({s(r, "code") + (want ? QStringLiteral("：已出租") : QStringLiteral("：空置")),
                                QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=") + SqlInteger(qint64(want))
                                    + QStringLiteral(" where flag=4 and id=") + SqlInteger(id) + clause});
    });
    return plan;
}

// 2. A current tenancy carries its client's name and phone (cleared when the client is gone).
TidyPlan PlanTenantNames(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("租户姓名及电话"), {}};
    // Client id mapped to name and phone (expand4).
    QHash<qint64, std::pair<QString, QString>> clients;
    auto c = read(QStringLiteral("select id,name,expand4 from fw_data_xzl_my..baseinfo where flag=2") + clause);
    for (c->First(); !c->Eof(); c->Next())
        clients.insert(n(*c, "id"), {s(*c, "name"), s(*c, "expand4")});
    auto t = read(QStringLiteral("select id,fw_code,kh_id,zkhname,lxdh from fw_data_xzl_my..client_into where istrue=1") + clause);
    each(*t, progress, [&](ClientDataSet& r) {
        // A client that is not found gives two empty strings. Its tenancy is then planned to be
        // cleared and described as (无客户).
        const auto want = clients.value(n(r, "kh_id"));
        if (s(r, "zkhname") == want.first && s(r, "lxdh") == want.second)
            return;
        plan.changes.push_back({s(r, "fw_code") + QStringLiteral("：") + (want.first.isEmpty() ? QStringLiteral("(无客户)") : want.first),
                                QStringLiteral("update fw_data_xzl_my..client_into set zkhname=") + SqlText(want.first)
                                    + QStringLiteral(",lxdh=") + SqlText(want.second) + idWhere(n(r, "id"), clause)});
    });
    return plan;
}

// 3. Current tenancies and unpaid bills take their house's display order,
// room code, internal code and label; a house without a display order gets 0.
TidyPlan PlanHouseCodes(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("房屋顺序及房号"), {}};
    struct House {
        QString bm, code, dxze, label;
    };
    QHash<qint64, House> houses;
    auto h = read(QStringLiteral("select id,code,bm_id,dxze,expand30 from fw_data_xzl_my..baseinfo where flag=4") + clause);
    for (h->First(); !h->Eof(); h->Next()) {
        const qint64 id = n(*h, "id");
        // An empty display order gets an update to 0. The house is still recorded, with bm "0",
        // because n reads empty text as 0.
        if (s(*h, "bm_id").isEmpty())
            plan.changes.push_back({s(*h, "code") + QStringLiteral("：顺序号0"),
                                    QStringLiteral("update fw_data_xzl_my..baseinfo set bm_id=0 where flag=4") + QStringLiteral(" and id=")
                                        + SqlInteger(id) + clause});
        // The display order is kept as number text, so "05" on a tenancy matches 5 on its house.
        houses.insert(id, {QString::number(n(*h, "bm_id")), s(*h, "code"), s(*h, "dxze"), s(*h, "expand30")});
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
            // Rows whose house is not among the houses read are left alone.
            if (it == houses.constEnd())
                return;
            const House& w = *it;
            // One change covers all four columns; it is planned when any of them differs.
            if (QString::number(n(r, "bm_id")) == w.bm && s(r, "fw_code") == w.code && s(r, "fwcode") == w.dxze
                && s(r, "glc") == w.label)
                return;
            plan.changes.push_back({w.code + QStringLiteral("：") + QLatin1String(set.table),
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set bm_id=")
                                        + SqlInteger(w.bm) + QStringLiteral(",fw_code=") + SqlText(w.code)
                                        + QStringLiteral(",fwcode=") + SqlText(w.dxze) + QStringLiteral(",glc=")
                                        + SqlText(w.label) + idWhere(n(r, "id"), clause)});
        });
    }
    return plan;
}

// 4. A client without a house is no longer valid; a valid client shows the
// room and start of his current tenancy (else his latest one).
TidyPlan PlanClients(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("客户资料"), {}};
    struct Tenancy {
        qint64 id = 0;
        bool current = false;
        QString room, start;
    };
    QHash<qint64, Tenancy> byClient;
    // Tenancies with no client, or client 0, are left out.
    auto t = read(QStringLiteral("select id,kh_id,istrue,fw_code,startdate from fw_data_xzl_my..client_into where isnull(kh_id,0)<>0")
                  + clause);
    for (t->First(); !t->Eof(); t->Next()) {
        Tenancy c{n(*t, "id"), flag(*t, "istrue") != 0, s(*t, "fw_code"), day(*t, "startdate")};
        Tenancy& best = byClient[n(*t, "kh_id")];
        // The first tenancy seen is kept, a current one replaces a non-current one, and between
        // equals the higher id wins. With tenancies 7 (ended) and 5 (current), 5 is kept; with
        // current 5 and 9, 9 is kept.
        if (best.id == 0 || (c.current && !best.current) || (c.current == best.current && c.id > best.id))
            best = c;
    }
    auto c = read(QStringLiteral("select id,name,expand8,istrue,js_man,zjyxq from fw_data_xzl_my..baseinfo where flag=2") + clause);
    each(*c, progress, [&](ClientDataSet& r) {
        const qint64 id = n(r, "id");
        // expand8 holds the client's house; 0 means none. Only a client still marked valid gets a
        // change; an invalid one is skipped without one.
        if (n(r, "expand8") == 0) {
            if (flag(r, "istrue") != 0)
                plan.changes.push_back({s(r, "name") + QStringLiteral("：无效"),
                                        QStringLiteral("update fw_data_xzl_my..baseinfo set istrue=0 where flag=2 and id=")
                                            + SqlInteger(id) + clause});
            return;
        }
        // Invalid clients and clients with no tenancy at all keep their room and start.
        if (flag(r, "istrue") == 0 || !byClient.contains(id))
            return;
        const Tenancy& w = byClient[id];
        if (s(r, "js_man") == w.room && day(r, "zjyxq") == w.start)
            return;
        plan.changes.push_back({s(r, "name") + QStringLiteral("：") + w.room + QStringLiteral(" ") + w.start,
                                QStringLiteral("update fw_data_xzl_my..baseinfo set js_man=") + SqlText(w.room)
                                    + QStringLiteral(",zjyxq=") + (w.start.isEmpty() ? QStringLiteral("null") : SqlText(w.start))
                                    + QStringLiteral(" where flag=2 and id=") + SqlInteger(id) + clause});
    });
    return plan;
}

// 5. A valid client shows the room of his house's current tenancy; every
// tenancy has a contract number (its id when it has none), copied onto the
// bills, slips and check-outs of its room and tenant.
TidyPlan PlanContracts(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("合同号"), {}};
    QHash<qint64, QString> roomOfHouse;   // current tenancies: house id -> room code
    struct Current {
        QString room, tenant, hth;
    };
    std::vector<Current> current;
    auto t = read(QStringLiteral("select id,istrue,fw_id,fw_code,zkhname,hth from fw_data_xzl_my..client_into where 1=1") + clause
                  + QStringLiteral(" order by bm_id"));
    for (t->First(); !t->Eof(); t->Next()) {
        QString hth = s(*t, "hth");
        // Both an empty contract and "0" count as none. The server sets hth to the row's id, and
        // the local hth takes the same id text, so the copies below match what is written.
        if (hth.isEmpty() || hth == QLatin1String("0")) {
            hth = s(*t, "id");
            plan.changes.push_back({s(*t, "fw_code") + QStringLiteral("：合同号") + hth,
                                    QStringLiteral("update fw_data_xzl_my..client_into set hth=id") + idWhere(n(*t, "id"), clause)});
        }
        if (flag(*t, "istrue") != 0) {
            // QHash::insert replaces, so with several current tenancies on one house the last one
            // read gives the room.
            roomOfHouse.insert(n(*t, "fw_id"), s(*t, "fw_code"));
            current.push_back({s(*t, "fw_code"), s(*t, "zkhname"), hth});
        }
    }
    // Only valid clients are read; expand8 is looked up as the house id.
    auto c = read(QStringLiteral("select id,name,expand8,zdb from fw_data_xzl_my..baseinfo where flag=2 and istrue=1") + clause);
    for (c->First(); !c->Eof(); c->Next()) {
        const auto it = roomOfHouse.constFind(n(*c, "expand8"));
        if (it == roomOfHouse.constEnd() || s(*c, "zdb") == *it)
            continue;
        plan.changes.push_back({s(*c, "name") + QStringLiteral("：") + *it,
                                QStringLiteral("update fw_data_xzl_my..baseinfo set zdb=") + SqlText(*it)
                                    + QStringLiteral(" where flag=2") + QStringLiteral(" and id=") + SqlInteger(n(*c, "id")) + clause});
    }
    QHash<QString, QString> contractOf;   // room + tenant -> contract
    for (const Current& k : current)
        contractOf.insert(k.room + QChar(1) + k.tenant, k.hth);
    const struct {
        const char* table;
        const char* room;
        const char* tenant;
    } sets[] = {{"cb", "fw_code", "lxr"}, {"bfy", "code", "khname"}, {"tf", "fw_code", "lxr"}};
    for (const auto& set : sets) {
        // The room and tenant column names differ per table; %1, %2 and %3 take them and the
        // table.
        auto rows = read(QStringLiteral("select id,%1,%2,hth from fw_data_xzl_my..%3 where 1=1")
                             .arg(QLatin1String(set.room), QLatin1String(set.tenant), QLatin1String(set.table))
                         + clause);
        each(*rows, progress, [&](ClientDataSet& r) {
            const auto it = contractOf.constFind(s(r, set.room) + QChar(1) + s(r, set.tenant));
            if (it == contractOf.constEnd() || s(r, "hth") == *it)
                return;
            plan.changes.push_back({s(r, set.room) + QStringLiteral("：") + QLatin1String(set.table) + QStringLiteral(" 合同号") + *it,
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set hth=")
                                        + SqlText(*it) + idWhere(n(r, "id"), clause)});
        });
    }
    return plan;
}

// 6. A house's label and the label of every row of its room are its building number.
TidyPlan PlanBuildings(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("楼栋"), {}};
    // When two houses share a room code, the last one read gives the building.
    QHash<QString, QString> buildingOf;   // room code -> building number
    auto h = read(QStringLiteral("select id,code,expand7,expand30 from fw_data_xzl_my..baseinfo where flag=4") + clause);
    for (h->First(); !h->Eof(); h->Next()) {
        const QString b = s(*h, "expand7");
        buildingOf.insert(s(*h, "code"), b);
        // A house's own label is compared with its building number (expand7).
        if (s(*h, "expand30") != b)
            plan.changes.push_back({s(*h, "code") + QStringLiteral("：") + b,
                                    QStringLiteral("update fw_data_xzl_my..baseinfo set expand30=") + SqlText(b)
                                        + QStringLiteral(" where flag=4 and id=") + SqlInteger(n(*h, "id")) + clause});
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
        auto rows = read(QStringLiteral("select id,%1,%2 from fw_data_xzl_my..%3 where %4")
                             .arg(QLatin1String(set.room), QLatin1String(set.label), QLatin1String(set.table),
                                  QLatin1String(set.where))
                         + clause);
        each(*rows, progress, [&](ClientDataSet& r) {
            const auto it = buildingOf.constFind(s(r, set.room));
            if (it == buildingOf.constEnd() || s(r, set.label) == *it)
                return;
            plan.changes.push_back({s(r, set.room) + QStringLiteral("：") + QLatin1String(set.table) + QStringLiteral(" ") + *it,
                                    QStringLiteral("update fw_data_xzl_my..") + QLatin1String(set.table) + QStringLiteral(" set ")
                                        + QLatin1String(set.label) + QStringLiteral("=") + SqlText(*it)
                                        + QStringLiteral(" where ") + QLatin1String(set.where) + QStringLiteral(" and id=")
                                        + SqlInteger(n(r, "id")) + clause});
        });
    }
    return plan;
}

const std::vector<TidyPlanner>& TidyPhases()
{
    // If each phase is applied before the next is planned, later phases read what earlier ones
    // wrote. For example, PlanContracts matches bills by the tenant name PlanTenantNames puts on
    // tenancies.
    static const std::vector<TidyPlanner> phases{&PlanRentedFlags, &PlanTenantNames, &PlanHouseCodes,
                                                 &PlanClients,     &PlanContracts,   &PlanBuildings};
    return phases;
}

TidyPlan PlanSettlementDays(const QString& clause, const TidyProgress& progress)
{
    TidyPlan plan{QStringLiteral("结算日"), {}};
    QHash<qint64, std::pair<QString, QDate>> paidUntil;
    auto h = read(QStringLiteral("select id,code,zjyxq from fw_data_xzl_my..baseinfo where flag=4") + clause);
    // An empty or unreadable paid-until date gives an invalid QDate, and such houses are skipped
    // below.
    for (h->First(); !h->Eof(); h->Next())
        paidUntil.insert(n(*h, "id"), {s(*h, "code"), h->FieldByName(QStringLiteral("zjyxq")).AsDateTime().date()});
    auto t = read(QStringLiteral("select id,fw_id,jfdate from fw_data_xzl_my..client_into where istrue=1") + clause);
    each(*t, progress, [&](ClientDataSet& r) {
        const auto it = paidUntil.constFind(n(r, "fw_id"));
        if (it == paidUntil.constEnd() || !it->second.isValid())
            return;
        const int d = it->second.day();
        // Days 1 to 28 are kept as the settlement day; 29, 30 and 31 give 0. A house paid until
        // the 15th gives 15, and one paid until the 31st gives 0.
        const qint64 want = d <= 28 ? d : 0;
        if (n(r, "jfdate") == want)
            return;
        plan.changes.push_back({it->first + QStringLiteral("：结算日") + QString::number(want),
                                QStringLiteral("update fw_data_xzl_my..client_into set jfdate=") + SqlInteger(want)
                                    + idWhere(n(r, "id"), clause)});
    });
    return plan;
}

QString TidyQuestion(const TidyPlan& plan, int step)
{
    // A step above 0 adds the 第N步 prefix; 0 leaves it out.
    QString text = (step > 0 ? QStringLiteral("第%1步 ").arg(step) : QString()) + plan.title + QStringLiteral("：将修改")
        + QString::number(plan.changes.size()) + QStringLiteral("条记录");
    // At most ten descriptions are listed: 25 changes show ten lines followed by ……
    const size_t shown = std::min<size_t>(plan.changes.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += QStringLiteral("\n") + plan.changes[i].what;
    if (plan.changes.size() > shown)
        text += QStringLiteral("\n……");
    return text + QStringLiteral("\n是否继续？");
}

int ApplyTidyPlan(const TidyPlan& plan)
{
    // An empty plan opens no unit of work.
    if (plan.changes.empty())
        return 0;
    tv::core::UnitOfWork uow;
    for (const TidyChange& c : plan.changes)
        uow.exec(c.sql, 1, QStringLiteral("数据已被修改，请重新整理！"));
    uow.commit();
    // The count is the number of planned changes, not a row count reported by the server.
    return int(plan.changes.size());
}

} // namespace tv::records
