#pragma once
// Synthetic data for benchmarks: one account with houses in buildings, a
// tenant and a current tenancy for most houses, and monthly bills, all paid
// but the last month's; a let house is paid until its last paid bill's date,
// as an office's account holds them.

#include <string>

namespace tvbench {

struct AccountShape {
    std::string phone = "13800000000";
    int houses = 10000;
    int months = 24;           // bills per rented house, ending with `lastMonth`
    int lastYear = 2016;
    int lastMonth = 3;
    double rentedShare = 0.9;
    // The last month's bill (unpaid) is made; without it every let house is
    // due for that month, as a batch settlement finds an office before its run.
    bool billLastMonth = true;
};

struct GeneratedCounts {
    int houses = 0, buildings = 0, clients = 0, tenancies = 0, bills = 0;
};

// The houses a benchmark's account has: `usual`, or fewer where the
// environment's TVBENCH_HOUSES asks for a small run (the test command runs
// every benchmark once so, that none goes stale unseen).
int housesFor(int usual);
bool smallRun();

// Creates the store in `dataDir` (tenvoro-appserver's files) with the account,
// its login (password "bench"), and the rows, through the store's own account
// routines and the account rule (every row refers to its own account's rows).
// A store that holds accounts already gets one more: its rows take ids after
// the ones there. A house's list order (bm_id) is its place in the account,
// so two accounts of one shape list their houses alike. Deterministic for one
// shape.
GeneratedCounts generateAccount(const std::string& dataDir, const AccountShape& shape = {});

} // namespace tvbench
