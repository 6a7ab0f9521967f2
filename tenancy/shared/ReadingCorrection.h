#pragma once
// 修改水电刻度 without widgets: correcting the readings of a bill (cdsCb) or
// of a check-out (cdsTf) after the fact. A bill's corrected readings or
// usage are priced again, with the house's meter multiplier and minimum: at
// the unit price stored on the bill where the house's tariff is flat,
// through the house's tiers where it is tiered; its total and 水电合计
// follow; a paid bill keeps the amount received. Only a utility whose
// reading or usage was changed is priced again. A past month is never
// repriced at a later tariff: the bill keeps no copy of its tariff, so the
// house's tariff must still give the bill as stored: its usage from its
// readings (multiplier, minimum) and its fee from that usage (tiers, or the
// bill's price). Otherwise the reprice is refused: saying the tariff changed,
// or, where only the fee disagrees and the tariff still gives the bill's unit
// price, that the fee was changed by hand (to be corrected there by hand).
// A check-out keeps its fees and refund: only readings and usages change.
#include <QString>

namespace tv::data {
class ClientDataSet;
}

// Which value of a bill the operator left.
enum class CorrectedBillValue {
    WaterReading, // upls or ls: usage from the readings
    WaterUsage,   // lsyl typed: taken as it stands
    PowerReading, // upydl or df
    PowerUsage,   // ydl typed
};

// Prices one utility of the current bill row again (the row is put into
// edit): usage, unit price, fee, then zj, ysje and, on an unpaid bill, ssje
// and dxze. false with the message in `refusal` (a reading below the
// previous one, a negative typed usage, the tariff changed since the bill,
// a fee typed over by hand);
// the amounts then stay.
bool RepriceCorrectedBill(tv::data::ClientDataSet* cb, CorrectedBillValue what, QString& refusal);

// The opener's checks before a dialog opens, each refusal shown: an empty
// dataset ("没有可编辑的数据!"); for a bill, a reading lock of another
// operator; a row audited by another operator.
bool CanCorrectBillReadings(tv::data::ClientDataSet* cb);
bool CanCorrectCheckOutReadings(tv::data::ClientDataSet* tf);

// Posts the corrected row and applies it as one unit. Throws
// tv::core::UnitOfWorkError; the row is then back in edit.
void SaveCorrectedReadings(tv::data::ClientDataSet* cds);
