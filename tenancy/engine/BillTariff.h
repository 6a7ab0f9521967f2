#pragma once
// The tariff a bill was made with, kept beside it: the house's water and
// power tariffs (multiplier, minimum, flat price, tiers on or off, bounds,
// tier prices) as the engine priced the bill, one row per bill in the
// store's table cb_tariff (the bill's id, account, house and month with the
// house's tariff columns under their own names). Every road that makes or
// re-makes a bill writes it in the bill's own unit, so the two are stored
// together or not at all; the store deletes it with the bill. A correction
// of the bill's readings prices with it, not with the house's tariff of the
// day.
//
//   BillTariffs used;
//   ComputeBill(DM->cdsCb, houseId, month, &used);
//   ... unit.exec each of KeepBillTariffSql(*DM->cdsCb, used) ... unit.apply(*DM->cdsCb);
//   std::optional<BillTariffs> kept = KeptBillTariff(*DM->cdsCb);   // none for a bill made before
#include "tenancy/engine/ctr_cb.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tv::data {
class ClientDataSet;
}

// The statements that keep `used` for the bill in the current row (its id,
// account, house and month), replacing what was kept for that id before.
QStringList KeepBillTariffSql(tv::data::ClientDataSet& cb, const BillTariffs& used);

// The tariff kept for the bill in the current row, when one was kept for
// this very bill (its id, account and house); none for a bill made before
// tariffs were kept, or not stored yet.
std::optional<BillTariffs> KeptBillTariff(tv::data::ClientDataSet& cb);
