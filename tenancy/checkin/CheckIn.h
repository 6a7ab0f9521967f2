#pragma once
// 客户入住登记 without widgets: the dates and days a check-in starts with, the
// new tenancy row of cdsClient_into filled from the house, its recalculations,
// and what OK writes. The form (uRz) maps its controls to these; the tests
// call them directly.
//
//   OpenCheckInDataSet(DM->cdsClient_into);
//   StartCheckInRow(DM->cdsClient_into);     // id, Rzd number, dates, defaults
//   FillCheckInFromHouse(DM->cdsClient_into); // PickedHouseId, PickedCode ...
//   ... the operator picks the client, edits dates and amounts ...
//   if (QString why = CheckInRefusal(...); !why.isEmpty()) show it;
//   SaveCheckIn(DM->cdsClient_into);          // one unit; throws UnitOfWorkError
//   SwitchMeterOnAfterCheckIn(code);           // error text or empty
//
// The first paid-until date: a first payment that covers only days X..Y of the
// start month (settlement day Y not "0", start day X <= Y) is paid until Y of
// that month (shifted by the period's months less one), so the first bill,
// made in the month of the paid-until date, starts the day after it.
#include "tenancy/meters/zdb.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace tv::data {
class ClientDataSet;
}

// --- days and dates ---------------------------------------------------------

// The settlement day derived from a start date: the 1st, 30th and 31st give 0
// (month end), the 2nd to the 29th the day before.
int DerivedSettleDay(const QDate& start);
// The settlement day a new check-in starts with: the account's default
// ("0".."28"), or for "-1" (and any default that is no such day) the derived one.
int InitialSettleDay(const QString& defaultSettleDay, const QDate& start);
// A typed settlement day: -1 (derive), 0 (month end) or 1..28; nothing for
// anything else (an empty text included).
std::optional<int> SettleDayInput(const QString& text);
extern const QString kSettleDayRange; // the refusal of any other value

// Contract end: one year on (29 February to 28 February), less one day; for
// settlement day 0 the last day of that month.
QDate ContractEndDate(const QDate& start, int settleDay);
// Idle days of the house before the check-in: days since it was vacated, less
// one, never below 0; 0 when it was never vacated (a null date).
int IdleDays(const QDate& vacantSince, const QDate& today);
// The first paid-until date (see above) as the due-date routines write it
// ("2016-04-5"); empty for a period text outside the table.
QString FirstPaidUntil(const QString& period, const QString& settleDay, const QDate& start);
// The next settlement date the house keeps with it: the first settlement day
// on or after the start (for a monthly payer the first paid-until date).
QString FirstSettlementDate(const QString& settleDay, const QDate& start);
// www_date of the house: three months after the start, the day clamped.
QDate HouseReviewDate(const QDate& start);

// --- the check-in row ---------------------------------------------------------

// Opens the dataset empty (with the columns of client_into) when it is not open.
void OpenCheckInDataSet(tv::data::ClientDataSet* cds);
// Drops a row left unsaved by an earlier check-in and inserts a new one:
// id = hth from the server, the next "Rzd" number, today's dates, the
// settlement day and end date, and the start values of every amount.
void StartCheckInRow(tv::data::ClientDataSet* cds);
// Fills the row from the house handed over (PickedHouseId, PickedDxze,
// PickedCode, PickedInfo): idle days, order, deposits, rent and fees, the
// last check-out's final readings, the dates, and the first payment.
void FillCheckInFromHouse(tv::data::ClientDataSet* cds);
// After the start date or the settlement day was changed: a -1 settlement day
// becomes the derived one, then the paid-until and settlement dates, the first
// payment, the collection date and the end date are computed again.
void RecalculateCheckIn(tv::data::ClientDataSet* cds);
// sbyj from the four deposits (when the edited text is a number) and then, in
// every case, ysje and hj. An empty edit counts as "0". false when the text is
// no number (the caller shows IsNumeric's message).
bool ApplyDepositRule(tv::data::ClientDataSet* cds, const QString& editedText);
// ysje (when the edited text is a number) and then hj.
bool ApplyTotalRule(tv::data::ClientDataSet* cds, const QString& editedText);
// ysje = Round(sbyj + yjfy + rzds + field1..6 + rzqt + 0.01) of the row.
double CheckInTotal(tv::data::ClientDataSet* cds);
// The client picked (PickedId, PickedName, PickedPhone, PickedIdNo) into
// kh_id, zkhname, lxdh and sfzh; false (nothing changed) when none was picked.
bool TakePickedClient(tv::data::ClientDataSet* cds);

// What OK refuses, in its order: client name, settlement day, bank (each
// "… 不能为空！"), a settlement day out of range, a start after the end.
// Empty when OK may go on.
QString CheckInRefusal(const QString& clientName, const QString& settleDayText, const QString& bankText,
                       const QDate& start, const QDate& end);

// The statements OK sends before the tenancy row, in order (the house with
// its vacancy condition, the client, the house's www_date, the log row).
struct CheckInStatements {
    QString house;     // refused unless it changes exactly one (still vacant) house
    QString client;
    QString houseDates;
    QString log;
};
CheckInStatements CheckInSql(tv::data::ClientDataSet* cds, const QString& buildingCode);
// The building code (kind 16) of the house's building number, or empty.
QString HouseBuildingCode(const QString& houseId);

// OK's writes as one unit of work: house (only while it is still vacant),
// client (only while it still exists, else kClientGone), house dates, log and
// the tenancy row, all or nothing. The "Rzd" number taken at the start is
// provisional: when another check-in took it meanwhile, the row takes the next
// free number and is saved under it. The row is
// completed (operator, account, cs_cb_date, dxze, jzlx_old) and posted first.
// Throws tv::core::UnitOfWorkError with the text to show; the row then stays
// unsaved in the dataset, editable again.
void SaveCheckIn(tv::data::ClientDataSet* cds);
extern const QString kClientGone;

// Switches the house's smart meter on when it has a meter number and a meter
// port is set (opening it when none is open). Empty when sent, when there is no
// meter or no port; else the text to show, saying that the check-in was saved
// and why the meter was not switched. The meter's answer is not awaited.
QString SwitchMeterOnAfterCheckIn(const QString& houseCode, const QString& account = QString());

// --- 客户入住纠正: correcting and deleting a check-in ------------------------------

// The list's queries (each with the account clause): one document in journal
// mode, the current tenancies filtered by room and client name, all current
// ones, and the ended ones (latest check-out first) with the same filters.
QString CorrectionSearchSql(bool docLookup, const QString& docNo, const QString& room, const QString& name);
QString CorrectionAllSql();
QString CorrectionHistorySql(const QString& room, const QString& name);

// sbyj from the four deposits when the edited text is a number, then in every
// case ysje. false when the text is no number.
bool ApplyCorrectionAmountRule(tv::data::ClientDataSet* cds, const QString& editedText);

extern const QString kValidityFixed;      // refusal of a changed 有效 flag
extern const QString kNoClient;           // a current tenancy saved without a client
extern const QString kEndedTenancyClient; // refusal of another client for an ended tenancy

// The client a tenancy row names (kh_id, zkhname, lxdh, sfzh); id 0 for none.
struct TenancyClient {
    qint64 id = 0;
    QString name, phone, idNo;
};
TenancyClient TenancyClientOf(tv::data::ClientDataSet& cds);

// When the stored tenancy names another client than `to` (by id or name):
// its bills (the house's current bills under the name it stores, paid or
// not) take the new client's id, name, phone, ID number and bank account, so
// every statement that finds a tenancy's bills by its tenant's name finds
// the same bills. Sent in the unit before the tenancy row.
QString TenancyBillsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to);
// The same in the account of the clause given (" and ztname=…", as the tidy-up's).
QString TenancyBillsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to,
                              const QString& accountClause);
// The same for its fee slips (bfy): the house's slips under the name and
// contract number the stored tenancy carries (without a contract number, those
// collected since it began) take the new client's name.
QString TenancyFeeSlipsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to);
QString TenancyFeeSlipsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to,
                                 const QString& accountClause);
// The client the stored tenancy names, when it is not `to`, is no longer
// current (istrue 0, as a check-out leaves him) unless he holds another
// current tenancy. Sent in the unit before the tenancy row.
QString ReplacedClientSql(const QString& tenancyId, const TenancyClient& to);

// Saves the row being edited as one unit with its log row "修改". A current
// tenancy also points its client at the house again (and lets every other
// client of the house go), gives the house the corrected deposits and takes
// cs_cb_date, hj and dxze; when its client was changed (选), its bills follow
// it and the replaced client is no longer current. `wasCurrent` is istrue
// when editing began: a changed flag is refused (kValidityFixed), a current
// tenancy without a client (kNoClient), before anything is sent; an ended
// tenancy keeps its client (kEndedTenancyClient, checked in the unit).
// Throws tv::core::UnitOfWorkError; the row then stays in edit state.
void SaveCorrection(tv::data::ClientDataSet* cds, bool wasCurrent);

// The refusal of deleting the current row ("该房号有结算信息…" while the house
// has an unpaid current bill), empty when it may go.
QString DeleteCheckInRefusal(tv::data::ClientDataSet* cds);
// Deletes the current row with its log row "删除" as one unit; for a current
// tenancy the house is freed and its clients let go in the same unit, which is
// refused when the house has an unpaid current bill by then.
// Throws tv::core::UnitOfWorkError; the row is then back in the list.
void DeleteCheckIn(tv::data::ClientDataSet* cds);
