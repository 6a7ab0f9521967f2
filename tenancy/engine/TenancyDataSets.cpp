/*
 * Binds the bill engine and the tenancy calculations to the data module's datasets. A single
 * process-wide TenancyQueries (a run function plus the scratch datasets cdsPublic and cdsTemp) is
 * installed lazily from DM and cleared when DM is destroyed. DataSetCbData answers the engine's
 * reads by running SQL into a scratch dataset and mapping its first row into plain structs. Each
 * bill operation copies the cb row into a CbRow, lets the engine work on it, and writes back only
 * the column groups that operation owns. RentWithIncreases and CalcFirstRent load the house's
 * steps and fees, call the pure calculations, and put the results into the given row.
 */
#include "tenancy/engine/TenancyDataSets.h"

#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/DataModule_Sql.h"
#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDates.h"

#include <memory>

using tv::data::ClientDataSet;
using namespace tv::tenancy::row;

namespace {

TenancyQueries& queries()
{
    // A function-local static: one shared set for the whole process, built on first use and
    // replaced wholesale by SetTenancyQueries.
    static TenancyQueries q;
    return q;
}

// Written only when the value differs from the stored one.
void putChanged(ClientDataSet& c, const char* name, double v)
{
    // A field that already holds v is left untouched; a null field is always written.
    auto& f = c.FieldByName(QLatin1String(name));
    if (f.IsNull() || f.AsFloat() != v)
        f.setAsFloat(v);
}

// The bound and price prefixes are numbered from 1, so "lsxydy" reads lsxydy1..lsxydy3 and "lsdj"
// reads lsdj1..lsdj4; a missing column reads 0.
void readTariff(ClientDataSet& c, UtilityTariff& t, const char* mult, const char* min, const char* flat,
                const char* tiers, const char* bound, const char* price)
{
    t.multiplier = real(c, mult);
    t.minimum = real(c, min);
    t.flatPrice = real(c, flat);
    t.tiered = flag(c, tiers);
    for (int i = 0; i < 3; ++i)
        t.bounds[i] = real(c, QStringLiteral("%1%2").arg(QLatin1String(bound)).arg(i + 1).toLatin1().constData());
    for (int i = 0; i < 4; ++i)
        t.prices[i] = real(c, QStringLiteral("%1%2").arg(QLatin1String(price)).arg(i + 1).toLatin1().constData());
}

QString fieldName(int i) { return QStringLiteral("field%1").arg(i + 1); }

void writeSplit(ClientDataSet& c, const RentSplit& s)
{
    put(c, "dz_month1", s.dz_month1);
    put(c, "dz_day1", s.dz_day1);
    put(c, "dz_oldzj", s.dz_oldzj);
    put(c, "dz_month2", s.dz_month2);
    put(c, "dz_day2", s.dz_day2);
    put(c, "dz_sjd", s.dz_sjd);
    put(c, "dz_newzj", s.dz_newzj);
}

RentSplit readSplit(ClientDataSet& c)
{
    // The values follow RentSplit's member order, because the braces initialise the members
    // positionally.
    return {whole(c, "dz_month1"), whole(c, "dz_day1"), real(c, "dz_oldzj"), whole(c, "dz_month2"),
            whole(c, "dz_day2"),   date(c, "dz_sjd"),   real(c, "dz_newzj")};
}

// Binds the engine to the current queries and the session's options.
Tclass_ctr_CB* engine()
{
    // Called for its side effect: on first use it installs the data module's queries and the
    // engine's data source, and it throws logic_error when there is no data module.
    CurrentTenancyQueries();
    // The options are pushed again on every call, so the engine always sees the session's current
    // values.
    CtrCB()->SetOptions({SfZj, WaterItemName, PowerItemName});
    return CtrCB();
}

} // namespace

void SetTenancyQueries(const TenancyQueries& q)
{
    queries() = q;
    // Owns the DataSetCbData that the engine holds only by raw pointer; assigning a new one
    // destroys the previous one.
    static std::unique_ptr<DataSetCbData> source;
    // Queries without a run function clear the engine's data source to null.
    source = q.run ? std::make_unique<DataSetCbData>(q) : nullptr;
    CtrCB()->SetData(source.get());
}

const TenancyQueries& CurrentTenancyQueries()
{
    // The lazy set-up runs only while nothing is installed and a data module exists.
    if (!queries().run && DM) {
        SetTenancyQueries(DataModuleTenancyQueries());
        // Its datasets go with it; a data module made later is taken up anew.
        QObject::connect(DM, &QObject::destroyed, [] { SetTenancyQueries({}); });
    }
    // Still nothing installed here means there was no data module to take the queries from.
    if (!queries().run)
        throw std::logic_error("tenancy queries used before the data module exists");
    return queries();
}

TenancyQueries DataModuleTenancyQueries()
{
    // Without a data module, the run function is still set but both datasets are null.
    return {[](const QString& sql, ClientDataSet* into) { OpenSql(sql, into); }, DM ? DM->cdsPublic : nullptr,
            DM ? DM->cdsTemp : nullptr};
}

// --- SQL texts -------------------------------------------------------------

QString PaidBillsSql(const QString& houseId, const QString& clientName)
{
    // Paid bills come newest month first, so LatestPaidBill's first row is the latest one.
    return QStringLiteral("select * from cb where isover=1 and istrue=1 and fw_id=") + SqlInteger(houseId)
        + QStringLiteral(" and lxr=") + SqlText(clientName) + ZtAndClause + QStringLiteral(" order by thismonth desc");
}

QString TenancyWithHouseSql(const QString& houseId)
{
    return BuildSql(7, houseId);
}

QString TenancyWithClientSql(const QString& houseId)
{
    return BuildSql(42, houseId);
}

QString ClientRowSql(int clientId)
{
    return BuildSql(43, QString::number(clientId));
}

QString TenancyTariffsSql(const QString& houseId)
{
    // b.zjyxq is exposed as yxq, which ReadTenancyHouse reads into t.yxq.
    return QStringLiteral("select a.*,b.*,b.zjyxq as yxq from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b "
                          "where a.fw_id=b.id and a.istrue=1 and b.flag=4 and a.fw_id = ")
        + SqlInteger(houseId) + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname");
}

QString FirstStepSql(const QString& houseId)
{
    return QStringLiteral("select is_dz1 from baseinfo where flag=4 and id=") + SqlInteger(houseId) + ZtAndClause;
}

QString RentStepsSql(const QString& houseId)
{
    // Selects the columns that ReadRentSteps reads.
    return QStringLiteral("select id,code,is_dz1,is_dz2,is_dz3,is_dz4,is_dz5,is_dz6,dzrq1,dzrq2,dzrq3,dzrq4,dzrq5,dzrq6,"
                          "dzzj1,dzzj2,dzzj3,dzzj4,dzzj5,dzzj6,myzj from baseinfo where flag=4 and id=")
        + SqlInteger(houseId);
}

QString FirstRentHouseSql(const QString& houseId)
{
    return QStringLiteral("select  * from baseinfo where flag=4 and id=") + SqlInteger(houseId) + ZtAndClause;
}

QString HouseAccount(const QString& houseId)
{
    return RowAccount(AccountOfRow(QStringLiteral("baseinfo"), houseId));
}

void TakeHouseAccount(QWidget* form, const QString& houseId)
{
    if (tv::core::AtHeadOffice())
        tv::core::TakeRowAccount(form, HouseAccount(houseId));
}

// --- reading rows -------------------------------------------------------------

TenancyHouse ReadTenancyHouse(ClientDataSet& c)
{
    // jfdate is read as a whole number here, while CalcFirstRent reads it as text.
    TenancyHouse t;
    t.jzlx = text(c, "jzlx");
    t.enddate = date(c, "enddate");
    t.hth = text(c, "hth");
    t.kh_id = whole(c, "kh_id");
    t.jfdate = whole(c, "jfdate");
    t.jznum = whole(c, "jznum");
    t.isls = flag(c, "isls");
    t.isdf = flag(c, "isdf");
    t.ls = real(c, "ls");
    t.df = real(c, "df");
    t.cs_cb_date = date(c, "cs_cb_date");
    t.myzj = real(c, "myzj");
    t.expand13 = real(c, "expand13");
    t.expand14 = real(c, "expand14");
    for (int i = 0; i < 6; ++i)
        t.field[i] = real(c, fieldName(i).toLatin1().constData());
    t.yxq = date(c, "yxq");
    t.bm = whole(c, "bm");
    // Water uses the columns ending in 2 and the lsjt/lsxydy/lsdj prefixes; power uses those
    // ending in 3 and dbjt/dbxydy/dbdj.
    readTariff(c, t.water, "bl2", "zd2", "z2", "lsjt", "lsxydy", "lsdj");
    readTariff(c, t.power, "bl3", "zd3", "z3", "dbjt", "dbxydy", "dbdj");
    return t;
}

RentSteps ReadRentSteps(ClientDataSet& c)
{
    RentSteps s;
    for (int k = 1; k <= 6; ++k) {
        RentStep& step = s.steps[k - 1];
        step.enabled = flag(c, QStringLiteral("is_dz%1").arg(k).toLatin1().constData());
        step.date = date(c, QStringLiteral("dzrq%1").arg(k).toLatin1().constData());
        step.rent = real(c, QStringLiteral("dzzj%1").arg(k).toLatin1().constData());
    }
    s.myzj = real(c, "myzj");
    return s;
}

HouseMonthlyFees ReadHouseFees(ClientDataSet& c)
{
    HouseMonthlyFees f;
    // Parsed through HouseFeeValue, so a fee text that is no number raises std::invalid_argument.
    f.expand13 = HouseFeeValue(text(c, "expand13"));
    f.expand14 = HouseFeeValue(text(c, "expand14"));
    for (int i = 0; i < 6; ++i)
        f.field[i] = HouseFeeValue(text(c, fieldName(i).toLatin1().constData()));
    return f;
}

// --- the engine's reads -----------------------------------------------------------

ClientDataSet* DataSetCbData::load(const QString& sql, ClientDataSet* into)
{
    q_.run(sql, into);
    // Returns the same dataset positioned on its first row; a later load into the same dataset
    // replaces what an earlier call read.
    into->First();
    return into;
}

std::optional<PaidBillReadings> DataSetCbData::LatestPaidBill(const QString& houseId, const QString& clientName)
{
    ClientDataSet& c = *load(PaidBillsSql(houseId, clientName), q_.cdsPublic);
    if (c.IsEmpty())
        return std::nullopt;
    return PaidBillReadings{real(c, "ls"), real(c, "df"), real(c, "lsyl"), real(c, "ydl"), date(c, "cbdatetime")};
}

std::optional<TenancyHouse> DataSetCbData::TenancyWithHouse(const QString& houseId)
{
    // Kept in cdsTemp: the callers read the house's rent there afterwards.
    ClientDataSet& c = *load(TenancyWithHouseSql(houseId), q_.cdsTemp);
    if (c.IsEmpty())
        return std::nullopt;
    return ReadTenancyHouse(c);
}

std::optional<TenancyHouse> DataSetCbData::TenancyWithClient(const QString& houseId)
{
    ClientDataSet& c = *load(TenancyWithClientSql(houseId), q_.cdsPublic);
    if (c.IsEmpty())
        return std::nullopt;
    return ReadTenancyHouse(c);
}

std::optional<TenancyHouse> DataSetCbData::TenancyTariffs(const QString& houseId)
{
    ClientDataSet& c = *load(TenancyTariffsSql(houseId), q_.cdsPublic);
    if (c.IsEmpty())
        return std::nullopt;
    return ReadTenancyHouse(c);
}

std::optional<TenantContact> DataSetCbData::Client(int clientId)
{
    ClientDataSet& c = *load(ClientRowSql(clientId), q_.cdsPublic);
    if (c.IsEmpty())
        return std::nullopt;
    return TenantContact{text(c, "name"), text(c, "expand4"), text(c, "expand2"), text(c, "expand19")};
}

RentSteps DataSetCbData::HouseSteps(const QString& houseId)
{
    ClientDataSet& c = *load(RentStepsSql(houseId), q_.cdsPublic);
    // A missing house gives all steps disabled and myzj 0, which RentWithIncreases prices at 0.
    return c.IsEmpty() ? RentSteps{} : ReadRentSteps(c);
}

bool DataSetCbData::FirstStepEnabled(const QString& houseId)
{
    ClientDataSet& c = *load(FirstStepSql(houseId), q_.cdsPublic);
    // False both when the house row is missing and when its first step is off.
    return !c.IsEmpty() && flag(c, "is_dz1");
}

// --- bill rows ---------------------------------------------------------------------

CbRow ReadCbRow(ClientDataSet& c)
{
    CbRow r;
    r.fw_id = text(c, "fw_id");
    r.jzlx = text(c, "jzlx");
    r.upthismonth = text(c, "upthismonth");
    r.upls = real(c, "upls");
    r.upydl = real(c, "upydl");
    r.ls = real(c, "ls");
    r.df = real(c, "df");
    r.up_ls1 = real(c, "up_ls1");
    r.up_db1 = real(c, "up_db1");
    r.up_cbdatetime = date(c, "up_cbdatetime");
    r.cb_update = date(c, "cb_update");
    r.cb_thisdate = date(c, "cb_thisdate");
    r.enddate = date(c, "enddate");
    r.bm_id = whole(c, "bm_id");
    r.hth = text(c, "hth");
    r.fwzj = real(c, "fwzj");
    r.fwzj_new = real(c, "fwzj_new");
    r.kh_id = whole(c, "kh_id");
    r.jfdate = whole(c, "jfdate");
    r.jfdate1 = text(c, "jfdate1");
    r.mans = whole(c, "mans");
    r.dsf = real(c, "dsf");
    r.swf = real(c, "swf");
    r.dsf1 = real(c, "dsf1");
    r.swf1 = real(c, "swf1");
    for (int i = 0; i < 6; ++i)
        r.field[i] = real(c, fieldName(i).toLatin1().constData());
    r.lxr = text(c, "lxr");
    r.lxdh = text(c, "lxdh");
    r.sfzh = text(c, "sfzh");
    r.yhzh = text(c, "yhzh");
    r.isls = flag(c, "isls");
    r.isdb = flag(c, "isdb");
    r.lsyl = real(c, "lsyl");
    r.ydl = real(c, "ydl");
    r.sfprice = real(c, "sfprice");
    r.dfprice = real(c, "dfprice");
    r.lsfy = real(c, "lsfy");
    r.ydfy = real(c, "ydfy");
    r.zj = real(c, "zj");
    r.ysje = real(c, "ysje");
    r.ssje = real(c, "ssje");
    r.zjyxq = date(c, "zjyxq");
    r.dz = readSplit(c);
    return r;
}

// Column groups are selected by the bit mask. upls, ls, upydl and df belong to both the period
// group and the utility group, so either one writes them.
void WriteCbRow(const CbRow& r, ClientDataSet& c, unsigned columns)
{
    if (columns & CbPeriodColumns) {
        put(c, "upthismonth", r.upthismonth);
        put(c, "upls", r.upls);
        put(c, "upydl", r.upydl);
        put(c, "ls", r.ls);
        put(c, "df", r.df);
        put(c, "up_ls1", r.up_ls1);
        put(c, "up_db1", r.up_db1);
        put(c, "up_cbdatetime", r.up_cbdatetime);
        put(c, "cb_update", r.cb_update);
        put(c, "cb_thisdate", r.cb_thisdate);
    }
    if (columns & CbBillColumns) {
        put(c, "enddate", r.enddate);
        put(c, "bm_id", r.bm_id);
        put(c, "hth", r.hth);
        put(c, "fwzj", r.fwzj);
        put(c, "fwzj_new", r.fwzj_new);
        put(c, "kh_id", r.kh_id);
        put(c, "jfdate", r.jfdate);
        put(c, "jfdate1", r.jfdate1);
        put(c, "mans", r.mans);
        put(c, "dsf", r.dsf);
        put(c, "swf", r.swf);
        for (int i = 0; i < 6; ++i)
            put(c, fieldName(i), r.field[i]);
        put(c, "dsf1", r.dsf1);
        put(c, "swf1", r.swf1);
        put(c, "lxr", r.lxr);
        put(c, "lxdh", r.lxdh);
        put(c, "sfzh", r.sfzh);
        put(c, "yhzh", r.yhzh);
    }
    if (columns & CbUtilityColumns) {
        put(c, "upls", r.upls);
        put(c, "ls", r.ls);
        put(c, "lsyl", r.lsyl);
        // The prices are written only when they differ from the stored values.
        putChanged(c, "sfprice", r.sfprice);
        put(c, "lsfy", r.lsfy);
        put(c, "upydl", r.upydl);
        put(c, "df", r.df);
        put(c, "ydl", r.ydl);
        putChanged(c, "dfprice", r.dfprice);
        put(c, "ydfy", r.ydfy);
        put(c, "zj", r.zj);
        put(c, "ysje", r.ysje);
        put(c, "ssje", r.ssje);
    }
    // The split columns are rewritten only when the stored split differs from r.dz as a whole.
    if ((columns & CbSplitColumns) && !(readSplit(c) == r.dz))
        writeSplit(c, r.dz);
}

// --- the engine on a bill row ----------------------------------------------------

void PreparePeriod(ClientDataSet* cdsCb, const QString& billMonth, const QString& houseId, const QString& clientName,
                   const QString& period, const QString& settleDay)
{
    // An empty settlement day leaves the row as it is, and no query is run.
    if (settleDay.isEmpty())
        return;
    CbRow row = ReadCbRow(*cdsCb);
    engine()->PreparePeriod(row, billMonth, houseId, clientName, period, settleDay);
    // Only the period columns go back to the row, whatever else the engine changed.
    WriteCbRow(row, *cdsCb, CbPeriodColumns);
}

bool ComputeBill(ClientDataSet* cdsCb, const QString& houseId, const QString& billMonth, BillTariffs* used)
{
    CbRow row = ReadCbRow(*cdsCb);
    const bool ok = engine()->ComputeBill(row, houseId, billMonth);
    // used is filled even when the bill is refused.
    if (used)
        *used = row.tariffs;
    // A refused reading leaves the row as far as it was computed.
    WriteCbRow(row, *cdsCb, CbBillColumns | CbUtilityColumns);
    if (!ok)
        tv::ui::Dialogs::info(CtrCB()->LastRefusal());
    return ok;
}

bool ComputeUtilities(ClientDataSet* cdsCb)
{
    CbRow row = ReadCbRow(*cdsCb);
    const bool ok = engine()->ComputeUtilities(row);
    WriteCbRow(row, *cdsCb, CbUtilityColumns);
    if (!ok)
        tv::ui::Dialogs::info(CtrCB()->LastRefusal());
    return ok;
}

double BillRentIncreased(ClientDataSet* cdsCb, const QString& houseId, const QString& billMonth, const QString& period)
{
    CbRow row = ReadCbRow(*cdsCb);
    // The increased rent goes only to the caller; the row receives only the split columns.
    const double rent = engine()->BillRentIncreased(row, houseId, billMonth, period);
    WriteCbRow(row, *cdsCb, CbSplitColumns);
    return rent;
}

void FillTenantContact(ClientDataSet* cdsCb, int clientId)
{
    CbRow row = ReadCbRow(*cdsCb);
    engine()->FillTenantContact(row, clientId);
    // Only the four contact columns are written back.
    put(*cdsCb, "lxr", row.lxr);
    put(*cdsCb, "lxdh", row.lxdh);
    put(*cdsCb, "sfzh", row.sfzh);
    put(*cdsCb, "yhzh", row.yhzh);
}

// --- increases and the first payment ---------------------------------------------

double RentWithIncreases(const QString& houseId, ClientDataSet* row, const QDate& end, const QDate& start)
{
    const TenancyQueries& q = CurrentTenancyQueries();
    // Reads the steps through cdsPublic directly instead of through the engine's data source.
    q.run(RentStepsSql(houseId), q.cdsPublic);
    q.cdsPublic->First();
    const RentSteps steps = q.cdsPublic->IsEmpty() ? RentSteps{} : ReadRentSteps(*q.cdsPublic);
    // A row without jzlx gives an empty period text, whose month count is 0.
    const IncreasedRent r = RentWithIncreases(steps, text(*row, "jzlx"), end, start);
    if (r.split)
        writeSplit(*row, *r.split);
    return r.rent;
}

void CalcFirstRent(const QString& period, ClientDataSet* cds, double monthlyRent)
{
    const TenancyQueries& q = CurrentTenancyQueries();
    FirstRentInput in;
    in.jzlx = period;
    in.startdate = date(*cds, "startdate");
    in.jfdate = text(*cds, "jfdate");
    in.zjyxq_zx = date(*cds, "zjyxq_zx");
    in.sbyj = real(*cds, "sbyj");
    in.monthlyRent = monthlyRent;
    in.yjfy = real(*cds, "yjfy");
    const QString houseId = text(*cds, "fw_id");

    // The fees must be read before the steps query reuses cdsPublic and replaces its rows; a
    // missing house row leaves every fee at 0.
    q.run(FirstRentHouseSql(houseId), q.cdsPublic);
    q.cdsPublic->First();
    if (!q.cdsPublic->IsEmpty())
        in.fees = ReadHouseFees(*q.cdsPublic);
    q.run(RentStepsSql(houseId), q.cdsPublic);
    q.cdsPublic->First();
    if (!q.cdsPublic->IsEmpty())
        in.steps = ReadRentSteps(*q.cdsPublic);

    // A bad fee or settlement-day text throws before this point, so a failure leaves cds
    // unchanged.
    const FirstRentResult r = CalcFirstRent(in);
    if (r.split)
        writeSplit(*cds, *r.split);
    for (int i = 0; i < 6; ++i)
        put(*cds, fieldName(i), r.field[i]);
    put(*cds, "rzds", r.rzds);
    put(*cds, "rzqt", r.rzqt);
    put(*cds, "yjfy", r.yjfy);
    put(*cds, "rzfzts", r.rzfzts);
    put(*cds, "ysje", r.ysje);
    put(*cds, "hj", r.hj);
}
