#pragma once
// 每月抄表, meter-reading entry, without widgets: the lists of unpaid bills,
// preparing a new reading's period, and what 保存 computes and stores. The
// batch settlement completes its bills with the same dates and passes.
//
//   TakePickedHouse(DM->cdsCb);                       // after the house picker
//   RefreshReadingPeriod(DM->cdsCb);                  // the period and previous readings
//   ... the operator types ls and df ...
//   if (SaveMeterReading(DM->cdsCb, {.editing = false}) == ReadingSaveResult::Saved) ...
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace tv::data {
class ClientDataSet;
}

// --- the lists (unpaid current bills of the account, in display order) --------
QString UnpaidReadingsAllSql();
QString UnpaidReadingsSearchSql(const QString& roomText);
// "全部楼栋" gives the whole list; account: the clicked label's (the head
// office's labels name it: two accounts may each have a building "A");
// empty: the session's.
QString UnpaidReadingsOfBuildingSql(const QString& label, const QString& account = {});
// The building labels, with their accounts (the head office's name them).
QString ReadingBuildingsSql();

// --- the rules ---------------------------------------------------------------------
// A bill month "yyyymm" from the year and month texts ("2024", "5" or "05");
// empty when they make no real month.
QString ReadingMonth(const QString& year, const QString& month);
// The bill month as an SQL literal: six digits with a real month, else SqlNumberError.
QString ReadingMonthLiteral(const QString& billMonth);

// The settlement day a period is prepared with: "0" for the month end, a
// day beyond the bill month's length as its last day.
QString PeriodDayText(int settleDay, const QString& billMonth);

// The paid-until date a bill gives when the house is not paid beyond it:
// NextDueDate with a settlement day "0" passed as "00" (the last day of the
// month a whole period on). Empty for a period text outside the table.
QString NextPaidUntilDate(const QString& period, const QString& settleDay, const QDate& readingDate);

struct ReadingDatesInput {
    QString billMonth;        // "yyyymm"
    int settleDay = 0;        // the tenancy's jfdate (0 = month end)
    QString period;           // jzlx
    bool fresh = true;        // the period was prepared for this save (a new bill, or a month changed while editing)
    bool dayOneShift = true;  // settlement day 1 ends the period a day earlier (entry, not the batch)
    QDate cb_update, up_cbdatetime, cb_thisdate; // as the period preparation left them
    QDate houseUntil;         // the house's paid-until date
};

struct ReadingDates {
    QDate cb_update, up_cbdatetime, cb_thisdate;
    QString jfdate1;    // the reading day; a settlement day beyond the month is its last day
    QString cbdatetime; // "yyyy-mm-" + jfdate1
    QString zjyxq;      // the new paid-until date: the house's when it is paid beyond the bill month
    QString zjyxq_sd;   // next monthly settlement date
};
ReadingDates CompleteReadingDates(const ReadingDatesInput& in);

// Rent-free months mz1..mz5 of the house within a bill: every distinct
// month "yyyymm" from the month of the period start up to, not including,
// the month of the day after the new paid-until date takes one monthly rent
// off, never below 0. Values that are no yyyymm are skipped and listed.
struct RentFreeResult {
    double rent = 0;
    int months = 0;
    QStringList skipped;
};
RentFreeResult ApplyRentFreeMonths(double rent, double monthlyRent, const QDate& periodStart, const QDate& paidUntil,
                                   const std::array<QString, 5>& values);

// The amounts of a reading's total.
struct ReadingAmounts {
    double up_yskye = 0;
    double fwzj = 0, lsfy = 0, rsfy = 0, ydfy = 0;
    std::array<double, 6> field{};
    double dsf = 0, swf = 0, mqfy = 0;
};
// Whole yuan: up_yskye + the bill's parts, rounded as every bill total.
double ReadingTotal(const ReadingAmounts& a);

// --- steps on the current row of cdsCb ----------------------------------------
// A new bill row (新增抄表): id, this year and month, today, the account, no meter changes.
void AppendReading(tv::data::ClientDataSet* cb);
// The house the picker handed over, the bill month its paid-until month.
void TakePickedHouse(tv::data::ClientDataSet* cb);
// Prepares the period and previous readings of the row's house for its
// month (row in insert or edit state, house and month set); clears the house
// when its tenancy has no payment period. True when a period was prepared.
bool RefreshReadingPeriod(tv::data::ClientDataSet* cb);
// 重取前刻度: the period prepared again for the house's current tenant.
bool ReloadPreviousReadings(tv::data::ClientDataSet* cb);

// The refusal for a new reading of the house in the month, or "" when it may be saved.
QString NewReadingRefusal(const QString& houseId, const QString& billMonth);

// Dates, passes and total of a computed bill (steps after the bill engine).
// Messages about skipped rent-free values go to `notes`.
struct ReadingCompletion {
    bool fresh = true;
    bool dayOneShift = true;
    bool writeSettleDate = true; // zjyxq_sd
    bool writePayDate = true;    // cldate when empty
};
void CompleteReadingBill(tv::data::ClientDataSet* cb, const QString& billMonth, const ReadingCompletion& how,
                         QStringList* notes);

struct ReadingSave {
    bool editing = false;       // an existing bill opened with 编辑
    bool preparedAgain = false; // its period was prepared again while editing
};
enum class ReadingSaveResult {
    Refused,     // a check refused it (message shown); the row stays as typed
    NotComputed, // the bill engine refused a reading (message shown); nothing saved
    Saved,
};
// 保存: checks, the bill engine, the dates and passes, then the row with its
// log entry as one unit. A refusal of the server raises with its text and
// leaves the row pending. One bill a house and month (kOneReadingAMonth),
// also for a bill whose month was edited, checked again inside the unit.
ReadingSaveResult SaveMeterReading(tv::data::ClientDataSet* cb, const ReadingSave& how);
extern const QString kOneReadingAMonth;

// The lock of 编辑 and 删除: "" when the operator may change the bill.
QString ReadingLockRefusal(tv::data::ClientDataSet* cb);
