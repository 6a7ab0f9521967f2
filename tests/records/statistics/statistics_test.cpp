// 收租统计报表 and 盈收统计报表 over the server's monthly fills of dzday:
// the rows of a fixture month, the profit sums, the building filter, printing
// and the utility columns.
#include "tests/records/RecordsTestBase.h"

#include "core/FormRegistry.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/report/Pages.h"
#include "records/statistics/RentStatistics.h"
#include "records/statistics/StatisticsForms.h"
#include "records/statistics/uStat_mx_tj.h"
#include "records/statistics/uStat_mx_tj1.h"
#include "tenancy/shared/BuildingLabels.h"

#include <QScopeGuard>
#include <QSpinBox>

namespace {

// Two houses point at bank record 700. A#101 has a new March tenancy with deposits; B#201 has a
// paid March bill with readings. A February bill, another account's bill and an other-income
// record test what each report leaves out.
class Statistics : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp(); // today is 2024-03-15
        auto make = builders();
        for (const char* b : {"A", "B"})
            make.building({.number = b});
        // Record 700 (flag 305) is the bank. sflx_type=700 on the tenancy and on the bill makes
        // 对应银行 show it for both rows.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(700,305,'工商银行','%1')").arg(ZtName));
        // order 2 against B#201's order 1: the rent list sorts by this, so B#201 comes first.
        const qint64 a = make.house({.code = "A#101", .order = 2});
        // Deposits 300 + 200 make A#101's profit 1000 − 500 = 500.
        make.tenancy({.houseId = a, .clientName = "张三", .startDate = "2024-03-01", .deposits = {300, 200, 0, 0},
                      .total = 1000, .paidUntil = "2024-03-31", .water = 5, .power = 7, .docNo = "Rzd0000001"});
        make.exec(QStringLiteral("update client_into set kdrq='2024-03-01',kdr='system',sflx_type=700 "
                                 "where fw_code='A#101'"));
        const qint64 b = make.house({.code = "B#201", .order = 1});
        make.tenancy({.houseId = b, .clientName = "李四", .startDate = "2024-01-01", .paidUntil = "2024-03-31",
                      .markHouseRented = true});
        make.exec(QStringLiteral("update client_into set kdrq='2024-01-01' where fw_code='B#201'"));
        make.bill({.houseId = b, .clientName = "李四", .periodStart = "2024-03-01", .paidUntil = "2024-03-31",
                   .rent = 600, .total = 800, .prevWater = 10, .water = 20, .prevPower = 100, .power = 150,
                   .paid = true, .payDate = "2024-03-05", .docNo = "Sfd0000001"});
        // Water is 10 at 3 (30), power 50 at 1 (50), and dsf is 20, which the dsf footer sums.
        make.exec(QStringLiteral("update cb set lsyl=10,sfprice=3,lsfy=30,ydl=50,dfprice=1,ydfy=50,dsf=20,sflx_type=700 "
                                 "where fw_code='B#201'"));
        // February's bill and another account's March bill stay out.
        make.bill({.houseId = b, .clientName = "李四", .periodStart = "2024-02-01", .total = 700, .paid = true,
                   .payDate = "2024-02-05", .docNo = "Sfd0000002"});
        // A bill in account 'other' with the same room code and document number must stay out of
        // March.
        server.sql(QStringLiteral("insert into cb(id,fw_code,lxr,ssje,isover,istrue,cldate,dj_h,ztname) "
                                  "values(990,'B#201','别人',999,1,1,'2024-03-06','Sfd0000001','other')"));
        // Other income is money too, but no rent.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,expand3,expand12,expand9,bm_id,dj_h,ztname) "
                                 "values(710,8,'B#201','李四',50,'2024-03-09',%1,'Srd0000001','%2')")
                      .arg(b)
                      .arg(ZtName));
    }
    static QStringList column(tv::widgets::GridView* g, const QString& caption)
    {
        QStringList r;
        const int c = g->columnByCaption(caption);
        for (int i = 0; i < g->rowCount(); ++i)
            r << g->displayText(i, c);
        return r;
    }
    // Sets the year and month spin boxes. The next BitBtn1 click queries that month.
    static void month(TStatisticsWindow& w, int year, int m)
    {
        w.RzSpinEdit1->setValue(year);
        w.RzSpinEdit2->setValue(m);
    }
};

TEST(StatisticsRules, MonthAndTitle)
{
    using tv::records::StatMonth;
    // StatMonth pads the month to two digits.
    EXPECT_EQ(StatMonth(QStringLiteral("2016"), QStringLiteral("3")), QStringLiteral("201603"));
    EXPECT_EQ(StatMonth(QStringLiteral("2016"), QStringLiteral("11")), QStringLiteral("201611"));
    // StatTitle is the prefix, then 统计表, then the year and the unpadded month. An empty prefix
    // adds nothing.
    EXPECT_EQ(tv::records::StatTitle(QString(), QStringLiteral("2016"), QStringLiteral("3")),
              QStringLiteral("统计表2016年3月"));
    EXPECT_EQ(tv::records::StatTitle(QStringLiteral("A栋"), QStringLiteral("2016"), QStringLiteral("3")),
              QStringLiteral("A栋统计表2016年3月"));
}

TEST_F(Statistics, RentStatisticsListTheMonthsRentMovementsWithReadings)
{
    TfrmStat_mx_tj form;
    form.show();
    // The form opens on today's year and month.
    EXPECT_EQ(form.RzSpinEdit1->value(), 2024);
    EXPECT_EQ(form.RzSpinEdit2->value(), 3);
    EXPECT_EQ(form.cdsBill->Active(), false); // nothing read before 查询统计
    form.BitBtn1->click();
    auto* g = form.cxGrid1DBTableView1;
    // By the houses' list order: B#201 first.
    EXPECT_EQ(column(g, QStringLiteral("房号")), (QStringList{"B#201", "A#101"}));
    // 收租时间 joins the period's start and end with 至.
    EXPECT_EQ(column(g, QStringLiteral("收租时间")), (QStringList{"2024-03-01至2024-03-31", "2024-03-01至2024-03-31"}));
    EXPECT_EQ(column(g, QStringLiteral("合计")), (QStringList{"800", "1000"}));
    // A#101 has no bill, so its readings come from the tenancy: previous 0, current 5, power usage
    // 0.
    EXPECT_EQ(column(g, QStringLiteral("上月水")), (QStringList{"10", "0"}));
    EXPECT_EQ(column(g, QStringLiteral("本月水")), (QStringList{"20", "5"}));
    EXPECT_EQ(column(g, QStringLiteral("电用量")), (QStringList{"50", "0"}));
    EXPECT_EQ(column(g, QStringLiteral("对应银行")), (QStringList{"工商银行", "工商银行"}));
    const int deposit = g->columnByField(QStringLiteral("yj1"));
    EXPECT_EQ(g->column(deposit).caption, DepositName1);
    // yj1 is 0 on B#201's bill row and 300 from A#101's tenancy.
    EXPECT_EQ(QStringList({g->displayText(0, deposit), g->displayText(1, deposit)}), (QStringList{"0", "300"}));
    EXPECT_EQ(g->footerText(0), QStringLiteral("记录数：2"));
    // The 合计 footer is 800 + 1000 = 1800. Footer 0 holds the record-count label.
    EXPECT_EQ(g->footerText(g->columnByCaption(QStringLiteral("合计"))), QStringLiteral("1800"));
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("dsf"))), QStringLiteral("20"));
    EXPECT_EQ(g->column(g->columnByField(QStringLiteral("ysje"))).style, DM->StylePink);
    EXPECT_EQ(g->column(g->columnByField(QStringLiteral("ls_yl"))).style, DM->StyleYellow);
    EXPECT_EQ(g->column(g->columnByField(QStringLiteral("df"))).style, DM->StyleMoneyGreen);
    EXPECT_EQ(g->column(g->columnByField(QStringLiteral("lsf"))).caption, WaterItemName + QStringLiteral("费用"));

    // February: only February's bill.
    month(form, 2024, 2);
    form.BitBtn1->click();
    // The same grid, filled again for February, shows only the 700 bill.
    EXPECT_EQ(column(g, QStringLiteral("合计")), (QStringList{"700"}));
}

TEST_F(Statistics, ProfitIsTheTakingsLessDepositsPerHouseAndClient)
{
    TfrmStat_mx_tj1 form;
    form.show();
    form.BitBtn1->click();
    auto* g = form.cxGrid1DBTableView1;
    // The profit list puts A#101 first, unlike the rent list.
    EXPECT_EQ(column(g, QStringLiteral("房号")), (QStringList{"A#101", "B#201"}));
    EXPECT_EQ(column(g, QStringLiteral("盈收")), (QStringList{"500", "850"}));
    EXPECT_EQ(column(g, QStringLiteral("押金")), (QStringList{"500", "0"}));
    // The 盈收 footer is 500 + 850 = 1350. Footer 0 holds the count of 2.
    EXPECT_EQ(g->footerText(g->columnByCaption(QStringLiteral("盈收"))), QStringLiteral("1350"));
    EXPECT_EQ(g->footerText(0), QStringLiteral("2"));

    // A missing amount counts 0 instead of dropping the row.
    ExecSql(QStringLiteral("insert into dzday(fw_code,khname,glc,yj1,ztname) values('A#101','张三','A',100,")
            + SqlText(ZtName) + QStringLiteral(")"));
    // The building filter sums as the list does, limited to the building, without a refill.
    form.Panel_ld->click(QStringLiteral("A"));
    EXPECT_EQ(column(g, QStringLiteral("房号")), (QStringList{"A#101"}));
    EXPECT_EQ(column(g, QStringLiteral("盈收")), (QStringList{"400"}));
    EXPECT_EQ(column(g, QStringLiteral("押金")), (QStringList{"600"}));
    form.Panel_ld->click(QStringLiteral("全部楼栋"));
    // 全部楼栋 keeps the merged A#101 row at 400 beside B#201's 850.
    EXPECT_EQ(column(g, QStringLiteral("盈收")), (QStringList{"400", "850"}));
}

TEST_F(Statistics, ABuildingChosenBeforeTheQueryShowsNothingOtherWindowsLeft)
{
    // Rows another window left in the work table (the journal's, say).
    ExecSql(QStringLiteral("insert into dzday(fw_code,khname,glc,ysje,czy,ztname) values('A#101','张三','A',4321,'收取房租★',")
            + SqlText(ZtName) + QStringLiteral(")"));
    TfrmStat_mx_tj rent;
    rent.show();
    TfrmStat_mx_tj1 profit;
    profit.show();
    // Both windows derive from TStatisticsWindow and share its panel, grid, button and title
    // prefix.
    for (TStatisticsWindow* w : {static_cast<TStatisticsWindow*>(&rent), static_cast<TStatisticsWindow*>(&profit)}) {
        for (const char* label : {"A", "全部楼栋"}) {
            w->Panel_ld->click(QString::fromUtf8(label));
            // Before a query, neither a building label nor 全部楼栋 shows any rows.
            EXPECT_EQ(w->cxGrid1DBTableView1->rowCount(), 0) << w->objectName().toStdString() << label;
        }
        EXPECT_TRUE(w->TitlePrefix.isEmpty());
        // Once queried, a label filters the window's own month.
        w->BitBtn1->click();
        w->Panel_ld->click(QStringLiteral("A"));
        EXPECT_EQ(column(w->cxGrid1DBTableView1, QStringLiteral("房号")), QStringList{QStringLiteral("A#101")});
        EXPECT_FALSE(column(w->cxGrid1DBTableView1, w == &rent ? QStringLiteral("合计") : QStringLiteral("盈收"))
                         .contains(QStringLiteral("4321")));
    }
}

TEST_F(Statistics, PrintingNeedsRowsAndTitlesThePeriodAndBuilding)
{
    TFrmPreView preview;
    TfrmStat_mx_tj form;
    form.show();
    // Printing before a query only shows the warning.
    form.BitBtn2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("没有需要打印的数据！")});

    // Accepts the next shown form, prints, and returns the first prepared page's text, or an empty
    // string when no pages were prepared.
    auto title = [&] {
        forms.acceptNext();
        form.BitBtn2->click();
        const auto pages = form.frReport1->preparedPages();
        return pages ? pages->pageText(0) : QString();
    };
    form.BitBtn1->click();
    QString page = title();
    EXPECT_TRUE(page.contains(QStringLiteral("统计表2024年3月"))) << page.toStdString();
    EXPECT_TRUE(page.contains(FeeName0)) << page.toStdString();
    // Filtering on B narrows the grid and also prefixes the printed title with B.
    form.Panel_ld->click(QStringLiteral("B"));
    EXPECT_EQ(column(form.cxGrid1DBTableView1, QStringLiteral("房号")), (QStringList{"B#201"}));
    page = title();
    EXPECT_TRUE(page.contains(QStringLiteral("B统计表2024年3月"))) << page.toStdString();
    // Exactly two forms were shown, one per accepted print. The refused first print opened none.
    EXPECT_EQ(forms.shown().size(), 2);
}

TEST_F(Statistics, NoUtilityChargingHidesTheUtilityColumns)
{
    // Setting "1" hides ten water and power fields in the rent list but only the two fee columns
    // in the profit list.
    NoUtilityCharging = QStringLiteral("1");
    TfrmStat_mx_tj rent;
    rent.show();
    TfrmStat_mx_tj1 profit;
    profit.show();
    // Returns the field names of the invisible columns, in column order.
    auto hidden = [](tv::widgets::GridView* g) {
        QStringList r;
        for (int c = 0; c < g->ColumnCount(); ++c)
            if (!g->columnVisible(c))
                r << g->column(c).fieldName;
        return r;
    };
    EXPECT_EQ(hidden(rent.cxGrid1DBTableView1), (QStringList{"ls_up", "ls_down", "sfprice", "ls_yl", "lsf", "db_up",
                                                              "db_down", "dfprice", "db_yl", "df"}));
    EXPECT_EQ(hidden(profit.cxGrid1DBTableView1), (QStringList{"lsf", "df"}));
}

TEST_F(Statistics, AMonthThatIsNoMonthIsRefusedAndFillsNothing)
{
    // The work table holds March when the bad months are asked for; it still does after.
    FillStatistics(QStringLiteral("FGetMx1"), QStringLiteral("202403"));
    // Reads this account's dzday rows as code=amount, ordered by code.
    auto held = [] {
        tv::data::ClientDataSet rows;
        OpenSql(QStringLiteral("select fw_code,ysje from dzday") + ZtWhereClause + QStringLiteral(" order by fw_code"),
                &rows);
        QStringList r;
        for (rows.First(); !rows.Eof(); rows.Next())
            r << rows.FieldByName(QStringLiteral("fw_code")).AsString() + QLatin1Char('=')
                     + rows.FieldByName(QStringLiteral("ysje")).AsString();
        return r;
    };
    const QStringList march = held();
    // ASSERT stops the test if the March fill differs, since every later check compares against
    // it.
    ASSERT_EQ(march, (QStringList{"A#101=1000", "B#201=800"}));
    // Month 13, a dashed month, an empty month and a month followed by a quote and an extra
    // condition must each make both fill methods throw, leaving the table as it was.
    for (const char* m : {"202413", "2024-3", "", "202403' or 1=1"})
        for (const char* method : {"FGetMx1", "FGetMx2"}) {
            EXPECT_ANY_THROW(FillStatistics(QString::fromLatin1(method), QString::fromUtf8(m))) << method << m;
            EXPECT_EQ(held(), march) << method << m;
        }
}

TEST_F(Statistics, WindowsOpenFromTheMainWindowAndGiveTheFunctionCodeBack)
{
    tv::records::RegisterStatisticsForms();
    // The guard clears the registry even when an ASSERT ends the test early.
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    PrevFunctionCode = 14;
    // Set anew for each window, so each is seen giving the code back itself; the
    // receivable table, which never takes a function code, leaves it alone.
    const struct {
        const char* name;
        int after;
    } windows[] = {{"TfrmStat_mx_tj", 14}, {"TfrmStat_mx_tj1", 14}, {"TfrmStat_mx3_21", 99}};
    for (const auto& c : windows) {
        const auto factory = tv::core::NamedForm(QString::fromLatin1(c.name));
        ASSERT_TRUE(factory) << c.name;
        // FunctionCode is set to 99 before each window. Building the window leaves it at 99;
        // deleting it must restore PrevFunctionCode 14 for the two statistics windows, while the
        // receivable table leaves 99.
        FunctionCode = 99;
        QWidget* w = factory();
        // Each registered factory must make a window that deletes itself when closed.
        EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose)) << c.name;
        EXPECT_EQ(FunctionCode, 99) << c.name;
        delete w;
        EXPECT_EQ(FunctionCode, c.after) << c.name;
    }
}

} // namespace
