#pragma once
// The bill engine: fills one monthly bill (a cb row) for a rented house from
// its tenancy, the house's rent, fees and tariffs and the meter readings.
// It computes into a CbRow and never saves; the caller maps the row onto its
// dataset and decides to post it or drop it.
#include "tenancy/engine/RentIncreases.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// One utility's tariff on the house: water bl2/zd2/z2/lsjt/lsxydy1..3/lsdj1..4,
// electricity bl3/zd3/z3/dbjt/dbxydy1..3/dbdj1..4.
struct UtilityTariff {
    double multiplier = 1;           // meter multiplier
    double minimum = 0;              // minimum usage per bill
    double flatPrice = 0;            // unit price without tiers
    bool tiered = false;             // tiers on
    std::array<double, 3> bounds{};  // upper bounds of tiers 1..3, inclusive
    std::array<double, 4> prices{};  // unit prices of tiers 1..4
};

// The two tariffs a bill is priced with.
struct BillTariffs {
    UtilityTariff water;
    UtilityTariff power;
};

// The house's current tenancy joined with the house row: what the engine
// reads of the tenancy-with-house queries (each query fills its own columns).
struct TenancyHouse {
    // tenancy (client_into)
    QString jzlx;
    QDate enddate;
    QString hth;
    int kh_id = 0;     // 0: no client, the client-only query finds nothing
    int jfdate = 0;
    int jznum = 0;
    bool isls = false; // water not charged
    bool isdf = false; // electricity not charged
    double ls = 0;     // initial readings and their date
    double df = 0;
    QDate cs_cb_date;
    // house (baseinfo flag 4)
    double myzj = 0;
    double expand13 = 0;
    double expand14 = 0;
    std::array<double, 6> field{};
    QDate yxq;         // the house's paid-until date zjyxq
    int bm = 0;        // display order bm_id
    UtilityTariff water;
    UtilityTariff power;
};

// Readings of the tenant's latest paid bill of the house.
struct PaidBillReadings {
    double ls = 0;
    double df = 0;
    double lsyl = 0;
    double ydl = 0;
    QDate cbdatetime;
};

// The client row (baseinfo flag 2) the contact columns come from.
struct TenantContact {
    QString name;     // -> lxr
    QString expand4;  // -> lxdh
    QString expand2;  // -> sfzh
    QString expand19; // -> yhzh
};

// What the engine reads from the server. The forms' adapter answers these
// with the account's queries; tests answer them from memory.
class CbData {
public:
    virtual ~CbData() = default;
    // Latest bill with isover=1 and istrue=1 of the house whose lxr is the
    // client name, by thismonth descending.
    virtual std::optional<PaidBillReadings> LatestPaidBill(const QString& houseId, const QString& clientName) = 0;
    // The house's current tenancy (istrue=1) with the house's rent, fees,
    // paid-until date and display order (the tenancy-with-house query).
    virtual std::optional<TenancyHouse> TenancyWithHouse(const QString& houseId) = 0;
    // The same tenancy only when it has a client (kh_id not 0), with every
    // house column: the source of kh_id, jfdate, jznum, myzj and the fees.
    virtual std::optional<TenancyHouse> TenancyWithClient(const QString& houseId) = 0;
    // The tenancy's exemption flags and the house's tariffs.
    virtual std::optional<TenancyHouse> TenancyTariffs(const QString& houseId) = 0;
    virtual std::optional<TenantContact> Client(int clientId) = 0;
    // The increase steps, read by house id alone.
    virtual RentSteps HouseSteps(const QString& houseId) = 0;
    // is_dz1 of the house within the account.
    virtual bool FirstStepEnabled(const QString& houseId) = 0;
};

// Session values the engine follows.
struct CbOptions {
    QString sfZj = QStringLiteral("1"); // "0": a longer period's rent in every bill
    QString waterItemName;
    QString powerItemName;
};

// The bill columns the engine reads and writes (names as in cb).
struct CbRow {
    QString fw_id;
    QString jzlx;
    // previous period (PreparePeriod)
    QString upthismonth;
    double upls = 0, upydl = 0;
    double ls = 0, df = 0;           // current readings
    double up_ls1 = 0, up_db1 = 0;   // previous usages
    QDate up_cbdatetime;
    QDate cb_update;                 // period start
    QDate cb_thisdate;               // period end
    // tenancy and rent (ComputeBill)
    QDate enddate;
    int bm_id = 0;
    QString hth;
    double fwzj = 0;
    double fwzj_new = 0;
    int kh_id = 0;
    int jfdate = 0;
    QString jfdate1;
    int mans = 0;
    double dsf = 0, swf = 0, dsf1 = 0, swf1 = 0;
    std::array<double, 6> field{};
    QString lxr, lxdh, sfzh, yhzh;
    // utilities
    bool isls = false, isdb = false; // meter replaced: usage typed
    double lsyl = 0, ydl = 0;        // usages
    double sfprice = 0, dfprice = 0;
    double lsfy = 0, ydfy = 0;
    // totals
    double zj = 0, ysje = 0, ssje = 0;
    // read by BillRentIncreased
    QDate zjyxq;
    // written only when a period is split at an increase date
    RentSplit dz;
    // the house's tariffs the utilities were priced with (no bill column:
    // kept beside the bill when it is saved)
    BillTariffs tariffs;
};

// --- The rules, as plain functions ---------------------------------------

// Bill month "yyyymm" moved back one payment period (one month for a text
// outside the table), as "yyyymm".
QString PreviousPeriodMonth(const QString& billMonth, const QString& period);

// Period end: bill month + the settlement day padded to two digits, shifted by
// one period with the class library (not shifted outside the table).
QString PeriodEndText(const QString& billMonth, const QString& dayText, const QString& period);

// Rent of a bill without increases; sets `due` when the period's rent and fees
// fall due in this bill month.
double BillRentRule(const QString& period, double monthlyRent, const QString& billMonth,
                    const QDate& paidUntil, const QString& sfZj, bool& due);

// A monthly fee for the bill: times the period's months when due, else 0.
double FeeRule(const QString& period, double monthlyFee, bool due);

// Fee of a usage under a tiered tariff; `price` gets the unit price of the
// tier the usage ends in (a usage on a bound stays in the lower tier).
double TieredFee(double usage, const std::array<double, 3>& bounds, const std::array<double, 4>& prices,
                 double& price);

// One utility's columns of a bill.
struct UtilityReading {
    double previous = 0; // upls / upydl
    double current = 0;  // ls / df
    double usage = 0;    // lsyl / ydl
    double price = 0;    // sfprice / dfprice
    double fee = 0;      // lsfy / ydfy
    bool replaced = false;
};

enum class Utility { Water, Power };

// Usage and fee of one utility. False, with the message in `refusal`, when the
// current reading is below the previous one on a meter that was not replaced,
// or a replaced meter's typed usage is negative.
bool ComputeUtility(Utility which, bool exempt, const UtilityTariff& tariff, const QString& itemName,
                    UtilityReading& r, QString& refusal);

// zj before rounding: fwzj + lsfy + ydfy + field1..6 + dsf + swf, in that order.
double BillSum(const CbRow& row);

// --- The engine ----------------------------------------------------------

class Tclass_ctr_CB {
public:
    explicit Tclass_ctr_CB(CbData* data = nullptr, CbOptions options = {});

    void SetData(CbData* data) { data_ = data; }
    void SetOptions(const CbOptions& options) { options_ = options; }
    const CbOptions& Options() const { return options_; }

    // Previous-period month, previous readings, period start and end.
    // An empty settlement-day text writes nothing.
    void PreparePeriod(CbRow& row, const QString& billMonth, const QString& houseId,
                       const QString& clientName, const QString& period, const QString& settleDay);

    // Rent, fees, contact, utilities and total. False when a reading was
    // refused (LastRefusal() then holds the message for the operator).
    bool ComputeBill(CbRow& row, const QString& houseId, const QString& billMonth);

    double BillRent(const QString& houseId, const QString& billMonth, const QString& period);
    // The rent with scheduled increases, from row.cb_update to row.zjyxq.
    double BillRentIncreased(CbRow& row, const QString& houseId, const QString& billMonth,
                             const QString& period);
    double FeeForPeriod(const QString& period, double monthlyFee) const;
    void FillTenantContact(CbRow& row, int clientId);
    bool ComputeUtilities(CbRow& row);

    // Previous-period month of the last PreparePeriod.
    const QString& PreviousMonth() const { return prevMonth_; }
    // True when the last bill's month is one in which rent and fees fall due.
    bool Due() const { return due_; }
    // Message of the last refused reading ("提示信息" box text).
    const QString& LastRefusal() const { return refusal_; }

private:
    CbData& data() const;
    double billRent(const TenancyHouse& th, const QString& billMonth, const QString& period);
    bool computeUtilities(CbRow& row, const TenancyHouse& th);

    CbData* data_ = nullptr;
    CbOptions options_;
    QString prevMonth_;
    bool due_ = false;
    QString refusal_;
};

// The process-wide engine, created on first use.
Tclass_ctr_CB* CtrCB();
