// The tenant integrity index: the one scoring rule, the full analysis and the
// detail window with its ways to the corrections.
#include "tests/records/RecordsTestBase.h"

#include "core/FormRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "records/statistics/IntegrityIndex.h"
#include "records/statistics/StatisticsForms.h"
#include "records/statistics/uCxzs.h"
#include "records/statistics/uCxzs_1.h"
#include "tenancy/checkin/uRz1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QProgressBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using namespace tv::records;

class Integrity : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        auto make = builders();
        const qint64 a = make.house({.code = "A#101"});
        const qint64 b = make.house({.code = "B#201"});
        const qint64 c = make.house({.code = "C#301"});
        make.tenancy({.houseId = a, .clientName = "张三", .startDate = "2024-01-01"});
        make.tenancy({.houseId = b, .clientName = "李四", .startDate = "2024-01-01"});
        struct {
            qint64 house;
            const char* name;
            const char* start;
            const char* end;
            const char* paid; // "" = no payment date
        } bills[] = {
            {a, "张三", "2024-02-01", "2024-02-29", "2024-01-31"}, // the day before the start: 0
            {a, "张三", "2024-03-01", "2024-03-31", "2024-03-01"}, // on the start: 1
            {a, "张三", "2024-04-01", "2024-04-30", "2024-03-25"}, // a week early: 0, no bonus
            {a, "张三", "2024-05-01", "2024-05-31", ""},           // no payment date: 0
            {a, "张三", "2024-06-01", "2024-06-30", "2024-06-10"}, // 10
            {b, "李四", "2024-01-01", "2024-01-31", "2024-05-09"}, // 130
        };
        for (const auto& x : bills)
            make.bill({.houseId = x.house, .clientName = x.name, .periodStart = x.start, .periodEnd = x.end,
                       .paid = true, .payDate = x.paid, .docNo = "Sfd"});
        // A house 张三 left: not refreshed, its earlier late days still count.
        const qint64 old = make.bill({.houseId = c, .clientName = "张三", .periodStart = "2023-01-01",
                                      .periodEnd = "2023-01-31", .paid = true, .payDate = "2023-03-01"});
        make.exec(QStringLiteral("update cb set qfday1=5 where id=%1").arg(old));
        // Another account's house with the same code, tenant and bill.
        server.sql(QStringLiteral("insert into client_into(id,fw_code,zkhname,istrue,ztname) "
                                  "values(900,'A#101','张三',1,'other');"
                                  "insert into cb(id,fw_code,lxr,cb_update,cldate,isover,istrue,qfday1,ztname) "
                                  "values(901,'A#101','张三','2024-01-01','2024-12-01',1,1,7,'other');"
                                  "insert into cx_zs(id,fw_code,lxr,cxzs,cxdj,ztname) "
                                  "values(902,'A#101','张三',93,'诚信','other')"));
    }
    // The bills whose late days are written from now until the guard goes, by id.
    auto countLateDaysWrites()
    {
        server.sql(QStringLiteral("create table fw_data_xzl_my.cb_written(id integer);"
                                  "create trigger fw_data_xzl_my.cb_counted after update of qfday1 on cb "
                                  "begin insert into cb_written values(new.id); end"),
                   true);
        return qScopeGuard([this] {
            server.sql(QStringLiteral("drop trigger fw_data_xzl_my.cb_counted; drop table fw_data_xzl_my.cb_written"),
                       true);
        });
    }
    QString lateDaysWritten() const
    {
        return server.value(
            QStringLiteral("select group_concat(id) from (select id from fw_data_xzl_my.cb_written order by id)"), true);
    }
    static QStringList column(tv::widgets::GridView* g, const char* caption)
    {
        QStringList r;
        const int c = g->columnByCaption(QString::fromUtf8(caption));
        for (int i = 0; i < g->rowCount(); ++i)
            r << g->displayText(i, c);
        return r;
    }
};

TEST_F(Integrity, ScoreAndGradeAtTheirBounds)
{
    const struct {
        int lateDays;
        const char* score;
        const char* grade;
    } cases[] = {{0, "100", "诚信"},   {10, "90", "诚信"},  {11, "89", "正常"}, {40, "60", "正常"},
                 {41, "59", "不诚信"}, {100, "0", "不诚信"}, {130, "0", "不诚信"}};
    for (const auto& c : cases) {
        const QString score = IntegrityScoreSql(QString::number(c.lateDays));
        EXPECT_EQ(server.value(QStringLiteral("select ") + score), QString::fromUtf8(c.score)) << c.lateDays;
        EXPECT_EQ(server.value(QStringLiteral("select ") + IntegrityGradeSql(score)), QString::fromUtf8(c.grade))
            << c.lateDays;
    }
}

TEST_F(Integrity, FullAnalysisRefreshesLateDaysAndRebuildsTheAccountsScores)
{
    TfrmCxzs form;
    form.show();
    EXPECT_FALSE(form.Panel2->text().contains(QStringLiteral("加一分"))); // no bonus is given, none is promised
    form.BitBtn1->click();

    EXPECT_EQ(server.rows(QStringLiteral("select qfday1 from cb where fw_code='A#101' and ztname='%1' order by "
                                         "cb_update").arg(ZtName)),
              (QList<QStringList>{{"0"}, {"1"}, {"0"}, {"0"}, {"10"}}));
    EXPECT_EQ(form.ProgressBar1->maximum(), 2);
    EXPECT_EQ(form.ProgressBar1->value(), 2);
    auto* g = form.cxGrid1DBTableView1;
    EXPECT_EQ(column(g, "房号"), (QStringList{"A#101", "B#201", "C#301"}));
    EXPECT_EQ(column(g, "客户名称"), (QStringList{"张三", "李四", "张三"}));
    EXPECT_EQ(column(g, "拖欠天数累计"), (QStringList{"11", "130", "5"}));
    EXPECT_EQ(column(g, "诚信指数"), (QStringList{"89", "0", "95"}));
    EXPECT_EQ(column(g, "诚信等级"), (QStringList{"正常", "不诚信", "诚信"}));
    const int grade = g->columnByCaption(QStringLiteral("诚信等级"));
    ASSERT_NE(g->cellStyle(1, grade), nullptr);
    EXPECT_EQ(g->cellStyle(1, grade)->background, QColor(Qt::red));
    EXPECT_EQ(g->cellStyle(0, grade), nullptr);
    // Another account's bills and scores are its own.
    EXPECT_EQ(server.value(QStringLiteral("select qfday1 from cb where id=901")), QStringLiteral("7"));
    EXPECT_EQ(server.value(QStringLiteral("select cxzs from cx_zs where ztname='other'")), QStringLiteral("93"));
    // A second analysis gives the same table, not a second copy.
    form.BitBtn1->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cx_zs where ztname='%1'").arg(ZtName)),
              QStringLiteral("3"));
}

// A second analysis writes only the bills whose late days change: one paid
// again on another day is rewritten, the others are left as they are.
TEST_F(Integrity, ASecondAnalysisRewritesOnlyTheBillsWhoseLateDaysChange)
{
    TfrmCxzs form;
    form.BitBtn1->click();
    auto counting = countLateDaysWrites();
    const QString changed = server.value(QStringLiteral("select id from cb where fw_code='A#101' and ztname='%1' and "
                                                        "cb_update='2024-06-01'").arg(ZtName));
    server.sql(QStringLiteral("update cb set cldate='2024-06-03' where id=%1").arg(changed));
    server.sql(QStringLiteral("delete from fw_data_xzl_my.cb_written"), true);
    form.BitBtn1->click();
    EXPECT_EQ(lateDaysWritten(), changed);
    EXPECT_EQ(server.value(QStringLiteral("select qfday1 from cb where id=%1").arg(changed)), QStringLiteral("3"));
    EXPECT_EQ(column(form.cxGrid1DBTableView1, "诚信指数"), (QStringList{"96", "0", "95"}));
}

// The refresh writes a bill exactly when its stored late days are not the
// new ones (the days from the day before the period, 0 when early).
TEST_F(Integrity, TheRefreshWritesExactlyTheBillsWhoseLateDaysDiffer)
{
    const struct {
        const char* stored;
        const char* paid;   // the period starts 2024-03-01
        const char* after;
        bool written;
    } cases[] = {{"null", "'2024-03-05'", "5", true}, {"-3", "'2024-02-29'", "0", true}, {"0", "'2024-02-27'", "0", false},
                 {"0", "'2024-02-29'", "0", false},   {"4", "'2024-03-04'", "4", false}, {"4", "'2024-02-27'", "0", true},
                 {"7", "null", "0", true},             {"0", "'2024-03-05'", "5", true},  {"5", "'2024-03-04'", "4", true}};
    QStringList written, after;
    int id = 700;
    for (const auto& c : cases) {
        server.sql(QStringLiteral("insert into cb(id,fw_code,lxr,cb_update,cldate,isover,istrue,qfday1,ztname) "
                                  "values(%1,'Z#1','赵六','2024-03-01',%2,1,1,%3,'%4')")
                       .arg(++id)
                       .arg(QString::fromLatin1(c.paid), QString::fromLatin1(c.stored), ZtName));
        after << QString::fromLatin1(c.after);
        if (c.written)
            written << QString::number(id);
    }
    auto counting = countLateDaysWrites();
    ExecSql(RefreshLateDaysSql(QStringLiteral("Z#1")));
    EXPECT_EQ(lateDaysWritten(), written.join(QLatin1Char(',')));
    QStringList stored;
    for (const QStringList& r : server.rows(QStringLiteral("select qfday1 from cb where fw_code='Z#1' order by id")))
        stored << r.value(0);
    EXPECT_EQ(stored, after);
}

TEST_F(Integrity, AnAnalysisStoppedAfterAHouseLeavesNoNegativeLateDays)
{
    // The analysis refreshes house after house; stopped after the first, the
    // week-early bill must not be left at -6 for the score lists to add up.
    ExecSql(RefreshLateDaysSql(QStringLiteral("A#101")));
    EXPECT_EQ(server.rows(QStringLiteral("select qfday1 from cb where fw_code='A#101' and ztname='%1' order by "
                                         "cb_update").arg(ZtName)),
              (QList<QStringList>{{"0"}, {"1"}, {"0"}, {"0"}, {"10"}}));
}

TEST_F(Integrity, AHouseUnderTwoBuildingLabelsGivesOneScore)
{
    // 张三's house was moved to another building label halfway: its bills
    // carry both; its score is one row over all of them.
    server.sql(QStringLiteral("update cb set glc='A' where fw_code='A#101' and ztname='%1' and cb_update<'2024-04-01';"
                              "update cb set glc='A2' where fw_code='A#101' and ztname='%1' and cb_update>='2024-04-01'")
                   .arg(ZtName));
    TfrmCxzs form;
    form.show();
    form.BitBtn1->click();
    auto* g = form.cxGrid1DBTableView1;
    EXPECT_EQ(column(g, "房号"), (QStringList{"A#101", "B#201", "C#301"}));
    EXPECT_EQ(column(g, "拖欠天数累计"), (QStringList{"11", "130", "5"}));
    EXPECT_EQ(column(g, "诚信指数"), (QStringList{"89", "0", "95"}));

    // The scores shown beside other lists: one row for the house as well.
    tv::data::ClientDataSet scores;
    OpenSql(IntegrityScoresSql(QStringLiteral(" and fw_code='A#101'")), &scores);
    ASSERT_EQ(scores.RecordCount(), 1);
    EXPECT_EQ(scores.FieldByName(QStringLiteral("cxzs")).AsInteger(), 89);
}

TEST_F(Integrity, DetailListsTheBillsBehindAScoreAndOpensTheCorrections)
{
    TfrmCxzs form;
    form.show();
    form.BitBtn1->click();
    form.cdsBill->First(); // A#101 张三

    // The payment correction is another unit's form: a stand-in with its inputs.
    struct Seen {
        QString room, year, month, caption;
        int code = 0;
    } sf1, rz1;
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSf1"), [] {
        auto* d = new QDialog;
        auto* l = new QVBoxLayout(d);
        for (const char* n : {"Edit1"}) {
            auto* e = new QLineEdit(d);
            e->setObjectName(QString::fromLatin1(n));
            l->addWidget(e);
        }
        for (const char* n : {"RzSpinEdit1", "RzSpinEdit2"}) {
            auto* s = new QSpinBox(d);
            s->setRange(0, 3000);
            s->setObjectName(QString::fromLatin1(n));
            l->addWidget(s);
        }
        return d;
    });
    RegisterCheckInCorrectionForm();
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    FunctionCode = 7;

    forms.expect([&](QDialog* d) {
        auto* detail = qobject_cast<TfrmCxzs_1*>(d);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->windowTitle(), QStringLiteral("租户诚信指数详细情况"));
        EXPECT_EQ(detail->edtCheck->text(), QStringLiteral("A#101"));
        EXPECT_EQ(detail->Edit1->text(), QStringLiteral("张三"));
        auto* g = detail->cxGrid1DBTableView1;
        // By payment date; the bill without one comes first.
        EXPECT_EQ(column(g, "拖欠天数"), (QStringList{"0", "0", "1", "0", "10"}));
        EXPECT_EQ(column(g, "详细说明").at(1), QStringLiteral("收20240201至20240229租金"));
        EXPECT_EQ(column(g, "应收日期").at(1), QStringLiteral("2024-01-31"));
        EXPECT_EQ(g->footerText(5), QStringLiteral("11"));

        detail->cdsBill->Last(); // paid 2024-06-10
        forms.expect([&](QDialog* f) {
            sf1 = {tvtest::child<QLineEdit>(f, "Edit1")->text(),
                   QString::number(tvtest::child<QSpinBox>(f, "RzSpinEdit2")->value()),
                   QString::number(tvtest::child<QSpinBox>(f, "RzSpinEdit1")->value()), f->windowTitle(),
                   FunctionCode};
            f->reject();
        });
        detail->BitBtn1->click();
        forms.expect([&](QDialog* f) {
            rz1 = {tvtest::child<QLineEdit>(f, "edtCheck")->text(), {}, {}, f->windowTitle(), FunctionCode};
            f->reject();
        });
        detail->N2->trigger();

        // Typed filters reach SQL as plain text.
        detail->edtCheck->setText(QStringLiteral("A'%_[\\"));
        detail->btnRefresh->click();
        EXPECT_EQ(detail->cdsBill->RecordCount(), 0);
        d->reject();
    });
    form.BitBtn2->click();
    EXPECT_EQ(forms.unexpected(), 0);
    EXPECT_EQ(sf1.room, QStringLiteral("A#101"));
    EXPECT_EQ(sf1.year, QStringLiteral("2024"));
    EXPECT_EQ(sf1.month, QStringLiteral("6"));
    EXPECT_EQ(sf1.caption, QStringLiteral("收取房租纠正"));
    EXPECT_EQ(sf1.code, 112);
    EXPECT_EQ(rz1.room, QStringLiteral("A#101"));
    EXPECT_EQ(rz1.caption, QStringLiteral("入住纠正"));
    EXPECT_EQ(rz1.code, 26);
    EXPECT_EQ(FunctionCode, 7); // back once the corrections are closed
}

TEST_F(Integrity, TheMenuItemsWindowIsRegisteredAndFreedWhenClosed)
{
    tv::records::RegisterStatisticsForms();
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    const auto factory = tv::core::NamedForm(QStringLiteral("TfrmCxzs"));
    ASSERT_TRUE(factory);
    QPointer<QWidget> w = factory();
    ASSERT_TRUE(qobject_cast<TfrmCxzs*>(w));
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Closing the window from the menu during the analysis, with the window box
// or Esc, ends it after the statement in hand (a few hundred houses): the
// window goes (and is freed) only then, and the scores stay as the last full
// analysis left them.
TEST_F(Integrity, ClosingDuringTheAnalysisEndsItAfterTheHousesInHand)
{
    // Between A#101 and B#201 in the house list, tenancies enough that B#201
    // comes in the next statement.
    server.sql(QStringLiteral("update client_into set bm_id=case fw_code when 'A#101' then 0 else 999999 end "
                              "where ztname='%1'")
                   .arg(ZtName));
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%2) "
                              "insert into fw_data_xzl_my.client_into(fw_id,fw_code,zkhname,istrue,bm_id,ztname) "
                              "select 0, 'Z#'||n, '某', 1, n, '%1' from h")
                   .arg(ZtName)
                   .arg(kLateDaysRoomsPerStatement - 1),
               true);
    tv::records::RegisterStatisticsForms();
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    const auto lateDays = [this](const char* room) {
        return server.rows(QStringLiteral("select qfday1 from cb where fw_code='%1' and ztname='%2' order by cb_update")
                               .arg(QString::fromUtf8(room), ZtName));
    };
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "window box");
        server.sql(QStringLiteral("update cb set qfday1=0 where ztname='%1';"
                                  "delete from cx_zs where ztname='%1';"
                                  "insert into cx_zs(id,fw_code,lxr,cxzs,cxdj,ztname) values(903,'A#101','张三',42,'不诚信','%1')")
                       .arg(ZtName));
        QPointer<QWidget> w = tv::core::NamedForm(QStringLiteral("TfrmCxzs"))();
        auto* form = qobject_cast<TfrmCxzs*>(w);
        ASSERT_TRUE(form);
        form->show();
        // The close arrives as the operator's does: through the analysis' own message pump.
        QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form, [form, esc](int k) {
            if (k != kLateDaysRoomsPerStatement)
                return;
            if (esc)
                QCoreApplication::postEvent(form->cxGrid1DBTableView1,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else
                QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
        });
        form->BitBtn1->click();

        ASSERT_FALSE(w.isNull()); // not freed under the analysis
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(lateDays("A#101"), (QList<QStringList>{{"0"}, {"1"}, {"0"}, {"0"}, {"10"}}));
        EXPECT_EQ(lateDays("B#201"), (QList<QStringList>{{"0"}})); // not reached
        EXPECT_EQ(server.rows(QStringLiteral("select id,cxzs from cx_zs where ztname='%1'").arg(ZtName)),
                  (QList<QStringList>{{"903", "42"}}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
    EXPECT_EQ(dialogs.count(), 0);
}

} // namespace
