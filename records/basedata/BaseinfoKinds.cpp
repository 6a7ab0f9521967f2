/*
 * Holds the tables and SQL builders behind the base-data editor's kinds of baseinfo rows. The page
 * table ties each function code to its flag, page index and message words. RefreshSql,
 * PageOfFunction and the income and expense builders read that table or the flag constants to
 * build SQL text limited by an account clause. ReferencesOf lists, for each kind, the queries that
 * find rows still pointing at a row. ReferenceOf runs them at once through the data module's
 * scratch set, while ForbidReferences hands them to a unit of work to be checked when it runs.
 */
#include "records/basedata/BaseinfoKinds.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/text/Gbk.h"

#include <QLocale>
#include <cmath>

namespace tv::records {

namespace {

// Entries are in page-control order, so pageIndex equals the position. An empty saveWord marks a
// kind kept without a unique key, and an empty deleteWord gives no kind word for the delete
// question.
const KindPage kPages[] = {
    {17, 0, FlagIncome, "收入", "cdsSbpc", "其它收入输入框", "", "其它收入"},
    {66, 1, FlagHouseType, "户型", "cdsHx", "房屋类型输入框", "房屋类型", "房屋类型"},
    {81, 2, FlagBuilding, "地址", "cdsAdd", "房屋楼栋输入框", "楼栋号", "地址信息"},
    {83, 3, FlagExpenseType, "支类", "cdsWhtype", "支出类型输入框", "支出类型", "支出类型"},
    {84, 4, FlagExpense, "支出", "cdsWh", "其他支出输入框", "", "支出信息"},
    {35, 5, FlagOperator, "操作员", "cdsOpr", "操作员输入框", "操作员", "操作员信息"},
    {203, 6, FlagIncomeType, "收类", "cdsQtsr_type", "其他收入类型输入框", "", "收入类型"},
    {678, 7, FlagOwner, "业主", "cdsYz", "业主房源输入框", "", ""},
    {567, 8, FlagFixedExpense, "固定", "cdsGdzc", "其他固定支出输入框", "", ""},
    {305, 9, FlagBank, "银行", "cdsSflx", "收费类型输入框", "收费类型", "收费类型"},
    {18, 10, FlagEvent, "事件", "cdsKhsj", "客户事件输入框", "", "客户事件"},
};

// Thirteen column and caption pairs, shown as check boxes in this order. expand25 sits among the
// isby columns and is read the same way.
const OperatorRight kRights[] = {
    {"isby2", "基础设置"},        {"isby7", "流水帐"},           {"isby21", "收费纠正"},
    {"isby26", "每月抄表"},       {"isby29", "租户交钱"},        {"isby31", "信息综合查询"},
    {"isby23", "客户资料"},       {"isby24", "房屋信息"},        {"expand25", "数据审核权力"},
    {"isby25", "房屋楼栋"},       {"isby22", "强行变更功能"},    {"isby32", "已收租数据操作"},
    {"isby27", "操作员管理"},
};

// The tail goes after the account clause, so an "order by" always ends the statement.
QString baseList(int flag, const QString& clause, const char* tail = "")
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=") + QString::number(flag) + clause
           + QString::fromUtf8(tail);
}

// Document lookup ignores the text filter and both dates. Otherwise isnull lets a row whose column
// is null still match an empty filter. Comparing convert style 112 (yyyyMMdd text) drops the time
// of day, so rows from any hour of the end day are included.
QString slipQuery(int flag, const QString& docNo, const QString& filterColumn, const QString& filter,
                  bool docLookup, const QDate& start, const QDate& end, const QString& clause)
{
    const QString head = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=") + QString::number(flag);
    if (docLookup)
        return head + QStringLiteral(" and dj_h=") + SqlText(docNo.trimmed()) + clause;
    return head + QStringLiteral(" and isnull(") + filterColumn + QStringLiteral(",'') like ") + SqlLikeContains(filter)
           + QStringLiteral(" and convert(char(8), expand9, 112) >= ")
           + SqlText(start.toString(QStringLiteral("yyyyMMdd")))
           + QStringLiteral(" and convert(char(8), expand9, 112) <= ")
           + SqlText(end.toString(QStringLiteral("yyyyMMdd"))) + clause + QStringLiteral(" order by expand9");
}

// First row of a reference query, through the data module's scratch set.
bool anyRow(const QString& sql)
{
    return OpenSqlHasRows(sql, DM->cdsPublic);
}

} // namespace

const KindPage* KindPages()
{
    return kPages;
}

int KindPageCount()
{
    return int(std::size(kPages));
}

// A linear scan that returns the first matching entry, or nullptr.
const KindPage* PageOfFunction(int functionCode)
{
    for (const KindPage& p : kPages)
        if (p.functionCode == functionCode)
            return &p;
    return nullptr;
}

QString RefreshSql(int functionCode, const QString& clause)
{
    switch (functionCode) {
    case 18:
        // Events are listed newest first by expand9; the other kinds keep the server's order.
        return baseList(FlagEvent, clause, " order by expand9 desc");
    case 35:
    case 66:
    case 81:
    case 83:
    case 203:
    case 305:
        // Each of these six codes has a page in kPages, so the lookup here never yields null.
        return baseList(PageOfFunction(functionCode)->flag, clause);
    case 567:
        // Only rows with istrue=1 are listed for the fixed-expense and owner kinds.
        return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=567 and istrue=1") + clause;
    case 678:
        return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=678 and istrue=1") + clause;
    default:
        return QString();
    }
}

QString IncomeQuerySql(bool docLookup, const QString& docNo, const QString& roomFilter, const QDate& start,
                       const QDate& end, const QString& clause)
{
    return slipQuery(FlagIncome, docNo, QStringLiteral("code"), roomFilter, docLookup, start, end, clause);
}

QString ExpenseQuerySql(bool docLookup, const QString& docNo, const QString& titleFilter, const QDate& start,
                        const QDate& end, const QString& clause)
{
    return slipQuery(FlagExpense, docNo, QStringLiteral("name"), titleFilter, docLookup, start, end, clause);
}

// Both tables are baseinfo, so the clause must name its columns by alias a. The inner join on
// main_tree returns no row for a slip without a matching type row (flag 114 for income, 22 for
// expenses).
QString IncomeSlipSql(qint64 id, const QString& aliasClause)
{
    return QStringLiteral("select a.*,b.code as srlx from fw_data_xzl_my..baseinfo a,baseinfo b where a.flag=8 and "
                          "b.flag=114 and a.main_tree=b.id and a.id = ")
           + SqlInteger(id) + aliasClause;
}

QString ExpenseSlipSql(qint64 id, const QString& aliasClause)
{
    return QStringLiteral("select a.*,b.code as zclx from fw_data_xzl_my..baseinfo a,baseinfo b where a.flag=23 and "
                          "b.flag=22 and a.main_tree=b.id and a.id = ")
           + SqlInteger(id) + aliasClause;
}

QString CurrentTenantSql(const QString& roomCode, const QString& clause)
{
    return QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1 and fw_code=") + SqlText(roomCode)
           + clause;
}

// The house id alone picks the row, so no account clause is added.
QString CurrentTenantOfHouseSql(const QString& houseId)
{
    return QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1 and fw_id=") + SqlInteger(houseId);
}

// "A" is one byte and fails; "A1" or a single Chinese character is two bytes and passes.
bool BuildingNumberLongEnough(const QString& trimmedNumber)
{
    return tv::text::gbkLength(trimmedNumber) >= 2;
}

// Thirty-three columns in all: 4 named ones, is_field1–6, isby1–9, isby21–31 and isby33–35. isby10
// to isby20 and isby32 are not set here.
QStringList OperatorFalseColumns()
{
    QStringList columns{QStringLiteral("expand17"), QStringLiteral("expand21"), QStringLiteral("expand22"),
                        QStringLiteral("expand25")};
    for (int i = 1; i <= 6; ++i)
        columns << QStringLiteral("is_field%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        columns << QStringLiteral("isby%1").arg(i);
    for (int i = 21; i <= 31; ++i)
        columns << QStringLiteral("isby%1").arg(i);
    for (int i = 33; i <= 35; ++i)
        columns << QStringLiteral("isby%1").arg(i);
    return columns;
}

const OperatorRight* OperatorRights()
{
    return kRights;
}

int OperatorRightCount()
{
    return int(std::size(kRights));
}

// The clause comes from the row's own account, not from the caller's page. A building with a blank
// number gets no queries, so it counts as unused. A bank row gives seven queries: two on baseinfo
// and one for each of five tables, all matched on sflx_type. Other kinds give an empty list.
std::vector<Reference> ReferencesOf(int flag, qint64 id, const QString& buildingNumber, const QString& account)
{
    const QString key = SqlInteger(id);
    const QString clause = RowAccountClause(account);
    auto base = [&](const QString& condition) {
        return QStringLiteral("select id from fw_data_xzl_my..baseinfo where ") + condition + clause;
    };
    auto table = [&](const char* name, const QString& condition) {
        return QStringLiteral("select id from fw_data_xzl_my..") + QLatin1String(name) + QStringLiteral(" where ")
               + condition + clause;
    };
    std::vector<Reference> refs;
    switch (flag) {
    case FlagBuilding:
        if (buildingNumber.trimmed().isEmpty())
            break;
        // The number is trimmed so a building saved with stray spaces still matches its houses and
        // owner sources.
        refs.push_back({base(QStringLiteral("flag=4 and expand7=") + SqlText(buildingNumber.trimmed())),
                        QStringLiteral("房屋")});
        refs.push_back({base(QStringLiteral("flag=678 and expand7=") + SqlText(buildingNumber.trimmed())),
                        QStringLiteral("业主房源")});
        break;
    case FlagBank:
        refs.push_back({base(QStringLiteral("flag in (8,23,111,999) and cw_id=") + key), QStringLiteral("收支记录")});
        refs.push_back({base(QStringLiteral("flag=222 and main_tree=") + key), QStringLiteral("银行互转")});
        for (const char* t : {"client_into", "cb", "tf", "bfy", "bfy_yz"})
            refs.push_back({table(t, QStringLiteral("sflx_type=") + key), QStringLiteral("收费记录")});
        break;
    case FlagExpenseType:
        refs.push_back({base(QStringLiteral("flag in (23,111,567) and main_tree=") + key), QStringLiteral("支出记录")});
        break;
    case FlagIncomeType:
        refs.push_back({base(QStringLiteral("flag=8 and main_tree=") + key), QStringLiteral("其它收入")});
        break;
    default:
        break;
    }
    return refs;
}

// Queries run in list order and stop at the first that finds a row, so a building used by both
// houses and owner sources is reported as 房屋.
QString ReferenceOf(int flag, qint64 id, const QString& buildingNumber, const QString& account)
{
    for (const Reference& r : ReferencesOf(flag, id, buildingNumber, account))
        if (anyRow(r.sql))
            return r.what;
    return QString();
}

// No query is sent here: each reference is registered on the unit and tested only when the unit
// runs, each with its own message.
void ForbidReferences(tv::core::UnitOfWork& unit, int flag, qint64 id, const QString& buildingNumber,
                      const QString& word, const QString& account)
{
    for (const Reference& r : ReferencesOf(flag, id, buildingNumber, account))
        unit.forbid(r.sql, InUseMessage(word, r.what));
}

QString InUseMessage(const QString& word, const QString& what)
{
    return QStringLiteral("此") + word + QStringLiteral("已经被") + what + QStringLiteral("使用，不能进行删除！");
}

// Blank or whitespace text counts as "0". The C locale makes '.' the only decimal mark, and group
// separators are refused, so "1,000" fails. "12.5" passes and comes back trimmed but not
// reformatted. On failure, normalized is left untouched.
bool AmountText(const QString& text, QString& normalized)
{
    const QString t = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    // A result that is infinite or NaN is refused even when the parse itself succeeds.
    if (!ok || !std::isfinite(v))
        return false;
    normalized = t;
    return true;
}

} // namespace tv::records
