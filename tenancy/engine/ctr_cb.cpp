/*
 * Holds the bill rules as free functions, and Tclass_ctr_CB, which chains them on one CbRow with
 * the reads of its CbData. PreparePeriod fills the previous-period columns and dates. ComputeBill
 * then fills tenancy, rent, fees, contact, utilities and total, in that order. due_ is shared
 * state: billRent sets it and FeeForPeriod reads it, so a bill's fees follow its rent only when
 * the rent is computed first. CtrCB's instance has no data source until SetData, and any read
 * before that throws.
 */
#include "tenancy/engine/ctr_cb.h"

#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/TenancyDates.h"

#include <stdexcept>

namespace {

QString monthText(int year, int month)
{
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString monthOf(const QDate& date)
{
    return date.isValid() ? monthText(date.year(), date.month()) : QString();
}

} // namespace

QString PreviousPeriodMonth(const QString& billMonth, const QString& period)
{
    const int year = billMonth.left(4).toInt();
    const int month = billMonth.mid(4, 2).toInt();
    const int back = PeriodMonths(period).value_or(1);
    // Counts months from year 0, so a step back crosses years. For example, "202402" with a
    // three-month period gives 24286, which is 2023 and month 11, "202311".
    const int index = year * 12 + (month - 1) - back;
    return monthText(index / 12, index % 12 + 1);
}

QString PeriodEndText(const QString& billMonth, const QString& dayText, const QString& period)
{
    const QString start = billMonth + dayText.rightJustified(2, QLatin1Char('0'));
    QString end = start;
    // Years are checked before months; a period with neither leaves the end equal to the start.
    if (const int years = PeriodYears(period))
        end = ShiftDate8(start, years, 0);
    else if (const std::optional<int> n = PeriodMonths(period))
        end = ShiftDate8(start, *n, 1);
    // An empty result stays empty, which DateFromText reads as a null date rather than raising.
    if (end.isEmpty())
        return {};
    return FormatDate8(end);
}

double BillRentRule(const QString& period, double monthlyRent, const QString& billMonth,
                    const QDate& paidUntil, const QString& sfZj, bool& due)
{
    const int n = PeriodMonthCount(period);
    // A monthly period is always due and charges one month's rent, never times the month count.
    if (period == QStringLiteral("月交租")) {
        due = true;
        return monthlyRent;
    }
    // A null paid-until date gives an empty month, so the bill only counts as due when its month
    // is the paid-until month. For example, rent 1000, a three-month period, paid until
    // 2024-05-10, bill "202405": due, 3000.
    if (monthOf(paidUntil) != billMonth) {
        due = false;
        return sfZj == QLatin1String("0") ? monthlyRent * n : 0.0;
    }
    due = true;
    return monthlyRent * n;
}

double FeeRule(const QString& period, double monthlyFee, bool due)
{
    return due ? monthlyFee * PeriodMonthCount(period) : 0.0;
}

// The bounds are cumulative usage points. For example, with bounds {10,20,30}, prices {1,2,3,4}
// and usage 25: 10*1 + 10*2 + 5*3 = 45, with price 3.
double TieredFee(double u, const std::array<double, 3>& t, const std::array<double, 4>& p, double& price)
{
    if (u <= t[0]) {
        price = p[0];
        return u * p[0];
    }
    if (u <= t[1]) {
        price = p[1];
        return t[0] * p[0] + (u - t[0]) * p[1];
    }
    if (u <= t[2]) {
        price = p[2];
        return t[0] * p[0] + (t[1] - t[0]) * p[1] + (u - t[1]) * p[2];
    }
    price = p[3];
    return t[0] * p[0] + (t[1] - t[0]) * p[1] + (t[2] - t[1]) * p[2] + (u - t[2]) * p[3];
}

bool ComputeUtility(Utility which, bool exempt, const UtilityTariff& tariff, const QString& itemName,
                    UtilityReading& r, QString& refusal)
{
    if (exempt) {
        r.previous = r.current = r.usage = r.fee = 0; // the price stays as it was
        return true;
    }
    // For example, previous 100, current 103 and multiplier 10 give a usage of 30.
    if (!r.replaced) {
        const double d = r.current - r.previous;
        if (d < 0) {
            refusal = QStringLiteral("【") + itemName + QStringLiteral("刻度】本月刻度不能小于上月或初始刻度，请核对！");
            return false;
        }
        r.usage = d * tariff.multiplier;
    } else if (r.usage < 0) {
        // A typed usage below zero is a typing slip, never a credit.
        refusal = QStringLiteral("【") + itemName + QStringLiteral("用量】换表后输入的用量不能小于0，请核对！");
        return false;
    }
    // The minimum applies after the multiplier; a replaced electricity meter
    // keeps its typed usage as it is.
    if (which == Utility::Water || !r.replaced) {
        // With a minimum of 50, a usage of 30 is billed as 50.
        if (r.usage < tariff.minimum)
            r.usage = tariff.minimum;
        if (r.usage < 0)
            r.usage = 0;
    }
    if (tariff.tiered) {
        r.fee = TieredFee(r.usage, tariff.bounds, tariff.prices, r.price);
    } else {
        // Without tiers, the price column is overwritten with the flat price even when it held
        // another value.
        r.fee = r.usage * tariff.flatPrice;
        r.price = tariff.flatPrice;
    }
    return true;
}

double BillSum(const CbRow& row)
{
    // The order is fixed because floating-point addition is not associative, and RoundMoney must
    // see the same value each time.
    double sum = row.fwzj;
    sum += row.lsfy;
    sum += row.ydfy;
    for (double f : row.field)
        sum += f;
    sum += row.dsf;
    sum += row.swf;
    return sum;
}

Tclass_ctr_CB::Tclass_ctr_CB(CbData* data, CbOptions options)
    : data_(data)
    , options_(std::move(options))
{
}

CbData& Tclass_ctr_CB::data() const
{
    // The process-wide engine from CtrCB starts without data, so SetData must come before any
    // computation.
    if (!data_)
        throw std::logic_error("bill engine used without a data source");
    return *data_;
}

// No row reads as empty columns (NULL reads as 0 or ""); the callers have
// checked that the house has a current tenancy.
static TenancyHouse orEmpty(const std::optional<TenancyHouse>& row)
{
    return row.value_or(TenancyHouse{});
}

void Tclass_ctr_CB::PreparePeriod(CbRow& row, const QString& billMonth, const QString& houseId,
                                  const QString& clientName, const QString& period, const QString& settleDay)
{
    if (settleDay.isEmpty())
        return;
    QString day = settleDay;
    // "0" means the last day of the bill month; for example, "202402" gives "29".
    if (day == QLatin1String("0"))
        day = QString::number(DaysOfMonth(billMonth.left(4).toInt(), billMonth.mid(4, 2).toInt()));

    // Set before the dates are parsed, so if a date raises, PreviousMonth() already reports the
    // new month while the row stays untouched.
    prevMonth_ = PreviousPeriodMonth(billMonth, period);

    double prevWater = 0, prevPower = 0, prevWaterUsage = 0, prevPowerUsage = 0;
    QDate prevDate;
    // Without a paid bill, the tenancy's initial readings and date are used, and the previous
    // usages stay 0.
    if (const std::optional<PaidBillReadings> paid = data().LatestPaidBill(houseId, clientName)) {
        prevWater = paid->ls;
        prevPower = paid->df;
        prevWaterUsage = paid->lsyl;
        prevPowerUsage = paid->ydl;
        prevDate = paid->cbdatetime;
    } else {
        const TenancyHouse th = orEmpty(data().TenancyWithHouse(houseId));
        prevWater = th.ls;
        prevPower = th.df;
        prevDate = th.cs_cb_date;
    }

    // Built before anything is written: a day the month does not have is
    // refused as the date column would refuse it.
    const int year = billMonth.left(4).toInt();
    const int month = billMonth.mid(4, 2).toInt();
    const QDate start = DateFromText(MonthDayText(year, month, day));
    // A period end that ShiftDate8 could not build becomes a null end date without raising.
    const QDate end = DateFromText(PeriodEndText(billMonth, day, period));

    row.upthismonth = prevMonth_;
    row.upls = prevWater;
    row.upydl = prevPower;
    row.ls = prevWater; // current readings start equal to the previous ones
    row.df = prevPower;
    row.up_ls1 = prevWaterUsage;
    row.up_db1 = prevPowerUsage;
    row.up_cbdatetime = prevDate;
    row.cb_update = start;
    row.cb_thisdate = end;
}

double Tclass_ctr_CB::billRent(const TenancyHouse& th, const QString& billMonth, const QString& period)
{
    // Sets due_ as a side effect, and FeeForPeriod depends on it.
    return BillRentRule(period, th.myzj, billMonth, th.yxq, options_.sfZj, due_);
}

double Tclass_ctr_CB::BillRent(const QString& houseId, const QString& billMonth, const QString& period)
{
    return billRent(orEmpty(data().TenancyWithHouse(houseId)), billMonth, period);
}

double Tclass_ctr_CB::FeeForPeriod(const QString& period, double monthlyFee) const
{
    return FeeRule(period, monthlyFee, due_);
}

double Tclass_ctr_CB::BillRentIncreased(CbRow& row, const QString& houseId, const QString& billMonth,
                                        const QString& period)
{
    const bool firstStep = data().FirstStepEnabled(houseId);
    const RentSteps steps = data().HouseSteps(houseId);
    // The split is recorded whether or not its rent is used.
    const IncreasedRent inc = RentWithIncreases(steps, row.jzlx, row.zjyxq, row.cb_update);
    if (inc.split)
        row.dz = *inc.split;

    // Must run before `charged` is computed, because BillRent sets the due_ read there.
    const double plain = BillRent(houseId, billMonth, period);
    // An increased rent replaces the rent only in a bill that charges rent at
    // all: a longer period's non-due months stay free of rent.
    const bool charged = due_ || options_.sfZj == QLatin1String("0");
    // The increased rent is used only when the house has the first step enabled and the rent
    // differs from the steps' base rent.
    if (firstStep && inc.rent != steps.myzj && charged)
        return inc.rent;
    return plain;
}

void Tclass_ctr_CB::FillTenantContact(CbRow& row, int clientId)
{
    // A missing client row leaves all four contact columns empty.
    const TenantContact c = data().Client(clientId).value_or(TenantContact{});
    row.lxr = c.name;
    row.lxdh = c.expand4;
    row.sfzh = c.expand2;
    row.yhzh = c.expand19;
}

bool Tclass_ctr_CB::ComputeBill(CbRow& row, const QString& houseId, const QString& billMonth)
{
    due_ = false;
    const TenancyHouse th = orEmpty(data().TenancyWithHouse(houseId));
    // The period comes from the tenancy's jzlx, not from row.jzlx.
    const QString period = th.jzlx;
    row.enddate = th.enddate;
    row.bm_id = th.bm;
    row.hth = th.hth;

    // Client, settlement day, occupants, rent and fees as the tenancy with a
    // client has them (all 0 when it has none).
    const TenancyHouse tc = orEmpty(data().TenancyWithClient(houseId));

    // Rent comes before the fees because billRent sets the due_ that FeeForPeriod reads. fwzj uses
    // the tenancy-with-house rent, while fwzj_new takes the client query's rent.
    row.fwzj = billRent(th, billMonth, period);
    row.fwzj_new = tc.myzj;
    row.kh_id = tc.kh_id;
    row.jfdate = tc.jfdate;
    // The days of the bill month, padded; for example, "202404" gives "30".
    row.jfdate1 = QString::number(DaysOfMonth(billMonth.left(4).toInt(), billMonth.mid(4, 2).toInt()))
                      .rightJustified(2, QLatin1Char('0'));
    row.mans = tc.jznum;

    row.dsf = FeeForPeriod(period, tc.expand13);
    row.swf = FeeForPeriod(period, tc.expand14);
    for (int i = 0; i < 6; ++i)
        row.field[i] = FeeForPeriod(period, tc.field[i]);
    row.dsf1 = row.dsf;
    row.swf1 = row.swf;

    // Without a client, kh_id is 0 and Client(0) is asked.
    FillTenantContact(row, tc.kh_id);
    return ComputeUtilities(row);
}

bool Tclass_ctr_CB::ComputeUtilities(CbRow& row)
{
    // Tariffs are read by the row's fw_id, not by the houseId that ComputeBill was given.
    return computeUtilities(row, orEmpty(data().TenancyTariffs(row.fw_id)));
}

bool Tclass_ctr_CB::computeUtilities(CbRow& row, const TenancyHouse& th)
{
    refusal_.clear();
    // Recorded before any refusal, so even a refused bill carries the tariffs it was priced with.
    row.tariffs = {th.water, th.power};

    UtilityReading water{row.upls, row.ls, row.lsyl, row.sfprice, row.lsfy, row.isls};
    // A refused water reading returns before power is computed, and none of the totals are
    // written.
    if (!ComputeUtility(Utility::Water, th.isls, th.water, options_.waterItemName, water, refusal_))
        return false;
    row.upls = water.previous;
    row.ls = water.current;
    row.lsyl = water.usage;
    row.sfprice = water.price;
    row.lsfy = water.fee;

    UtilityReading power{row.upydl, row.df, row.ydl, row.dfprice, row.ydfy, row.isdb};
    if (!ComputeUtility(Utility::Power, th.isdf, th.power, options_.powerItemName, power, refusal_))
        return false;
    row.upydl = power.previous;
    row.df = power.current;
    row.ydl = power.usage;
    row.dfprice = power.price;
    row.ydfy = power.fee;

    // The amount due (ysje) and the amount received (ssje) both start at the rounded total.
    row.zj = RoundMoney(BillSum(row));
    row.ysje = row.zj;
    row.ssje = row.zj;
    return true;
}

Tclass_ctr_CB* CtrCB()
{
    // Created on the first call and never deleted; C++ initialises a local static only once, even
    // with concurrent first calls.
    static Tclass_ctr_CB* engine = new Tclass_ctr_CB();
    return engine;
}
