// The quoting routine, the account clauses and the function table.
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/cs_Namechange.h"

#include <gtest/gtest.h>

// SqlText wraps the value in single quotes and doubles every quote inside it, so x' becomes 'x''
// and stays one literal; a null string gives ''.
TEST(SqlText, QuotesAndDoublesEveryQuote)
{
    EXPECT_EQ(SqlText(QStringLiteral("13800000000")), QStringLiteral("'13800000000'"));
    EXPECT_EQ(SqlText(QStringLiteral("x' or '1'='1")), QStringLiteral("'x'' or ''1''=''1'"));
    EXPECT_EQ(SqlText(QString()), QStringLiteral("''"));
}

// Integers may carry a sign and surrounding spaces; decimals also allow a point, even with no
// digit before it; hex, exponents, inner spaces and empty text pass neither check.
TEST(SqlText, NumbersAreCheckedBeforeTheyEnterSql)
{
    struct Case {
        const char* text;
        bool integer;
        bool decimal;
    } cases[] = {
        {"42", true, true},      {" -7 ", true, true}, {"+3", true, true},  {"1.50", false, true},
        {".5", false, true},     {"", false, false},   {"1;drop", false, false}, {"0x10", false, false},
        {"1 2", false, false},   {"1e5", false, false},
    };
    // Each case is checked against both predicates, so a text like 1.50 proves it is a decimal but
    // not an integer.
    for (const Case& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(IsSqlInteger(t), c.integer) << c.text;
        EXPECT_EQ(IsSqlDecimal(t), c.decimal) << c.text;
    }
    // The converters return normalized text, trimming spaces and leading zeros (" 0042" gives
    // "42") and adding a zero before a bare point (".5" gives "0.5"). Bad input raises
    // SqlNumberError instead of returning anything.
    EXPECT_EQ(SqlInteger(QStringLiteral(" 0042")), QStringLiteral("42"));
    EXPECT_EQ(SqlDecimal(QStringLiteral(".5")), QStringLiteral("0.5"));
    EXPECT_THROW(SqlInteger(QStringLiteral("1 or 1=1")), SqlNumberError);
    EXPECT_THROW(SqlDecimal(QStringLiteral("abc")), SqlNumberError);
}

TEST(Session, AccountClausesQuoteTheTypedName)
{
    // The name is kept exactly as typed, spaces included, and quoted by the same rule as SqlText.
    ResetSession();
    SetAccountName(QStringLiteral(" 138 "));
    EXPECT_EQ(ZtName, QStringLiteral(" 138 "));
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname=' 138 '"));
    EXPECT_EQ(ZtWhereClause, QStringLiteral(" where ztname=' 138 '"));
    EXPECT_EQ(ZtAliasClause, QStringLiteral(" and a.ztname=' 138 '"));

    SetAccountName(QStringLiteral("a'b"));
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='a''b'"));

    // The head office sees every account, also after another name.
    SetAccountName(QStringLiteral("总公司"));
    // The head office name clears all three clauses even though a quoted name was set just before.
    EXPECT_TRUE(ZtAndClause.isEmpty());
    EXPECT_TRUE(ZtWhereClause.isEmpty());
    EXPECT_TRUE(ZtAliasClause.isEmpty());
    ResetSession();
}

// A statement about one row keeps to that row's account, at the head office
// too; a row that names no account keeps to the session's.
TEST(Session, ARowsAccountClauseKeepsToTheRowsOwnAccount)
{
    // Each case gives the session account, the row's account, the alias, the expected clause and
    // the expected RowAccount. A blank or whitespace-only row account falls back to the session's,
    // so 总公司 with "  " gives no clause and the account 总公司.
    struct Case {
        const char* session;
        const char* row;
        const char* alias;
        const char* clause;
        const char* account;
    } cases[] = {
        {"总公司", "A店", "", " and ztname='A店'", "A店"},
        {"总公司", "A店", "a", " and a.ztname='A店'", "A店"},
        {"总公司", "", "", "", "总公司"},
        {"总公司", "  ", "a", "", "总公司"},
        {"总公司", "x'y", "", " and ztname='x''y'", "x'y"},
        {"B店", "", "", " and ztname='B店'", "B店"},
        {"B店", "", "b", " and b.ztname='B店'", "B店"},
        {"B店", "B店", "", " and ztname='B店'", "B店"},
    };
    for (const Case& c : cases) {
        // The session is reset for each case so that one case's account cannot leak into the next.
        ResetSession();
        SetAccountName(QString::fromUtf8(c.session));
        const QString row = QString::fromUtf8(c.row);
        EXPECT_EQ(RowAccountClause(row, QString::fromUtf8(c.alias)), QString::fromUtf8(c.clause)) << c.session << c.row;
        EXPECT_EQ(RowAccount(row), QString::fromUtf8(c.account)) << c.session << c.row;
    }
    // The journal's document look-up is the same rule.
    DocLookupAccount = QStringLiteral("A店");
    // Setting DocLookupAccount to A店 gives the same clause the row rule gives for a row under A店.
    EXPECT_EQ(DocLookupClause(), QStringLiteral(" and ztname='A店'"));
    ResetSession();
}

TEST(Session, StartsWithEveryRightOffAndNoFunction)
{
    // The rights and codes are set first so that ResetSession is seen clearing them, not just
    // finding them unset.
    CanAudit = true;
    FunctionCode = 14;
    HousePickMode = 2;
    ResetSession();
    EXPECT_FALSE(CanViewJournal || CanCorrectCharges || CanAudit || CanCollectRent || CanForceChange
                 || CanEditPaidBills);
    EXPECT_EQ(FunctionCode, 0);
    EXPECT_EQ(HousePickMode, 0);
    EXPECT_FALSE(LoginCancelled);
}

TEST(NameChange, CodesAndTitlesOfTheFunctionTable)
{
    struct Case {
        const char* name;
        int code;
        const char* title;
    } cases[] = {
        {"act_client_fh", 1, "信息综合查询"}, {"act_stat_mx", 2, "流水帐"},
        {"act_start_system", 5, "基本设置"},   {"act_client_lr", 13, "客户资料录入"},
        {"act_client_fw", 14, "房屋信息管理"}, {"act_other_sbpc", 17, "其他收入"},
        {"act_other_khsj", 18, "客户事件记录"}, {"act_plcb", 21, "批量抄表"},
        {"act_client_into", 26, "客户入住纠正"}, {"act_sf_cb", 27, "每月抄表"},
        {"act_sf", 28, "租户交钱"},           {"act_opr_edit", 35, "操作员管理"},
        {"act_change_pwd", 40, "更改密码"},   {"act_close", 41, "退出"},
        {"act_base_hx", 66, "房屋类型设置"},   {"act_base_maintp", 68, "主页..."},
        {"act_base_add", 81, "房屋楼栋设置"},  {"act_other_whtype", 83, "支出类型设置"},
        {"act_other_wh", 84, "其他支出"},      {"act_sftf", 87, "退房信息纠正"},
        {"act_kzt", 109, "基础设置"},          {"act_cwjz", 111, "收费纠正"},
        {"act_sf1", 112, "收费数据纠正"},      {"act_fwsb", 201, "设备查看分析"},
        {"act_qtsr_type", 203, "其他收入类型"}, {"act_dx", 300, "短信群发收费通知"},
        {"act_sflx", 305, "收费类型"},         {"act_gdzc", 567, "固定支出管理"},
        {"act_yz", 678, "业主资料登记"},
    };
    TclassNameChange* names = GetNameChange();
    // The table's size must equal the number of cases, so an entry the list below leaves out would
    // fail here.
    EXPECT_EQ(TclassNameChange::Table().size(), std::size(cases));
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(names->ActionCode(name), c.code) << c.name;
        QString title = QStringLiteral("before");
        names->ActionCaption(name, title);
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.name;
    }
    // Lookups are exact and case-sensitive; an unknown name gives code 0 and leaves the caller's
    // title untouched.
    for (const char* none : {"act_databack", "act_zhlx", "ACT_CLIENT_FW", "act_client_Fw", ""}) {
        EXPECT_EQ(names->ActionCode(QString::fromLatin1(none)), 0) << none;
        QString title = QStringLiteral("kept");
        names->ActionCaption(QString::fromLatin1(none), title);
        EXPECT_EQ(title, QStringLiteral("kept"));
    }
}
