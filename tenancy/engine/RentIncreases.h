#pragma once
// Rent of a period under the house's scheduled increases (up to six steps).
#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The house's increase steps: is_dz1..6, dzrq1..6, dzzj1..6, and myzj.
struct RentStep {
    bool enabled = false; // is_dzK
    QDate date;           // dzrqK; empty counts as the zero date 1899-12-30
    double rent = 0;      // dzzjK
};

struct RentSteps {
    std::array<RentStep, 6> steps; // step k at index k-1
    double myzj = 0;               // monthly rent before any increase
};

// The seven dz_ columns of a bill or tenancy row that records a split.
struct RentSplit {
    int dz_month1 = 0;
    int dz_day1 = 0;
    double dz_oldzj = 0;
    int dz_month2 = 0;
    int dz_day2 = 0;
    QDate dz_sjd;
    double dz_newzj = 0;
    bool operator==(const RentSplit&) const = default;
};

struct IncreasedRent {
    double rent = 0;
    // Set only when the period was split at an increase date; the caller then
    // writes the dz_ columns, otherwise its row keeps what it held.
    std::optional<RentSplit> split;
};

// The period from start S to end E priced against step k (1..6): days before
// the step's date at the old rent, from it on at the new one (months of 30
// days for odd days); without a split, the step's rent times the period's
// months (0 for a period text outside the table).
IncreasedRent SplitRentAtIncrease(int k, const RentSteps& house, const QString& period,
                                  const QDate& increaseDate, const QDate& end, const QDate& start,
                                  double plainRent);

// Rent of the period ending E under the step in force at E. Gives the plain
// monthly rent myzj (not times the months) when E is before the first step,
// and 0 when no step is enabled.
IncreasedRent RentWithIncreases(const RentSteps& house, const QString& period, const QDate& end,
                                const QDate& start);
