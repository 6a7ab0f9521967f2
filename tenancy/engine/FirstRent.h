#pragma once
// The first payment at check-in: rent and the house's eight monthly fees from
// the contract start to the first settlement day plus the rest of one period.
#include "tenancy/engine/RentIncreases.h"

#include <QDate>
#include <QString>
#include <array>

// The house's eight monthly fees (expand13, expand14, field1..field6).
struct HouseMonthlyFees {
    double expand13 = 0; // goes to the tenancy's rzds
    double expand14 = 0; // goes to rzqt
    std::array<double, 6> field{};
};

// A house fee as the house row stores it (text): empty or NULL counts as 0,
// any other text that is no number raises std::invalid_argument before
// anything is computed.
double HouseFeeValue(const QString& text);

struct FirstRentInput {
    QString jzlx;        // payment period of the tenancy row
    QDate startdate;     // contract start
    QString jfdate;      // settlement day as text ("0" = month end)
    QDate zjyxq_zx;      // first paid-until date, set by the caller
    double sbyj = 0;     // sum of the deposits
    double monthlyRent = 0; // the row's fwzj
    double yjfy = 0;     // the row's current rent part, kept for a period outside the table
    HouseMonthlyFees fees;
    RentSteps steps;     // the house's increase steps and myzj
};

// Columns written to the tenancy row.
struct FirstRentResult {
    double yjfy = 0;
    double rzds = 0;
    double rzqt = 0;
    std::array<double, 6> field{};
    int rzfzts = 0; // odd days A
    double ysje = 0;
    double hj = 0;
    std::optional<RentSplit> split; // dz_ columns, only when the period was split
};

// Raises SettleDayError for a settlement day that is no number.
FirstRentResult CalcFirstRent(const FirstRentInput& in);
