#pragma once
// 退房处理 without widgets: the final readings and what they cost, the
// check-out row of cdsTf filled from the tenancy, the refund, the tenant's
// integrity score and blacklist verdict, and what OK writes. The forms
// (uTf_sub, uSfTf, uSfTf1) map their controls to these; the tests call them.
//
//   LoadCheckoutReadings(houseId);                  // the reading dialog shows
//   ConfirmCheckoutReadings(houseId, ...);           // its 确定: usages and fees
//   OpenCheckOutDataSet(DM->cdsTf);
//   StartCheckOutRow(DM->cdsTf);                     // id, Tfd number, readings
//   CheckoutTenant t = FillCheckOutFromTenancy(DM->cdsTf);
//   ... the operator types the amounts, picks the bank ...
//   if (HouseHasUnpaidBills(houseId)) -> payment form;
//   SaveCheckOut(DM->cdsTf, t, CheckOutScore(houseId));   // one unit; throws UnitOfWorkError
//   WriteCheckOutBlacklist(t, score, &notice);        // the shared list; notice to show
//   SwitchMeterOffAfterCheckOut(code);                // error text or empty
#include "tenancy/engine/ctr_cb.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tv::data {
class ClientDataSet;
}

// --- the reading hand-over (filled by the reading dialog, read by the form) ---

extern QString CheckoutPrevWater;
extern QString CheckoutPrevPower;
extern QString CheckoutFinalWater;
extern QString CheckoutFinalPower;
extern double CheckoutWaterUsage;
extern double CheckoutPowerUsage;
extern double CheckoutWaterFee;
extern double CheckoutPowerFee;
extern double CheckoutWaterPrice;
extern double CheckoutPowerPrice;
// Empties every value: a dialog closed without 确定 hands nothing over.
void ClearCheckoutReadings();

// --- rules ----------------------------------------------------------------------

// One utility at the check-out: usage = final − previous, raised to the
// minimum, a negative one taken as 0, then times the multiplier (the minimum
// before the multiplier, unlike the monthly bill; a falling reading is no
// error here). Fee by the flat price or the tiers (the tier reached gives the
// price); not rounded.
struct CheckoutUtility {
    double usage = 0;
    double fee = 0;
    double price = 0;
};
CheckoutUtility CheckoutUtilityFee(double previous, double final, const UtilityTariff& tariff);

// The amounts of a check-out row.
struct CheckoutAmounts {
    double yj1 = 0, yj2 = 0, yj3 = 0, yj4 = 0;
    double thfz = 0, wyj = 0, lsfy = 0, ydfy = 0, dsf = 0, swf = 0;
    double field[6] = {};
};
// Round(yj − thfz − wyj − lsfy − ydfy − dsf − swf − field1..6 + 0.01), yj the
// four deposits; may be negative (the tenant owes money).
double CheckoutRefund(const CheckoutAmounts& a);
CheckoutAmounts ReadCheckoutAmounts(tv::data::ClientDataSet& tf);

// The tenant's integrity by the core's rule (late days of the house's paid
// current bills of current tenants, early ones counted 0, never below 0),
// with the number of bills (no such bill: 0 and 0).
struct TenantScore {
    int bills = 0;
    int score = 0;
};
TenantScore CheckOutScore(const QString& houseId);

// What the check-out writes to the shared blacklist: only for a valid
// 18-character ID number and more than 5 paid bills. 60 or less: flag 2,
// 61 to 89: flag 1, 90 or more: flag 0, each with the memo a new row gets
// and the text appended to a known row's memo.
struct BlacklistVerdict {
    int flag = 0;
    QString insertMemo;
    QString updateMemo;
};
std::optional<BlacklistVerdict> CheckOutVerdict(const TenantScore& score, const QString& idNo);

// --- the reading dialog -------------------------------------------------------------

struct CheckoutReadingStart {
    bool tenancyFound = false;
    QString tenant;        // zkhname of the current tenancy
    QString prevWater;     // previous readings as the boxes show them
    QString prevPower;
    QDate lastReading;     // the last bill's reading date, else the start date
};
// The house's current tenancy and the tenant's last bill; puts the previous
// readings into the hand-over and proposes them as the final ones.
CheckoutReadingStart LoadCheckoutReadings(const QString& houseId);

// 确定: the final readings and, from the house's tariff, the usages, fees and
// prices into the hand-over. false, with `error` set, when a reading is no
// number (nothing is handed over then).
bool ConfirmCheckoutReadings(const QString& houseId, const QString& prevWater, const QString& prevPower,
                             const QString& finalWater, const QString& finalPower, QString& error);

// --- the check-out row ------------------------------------------------------------

// What the form keeps of the tenant between showing and OK.
struct CheckoutTenant {
    QString clientId;
    QString name;
    QString phone;
    QString idNo;
    QString account;   // the house's account (the head office checks out every account's houses)
};

// Opens the dataset empty (the columns of tf) when it is not open.
void OpenCheckOutDataSet(tv::data::ClientDataSet* cds);
// Drops a pending change and inserts the new row: id, the next "Tfd" number,
// today's dates, the house handed over (PickedHouseId, PickedCode,
// PickedInfo), the readings, usages, fees and prices of the hand-over.
void StartCheckOutRow(tv::data::ClientDataSet* cds);
// The current tenancy and the house: tenant, phone, period, deposits, rent,
// contract, ytje; the fee items 0; tfje unrounded as at showing.
CheckoutTenant FillCheckOutFromTenancy(tv::data::ClientDataSet* cds);
// An amount edit left: yj and the rounded refund when the text is a number
// (an empty one counts 0); false when it is not.
bool ApplyRefundRule(tv::data::ClientDataSet* cds, const QString& editedText);

QString CheckOutUnpaidBillsSql(const QString& houseId);
bool HouseHasUnpaidBills(const QString& houseId);

extern const QString kNoBankChosen;   // "请选择对应银行！"
extern const QString kUnpaidBills;    // "该房有结算未收费的记录,..."
extern const QString kAlreadyCheckedOut;

// OK's writes as one unit of work: the tenancy ended (refused when it is no
// longer current), the house freed, the client scored and let go (when by then
// it has no other current tenancy), the bills closed, the log row "退房处理" and the
// check-out row with its rounded refund and capitals; refused with
// kUnpaidBills when the house has an unpaid bill by then. The "Tfd" number
// is provisional: taken meanwhile, the row is saved under the next free one.
// Throws
// tv::core::UnitOfWorkError with the text to show; the row then stays
// unsaved, editable again.
void SaveCheckOut(tv::data::ClientDataSet* cds, const CheckoutTenant& tenant, const TenantScore& score);

// The shared blacklist on the account server, after a saved check-out: the
// verdict written through the core's one guarded unit there (the account
// server may be another host than the data server, so it cannot join the
// check-out's unit). Connection and statement errors never stop the
// check-out; true when a row was written. When the verdict of a tenant found
// untrustworthy (more than 5 bills, score 60 or less) did not reach the list
// (no valid ID number, the server unreachable or failing), `notice` gets the
// text to show: "退房已保存，但<why>，不诚信记录未写入共享黑名单！"; else empty.
bool WriteCheckOutBlacklist(const CheckoutTenant& tenant, const TenantScore& score, QString* notice = nullptr);

// Switches the house's smart meter off when it has a meter number (opening
// the configured port when none is open). Empty when sent or no meter; else
// the text to show. Errors of the lookup are passed over.
QString SwitchMeterOffAfterCheckOut(const QString& houseCode, const QString& account = QString());

// --- 退房处理 list and correction -------------------------------------------------

QString CheckOutListSql(bool docLookup, const QString& docNo, const QString& room);
QString CheckOutAllSql();

// The refusal of 保存 in its order (room, tenant, payment period, bank), empty
// when it may go.
QString CheckOutCorrectionRefusal(const QString& room, const QString& tenant, const QString& period,
                                  const QString& bank);
// 新增: a hand-made row (no tenancy, no house), zero amounts, "补退房数据".
void StartHandCheckOutRow(tv::data::ClientDataSet* cds);
// 保存 of the row being edited or inserted: capitals, the log row
// ("新增退房数据" / "修改退房数据"), the ended tenancy's tfdate and the row,
// as one unit. Throws tv::core::UnitOfWorkError; the row stays in edit.
void SaveCheckOutCorrection(tv::data::ClientDataSet* cds);

// 取消退房 undoes what the check-out ended, found by its stored link (the
// tenancy whose tf_id is the row's id, and that tenancy's house), whatever
// room code or contract number the row shows after a correction. A row that
// ended no tenancy (补退房数据) is only removed.
//
// The room the cancel lets again: the linked house's code, else the row's.
QString CancelCheckOutRoom(tv::data::ClientDataSet* cds);
// 取消退房 of the current row: the refusal (empty when it may go); also when
// the link names more than one tenancy or a house that is gone.
QString CancelCheckOutRefusal(tv::data::ClientDataSet* cds);
// Lets the linked house again, paid until the tenancy's latest bill (or,
// without bills, the tenancy's own first paid-until date), makes the tenancy
// and its bills current again, deletes the check-out row and logs "取消退房",
// as one unit in which each step must change its one row. Throws
// tv::core::UnitOfWorkError.
void CancelCheckOut(tv::data::ClientDataSet* cds);
