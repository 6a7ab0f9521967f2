#pragma once
// What every bill is read for, whichever feature holds it: the amounts its
// total is made of, the total, and how it was paid.
#include <QString>
#include <array>

namespace tv::data {
class ClientDataSet;
}

// The amounts a bill's total is made of.
struct BillAmounts {
    double fwzj = 0, lsfy = 0, ydfy = 0;
    std::array<double, 6> field{};
    double dsf = 0, swf = 0;
};
// Round(fwzj + lsfy + ydfy + field1..6 + dsf + swf + 0.01), summed in that order.
double BillTotal(const BillAmounts& a);
BillAmounts ReadBillAmounts(tv::data::ClientDataSet& cb);

// How a bill or check-in was paid, as its receipt states it (`sflx`): the name
// of the bank chosen in `sflx_type`, or "现金" when none is chosen.
QString PaymentKindOf(tv::data::ClientDataSet& row);
