/*
 * Builds, recalculates, checks and saves a tenancy check-in row held in a ClientDataSet, and
 * corrects or deletes existing ones. StartCheckInRow inserts the row with defaults,
 * FillCheckInFromHouse copies the picked house's fees, deposits and last check-out readings into
 * it, RecalculateCheckIn rederives the dates when the start or settlement day changes, and the
 * rule functions keep the totals in step as amounts are typed. SaveCheckIn, SaveCorrection and
 * DeleteCheckIn gather their statements into a UnitOfWork, guarded by expected row counts and
 * forbid queries, then apply the row and commit together. Several functions reopen DM->cdsPublic1
 * as a scratch query, so its contents never survive a call into this code.
 */
#include "tenancy/checkin/CheckIn.h"

#include "tenancy/engine/BillAmounts.h"
#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RentPeriods.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/meters/zdb.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/AccountReferences.h"
#include "platform/system/Clock.h"

#include <cmath>

using tv::data::ClientDataSet;
using namespace tv::tenancy::row;

// CheckInRefusal returns this when the settlement day text is no integer or is below zero.
const QString kSettleDayRange = QStringLiteral("每月结算时间只能是-1、0或1至28，请核对！");

namespace {

// A number as the statements write it bare.
QString bare(double v) { return SqlDecimal(QString::number(v, 'f', 2)); }

// The dates that follow the start date and the settlement day.
void putDueDates(ClientDataSet& c, bool paidUntilIntoWorkingCopies)
{
    const QString jf = text(c, "jfdate");
    const QDate start = date(c, "startdate");
    // The first paid-until date comes from the rent period (jzlx), the settlement day text and the
    // start date, and is written both as the due date and its _zx copy.
    const QDate paidUntil = DateFromText(FirstPaidUntil(text(c, "jzlx"), jf, start));
    put(c, "zjyxq", paidUntil);
    put(c, "zjyxq_zx", paidUntil);
    // FillCheckInFromHouse passes false, so yxq1 and yxq2 take the contract end;
    // RecalculateCheckIn passes true, so they follow the first paid-until date instead.
    if (paidUntilIntoWorkingCopies) {
        put(c, "yxq1", paidUntil);
        put(c, "yxq2", paidUntil);
    } else {
        put(c, "yxq1", date(c, "enddate"));
        put(c, "yxq2", date(c, "enddate"));
    }
    // The first settlement date uses only the settlement day and the start date, never the rent
    // period.
    put(c, "zjyxq_sd", DateFromText(FirstSettlementDate(jf, start)));
}

} // namespace

// --- days and dates -----------------------------------------------------------

int DerivedSettleDay(const QDate& start)
{
    const int d = start.day();
    // A start on the 1st, 30th or 31st gives 0; any other start gives the day before, so the
    // result stays within 0 to 28. A start on the 15th gives 14; a start on the 29th gives 28.
    return d == 1 || d >= 30 ? 0 : d - 1;
}

int InitialSettleDay(const QString& defaultSettleDay, const QDate& start)
{
    const std::optional<int> v = SettleDayInput(defaultSettleDay);
    // A default of -1, or text that is no number in range, falls back to the start date. A default
    // of "-1" with a start on the 10th gives 9; a default of "5" gives 5 whatever the start.
    return v && *v >= 0 ? *v : DerivedSettleDay(start);
}

std::optional<int> SettleDayInput(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are trimmed first: " 7 " gives 7, while "29", "-2" and "x" give no value.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < -1 || v > 28)
        return std::nullopt;
    return v;
}

QDate ContractEndDate(const QDate& start, int settleDay)
{
    // One year on through the class library (29 February becomes 28 February).
    const QDate yearOn = DateFromText(ShiftDate8(DateText8(start), 1, 0));
    // The day before the anniversary: a start on the 10th of a month ends on the 9th of that month
    // a year later.
    QDate end = yearOn.addDays(-1);
    if (settleDay == 0)
        end = QDate(end.year(), end.month(), end.daysInMonth());
    return end;
}

int IdleDays(const QDate& vacantSince, const QDate& today)
{
    if (!vacantSince.isValid())
        return 0;
    // Only the whole days strictly between the two dates count. Vacant since the 1st with today
    // the 5th gives 4 - 1 = 3; the same day or the next day gives 0, and so does a date after
    // today.
    const qint64 d = vacantSince.daysTo(today) - 1;
    return d > 0 ? int(d) : 0;
}

QString FirstPaidUntil(const QString& period, const QString& settleDay, const QDate& start)
{
    const int y = SettleDayNumber(settleDay);
    // The settlement day "0" always counts from the start date itself. Any other day counts from
    // the start date only when the start falls after day Y; with Y = 15, a start on the 20th
    // counts from the start.
    if (settleDay.trimmed() != QLatin1String("0") && start.day() <= y)
        // The first payment ends on Y of the start month: counting from the
        // month before gives Y of the start month plus the period less one month.
        return NextDueDate(period, settleDay, start.addMonths(-1));
    return NextDueDate(period, settleDay, start);
}

QString FirstSettlementDate(const QString& settleDay, const QDate& start)
{
    const int y = SettleDayNumber(settleDay);
    const int lastDay = start.daysInMonth();
    // For "0" the day compared is the start month's last day, so every start date passes the test
    // below and the count always begins in the month before.
    const int dayY = settleDay.trimmed() == QLatin1String("0") ? lastDay : y;
    // With the settlement day "10", a start on the 8th counts from the month before and a start on
    // the 12th counts from the start month.
    if (start.day() <= dayY)
        return NextMonthDueDate(settleDay, start.addMonths(-1));
    return NextMonthDueDate(settleDay, start);
}

// CheckInSql writes this date into the house row's www_date when the tenancy starts.
QDate HouseReviewDate(const QDate& start) { return DateFromText(ShiftDate8(DateText8(start), 3, 1)); }

// --- the check-in row -------------------------------------------------------------

void OpenCheckInDataSet(ClientDataSet* cds)
{
    // An already active set is left as it is, rows and pending changes included; only an inactive
    // set is opened with the account clause.
    if (!cds->Active())
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..client_into where id=0") + ZtAndClause, cds);
}

void StartCheckInRow(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    // A row still in insert or edit is dropped before the new one is inserted.
    if (c.State() != tv::data::DataSetState::Browse)
        c.Cancel();
    // A row posted by an earlier check-in whose save was refused is dropped too.
    if (c.ChangeCount() > 0)
        c.CancelUpdates();
    // The new id also serves as the contract number (hth).
    const int id = GetMaxId(QStringLiteral("client_into"));
    QString number = QStringLiteral("Rzd");
    // The number is filled in place from the "Rzd" prefix; SaveCheckIn treats it as provisional
    // and may replace it.
    NextDocumentNumber(4, number);

    c.Insert();
    const QDate today = tv::system::Clock::today();
    put(c, "id", id);
    put(c, "hth", id);
    put(c, "dj_h", number);
    put(c, "startdate", today);
    put(c, "cs_cb_date", today);
    // The end date below is derived from this settlement day, so a default of -1 already becomes
    // the day taken from today.
    const int jf = InitialSettleDay(DefaultSettleDay, today);
    put(c, "jfdate", jf);
    put(c, "enddate", ContractEndDate(today, jf));
    put(c, "sbyj", 0.0);
    put(c, "jznum", 1);
    put(c, "zpq", 0);
    put(c, "fwzj", 0.0);
    put(c, "jzlx_old", QStringLiteral("月交租"));
    put(c, "jzlx", QStringLiteral("月交租"));
    put(c, "ls", 0.0);
    put(c, "czje", 0.0);
    put(c, "df", 0.0);
    put(c, "yjfy", 0.0);
    put(c, "yjfz", 1);
    put(c, "kdrq", today);
    // hj takes ysje as the freshly inserted row holds it, since ysje is not set here.
    put(c, "hj", num(c, "ysje"));
    put(c, "sflx", QStringLiteral("现金"));
    put(c, "xzts", 0);
    put(c, "rzzf", 0.0);
    put(c, "hj1", 0.0);
}

void FillCheckInFromHouse(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    // The Picked* values are read as the house picker left them; the id passes through SqlInteger
    // before it enters the row and the query.
    const QString houseId = SqlInteger(PickedHouseId);
    put(c, "fw_id", houseId.toInt());
    put(c, "fwcode", PickedDxze);
    put(c, "fw_code", PickedCode);
    put(c, "glc", PickedInfo);

    ClientDataSet* house = DM->cdsPublic1;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and id=") + houseId + ZtAndClause, house);
    house->First();
    // With no house row, every house amount below falls back to 0 and the department id to 0.
    const bool found = !house->IsEmpty();
    // The tenancy belongs to the house's account (the head office lets every
    // account's houses) and is numbered among its check-ins.
    const QString account = HouseAccount(houseId);
    // The number is renewed only when the house belongs to another account than the row's and the
    // number still carries the automatic prefix; a number typed by hand stays as typed.
    if (account != RowAccount(QString()) && !DocumentPrefix(4).isEmpty() && text(c, "dj_h").startsWith(DocumentPrefix(4))) {
        QString number = DocumentPrefix(4);
        NextDocumentNumber(4, number, account);
        put(c, "dj_h", number);
    }
    put(c, "ztname", account);
    // house and tf below are the same data set, so every house value must be read before the
    // check-out query reopens it.
    auto houseNum = [&](const char* name) { return found ? HouseFeeValue(text(*house, name)) : 0.0; };

    // Without a house row, xzts keeps whatever value it already held.
    if (found)
        put(c, "xzts", IdleDays(date(*house, "expand9"), tv::system::Clock::today()));
    put(c, "bm_id", found ? int(house->FieldByName(QStringLiteral("bm_id")).AsInteger()) : 0);
    double deposits = 0;
    for (const char* yj : {"yj1", "yj2", "yj3", "yj4"}) {
        put(c, yj, houseNum(yj));
        deposits += houseNum(yj);
    }
    // The deposit total is the sum of the four deposits: 500, 200, 0 and 100 give 800.
    put(c, "sbyj", deposits);
    put(c, "fwzj", houseNum("myzj"));
    put(c, "rzds", houseNum("expand13"));
    put(c, "rzqt", houseNum("expand14"));
    for (int i = 1; i <= 6; ++i) {
        const QByteArray f = "field" + QByteArray::number(i);
        put(c, f.constData(), houseNum(f.constData()));
    }
    // The prepaid amount (yjfy) starts at the same monthly rent as fwzj.
    put(c, "yjfy", houseNum("myzj"));

    // The final readings of the house's latest check-out start the new tenancy.
    ClientDataSet* tf = DM->cdsPublic1;
    OpenSql(QStringLiteral("select top 1 * from fw_data_xzl_my..tf where fw_id=") + houseId + ZtAndClause
                + QStringLiteral(" order by tfdate desc"),
            tf);
    tf->First();
    // With no earlier check-out both readings start at 0.
    put(c, "ls", tf->IsEmpty() ? 0.0 : num(*tf, "lskd"));
    put(c, "df", tf->IsEmpty() ? 0.0 : num(*tf, "dbkd"));
    put(c, "jznum", 1);

    // The contract end is kept in yxq1 and yxq2 here; only RecalculateCheckIn moves them to the
    // paid-until date.
    putDueDates(c, false);
    CalcFirstRent(text(c, "jzlx"), cds, num(c, "fwzj"));
}

void RecalculateCheckIn(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const QDate start = date(c, "startdate");
    // Without a valid start date nothing is recalculated and no field changes.
    if (!start.isValid())
        return;
    if (text(c, "jfdate").trimmed() == QLatin1String("-1"))
        put(c, "jfdate", DerivedSettleDay(start));
    putDueDates(c, true);
    CalcFirstRent(text(c, "jzlx"), cds, num(c, "fwzj"));
    put(c, "kdrq", start);
    put(c, "enddate", ContractEndDate(start, int(c.FieldByName(QStringLiteral("jfdate")).AsInteger())));
}

double CheckInTotal(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    // The total is every deposit plus the prepaid rent, rzds, the six fee fields and rzqt, rounded
    // by RoundMoney. Deposits of 800, prepaid 1500, field1 of 50 and the rest 0 give 2350.
    double sum = num(c, "sbyj") + num(c, "yjfy") + num(c, "rzds");
    for (int i = 1; i <= 6; ++i)
        sum += num(c, ("field" + QByteArray::number(i)).constData());
    sum += num(c, "rzqt");
    return RoundMoney(sum);
}

bool ApplyDepositRule(ClientDataSet* cds, const QString& editedText)
{
    // The correction's rule, and the amount received follows the total.
    const bool ok = ApplyCorrectionAmountRule(cds, editedText);
    // hj follows ysje even when the typed text is refused.
    put(*cds, "hj", num(*cds, "ysje"));
    return ok;
}

bool ApplyTotalRule(ClientDataSet* cds, const QString& editedText)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    // Text that is no number leaves ysje as it was and returns false so the caller can refuse the
    // edit; either way hj is copied from ysje.
    const bool ok = typedNumber(editedText).has_value();
    if (ok)
        put(c, "ysje", CheckInTotal(cds));
    put(c, "hj", num(c, "ysje"));
    return ok;
}

bool TakePickedClient(ClientDataSet* cds)
{
    // An empty or non-integer picked id returns false and leaves the row untouched.
    if (PickedId.trimmed().isEmpty() || !IsSqlInteger(PickedId.trimmed()))
        return false;
    ClientDataSet& c = *cds;
    ensureEditing(c);
    put(c, "kh_id", PickedId.trimmed().toInt());
    put(c, "zkhname", PickedName);
    put(c, "lxdh", PickedPhone);
    put(c, "sfzh", PickedIdNo);
    return true;
}

QString CheckInRefusal(const QString& clientName, const QString& settleDayText, const QString& bankText,
                       const QDate& start, const QDate& end)
{
    const QString empty = QStringLiteral("不能为空！");
    // The checks run in order and only the first failure is reported; an empty result means the
    // values are accepted.
    if (clientName.trimmed().isEmpty())
        return QStringLiteral("客户名称") + empty;
    if (settleDayText.trimmed().isEmpty())
        return QStringLiteral("结算时间") + empty;
    if (bankText.trimmed().isEmpty())
        return QStringLiteral("对应银行") + empty;
    // -1 passes SettleDayInput but is refused here, so a check-in is saved only with a settlement
    // day of 0 to 28.
    if (!SettleDayInput(settleDayText) || SettleDayInput(settleDayText).value() < 0)
        return kSettleDayRange;
    // The dates are compared only when both are valid.
    if (start.isValid() && end.isValid() && start > end)
        return QStringLiteral("开始日期不能大于结束日期，请核对！");
    return {};
}

QString HouseBuildingCode(const QString& houseId)
{
    ClientDataSet* c = DM->cdsPublic1;
    // The building is the row in the same account whose expand4 matches the house's expand7; no
    // match gives an empty code.
    OpenSql(QStringLiteral("select b.code from fw_data_xzl_my..baseinfo a,fw_data_xzl_my..baseinfo b where a.flag=4 "
                           "and b.flag=16 and a.expand7=b.expand4 and a.ztname=b.ztname and a.id=")
                + SqlInteger(houseId) + ZtAliasClause,
            c);
    c->First();
    return c->IsEmpty() ? QString() : c->Fields(0).AsString();
}

CheckInStatements CheckInSql(ClientDataSet* cds, const QString& buildingCode)
{
    ClientDataSet& c = *cds;
    const QString houseId = SqlInteger(text(c, "fw_id"));
    const QString clientId = SqlInteger(text(c, "kh_id"));
    const QString code = text(c, "fw_code");
    CheckInStatements s;
    // " and expand10=0": the house is let only while it is still vacant.
    s.house = QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1,myzj=") + SqlText(QString::number(num(c, "fwzj"), 'f', 2))
              + QStringLiteral(",zjyxq=") + SqlText(DateTextIso(date(c, "zjyxq_zx")))
              + QStringLiteral(",zjyxq_sd=") + SqlText(DateTextIso(date(c, "zjyxq_sd")))
              + QStringLiteral(",yj1=") + bare(num(c, "yj1")) + QStringLiteral(",yj2=") + bare(num(c, "yj2"))
              + QStringLiteral(",yj3=") + bare(num(c, "yj3")) + QStringLiteral(",yj4=") + bare(num(c, "yj4"))
              + QStringLiteral(" where flag=4 and id=") + houseId + QStringLiteral(" and expand10=0") + ZtAndClause;
    // The client's row is pointed at the house and given the start date and the room code twice,
    // in zdb and js_man.
    s.client = QStringLiteral("update fw_data_xzl_my..baseinfo set expand8=") + houseId
               + QStringLiteral(",zjyxq=") + SqlText(DateTextIso(date(c, "startdate")))
               + QStringLiteral(",zdb=") + SqlText(code) + QStringLiteral(",expand6=") + SqlText(buildingCode)
               + QStringLiteral(",js_man=") + SqlText(code) + QStringLiteral(" where flag=2 and id=") + clientId
               + ZtAndClause;
    // The house's yskye is reset to 0, tp is cleared and www_date is set to HouseReviewDate of the
    // start.
    s.houseDates = QStringLiteral("update fw_data_xzl_my..baseinfo set yskye=0,tp='',www_date=")
                   + SqlText(DateTextIso(HouseReviewDate(date(c, "startdate"))))
                   + QStringLiteral(" where flag=4 and id=") + houseId + ZtAndClause;
    // The log row names the house by its id.
    s.log = LogInsertSql(QStringLiteral("入住登记"), text(c, "fw_id"), text(c, "zkhname"), text(c, "ztname"));
    return s;
}

void SaveCheckIn(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const QString building = HouseBuildingCode(text(c, "fw_id"));
    // ztname must be set before CheckInSql is called, because the log statement reads it from the
    // row.
    const QString account = HouseAccount(text(c, "fw_id"));
    put(c, "ztname", account);
    const CheckInStatements s = CheckInSql(cds, building);

    put(c, "oprname", OperatorCode);
    put(c, "kdr", OperatorCode);
    put(c, "cs_cb_date", date(c, "startdate"));
    // The amount in words is taken from hj as text through the class library.
    put(c, "dxze", GetAllClass()->FormBasePart->MoneyToChinese(text(c, "hj")));
    put(c, "jzlx_old", text(c, "jzlx"));
    put(c, "sflx", PaymentKindOf(c));

    // The number taken when the form opened is provisional: another desk may
    // have saved a check-in under it meanwhile.
    QString number = text(c, "dj_h");
    const qint64 id = c.FieldByName(QStringLiteral("id")).AsInteger();
    // Each call of this lambda puts the row back in edit, writes the number it is handed and runs
    // a fresh unit of work, so nothing from an earlier attempt carries over.
    const auto save = [&](const QString& n) {
        ensureEditing(c);
        put(c, "dj_h", n);
        tv::core::UnitOfWork uow;
        if (!n.isEmpty())
            RequireFreeNumber(uow, 4, n, id, account);
        // The house update must touch exactly one row; zero rows means the house is no longer
        // vacant, and the unit fails with the room's message.
        uow.exec(s.house, 1, text(c, "fw_code") + QStringLiteral("房号已出租，请核对！"));
        // A client of another account (picked elsewhere) is refused naming
        // the client, as the store names it (a client of no account is every
        // account's).
        uow.forbid(QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag=2 and id=") + SqlInteger(text(c, "kh_id"))
                       + QStringLiteral(" and isnull(ztname,'')<>'' and ztname<>") + SqlText(account),
                   tv::remote::AccountReferenceRefusal(QStringLiteral("客户")));
        // The client picked may have been deleted meanwhile.
        uow.exec(s.client, 1, kClientGone);
        // The house dates and the log run only after both guarded updates have passed.
        uow.exec(s.houseDates);
        uow.exec(s.log);
        postAndCommit(uow, c);
    };
    // With no automatic prefix configured, or a number not carrying it, one save runs with the
    // number as it stands; otherwise SaveWithFreeNumber gets the lambda and the house's account.
    if (DocumentPrefix(4).isEmpty() || !number.startsWith(DocumentPrefix(4)))
        save(number);   // a number typed by hand is the operator's own
    else
        SaveWithFreeNumber(4, number, save, {}, {}, account);
}

QString SwitchMeterOnAfterCheckIn(const QString& houseCode, const QString& account)
{
    // SwitchHouseMeter is called with true for the house code and account given.
    return SwitchHouseMeter(houseCode, true, account);
}

// --- 客户入住纠正 ---------------------------------------------------------------------

const QString kClientGone = QStringLiteral("该客户已被删除，请重新选择客户！");
// SaveCorrection throws this when istrue differs from the value the caller says the row had when
// opened.
const QString kValidityFixed = QStringLiteral("有效标志只能由退房或取消退房修改，不能在这里修改！");
// SaveCorrection throws this for a current tenancy whose kh_id is empty or no positive integer.
const QString kNoClient = QStringLiteral("该入住没有对应的客户，请按“选”选择客户！");
// SaveCorrection throws this when any client field of a past tenancy differs from the stored one.
const QString kEndedTenancyClient = QStringLiteral("该入住已经退房，不能更换客户！");

namespace {
QString listFilter(const char* current, const QString& room, const QString& name)
{
    // isnull lets a row with a null room or name be compared as empty text instead of being left
    // out.
    return QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=") + QLatin1String(current)
           + QStringLiteral(" and isnull(fw_code,'') like ") + SqlLikeContains(room)
           + QStringLiteral(" and isnull(zkhname,'') like ") + SqlLikeContains(name) + ZtAndClause;
}
} // namespace

QString CorrectionSearchSql(bool docLookup, const QString& docNo, const QString& room, const QString& name)
{
    // A document lookup ignores room and name and searches by number under DocLookupClause in
    // place of the account clause.
    if (docLookup)
        // The journal row's own account: numbers restart in every account the head office sees.
        return QStringLiteral("select * from fw_data_xzl_my..client_into where dj_h=") + SqlText(docNo) + DocLookupClause();
    return listFilter("1", room, name) + QStringLiteral(" order by bm_id");
}

QString CorrectionAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1") + ZtAndClause
           + QStringLiteral(" order by bm_id");
}

QString CorrectionHistorySql(const QString& room, const QString& name)
{
    // Past tenancies, newest check-out first.
    return listFilter("0", room, name) + QStringLiteral(" order by tfdate desc");
}

bool ApplyCorrectionAmountRule(ClientDataSet* cds, const QString& editedText)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const bool ok = typedNumber(editedText).has_value();
    // The deposit total is rebuilt only from a valid number: deposits of 300, 0, 0 and 200 give
    // 500. ysje is recomputed from the row either way.
    if (ok)
        put(c, "sbyj", num(c, "yj1") + num(c, "yj2") + num(c, "yj3") + num(c, "yj4"));
    put(c, "ysje", CheckInTotal(cds));
    return ok;
}

TenancyClient TenancyClientOf(ClientDataSet& c)
{
    const QString id = text(c, "kh_id").trimmed();
    // A kh_id that is empty or no integer becomes 0, which SaveCorrection refuses for a current
    // tenancy.
    return {IsSqlInteger(id) ? id.toLongLong() : 0, text(c, "zkhname"), text(c, "lxdh"), text(c, "sfzh")};
}

namespace {
// The stored tenancy, as the unit finds it when it runs.
QString storedTenancy(const QString& tenancyId, const char* column)
{
    // The subquery is evaluated when the unit runs, so it sees the tenancy as stored, not the
    // unsaved edit in the data set.
    return QStringLiteral("(select ") + QLatin1String(column) + QStringLiteral(" from fw_data_xzl_my..client_into where id=")
           + tenancyId + QStringLiteral(")");
}

// The stored tenancy names another client than `to`.
QString clientChanged(const QString& tenancyId, const TenancyClient& to)
{
    // True only while the stored id or name differs from the new client, so a save that keeps the
    // same client leaves the bills and slips untouched.
    return QStringLiteral("exists(select id from fw_data_xzl_my..client_into where id=") + tenancyId
           + QStringLiteral(" and (isnull(kh_id,0)<>") + SqlInteger(to.id) + QStringLiteral(" or isnull(zkhname,'')<>")
           + SqlText(to.name) + QStringLiteral("))");
}
} // namespace

QString TenancyBillsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to)
{
    // The same update limited to the session's accounts by ZtAndClause.
    return TenancyBillsFollowSql(tenancyId, houseId, to, ZtAndClause);
}

QString TenancyBillsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to,
                              const QString& accountClause)
{
    // Only current bills (istrue=1) of the house whose lxr matches the stored name move; yhzh
    // takes the new client's expand19, or '' when he has none.
    const QString t = SqlInteger(tenancyId);
    // Its bills are the house's current ones under the name the tenancy
    // stores: the very rows the settlement, the readings and the scores find
    // by that name. The contact is the new client's, as a bill made now takes it.
    return QStringLiteral("update fw_data_xzl_my..cb set kh_id=") + SqlInteger(to.id) + QStringLiteral(",lxr=")
           + SqlText(to.name) + QStringLiteral(",lxdh=") + SqlText(to.phone) + QStringLiteral(",sfzh=") + SqlText(to.idNo)
           + QStringLiteral(",yhzh=isnull((select expand19 from fw_data_xzl_my..baseinfo where flag=2 and id=")
           + SqlInteger(to.id) + QStringLiteral("),'')") + QStringLiteral(" where istrue=1 and fw_id=") + SqlInteger(houseId)
           + QStringLiteral(" and lxr=isnull(") + storedTenancy(t, "zkhname") + QStringLiteral(",'') and ")
           + clientChanged(t, to)
           + accountClause;
}

QString TenancyFeeSlipsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to)
{
    // The same update limited to the session's accounts by ZtAndClause.
    return TenancyFeeSlipsFollowSql(tenancyId, houseId, to, ZtAndClause);
}

QString TenancyFeeSlipsFollowSql(const QString& tenancyId, const QString& houseId, const TenancyClient& to,
                                 const QString& accountClause)
{
    const QString t = SqlInteger(tenancyId);
    // Its fee slips are the house's slips under the name and contract number
    // the tenancy stores; without a contract number, those collected since it
    // began (an earlier tenancy of the same name keeps its own).
    const QString contract = QStringLiteral("isnull(") + storedTenancy(t, "hth") + QStringLiteral(",'')");
    return QStringLiteral("update fw_data_xzl_my..bfy set khname=") + SqlText(to.name) + QStringLiteral(" where fw_id=")
           + SqlInteger(houseId) + QStringLiteral(" and khname=isnull(") + storedTenancy(t, "zkhname")
           + QStringLiteral(",'') and isnull(hth,'')=") + contract + QStringLiteral(" and (") + contract
           + QStringLiteral("<>'' or expand9>=") + storedTenancy(t, "startdate") + QStringLiteral(") and ")
           + clientChanged(t, to) + accountClause;
}

QString ReplacedClientSql(const QString& tenancyId, const TenancyClient& to)
{
    const QString t = SqlInteger(tenancyId);
    // The old client is read from the stored tenancy when the unit runs, so this must run before
    // the row is applied.
    const QString old = storedTenancy(t, "kh_id");
    // As a check-out leaves him: no longer current, unless he still holds
    // another current tenancy.
    return QStringLiteral("update fw_data_xzl_my..baseinfo set istrue=0 where flag=2 and id=") + old
           + QStringLiteral(" and id<>") + SqlInteger(to.id)
           + QStringLiteral(" and not exists(select id from fw_data_xzl_my..client_into where istrue=1 and kh_id=") + old
           + QStringLiteral(" and id<>") + t + QStringLiteral(")") + ZtAndClause;
}

namespace {
// The client a correction replaces who still rents another house stays that
// tenancy's client: his row points at that house (as its check-in left it),
// not at none, so he stays current for the tidy-up, the lists and pickers.
void pointReplacedClientAtOtherTenancy(tv::core::UnitOfWork& uow, const QString& tenancyId, const QString& houseId,
                                       const TenancyClient& to)
{
    ClientDataSet* c = DM->cdsPublic1;
    // The query runs at once, outside the unit: the newest other current tenancy of the same
    // client in the same account.
    OpenSql(QStringLiteral("select top 1 a.id,a.kh_id,a.fw_id,a.fw_code,a.startdate from fw_data_xzl_my..client_into a,"
                           "fw_data_xzl_my..client_into b where b.id=")
                + tenancyId + QStringLiteral(" and a.kh_id=b.kh_id and a.istrue=1 and a.id<>b.id and a.ztname=b.ztname")
                + ZtAliasClause + QStringLiteral(" order by a.id desc"),
            c);
    c->First();
    if (c->IsEmpty())
        return;
    // The values are copied out before HouseBuildingCode reopens the same scratch set.
    const QString old = SqlInteger(text(*c, "kh_id"));
    const QString other = SqlInteger(text(*c, "id"));
    const QString otherHouse = SqlInteger(text(*c, "fw_id"));
    const QString room = text(*c, "fw_code");
    const QDate start = date(*c, "startdate");
    // Nothing is done when the new client is that same person.
    if (old == SqlInteger(to.id))
        return;
    // The condition expand8 = this house means the client is repointed only while he still points
    // at the corrected house, so this must run before SaveCorrection clears such pointers.
    uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand8=") + otherHouse + QStringLiteral(",js_man=")
             + SqlText(room) + QStringLiteral(",zdb=") + SqlText(room) + QStringLiteral(",expand6=")
             + SqlText(HouseBuildingCode(otherHouse)) + QStringLiteral(",zjyxq=")
             + (start.isValid() ? SqlText(DateTextIso(start)) : QStringLiteral("null"))
             + QStringLiteral(" where flag=2 and id=") + old + QStringLiteral(" and expand8=") + houseId
             // Only while the tenancy corrected still names him and the other one is still his.
             + QStringLiteral(" and exists(select id from fw_data_xzl_my..client_into where id=") + tenancyId
             + QStringLiteral(" and kh_id=") + old + QStringLiteral(") and exists(select id from fw_data_xzl_my..client_into where id=")
             + other + QStringLiteral(" and istrue=1 and kh_id=") + old + QStringLiteral(")") + ZtAndClause);
}
} // namespace

void SaveCorrection(ClientDataSet* cds, bool wasCurrent)
{
    ClientDataSet& c = *cds;
    ensureEditing(c);
    const bool current = c.FieldByName(QStringLiteral("istrue")).AsBoolean();
    // The flag can be changed only by check-out or undoing it, so a mismatch aborts before any
    // statement is built.
    if (current != wasCurrent)
        throw tv::core::UnitOfWorkError(kValidityFixed);
    const TenancyClient client = TenancyClientOf(c);
    if (current && client.id <= 0)
        throw tv::core::UnitOfWorkError(kNoClient);

    tv::core::UnitOfWork uow;
    const QString code = text(c, "fw_code");
    const QString tenancyId = SqlInteger(text(c, "id"));
    if (!current)
        // Who a past tenancy was is history: its client stays as stored.
        uow.forbid(QStringLiteral("select id from fw_data_xzl_my..client_into where id=") + tenancyId
                       + QStringLiteral(" and istrue=0 and (isnull(kh_id,0)<>") + SqlInteger(client.id)
                       + QStringLiteral(" or isnull(zkhname,'')<>") + SqlText(client.name)
                       + QStringLiteral(" or isnull(lxdh,'')<>") + SqlText(client.phone)
                       + QStringLiteral(" or isnull(sfzh,'')<>") + SqlText(client.idNo) + QStringLiteral(")") + ZtAndClause,
                   kEndedTenancyClient);
    if (current) {
        const QString houseId = SqlInteger(text(c, "fw_id"));
        const QString building = HouseBuildingCode(houseId);
        // Before the row is applied: both read the client it stores.
        uow.exec(TenancyBillsFollowSql(tenancyId, houseId, client));
        uow.exec(TenancyFeeSlipsFollowSql(tenancyId, houseId, client));
        uow.exec(ReplacedClientSql(tenancyId, client));
        pointReplacedClientAtOtherTenancy(uow, tenancyId, houseId, client);
        // Every client still pointing at this house is cleared first, so the update below leaves
        // only the new client pointing at it.
        uow.exec(QStringLiteral("update baseinfo set expand8=0,js_man='' where flag=2 and expand8=") + houseId + ZtAndClause);
        // A client a current tenancy names is current (one picked back may not be).
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set istrue=1,expand8=") + houseId
                 + QStringLiteral(",zjyxq=") + SqlText(DateTextIso(date(c, "startdate")))
                 + QStringLiteral(",zdb=") + SqlText(code) + QStringLiteral(",expand6=") + SqlText(building)
                 + QStringLiteral(",js_man=") + SqlText(code) + QStringLiteral(" where flag=2 and id=")
                 + SqlInteger(text(c, "kh_id")) + ZtAndClause,
                 // The client picked may have been deleted meanwhile.
                 1, kClientGone);
        // The house's four deposits follow the corrected row.
        uow.exec(QStringLiteral("update baseinfo set yj1=") + bare(num(c, "yj1")) + QStringLiteral(",yj2=") + bare(num(c, "yj2"))
                 + QStringLiteral(",yj3=") + bare(num(c, "yj3")) + QStringLiteral(",yj4=") + bare(num(c, "yj4"))
                 + QStringLiteral(" where flag=4 and id=") + houseId + ZtAndClause);
        put(c, "cs_cb_date", date(c, "startdate"));
        put(c, "hj", num(c, "ysje"));
        put(c, "dxze", GetAllClass()->FormBasePart->MoneyToChinese(text(c, "hj")));
    }
    uow.exec(LogInsertSql(QStringLiteral("修改"), code, text(c, "zkhname"), text(c, "ztname")));
    // expand30 is filled with the row's account only when it exists and is empty; a set value is
    // never overwritten.
    if (tv::data::Field* f = c.FindField(QStringLiteral("expand30")); f && f->AsString().isEmpty())
        f->setAsString(RowAccount(text(c, "ztname")));
    postAndCommit(uow, c);
}

namespace {
const QString kHasUnpaidBills =
    QStringLiteral("该房号有结算信息，不能删除入住，请先删除结算或进行收费处理，再删除入住信息！");

QString UnpaidCurrentBillsSql(ClientDataSet& c)
{
    // Rows of the house with isover=0 and istrue=1 refuse a delete.
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=0 and istrue=1 and fw_id=")
        + SqlInteger(text(c, "fw_id")) + ZtAndClause;
}
} // namespace

QString DeleteCheckInRefusal(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    // A past tenancy is never refused here.
    if (!c.FieldByName(QStringLiteral("istrue")).AsBoolean())
        return {};
    ClientDataSet* bills = DM->cdsPublic1;
    OpenSql(UnpaidCurrentBillsSql(c), bills);
    if (!bills->IsEmpty())
        return kHasUnpaidBills;
    return {};
}

void DeleteCheckIn(ClientDataSet* cds)
{
    ClientDataSet& c = *cds;
    const bool current = c.FieldByName(QStringLiteral("istrue")).AsBoolean();
    const QString houseId = SqlInteger(text(c, "fw_id"));
    tv::core::UnitOfWork uow;
    // The log row names the room code, with no client name.
    uow.exec(LogInsertSql(QStringLiteral("删除"), text(c, "fw_code"), QString(), text(c, "ztname")));
    if (current) {
        // The house is marked vacant again and its due date cleared, and any client pointing at it
        // is unlinked.
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=0,zjyxq=null where flag=4 and id = ") + houseId
                 + ZtAndClause);
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand8=0 where flag=2 and expand8=") + houseId
                 + ZtAndClause);
    }
    if (current)
        // Checked again in the unit: another desk may have settled the house meanwhile.
        uow.forbid(UnpaidCurrentBillsSql(c), kHasUnpaidBills);
    c.Delete();
    uow.apply(c);
    try {
        uow.commit();
    } catch (...) {
        // On a failed commit the pending deletion is cancelled, so the data set shows the row
        // again before the error is passed on.
        c.CancelUpdates();
        throw;
    }
}
