#include "tenancy/shared/ReadingCorrection.h"

#include "tenancy/engine/BillAmounts.h"
#include "tenancy/engine/BillTariff.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/ctr_cb.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"

#include <cmath>

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

// The house's meter multipliers and minimums, and whether the bill's tenancy
// is charged for the utility.
struct BillTariff {
    TenancyHouse house;
    bool waterExempt = false;
    bool powerExempt = false;
};

BillTariff tariffOf(ClientDataSet& cb)
{
    BillTariff t;
    const QString houseId = text(cb, "fw_id").trimmed();
    if (!IsSqlInteger(houseId))
        return t;
    ClientDataSet* p = DM->cdsPublic1;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and id=") + SqlInteger(houseId)
                + ZtAndClause,
            p);
    p->First();
    if (!p->IsEmpty())
        t.house = ReadTenancyHouse(*p);
    // The bill's tenancy: by its contract; a bill without one by its client,
    // the latest tenancy of that client in the house; failing that the
    // house's current tenancy.
    const QString hth = text(cb, "hth").trimmed();
    const QString clientId = text(cb, "kh_id").trimmed();
    QString which;
    if (!hth.isEmpty())
        which = QStringLiteral(" and hth=") + SqlText(hth);
    else if (IsSqlInteger(clientId) && clientId.toLongLong() != 0)
        which = QStringLiteral(" and kh_id=") + SqlInteger(clientId);
    else
        which = QStringLiteral(" and istrue=1");
    OpenSql(QStringLiteral("select isls,isdf from fw_data_xzl_my..client_into where fw_id=") + SqlInteger(houseId)
                + which + ZtAndClause + QStringLiteral(" order by id desc"),
            p);
    p->First();
    if (!p->IsEmpty()) {
        t.waterExempt = p->FieldByName(QStringLiteral("isls")).AsBoolean();
        t.powerExempt = p->FieldByName(QStringLiteral("isdf")).AsBoolean();
    }
    return t;
}

// One utility of the bill as stored; false for a bill not stored yet.
bool storedUtility(ClientDataSet& cb, bool water, UtilityReading& stored)
{
    const QString id = text(cb, "id").trimmed();
    if (!IsSqlInteger(id))
        return false;
    ClientDataSet* p = DM->cdsPublic1;
    OpenSql(QStringLiteral("select ") + QLatin1String(water ? "upls,ls,lsyl,sfprice,lsfy,isls" : "upydl,df,ydl,dfprice,ydfy,isdb")
                + QStringLiteral(" from fw_data_xzl_my..cb where id=") + SqlInteger(id) + RowAccountClause(text(cb, "ztname")),
            p);
    p->First();
    if (p->IsEmpty())
        return false;
    stored.previous = p->Fields(0).AsFloat();
    stored.current = p->Fields(1).AsFloat();
    stored.usage = p->Fields(2).AsFloat();
    stored.price = p->Fields(3).AsFloat();
    stored.fee = p->Fields(4).AsFloat();
    stored.replaced = p->Fields(5).AsBoolean();
    return true;
}

bool differs(double a, double b) { return std::abs(a - b) >= 0.005; }

QString tariffChangedRefusal(const QString& itemName)
{
    return QStringLiteral("【") + itemName
           + QStringLiteral("费用】收费标准在该账单结算后已变更，按现在的标准算不出该账单原来的费用，不能重新计价，请核对！");
}

QString feeChangedByHandRefusal(const QString& itemName)
{
    return QStringLiteral("【") + itemName
           + QStringLiteral("费用】该账单的费用已手工修改过，与用量和单价不符，不能按刻度重新计价，请直接修改该账单的费用！");
}

// The stored reading priced again by `tariff` into `again`: whether the
// tariff priced it and gave the stored usage. `typedUsage` as below.
bool computedAgain(const UtilityTariff& tariff, bool water, bool typedUsage, const UtilityReading& stored,
                   UtilityReading& again)
{
    again = stored;
    again.replaced = stored.replaced || typedUsage;
    QString unused;
    return ComputeUtility(water ? Utility::Water : Utility::Power, false, tariff,
                          water ? WaterItemName : PowerItemName, again, unused)
           && !differs(again.usage, stored.usage);
}

// Why the tariff about to be used cannot price a correction of the stored
// bill, or "" when it can. The bill keeps no copy of the tariff it was made
// with, only what that tariff gave: so the tariff used must give the bill's
// own usage from its own readings (multiplier and minimum) and its own fee
// for that usage (price or tiers). A usage it does not give means a changed
// multiplier or minimum. A fee it does not give, where the tariff still
// gives the bill's unit price (the tier reached, or a flat house's price as
// on the bill), was typed over by hand in the bill's fee correction; where
// the price differs too, the tariff changed. `typedUsage`: the usage is
// taken as typed (a replaced meter, or the operator typed it now), so the
// readings and the multiplier do not count.
QString correctionRefusal(const UtilityTariff& tariff, double houseFlatPrice, bool water, bool typedUsage,
                          UtilityReading stored)
{
    const QString item = water ? WaterItemName : PowerItemName;
    UtilityReading again;
    if (!computedAgain(tariff, water, typedUsage, stored, again))
        return tariffChangedRefusal(item);
    if (!differs(again.fee, stored.fee))
        return {};
    const bool samePrice = tariff.tiered ? !differs(again.price, stored.price) : !differs(houseFlatPrice, stored.price);
    return samePrice ? feeChangedByHandRefusal(item) : tariffChangedRefusal(item);
}

QString usageChangedByHandRefusal(const QString& itemName)
{
    return QStringLiteral("【") + itemName
           + QStringLiteral("用量】该账单的用量已手工修改过，与刻度不符，不能按刻度重新计价，请直接修改该账单的用量和费用！");
}

// The same for a bill whose tariff was kept: the tariff is the bill's own,
// so a usage its readings do not give, or a fee its usage does not give, was
// typed over by hand.
QString keptTariffRefusal(const UtilityTariff& tariff, bool water, bool typedUsage, UtilityReading stored)
{
    const QString item = water ? WaterItemName : PowerItemName;
    UtilityReading again;
    if (!computedAgain(tariff, water, typedUsage, stored, again))
        return usageChangedByHandRefusal(item);
    return differs(again.fee, stored.fee) ? feeChangedByHandRefusal(item) : QString();
}

} // namespace

bool RepriceCorrectedBill(ClientDataSet* cds, CorrectedBillValue what, QString& refusal)
{
    ClientDataSet& c = *cds;
    if (c.State() == tv::data::DataSetState::Browse)
        c.Edit();
    const bool water = what == CorrectedBillValue::WaterReading || what == CorrectedBillValue::WaterUsage;
    const bool typedUsage = what == CorrectedBillValue::WaterUsage || what == CorrectedBillValue::PowerUsage;
    const char* prev = water ? "upls" : "upydl";
    const char* cur = water ? "ls" : "df";
    const char* usage = water ? "lsyl" : "ydl";
    const char* price = water ? "sfprice" : "dfprice";
    const char* fee = water ? "lsfy" : "ydfy";

    const BillTariff t = tariffOf(c);
    UtilityReading r;
    r.previous = num(c, prev);
    r.current = num(c, cur);
    r.usage = num(c, usage);
    r.price = num(c, price);
    // A typed usage stands as typed; so does the usage of a bill made on a
    // replaced meter.
    const bool billReplaced = c.FieldByName(QLatin1String(water ? "isls" : "isdb")).AsBoolean();
    r.replaced = typedUsage || billReplaced;
    // A flat tariff keeps the price the bill was made with: a later tariff
    // change must not reprice a past month. A tiered one runs the house's
    // tiers, as the bill carries only the price of the tier it reached (that
    // price over the whole usage would charge every unit at the top tier).
    // Multiplier and minimum are the house's, as the bill carries none; the
    // bill's own figures must show they are still the ones it was made with.
    // The tariff the bill was made with where it was kept with the bill;
    // for a bill made before that, the house's (see correctionRefusal).
    const std::optional<BillTariffs> kept = KeptBillTariff(c);
    UtilityTariff tariff = kept ? (water ? kept->water : kept->power) : (water ? t.house.water : t.house.power);
    if (!kept && !tariff.tiered)
        tariff.flatPrice = r.price;
    // A past month is never repriced at a later tariff: the tariff used must
    // give the bill as it was stored.
    UtilityReading stored;
    const bool exempt = water ? t.waterExempt : t.powerExempt;
    if (!exempt && storedUtility(c, water, stored)) {
        const double houseFlatPrice = (water ? t.house.water : t.house.power).flatPrice;
        refusal = kept ? keptTariffRefusal(tariff, water, typedUsage, stored)
                       : correctionRefusal(tariff, houseFlatPrice, water, typedUsage, stored);
        if (!refusal.isEmpty())
            return false;
    }
    if (!ComputeUtility(water ? Utility::Water : Utility::Power, water ? t.waterExempt : t.powerExempt, tariff,
                        water ? WaterItemName : PowerItemName, r, refusal))
        return false;
    if (r.fee < 0) {
        refusal = QStringLiteral("【") + (water ? WaterItemName : PowerItemName)
                  + QStringLiteral("费用】不能小于0，请核对！");
        return false;
    }
    put(c, usage, r.usage);
    put(c, price, r.price);
    put(c, fee, r.fee);
    // 水电合计 follows the fees, as the bill's own save writes it.
    put(c, "otherfy", num(c, "lsfy") + num(c, "ydfy"));
    const double total = BillTotal(ReadBillAmounts(c));
    put(c, "zj", total);
    put(c, "ysje", total);
    // A paid bill keeps what was received and the capitals printed for it.
    if (!c.FieldByName(QStringLiteral("isover")).AsBoolean()) {
        put(c, "ssje", total);
        c.FieldByName(QStringLiteral("dxze"))
            .setAsString(GetAllClass()->FormBasePart->MoneyToChinese(QString::number(total, 'f', 2)));
    }
    return true;
}

bool CanCorrectBillReadings(ClientDataSet* cb)
{
    if (!cb->Active() || cb->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有可编辑的数据!"));
        return false;
    }
    const QString lock = text(*cb, "cb_jsr").trimmed();
    if (!lock.isEmpty() && lock != OperatorCode) {
        tv::core::Info(QStringLiteral("该数据已经加锁，加锁人才可以修改刻度!"));
        return false;
    }
    return CanEditAudited(cb);
}

bool CanCorrectCheckOutReadings(ClientDataSet* tf)
{
    if (!tf->Active() || tf->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有可编辑的数据!"));
        return false;
    }
    return CanEditAudited(tf);
}

void SaveCorrectedReadings(ClientDataSet* cds)
{
    if (cds->State() == tv::data::DataSetState::Browse)
        return;
    // Refused: the row stays as typed, its change waits in no log.
    SendEditedRowAlone(*cds);
}
