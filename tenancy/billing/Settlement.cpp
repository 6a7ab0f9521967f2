#include "tenancy/billing/Settlement.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/engine/BillTariff.h"
#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/system/Clock.h"

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

// A bill month goes into SQL only as six digits with a real month.
QString monthLiteral(const QString& month)
{
    const bool ok = month.size() == 6 && IsSqlInteger(month) && month.mid(4, 2).toInt() >= 1 && month.mid(4, 2).toInt() <= 12;
    if (!ok)
        throw SqlNumberError(month);
    return SqlText(month);
}

} // namespace

SettlementDates CompleteSettlementDates(const QString& billMonth, int settleDay, const QString& period,
                                        const QDate& cb_update, const QDate& up_cbdatetime, const QDate& cb_thisdate,
                                        const QDate& houseUntil)
{
    SettlementDates d;
    d.cb_update = cb_update.isValid() ? cb_update.addDays(1) : cb_update;
    d.up_cbdatetime = up_cbdatetime.isValid() ? up_cbdatetime.addDays(1) : up_cbdatetime;
    d.cb_thisdate = cb_thisdate;
    const int year = billMonth.left(4).toInt();
    const int month = billMonth.mid(4, 2).toInt();
    const int monthDays = DaysOfMonth(year, month);
    if (settleDay != 0) {
        // Days beyond the bill month (an old settlement day of 29..31) count as its last day.
        d.jfdate1 = QString::number(std::min(settleDay, monthDays));
    } else {
        if (d.cb_thisdate.isValid())
            d.cb_thisdate = QDate(d.cb_thisdate.year(), d.cb_thisdate.month(), d.cb_thisdate.daysInMonth());
        d.jfdate1 = QString::number(monthDays);
    }
    if (settleDay == 1 && d.cb_thisdate.isValid())
        d.cb_thisdate = d.cb_thisdate.addDays(-1);
    d.cbdatetime = MonthDayText(year, month, d.jfdate1);
    const QDate reading = DateFromText(d.cbdatetime);

    // Settlement day 0: the last day of the month a whole period after the bill month.
    const QString due = settleDay == 0 ? NextDueDate(period, QStringLiteral("00"), reading)
                                       : NextDueDate(period, QString::number(settleDay), reading);
    const QDate dueDate = due.isEmpty() ? QDate() : DateFromText(due);
    d.zjyxq = dueDate.isValid() && (!houseUntil.isValid() || dueDate > houseUntil) ? due : DateTextIso(houseUntil);
    d.zjyxq_sd = NextMonthDueDate(QString::number(settleDay), reading);
    return d;
}

QString DeleteUnpaidBillSql(const QString& billMonth, const QString& roomCode, const QString& account)
{
    return QStringLiteral("delete from cb where isover=0 and thismonth=") + monthLiteral(billMonth)
        + QStringLiteral(" and fw_code=") + SqlText(roomCode) + RowAccountClause(account);
}

QString UnpaidBillsOfMonthSql(const QString& billMonth, const QString& roomCode, const QString& account,
                              const QString& moreColumns = QString())
{
    return QStringLiteral("select id") + moreColumns + QStringLiteral(" from cb where isover=0 and thismonth=") + monthLiteral(billMonth)
        + QStringLiteral(" and fw_code=") + SqlText(roomCode) + RowAccountClause(account);
}

QString ReplaceOthersBillQuestion(const QString& billOperator, double due, bool madeHere)
{
    // An operator code says who, not where: the same code may work at two
    // desks, or at the head office. Only a bill this window made is its own.
    if (billOperator.isEmpty() || (madeHere && billOperator.compare(OperatorCode.trimmed(), Qt::CaseInsensitive) == 0))
        return {};
    return QStringLiteral("该房屋本月已由操作员") + billOperator + QStringLiteral("结算，应收金额")
        + QString::number(due, 'f', 2) + QStringLiteral("元，尚未收费。重新结算将替换该结算，是否继续？");
}

const QString kSettledElsewhere = QStringLiteral("该房屋本月已在其他操作员处结算，请刷新后再试！");

QString PaidBillOfMonthSql(const QString& billMonth, const QString& roomCode, const QString& account)
{
    // What remains once the unpaid bill of the month is gone.
    return QStringLiteral("select * from cb where thismonth=") + monthLiteral(billMonth) + QStringLiteral(" and fw_code=")
        + SqlText(roomCode) + QStringLiteral(" and (isover<>0 or isover is null)") + RowAccountClause(account);
}

MonthlySettlement::Outcome MonthlySettlement::Run(const SettlementHouse& house)
{
    savedId_ = 0;
    FunctionCode = 28;
    if (!house.rented) {
        tv::core::Info(house.code + QStringLiteral("房号还没出租，不能结算租金水电费用，请核对！"));
        return Outcome::NotRented;
    }
    if (!house.paidUntil.isValid()) {
        tv::core::Info(house.code + QStringLiteral("房号没有租金有效期，不能结算租金水电费用，请核对！"));
        return Outcome::NotRented;
    }
    if (showWait)
        showWait(true);
    try {
        const Outcome o = run(house);
        if (showWait)
            showWait(false);
        return o;
    } catch (...) {
        if (showWait)
            showWait(false);
        throw;
    }
}

MonthlySettlement::Outcome MonthlySettlement::run(const SettlementHouse& house)
{
    const QString billMonth = house.paidUntil.toString(QStringLiteral("yyyyMM"));
    const QString room = house.code;
    account_ = RowAccount(house.ztname);
    ClientDataSet& cb = *DM->cdsCb;

    OpenSql(QStringLiteral("select * from cb where id=0") + ZtAndClause, &cb);
    const qint64 id = GetMaxId(QStringLiteral("cb"));
    const QString number = NextReceiptNumber(account_);
    cb.Append();
    cb.FieldByName(QStringLiteral("id")).setAsInteger(id);
    put(cb, "dj_h", number);
    put(cb, "cb_year", billMonth.left(4));
    put(cb, "cb_month", billMonth.right(2));
    put(cb, "cbdatetime", tv::system::Clock::today());
    put(cb, "fw_id", house.id);
    put(cb, "fwcode", house.dxze);
    put(cb, "fw_code", room);
    put(cb, "glc", house.expand30);
    put(cb, "ztname", account_);
    put(cb, "isls", false);
    put(cb, "isdb", false);

    // A paid bill of the month stays and no new one is made. The unpaid one
    // is replaced only together with the save of the new bill, so a cancelled
    // dialog leaves it as it was.
    if (OpenSqlHasRows(PaidBillOfMonthSql(billMonth, room, account_), DM->cdsPublic)) {
        openPaymentFor(room);
        return Outcome::AlreadyPaid;
    }
    // The unpaid bills of the month as the house is read now: these a
    // re-settlement replaces; one made after this is another desk's.
    seenUnpaid_.clear();
    ClientDataSet& unpaid = *DM->cdsPublic;
    OpenSql(UnpaidBillsOfMonthSql(billMonth, room, account_, QStringLiteral(",oprman_cb,ysje")), &unpaid);
    QString question;
    for (unpaid.First(); !unpaid.Eof(); unpaid.Next()) {
        seenUnpaid_ << SqlInteger(unpaid.Fields(0).AsInteger());
        if (question.isEmpty())
            question = ReplaceOthersBillQuestion(trimmed(unpaid, "oprman_cb"), real(unpaid, "ysje"),
                                                 madeHere && madeHere->contains(unpaid.Fields(0).AsInteger()));
    }
    // Another desk's unpaid bill (a notice may already be printed for it)
    // is replaced only when the operator says so, asked with nothing
    // claiming the work is under way.
    if (!question.isEmpty()) {
        if (showWait)
            showWait(false);
        if (!tv::ui::Dialogs::yesNo(question)) {
            cb.Cancel();
            return Outcome::Cancelled;
        }
        if (showWait)
            showWait(true);
    }
    if (!PrepareTenancyBill(house.id, billMonth, house.period))
        return Outcome::NoTenancy;
    ReadingsConfirmed = false;
    if (!askReadings || !askReadings())
        return Outcome::Cancelled;
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    BillTariffs tariffs;
    if (!ComputeBill(&cb, house.id, billMonth, &tariffs)) {
        openPaymentFor(room);
        return Outcome::Refused;
    }
    complete(billMonth);
    keepTariff_ = KeepBillTariffSql(cb, tariffs);
    save(billMonth, room);
    savedId_ = id;
    if (madeHere)
        madeHere->insert(id);
    openPaymentFor(room);
    return Outcome::Saved;
}

void MonthlySettlement::openPaymentFor(const QString& room)
{
    if (showWait)
        showWait(false);
    if (openPayment)
        openPayment(room);
}

bool MonthlySettlement::PrepareTenancyBill(const QString& houseId, const QString& billMonth, const QString& period)
{
    ClientDataSet& t = *DM->cdsPublic1;
    OpenSql(BuildSql(7, houseId), &t);
    t.First();
    if (t.IsEmpty()) {
        tv::core::Info(QStringLiteral("该房屋还未出租，不能进行抄表处理！"));
        return false;
    }
    ClientDataSet& cb = *DM->cdsCb;
    cb.FieldByName(QStringLiteral("kh_id")).setAsInteger(whole(t, "kh_id"));
    cb.FieldByName(QStringLiteral("jfdate")).setAsInteger(whole(t, "jfdate"));
    put(cb, "zfdate", date(t, "startdate"));
    // The tenancy's own period as it is now, not a list's copy read earlier.
    const QString fresh = trimmed(t, "jzlx");
    const QString used = fresh.isEmpty() ? period : fresh;
    put(cb, "jzlx", used);
    PreparePeriod(&cb, billMonth, houseId, trimmed(t, "zkhname"), used, QString::number(whole(t, "jfdate")));
    return true;
}

void MonthlySettlement::complete(const QString& billMonth)
{
    ClientDataSet& cb = *DM->cdsCb;
    put(cb, "iscb", true);
    put(cb, "istrue", true);
    ClientDataSet& t = *DM->cdsPublic;
    OpenSql(BuildSql(7, trimmed(cb, "fw_id")), &t);
    t.First();
    const QDate houseUntil = date(t, "yxq");
    const int settleDay = whole(t, "jfdate");

    const SettlementDates d = CompleteSettlementDates(billMonth, settleDay, trimmed(cb, "jzlx"), date(cb, "cb_update"),
                                                      date(cb, "up_cbdatetime"), date(cb, "cb_thisdate"), houseUntil);
    put(cb, "cb_update", d.cb_update);
    put(cb, "up_cbdatetime", d.up_cbdatetime);
    put(cb, "cb_thisdate", d.cb_thisdate);
    put(cb, "jfdate1", d.jfdate1);
    put(cb, "cbdatetime", DateFromText(d.cbdatetime));
    put(cb, "thismonth", billMonth);
    put(cb, "oprman_cb", OperatorCode);
    // 水电合计, as the batch and the reading entry write it.
    put(cb, "otherfy", cb.FieldByName(QStringLiteral("lsfy")).AsFloat() + cb.FieldByName(QStringLiteral("ydfy")).AsFloat());
    const double due = cb.FieldByName(QStringLiteral("ysje")).AsFloat();
    put(cb, "dxze", GetAllClass()->FormBasePart->MoneyToChinese(QString::number(due, 'f', 2)));
    if (!date(cb, "cldate").isValid())
        put(cb, "cldate", tv::system::Clock::today());
    put(cb, "zjyxq", DateFromText(d.zjyxq));
    put(cb, "zjyxq_sd", DateFromText(d.zjyxq_sd));
}

void MonthlySettlement::save(const QString& billMonth, const QString& roomCode)
{
    ClientDataSet& cb = *DM->cdsCb;
    const QString deleteSql = DeleteUnpaidBillSql(billMonth, roomCode, account_);
    const QString logSql = LogInsertSql(QStringLiteral("新增"), QString(), QString(), account_);
    const QString houseId = trimmed(cb, "fw_id");
    const QString period = trimmed(cb, "jzlx");
    cb.Post();
    tv::core::UnitOfWork uow;
    // What the settlement decided on must still hold when it is saved: no
    // bill of the month paid meanwhile (at another desk), and the tenancy
    // still current with the period the bill was made for.
    uow.forbid(PaidBillOfMonthSql(billMonth, roomCode, account_), tv::core::StaleDataRefusal());
    // Nor an unpaid bill of the month made at another desk since the house
    // was read: that is another desk's work, not this desk's to replace.
    QString newer = UnpaidBillsOfMonthSql(billMonth, roomCode, account_);
    if (!seenUnpaid_.isEmpty())
        newer += QStringLiteral(" and id not in (") + seenUnpaid_.join(QLatin1Char(',')) + QLatin1Char(')');
    uow.forbid(newer, kSettledElsewhere);
    uow.require(QStringLiteral("select 1 from fw_data_xzl_my..client_into where istrue=1 and fw_id=") + SqlInteger(houseId)
                    + QStringLiteral(" and isnull(jzlx,'')=") + SqlText(period) + ZtAndClause,
                tv::core::StaleDataRefusal());
    uow.exec(deleteSql);
    uow.exec(logSql);
    // The tariff the bill was priced with goes with it.
    for (const QString& sql : keepTariff_)
        uow.exec(sql);
    uow.apply(cb);
    uow.commit();
}
