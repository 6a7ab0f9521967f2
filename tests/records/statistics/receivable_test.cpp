// 房租应收已收表: counts that match their lists, the grace days, the scores
// shown beside arrears and contracts, the building filter and two accounts
// sharing room codes.
#include "tests/records/RecordsTestBase.h"

#include "platform/data/ClientDataSet.h"
#include "records/statistics/RentReceivable.h"
#include "records/statistics/uStat_mx3_21.h"
#include "tenancy/shared/BuildingLabels.h"

#include <QTabWidget>

namespace {

using tv::records::ReceivableTab;

class Receivable : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp(); // today is 2024-03-15
        // The form reads these settings when it is built. An advance of 0 means no grace days.
        // ContractDueDays of 30 lets A#102, whose contract ends 2024-04-01, reach the contract tab
        // 17 days out.
        SettleAdvanceDays = QStringLiteral("0");
        ContractDueDays = QStringLiteral("30");
        // All three buildings are made first, so the building filter later has a label for A, B
        // and C, including C, which has no due rooms.
        auto make = builders();
        for (const char* b : {"A", "B", "C"})
            make.building({.number = b});
        // Makes a house with a tenancy that starts 2024-01-01 and is paid until paidUntil, with an
        // optional end date. It returns the house id so bills can be attached to it.
        auto rented = [&](const char* code, const char* tenant, const char* paidUntil, const char* end = "") {
            const qint64 h = make.house({.code = code});
            make.tenancy({.houseId = h, .clientName = tenant, .startDate = "2024-01-01", .endDate = end,
                          .paidUntil = paidUntil});
            return h;
        };
        // A#101 is paid until five days ahead, so it is due this month with 天数差 5 (20 − 15), or 8
        // with three grace days.
        rented("A#101", "张三", "2024-03-20");
        // A#102 is paid until five days ago, which puts it in arrears with 5 days. Its end date 17
        // days ahead also puts it on the contract tab.
        const qint64 a102 = rented("A#102", "李四", "2024-03-10", "2024-04-01");
        // B#201 is paid until April and has a paid March bill, so it shows only on the received
        // tab.
        const qint64 b201 = rented("B#201", "王五", "2024-04-30");
        // B#202 has no tenancy. Vacant since 03-01 gives 14 idle days on 2024-03-15.
        make.house({.code = "B#202", .vacantSince = "2024-03-01"});
        const qint64 b203 = make.house({.code = "B#203"});
        // With settleDay 0 and a March zjyxq_zx (set below), B#203 is charge-free this month.
        // Without grace it is also due, 16 days out (31 − 15). With grace it drops out of the due
        // tab.
        make.tenancy({.houseId = b203, .clientName = "赵六", .startDate = "2024-01-01", .settleDay = 0,
                      .paidUntil = "2024-03-31"});
        // With three grace days C#301 moves from arrears to due (12 + 3 = 15, so 0 days). C#302
        // stays in arrears (11 + 3 = 14).
        rented("C#301", "孙七", "2024-03-12"); // three days ago
        rented("C#302", "周八", "2024-03-11"); // four days ago
        // This March date is what the charge-free tab and the grace-mode exclusion in oldDue look
        // for.
        make.exec(QStringLiteral("update client_into set zjyxq_zx='2024-03-31' where fw_code='B#203'"));
        // Deposits are 500 and 300 plus two nulls. The contract tab must show 押金合计 800, so the
        // nulls add nothing.
        make.exec(QStringLiteral("update client_into set yj1=500,yj2=300,yj3=null,yj4=null where fw_code='A#102'"));
        // This paid March bill, total 1000, is the received tab's one row and its footer sum.
        make.bill({.houseId = b201, .clientName = "王五", .periodStart = "2024-03-01", .periodEnd = "2024-03-31",
                   .total = 1000, .paid = true, .payDate = "2024-03-02"});
        // 李四 paid 130 days late; a former tenant of the same house paid on time.
        make.bill({.houseId = a102, .month = "202401", .clientName = "李四", .periodStart = "2024-01-01",
                   .paid = true, .payDate = "2024-05-09"});
        make.bill({.houseId = a102, .month = "202312", .clientName = "王二", .periodStart = "2023-12-01",
                   .paid = true, .payDate = "2023-11-30"});
        // 130 late days on 李四's bill push the score down to its floor of 0 with grade 不诚信.
        make.exec(QStringLiteral("update cb set qfday1=130 where lxr='李四'"));
        // The last full analysis, which the tabs must leave alone.
        make.exec(QStringLiteral("insert into cx_zs(fw_code,lxr,cxzs,cxdj,ztname) values('A#102','李四',0,'不诚信','%1')")
                      .arg(ZtName));
        // Another account with the same room codes.
        auto other = tvtest::Builders([this](const QString& s) { ExecSql(s); },
                                      [](const QString& t) { return qint64(GetMaxId(t)); }, QStringLiteral("other"));
        // In the other account, B#201 is paid until 03-01 and A#102 is paid until 04-30 with a
        // punctual bill. None of these may show in this account's tabs or lend anything to 李四's
        // score.
        const qint64 o201 = other.house({.code = "B#201"});
        other.tenancy({.houseId = o201, .clientName = "别人甲", .startDate = "2024-01-01", .paidUntil = "2024-03-01"});
        const qint64 o102 = other.house({.code = "A#102"});
        other.tenancy({.houseId = o102, .clientName = "别人乙", .startDate = "2024-01-01", .paidUntil = "2024-04-30"});
        other.bill({.houseId = o102, .clientName = "别人乙", .periodStart = "2024-01-01", .paid = true,
                    .payDate = "2024-01-01"});
    }
    // Looks up the column by its UTF-8 caption and collects that column's display text for every
    // row, in grid order.
    static QStringList column(tv::widgets::GridView* g, const char* caption)
    {
        QStringList r;
        const int c = g->columnByCaption(QString::fromUtf8(caption));
        for (int i = 0; i < g->rowCount(); ++i)
            r << g->displayText(i, c);
        return r;
    }
    // Collects the tab captions in tab order. Each one ends with its row count in parentheses.
    QStringList captions(TfrmStat_mx3_21& f)
    {
        QStringList r;
        for (int i = 0; i < f.RzPageControl1->count(); ++i)
            r << f.RzPageControl1->tabText(i);
        return r;
    }
    // Chooses each tab and gives its room codes.
    QList<QStringList> allRows(TfrmStat_mx3_21& f)
    {
        QList<QStringList> r;
        // The form has exactly six tabs. Each is made current before its grid is read, as the
        // other tests also do for every tab past the first.
        for (int i = 0; i < 6; ++i) {
            f.RzPageControl1->setCurrentIndex(i);
            r << column(f.cxGrid[i], "房号");
        }
        return r;
    }
};

TEST_F(Receivable, EachTabsCountIsTheRowsItsListShows)
{
    // Runs once without grace and once with three grace days. The form is built inside the loop so
    // each run picks up the setting.
    for (const char* advance : {"0", "-3"}) {
        SettleAdvanceDays = QString::fromLatin1(advance);
        TfrmStat_mx3_21 form;
        form.show();
        const QStringList caps = captions(form);
        const QList<QStringList> rows = allRows(form);
        // Under either setting, the number in parentheses on each caption must equal the rows its
        // grid lists.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(caps[i].endsWith(QStringLiteral("(%1)").arg(rows[i].size()))) << advance << " " << i;
        if (QLatin1String(advance) == QLatin1String("0")) {
            // The arrears caption starts with a space, and the month tabs take today's month.
            EXPECT_EQ(caps, (QStringList{"3月应收房租(2)", "3月已收房租(1)", " 当前欠费(3)", "3月不收房租(1)",
                                         "目前闲置(1)", "合同到期(1)"}));
            EXPECT_EQ(rows, (QList<QStringList>{{"A#101", "B#203"},
                                                {"B#201"},
                                                {"A#102", "C#301", "C#302"},
                                                {"B#203"},
                                                {"B#202"},
                                                {"A#102"}}));
        } else {
            // Due three days after the paid-until date: paid until three days ago
            // is receivable today, four days ago is in arrears.
            EXPECT_EQ(rows[0], (QStringList{"C#301", "A#101"}));
            // 天数差 runs from today to paid-until plus the grace days: C#301 gives 12 + 3 − 15 = 0
            // and A#101 gives 20 + 3 − 15 = 8. In both settings the rows come out in ascending day
            // difference.
            EXPECT_EQ(column(form.cxGrid[0], "天数差"), (QStringList{"0", "8"}));
            // A#102 (10 + 3 = 13) and C#302 (11 + 3 = 14) still fall before the 15th, so they stay
            // in arrears.
            EXPECT_EQ(rows[2], (QStringList{"A#102", "C#302"}));
        }
    }
}

TEST_F(Receivable, ListsShowTheirOwnAccountsTenantsDaysDepositsAndScores)
{
    TfrmStat_mx3_21 form;
    form.show();
    // The first grid is read straight after show. Its days are 20 − 15 = 5 for 张三 and 31 − 15 = 16
    // for 赵六.
    EXPECT_EQ(column(form.cxGrid[0], "客户名称"), (QStringList{"张三", "赵六"}));
    EXPECT_EQ(column(form.cxGrid[0], "天数差"), (QStringList{"5", "16"}));
    form.RzPageControl1->setCurrentIndex(1);
    EXPECT_EQ(column(form.cxGrid[1], "客户名称"), (QStringList{"王五"}));
    // Footer of column 5 on the received tab: the single 1000 bill.
    EXPECT_EQ(form.cxGrid[1]->footerText(5), QStringLiteral("1000"));

    form.RzPageControl1->setCurrentIndex(2);
    auto* qf = form.cxGrid[2];
    EXPECT_EQ(column(qf, "客户名称"), (QStringList{"李四", "孙七", "周八"}));
    // Arrears days are today minus paid-until (15 − 10, 15 − 12, 15 − 11), with rows in code
    // order.
    EXPECT_EQ(column(qf, "欠费天数"), (QStringList{"5", "3", "4"}));
    // The current tenant's score, by the one rule (never below 0); the former
    // tenant's bills lend nothing.
    EXPECT_EQ(column(qf, "诚信指数"), (QStringList{"0", "", ""}));
    EXPECT_EQ(column(qf, "诚信等级"), (QStringList{"不诚信", "", ""}));

    form.RzPageControl1->setCurrentIndex(4);
    // From 2024-03-01 to 2024-03-15 is 14 days.
    EXPECT_EQ(column(form.cxGrid[4], "闲置天数"), (QStringList{"14"}));

    form.RzPageControl1->setCurrentIndex(5);
    auto* dq = form.cxGrid[5];
    EXPECT_EQ(column(dq, "客户名称"), (QStringList{"李四"}));
    // From 2024-03-15 to the contract end 2024-04-01 is 17 days.
    EXPECT_EQ(column(dq, "到期天差"), (QStringList{"17"}));
    EXPECT_EQ(column(dq, "押金合计"), (QStringList{"800"}));
    // 租金有效期 shows the paid-until date, not the contract end.
    EXPECT_EQ(column(dq, "租金有效期"), (QStringList{"2024-03-10"}));
    EXPECT_EQ(column(dq, "诚信等级"), (QStringList{"不诚信"}));
    // The footer uses two decimals while the cell shows 800.
    EXPECT_EQ(dq->footerText(dq->columnByCaption(QStringLiteral("押金合计"))), QStringLiteral("800.00"));

    // The full analysis' table is as it was; no other account's rows were touched.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cx_zs where ztname='%1'").arg(ZtName)),
              QStringLiteral("1"));
}

// The arrears tab scores as the home page and the full analysis do: a bill
// paid early does not buy back days another bill was late.
TEST_F(Receivable, ABillPaidEarlyOffsetsNoLateDays)
{
    // Finds C#301's house id in this account by flag 4 and code, so the new bills attach to that
    // house.
    const QString house = server.value(
        QStringLiteral("select id from baseinfo where flag=4 and code='C#301' and ztname='%1'").arg(ZtName));
    auto make = builders();
    const qint64 late = make.bill({.houseId = house.toLongLong(), .houseCode = "C#301", .month = "202401", .clientName = "孙七",
                                   .periodStart = "2024-01-01", .paid = true});
    const qint64 early = make.bill({.houseId = house.toLongLong(), .houseCode = "C#301", .month = "202402", .clientName = "孙七",
                                    .periodStart = "2024-02-01", .paid = true});
    // January's bill is 45 days late. February's −10 means it was paid ten days early.
    make.exec(QStringLiteral("update cb set qfday1=45 where id=%1").arg(late));
    make.exec(QStringLiteral("update cb set qfday1=-10 where id=%1").arg(early));
    TfrmStat_mx3_21 form;
    form.show();
    form.RzPageControl1->setCurrentIndex(2);
    EXPECT_EQ(column(form.cxGrid[2], "客户名称"), (QStringList{"李四", "孙七", "周八"}));
    // 孙七's 55 is 100 less the 45 late days. Letting the early ten days offset them would give 65.
    // 周八 has no bills, so the cell stays blank.
    EXPECT_EQ(column(form.cxGrid[2], "诚信指数"), (QStringList{"0", "55", ""}));
    EXPECT_EQ(column(form.cxGrid[2], "诚信等级"), (QStringList{"不诚信", "不诚信", ""}));
}

TEST_F(Receivable, TheBuildingFilterKeepsTheFirstTabsCondition)
{
    TfrmStat_mx3_21 form;
    form.show();
    // Each case pairs a building label to click with the room codes the due tab must then show.
    const struct {
        const char* label;
        QStringList rooms;
    } cases[] = {{"A", {"A#101"}}, {"B", {"B#203"}}, {"C", {}}, {"全部楼栋", {"A#101", "B#203"}}};
    for (const auto& c : cases) {
        form.Panel_ld->click(QString::fromUtf8(c.label));
        EXPECT_EQ(column(form.cxGrid[0], "房号"), c.rooms) << c.label;
    }
    const auto ctx = tv::records::CurrentReceivableContext();
    // A label containing a quote must appear exactly once, with the quote doubled, as an SQL
    // literal in the due statement.
    EXPECT_EQ(tv::records::ReceivableDueByBuildingSql(ctx, QStringLiteral("A'B")).count(QStringLiteral("'A''B'")), 1);
}

// Each house is looked up by its own code in the month's paid bills and
// charge-free tenancies and finds its tenancy by the code: the due and arrears
// rows are those of the statements that walked the whole account, at a desk
// and at the head office, with another account's houses, bills and tenancies
// on the same room codes and with a bill whose room code is empty (which
// leaves "not in" unknown, so none of its account's houses is due).
TEST_F(Receivable, DueAndArrearsLookedUpByCodeAreTheRowsOfTheWholeAccountStatements)
{
    // Gives the other account an A#101 tenant 张三, charge-free and paid for March, so the same code
    // and tenant exist in two accounts.
    auto other = tvtest::Builders([this](const QString& s) { ExecSql(s); },
                                  [](const QString& t) { return qint64(GetMaxId(t)); }, QStringLiteral("other"));
    const qint64 o101 = other.house({.code = "A#101"});
    other.tenancy({.houseId = o101, .clientName = "张三", .startDate = "2024-01-01", .settleDay = 0,
                   .paidUntil = "2024-03-20"});
    other.bill({.houseId = o101, .clientName = "张三", .periodStart = "2024-03-01", .periodEnd = "2024-03-31",
                .paid = true, .payDate = "2024-03-03"});
    // Marks every tenancy in the other account as charge-free in March.
    ExecSql(QStringLiteral("update client_into set zjyxq_zx='2024-03-31' where ztname='other'"));
    // Prefixes one fixed select list to a from-clause body and orders by account, code and tenant.
    // The rows are returned as text, so two statements can be compared row by row.
    auto rows = [](const QString& body) {
        tv::data::ClientDataSet d;
        OpenSql(QStringLiteral("select a.ztname,a.code,b.zkhname,a.zjyxq") + body
                    + QStringLiteral(" order by a.ztname,a.code,b.zkhname"),
                &d);
        QList<QStringList> r;
        for (d.First(); !d.Eof(); d.Next()) {
            QStringList row;
            for (int i = 0; i < d.FieldCount(); ++i)
                row << d.Fields(i).AsString();
            r << row;
        }
        return r;
    };
    // The statements as they were, each house's tenancy and month rows read
    // from every row of the account.
    auto oldDue = [](bool grace) {
        // Closes each subquery and ties it to the outer house's account plus ZtAndClause.
        const QString within = QStringLiteral(" and ztname=a.ztname") + ZtAndClause + QStringLiteral(")");
        QString body = QStringLiteral(" from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and "
                                      "b.istrue=1 and a.expand10=1 and a.ztname=b.ztname");
        // With grace: paid this month is judged by the month of cb_update; a house is due while
        // paid-until + 3 is not before today, with no month limit; charge-free tenancies are left
        // out.
        if (grace)
            return body
                   + QStringLiteral(" and a.code not in (select fw_code from cb where isover=1 and "
                                    "convert(char(6),cb_update,112)='202403'")
                   + within + ZtAliasClause
                   + QStringLiteral(" and DateDiff(day,'2024-03-15',a.zjyxq+3)>=0 and a.code not in (select fw_code "
                                    "from fw_data_xzl_my..client_into where istrue=1 and jfdate=0 and "
                                    "convert(char(6), zjyxq_zx, 112)='202403'")
                   + within;
        // Without grace: paid-until must fall in March and not be past, and paid this month is
        // judged by thismonth.
        return body
               + QStringLiteral(" and convert(char(6),a.zjyxq,112)='202403' and a.code not in (select fw_code from cb "
                                "where isover=1 and thismonth='202403'")
               + within + ZtAliasClause + QStringLiteral(" and DateDiff(day,'2024-03-15',a.zjyxq)>=0");
    };
    // Arrears compare paid-until (plus 3 with grace) as yyyymmdd text against today. There is no
    // paid-bill check.
    auto oldArrears = [](bool grace) {
        return QStringLiteral(" from fw_data_xzl_my..baseinfo a,client_into b where a.code=b.fw_code and "
                              "a.ztname=b.ztname and a.flag=4 and a.expand10=1 and b.istrue=1 and convert(char(8),")
               + (grace ? QStringLiteral("a.zjyxq+3") : QStringLiteral("a.zjyxq"))
               + QStringLiteral(",112)<'20240315'") + ZtAliasClause;
    };
    // Cuts the count statement at its first " from ", so both sides run under the same select
    // list. This relies on that text first appearing at the FROM clause.
    auto body = [](ReceivableTab tab) {
        const QString count = tv::records::ReceivableCountSql(tab, tv::records::CurrentReceivableContext());
        return count.mid(count.indexOf(QStringLiteral(" from ")));
    };
    const QString own = ZtName;
    // The second round adds a paid March bill with a null room code. "not in" over a list holding
    // null is never true, so the desk's due list empties. Arrears have no such subquery and are
    // unaffected.
    for (const bool emptyCode : {false, true}) {
        if (emptyCode) {
            auto make = builders();
            const qint64 id = make.bill({.month = "202403", .clientName = "无房号", .periodStart = "2024-03-01",
                                         .paid = true, .payDate = "2024-03-04"});
            ExecSql(QStringLiteral("update cb set fw_code=null where id=%1").arg(id));
        }
        for (const bool headOffice : {false, true}) {
            // Switches between the head office name and this account. This account is restored
            // after each round, so the null-code bill is made in this account.
            SetAccountName(headOffice ? HeadOfficeName : own);
            for (const bool grace : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(emptyCode ? "empty code" : "codes", headOffice ? "head office" : "desk",
                                      grace ? "grace" : "no grace")
                                 .toStdString());
                // −3 means three grace days, matching the +3 in the reference statements.
                SettleAdvanceDays = grace ? QStringLiteral("-3") : QStringLiteral("0");
                const auto due = rows(body(ReceivableTab::Due));
                EXPECT_EQ(due, rows(oldDue(grace)));
                if (!headOffice) // the other account's houses are still due at the head office
                    EXPECT_EQ(due.isEmpty(), emptyCode);
                const auto arrears = rows(body(ReceivableTab::Arrears));
                EXPECT_EQ(arrears, rows(oldArrears(grace)));
                // Arrears are never empty, since A#102 and C#302 are behind in every mode.
                EXPECT_FALSE(arrears.isEmpty());
            }
        }
        SetAccountName(own);
    }
}

// 已收房租 finds the month's paid bills by the range of their period's start:
// the rows of the statement that compared each start's month text, at a desk
// and at the head office, for starts on the month's first and last instant,
// just outside the month, without a start, unpaid, and in another account.
TEST_F(Receivable, TheMonthsReceivedRentByTheStartsRangeIsTheRowsOfTheMonthsText)
{
    // The other account's paid March bill on A#101 is the one extra row the head office sees.
    auto other = tvtest::Builders([this](const QString& s) { ExecSql(s); },
                                  [](const QString& t) { return qint64(GetMaxId(t)); }, QStringLiteral("other"));
    const qint64 o101 = other.house({.code = "A#101"});
    other.tenancy({.houseId = o101, .clientName = "张三", .startDate = "2024-01-01", .paidUntil = "2024-03-31"});
    other.bill({.houseId = o101, .clientName = "张三", .periodStart = "2024-03-01", .paid = true, .payDate = "2024-03-02"});
    auto make = builders();
    const qint64 a101 = server.value(QStringLiteral("select id from baseinfo where flag=4 and code='A#101' and ztname='%1'")
                                         .arg(ZtName))
                            .toLongLong();
    const struct {
        const char* start;
        bool paid;
    } bills[] = {{"2024-02-29 23:59:59.997", true}, {"2024-03-01 00:00:00.000", true}, {"2024-03-31 23:59:59.997", true},
                 {"2024-04-01 00:00:00.000", true}, {"2023-03-15 00:00:00.000", true}, {"", true},
                 {"2024-03-10 00:00:00.000", false}};
    for (const auto& b : bills) {
        const qint64 id = make.bill({.houseId = a101, .houseCode = "A#101", .clientName = "张三",
                                     .periodStart = QString::fromLatin1(b.start),
                                     .paid = b.paid, .payDate = "2024-03-05"});
        // A bill given no start has its cb_update set to null after it is built.
        if (!*b.start)
            ExecSql(QStringLiteral("update cb set cb_update=null where id=%1").arg(id));
    }
    // Returns "id/account" for each row in id order, so both statements must name exactly the same
    // bills.
    auto ids = [](const QString& body) {
        tv::data::ClientDataSet d;
        OpenSql(QStringLiteral("select a.id,a.ztname") + body + QStringLiteral(" order by a.id"), &d);
        QStringList r;
        for (d.First(); !d.Eof(); d.Next())
            r << d.Fields(0).AsString() + QLatin1Char('/') + d.Fields(1).AsString();
        return r;
    };
    const QString own = ZtName;
    for (const bool headOffice : {false, true}) {
        SCOPED_TRACE(headOffice ? "head office" : "desk");
        SetAccountName(headOffice ? HeadOfficeName : own);
        const QString count = tv::records::ReceivableCountSql(ReceivableTab::Received, tv::records::CurrentReceivableContext());
        const QString old = QStringLiteral(" from fw_data_xzl_my..cb a,baseinfo b where a.isover=1 and a.fw_code=b.code and "
                                           "a.ztname=b.ztname and b.flag=4 and b.expand10=1 and "
                                           "convert(char(6),a.cb_update,112)='202403'")
                            + ZtAliasClause;
        const QStringList want = ids(old);
        EXPECT_EQ(want.size(), headOffice ? 4 : 3); // B#201's and the two March edges; the other account's
        // At the desk the three rows are B#201's bill and the bills starting 03-01 00:00 and 03-31
        // 23:59:59.997.
        EXPECT_EQ(ids(count.mid(count.indexOf(QStringLiteral(" from ")))), want);
    }
    SetAccountName(own);
}

// After trimming spaces, only a negative setting yields grace days, equal to its magnitude. Zero,
// positive and non-numeric settings give 0.
TEST(ReceivableRules, GraceDaysAndCaptions)
{
    using tv::records::GraceDays;
    const struct {
        const char* setting;
        int days;
    } grace[] = {{"-3", 3}, {"0", 0}, {"2", 0}, {"", 0}, {"abc", 0}, {" -1 ", 1}};
    for (const auto& g : grace)
        EXPECT_EQ(GraceDays(QString::fromLatin1(g.setting)), g.days) << g.setting;
    const QDate march(2024, 3, 5), november(2024, 11, 5);
    using tv::records::ReceivableTabCaption;
    // Month tabs take the date's month number without padding. The arrears, vacant and contract
    // captions carry no month, and the arrears caption starts with a space.
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::Due, march, 4), QStringLiteral("3月应收房租(4)"));
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::Received, november, 0), QStringLiteral("11月已收房租(0)"));
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::Arrears, march, 2), QStringLiteral(" 当前欠费(2)"));
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::NotCharged, march, 1), QStringLiteral("3月不收房租(1)"));
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::Vacant, march, 7), QStringLiteral("目前闲置(7)"));
    EXPECT_EQ(ReceivableTabCaption(ReceivableTab::ContractsEnding, march, 3), QStringLiteral("合同到期(3)"));
}

} // namespace
