#include "tenancy/checkout/CheckOut.h"

#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/meters/zdb.h"

#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/DataModule_Blacklist.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/IntegrityRule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"

#include <cmath>

using tv::data::ClientDataSet;
using namespace tv::tenancy::row;

QString CheckoutPrevWater;
QString CheckoutPrevPower;
QString CheckoutFinalWater;
QString CheckoutFinalPower;
double CheckoutWaterUsage = 0;
double CheckoutPowerUsage = 0;
double CheckoutWaterFee = 0;
double CheckoutPowerFee = 0;
double CheckoutWaterPrice = 0;
double CheckoutPowerPrice = 0;

const QString kNoBankChosen = QStringLiteral("请选择对应银行！");
const QString kUnpaidBills = QStringLiteral("该房有结算未收费的记录,请先进行收费处理或者删除结算,再进行退房!");
const QString kAlreadyCheckedOut = QStringLiteral("该房号已经退房，请核对！");

namespace {

const char* const kFeeItems[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};

// Columns the statements compare against: a stored value or a whole number.
QString houseIdOf(ClientDataSet& c) { return SqlInteger(text(c, "fw_id").trimmed()); }

QString money(double v) { return GetAllClass()->FormBasePart->MoneyToChinese(QString::number(v, 'f', 2)); }

// A new check-out row: its id, document number "Tfd..." and today as the
// handling and check-out date.
// A new check-out row, numbered among the check-outs of `account` (the house's).
void insertCheckOutRow(ClientDataSet& c, const QString& account)
{
    const int id = GetMaxId(QStringLiteral("tf"));
    QString docNo = QStringLiteral("Tfd");
    NextDocumentNumber(5, docNo, account);
    const QDate today = tv::system::Clock::today();
    c.Insert();
    put(c, "id", id);
    put(c, "dj_h", docNo);
    put(c, "cldate", today);
    put(c, "tfdate", today);
}

} // namespace

void ClearCheckoutReadings()
{
    CheckoutPrevWater.clear();
    CheckoutPrevPower.clear();
    CheckoutFinalWater.clear();
    CheckoutFinalPower.clear();
    CheckoutWaterUsage = CheckoutPowerUsage = 0;
    CheckoutWaterFee = CheckoutPowerFee = 0;
    CheckoutWaterPrice = CheckoutPowerPrice = 0;
}

// --- rules ----------------------------------------------------------------------

CheckoutUtility CheckoutUtilityFee(double previous, double final, const UtilityTariff& t)
{
    CheckoutUtility u;
    u.usage = final - previous;
    if (t.minimum > u.usage)
        u.usage = t.minimum;
    if (!(u.usage >= 0))
        u.usage = 0;
    u.usage *= t.multiplier;
    if (t.tiered) {
        u.fee = TieredFee(u.usage, t.bounds, t.prices, u.price);
    } else {
        u.fee = u.usage * t.flatPrice;
        u.price = t.flatPrice;
    }
    return u;
}

double CheckoutRefund(const CheckoutAmounts& a)
{
    double r = a.yj1 + a.yj2 + a.yj3 + a.yj4;
    r -= a.thfz;
    r -= a.wyj;
    r -= a.lsfy;
    r -= a.ydfy;
    r -= a.dsf;
    r -= a.swf;
    for (double f : a.field)
        r -= f;
    return RoundMoney(r);
}

CheckoutAmounts ReadCheckoutAmounts(ClientDataSet& c)
{
    CheckoutAmounts a;
    a.yj1 = num(c, "yj1");
    a.yj2 = num(c, "yj2");
    a.yj3 = num(c, "yj3");
    a.yj4 = num(c, "yj4");
    a.thfz = num(c, "thfz");
    a.wyj = num(c, "wyj");
    a.lsfy = num(c, "lsfy");
    a.ydfy = num(c, "ydfy");
    a.dsf = num(c, "dsf");
    a.swf = num(c, "swf");
    for (int i = 0; i < 6; ++i)
        a.field[i] = num(c, QStringLiteral("field%1").arg(i + 1).toLatin1().constData());
    return a;
}

TenantScore CheckOutScore(const QString& houseId)
{
    ClientDataSet* c = DM->cdsPublic1;
    // The integrity analysis's rule: early payments offset nothing and the
    // score stops at 0, so the verdict the blacklist gets matches its grade.
    OpenSql(QStringLiteral("select count(fw_id) as cs,")
                + tv::core::IntegrityScoreSql(tv::core::IntegrityLateDaysSql())
                + QStringLiteral(" as cxzs from fw_data_xzl_my..cb where istrue=1 and isover=1 and fw_id=")
                + SqlInteger(houseId) + ZtAndClause
                // Tenant names of the house's own account: they repeat from
                // one account to the next, and the head office checks out any.
                + QStringLiteral(" and lxr in (select zkhname from client_into where istrue=1 and ztname=cb.ztname)")
                + QStringLiteral(" group by fw_id"),
            c);
    c->First();
    TenantScore s;
    if (c->IsEmpty())
        return s;
    s.bills = int(num(*c, "cs"));
    s.score = int(std::lround(num(*c, "cxzs")));
    return s;
}

std::optional<BlacklistVerdict> CheckOutVerdict(const TenantScore& score, const QString& idNo)
{
    // The shared list takes valid 18-character numbers only, as its own window does.
    if (!IsSharedBlacklistNumber(idNo) || score.bills <= 5)
        return std::nullopt;
    if (score.score <= 60)
        return BlacklistVerdict{2, QStringLiteral("退房识别为不诚信"), QStringLiteral("退房时识别此人为不诚信")};
    if (score.score < 90)
        return BlacklistVerdict{1, QStringLiteral("退房识别为正常"), QStringLiteral("退房时识别此人为正常")};
    return BlacklistVerdict{0, QStringLiteral("退房识别为诚信"), QStringLiteral("退房时识别此人为诚信")};
}

// --- the reading dialog -----------------------------------------------------------

CheckoutReadingStart LoadCheckoutReadings(const QString& houseId)
{
    const QString id = SqlInteger(houseId);
    CheckoutReadingStart s;
    ClientDataSet* c = DM->cdsPublic1;
    OpenSql(QStringLiteral("select a.ls,a.df,a.zkhname,a.startdate,a.jzlx,b.expand18,b.expand12*a.jznum as hj,b.expand11 "
                           "from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b where a.istrue=1 and "
                           "a.fw_id=b.id and a.fw_id=")
                + id + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname"),
            c);
    c->First();
    s.tenancyFound = !c->IsEmpty();
    s.tenant = text(*c, "zkhname");
    s.prevWater = text(*c, "ls");
    s.prevPower = text(*c, "df");
    s.lastReading = date(*c, "startdate");

    // This tenancy's bills only: an earlier tenancy of the same name in the
    // same house ended its bills (istrue=0) at its check-out.
    OpenSql(QStringLiteral("select top 1 * from fw_data_xzl_my..cb where istrue=1 and fw_id=") + id
                + QStringLiteral(" and lxr=") + SqlText(s.tenant) + ZtAndClause + QStringLiteral(" order by id desc"),
            c);
    c->First();
    if (!c->IsEmpty()) {
        s.prevWater = text(*c, "ls");
        s.prevPower = text(*c, "df");
        s.lastReading = date(*c, "cbdatetime");
    }
    if (s.prevWater.isEmpty())
        s.prevWater = QStringLiteral("0");
    if (s.prevPower.isEmpty())
        s.prevPower = QStringLiteral("0");
    CheckoutPrevWater = CheckoutFinalWater = s.prevWater;
    CheckoutPrevPower = CheckoutFinalPower = s.prevPower;
    return s;
}

bool ConfirmCheckoutReadings(const QString& houseId, const QString& prevWater, const QString& prevPower,
                             const QString& finalWater, const QString& finalPower, QString& error)
{
    const std::optional<double> pw = typedNumber(prevWater), pp = typedNumber(prevPower),
                                fw = typedNumber(finalWater), fp = typedNumber(finalPower);
    if (!pw || !pp || !fw || !fp) {
        error = QStringLiteral("输入不正确，请输入数值型！");
        return false;
    }
    ClientDataSet* c = DM->cdsPublic1;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and id = ") + SqlInteger(houseId)
                + ZtAndClause,
            c);
    c->First();
    const TenancyHouse house = c->IsEmpty() ? TenancyHouse{} : ReadTenancyHouse(*c);
    const CheckoutUtility water = CheckoutUtilityFee(*pw, *fw, house.water);
    const CheckoutUtility power = CheckoutUtilityFee(*pp, *fp, house.power);
    CheckoutFinalWater = finalWater.trimmed().isEmpty() ? QStringLiteral("0") : finalWater.trimmed();
    CheckoutFinalPower = finalPower.trimmed().isEmpty() ? QStringLiteral("0") : finalPower.trimmed();
    CheckoutWaterUsage = water.usage;
    CheckoutPowerUsage = power.usage;
    CheckoutWaterFee = water.fee;
    CheckoutPowerFee = power.fee;
    CheckoutWaterPrice = water.price;
    CheckoutPowerPrice = power.price;
    return true;
}

// --- the check-out row ------------------------------------------------------------

void OpenCheckOutDataSet(ClientDataSet* cds)
{
    if (!cds->Active())
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..tf where id=0") + ZtAndClause, cds);
}

void StartCheckOutRow(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    if (c.State() != tv::data::DataSetState::Browse)
        c.Cancel();
    // A row posted by an earlier check-out whose save was refused goes too.
    if (c.ChangeCount() > 0)
        c.CancelUpdates();
    const QString account = HouseAccount(PickedHouseId);
    insertCheckOutRow(c, account);
    put(c, "ztname", account);
    put(c, "fw_id", SqlInteger(PickedHouseId.trimmed()).toInt());
    put(c, "fw_code", PickedCode);
    put(c, "glc", PickedInfo);
    put(c, "thfz", 0.0);
    put(c, "wyj", 0.0);
    put(c, "lsyl1", CheckoutWaterUsage);
    put(c, "ydl1", CheckoutPowerUsage);
    put(c, "lsfy", CheckoutWaterFee);
    put(c, "ydfy", CheckoutPowerFee);
    put(c, "upls", typedNumber(CheckoutPrevWater).value_or(0));
    put(c, "upydl", typedNumber(CheckoutPrevPower).value_or(0));
    put(c, "kdr", OperatorCode);
    put(c, "lskd", typedNumber(CheckoutFinalWater).value_or(0));
    put(c, "dbkd", typedNumber(CheckoutFinalPower).value_or(0));
    put(c, "sfprice", CheckoutWaterPrice);
    put(c, "dfprice", CheckoutPowerPrice);
}

CheckoutTenant FillCheckOutFromTenancy(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    ClientDataSet* t = DM->cdsPublic1;
    OpenSql(QStringLiteral("select a.hth,a.kh_id,a.sfzh,a.zkhname,a.jzlx,a.sbyj,a.yj1,a.yj2,a.yj3,a.yj4,b.expand4,b.yj1,"
                           "b.yj2,b.yj3,b.yj4,b.myzj,c.expand4 as lxdh,b.expand13,b.expand14,b.field1,b.field2,b.field3,"
                           "b.field4,b.field5,b.field6,(b.expand4-b.expand13-b.expand14-b.field1-b.field2-b.field3-"
                           "b.field4-b.field5-b.field6) as hj from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo "
                           "b,fw_data_xzl_my..baseinfo c where a.kh_id=c.id and a.istrue=1 and a.fw_id=b.id and a.fw_id=")
                + houseIdOf(c) + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname"),
            t);
    t->First();
    CheckoutTenant tenant;
    tenant.account = HouseAccount(houseIdOf(c));
    put(c, "ztname", tenant.account);
    for (const char* f : kFeeItems)
        put(c, f, 0.0);
    if (!t->IsEmpty()) {
        // Duplicate names (a.yj1, b.yj1): the first, the tenancy's, is read.
        tenant.clientId = text(*t, "kh_id");
        tenant.name = text(*t, "zkhname");
        tenant.phone = text(*t, "lxdh");
        tenant.idNo = text(*t, "sfzh");
        put(c, "lxr", tenant.name);
        put(c, "lxdh", tenant.phone);
        put(c, "jzlx", text(*t, "jzlx"));
        put(c, "yj", num(*t, "sbyj"));
        put(c, "fwzj", num(*t, "myzj"));
        put(c, "hth", text(*t, "hth"));
        for (const char* yj : {"yj1", "yj2", "yj3", "yj4"})
            put(c, yj, num(*t, yj));
        put(c, "ytje", num(*t, "hj"));
    }
    put(c, "sflx", QStringLiteral("现金"));
    // At showing the refund is shown as the deposits less the fees, unrounded.
    double refund = num(c, "yj");
    for (const char* f : kFeeItems)
        refund -= num(c, f);
    refund -= num(c, "lsfy");
    refund -= num(c, "ydfy");
    put(c, "tfje", refund);
    return tenant;
}

bool ApplyRefundRule(ClientDataSet* cds, const QString& editedText)
{
    if (!typedNumber(editedText))
        return false;
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const CheckoutAmounts a = ReadCheckoutAmounts(c);
    put(c, "yj", a.yj1 + a.yj2 + a.yj3 + a.yj4);
    put(c, "tfje", CheckoutRefund(a));
    return true;
}

QString CheckOutUnpaidBillsSql(const QString& houseId)
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where istrue=1 and isover=0 and fw_id=") + SqlInteger(houseId)
           + ZtAndClause;
}

bool HouseHasUnpaidBills(const QString& houseId)
{
    ClientDataSet* c = DM->cdsPublic1;
    OpenSql(CheckOutUnpaidBillsSql(houseId), c);
    return !c->IsEmpty();
}

void SaveCheckOut(ClientDataSet* cds, const CheckoutTenant& tenant, const TenantScore& score)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const QString houseId = houseIdOf(c);
    const QString id = SqlInteger(text(c, "id").trimmed());
    const QString out = SqlText(DateTextIso(date(c, "tfdate")));

    // Empty amounts count 0; the refund saved is always the rule's rounded one.
    for (const char* f : {"yj", "yj1", "yj2", "yj3", "yj4", "thfz", "lsfy", "ydfy", "dsf", "swf", "field1", "field2",
                          "field3", "field4", "field5", "field6", "lsyl1", "ydl1", "wyj"}) {
        if (text(c, f).trimmed().isEmpty())
            put(c, f, 0.0);
    }
    const CheckoutAmounts a = ReadCheckoutAmounts(c);
    put(c, "yj", a.yj1 + a.yj2 + a.yj3 + a.yj4);
    const double refund = CheckoutRefund(a);
    put(c, "tfje", refund);
    put(c, "dxze", money(refund));
    const QString account = HouseAccount(houseId);
    put(c, "ztname", account);

    // The "Tfd" number taken when the row started is provisional: another
    // desk may have saved a check-out under it meanwhile.
    QString number = text(c, "dj_h");
    const qint64 ownId = c.FieldByName(QStringLiteral("id")).AsInteger();
    const auto save = [&](const QString& n) {
        ensureEditing(c);
        put(c, "dj_h", n);
        tv::core::UnitOfWork uow;
        if (!n.isEmpty())
            RequireFreeNumber(uow, 5, n, ownId, account);
        // A bill settled at another desk since the form checked is still unpaid.
        uow.forbid(CheckOutUnpaidBillsSql(text(c, "fw_id").trimmed()), kUnpaidBills);
        uow.exec(QStringLiteral("update fw_data_xzl_my..client_into set istrue=0,tf_id=") + id + QStringLiteral(",tfdate=")
                     + out + QStringLiteral(" where istrue=1 and fw_id=") + houseId + ZtAndClause,
                 1, kAlreadyCheckedOut);
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=0,www_date=null,zjyxq=null,expand9=") + out
                 + QStringLiteral(",tp='' where flag=4 and id=") + houseId + ZtAndClause);
        // The client is let go only when it has no other current tenancy by
        // then: another desk may be checking out its other house meanwhile.
        if (IsSqlInteger(tenant.clientId.trimmed()))
            uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set cxzs=") + SqlInteger(qint64(score.score))
                     + QStringLiteral(",istrue=0,js_date=") + out + QStringLiteral(" where flag=2 and expand8=") + houseId
                     + QStringLiteral(" and id=") + SqlInteger(tenant.clientId.trimmed()) + ZtAndClause
                     + QStringLiteral(" and not exists(select id from fw_data_xzl_my..client_into where istrue=1 and kh_id=")
                     + SqlInteger(tenant.clientId.trimmed()) + QStringLiteral(" and fw_id<>") + houseId + ZtAndClause
                     + QStringLiteral(")"));
        uow.exec(QStringLiteral("update fw_data_xzl_my..cb set istrue=0 where fw_id=") + houseId + ZtAndClause);
        uow.exec(LogInsertSql(QStringLiteral("退房处理"), text(c, "fw_code"), text(c, "lxr"), account));
        postAndCommit(uow, c);
    };
    if (!number.startsWith(DocumentPrefix(5)))
        save(number);   // a number typed by hand is the operator's own
    else
        SaveWithFreeNumber(5, number, save, {}, {}, account);
}

// --- the shared blacklist -----------------------------------------------------------

bool WriteCheckOutBlacklist(const CheckoutTenant& tenant, const TenantScore& score, QString* notice)
{
    // Only a tenant found untrustworthy is worth telling about when the
    // shared list missed the verdict; the others' verdicts go quietly.
    const bool untrustworthy = score.bills > 5 && score.score <= 60;
    auto tell = [&](const QString& why) {
        if (notice && untrustworthy)
            *notice = QStringLiteral("退房已保存，但") + why + QStringLiteral("，不诚信记录未写入共享黑名单！");
    };
    if (notice)
        notice->clear();
    const std::optional<BlacklistVerdict> v = CheckOutVerdict(score, tenant.idNo);
    if (!v) {
        if (!IsSharedBlacklistNumber(tenant.idNo))
            tell(QStringLiteral("身份证号不是有效的18位号码"));
        return false;
    }
    SharedBlacklistEntry entry;
    entry.name = tenant.name;
    entry.sfzh = tenant.idNo;
    entry.memo = v->insertMemo;
    entry.flag = v->flag;
    const QString account = RowAccount(tenant.account);
    entry.appendedMemo = QStringLiteral("、帐号：") + account + v->updateMemo;
    entry.details = false;
    try {
        switch (WriteSharedBlacklist(entry, account)) {
        case SharedWrite::Written:
            return true;
        case SharedWrite::NotValid:
            tell(QStringLiteral("身份证号不是有效的18位号码"));
            return false;
        case SharedWrite::Unreachable:
            tell(QStringLiteral("连接不上黑名单服务器"));
            return false;
        }
    } catch (const std::exception& e) {
        // The shared list never stops a check-out.
        tell(QStringLiteral("黑名单服务器出错（") + QString::fromUtf8(e.what()) + QStringLiteral("）"));
    } catch (...) {
        tell(QStringLiteral("黑名单服务器出错"));
    }
    return false;
}

QString SwitchMeterOffAfterCheckOut(const QString& houseCode, const QString& account)
{
    return SwitchHouseMeter(houseCode, false, account);
}

// --- 退房处理 list and correction -------------------------------------------------------

QString CheckOutListSql(bool docLookup, const QString& docNo, const QString& room)
{
    if (docLookup)
        // The journal row's own account: numbers restart in every account the head office sees.
        return QStringLiteral("select * from fw_data_xzl_my..tf where dj_h=") + SqlText(docNo) + DocLookupClause();
    return QStringLiteral("select * from fw_data_xzl_my..tf where isnull(fw_code,'') like ") + SqlLikeContains(room)
           + ZtAndClause + QStringLiteral(" order by tfdate desc");
}

QString CheckOutAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..Tf ") + ZtWhereClause + QStringLiteral(" order by tfdate desc");
}

QString CheckOutCorrectionRefusal(const QString& room, const QString& tenant, const QString& period, const QString& bank)
{
    if (room.trimmed().isEmpty())
        return QStringLiteral("请选择要退房的房号！");
    if (tenant.trimmed().isEmpty())
        return QStringLiteral("请输入联系人！");
    if (period.trimmed().isEmpty())
        return QStringLiteral("请选择收费类型！");
    if (bank.trimmed().isEmpty())
        return kNoBankChosen;
    return {};
}

void StartHandCheckOutRow(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    insertCheckOutRow(c, QString());   // the desk's own until a house is picked
    for (const char* f : {"thfz", "bszj", "lsyl1", "ydl1", "lsfy", "ydfy", "wyj", "dsf", "swf", "field1", "field2",
                          "field3", "field4", "field5", "field6", "tfje", "yj1", "yj2", "yj3", "yj4", "fwzj", "yj",
                          "upls", "upydl", "lskd", "dbkd"})
        put(c, f, 0.0);
    put(c, "kdr", OperatorCode);
    put(c, "memo", QStringLiteral("补退房数据"));
    put(c, "ztname", ZtName);
}

namespace {

// A reading or amount of the row differs from the stored row.
bool amountsChanged(ClientDataSet& c)
{
    static const char* const names[] = {"yj1", "yj2", "yj3", "yj4", "thfz", "wyj", "lsfy", "ydfy", "dsf", "swf",
                                        "field1", "field2", "field3", "field4", "field5", "field6", "upls", "lskd",
                                        "lsyl1", "upydl", "dbkd", "ydl1"};
    QStringList columns;
    for (const char* n : names)
        columns << QLatin1String(n);
    ClientDataSet* stored = DM->cdsPublic1;
    OpenSql(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from fw_data_xzl_my..tf where id=")
                + SqlInteger(text(c, "id").trimmed()) + ZtAndClause,
            stored);
    stored->First();
    if (stored->IsEmpty())
        return true;
    for (const char* n : names)
        if (std::abs(num(c, n) - num(*stored, n)) > 1e-9)
            return true;
    return false;
}

} // namespace

void SaveCheckOutCorrection(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    const bool inserting = c.State() == tv::data::DataSetState::Insert;
    ensureEditing(c);
    // A correction of the memo or a date keeps the refund as it was paid out;
    // deposit and refund follow only a reading or an amount.
    if (inserting || amountsChanged(c)) {
        const CheckoutAmounts a = ReadCheckoutAmounts(c);
        put(c, "yj", a.yj1 + a.yj2 + a.yj3 + a.yj4);
        const double refund = CheckoutRefund(a);
        put(c, "tfje", refund);
        put(c, "dxze", money(refund));
    }

    const QString account = RowAccount(text(c, "ztname"));
    const QString log = LogInsertSql(inserting ? QStringLiteral("新增退房数据") : QStringLiteral("修改退房数据"),
                                     text(c, "fw_code"), text(c, "lxr"), account);
    const QString tenancyDate = QStringLiteral("update fw_data_xzl_my..client_into set tfdate=")
                                + SqlText(DateTextIso(date(c, "tfdate"))) + QStringLiteral(" where tf_id=")
                                + SqlInteger(text(c, "id").trimmed()) + ZtAndClause;
    // A new row's "Tfd" number, taken when it started, is provisional:
    // another desk may have saved a check-out under it meanwhile.
    QString number = text(c, "dj_h");
    const qint64 ownId = c.FieldByName(QStringLiteral("id")).AsInteger();
    const auto save = [&](const QString& n) {
        ensureEditing(c);
        tv::core::UnitOfWork uow;
        if (inserting) {
            put(c, "dj_h", n);
            if (!n.isEmpty())
                RequireFreeNumber(uow, 5, n, ownId, account);
        }
        uow.exec(log);
        uow.exec(tenancyDate);
        postAndCommit(uow, c);
    };
    if (inserting && number.startsWith(DocumentPrefix(5)))
        SaveWithFreeNumber(5, number, save, {}, {}, account);
    else
        save(number);   // a saved row, or a number typed by hand, keeps its number
}

namespace {
QString rentedRefusal(const QString& code)
{
    return QStringLiteral("房号：") + code + QStringLiteral("--有人在住，不可以进行取消退房处理！");
}
QString notLatestRefusal(const QString& code)
{
    return QStringLiteral("房号：") + code + QStringLiteral("--只能取消最近一次的退房！");
}
const QString kSeveralTenancies = QStringLiteral("该退房记录对应多条租户信息，请联系供应商，手工调整！");
const QString kHouseGone = QStringLiteral("该退房记录对应的房屋已不存在，不可以进行取消退房处理！");

// A row added by 补退房数据 ended no tenancy. Only the room's latest
// check-out may be undone; such a row is refused when the room (as the row
// names it) has a check-out that ended a tenancy and comes after the row (by
// date, then id), or any such check-out.
QString laterCheckOutSql(ClientDataSet& c)
{
    const QString code = SqlText(text(c, "fw_code"));
    const QString ended = QStringLiteral(" in (select tf_id from fw_data_xzl_my..client_into where fw_code=") + code
                          + RowAccountClause(text(c, "ztname")) + QStringLiteral(")");
    return QStringLiteral("select a.id from fw_data_xzl_my..tf a,fw_data_xzl_my..tf b where b.id=")
           + SqlInteger(text(c, "id").trimmed()) + QStringLiteral(" and a.id<>b.id and a.ztname=b.ztname and a.fw_code=")
           + code + ZtAliasClause + QStringLiteral(" and a.id") + ended + QStringLiteral(" and (b.id not") + ended
           + QStringLiteral(" or a.tfdate>b.tfdate or (a.tfdate=b.tfdate and a.id>b.id)"
                            " or (b.tfdate is null and a.tfdate is not null))");
}

// What a check-out ended, found by its stored link (the tenancy's tf_id and
// that tenancy's house), never by the room code or contract number the row
// shows now: both may have been corrected since.
struct EndedTenancy {
    int count = 0;          // tenancies linked to the row
    QString id;             // the one tenancy, when count is 1
    QString houseId;
    QString hth;
    QString tenant;
    QString account;
    bool houseFound = false;
    QString houseCode;      // the house's code as stored
    bool let = false;
};

QString linkWhere(ClientDataSet& c)
{
    return QStringLiteral(" where tf_id=") + SqlInteger(text(c, "id").trimmed()) + RowAccountClause(text(c, "ztname"));
}
QString endedTenancySql(ClientDataSet& c)
{
    return QStringLiteral("select id from fw_data_xzl_my..client_into") + linkWhere(c);
}

EndedTenancy readEndedTenancy(ClientDataSet& c)
{
    EndedTenancy t;
    ClientDataSet* p = DM->cdsPublic1;
    OpenSql(QStringLiteral("select id,fw_id,hth,zkhname,ztname from fw_data_xzl_my..client_into") + linkWhere(c), p);
    t.count = p->RecordCount();
    if (t.count != 1)
        return t;
    p->First();
    t.id = text(*p, "id").trimmed();
    t.houseId = text(*p, "fw_id").trimmed();
    t.hth = text(*p, "hth").trimmed();
    t.tenant = text(*p, "zkhname");
    t.account = text(*p, "ztname");
    if (!IsSqlInteger(t.houseId))
        return t;
    OpenSql(QStringLiteral("select code,expand10 from fw_data_xzl_my..baseinfo where flag=4 and id=") + SqlInteger(t.houseId)
                + RowAccountClause(t.account),
            p);
    p->First();
    t.houseFound = p->RecordCount() == 1;
    t.houseCode = text(*p, "code");
    t.let = t.houseFound && p->FieldByName(QStringLiteral("expand10")).AsBoolean();
    return t;
}

// The tenancy's bills: its contract number, or for an old tenancy without
// one its tenant's name, among its house's bills.
QString tenancyBillsWhere(const EndedTenancy& t)
{
    return QStringLiteral(" where fw_id=") + SqlInteger(t.houseId)
           + (t.hth.isEmpty() ? QStringLiteral(" and lxr=") + SqlText(t.tenant) : QStringLiteral(" and hth=") + SqlText(t.hth))
           + RowAccountClause(t.account);
}

// Another tenancy of the same house ended after this one (by check-out date,
// then check-out id): this check-out is no longer the house's latest.
QString laterTenancySql(const EndedTenancy& t)
{
    return QStringLiteral("select a.id from fw_data_xzl_my..client_into a,fw_data_xzl_my..client_into b where b.id=")
           + SqlInteger(t.id) + QStringLiteral(" and a.id<>b.id and a.fw_id=b.fw_id and a.ztname=b.ztname and a.tf_id>0")
           + QStringLiteral(" and (a.tfdate>b.tfdate or (a.tfdate=b.tfdate and a.tf_id>b.tf_id)"
                            " or (b.tfdate is null and a.tfdate is not null))")
           + RowAccountClause(t.account, QStringLiteral("b"));
}

// The refusal for a check-out that ended exactly one tenancy, empty when it may go.
QString linkedRefusal(const EndedTenancy& t)
{
    if (t.count > 1)
        return kSeveralTenancies;
    if (!t.houseFound)
        return kHouseGone;
    if (t.let)
        return rentedRefusal(t.houseCode);
    if (OpenSqlHasRows(laterTenancySql(t), DM->cdsPublic1))
        return notLatestRefusal(t.houseCode);
    return {};
}
} // namespace

QString CancelCheckOutRoom(ClientDataSet* cds)
{
    const EndedTenancy t = readEndedTenancy(*cds);
    return t.houseFound ? t.houseCode : text(*cds, "fw_code");
}

QString CancelCheckOutRefusal(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    const EndedTenancy t = readEndedTenancy(c);
    if (t.count > 0)
        return linkedRefusal(t);
    const QString code = text(c, "fw_code");
    if (text(c, "hth").trimmed().isEmpty())
        return QStringLiteral("该退房记录没有对应的合同号，请联系供应商，手工调整！");
    ClientDataSet* p = DM->cdsPublic1;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and code=") + SqlText(code)
                + RowAccountClause(text(c, "ztname")),
            p);
    p->First();
    if (!p->IsEmpty() && p->FieldByName(QStringLiteral("expand10")).AsBoolean())
        return rentedRefusal(code);
    OpenSql(laterCheckOutSql(c), p);
    if (!p->IsEmpty())
        return notLatestRefusal(code);
    return {};
}

void CancelCheckOut(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    const QString id = SqlInteger(text(c, "id").trimmed());
    const EndedTenancy t = readEndedTenancy(c);
    tv::core::UnitOfWork uow;
    if (t.count == 0) {
        // Added by hand: it ended no tenancy, so there is nothing to bring
        // back; the row alone goes, the house and the tenancies stay.
        uow.forbid(endedTenancySql(c), tv::core::StaleDataRefusal());
        uow.exec(QStringLiteral("delete fw_data_xzl_my..tf where id=") + id + ZtAndClause, 1,
                 tv::core::StaleDataRefusal());
        uow.exec(LogInsertSql(QStringLiteral("取消退房"), text(c, "fw_code"), text(c, "lxr"), text(c, "ztname")));
        uow.commit();
        return;
    }
    const QString refusal = linkedRefusal(t);
    if (!refusal.isEmpty())
        throw tv::core::UnitOfWorkError(refusal, true);

    // Each step changes the one row the link names, checked again in the
    // unit: another desk may have let the house, checked it out again or
    // cancelled this check-out meanwhile.
    const QString tenancy = SqlInteger(t.id);
    const QString bills = tenancyBillsWhere(t);
    // Paid until the tenancy's latest bill, or without bills the tenancy's own
    // date: read by the unit itself, as the rows stand when it runs.
    const QString until = QStringLiteral("isnull((select max(zjyxq) from fw_data_xzl_my..cb") + bills
                          + QStringLiteral("),(select zjyxq from fw_data_xzl_my..client_into where id=") + tenancy
                          + QStringLiteral("))");
    uow.require(endedTenancySql(c) + QStringLiteral(" and id=") + tenancy + QStringLiteral(" and fw_id=")
                    + SqlInteger(t.houseId) + QStringLiteral(" and istrue=0"),
                tv::core::StaleDataRefusal());
    uow.forbid(laterTenancySql(t), notLatestRefusal(t.houseCode));
    uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1,zjyxq=") + until
                 + QStringLiteral(" where flag=4 and expand10=0 and id=") + SqlInteger(t.houseId)
                 + RowAccountClause(t.account),
             1, rentedRefusal(t.houseCode));
    uow.exec(QStringLiteral("update fw_data_xzl_my..client_into set istrue=1 where istrue=0 and id=") + tenancy
                 + RowAccountClause(t.account),
             1, tv::core::StaleDataRefusal());
    uow.exec(QStringLiteral("update fw_data_xzl_my..cb set istrue=1") + bills);
    uow.exec(QStringLiteral("delete fw_data_xzl_my..tf where id=") + id + RowAccountClause(text(c, "ztname")), 1,
             tv::core::StaleDataRefusal());
    uow.exec(LogInsertSql(QStringLiteral("取消退房"), t.houseCode, t.tenant, t.account));
    uow.commit();
}
