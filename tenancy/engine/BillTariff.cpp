/*
 * Stores, and reads back, the water and electricity tariffs a bill was priced with, in cb_tariff
 * keyed by the bill's id. KeepBillTariffSql returns two statements to run in order: a delete of
 * any row for that id, then an insert of the bill id, account, house, month and each utility's
 * eleven tariff columns. KeptBillTariff selects the row for the bill id, house and account and
 * reads it with ReadTenancyHouse. That is why the column names in TariffColumns must match the
 * house row's.
 */
#include "tenancy/engine/BillTariff.h"

#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"

using tv::data::ClientDataSet;
using namespace tv::tenancy::row;

namespace {

// One utility's columns, named as the house row names them.
struct TariffColumns {
    // The column name prefixes for the multiplier, minimum, flat price, tiered flag, tier bounds
    // and tier prices.
    const char *mult, *min, *flat, *tiered, *bound, *price;
};
constexpr TariffColumns kWater{"bl2", "zd2", "z2", "lsjt", "lsxydy", "lsdj"};
constexpr TariffColumns kPower{"bl3", "zd3", "z3", "dbjt", "dbxydy", "dbdj"};

// Writes the value with six decimal places before SqlDecimal formats it for SQL.
QString amount(double v) { return SqlDecimal(QString::number(v, 'f', 6)); }

// Appends names and values in step: four single columns, three bounds and four prices, eleven in
// all. For water, for example, the bounds are lsxydy1 to lsxydy3 and the prices are lsdj1 to
// lsdj4.
void addTariff(const TariffColumns& c, const UtilityTariff& t, QStringList& names, QStringList& values)
{
    names << QLatin1String(c.mult) << QLatin1String(c.min) << QLatin1String(c.flat) << QLatin1String(c.tiered);
    values << amount(t.multiplier) << amount(t.minimum) << amount(t.flatPrice)
           << QLatin1String(t.tiered ? "1" : "0");
    for (int i = 0; i < 3; ++i) {
        names << QLatin1String(c.bound) + QString::number(i + 1);
        values << amount(t.bounds[size_t(i)]);
    }
    for (int i = 0; i < 4; ++i) {
        names << QLatin1String(c.price) + QString::number(i + 1);
        values << amount(t.prices[size_t(i)]);
    }
}

} // namespace

QStringList KeepBillTariffSql(ClientDataSet& cb, const BillTariffs& used)
{
    const QString id = SqlInteger(trimmed(cb, "id"));
    const QString house = trimmed(cb, "fw_id");
    QStringList names{QStringLiteral("cb_id"), QStringLiteral("ztname"), QStringLiteral("fw_id"),
                      QStringLiteral("thismonth")};
    // A blank house id is stored as 0.
    QStringList values{id, SqlText(RowAccount(text(cb, "ztname"))), SqlInteger(house.isEmpty() ? QStringLiteral("0") : house),
                       SqlText(trimmed(cb, "thismonth"))};
    addTariff(kWater, used.water, names, values);
    addTariff(kPower, used.power, names, values);
    // Whatever a bill of this id left (its id is the bill's own from now on).
    return {QStringLiteral("delete from fw_data_xzl_my..cb_tariff where cb_id=") + id,
            QStringLiteral("insert into fw_data_xzl_my..cb_tariff(") + names.join(QLatin1Char(','))
                + QStringLiteral(") values(") + values.join(QLatin1Char(',')) + QLatin1Char(')')};
}

std::optional<BillTariffs> KeptBillTariff(ClientDataSet& cb)
{
    const QString id = trimmed(cb, "id");
    const QString house = trimmed(cb, "fw_id");
    // A bill or house id that is not an integer returns nothing, without querying.
    if (!IsSqlInteger(id) || !IsSqlInteger(house))
        return std::nullopt;
    // The row is read into a local data set, so no shared data set is touched.
    ClientDataSet kept;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..cb_tariff where cb_id=") + SqlInteger(id)
                + QStringLiteral(" and fw_id=") + SqlInteger(house) + RowAccountClause(text(cb, "ztname")),
            &kept);
    kept.First();
    if (kept.IsEmpty())
        return std::nullopt;
    // The kept row uses the house row's column names, so it reads as a house, and only its two
    // tariffs are returned.
    const TenancyHouse t = ReadTenancyHouse(kept);
    return BillTariffs{t.water, t.power};
}
