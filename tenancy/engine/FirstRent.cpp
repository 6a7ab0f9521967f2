#include "tenancy/engine/FirstRent.h"

#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/TenancyDates.h"

double HouseFeeValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid amount").arg(text).toStdString());
    return v;
}

FirstRentResult CalcFirstRent(const FirstRentInput& in)
{
    FirstRentResult r;

    // Odd days A of the start month up to the first settlement day.
    const int x = in.startdate.day();
    const int b = DaysOfMonth(in.startdate.year(), in.startdate.month());
    const int y = in.jfdate == QLatin1String("0") ? b : SettleDayNumber(in.jfdate);
    int a;
    if (x < y)
        a = y - x + 1;
    else if (x == y)
        a = 1;
    else
        a = b - x + 1 + y;

    const std::optional<int> n = PeriodMonths(in.jzlx);
    auto share = [&](double monthly) { return n ? monthly * a / b + monthly * (*n - 1) : 0.0; };

    r.yjfy = n ? share(in.monthlyRent) : in.yjfy;
    r.rzds = share(in.fees.expand13);
    r.rzqt = share(in.fees.expand14);
    for (int i = 0; i < 6; ++i)
        r.field[i] = share(in.fees.field[i]);

    const IncreasedRent inc = RentWithIncreases(in.steps, in.jzlx, in.zjyxq_zx, in.startdate);
    r.split = inc.split;
    // The house's plain rent is the "no increase" marker; an agreed rent other
    // than the house's must not let the marker replace the first period's rent.
    if (inc.rent != in.monthlyRent && inc.rent != 0 && inc.rent != in.steps.myzj)
        r.yjfy = inc.rent;

    for (double& f : r.field)
        f = RoundMoney(f);
    r.rzds = RoundMoney(r.rzds);
    r.rzqt = RoundMoney(r.rzqt);
    r.yjfy = RoundMoney(r.yjfy);
    r.rzfzts = a;

    double sum = in.sbyj + r.yjfy + r.rzds;
    for (double f : r.field)
        sum += f;
    sum += r.rzqt;
    r.ysje = RoundMoney(sum);
    r.hj = r.ysje;
    return r;
}
