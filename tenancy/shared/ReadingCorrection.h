#pragma once
// 修改水电刻度 without widgets: correcting the readings of a bill (cdsCb) or
// of a check-out (cdsTf) after the fact. A bill's corrected readings or
// usage are priced again with the tariff the bill was made with, kept
// beside it when it was made (BillTariff.h): multiplier, minimum, the flat
// price or the tiers; its total and 水电合计 follow; a paid bill keeps the
// amount received. Only a utility whose reading or usage was changed is
// priced again. That tariff must give the bill as stored: a usage its
// readings do not give, or a fee its usage does not give, was typed over by
// hand (收费数据纠正, 租户交钱's 编辑), and the reprice is refused naming it.
// A bill made before tariffs were kept is priced with the house's tariff of
// the day at the bill's own unit price where the house's tariff is flat, and
// only where that tariff still gives the bill as stored: its usage from its
// readings and its fee from that usage. Otherwise the reprice is refused:
// saying the tariff changed, or, where only the fee disagrees and the tariff
// still gives the bill's unit price, that the fee was changed by hand.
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
// a usage or fee typed over by hand);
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
