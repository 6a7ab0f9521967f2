/*
 * Builds the SQL for the unpaid-bill lists and carries the meter-reading rules and steps run on
 * the current row of the bill dataset. The plain-value helpers ReadingMonth, CompleteReadingDates,
 * ApplyRentFreeMonths and ReadingTotal are combined by CompleteReadingBill. It reads the tenancy
 * row and rent-free months through the tenancy queries, then writes dates, rent and totals back to
 * the row. A new bill goes AppendReading, TakePickedHouse, RefreshReadingPeriod, then
 * SaveMeterReading. The save checks the house and month, runs ComputeBill, completes the bill, and
 * stores it in one unit that repeats the one-bill-a-month check. DM->cdsPublic and DM->cdsPublic1
 * are scratch datasets overwritten by these steps.
 */
#include "tenancy/readings/MeterReadings.h"

#include "tenancy/engine/BillTariff.h"
#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"

#include "classlib/csAllClass.h"
#include "core/RowAccounts.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Records.h"
#include "core/DataModule_Sql.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"

#include <algorithm>
#include <set>

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

// True only for exactly six ASCII digits whose first four give a year above 0 and last two a month
// 1..12. For example "202405" passes, while "202413" and "2024 5" fail. The digit loop runs first,
// so toInt never sees signs or spaces.
bool isMonth(const QString& m)
{
    if (m.size() != 6)
        return false;
    for (QChar ch : m)
        if (ch < u'0' || ch > u'9')
            return false;
    const int month = m.mid(4, 2).toInt();
    return m.left(4).toInt() > 0 && month >= 1 && month <= 12;
}

// Year and month as one comparable int: 2024-05-17 gives 202405. An invalid date gives 0, which is
// below every real month.
int monthKey(const QDate& d) { return d.isValid() ? d.year() * 100 + d.month() : 0; }

// Base of every unpaid-list query: rows with isover=0 and istrue=1. The callers append their
// filters, the account clause and the order.
const QString kUnpaid = QStringLiteral("select * from fw_data_xzl_my..cb where isover=0 and istrue=1");

} // namespace

QString UnpaidReadingsAllSql() { return kUnpaid + ZtAndClause + QStringLiteral(" order by bm_id"); }

QString UnpaidReadingsSearchSql(const QString& roomText)
{
    // The isnull turns a null fw_code into '', so with an empty search text those rows still match
    // the like and the search lists every unpaid bill.
    return kUnpaid + QStringLiteral(" and isnull(fw_code,'') like ") + SqlLikeContains(roomText) + ZtAndClause
        + QStringLiteral(" order by bm_id");
}

QString UnpaidReadingsOfBuildingSql(const QString& label, const QString& account)
{
    // The catch-all label returns the unfiltered list, so neither the glc nor the account clause
    // is added.
    if (label == QStringLiteral("全部楼栋"))
        return UnpaidReadingsAllSql();
    // glc holds the building label as TakePickedHouse writes it from the picker. The account
    // clause gets the clicked label's account, or the session's when empty.
    return kUnpaid + QStringLiteral(" and glc=") + SqlText(label) + BuildingAccountClause(account)
           + QStringLiteral(" order by bm_id");
}

QString ReadingBuildingsSql()
{
    // Ordered by account name, then label, so the labels of one account come together.
    return QStringLiteral("select flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
           + QStringLiteral(" order by ztname,expand4");
}

QString ReadingMonth(const QString& year, const QString& month)
{
    QString m = month.trimmed();
    // A one-digit month is padded, so "2024" and "5" give "202405". A two-digit month is used as
    // it stands.
    if (m.size() == 1)
        m.prepend(QLatin1Char('0'));
    const QString r = year.trimmed() + m;
    // Anything else, such as year "24" or month "13", fails isMonth and yields an empty string,
    // which every caller here reads as no month.
    return isMonth(r) ? r : QString();
}

QString ReadingMonthLiteral(const QString& billMonth)
{
    // The text is spliced into SQL, so anything that is not a real yyyymm throws instead of
    // reaching the query.
    if (!isMonth(billMonth))
        throw SqlNumberError(billMonth);
    return SqlText(billMonth);
}

QString PeriodDayText(int settleDay, const QString& billMonth)
{
    // Zero or a negative day means month-end settlement and is passed on as "0".
    if (settleDay <= 0)
        return QStringLiteral("0");
    // A day past the month's length is clamped: day 31 with "202402" gives "29", since 2024 is a
    // leap year.
    return QString::number(std::min(settleDay, DaysOfMonth(billMonth.left(4).toInt(), billMonth.mid(4, 2).toInt())));
}

QString NextPaidUntilDate(const QString& period, const QString& settleDay, const QDate& readingDate)
{
    return NextDueDate(period, settleDay == QLatin1String("0") ? QStringLiteral("00") : settleDay, readingDate);
}

ReadingDates CompleteReadingDates(const ReadingDatesInput& in)
{
    ReadingDates d;
    d.cb_update = in.cb_update;
    d.up_cbdatetime = in.up_cbdatetime;
    d.cb_thisdate = in.cb_thisdate;
    if (in.fresh) {
        // The period starts the day after the previous settlement.
        if (d.cb_update.isValid())
            d.cb_update = d.cb_update.addDays(1);
        if (d.up_cbdatetime.isValid())
            d.up_cbdatetime = d.up_cbdatetime.addDays(1);
    }
    const int year = in.billMonth.left(4).toInt();
    const int month = in.billMonth.mid(4, 2).toInt();
    const int monthDays = DaysOfMonth(year, month);
    // A fixed settlement day becomes the reading day, clamped to the month: day 31 in "202404"
    // gives jfdate1 "30".
    if (in.settleDay != 0) {
        d.jfdate1 = QString::number(std::min(in.settleDay, monthDays));
    } else {
        // For month-end settlement, a freshly prepared period end moves to its month's last day:
        // 2024-02-10 becomes 2024-02-29.
        if (in.fresh && d.cb_thisdate.isValid())
            d.cb_thisdate = QDate(d.cb_thisdate.year(), d.cb_thisdate.month(), d.cb_thisdate.daysInMonth());
        d.jfdate1 = QString::number(monthDays);
    }
    // With settlement on day 1, a fresh period end is pulled back one day so it stops before the
    // next settlement. The batch turns this off through dayOneShift.
    if (in.settleDay == 1 && in.fresh && in.dayOneShift && d.cb_thisdate.isValid())
        d.cb_thisdate = d.cb_thisdate.addDays(-1);
    // The reading date is the bill month with jfdate1 as its day, parsed back to a QDate for the
    // due-date helpers.
    d.cbdatetime = MonthDayText(year, month, d.jfdate1);
    const QDate reading = DateFromText(d.cbdatetime);
    const QString day = QString::number(in.settleDay);
    // The house date wins only when its month is later than the bill month: paid until 2024-08-31
    // with bill 202405 compares 202408 > 202405. Otherwise the paid-until date is stepped on from
    // the period and the reading date.
    if (in.houseUntil.isValid() && monthKey(in.houseUntil) > year * 100 + month)
        d.zjyxq = DateTextIso(in.houseUntil); // paid beyond this bill already
    else
        d.zjyxq = NextPaidUntilDate(in.period, day, reading);
    // The monthly settlement date comes from the reading date in every case, whatever houseUntil
    // holds.
    d.zjyxq_sd = NextMonthDueDate(day, reading);
    return d;
}

RentFreeResult ApplyRentFreeMonths(double rent, double monthlyRent, const QDate& periodStart, const QDate& paidUntil,
                                   const std::array<QString, 5>& values)
{
    RentFreeResult r;
    r.rent = rent;
    // Counting starts at the period start's month, inclusive. An invalid start gives 0, so there
    // is no lower bound.
    const int from = monthKey(periodStart);
    // The month of the day after the paid-until date: a period ending on a
    // month's last day includes that month.
    const int to = paidUntil.isValid() ? monthKey(paidUntil.addDays(1)) : 0;
    // A month listed twice in mz1..mz5 is deducted only once, because insert reports the
    // duplicate.
    std::set<int> counted;
    for (const QString& raw : values) {
        const QString v = raw.trimmed();
        if (v.isEmpty())
            continue;
        // Non-empty values that are not yyyymm are collected for the caller's message and deduct
        // nothing.
        if (!isMonth(v)) {
            r.skipped << v;
            continue;
        }
        const int m = v.toInt();
        // Only months in [from, to) count, and an invalid paid-until date makes to 0 so nothing is
        // deducted. Example: start 2024-05-01 and paid until 2024-07-31 give to = 202408, so
        // "202406" deducts and "202408" does not.
        if (m >= from && m < to && counted.insert(m).second)
            r.rent -= monthlyRent;
    }
    // months is the number of distinct deducted months, not of entries.
    r.months = int(counted.size());
    // Deductions larger than the rent stop at 0: rent 1000, monthly rent 600 and two free months
    // give 0 rather than -200.
    if (r.rent < 0)
        r.rent = 0;
    return r;
}

double ReadingTotal(const ReadingAmounts& a)
{
    // Every part and the carried up_yskye are summed as doubles and rounded once by RoundMoney at
    // the end, never part by part.
    double sum = a.fwzj;
    sum += a.lsfy;
    sum += a.rsfy;
    sum += a.ydfy;
    for (double f : a.field)
        sum += f;
    sum += a.dsf;
    sum += a.swf;
    sum += a.mqfy;
    return RoundMoney(a.up_yskye + sum);
}

// --- steps on cdsCb -----------------------------------------------------------------

void AppendReading(ClientDataSet* cb)
{
    // The new id comes from GetMaxId for the cb table and is written right after Append, before
    // any other field.
    const qint64 id = GetMaxId(QStringLiteral("cb"));
    // Year, month and reading date default to today. cb_month is written unpadded here, for
    // example "5", and ReadingMonth pads it later.
    const QDate today = tv::system::Clock::today();
    cb->Append();
    cb->FieldByName(QStringLiteral("id")).setAsInteger(id);
    put(*cb, "cb_year", QString::number(today.year()));
    put(*cb, "cb_month", QString::number(today.month()));
    put(*cb, "cbdatetime", today);
    put(*cb, "ztname", ZtName);
    // Both meter-change flags start false, which keeps the form's usage edits hidden.
    put(*cb, "isls", false);
    put(*cb, "isdb", false);
}

void TakePickedHouse(ClientDataSet* cb)
{
    // The bill belongs to the picked house's account (the head office picks from every account).
    put(*cb, "ztname", HouseAccount(PickedHouseId));
    put(*cb, "fw_id", PickedHouseId);
    put(*cb, "fwcode", PickedDxze);
    put(*cb, "fw_code", PickedCode);
    put(*cb, "glc", PickedInfo);
    put(*cb, "zsb", PickedExpand6);
    put(*cb, "zdb", PickedMeterNo);
    // With a paid-until date on the picked house, the bill month becomes that date's month with
    // two digits: 2024-07-31 gives cb_year "2024" and cb_month "07".
    if (PickedPaidUntil.isValid()) {
        const QDate until = PickedPaidUntil.date();
        put(*cb, "cb_year", QString::number(until.year()));
        put(*cb, "cb_month", QStringLiteral("%1").arg(until.month(), 2, 10, QLatin1Char('0')));
    }
}

namespace {

// The payment period comes back through GetChargeType's out parameter. The caller treats an empty
// result as no period.
QString chargeTypeOf(const QString& houseId)
{
    QString period;
    GetChargeType(QStringLiteral(" where istrue=1 and fw_id=") + SqlInteger(houseId) + ZtAndClause, period);
    return period;
}

// Only a row in insert or edit state may be rewritten by the period preparation.
bool editing(ClientDataSet* cb)
{
    const auto s = cb->State();
    return s == tv::data::DataSetState::Insert || s == tv::data::DataSetState::Edit;
}

} // namespace

bool RefreshReadingPeriod(ClientDataSet* cb)
{
    // Returns false quietly without an editing row, a house or a month, so the spin handlers may
    // call it at any time.
    if (!editing(cb) || trimmed(*cb, "fw_id").isEmpty() || trimmed(*cb, "cb_month").isEmpty())
        return false;
    const QString m = ReadingMonth(trimmed(*cb, "cb_year"), trimmed(*cb, "cb_month"));
    if (m.isEmpty())
        return false;
    const QString houseId = trimmed(*cb, "fw_id");
    const QString period = chargeTypeOf(houseId);
    // Clearing fw_id forces a new pick, and a save without one stops on the missing house.
    if (period.isEmpty()) {
        put(*cb, "fw_id", QString()); // the house has to be picked again
        return false;
    }
    // The tenancy row is read into the shared cdsPublic1 dataset, overwriting whatever it held.
    ClientDataSet& t = *DM->cdsPublic1;
    OpenSql(BuildSql(7, houseId), &t);
    t.First();
    // No tenancy row means the house is not let: a message is shown and the row is left unchanged.
    if (t.IsEmpty()) {
        tv::core::Info(QStringLiteral("该房屋还未出租，不能进行抄表处理！"));
        return false;
    }
    // The settlement day is stored as read, but the period gets it clamped by PeriodDayText: 31 in
    // a February bill becomes 28 or 29.
    const int day = whole(t, "jfdate");
    cb->FieldByName(QStringLiteral("kh_id")).setAsInteger(whole(t, "kh_id"));
    cb->FieldByName(QStringLiteral("jfdate")).setAsInteger(day);
    put(*cb, "zfdate", date(t, "startdate"));
    put(*cb, "jzlx", period);
    PreparePeriod(cb, m, houseId, trimmed(t, "zkhname"), period, PeriodDayText(day, m));
    return true;
}

// Runs the same preparation as a month change, with the same quiet false on a missing house, month
// or edit state.
bool ReloadPreviousReadings(ClientDataSet* cb)
{
    // The previous readings are those of the house's current tenant: a new
    // reading has no lxr yet, and matching on it would fall back to the
    // check-in's readings and bill every unit used since.
    return RefreshReadingPeriod(cb);
}

// The vacancy check runs before the tenancy row is read.
QString NewReadingRefusal(const QString& houseId, const QString& billMonth)
{
    if (IsHouseVacant(houseId))
        return QStringLiteral("该房号的房间没有出租，不能进行抄表处理！");
    ClientDataSet& t = *DM->cdsPublic;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1 and fw_id = ") + SqlInteger(houseId)
                + ZtAndClause,
            &t);
    t.First();
    // Without a tenancy row the start date is invalid and the month check is skipped.
    const QDate start = t.IsEmpty() ? QDate() : date(t, "startdate");
    // yyyyMM strings of six digits compare in month order: a start in 2024-06 refuses bill
    // "202405" but not "202406".
    if (start.isValid() && start.toString(QStringLiteral("yyyyMM")) > billMonth)
        return QStringLiteral("抄表月份不能小于入住开始月份！");
    return {};
}

void CompleteReadingBill(ClientDataSet* cb, const QString& billMonth, const ReadingCompletion& how, QStringList* notes)
{
    ClientDataSet& c = *cb;
    const QString houseId = trimmed(c, "fw_id");
    put(c, "iscb", true);
    put(c, "istrue", true);

    // Through the tenancy queries, as the bill engine reads.
    const TenancyQueries& q = CurrentTenancyQueries();
    ClientDataSet& t = *DM->cdsPublic;
    // The tenancy row lands in cdsPublic, which the rent-free query below overwrites. That is why
    // these three values are copied out first.
    q.run(BuildSql(7, houseId), &t);
    t.First();
    const QDate houseUntil = date(t, "yxq");
    const int settleDay = whole(t, "jfdate");
    const double monthlyRent = real(t, "myzj");

    // Dates are computed from the row as the period preparation left it. With fresh set, each call
    // steps cb_update on by a day, so the save restores the prepared row on failure.
    ReadingDatesInput in;
    in.billMonth = billMonth;
    in.settleDay = settleDay;
    in.period = trimmed(c, "jzlx");
    in.fresh = how.fresh;
    in.dayOneShift = how.dayOneShift;
    in.cb_update = date(c, "cb_update");
    in.up_cbdatetime = date(c, "up_cbdatetime");
    in.cb_thisdate = date(c, "cb_thisdate");
    in.houseUntil = houseUntil;
    const ReadingDates d = CompleteReadingDates(in);
    put(c, "cb_update", d.cb_update);
    put(c, "up_cbdatetime", d.up_cbdatetime);
    put(c, "cb_thisdate", d.cb_thisdate);
    put(c, "jfdate1", d.jfdate1);
    put(c, "cbdatetime", DateFromText(d.cbdatetime));
    put(c, "thismonth", billMonth);
    put(c, "oprman_cb", OperatorCode);
    // otherfy is the water plus power cost: lsfy 30.5 and ydfy 120 give 150.5.
    put(c, "otherfy", real(c, "lsfy") + real(c, "ydfy"));
    // cldate is set to today only when asked and still empty, so a re-save keeps an earlier date.
    if (how.writePayDate && !date(c, "cldate").isValid())
        put(c, "cldate", tv::system::Clock::today());
    // An empty paid-until text, as NextPaidUntilDate gives for an unknown period, is stored as a
    // null date.
    put(c, "zjyxq", d.zjyxq.isEmpty() ? QDate() : DateFromText(d.zjyxq));
    if (how.writeSettleDate)
        put(c, "zjyxq_sd", d.zjyxq_sd.isEmpty() ? QDate() : DateFromText(d.zjyxq_sd));

    // Scheduled increases: reads the period start and the paid-until date written above.
    const double increased = BillRentIncreased(cb, houseId, billMonth, trimmed(c, "jzlx"));

    // Rent-free months of the house within this bill's period.
    ClientDataSet& mz = *DM->cdsPublic;
    // Without a baseinfo row every value stays empty and no month is deducted.
    q.run(QStringLiteral("select mz1,mz2,mz3,mz4,mz5 from baseinfo where flag=4 and id=") + SqlInteger(houseId) + ZtAndClause,
          &mz);
    mz.First();
    std::array<QString, 5> values;
    if (!mz.IsEmpty())
        for (int i = 0; i < 5; ++i)
            values[size_t(i)] = trimmed(mz, QStringLiteral("mz%1").arg(i + 1).toLatin1().constData());
    // The range uses the stepped period start and the paid-until date just stored. A null zjyxq
    // gives no deduction.
    const RentFreeResult free = ApplyRentFreeMonths(increased, monthlyRent, d.cb_update, date(c, "zjyxq"), values);
    if (notes && !free.skipped.isEmpty())
        *notes << trimmed(c, "fw_code") + QStringLiteral("的免租月份不是年月（yyyymm）格式，未计算：")
                      + free.skipped.join(QStringLiteral("、"));
    // fwzj holds the rent after increases and rent-free deductions, and that same value enters the
    // total.
    put(c, "fwzj", free.rent);

    ReadingAmounts a;
    a.up_yskye = real(c, "up_yskye");
    a.fwzj = free.rent;
    a.lsfy = real(c, "lsfy");
    a.rsfy = real(c, "rsfy");
    a.ydfy = real(c, "ydfy");
    for (int i = 0; i < 6; ++i)
        a.field[size_t(i)] = real(c, QStringLiteral("field%1").arg(i + 1).toLatin1().constData());
    a.dsf = real(c, "dsf");
    a.swf = real(c, "swf");
    a.mqfy = real(c, "mqfy");
    // The rounded total is written to zj, ysje and ssje alike. dxze gets it in words from its
    // two-decimal text.
    const double total = ReadingTotal(a);
    put(c, "zj", total);
    put(c, "ysje", total);
    put(c, "ssje", total);
    put(c, "dxze", GetAllClass()->FormBasePart->MoneyToChinese(QString::number(total, 'f', 2)));
}

// Shared by the pre-check and the in-unit recheck, so both refusals show the same text.
const QString kOneReadingAMonth =
    QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！");

ReadingSaveResult SaveMeterReading(ClientDataSet* cb, const ReadingSave& how)
{
    ClientDataSet& c = *cb;
    const QString houseId = trimmed(c, "fw_id");
    const QString m = ReadingMonth(trimmed(c, "cb_year"), trimmed(c, "cb_month"));
    // The house is checked before the month, so a row lacking both reports the house.
    if (houseId.isEmpty()) {
        tv::core::Info(QStringLiteral("请选择房号！"));
        return ReadingSaveResult::Refused;
    }
    if (m.isEmpty()) {
        tv::core::Info(QStringLiteral("请输入处理日期！"));
        return ReadingSaveResult::Refused;
    }
    // Only a new row gets the vacancy and start-month checks; an edited bill skips them.
    const bool inserting = c.State() == tv::data::DataSetState::Insert;
    if (inserting) {
        const QString why = NewReadingRefusal(houseId, m);
        if (!why.isEmpty()) {
            tv::core::Info(why);
            return ReadingSaveResult::Refused;
        }
    }
    // The row's own id is excluded, so an edited bill does not find itself. A new row carries the
    // id AppendReading gave.
    const qint64 ownId = c.FieldByName(QStringLiteral("id")).AsInteger();
    // Another bill of the house in the month (a bill being edited is not its own rival).
    const QString rivals = QStringLiteral("select id from fw_data_xzl_my..cb where istrue=1 and thismonth=")
        + ReadingMonthLiteral(m) + QStringLiteral(" and fw_id=") + SqlInteger(houseId) + QStringLiteral(" and id<>")
        + SqlInteger(ownId) + ZtAndClause;
    // Any rival row refuses the save before the bill engine runs.
    if (OpenSqlHasRows(rivals, DM->cdsPublic)) {
        tv::core::Info(kOneReadingAMonth);
        return ReadingSaveResult::Refused;
    }
    // The bill is computed from the row as prepared; a refusal or a failure
    // anywhere before the unit is through puts it back, so that the next 保存
    // steps the period start on from the same date.
    RowAsPrepared prepared(c);
    // The tariffs ComputeBill prices the bill with are collected here and stored by the save unit.
    BillTariffs tariffs;
    if (!ComputeBill(cb, houseId, m, &tariffs))
        return ReadingSaveResult::NotComputed;

    ReadingCompletion completion;
    // The period is stepped on for a new bill, or for an edited one whose period was prepared
    // again. A plain edit keeps its stored dates.
    completion.fresh = inserting || how.preparedAgain;
    // cb_month is rewritten with two digits from the checked month, for example "5" becomes "05".
    // This write is why the form mutes its spin handler while saving.
    put(c, "cb_month", m.right(2));
    QStringList notes;
    CompleteReadingBill(cb, m, completion, &notes);
    // Rent-free notes are shown one message each, before the save unit runs.
    for (const QString& n : notes)
        tv::core::Info(n);
    // Checked again in the save's unit: another desk may bill the month meanwhile.
    // The tariff it was priced with goes with it.
    SaveWithLog(cb, trimmed(c, "fw_code"), trimmed(c, "lxr"), [&](tv::core::UnitOfWork& unit) {
        // forbid gets the same rivals query and message as the pre-check above.
        unit.forbid(rivals, kOneReadingAMonth);
        for (const QString& sql : KeepBillTariffSql(c, tariffs))
            unit.exec(sql);
    });
    // Reached only when SaveWithLog returned without throwing, so only a stored bill keeps its
    // completed row.
    prepared.keep();
    return ReadingSaveResult::Saved;
}

QString ReadingLockRefusal(ClientDataSet* cb)
{
    // An empty cb_jsr means no lock, and a lock held by the current operator does not refuse.
    const QString holder = trimmed(*cb, "cb_jsr");
    if (!holder.isEmpty() && holder != OperatorCode)
        return QStringLiteral("该数据已经加锁，你没有权力操作数据!");
    return {};
}
