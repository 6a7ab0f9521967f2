/*
 * Builds the SQL and the input checks behind the forms that change house and tenant data by hand,
 * and runs their saves that write more than one thing. Typed values reach the statements through
 * SqlText, SqlLikeContains and SqlInteger, and the account is added through ZtAndClause or an
 * account clause. The saves post the dataset's pending row, run any extra update and apply the row
 * inside one UnitOfWork, so all of it commits together. The increase-step and rent-free checks
 * return a ready message, or an empty string when the input may be kept.
 */
#include "tenancy/houses/HouseChanges.h"

#include <QRegularExpression>

#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/shared/HouseList.h"

#include "core/RowAccounts.h"
#include "core/AccountContext.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "core/ascidnum.h"

#include "platform/data/ClientDataSet.h"

namespace tv::tenancy {

using tv::data::ClientDataSet;

namespace {

// Appended after the account clause, so ordering always comes last in a statement.
const QString kOrderById = QStringLiteral(" order by bm_id");

// isnull turns a null dxze into '' so such rows are still compared by the LIKE instead of dropping
// out as null.
QString internalCodeCondition(const QString& internalCodeText)
{
    return QStringLiteral(" and isnull(dxze,'') like ") + SqlLikeContains(internalCodeText);
}

} // namespace

QString ChineseNumeral(int n)
{
    static const QString numerals = QStringLiteral("一二三四五六");
    // 3 gives "三" and 6 gives "六"; 0, 7 or a negative number fall back to digits, such as "7".
    return n >= 1 && n <= numerals.size() ? QString(numerals.at(n - 1)) : QString::number(n);
}

// --- forced change -------------------------------------------------------------------------------

QString ForcedChangeTenanciesSql()
{
    // Only rows with istrue=1 are read; these are the tenancies the grid's lookup shows.
    return QStringLiteral("select id,fw_id,fw_code,zkhname,startdate,jzlx,enddate from fw_data_xzl_my..client_into "
                          "where istrue=1")
           + ZtAndClause;
}

QString ForcedChangeSearchSql(const QString& codeText, const QString& internalCodeText)
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and isnull(code,'') like ")
           + SqlLikeContains(codeText) + internalCodeCondition(internalCodeText) + ZtAndClause + kOrderById;
}

QString ForcedChangeAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4") + ZtAndClause + kOrderById;
}

namespace {

QString houseAccountClause(const QString& houseAccount)
{
    return RowAccountClause(houseAccount);
}

} // namespace

QString TenancyPeriodSql(const QString& houseId, const QString& houseAccount)
{
    return QStringLiteral("select id,jzlx from fw_data_xzl_my..client_into where istrue=1 and fw_id=")
           + SqlInteger(houseId) + houseAccountClause(houseAccount);
}

QString PeriodNotReadMessage()
{
    return QStringLiteral("没有读到该房屋的收费类型，不能保存，请重新查询后再处理！");
}

void SaveForcedChange(ClientDataSet& houses, const QString& period)
{
    // The id and account are taken from the row as shown, before Post. SqlInteger checks the id as
    // a whole number so it can go into the update unquoted.
    const QString houseId = SqlInteger(houses.FieldByName(QStringLiteral("id")).AsString());
    const QString account = houseAccountClause(houses.FieldByName(QStringLiteral("ztname")).AsString());
    // Posting first makes the typed house row the one that unit.apply sends.
    if (houses.State() == tv::data::DataSetState::Edit || houses.State() == tv::data::DataSetState::Insert)
        houses.Post();
    tv::core::UnitOfWork unit;
    // An empty period would block every later bill of the tenancy.
    if (!period.trimmed().isEmpty())
        unit.exec(QStringLiteral("update client_into set jzlx=") + SqlText(period)
                  + QStringLiteral(" where istrue=1 and fw_id=") + houseId + account);
    // The period update is queued before the house row, in the same unit, so commit writes both or
    // neither.
    unit.apply(houses);
    unit.commit();
}

// --- display order -------------------------------------------------------------------------------

QString OrderBuildingSql(const QString& label, const QString& account)
{
    QString sql = QStringLiteral("select * from baseinfo where flag=4");
    // The head office lists every account's houses, each account's together.
    if (label == kAllBuildings)
        return sql + ZtAndClause
               + (ZtAndClause.isEmpty() ? QStringLiteral(" order by ztname,code") : QStringLiteral(" order by code"));
    return sql + QStringLiteral(" and expand7=") + SqlText(label) + BuildingAccountClause(account)
           + QStringLiteral(" order by code");
}

QString OrderHousesSql()
{
    // With the account: the head office shows it, each account's houses together.
    return QStringLiteral("select id,expand30,code,expand7,dxze,bm_id,flag,ztname from baseinfo where flag=4") + ZtAndClause
           + (ZtAndClause.isEmpty() ? QStringLiteral(" order by ztname,bm_id") : kOrderById);
}

QStringList ClearOrderAccounts(const ClientDataSet& list)
{
    // A desk clears only its own login account, whatever rows the list holds.
    if (!tv::core::AtHeadOffice())
        return {tv::core::LoginAccount()};
    QStringList accounts;
    // Rows in accounts A, B, A and one with no account give ["A","B"]: each account once, in the
    // order first seen, and only while the list is active.
    for (int r = 0; list.Active() && r < list.RecordCount(); ++r) {
        const QString a = tv::core::RowAccount(list, r);
        if (!a.isEmpty() && !accounts.contains(a))
            accounts << a;
    }
    // The result therefore always holds at least one account for ClearOrderSql to quote.
    if (accounts.isEmpty())
        accounts << tv::core::LoginAccount();
    return accounts;
}

QString ClearOrderSql(const QStringList& accounts)
{
    QStringList quoted;
    for (const QString& a : accounts)
        quoted << SqlText(a);
    // A single account is compared with "="; several become an "in (...)" list of the quoted
    // names.
    const QString which = quoted.size() == 1 ? QStringLiteral("=") + quoted.first()
                                             : QStringLiteral(" in (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("update baseinfo set bm_id=9999 where flag=4 and ztname") + which;
}

QString ClearOrderQuestion()
{
    return QStringLiteral("确定要清除所有的顺序序号吗？");
}

// --- tenant correction ---------------------------------------------------------------------------

bool FillClientFromIdNumber(ClientDataSet& client)
{
    const QString idNo = client.FieldByName(QStringLiteral("expand2")).AsString().trimmed();
    TIDNumInfo info;
    // An empty or unparsable number returns false and leaves the row untouched.
    if (idNo.isEmpty() || !ParseIdNumber(idNo, info))
        return false;
    // Each field is written only when known: the region when FillIdRegion finds it and the birth
    // date when valid. Sex code 1 gives 男, 2 gives 女, and any other code leaves expand1 as it was.
    // The result is true once the number parses, even if none of the three was filled.
    if (FillIdRegion(info))
        client.FieldByName(QStringLiteral("expand5")).setAsString(info.RegionName);
    if (info.BirthDate.isValid())
        client.FieldByName(QStringLiteral("expand9")).setAsString(info.BirthDate.toString(QStringLiteral("yyyy-MM-dd")));
    if (info.Sex == 1)
        client.FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("男"));
    else if (info.Sex == 2)
        client.FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("女"));
    return true;
}

void SaveTenantCorrection(ClientDataSet& client)
{
    const QString clientId = SqlInteger(client.FieldByName(QStringLiteral("id")).AsString());
    // Refused: the row stays as typed, nothing waits in the log.
    SendEditedRow(client, [&] {
        // The row's phone (expand4) and ID number (expand2) go into every current tenancy of this
        // client within the session's account, then the client row is applied in the same unit.
        tv::core::UnitOfWork unit;
        unit.exec(QStringLiteral("update client_into set lxdh=") + SqlText(row::text(client, "expand4"))
                  + QStringLiteral(",sfzh=") + SqlText(row::text(client, "expand2"))
                  + QStringLiteral(" where istrue=1 and kh_id=") + clientId + ZtAndClause);
        unit.apply(client);
        unit.commit();
    });
}

// --- increase steps ------------------------------------------------------------------------------

QDate OneYearAfter(const QDate& date)
{
    // An invalid date returns an invalid one, so an undated step never proposes from itself.
    if (!date.isValid())
        return {};
    // The year is counted through the 8-digit date text and ShiftDate8, the same way the text-date
    // routines count it.
    return DateFromText(ShiftDate8(DateText8(date), 1, 0));
}

StepProposal ProposeStep(int k, const RentSteps& steps, const QDate& today)
{
    // Walks back from step k-1 to the nearest dated step. For k=3, with step 2 undated and step 1
    // dated D at rent 1200, the proposal is one year after D at 1200. For k=1 the loop does not
    // run.
    for (int j = k - 1; j >= 1; --j) {
        const RentStep& earlier = steps.steps[size_t(j - 1)];
        if (earlier.date.isValid())
            return {OneYearAfter(earlier.date), earlier.rent};
    }
    return {OneYearAfter(today), steps.myzj};
}

QString IncreaseStepsRefusal(const RentSteps& steps)
{
    int last = 0;   // the last ticked step so far
    for (int k = 1; k <= 6; ++k) {
        const RentStep& step = steps.steps[size_t(k - 1)];
        if (!step.enabled)
            continue;
        // Each ticked step is compared only with the last ticked step before it. With steps 1 and
        // 3 ticked and step 2 not, step 3 is checked against step 1 and refused as "递增日期三必须大于递增日期一
        // : 1年以上".
        if (last > 0) {
            const QDate earliest = OneYearAfter(steps.steps[size_t(last - 1)].date);
            // A ticked step without a date after another ticked step is refused. When the earlier
            // ticked step has no date, earliest is invalid and only the later step's own date must
            // be valid. A date exactly one year later passes, since only an earlier date is
            // refused.
            if (!step.date.isValid() || (earliest.isValid() && step.date < earliest))
                return QStringLiteral("递增日期") + ChineseNumeral(k) + QStringLiteral("必须大于递增日期")
                       + ChineseNumeral(last) + QStringLiteral(" : 1年以上");
        }
        last = k;
    }
    return {};
}

QString IncreaseListSearchSql(const QString& codeText, const QString& internalCodeText)
{
    return QStringLiteral("select * from baseinfo where flag=4 and expand10=1 and isnull(code,'') like ")
           + SqlLikeContains(codeText) + internalCodeCondition(internalCodeText) + ZtAndClause + kOrderById;
}

QString IncreaseListAllSql()
{
    return QStringLiteral("select * from baseinfo where flag=4 and expand10=1") + ZtAndClause + kOrderById;
}

// --- rent-free months ----------------------------------------------------------------------------

bool IsRentFreeMonth(const QString& text)
{
    // "201507" gives year 2015, month 7, and true. "201513" (month 13), "189912" (year before
    // 1900) and any text with a non-digit give false.
    if (text.size() != 6)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int year = text.left(4).toInt();
    const int month = text.mid(4).toInt();
    return year >= 1900 && month >= 1 && month <= 12;
}

QString RentFreeMonthsRefusal(const std::array<QString, 5>& months)
{
    for (int k = 1; k <= 5; ++k) {
        const QString& m = months[size_t(k - 1)];
        if (m.isEmpty() || IsRentFreeMonth(m))
            continue;
        // Six digits that make no month are told as such, not as a wrong length.
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        // "201513" gets the 不是有效的年月 message; "2015" or "20150a" get 请输入6位数字. Empty months are
        // skipped, so five empty boxes pass.
        if (sixDigits.match(m).hasMatch())
            return QStringLiteral("免租月份") + ChineseNumeral(k) + QStringLiteral("不是有效的年月（如201507）！");
        return QStringLiteral("免租月份") + ChineseNumeral(k) + QStringLiteral("请输入6位数字！");
    }
    return {};
}

QString RentFreeAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and expand10=1") + ZtAndClause
           + kOrderById;
}

QString RentFreeBuildingSql(const QString& label, const QString& account)
{
    // The all-buildings label also drops expand10=1, so vacant houses are listed, unlike
    // RentFreeAllSql.
    if (label == kAllBuildings)
        return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4") + ZtAndClause + kOrderById;
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and expand7=") + SqlText(label)
           + BuildingAccountClause(account) + kOrderById;
}

} // namespace tv::tenancy
