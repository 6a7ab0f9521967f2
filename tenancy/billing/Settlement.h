#pragma once
// 结算租金及水电: the monthly settlement of one rented house from the house
// list. It makes the bill of the month the house is paid until (a new cb row
// in the data module's cdsCb), asks for the current readings, lets the bill
// engine compute it, completes its dates and saves it, then opens the
// payment form for the room.
//
//   MonthlySettlement road;
//   road.askReadings = [] { /* Tfrm_kd */ return ReadingsConfirmed; };
//   road.openPayment = [](const QString& room) { /* TfrmSf with Edit1 = room */ };
//   road.Run(SettlementHouse{...});
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The dates a settled bill is completed with.
struct SettlementDates {
    QDate cb_update;       // period start, one day after the prepared one
    QDate up_cbdatetime;   // previous reading date, one day on
    QDate cb_thisdate;     // period end
    QString jfdate1;       // the day of the reading date
    QString cbdatetime;    // reading date "yyyy-mm-" + jfdate1 (day unpadded)
    QString zjyxq;         // the house's new paid-until date
    QString zjyxq_sd;      // next monthly settlement date
};

// The completion rule. billMonth "yyyymm"; settleDay the tenancy's jfdate
// (0 = month end); period the bill's payment-period text; the three dates as
// PreparePeriod left them; houseUntil the house's paid-until date. The new
// paid-until date is the later of the period's due date and houseUntil
// (compared as dates); a period text outside the table keeps houseUntil.
SettlementDates CompleteSettlementDates(const QString& billMonth, int settleDay, const QString& period,
                                        const QDate& cb_update, const QDate& up_cbdatetime,
                                        const QDate& cb_thisdate, const QDate& houseUntil);

// The house list's current row, as the settlement reads it.
struct SettlementHouse {
    QString id;          // id
    QString code;        // code: the room
    QString dxze;        // internal code
    QString expand30;    // building label
    bool rented = false; // expand10
    QDate paidUntil;     // zjyxq
    QString period;      // jzlx as the list showed it; the settlement reads the tenancy's own
    QString ztname;      // the house's account: the bill is made, replaced and logged in it
};

// SQL texts of the road (room code and month quoted and checked), in the
// house's account (RowAccountClause: empty = the session's).
QString DeleteUnpaidBillSql(const QString& billMonth, const QString& roomCode, const QString& account = QString());
QString PaidBillOfMonthSql(const QString& billMonth, const QString& roomCode, const QString& account = QString());

// The question asked before an unpaid bill of the month is replaced, naming
// the operator who made it and the bill's amount due; empty only for a bill
// this window made (`madeHere`) under the operator's own code, or one that
// names no operator. The same code at another desk or at the head office is
// another desk's work.
QString ReplaceOthersBillQuestion(const QString& billOperator, double due, bool madeHere);

class MonthlySettlement {
public:
    enum class Outcome {
        NotRented,   // refused: the house is not let
        NoTenancy,   // refused: no current tenancy
        Cancelled,   // the readings dialog was closed without 确定, or 否 to replacing another operator's bill
        Refused,     // the engine refused a reading; nothing saved, payment form opened
        AlreadyPaid, // a paid bill of the month exists; payment form opened
        Saved,       // the bill was saved; payment form opened
    };

    // Shows the readings dialog over the new bill row; true on 确定.
    std::function<bool()> askReadings;
    // Opens the payment form for the room (shown modally).
    std::function<void(const QString& roomCode)> openPayment;
    // Shows or hides the waiting panel.
    std::function<void(bool)> showWait;
    // The bills the window's settlements saved (kept by the window; none:
    // every bill of the month is another desk's). Run adds the bill it saves.
    QSet<qint64>* madeHere = nullptr;

    // The whole command for one house. Server errors raise (after the
    // waiting panel was hidden); the unpaid bill of the month is replaced
    // only when the new one is saved. The save is refused with
    // tv::core::StaleDataRefusal() when meanwhile a bill of the month was paid
    // or the tenancy's period changed; with "该房屋本月已在其他操作员处结算，请刷新后再试！"
    // when another desk made an unpaid bill of the month since the house was
    // read. An unpaid bill of the month read with the house is replaced; one
    // this window did not make only after 是 to ReplaceOthersBillQuestion,
    // asked with the waiting panel hidden.
    Outcome Run(const SettlementHouse& house);

    // Checks the house's current tenancy and prepares the period of the new
    // bill in cdsCb; false, with the message shown, when there is none.
    bool PrepareTenancyBill(const QString& houseId, const QString& billMonth, const QString& period);

    // Id of the bill saved by the last Run (0 when none).
    qint64 SavedBillId() const { return savedId_; }

private:
    Outcome run(const SettlementHouse& house);
    void complete(const QString& billMonth);
    void save(const QString& billMonth, const QString& roomCode);
    void openPaymentFor(const QString& roomCode);

    qint64 savedId_ = 0;
    QString account_;   // the house's account while a Run lasts
    QStringList seenUnpaid_;   // ids of the month's unpaid bills when the house was read
    QStringList keepTariff_;   // the statements keeping the tariff the bill was priced with
};
