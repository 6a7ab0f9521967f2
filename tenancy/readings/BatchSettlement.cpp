#include "tenancy/readings/BatchSettlement.h"

#include "tenancy/engine/BillTariff.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/meters/zdb.h"
#include "tenancy/readings/MeterReadings.h"

#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/excel/Xlsx.h"
#include "platform/remote/AccountReferences.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <optional>

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

// The work table's own rows: the account's the session works in.
QString ownRows() { return SqlText(ZtName); }

// The head office working as itself: its work list is every account's, each
// account's rows built, shown and run as that account's desk does them.
bool everyAccount() { return ZtAndClause.isEmpty(); }

// A reading as SQL: general format, up to 15 significant digits.
QString reading(double v) { return SqlDecimal(QString::number(v, 'g', 15)); }

QString today8(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

const TenancyQueries& reads() { return CurrentTenancyQueries(); }

void open(const QString& sql, ClientDataSet* into)
{
    reads().run(sql, into);
    into->First();
}

} // namespace

BatchIo DataModuleBatchIo()
{
    BatchIo io;
    io.exec = [](const QString& sql) { ExecSql(sql); };
    io.maxId = [](const QString& table) { return qint64(GetMaxId(table)); };
    io.saveUnit = [](ClientDataSet& ds, const QString& forbidSql, const QString& refusal, const QStringList& alsoSql) {
        tv::core::UnitOfWork uow;
        if (!forbidSql.isEmpty())
            uow.forbid(forbidSql, refusal);
        for (const QString& sql : alsoSql)
            uow.exec(sql);
        uow.apply(ds);
        uow.commit();
    };
    return io;
}

// --- the work list ----------------------------------------------------------------------

QString ClearWorkRowsSql()
{
    if (everyAccount())
        return QStringLiteral("delete fw_data_xzl_my..plcb");
    return QStringLiteral("delete fw_data_xzl_my..plcb where ztname=") + ownRows();
}

namespace {

// The tenancies the work rows are made of, after the select list: every
// current tenancy of a let house of the month in its own account, without a
// bill of the month.
QString workRowSource(const RebuildOptions& o)
{
    const QString m = ReadingMonthLiteral(o.month);
    const QString head = QStringLiteral(" from baseinfo a,client_into b where a.code=b.fw_code "
                                        "and a.flag=4 and b.istrue=1 and a.expand10=1 and a.ztname=b.ztname and convert(char(6), a.zjyxq, 112)=")
        + m;
    // A bill of the month in the house's own account: the head office's rows
    // come from every account, whose room codes repeat.
    const QString exclusion = QStringLiteral(" and a.code not in (select fw_code from cb where thismonth=") + m
        + QStringLiteral(" and fw_code is not null and ztname=a.ztname)") + ZtAliasClause;
    const QString today = SqlText(DateTextIso(o.today));
    if (o.forced)
        return head + QStringLiteral(" and convert(char(6),a.zjyxq,112)=") + m + exclusion;
    if (o.advanceDays >= 0)
        return head + QStringLiteral(" and convert(char(6),a.zjyxq,112)=") + m + exclusion
            + QStringLiteral(" and DateDiff(day,") + today + QStringLiteral(",a.zjyxq)>=0");
    return head + exclusion + QStringLiteral(" and DateDiff(day,") + today + QStringLiteral(",a.zjyxq+")
        + SqlInteger(qint64(-o.advanceDays)) + QStringLiteral(")>=0");
}

// A tenancy whose work row would refer to another account's row (a client
// of another account, stored before the store held rows to their account).
QString crossingWorkRow()
{
    QStringList any;
    for (const auto& [column, value] : {std::pair<QString, QString>{QStringLiteral("fw_id"), QStringLiteral("a.id")},
                                        {QStringLiteral("kh_id"), QStringLiteral("b.kh_id")}}) {
        const QString c = tv::remote::AccountCrossingSql(QStringLiteral("plcb"), column, value, QStringLiteral("a.ztname"));
        if (!c.isEmpty())
            any << c;
    }
    return any.isEmpty() ? QStringLiteral("1=0") : QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

QString RebuildWorkRowsSql(const RebuildOptions& o)
{
    return QStringLiteral("insert into fw_data_xzl_my..plcb(ts,fw_id,fw_code,kh_id,zkhname,ztname,glc,jfdate,startdate,zjyxq,db_no) "
                          "select convert(char(6), a.zjyxq, 112),a.id,a.code,b.kh_id,b.zkhname,a.ztname"
                          ",a.expand7,b.jfdate,b.startdate,a.zjyxq,a.zdb")
        + workRowSource(o) + QStringLiteral(" and not ") + crossingWorkRow();
}

QString LeftOutWorkRowsSql(const RebuildOptions& o)
{
    return QStringLiteral("select a.code,b.zkhname,a.ztname") + workRowSource(o) + QStringLiteral(" and ") + crossingWorkRow()
        + QStringLiteral(" order by a.bm_id");
}

QString LeftOutWorkRowLine(const QString& roomCode, const QString& client)
{
    return QStringLiteral("房号") + roomCode.trimmed() + QStringLiteral("：租户") + client.trimmed()
        + QStringLiteral("的客户资料属于其他帐套，未列入本次结算。") + tv::remote::AccountReferenceRepairHint();
}

QStringList StatusCountSqls(const RebuildOptions& o)
{
    const QString m = ReadingMonthLiteral(o.month);
    const QString t8 = SqlText(today8(o.today));
    const QString c = ReadingMonthLiteral(o.today.toString(QStringLiteral("yyyyMM")));
    const QString houses = QStringLiteral("select count(*) from fw_data_xzl_my..baseinfo where flag=4");
    const QString late = SqlInteger(qint64(-o.advanceDays));
    QStringList q;
    q << houses + ZtAndClause;
    q << houses + QStringLiteral(" and expand10=0") + ZtAndClause;
    q << houses + QStringLiteral(" and expand10=1 and convert(char(6), zjyxq, 112)>") + m + ZtAndClause;
    if (o.advanceDays < 0)
        q << houses + QStringLiteral(" and expand10=1 and convert(char(8), zjyxq+") + late + QStringLiteral(", 112)<") + t8
                 + ZtAndClause;
    else
        q << houses + QStringLiteral(" and expand10=1 and convert(char(8), zjyxq, 112)<") + t8 + ZtAndClause;
    const QString bills = QStringLiteral("select count(a.id) from fw_data_xzl_my..cb a,baseinfo b where a.isover=");
    const QString join = QStringLiteral(" and a.fw_code=b.code and a.ztname=b.ztname and b.flag=4 and b.expand10=1");
    if (o.advanceDays < 0)
        q << bills + QStringLiteral("0") + join + QStringLiteral(" and convert(char(8),b.zjyxq+") + late
                 + QStringLiteral(",112)>=") + t8 + QStringLiteral(" and a.thismonth=") + m + ZtAliasClause;
    else
        q << bills + QStringLiteral("0") + join + QStringLiteral(" and convert(char(6),b.zjyxq,112)=") + m
                 + QStringLiteral(" and a.thismonth=") + m + ZtAliasClause;
    q << bills + QStringLiteral("1") + join + QStringLiteral(" and convert(char(6),b.zjyxq,112)=") + c
             + QStringLiteral(" and a.thismonth=") + c + ZtAliasClause;
    return q;
}

QStringList StatusPanelTexts(const QList<qint64>& n)
{
    auto at = [&](int i) { return i < n.size() ? n[i] : 0; };
    return {QStringLiteral("房间总数：%1").arg(at(0)),
            QStringLiteral("空房数：%1").arg(at(1)),
            QStringLiteral("当前不收：%1").arg(at(2)),
            QStringLiteral("当前欠费：%1").arg(at(3)),
            QStringLiteral("本月已结算：%1").arg(at(4)),
            QStringLiteral("本月已收(%1)").arg(at(5)),
            QStringLiteral("当前结算房数：%1").arg(at(0) - at(1) - at(2) - at(3) - at(4) - at(5))};
}

QString WorkListSql()
{
    const QString rows = QStringLiteral("select a.*,b.tp from fw_data_xzl_my..plcb a,fw_data_xzl_my..baseinfo b where a.fw_id=b.id "
                                        "and b.flag=4 and a.ztname=");
    // The head office: each account's rows together, each in its desk's order.
    if (everyAccount())
        return rows + QStringLiteral("b.ztname order by a.ztname,a.ts,b.bm_id");
    return rows + ownRows() + QStringLiteral(" order by a.ts,b.bm_id");
}

QString EmptyWorkListSql()
{
    const QString rows = QStringLiteral("select a.*,b.tp from fw_data_xzl_my..plcb a,fw_data_xzl_my..baseinfo b where a.fw_id=b.id "
                                        "and 1=0");
    return everyAccount() ? rows : rows + QStringLiteral(" and a.ztname=") + ownRows();
}

int AdvanceDaysValue(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

namespace {

// One account's work rows as its desk builds them (the session works in it);
// `counts` gets the status counts unless null, `leftOut` a line for each
// house left out.
void rebuildOwnRows(const RebuildOptions& o, const BatchProgress& progress, QList<qint64>* counts, const BatchIo& io,
                    QStringList* leftOut)
{
    const QString fill = RebuildWorkRowsSql(o);
    if (leftOut) {
        ClientDataSet left;
        open(LeftOutWorkRowsSql(o), &left);
        for (left.First(); !left.Eof(); left.Next())
            *leftOut << LeftOutWorkRowLine(text(left, "code"), text(left, "zkhname"));
    }
    io.exec(ClearWorkRowsSql());
    if (counts) {
        for (const QString& sql : StatusCountSqls(o)) {
            open(sql, DM->cdsPublic);
            *counts << (DM->cdsPublic->IsEmpty() ? 0 : DM->cdsPublic->Fields(0).AsInteger());
        }
    }
    io.exec(fill);

    // Each row's previous readings: the tenant's latest current bill of the
    // house, paid or not, else the check-in readings.
    ClientDataSet& rows = *DM->cdsTemp;
    open(QStringLiteral("select * from plcb where ztname=") + ownRows(), &rows);
    const int count = rows.RecordCount();
    if (progress)
        progress(0, count);
    int k = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString houseId = text(rows, "fw_id");
        ClientDataSet& last = *DM->cdsPublic;
        open(QStringLiteral("select top 1 * from cb where istrue=1 and lxr=") + SqlText(text(rows, "zkhname"))
                 + QStringLiteral(" and fw_id=") + SqlInteger(houseId) + ZtAndClause + QStringLiteral(" order by thismonth desc"),
             &last);
        double water = 0, power = 0;
        if (!last.IsEmpty()) {
            water = realOrZero(last, "ls");
            power = realOrZero(last, "df");
        } else {
            ClientDataSet& t = *DM->cdsPublic1;
            open(BuildSql(7, houseId), &t);
            water = realOrZero(t, "ls");
            power = realOrZero(t, "df");
        }
        io.exec(QStringLiteral("update plcb set ls=") + reading(water) + QStringLiteral(",df=") + reading(power)
                + QStringLiteral(",lsyl=") + reading(water) + QStringLiteral(",ydl=") + reading(power)
                + QStringLiteral(" where fw_id=") + SqlInteger(houseId) + QStringLiteral(" and ztname=") + ownRows());
        if (progress)
            progress(++k, count);
    }
}

// The accounts with houses, the head office's own left out (it has no desk
// of its own to build them as).
QStringList accountsWithHouses()
{
    ClientDataSet accounts;
    open(QStringLiteral("select distinct ztname from fw_data_xzl_my..baseinfo where flag=4 and ztname<>")
             + SqlText(HeadOfficeName) + QStringLiteral(" order by ztname"),
         &accounts);
    QStringList out;
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        if (!text(accounts, "ztname").trimmed().isEmpty())
            out << text(accounts, "ztname").trimmed();
    return out;
}

} // namespace

void RebuildWorkList(ClientDataSet& list, const RebuildOptions& o, const BatchProgress& progress, QStringList* panels,
                     const BatchIo& io, QStringList* leftOut)
{
    (void)RebuildWorkRowsSql(o); // a bad month is refused before anything is deleted
    const bool counted = !o.forced && panels;
    QList<qint64> counts;
    if (!everyAccount()) {
        rebuildOwnRows(o, progress, counted ? &counts : nullptr, io, leftOut);
    } else {
        // Each account's rows as its desk builds them, with its own settings
        // (提前结算天数); the counts are the desks' counts added.
        io.exec(ClearWorkRowsSql());
        for (const QString& account : accountsWithHouses()) {
            const tv::core::AccountScope scope(account);
            RebuildOptions own = o;
            own.advanceDays = AdvanceDaysValue(SettleAdvanceDays);
            QList<qint64> c;
            QStringList left;
            rebuildOwnRows(own, progress, counted ? &c : nullptr, io, leftOut ? &left : nullptr);
            // At the head office each line names its account.
            for (const QString& line : left)
                *leftOut << QStringLiteral("帐套") + account + QStringLiteral(" ") + line;
            for (int i = 0; i < c.size(); ++i) {
                if (counts.size() <= i)
                    counts << 0;
                counts[i] += c[i];
            }
        }
    }
    if (counted)
        *panels = StatusPanelTexts(counts);
    open(WorkListSql(), &list);
}

// --- the processing run --------------------------------------------------------------------

void BatchRun::note(BatchRunResult& r, const QString& line)
{
    r.messages << line;
    if (memo)
        memo(line);
}

namespace {

bool isMonthText(const QString& t) { return t.size() == 6 && !ReadingMonth(t.left(4), t.mid(4)).isEmpty(); }

} // namespace

void BatchRun::makeBill(BatchRunResult& r, const BatchRow& row)
{
    const QString& room = row.room;
    const QString& month = row.month;
    ClientDataSet& cb = *DM->cdsCb;
    ClientDataSet& house = *DM->cdspublic2;
    const QString houseId = text(house, "id");
    const qint64 id = io.maxId(QStringLiteral("cb"));
    cb.Append();
    cb.FieldByName(QStringLiteral("id")).setAsInteger(id);
    put(cb, "ztname", RowAccount(text(house, "ztname")));
    put(cb, "thismonth", month);
    put(cb, "iscb", true);
    put(cb, "istrue", true);
    put(cb, "cb_year", month.left(4));
    put(cb, "cb_month", QString::number(month.mid(4, 2).toInt()));
    put(cb, "fw_id", houseId);
    put(cb, "fwcode", text(house, "dxze"));
    put(cb, "fw_code", room);
    put(cb, "glc", text(house, "expand7"));
    put(cb, "zsb", text(house, "expand6"));
    put(cb, "zdb", text(house, "zdb"));
    put(cb, "oprman_cb", OperatorCode);

    ClientDataSet& t = *DM->cdsPublic1;
    open(QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1 and fw_id=") + SqlInteger(houseId) + ZtAndClause,
         &t);
    const QString period = text(t, "jzlx");
    const int settleDay = t.IsEmpty() ? 0 : int(t.FieldByName(QStringLiteral("jfdate")).AsInteger());
    const QString day = t.IsEmpty() ? QString() : QString::number(settleDay);
    put(cb, "jzlx", period);
    put(cb, "kh_id", text(t, "kh_id"));
    put(cb, "jfdate", day);
    put(cb, "zfdate", date(t, "startdate"));
    PreparePeriod(&cb, month, houseId, text(t, "zkhname"), period, t.IsEmpty() ? QString() : PeriodDayText(settleDay, month));

    // The row's readings replace the prepared ones.
    put(cb, "upls", row.lsyl);
    put(cb, "ls", row.ls);
    put(cb, "upydl", row.ydl);
    put(cb, "df", row.df);
    BillTariffs tariffs;
    ComputeBill(&cb, houseId, month, &tariffs);

    ReadingCompletion how;
    how.fresh = true;
    how.dayOneShift = false;
    how.writePayDate = false;
    QStringList notes;
    CompleteReadingBill(&cb, month, how, &notes);
    // Kept with the run's other lines: cb_error.txt and the reopened memo show them too.
    for (const QString& n : notes)
        note(r, n);
    cb.Post();
    keepTariff_ = KeepBillTariffSql(cb, tariffs);
}

namespace {

// The list's rows as they stand now, in order. The run works from this copy,
// so the operator moving the list's cursor (the grid follows clicks while the
// run lets the UI repaint) can neither skip a house nor bill one twice.
QList<BatchRow> workRows(ClientDataSet& list)
{
    QList<BatchRow> rows;
    if (!list.Active())
        return rows;
    list.CheckBrowseMode();
    const ClientDataSet::Bookmark here = list.GetBookmark();
    rows.reserve(list.RecordCount());
    for (list.First(); !list.Eof(); list.Next()) {
        BatchRow w;
        w.row = list.GetBookmark();
        w.room = text(list, "fw_code").trimmed();
        w.houseId = text(list, "fw_id").trimmed();
        w.account = text(list, "ztname").trimmed();
        w.month = text(list, "ts").trimmed();
        w.lsyl = realOrZero(list, "lsyl");
        w.ls = realOrZero(list, "ls");
        w.ydl = realOrZero(list, "ydl");
        w.df = realOrZero(list, "df");
        rows << w;
    }
    list.GotoBookmark(here);
    return rows;
}

} // namespace

QString BatchRunSummary(const BatchRunResult& r)
{
    return QStringLiteral("共%1条数据：生成%2户，失败%3户，未处理%4户")
        .arg(r.done + r.failed + r.notReached)
        .arg(r.done)
        .arg(r.failed)
        .arg(r.notReached);
}

BatchRunResult BatchRun::Run(ClientDataSet& list)
{
    BatchRunResult r;
    ClientDataSet& cb = *DM->cdsCb;
    // The list's rows first: a row still in edit is written, and the form
    // is back in the list's account (at the head office every account's).
    QList<BatchRow> rows = workRows(list);
    open(QStringLiteral("select * from fw_data_xzl_my..cb where id=0") + ZtAndClause, &cb);
    const int count = int(rows.size());
    // At the head office each row is run as its house's account's desk runs
    // it (its statements, numbers and settings); a run of rows of one account
    // keeps that account.
    const bool office = everyAccount();
    std::optional<tv::core::AccountScope> scope;
    QString scopeAccount;
    QStringList accounts;
    if (progress)
        progress(0, count);
    int k = 0;
    for (BatchRow& row : rows) {
        // Between houses only: the house before this one is finished.
        if (k > 0 && stopRequested && stopRequested()) {
            r.stopped = true;
            break;
        }
        ++k;
        const QString& room = row.room;
        const QString& month = row.month;
        const QString head = QStringLiteral("第%1条数据：").arg(k);
        if (room.isEmpty()) {
            note(r, head + QStringLiteral("没房号，处理失败"));
        } else if (!isMonthText(month)) {
            note(r, head + room + QStringLiteral("没抄表月份或抄表月份格式错误，处理失败"));
        } else {
            try {
                // A current reading below the previous one is raised to it, in the bill and in the list's row.
                if (row.lsyl > row.ls || row.ydl > row.df) {
                    row.ls = std::max(row.ls, row.lsyl);
                    row.df = std::max(row.df, row.ydl);
                    if (list.GotoBookmark(row.row)) {
                        list.Edit();
                        put(list, "ls", row.ls);
                        put(list, "df", row.df);
                        list.Post();
                    }
                }
                if (scope && row.account != scopeAccount) {
                    scope.reset();
                    scopeAccount.clear();
                }
                const QString m = ReadingMonthLiteral(month);
                // The row's house: by the id the rebuild found it under, as
                // room codes repeat from one account to the next; a row typed
                // or read in has only its room code, in the desk's account.
                ClientDataSet& house = *DM->cdspublic2;
                const QString houseSql = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and ");
                if (!row.houseId.isEmpty())
                    open(houseSql + QStringLiteral("id=") + SqlInteger(row.houseId), &house);
                else
                    open(houseSql + QStringLiteral("code=") + SqlText(room) + RowAccountClause(row.account), &house);
                // The head office cannot tell a code alone from another account's.
                const bool known = house.RecordCount() == 1 || (house.RecordCount() > 1 && !ZtAndClause.isEmpty());
                const QString account = known ? text(house, "ztname") : QString();
                if (office && !account.trimmed().isEmpty() && account.trimmed() != scopeAccount) {
                    scope.reset();
                    scopeAccount = account.trimmed();
                    scope.emplace(scopeAccount);
                    if (!accounts.contains(scopeAccount))
                        accounts << scopeAccount;
                }
                const QString billed = QStringLiteral("select * from fw_data_xzl_my..cb where istrue=1 and thismonth=")
                    + m + QStringLiteral(" and fw_code=") + SqlText(room) + RowAccountClause(account);
                const QString billedText = room + QStringLiteral("的") + month + QStringLiteral("已经抄过表，不能再生成数据");
                // A code more than one account holds names no house: no other
                // account's bill of the month may answer for it.
                const bool ambiguous = !known && house.RecordCount() > 1;
                if (!ambiguous)
                    open(billed, DM->cdsTemp1);
                if (ambiguous) {
                    note(r, head + room + QStringLiteral("无法识别"));
                } else if (!DM->cdsTemp1->IsEmpty()) {
                    note(r, head + billedText);
                } else {
                    if (!known || !house.FieldByName(QStringLiteral("expand10")).AsBoolean()) {
                        note(r, head + room + QStringLiteral("无法识别"));
                    } else {
                        makeBill(r, row);
                        // This house's bill alone; the month checked again in its
                        // unit, as another desk may have billed it meanwhile.
                        bool saved = true;
                        try {
                            io.saveUnit(cb, billed, billedText, keepTariff_);
                        } catch (const std::exception& e) {
                            if (QString::fromUtf8(e.what()) != billedText)
                                throw;
                            cb.CancelUpdates();
                            note(r, head + billedText);
                            saved = false;
                        }
                        if (saved)
                            ++r.done;
                    }
                }
            } catch (const std::exception& e) {
                // This house fails; what it left pending goes, the rest go on.
                try {
                    if (cb.State() != tv::data::DataSetState::Browse)
                        cb.Cancel();
                    if (cb.ChangeCount() > 0)
                        cb.CancelUpdates();
                } catch (...) {
                }
                note(r, head + room + QStringLiteral("处理失败：") + QString::fromUtf8(e.what()));
            }
        }
        if (progress)
            progress(k, count);
    }
    scope.reset();
    r.failed = k - r.done;
    r.notReached = count - k;
    note(r, BatchRunSummary(r));
    // The run's log row in each account it worked in, as each desk logs its run.
    if (accounts.isEmpty())
        accounts << ZtName;
    for (const QString& account : accounts)
        io.exec(QStringLiteral("insert into log1(gn,dz,czr,czdate,ztname) values('批量结算','新增',") + SqlText(OperatorCode)
                + QStringLiteral(",") + SqlText(tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                + QStringLiteral(",") + SqlText(account) + QStringLiteral(")"));
    return r;
}

void SaveBatchMessages(const QString& path, const QStringList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + '\n';
    f.write(bytes);
    f.commit();
}

QStringList LoadBatchMessages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// --- the reading sheet ---------------------------------------------------------------------

bool IsNumberText(const QString& t)
{
    const QString s = t.trimmed();
    bool ok = false;
    s.toDouble(&ok);
    return !s.isEmpty() && ok;
}

namespace {

double sheetNumber(const QString& t) { return IsNumberText(t) ? t.trimmed().toDouble() : 0; }

// A date cell arrives as Excel's day number; a typed text stays as it is.
QString sheetDate(const QString& t)
{
    bool ok = false;
    const double n = t.trimmed().toDouble(&ok);
    if (ok && n > 0 && n < 2958466)
        return QDate(1899, 12, 30).addDays(qint64(n)).toString(QStringLiteral("yyyy-MM-dd"));
    return t.trimmed();
}

bool legacyWorkbook(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return f.read(8) == ole;
}

} // namespace

QMap<QString, QString> ReadingSheetCaptions()
{
    QMap<QString, QString> c{{QStringLiteral("抄表月份"), QStringLiteral("ts")},
                             {QStringLiteral("房号"), QStringLiteral("fw_code")},
                             {QStringLiteral("客户名称"), QStringLiteral("zkhname")},
                             {QStringLiteral("冷水前刻度"), QStringLiteral("lsyl")},
                             {QStringLiteral("冷水现刻度"), QStringLiteral("ls")},
                             {QStringLiteral("电表前刻度"), QStringLiteral("ydl")},
                             {QStringLiteral("电表现刻度"), QStringLiteral("df")},
                             {QStringLiteral("特殊标志"), QStringLiteral("tp")},
                             {QStringLiteral("租金有效期"), QStringLiteral("zjyxq")},
                             {QStringLiteral("帐套"), QStringLiteral("ztname")}};
    // The reading columns as the list names them after the settings.
    c.insert(WaterItemName + QStringLiteral("前刻度"), QStringLiteral("lsyl"));
    c.insert(WaterItemName + QStringLiteral("现刻度"), QStringLiteral("ls"));
    c.insert(PowerItemName + QStringLiteral("前刻度"), QStringLiteral("ydl"));
    c.insert(PowerItemName + QStringLiteral("现刻度"), QStringLiteral("df"));
    return c;
}

namespace {

// The list's columns in the order the list shows them (帐套 aside), which a
// sheet without this desk's titles is read in.
const char* const kSheetOrder[] = {"ts", "fw_code", "zkhname", "lsyl", "ls", "ydl", "df", "tp", "zjyxq"};
// What a sheet must place: the room, the customer and the four readings.
const char* const kSheetNeeded[] = {"fw_code", "zkhname", "lsyl", "ls", "ydl", "df"};

bool isNeededField(const QString& field)
{
    for (const char* f : kSheetNeeded)
        if (field == QLatin1String(f))
            return true;
    return false;
}

// The column's title as this desk's list shows it.
QString sheetCaption(const QString& field)
{
    const QMap<QString, QString> captions = ReadingSheetCaptions();
    const QString reading = field == QLatin1String("lsyl")  ? WaterItemName + QStringLiteral("前刻度")
                            : field == QLatin1String("ls")  ? WaterItemName + QStringLiteral("现刻度")
                            : field == QLatin1String("ydl") ? PowerItemName + QStringLiteral("前刻度")
                            : field == QLatin1String("df")  ? PowerItemName + QStringLiteral("现刻度")
                                                            : QString();
    return reading.isEmpty() ? captions.key(field) : reading;
}

} // namespace

bool PlaceSheetColumns(const tv::excel::Sheet& sheet, QMap<QString, int>& at, QString& error)
{
    at.clear();
    const QMap<QString, QString> captions = ReadingSheetCaptions();
    QMap<QString, int> titled;
    QList<int> listColumns; // every column but 帐套, in the sheet's order
    QStringList fieldOf;    // the field each of those columns' titles names, "" for a title not this desk's
    for (int c = 0; c < sheet.columnCount(); ++c) {
        const QString field = captions.value(sheet.cell(0, c).trimmed());
        if (!field.isEmpty() && !titled.contains(field))
            titled.insert(field, c);
        if (field == QLatin1String("ztname"))
            continue;
        listColumns << c;
        fieldOf << field;
    }
    // Every column found by its title (at the head office 帐套 comes first,
    // and the operator may have moved columns).
    bool allTitled = true;
    for (const char* f : kSheetNeeded)
        allTitled = allTitled && titled.contains(QString::fromLatin1(f));
    if (allTitled) {
        at = titled;
        return true;
    }
    // A sheet whose readings bear other titles (the items named otherwise on
    // the machine it was exported on, or before they were renamed; a sheet
    // made by hand) is read in the list's order, provided every title this
    // desk knows stands where that order puts its column.
    bool inOrder = true;
    for (int i = 0; i < fieldOf.size(); ++i) {
        const QString& field = fieldOf[i];
        if (!field.isEmpty() && (i >= int(std::size(kSheetOrder)) || field != QLatin1String(kSheetOrder[i])))
            inOrder = false;
    }
    const auto missing = [&](const QString& field) {
        error = QStringLiteral("抄表单中找不到“%1”一列：第1行没有这个标题，按导出的抄表单的列顺序也对不上，数据没有导入！")
                    .arg(sheetCaption(field));
        return false;
    };
    if (!inOrder) {
        // Named: the first column neither way finds whose place in the
        // list's order another column took (or the sheet does not reach);
        // else the first the titles do not name.
        for (int i = 0; i < int(std::size(kSheetOrder)); ++i) {
            const QString field = QString::fromLatin1(kSheetOrder[i]);
            if (titled.contains(field) || !isNeededField(field))
                continue;
            if (i >= fieldOf.size() || !fieldOf[i].isEmpty())
                return missing(field);
        }
        for (const char* f : kSheetNeeded)
            if (!titled.contains(QString::fromLatin1(f)))
                return missing(QString::fromLatin1(f));
    }
    for (int i = 0; i < int(std::size(kSheetOrder)); ++i) {
        const QString field = QString::fromLatin1(kSheetOrder[i]);
        if (i < listColumns.size())
            at.insert(field, listColumns[i]);
    }
    if (titled.contains(QStringLiteral("ztname")))
        at.insert(QStringLiteral("ztname"), titled.value(QStringLiteral("ztname")));
    for (const char* f : kSheetNeeded)
        if (!at.contains(QString::fromLatin1(f)))
            return missing(QString::fromLatin1(f));
    // A reading column found by its place alone holds numbers: text there
    // means the sheet's columns are not the list's (one left out, another in
    // its place), and its readings would be read as 0.
    const int last = std::min(sheet.rowCount(), 3000);
    for (int i = 3; i < 7 && i < fieldOf.size(); ++i) {
        if (!fieldOf[i].isEmpty())
            continue;
        const int c = listColumns[i];
        for (int r = 1; r < last; ++r) {
            const QString v = sheet.cell(r, c).trimmed();
            if (sheet.cell(r, at.value(QStringLiteral("zkhname"))).trimmed().isEmpty() || v.isEmpty()
                || IsNumberText(v))
                continue;
            error = QStringLiteral("抄表单第%1列“%2”按导出的抄表单的列顺序应是“%3”，但第%4行是“%5”，不是数字，数据没有导入！")
                        .arg(c + 1)
                        .arg(sheet.cell(0, c).trimmed(), sheetCaption(QString::fromLatin1(kSheetOrder[i])))
                        .arg(r + 1)
                        .arg(v);
            return false;
        }
    }
    return true;
}

bool ReadReadingSheet(const QString& path, QList<SheetRow>& rows, QString& error)
{
    rows.clear();
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        error = QStringLiteral("请选择EXCEL数据表格！");
        return false;
    }
    if (legacyWorkbook(path) || QFileInfo(path).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0) {
        error = QStringLiteral("不能读取Excel 97-2003格式（.xls）的抄表单，请在Excel中另存为Excel工作簿（.xlsx）后再导入！");
        return false;
    }
    tv::excel::Sheet sheet;
    QString why;
    if (!tv::excel::readXlsxSheet(path, sheet, &why, 0)) {
        error = QStringLiteral("请选择EXCEL数据表格！");
        return false;
    }
    QMap<QString, int> at;
    if (!PlaceSheetColumns(sheet, at, error))
        return false;
    const auto cell = [&](int r, const char* field) { return sheet.cell(r, at.value(QString::fromLatin1(field), -1)); };
    const int last = std::min(sheet.rowCount(), 3000);
    for (int r = 1; r < last; ++r) { // rows 2 to 3000; row 1 holds the titles
        if (cell(r, "zkhname").trimmed().isEmpty())
            continue;
        SheetRow row;
        row.line = r + 1;
        row.ztname = cell(r, "ztname").trimmed();
        row.ts = cell(r, "ts");
        row.fw_code = cell(r, "fw_code");
        row.zkhname = cell(r, "zkhname");
        row.lsyl = sheetNumber(cell(r, "lsyl"));
        row.ls = sheetNumber(cell(r, "ls"));
        row.ydl = sheetNumber(cell(r, "ydl"));
        row.df = sheetNumber(cell(r, "df"));
        row.tp = cell(r, "tp");
        row.zjyxq = sheetDate(cell(r, "zjyxq"));
        rows << row;
    }
    return true;
}

QStringList ReplaceWorkListWithSheet(ClientDataSet& list, const QList<SheetRow>& rows, const BatchIo& io)
{
    io.exec(ClearWorkRowsSql());
    open(EmptyWorkListSql(), &list);
    QStringList left;
    for (const SheetRow& s : rows) {
        // A desk reads its own account's rows only; the head office each row
        // in the account the sheet names.
        if (!everyAccount() && !s.ztname.isEmpty() && s.ztname != ZtName) {
            left << QStringLiteral("第%1行：%2属于帐套“%3”，不是本帐套的房号，未导入").arg(s.line).arg(s.fw_code, s.ztname);
            continue;
        }
        list.Append();
        if (!s.ztname.isEmpty() || !everyAccount())
            put(list, "ztname", everyAccount() ? s.ztname : ZtName);
        put(list, "ts", s.ts);
        put(list, "fw_code", s.fw_code);
        put(list, "zkhname", s.zkhname);
        put(list, "lsyl", s.lsyl);
        put(list, "ls", s.ls);
        put(list, "ydl", s.ydl);
        put(list, "df", s.df);
        put(list, "tp", s.tp);
        try {
            put(list, "zjyxq", s.zjyxq.isEmpty() ? QDate() : DateFromText(s.zjyxq));
        } catch (...) {
            put(list, "zjyxq", QDate()); // no date: the list shows none
        }
        list.Post();
    }
    list.First();
    return left;
}

// --- remote reading ---------------------------------------------------------------------------

RemoteMeterReading::RemoteMeterReading(ClientDataSet* list, QObject* parent) : QObject(parent), list_(list) {}

RemoteMeterReading::~RemoteMeterReading() { Stop(); }

QString RemoteReadingSummary(const RemoteReadingResult& r)
{
    return QStringLiteral("共%1条数据：读取%2户，失败%3户，未读取%4户")
        .arg(r.done + r.failed + r.notReached)
        .arg(r.done)
        .arg(r.failed)
        .arg(r.notReached);
}

void RemoteMeterReading::Stop()
{
    running_ = false;
    stopping_ = false;
    asked_.clear();
    if (TCommRecv* r = MeterReceiver()) {
        r->ClearCallbacks(this);
        disconnect(r, nullptr, this, nullptr);
    }
}

void RemoteMeterReading::RequestStop()
{
    if (!running_)
        return;
    stopping_ = true;
    if (asked_.isEmpty())
        end(); // nothing awaited: at once
}

void RemoteMeterReading::OnMeterStatus(const QString& t)
{
    if (memo)
        memo(t);
}

void RemoteMeterReading::Start(const QString& portName)
{
    Stop();
    try {
        QString ignored;
        if (!portName.isEmpty())
            CloseMeterPort(ignored);
        if (portName.isEmpty()) {
            tv::core::Info(QStringLiteral("智能电表端口没设置，请到[基础设置]功能设置！"));
        } else {
            QString why;
            if (OpenMeterPort(portName, 1200, why)) {
                MeterReceiver()->SetOnStatus(this, [this](const QString& t) { OnMeterStatus(t); });
                MeterReceiver()->SetOnValue(this, [this](const QString& v) { OnMeterValue(v); });
                connect(MeterReceiver(), &TCommRecv::requestFinished, this,
                        [this](const QString& meterNo, quint8, MeterOutcome outcome, const QString& t) {
                            requestFinished(meterNo, int(outcome), t);
                        });
            } else {
                tv::core::Info(QStringLiteral("打开智能电表端口失败！"));
            }
        }
    } catch (...) {
    }
    // The rows to read, taken now: the operator may move the list's cursor
    // while a meter is awaited, and its answer still belongs to its own house.
    rows_.clear();
    result_ = {};
    at_ = 0;
    if (list_->Active()) {
        list_->CheckBrowseMode();
        const ClientDataSet::Bookmark here = list_->GetBookmark();
        for (list_->First(); !list_->Eof(); list_->Next())
            rows_ << Row{list_->GetBookmark(), text(*list_, "fw_code"), text(*list_, "db_no").trimmed(), false};
        list_->GotoBookmark(here);
    }
    running_ = true;
    askCurrent();
}

void RemoteMeterReading::OnMeterValue(const QString& value)
{
    // Only the answer to the meter asked counts, and it goes to that meter's row.
    if (!running_ || asked_.isEmpty() || at_ >= rows_.size() || rows_[at_].meter != asked_)
        return;
    if (!value.startsWith(QLatin1String("9010=")))
        return; // 电表异常: the row keeps its reading
    Row& row = rows_[at_];
    try {
        const QString energy = value.mid(5);
        bool ok = false;
        const double v = energy.toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("not a number");
        if (!list_->GotoBookmark(row.row))
            return; // the row is gone: nothing to fill
        list_->Edit();
        put(*list_, "df", v);
        list_->Post();
        row.read = true;
    } catch (...) {
        try {
            list_->Cancel();
        } catch (...) {
        }
        if (memo)
            memo(QStringLiteral("房号:") + row.room + QStringLiteral("电表读数无法识别：") + value);
    }
}

void RemoteMeterReading::requestFinished(const QString& meterNo, int outcome, const QString& t)
{
    if (!running_ || meterNo != asked_)
        return;
    asked_.clear();
    const Row& row = rows_[at_];
    if (row.read)
        ++result_.done;
    else
        ++result_.failed;
    if (outcome != int(MeterOutcome::Answered) && memo)
        memo(QStringLiteral("房号:") + row.room + QStringLiteral("读表失败：") + t);
    ReadNextMeter();
}

void RemoteMeterReading::ReadNextMeter()
{
    if (!running_)
        return;
    ++at_;
    askCurrent();
}

void RemoteMeterReading::end()
{
    result_.stopped = stopping_;
    result_.notReached = int(rows_.size()) - at_;
    if (memo)
        memo(RemoteReadingSummary(result_));
    Stop();
    if (finished)
        finished();
}

void RemoteMeterReading::askCurrent()
{
    // A loop, not recursion: rows without a meter, or whose request could not
    // be sent, are passed in one go.
    while (running_) {
        if (progress)
            progress(std::min<int>(at_, int(rows_.size())), int(rows_.size()));
        if (stopping_ || at_ >= rows_.size()) {
            end();
            return;
        }
        const Row& row = rows_[at_];
        if (row.meter.isEmpty()) {
            ++result_.failed;
            if (memo)
                memo(row.room + QStringLiteral("无表号。"));
        } else {
            QString why;
            asked_ = row.meter;
            if (ReadMeterEnergy(row.meter, why))
                return; // the answer, an error or the time-out moves on
            asked_.clear();
            ++result_.failed;
            if (memo)
                memo(QStringLiteral("房号:") + row.room + QStringLiteral("读表失败：") + why);
        }
        ++at_;
    }
}
