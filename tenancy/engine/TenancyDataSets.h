#pragma once
// The money computations on the client datasets the forms use: a bill row of
// cdsCb, the check-in row of cdsClient_into, and the engine's reads as the
// account's queries loaded into the data module's scratch datasets.
//
//   (the data module's OpenSql, cdsPublic and cdsTemp unless SetTenancyQueries says otherwise)
//   PreparePeriod(DM->cdsCb, "202405", houseId, clientName, period, "15");
//   if (!ComputeBill(DM->cdsCb, houseId, "202405")) ...   // message already shown
//   CalcFirstRent(jzlx, DM->cdsClient_into, fwzj);
#include "tenancy/engine/FirstRent.h"
#include "tenancy/engine/ctr_cb.h"

#include <functional>

class QWidget;

namespace tv::data {
class ClientDataSet;
}

// Loads the rows of one SQL text into a dataset (the data module's OpenSql).
using SqlRunner = std::function<void(const QString& sql, tv::data::ClientDataSet* into)>;

struct TenancyQueries {
    SqlRunner run;
    tv::data::ClientDataSet* cdsPublic = nullptr; // scratch: every read but one
    tv::data::ClientDataSet* cdsTemp = nullptr;   // the tenancy-with-house row, kept for the callers
};

// The queries the dataset entry points below use; also binds CtrCB() to them.
// Empty queries ({}) go back to the data module's.
void SetTenancyQueries(const TenancyQueries& queries);
// The ones set, or else (once the data module exists) the data module's.
const TenancyQueries& CurrentTenancyQueries();
// OpenSql into the data module's cdsPublic and cdsTemp.
TenancyQueries DataModuleTenancyQueries();

// --- SQL texts (house and client ids are checked to be whole numbers, names
// are quoted; the account clauses come from the session) ------------------
QString PaidBillsSql(const QString& houseId, const QString& clientName);
QString TenancyWithHouseSql(const QString& houseId);
QString TenancyWithClientSql(const QString& houseId);
QString ClientRowSql(int clientId);
QString TenancyTariffsSql(const QString& houseId);
QString FirstStepSql(const QString& houseId);
QString RentStepsSql(const QString& houseId);
QString FirstRentHouseSql(const QString& houseId);

// The account the house belongs to (RowAccount of its ztname; the session's
// when the id names no house): what is written about a house carries it, as
// the head office works on every account's houses.
QString HouseAccount(const QString& houseId);
// A form opened on a house works in the house's account (at the head
// office; a desk works in its own anyway).
void TakeHouseAccount(QWidget* form, const QString& houseId);

// --- reading rows --------------------------------------------------------
// Columns a dataset lacks read as 0 or empty.
TenancyHouse ReadTenancyHouse(tv::data::ClientDataSet& cds);
RentSteps ReadRentSteps(tv::data::ClientDataSet& cds);
HouseMonthlyFees ReadHouseFees(tv::data::ClientDataSet& cds);

// The engine's reads through TenancyQueries.
class DataSetCbData : public CbData {
public:
    explicit DataSetCbData(TenancyQueries queries) : q_(std::move(queries)) {}
    std::optional<PaidBillReadings> LatestPaidBill(const QString& houseId, const QString& clientName) override;
    std::optional<TenancyHouse> TenancyWithHouse(const QString& houseId) override;
    std::optional<TenancyHouse> TenancyWithClient(const QString& houseId) override;
    std::optional<TenancyHouse> TenancyTariffs(const QString& houseId) override;
    std::optional<TenantContact> Client(int clientId) override;
    RentSteps HouseSteps(const QString& houseId) override;
    bool FirstStepEnabled(const QString& houseId) override;

private:
    tv::data::ClientDataSet* load(const QString& sql, tv::data::ClientDataSet* into);
    TenancyQueries q_;
};

// --- a bill row of a dataset -----------------------------------------------
// Reads the engine's columns of the current row (columns the dataset lacks
// read as 0 or empty).
CbRow ReadCbRow(tv::data::ClientDataSet& cds);

// Which columns a write puts back.
enum CbColumns : unsigned {
    CbPeriodColumns = 1,    // upthismonth .. cb_thisdate
    CbBillColumns = 2,      // tenancy, rent, fees and contact columns
    CbUtilityColumns = 4,   // readings, usages, prices, fees and totals
    CbSplitColumns = 8,     // the seven dz_ columns, only where they changed
};
// Writes the chosen columns into the current row, which must be in edit or
// insert state. Unit prices are written only where they changed (an exempt
// tenancy leaves the stored price alone).
void WriteCbRow(const CbRow& row, tv::data::ClientDataSet& cds, unsigned columns);

// --- the engine on a bill row (CtrCB() with the current session options) ---
void PreparePeriod(tv::data::ClientDataSet* cdsCb, const QString& billMonth, const QString& houseId,
                   const QString& clientName, const QString& period, const QString& settleDay);
// False when a reading was refused; the message has been shown ("提示信息").
// `used`: the tariffs the utilities were priced with, for the save to keep
// beside the bill (BillTariff.h).
bool ComputeBill(tv::data::ClientDataSet* cdsCb, const QString& houseId, const QString& billMonth,
                 BillTariffs* used = nullptr);
bool ComputeUtilities(tv::data::ClientDataSet* cdsCb);
double BillRentIncreased(tv::data::ClientDataSet* cdsCb, const QString& houseId, const QString& billMonth,
                         const QString& period);
void FillTenantContact(tv::data::ClientDataSet* cdsCb, int clientId);

// --- increases and the first payment on a row ------------------------------
// Writes the dz_ columns of `row` when the period is split; the house row is
// left in cdsPublic.
double RentWithIncreases(const QString& houseId, tv::data::ClientDataSet* row, const QDate& end,
                         const QDate& start);
// Fills yjfy, rzds, rzqt, field1..6, rzfzts, ysje and hj (and a split) of the
// current tenancy row from its fw_id, startdate, jfdate, zjyxq_zx and sbyj.
void CalcFirstRent(const QString& period, tv::data::ClientDataSet* cdsClient_into, double monthlyRent);
