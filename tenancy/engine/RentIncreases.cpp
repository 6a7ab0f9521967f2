/*
 * Chooses which of the house's six rent steps governs a period and prices the period against it.
 * RentWithIncreases walks the enabled steps from 6 down to 1 and asks tryStep about each one; the
 * first answer wins, and 0 comes back when none answers. Ctx bundles the inputs and compares the
 * day key of the period end E with the step dates. Once a step is chosen, SplitRentAtIncrease does
 * the pricing.
 */
#include "tenancy/engine/RentIncreases.h"

#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/TenancyDates.h"

namespace {

// Holds references only, so it must not outlive the arguments passed to RentWithIncreases.
struct Ctx {
    const RentSteps& house;
    const QString& period;
    int e; // day key of the period end
    const QDate& end;
    const QDate& start;

    int d(int k) const { return DayKey(house.steps[k - 1].date); }
    bool on(int k) const { return k >= 1 && k <= 6 && house.steps[k - 1].enabled; }
    // d_k <= E < d_(k+1)
    bool inside(int k) const { return d(k) <= e && e < d(k + 1); }
    IncreasedRent split(int k) const
    {
        return SplitRentAtIncrease(k, house, period, house.steps[k - 1].date, end, start, house.myzj);
    }
    IncreasedRent plain() const { return {house.myzj, std::nullopt}; }
};

// Tests of one enabled step, in their order; nothing when none holds.
std::optional<IncreasedRent> tryStep(const Ctx& c, int m)
{
    if (m >= 3) {
        // Step m owns E from its date on when it is the top step or step m+1 is off; otherwise it
        // owns E only until step m+1's date.
        const bool own = (m == 6 || !c.on(m + 1)) ? c.e >= c.d(m) : c.inside(m);
        if (own)
            return c.split(m);
        // The lower steps are tested by date alone, whether they are enabled or not.
        for (int j = m - 1; j >= 1; --j)
            if (c.inside(j))
                return c.split(j);
        if (c.e < c.d(1))
            return c.plain();
        return std::nullopt;
    }
    if (m == 2) {
        if (!c.on(3)) {
            if (c.e >= c.d(2))
                return c.split(2);
            if (c.inside(1)) // no split at d1 on this road
                return IncreasedRent{c.house.steps[0].rent * PeriodMonthCount(c.period), std::nullopt};
            if (c.e < c.d(1))
                return c.plain();
            return std::nullopt;
        }
        if (c.inside(2))
            return c.split(2);
        if (c.e < c.d(1))
            return c.plain();
        if (c.inside(1))
            return c.split(1);
        return std::nullopt;
    }
    if (c.e < c.d(1))
        return c.plain();
    return c.split(1);
}

} // namespace

IncreasedRent SplitRentAtIncrease(int k, const RentSteps& house, const QString& period,
                                  const QDate& increaseDate, const QDate& end, const QDate& start,
                                  double plainRent)
{
    const double newRent = house.steps[k - 1].rent;
    // An increase on or before the start prices the whole period at the new rent.
    if (!(DayKey(start) < DayKey(increaseDate)))
        return {newRent * PeriodMonthCount(period), std::nullopt};

    // The step below supplies the old rent whether it is enabled or not; step 1 falls back to
    // plainRent.
    const double oldRent = k == 1 ? plainRent : house.steps[k - 2].rent;
    RentSplit s;
    const MonthsAndDays before = MonthsAndDaysBetween(start, increaseDate);
    s.dz_month1 = before.months;
    s.dz_day1 = before.days;
    const double part1 = before.months * oldRent + oldRent * before.days / 30;
    s.dz_oldzj = oldRent;
    const MonthsAndDays after = MonthsAndDaysBetween(increaseDate, end);
    s.dz_month2 = after.months;
    s.dz_day2 = after.days + 1; // both ends count
    s.dz_sjd = increaseDate;
    s.dz_newzj = newRent;
    // Example: start 01-10, increase 03-10, end 07-09, old 1000, new 1200. Before is 2 months 1
    // day (equal days give 1); after is 3 months 29 days, so dz_day2 is 30. Rent = 3·1200 + 2·1000
    // + 1000/30 + 1200·30/30 ≈ 6833.33.
    return {s.dz_month2 * newRent + part1 + newRent * s.dz_day2 / 30, s};
}

IncreasedRent RentWithIncreases(const RentSteps& house, const QString& period, const QDate& end,
                                const QDate& start)
{
    const Ctx c{house, period, DayKey(end), end, start};
    for (int m = 6; m >= 1; --m) {
        if (!c.on(m))
            continue;
        if (auto r = tryStep(c, m))
            return *r;
    }
    // Reached only when no enabled step gave an answer.
    return {0, std::nullopt};
}
