#include "tenancy/engine/MoneyRound.h"

#include <cmath>

double RoundHalfEven(double value)
{
    // Explicit rather than nearbyint(): the result must not depend on the
    // floating-point rounding mode someone else may have set.
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5)
        whole += 1.0;
    else if (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)
        whole += 1.0;
    return whole == 0.0 ? 0.0 : whole; // no "-0" in texts
}

double RoundMoney(double sum)
{
    return RoundHalfEven(sum + 0.01);
}
