// The head office reads every account as each account's desk reads its own:
// with two accounts sharing room codes, client names, building labels and
// house types, each report and list the head office shows holds exactly the
// rows of the two desks together, each row under its own account, and a
// count it shows is the two desks' counts added.
#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/uMain_tp.h"
#include "platform/data/ClientDataSet.h"
#include "records/basedata/uBaseinfo.h"
#include "records/housekeeping/uCwfx.h"
#include "records/housekeeping/uKzt.h"
#include "records/journal/uStat_mx.h"
#include "records/statistics/uFw_xz.h"
#include "records/statistics/uStat_mx_tj.h"
#include "records/statistics/uStat_mx_tj1.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/uSel_client.h"
#include "platform/widgets/GridView.h"
#include "tests/support/TwoAccounts.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;

class HeadOfficeReports;
using Lines = QList<QStringList>;

// One report or list: its rows as the session reads them, each led by its
// account. A desk's row without an account column is the desk's own; the
// head office must show the account itself. Counted cases give (what, n)
// lines whose numbers add up over the accounts.
struct ReadCase {
    const char* name;
    Lines (HeadOfficeReports::*read)();
    bool counted;
};

class HeadOfficeReports : public TwoAccounts, public ::testing::WithParamInterface<ReadCase> {
public:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        addReportRows();
        CanViewJournal = true;
    }

    // The rows of a data set: the account, then the columns named.
    static Lines linesOf(ClientDataSet& ds, std::initializer_list<const char*> columns)
    {
        Lines out;
        const int account = ds.FieldIndex(QStringLiteral("ztname"));
        for (int r = 0; r < ds.RecordCount(); ++r) {
            QStringList line{account >= 0 ? ds.cellText(r, account) : ownRow()};
            for (const char* c : columns) {
                const int col = ds.FieldIndex(QString::fromLatin1(c));
                line << (col >= 0 ? ds.cellText(r, col) : QStringLiteral("<no %1>").arg(QLatin1String(c)));
            }
            out << line;
        }
        return out;
    }
    // A desk's rows are its own; the head office's rows name none of their own.
    static QString ownRow() { return ZtAndClause.isEmpty() ? QString() : ZtName; }

    // --- 盈收统计 and 收租统计 of April
    template <class Window>
    Lines statistics(std::initializer_list<const char*> columns)
    {
        Window f;
        f.show();
        f.RzSpinEdit1->setValue(2024);
        f.RzSpinEdit2->setValue(4);
        f.BitBtn1->click();
        return linesOf(*f.cdsBill, columns);
    }
    Lines profit() { return statistics<TfrmStat_mx_tj1>({"fw_code", "khname", "ylsr"}); }
    Lines rent() { return statistics<TfrmStat_mx_tj>({"fw_code", "khname", "ysje"}); }

    // --- 未开门统计 of this month so far
    Lines notOpened()
    {
        FunctionCode = 18;
        PrevFunctionCode = 3;
        TfrmBaseinfo form;
        form.FormShow();
        form.PageControl2->setCurrentIndex(2);
        return linesOf(*form.cdsTemp, {"expand1", "expand2", "sl"});
    }

    // --- 商城未开门: each building's houses and their marks
    Lines mallView()
    {
        FunctionCode = 18;
        PrevFunctionCode = 3;
        TfrmBaseinfo form;
        form.FormShow();
        form.PageControl2->setCurrentIndex(1);
        Lines out;
        eachBuilding(form.TreeView1, [&](QTreeWidgetItem* node, const QString& account) {
            form.TreeView1->setCurrentItem(node);
            form.TreeView1Click();
            for (QToolButton* b : form.ToolBar1->findChildren<QToolButton*>())
                if (b->isVisibleTo(form.ToolBar1))
                    out << QStringList{account, node->text(0), b->text(),
                                       b->property("marked").toBool() ? QStringLiteral("未开门") : QString()};
        });
        return out;
    }

    // --- 房屋年闲置分析 of 2024: each building's rooms with their idle rates
    Lines idleAnalysis()
    {
        YearIdleAlarmPct = QStringLiteral("3");
        TfrmFw_xz f;
        f.show();
        Lines out;
        eachBuilding(f.TreeView1, [&](QTreeWidgetItem* node, const QString& account) {
            f.TreeView1->setCurrentItem(node);
            f.TreeView1Click();
            for (QToolButton* b : f.RoomButtons())
                if (!b->isHidden())
                    out << QStringList{account, node->text(0), b->text()};
        });
        return out;
    }

    // Clicks every building node of a tree, with the account it stands in.
    template <class Fn>
    static void eachBuilding(QTreeWidget* tree, Fn fn)
    {
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            nodes << tree->topLevelItem(i);
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                nodes << tree->topLevelItem(i)->child(j);
        }
        for (QTreeWidgetItem* node : nodes) {
            QString account;
            const QString building = BuildingOfNode(node, &account);
            if (building.isEmpty())
                continue;
            fn(node, account.isEmpty() ? ownRow() : account);
        }
    }

    // --- 财务流水帐 of April and May
    Lines journal()
    {
        TfrmStat_mx f;
        f.dtStart->setDate(QDate(2024, 4, 1));
        f.dtEnd->setDate(QDate(2024, 5, 31));
        f.show();
        return linesOf(*f.cdsBill, {"dh", "fw_code"});
    }

    // --- the home page: its lists and its not-opened rate
    Lines homeLists()
    {
        TfrmMain_tp page;
        page.FormShow();
        Lines out;
        page.RzPageControl1->setCurrentWidget(page.TabSheet3);
        page.RzPageControl1Change();
        for (QStringList l : linesOf(*page.cdsKf, {"code", "expand9"}))
            out << (l << QStringLiteral("空房"));
        page.RzPageControl1->setCurrentWidget(page.TabSheet1);
        page.RzPageControl1Change();
        for (QStringList l : linesOf(*page.cdsDq, {"fw_code", "zkhname"}))
            out << (l << QStringLiteral("到期"));
        return out;
    }
    Lines homeNotOpened()
    {
        TfrmMain_tp page;
        page.FormShow();
        return {{QStringLiteral("今天未开门"), QString::number(page.pb_khsj->value())},
                {QStringLiteral("出租"), QString::number(page.pb_khsj->maximum())}};
    }

    // --- 批量抄表's status counts for May
    Lines batchStatus()
    {
        RebuildOptions o;
        o.month = QStringLiteral("202405");
        o.today = QDate(2024, 5, 20);
        Lines out;
        int i = 0;
        for (const QString& sql : StatusCountSqls(o)) {
            ClientDataSet ds;
            OpenSql(sql, &ds);
            out << QStringList{QString::number(i++), ds.IsEmpty() ? QStringLiteral("0") : ds.cellText(0, 0)};
        }
        return out;
    }

    Lines readAs(const QString& account)
    {
        if (account == HeadOfficeName)
            headOffice();
        else
            SetAccountName(account);
        LoadSessionLookups();
        return (this->*GetParam().read)();
    }
};

Lines added(const Lines& a, const Lines& b)
{
    Lines out;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        out << QStringList{a[i][0], QString::number(a[i][1].toDouble() + b[i][1].toDouble())};
    return out;
}

Lines sorted(Lines l)
{
    std::sort(l.begin(), l.end(), [](const QStringList& x, const QStringList& y) {
        return x.join(QLatin1Char('|')) < y.join(QLatin1Char('|'));
    });
    return l;
}

std::string text(const Lines& l)
{
    QStringList out;
    for (const QStringList& line : l)
        out << line.join(QLatin1Char('|'));
    return out.join(QLatin1Char('\n')).toStdString();
}

TEST_P(HeadOfficeReports, AreTheUnionOfEachAccountsDeskUnderItsAccount)
{
    const Lines a = readAs(mine());
    const Lines b = readAs(other());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const Lines h = readAs(HeadOfficeName);
    ownAccount();
    if (GetParam().counted) {
        EXPECT_EQ(h, added(a, b)) << "head office:\n" << text(h) << "\nfirst:\n" << text(a) << "\nsecond:\n" << text(b);
    } else {
        const Lines both = sorted(a + b);
        EXPECT_EQ(sorted(h), both) << "head office:\n" << text(sorted(h)) << "\ndesks:\n" << text(both);
    }
}

const ReadCase kReads[] = {
    {"ProfitStatistics", &HeadOfficeReports::profit, false},
    {"RentStatistics", &HeadOfficeReports::rent, false},
    {"NotOpenedCounts", &HeadOfficeReports::notOpened, false},
    {"MallViewByBuilding", &HeadOfficeReports::mallView, false},
    {"IdleAnalysis", &HeadOfficeReports::idleAnalysis, false},
    {"Journal", &HeadOfficeReports::journal, false},
    {"HomePageLists", &HeadOfficeReports::homeLists, false},
    {"HomePageNotOpenedRate", &HeadOfficeReports::homeNotOpened, true},
    {"BatchSettlementStatus", &HeadOfficeReports::batchStatus, true},
};

INSTANTIATE_TEST_SUITE_P(Reads, HeadOfficeReports, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Two "A#101" rows must be told apart: at the head office every list and
// picker shows the account first, also where a desk's list hides it or has
// none; a desk's list stays as designed.
class HeadOfficeAccountColumn : public TwoAccounts {};

TEST_F(HeadOfficeAccountColumn, EveryListShowsTheAccountFirstAtTheHeadOffice)
{
    const auto firstColumn = [](tv::widgets::GridView* g) {
        QStringList cells{g->columnCaption(0)};
        for (int r = 0; r < g->rowCount(); ++r)
            cells << g->cellText(r, 0);
        return cells;
    };
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head);
        head ? headOffice() : ownAccount();
        TfrmStat_mx_tj1 stat;
        stat.show();
        stat.RzSpinEdit1->setValue(2024);
        stat.RzSpinEdit2->setValue(4);
        stat.BitBtn1->click();
        TfrmSel_client picker;
        picker.show();
        picker.btnAll->click();
        if (head) {
            EXPECT_EQ(firstColumn(stat.cxGrid1DBTableView1), (QStringList{QStringLiteral("帐套"), mine(), other()}));
            EXPECT_EQ(firstColumn(picker.cxGridDBTableView1),
                      (QStringList{QStringLiteral("帐套名称"), mine(), mine(), other(), other()}));
        } else {
            EXPECT_EQ(stat.cxGrid1DBTableView1->columnCaption(0), QStringLiteral("房号"));
            EXPECT_NE(picker.cxGridDBTableView1->columnCaption(0), QStringLiteral("帐套名称"));
        }
    }
    ownAccount();
}

// 批量抄表 at the head office: a room code that more than one account holds,
// typed or read into the list without its house, names no house; another
// account's bill of the month must not answer for it.
class HeadOfficeBatch : public TwoAccounts {};

TEST_F(HeadOfficeBatch, ACodeOfMoreThanOneAccountIsNotRecognised)
{
    headOffice();
    ClientDataSet list;
    OpenSql(EmptyWorkListSql(), &list);
    list.Append();
    list.FieldByName(QStringLiteral("fw_code")).setAsString(QStringLiteral("A#101"));
    list.FieldByName(QStringLiteral("ts")).setAsString(QStringLiteral("202405"));
    list.FieldByName(QStringLiteral("ls")).setAsFloat(500);
    list.FieldByName(QStringLiteral("df")).setAsFloat(5000);
    list.Post();
    const Snapshot a = snapshot(mine()), b = snapshot(other());
    BatchRun run;
    const BatchRunResult r = run.Run(list);
    ownAccount();
    ASSERT_FALSE(r.messages.isEmpty());
    EXPECT_EQ(r.messages.first(), QStringLiteral("第1条数据：A#101无法识别"));
    EXPECT_EQ(r.done, 0);
    EXPECT_TRUE(unchanged(mine(), a));
    EXPECT_TRUE(unchanged(other(), b));
}

// The tidy-up and the consistency scan of an account the head office
// mistypes say so and stop, rather than running over nothing.
class HeadOfficeMistypedAccount : public TwoAccounts {};

TEST_F(HeadOfficeMistypedAccount, TheTidyUpAndTheScanSaySoAndStop)
{
    const QString said = QStringLiteral("没有找到帐套“13900000008”的数据，请检查输入的帐套名称！");
    headOffice();
    {
        TfrmKzt k;
        dialogs.yes();
        dialogs.inputText(QStringLiteral("13900000008"));
        k.btn_sjzl->click();
        EXPECT_EQ(dialogs.texts().last(), said);
    }
    {
        TfrmCwfx f;
        dialogs.clear();
        dialogs.inputText(QStringLiteral(" 13900000008 "));
        f.btnScan->click();
        EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("请输入要扫描的帐套名称："), said}));
        EXPECT_EQ(f.ADOQuery4->RecordCount(), 0);
    }
}

} // namespace
