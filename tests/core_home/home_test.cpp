// The home page against the application-server stand-in: counters, rates,
// alarm pages with their footers and colours, buttons, and the data-server
// reconnect.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Reconnect.h"
#include "core/Session.h"
#include "core/uMain.h"
#include "core/uMain_tp.h"

#include "platform/ui/AppLifecycle.h"
#include "platform/widgets/ChnCalendar.h"
#include "tests/support/AppServerFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/QtValues.h"

#include <QApplication>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QSignalSpy>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tvtest::AppServerFixture;

// 2024-03-15: the month has 31 days.
class Home : public ::testing::Test {
protected:
    // The real login road, through the dialog, on a fresh data module and main window.
    void loginThroughTheDialog()
    {
        main.reset();
        dm.reset();
        ResetSession();
        prog.write(QStringLiteral("login.ini"),
                   QStringLiteral("[login1]\nip=127.0.0.1\nserver1=%1\nserver2=\nserver21=%1\nserver22=\ndk=%2\n"
                                  "zjc=zjc\nzjc1=zjc1\nsf_zj=1\nw_sd=0\n")
                       .arg(server.host())
                       .arg(server.port())
                       .toUtf8());
        dm = std::make_unique<TDM>(prog.path());
        main = std::make_unique<TfrmMain>();
        forms.expect([this](QDialog* d) {
            tvtest::child<QLineEdit>(d, "RzEdit1")->setText(server.phone());
            tvtest::child<QLineEdit>(d, "RzEdit2")->setText(server.password());
            tvtest::child<QPushButton>(d, "btnLogin")->click();
        });
        QSignalSpy finished(main.get(), &TfrmMain::loginFinished);
        main->show();
        ASSERT_TRUE(finished.wait(30000));
    }

    void SetUp() override
    {
        ResetSession();
        tv::core::ClearFormRegistry();
        tv::ui::AppLifecycle::reset();
        RegisterHomePage();
        seed();
        dm = std::make_unique<TDM>(prog.path());
        main = std::make_unique<TfrmMain>();
        SetAccountName(server.phone());
        LoginPhone = server.phone();
        LoginPassword = server.password();
        DataServerAddress = server.host();
        ServerPort = QString::number(server.port());
        DataServerName = QStringLiteral("zjc1");
        ContractDueDays = QStringLiteral("30");
        SettleAdvanceDays = QStringLiteral("0");
        MonthIdleAlarmPct = QStringLiteral("2");
        NotOpenedAlarmPct = QStringLiteral("5");
        NoUtilityCharging = QStringLiteral("0");
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电");
        FeeName0 = QStringLiteral("卫生费");
        auto* c = dm->socket_data;
        c->setAddress(server.host());
        c->setPort(server.port());
        c->setServerName(DataServerName);
        c->setCredentials(server.phone(), server.password());
        c->setConnected(true);
        OpenSql(QStringLiteral("select id,code,flag from fw_data_xzl_my..baseinfo where flag = 13") + ZtAndClause,
                dm->cdsHx);
        OpenSql(QStringLiteral("select id,code,flag from fw_data_xzl_my..baseinfo where flag=22") + ZtAndClause,
                dm->cdsWhtype);
    }

    void TearDown() override
    {
        main.reset();
        dm.reset();
        tv::core::ClearFormRegistry();
        tv::ui::AppLifecycle::reset();
        ResetSession();
    }

    void exec(const QString& sql) { server.sql(sql); }

    // One account's houses, tenancies, check-outs, bills, events, owners and
    // fixed expenses, and a house of another account.
    void seed()
    {
        const QString z = server.phone();
        auto house = [&](int id, const char* code, int rented, const char* since, const char* paidUntil, double mj,
                         const QString& zt) {
            exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,expand9,zjyxq,mj,myzj,bm_id,expand8,"
                                "expand30,ztname) values(%1,4,'%2',%3,%4,%5,%6,%7,%1,501,'一号楼','%8')")
                     .arg(id)
                     .arg(QString::fromUtf8(code))
                     .arg(rented)
                     .arg(since ? QStringLiteral("'%1'").arg(since) : QStringLiteral("null"))
                     .arg(paidUntil ? QStringLiteral("'%1'").arg(paidUntil) : QStringLiteral("null"))
                     .arg(mj)
                     .arg(1000 + id)
                     .arg(zt));
        };
        house(101, "A101", 0, "2024-03-12", nullptr, 10, z); // idle 3 days
        house(102, "A102", 0, "2024-03-11", nullptr, 10, z); // 4
        house(103, "A103", 0, "2024-03-09", nullptr, 10, z); // 6
        house(104, "A104", 0, "2024-03-15", nullptr, 10, z); // checked out today: 0
        house(105, "B201", 1, "2023-01-01", "2024-03-14", 20, z); // paid until yesterday
        house(106, "B202", 1, "2023-01-01", "2024-03-10", 20, z); // five days in arrears
        house(107, "B203", 1, "2023-01-01", "2024-04-30", 20, z); // paid ahead
        house(108, "X901", 0, "2024-01-01", nullptr, 50, QStringLiteral("other"));
        exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(501,13,'一室一厅','%1')").arg(z));
        exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(601,22,'物业类','%1')").arg(z));

        auto tenancy = [&](int id, int house, const char* code, const char* name, const char* start, const char* end,
                           int idle) {
            exec(QStringLiteral("insert into client_into(id,fw_id,fw_code,zkhname,lxdh,jzlx,startdate,enddate,xzts,"
                                "istrue,fwzj,sbyj,yjfy,yj1,yj2,ztname) values(%1,%2,'%3','%4','139%1','月付','%5','%6',"
                                "%7,1,1500,1000,1500,300,200,'%8')")
                     .arg(id)
                     .arg(house)
                     .arg(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(start),
                          QString::fromUtf8(end))
                     .arg(idle)
                     .arg(z));
        };
        tenancy(11, 105, "B201", "张三", "2024-03-05", "2024-04-01", 2);  // this month, due in 17 days
        tenancy(12, 106, "B202", "李四", "2023-06-01", "2025-06-01", 0);  // not due
        tenancy(13, 107, "B203", "王五", "2024-03-10", "2024-03-20", 0);  // this month, due in 5 days

        exec(QStringLiteral("insert into tf(id,fw_code,lxr,tfje,tfdate,fwzj,ztname) values(21,'A103','赵六',500,"
                            "'2024-03-08',1200,'%1')")
                 .arg(z));
        exec(QStringLiteral("insert into tf(id,fw_code,lxr,tfje,tfdate,fwzj,ztname) values(22,'A102','孙七',300,"
                            "'2024-02-20',1100,'%1')")
                 .arg(z));

        auto bill = [&](int id, int house, const char* code, const char* name, const char* month, double amount,
                        int over, int days) {
            exec(QStringLiteral("insert into cb(id,glc,fw_id,fw_code,lxr,thismonth,ysje,isover,istrue,qfday1,ztname) "
                                "values(%1,'一号楼',%2,'%3','%4','%5',%6,%7,1,%8,'%9')")
                     .arg(id)
                     .arg(house)
                     .arg(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(month))
                     .arg(amount)
                     .arg(over)
                     .arg(days)
                     .arg(z));
        };
        bill(31, 106, "B202", "李四", "202401", 1500, 1, 5);
        bill(32, 106, "B202", "李四", "202402", 1500, 1, 20);
        bill(33, 106, "B202", "李四", "202312", 1500, 1, 20); // 100 - 45 = 55: 不诚信
        bill(34, 105, "B201", "张三", "202403", 1000, 1, 10);  // 90: 诚信
        bill(35, 107, "B203", "王五", "202403", 500, 0, 0);    // unpaid this month

        auto event = [&](int id, const char* house, const char* when) {
            exec(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand9,ztname) values(%1,10,'未开门','%2',"
                                "'%3','%4')")
                     .arg(id)
                     .arg(QString::fromUtf8(house), QString::fromUtf8(when), z));
        };
        exec(QStringLiteral("insert into cx_zs(id,fw_code,cxzs,cxdj,ztname) values(1,'X901',40,'不诚信','other')"));
        event(41, "B201", "2024-03-15 09:00:00");
        event(42, "B201", "2024-03-15 10:00:00");
        event(43, "B202", "2024-03-14 09:00:00");

        auto owner = [&](int id, int flag, const char* code, const char* name, const char* contractEnd,
                         const char* nextPayment, int valid) {
            exec(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,expand3,expand9,zjyxq,expand16,"
                                "expand12,main_tree,istrue,ztname) values(%1,%2,'%3','%4','11010119800101%1',"
                                "'6222%1','2023-04-01',%5,'%6',3000,601,%7,'%8')")
                     .arg(id)
                     .arg(flag)
                     .arg(QString::fromUtf8(code), QString::fromUtf8(name))
                     .arg(contractEnd ? QStringLiteral("'%1'").arg(contractEnd) : QStringLiteral("null"))
                     .arg(QString::fromUtf8(nextPayment))
                     .arg(valid)
                     .arg(z));
        };
        owner(51, 678, "A101", "钱八", "2024-04-01", "2024-03-20", 1); // contract and payment due
        owner(52, 678, "A102", "周九", "2025-01-01", "2024-06-01", 1); // neither
        owner(53, 678, "A103", "吴十", "2024-03-01", "2024-03-01", 0); // no longer valid
        owner(61, 567, "物业费", "", nullptr, "2024-03-10", 1);        // overdue fixed expense
        owner(62, 567, "保洁费", "", nullptr, "2024-12-01", 1);
    }

    TfrmMain_tp* page() { return qobject_cast<TfrmMain_tp*>(main->HomePage.data()); }

    TfrmMain_tp* refreshed()
    {
        RefreshDashboardCounts();
        DashboardLoaded = true;
        return page();
    }

    static bool red(QLabel* l)
    {
        return l->autoFillBackground() && l->palette().color(QPalette::Window) == QColor(Qt::red);
    }

    QStringList column(TfrmMain_tp::Grid* g, const char* caption)
    {
        QStringList out;
        const int c = g->columnByCaption(QString::fromUtf8(caption));
        for (int r = 0; r < g->dataSet()->RecordCount(); ++r)
            out << g->displayText(r, c);
        return out;
    }

    QString footer(TfrmMain_tp::Grid* g, const char* caption)
    {
        return g->footerText(g->columnByCaption(QString::fromUtf8(caption)));
    }

    AppServerFixture server;
    tvtest::ProgramFolder prog;
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    tvtest::DesktopRecorder desktop;
    tvtest::FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 30))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(Home, CountersRatesAndTheReconnectTimer)
{
    // A record of another kind whose code is a room code joins no tenancy for the idle rate.
    exec(QStringLiteral("insert into baseinfo(id,flag,code,mj,ztname) values(120,2,'B201',500,'%1')").arg(server.phone()));
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(main->MDIClient->subWindowList().size(), 1);

    EXPECT_EQ(p->Label14->text(), QStringLiteral("业主合同到期:1"));
    EXPECT_EQ(p->Label1->text(), QStringLiteral("业主支出:1"));
    EXPECT_EQ(p->Label13->text(), QStringLiteral("固定支出:1"));
    EXPECT_EQ(p->Label4->text(), QStringLiteral("欠费房数:2"));
    EXPECT_EQ(p->Label10->text(), QStringLiteral("合同到期:2"));
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:4"));
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_EQ(main->Timer1->interval(), 10000);

    // Bills of March: 1500 in all, 500 unpaid -> 0.6667; not red in mid-month.
    EXPECT_EQ(p->lab_szl->text(), QStringLiteral("[66.67%]"));
    EXPECT_EQ(p->ProgressBar1->value(), 67);
    EXPECT_FALSE(red(p->lab_szl));
    // Idle: (2 days x 20 before this month's check-in + (3+4+6+0) x 10) / (100 x 31) = 5.48 % > 2 %.
    EXPECT_EQ(p->lab_xz1->text(), QStringLiteral("[5.48%]"));
    EXPECT_EQ(p->pb_xz->value(), 5);
    EXPECT_TRUE(red(p->lab_xz1));
    // One of three rented houses not opened today (two events, one house).
    EXPECT_EQ(p->lab_khsj1->text(), QStringLiteral("[33.33%]"));
    EXPECT_EQ(p->pb_khsj->maximum(), 3);
    EXPECT_EQ(p->pb_khsj->value(), 1);
    EXPECT_TRUE(red(p->lab_khsj1));

    EXPECT_EQ(p->DateTimePicker1->dateTime().date(), QDate(2024, 3, 15));
    EXPECT_EQ(p->DateTimePicker1->lunarText(), QStringLiteral("甲辰年(龙) 二月初六"));
    EXPECT_TRUE(p->RzBitBtn15->isVisibleTo(p));
    EXPECT_FALSE(p->bitPlcb->isVisibleTo(p));
    EXPECT_EQ(p->Label3->text(), QStringLiteral("打\n印\n收\n费\n单"));

    // Counted once per run: later data and a return to 业务流程 change nothing.
    exec(QStringLiteral("update baseinfo set expand10=0 where id=107"));
    p->RzPageControl1->setCurrentWidget(p->TabSheet3);
    p->RzPageControl1->setCurrentWidget(p->TabSheet2);
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:4"));
}

TEST_F(Home, GraceDaysRateAboveHundredAndUtilitiesOff)
{
    SettleAdvanceDays = QStringLiteral("-3");
    NoUtilityCharging = QStringLiteral("1");
    // A single house vacant since New Year: 74 idle days in a 31-day month.
    exec(QStringLiteral("delete baseinfo where flag=4 and id<>103"));
    exec(QStringLiteral("update baseinfo set expand9='2024-01-01' where id=103"));
    exec(QStringLiteral("delete cb"));
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,mj,ztname) values(105,4,'B201',1,'2024-03-27',0,"
                        "'%1')")
             .arg(server.phone())); // three days ago: inside the grace
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,mj,ztname) values(106,4,'B202',1,'2024-03-26',0,"
                        "'%1')")
             .arg(server.phone())); // four days ago: in arrears
    clock.set(QDateTime(QDate(2024, 3, 30), QTime(9, 0)));

    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Label4->text(), QStringLiteral("欠费房数:1"));
    // 89 idle days x 10 against 10 x 31: 287.1 %, the bar full.
    EXPECT_EQ(p->lab_xz1->text(), QStringLiteral("[287.1%]"));
    EXPECT_EQ(p->pb_xz->value(), 100);
    // No bills: 0 %, red on the last two days of the month.
    EXPECT_EQ(p->lab_szl->text(), QStringLiteral("[0%]"));
    EXPECT_TRUE(red(p->lab_szl));
    EXPECT_FALSE(p->RzBitBtn15->isVisibleTo(p));
    EXPECT_TRUE(p->bitPlcb->isVisibleTo(p));
    for (const char* f : {"ls", "df"})
        EXPECT_FALSE(p->cxGridDBTableView2->columnVisible(p->cxGridDBTableView2->columnByField(f))) << f;
    EXPECT_FALSE(p->cxGridDBTableView9->columnVisible(p->cxGridDBTableView9->columnByField("lsfy")));
}

TEST_F(Home, RatesAtTheirAlarmThresholds)
{
    // Last day of the month; one house vacant for 31 days (10 m2) beside 490 m2
    // let: 310 / (500 x 31) = exactly 2 % idle.
    clock.set(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
    const QString z = server.phone();
    exec(QStringLiteral("delete baseinfo where flag=4"));
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,expand9,mj,ztname) values(103,4,'C101',0,'2024-02-29',"
                        "10,'%1')")
             .arg(z));
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,mj,ztname) values(105,4,'C301',1,'2024-04-30',"
                        "490,'%1')")
             .arg(z));
    exec(QStringLiteral("delete cb where thismonth='202403'"));
    exec(QStringLiteral("insert into cb(id,fw_code,thismonth,ysje,isover,istrue,ztname) values(36,'C301','202403',1900,"
                        "1,1,'%1')")
             .arg(z));
    exec(QStringLiteral("insert into cb(id,fw_code,thismonth,ysje,isover,istrue,ztname) values(37,'C301','202403',100,0,"
                        "1,'%1')")
             .arg(z));
    const struct {
        const char* idlePct;
        int unpaid;
        const char* rent;
        bool rentRed;
        bool idleRed;
    } cases[] = {
        {"2", 100, "[95%]", false, false},       // exactly at the thresholds
        {"1.99", 101, "[94.95%]", true, true},   // just past them
    };
    for (const auto& c : cases) {
        MonthIdleAlarmPct = QString::fromLatin1(c.idlePct);
        exec(QStringLiteral("update cb set ysje=%1 where id=37").arg(c.unpaid));
        auto p = std::make_unique<TfrmMain_tp>();
        EXPECT_EQ(p->lab_szl->text(), QString::fromUtf8(c.rent)) << c.idlePct;
        EXPECT_EQ(red(p->lab_szl), c.rentRed) << c.idlePct;
        EXPECT_EQ(p->lab_xz1->text(), QStringLiteral("[2%]")) << c.idlePct;
        EXPECT_EQ(red(p->lab_xz1), c.idleRed) << c.idlePct;
    }
}

TEST_F(Home, AccountWithoutHouses)
{
    exec(QStringLiteral("delete baseinfo where flag=4"));
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->lab_xz1->text(), QStringLiteral("[0%]"));
    EXPECT_FALSE(red(p->lab_xz1));
    EXPECT_EQ(p->lab_khsj1->text(), QStringLiteral("[99%]"));
    EXPECT_EQ(p->pb_khsj->value(), 0);
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:0"));
}

TEST_F(Home, HeadOfficeCountsEveryAccount)
{
    SetAccountName(HeadOfficeName);
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:5"));
    p->RzPageControl1->setCurrentWidget(p->TabSheet3);
    EXPECT_EQ(p->cdsKf->RecordCount(), 5);
}

TEST_F(Home, AlarmPagesRowsFootersAndColours)
{
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);

    // A counter link selects its page, which loads it.
    QTest::mouseClick(p->Label12, Qt::LeftButton);
    ASSERT_EQ(p->RzPageControl1->currentWidget(), p->TabSheet3);
    auto* kf = p->cxGridDBTableView1;
    EXPECT_EQ(column(kf, "房号"), QStringList({"A101", "A102", "A103", "A104"}));
    EXPECT_EQ(column(kf, "闲置天数"), QStringList({"3", "4", "6", "0"}));
    EXPECT_EQ(column(kf, "房屋类型").value(0), QStringLiteral("一室一厅"));
    EXPECT_EQ(footer(kf, "房号"), QStringLiteral("空房数：4"));
    EXPECT_EQ(footer(kf, "每月租金"), QStringLiteral("4410"));
    EXPECT_EQ(kf->column(kf->columnByField("expand13")).caption, QStringLiteral("卫生费"));
    const int idle = kf->columnByCaption(QStringLiteral("闲置天数"));
    EXPECT_EQ(kf->cellStyle(0, idle), nullptr);
    ASSERT_TRUE(kf->cellStyle(1, idle));
    EXPECT_EQ(kf->cellStyle(1, idle)->background, QColor(Qt::yellow));
    ASSERT_TRUE(kf->cellStyle(2, idle));
    EXPECT_EQ(kf->cellStyle(2, idle)->background, QColor(Qt::red));
    EXPECT_EQ(TfrmMain_tp::IdleDaysStyle(QStringLiteral("5"))->background, QColor(Qt::yellow));
    EXPECT_EQ(TfrmMain_tp::IdleDaysStyle(QString()), nullptr);

    p->RzPageControl1->setCurrentWidget(p->TabSheet5);
    EXPECT_EQ(p->dtStart->date(), QDate(2024, 3, 1));
    EXPECT_EQ(p->dtEnd->date(), QDate(2024, 3, 15));
    EXPECT_EQ(column(p->cxGridDBTableView2, "客户名称"), QStringList({"张三", "王五"}));
    EXPECT_EQ(footer(p->cxGridDBTableView2, "房号"), QStringLiteral("记录数：2"));
    EXPECT_EQ(footer(p->cxGridDBTableView2, "闲置天数"), QStringLiteral("2"));
    EXPECT_EQ(p->cxGridDBTableView2->column(p->cxGridDBTableView2->columnByField("ls")).caption,
              QStringLiteral("冷水刻度"));
    EXPECT_EQ(column(p->cxGridDBTableView9, "客户名称"), QStringList({"赵六"}));
    EXPECT_EQ(footer(p->cxGridDBTableView9, "退还金额"), QStringLiteral("500"));
    // The search from the 5th to the 5th lists that day only; check-outs of February on request.
    p->dtStart->setDate(QDate(2024, 3, 5));
    p->dtEnd->setDate(QDate(2024, 3, 5));
    p->BitBtn4->click();
    EXPECT_EQ(column(p->cxGridDBTableView2, "客户名称"), QStringList({"张三"}));
    p->dtStart1->setDate(QDate(2024, 2, 1));
    p->dtEnd1->setDate(QDate(2024, 2, 29));
    p->btn_cx->click();
    EXPECT_EQ(column(p->cxGridDBTableView9, "客户名称"), QStringList({"孙七"}));

    QTest::mouseClick(p->Label4, Qt::LeftButton);
    ASSERT_EQ(p->RzPageControl1->currentWidget(), p->TabSheet4);
    auto* qf = p->cxGridDBTableView4;
    EXPECT_EQ(column(qf, "房号"), QStringList({"B202", "B201"}));
    EXPECT_EQ(column(qf, "客户名称"), QStringList({"李四", "张三"}));
    EXPECT_EQ(column(qf, "欠费天数"), QStringList({"5", "1"}));
    EXPECT_EQ(column(qf, "诚信指数"), QStringList({"55", "90"}));
    EXPECT_EQ(column(qf, "诚信等级"), QStringList({"不诚信", "诚信"}));
    EXPECT_EQ(footer(qf, "房号"), QStringLiteral("欠费数：2"));
    const int grade = qf->columnByCaption(QStringLiteral("诚信等级"));
    ASSERT_TRUE(qf->cellStyle(0, grade));
    EXPECT_EQ(qf->cellStyle(0, grade)->background, QColor(Qt::red));
    EXPECT_EQ(qf->cellStyle(1, grade), nullptr);
    EXPECT_EQ(qf->cellStyle(0, qf->columnByCaption(QStringLiteral("欠费天数")))->background, QColor(0, 255, 255));
    EXPECT_EQ(TfrmMain_tp::GradeStyle(QStringLiteral("三星级"))->background, QColor(0xC0, 0xDC, 0xC0));
    // Scores are read, never stored: the saved integrity table stays as the last full analysis left it.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cx_zs where ztname='%1'").arg(server.phone())),
              QStringLiteral("0"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cx_zs where ztname='other'")), QStringLiteral("1"));

    QTest::mouseClick(p->Label10, Qt::LeftButton);
    auto* dq = p->cxGrid;
    EXPECT_EQ(column(dq, "客户名称"), QStringList({"王五", "张三"}));
    EXPECT_EQ(column(dq, "到期天差"), QStringList({"5", "17"}));
    EXPECT_EQ(footer(dq, "房号"), QStringLiteral("房屋数：2"));
    EXPECT_EQ(footer(dq, "押金合计"), QStringLiteral("1000.00"));
    EXPECT_EQ(column(dq, "诚信等级"), QStringList({"", "诚信"}));

    QTest::mouseClick(p->Label1, Qt::LeftButton);
    EXPECT_EQ(column(p->cxGridDBTableView18, "业主名称"), QStringList({"钱八"}));
    EXPECT_EQ(footer(p->cxGridDBTableView18, "支付金额"), QStringLiteral("3000"));

    QTest::mouseClick(p->Label13, Qt::LeftButton);
    EXPECT_EQ(column(p->cxGridDBTableView3, "支出标题"), QStringList({"物业费"}));
    EXPECT_EQ(column(p->cxGridDBTableView3, "支出类型"), QStringList({"物业类"}));

    QTest::mouseClick(p->Label14, Qt::LeftButton);
    EXPECT_EQ(column(p->cxGridDBTableView5, "业主名称"), QStringList({"钱八"}));
    EXPECT_EQ(column(p->cxGridDBTableView5, "身份证号"), QStringList({"1101011980010151"}));
    EXPECT_EQ(column(p->cxGridDBTableView5, "到期天差"), QStringList({"17"}));

    // An empty page: no rows, footer 0.
    exec(QStringLiteral("update baseinfo set istrue=0 where flag=567"));
    p->RzPageControl1->setCurrentWidget(p->TabSheet7);
    EXPECT_EQ(p->cdsGdzc_bj->RecordCount(), 0);
    EXPECT_EQ(footer(p->cxGridDBTableView3, "支出金额"), QStringLiteral("0"));

    // A failing query reaches the operator in the error box; the page keeps its rows.
    ContractDueDays = QStringLiteral("3O");
    dialogs.clear();
    p->RzPageControl1->setCurrentWidget(p->TabSheet1);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().kind, tv::ui::MessageKind::Error);
    EXPECT_EQ(p->cdsDq->RecordCount(), 2);

    // Export goes to the spreadsheet file and the desktop's program.
    p->BitBtn2->click();
    EXPECT_EQ(desktop.opened.size(), 1);
}

// Room codes repeat across accounts: another account's house B201 neither adds a
// row to the contracts due nor lends its paid-until date to ours.
TEST_F(Home, ContractsDueUseTheTenancysOwnHouse)
{
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,mj,ztname) "
                        "values(110,4,'B201',1,'2030-01-01',20,'other')"));
    TfrmMain_tp* p = refreshed();
    EXPECT_EQ(p->Label10->text(), QStringLiteral("合同到期:2"));
    p->RzPageControl1->setCurrentWidget(p->TabSheet1);
    ASSERT_EQ(p->cdsDq->RecordCount(), 2);
    for (p->cdsDq->First(); !p->cdsDq->Eof(); p->cdsDq->Next())
        EXPECT_FALSE(p->cdsDq->FieldByName(QStringLiteral("zjyxq")).AsString().startsWith(QStringLiteral("2030")));
}

// 租金有效期 is the house's paid-until date, not the tenancy's column of the
// same name; the head office sees every account's grades by account, though
// both accounts have a house B201.
TEST_F(Home, ContractsDueShowTheHousesPaidUntilAndEachAccountsGrade)
{
    exec(QStringLiteral("update client_into set zjyxq='2024-03-05' where id=11"));
    exec(QStringLiteral("insert into baseinfo(id,flag,code,expand10,zjyxq,mj,ztname) "
                        "values(110,4,'B201',1,'2024-03-01',20,'other')"));
    exec(QStringLiteral("insert into client_into(id,fw_id,fw_code,zkhname,startdate,enddate,istrue,ztname) "
                        "values(14,110,'B201','周九','2023-03-01','2024-04-10',1,'other')"));
    exec(QStringLiteral("insert into cb(id,glc,fw_id,fw_code,lxr,thismonth,ysje,isover,istrue,qfday1,ztname) "
                        "values(38,'一号楼',110,'B201','周九','202402',900,1,1,50,'other')"));
    TfrmMain_tp* p = refreshed();
    p->RzPageControl1->setCurrentWidget(p->TabSheet1);
    auto* dq = p->cxGrid;
    EXPECT_EQ(column(dq, "客户名称"), QStringList({"王五", "张三"}));
    EXPECT_EQ(column(dq, "租金有效期"), QStringList({"2024-04-30", "2024-03-14"}));

    SetAccountName(HeadOfficeName);
    p->RzPageControl1->setCurrentWidget(p->TabSheet4);
    p->RzPageControl1->setCurrentWidget(p->TabSheet1);
    EXPECT_EQ(column(dq, "客户名称"), QStringList({"王五", "张三", "周九"}));
    EXPECT_EQ(column(dq, "诚信等级"), QStringList({"", "诚信", "不诚信"}));
    EXPECT_EQ(column(dq, "诚信指数"), QStringList({"", "90", "50"}));
}

// Negative grace days choose the houses of the arrears page; its tenant still
// gets a grade.
TEST_F(Home, ArrearsWithGraceDaysStillGradeTheirTenants)
{
    SettleAdvanceDays = QStringLiteral("-3");
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    p->RzPageControl1->setCurrentWidget(p->TabSheet4);
    EXPECT_EQ(column(p->cxGridDBTableView4, "房号"), QStringList({"B202"}));
    EXPECT_EQ(column(p->cxGridDBTableView4, "欠费天数"), QStringList({"5"}));
    EXPECT_EQ(column(p->cxGridDBTableView4, "诚信等级"), QStringList({"不诚信"}));
}

// The home page scores as the integrity analysis does: never below 0, and a
// bill paid early gives no bonus. It only reads the scores: the account's saved
// integrity table (the last full analysis) is never replaced by the rows of
// the page's houses.
TEST_F(Home, TheIntegrityScoreStopsAtZeroEarlyPaymentsAddNothingAndTheSavedTableStays)
{
    exec(QStringLiteral("update cb set qfday1=130 where id=34"));
    exec(QStringLiteral("insert into cb(id,glc,fw_id,fw_code,lxr,thismonth,ysje,isover,istrue,qfday1,ztname) "
                        "values(39,'一号楼',106,'B202','李四','202403',1500,1,1,-10,'%1')")
             .arg(server.phone()));
    const QString saved = QStringLiteral("select fw_code,cxzs,cxdj from cx_zs where ztname='%1' order by fw_code")
                              .arg(server.phone());
    exec(QStringLiteral("insert into cx_zs(id,fw_code,cxzs,cxdj,ztname) values(2,'A101',95,'诚信','%1'),"
                        "(3,'B203',70,'正常','%1')")
             .arg(server.phone()));
    const auto before = server.rows(saved);
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    p->RzPageControl1->setCurrentWidget(p->TabSheet4);
    EXPECT_EQ(column(p->cxGridDBTableView4, "房号"), QStringList({"B202", "B201"}));
    EXPECT_EQ(column(p->cxGridDBTableView4, "诚信指数"), QStringList({"55", "0"}));
    EXPECT_EQ(column(p->cxGridDBTableView4, "诚信等级"), QStringList({"不诚信", "不诚信"}));
    p->RzPageControl1->setCurrentWidget(p->TabSheet1);
    EXPECT_EQ(server.rows(saved), before);
}

// Phones, ID numbers and bank accounts show whole in their columns.
TEST_F(Home, NumberColumnsAreWideEnoughForTheirValues)
{
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    const struct {
        const char* caption;
        const char* value;
    } widest[] = {{"联系电话", "13912345678"}, {"身份证号", "44030019850615123X"}, {"银行帐号", "6222021234567890123"}};
    int seen = 0;
    for (auto* g : p->findChildren<TfrmMain_tp::Grid*>()) {
        for (const auto& w : widest) {
            const int c = g->columnByCaption(QString::fromUtf8(w.caption));
            if (c < 0)
                continue;
            ++seen;
            EXPECT_GE(g->columnWidthPx(c), g->fontMetrics().horizontalAdvance(QString::fromLatin1(w.value)) + 8)
                << g->objectName().toStdString() << " " << w.caption;
        }
    }
    EXPECT_EQ(seen, 5); // three phone columns, one ID number, one bank account
}

TEST_F(Home, ButtonsOpenTheirFormsOrSayNotAvailable)
{
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    p->btn_zndb->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));
    int made = 0;
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy"), [&made]() -> QWidget* {
        ++made;
        auto* d = new QDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        return d;
    });
    forms.rejectNext();
    p->btn_zt->click();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(forms.shown().size(), 1);
    // A flow button runs the main window's action (a function without its form here).
    dialogs.clear();
    p->RzBitBtn8->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));
}

TEST_F(Home, TheSmsButtonShowsTheMenuTheProgramSet)
{
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    tv::core::SetSmsMenu(nullptr);
    p->btn_dx->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));
    QDialog menu;
    menu.setObjectName(QStringLiteral("frm_dx_pt"));
    tv::core::SetSmsMenu(&menu);
    forms.rejectNext().rejectNext();
    p->btn_dx->click();
    p->btn_dx->click(); // the same window again
    ASSERT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.shown()[1].objectName, QStringLiteral("frm_dx_pt"));
    tv::core::SetSmsMenu(nullptr);
}

TEST_F(Home, ReconnectAfterTheServerComesBack)
{
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    TDM::Connection* original = dm->socket_data;
    server.stop();
    // The connection notices the loss at its next use.
    try {
        OpenSql(QStringLiteral("select 1"), p->cdsKf);
    } catch (...) {
    }
    for (int i = 0; i < 50 && dm->socket_data->Connected(); ++i)
        QTest::qWait(100);
    ASSERT_FALSE(dm->socket_data->Connected());

    // Down: silent, the old connection stays.
    main->Timer1Timer();
    main->Timer1Timer();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(dm->socket_data, original);
    EXPECT_EQ(dm->ReconnectConnection(), nullptr);

    server.start();
    main->Timer1Timer();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("网络重新连接成功！")});
    ASSERT_NE(dm->ReconnectConnection(), nullptr);
    EXPECT_EQ(dm->socket_data, dm->ReconnectConnection());
    EXPECT_TRUE(dm->socket_data->Connected());
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());

    // The data module's sets loaded before the loss (lookups, parameters) now
    // apply to the new connection; the blacklist stays on the account server.
    for (TDM::DataSet* ds : dm->DataSets())
        EXPECT_EQ(ds->RemoteServer(), ds == dm->cdsHmd_lm ? dm->Socket : dm->ReconnectConnection())
            << ds->objectName().toStdString();

    // The next query goes to the new connection.
    p->RzPageControl1->setCurrentWidget(p->TabSheet3);
    EXPECT_EQ(p->cdsKf->RecordCount(), 4);
    EXPECT_EQ(p->cdsKf->RemoteServer(), dm->ReconnectConnection());

    // Connected: a tick does nothing.
    main->Timer1Timer();
    EXPECT_EQ(dialogs.count(), 1);

    // A second loss while the server is away keeps the first replacement; a
    // port that is no number fails quietly too.
    TDM::Connection* first = dm->socket_data;
    server.stop();
    first->setConnected(false);
    main->Timer1Timer();
    ServerPort = QStringLiteral("x");
    main->Timer1Timer();
    ServerPort = QString::number(server.port());
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dm->socket_data, first);
    EXPECT_EQ(dm->ReconnectConnection(), first);

    // Back again, with a tick arriving while the success box is open: one rebuild only.
    // Without an address the host name is used.
    DataServerAddress.clear();
    DataServerHost = server.host();
    server.start();
    dialogs.onShow = [this](const tv::ui::Message&) { main->Timer1Timer(); ReconnectDataServer(); };
    main->Timer1Timer();
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_NE(dm->socket_data, first);
    EXPECT_TRUE(dm->socket_data->Connected());
    EXPECT_TRUE(dm->socket_data->Address().isEmpty());
    EXPECT_EQ(dm->socket_data->Host(), server.host());

    // Shut-down after the rebuilds closes every connection, the original one
    // included, and says nothing.
    dialogs.onShow = nullptr;
    original->setConnected(true);
    const std::vector<TDM::Connection*> connections = dm->Connections();
    ASSERT_EQ(connections.size(), 3u);
    main.reset();
    for (TDM::Connection* c : connections)
        EXPECT_FALSE(c->Connected()) << c->objectName().toStdString();
    EXPECT_EQ(dialogs.count(), 2);
}

TEST_F(Home, TheLoginCreatesTheHomePageAndFillsItsCounters)
{
    loginThroughTheDialog();
    TfrmMain_tp* p = page();
    ASSERT_TRUE(p);
    EXPECT_EQ(p, frmMain_tp);
    EXPECT_EQ(main->MDIClient->subWindowList().size(), 1);
    EXPECT_TRUE(p->isVisible());
    auto* sub = qobject_cast<QMdiSubWindow*>(p->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(DashboardLoaded);
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:4"));
    EXPECT_TRUE(p->Label10->text().startsWith(QStringLiteral("合同到期:")));
    EXPECT_NE(p->Label10->text(), QStringLiteral("合同到期："));
    EXPECT_TRUE(main->Timer1->isActive());
    // The operator's rights reached the page's buttons (all granted here).
    EXPECT_TRUE(p->RzBitBtn17->isEnabled());
    EXPECT_TRUE(p->Label21->isVisibleTo(p));
}

// Without an operator row the login completes with every right off, and the
// first counter refresh creates the page.
TEST_F(Home, TheLoginWithoutOperatorRowStillCreatesTheHomePage)
{
    server.sql(QStringLiteral("delete from baseinfo where flag=9"));
    loginThroughTheDialog();
    TfrmMain_tp* p = page();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(DashboardLoaded);
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_EQ(p->Label12->text(), QStringLiteral("空房数:4"));
    EXPECT_TRUE(main->Timer1->isActive());
}

TEST_F(Home, ReconnectedAccountWithoutDatabaseEndsTheClient)
{
    refreshed();
    LoginPhone = QStringLiteral("19900000000");
    dm->socket_data->setConnected(false);
    ReconnectDataServer();
    EXPECT_EQ(dialogs.texts(),
              QStringList({QStringLiteral("网络重新连接成功！"), QStringLiteral("数据库不存在，请联系供应商！")}));
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
}

// A server that cannot be reached stays silent: the rebuild is tried again at the next tick.
TEST_F(Home, ReconnectToAServerThatIsDownIsTriedAgainSilently)
{
    refreshed();
    server.stop();
    dm->socket_data->setConnected(false);
    ReconnectDataServer();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    server.start();
    ReconnectDataServer();
    EXPECT_EQ(dialogs.texts(), QStringList({QStringLiteral("网络重新连接成功！")}));
    EXPECT_TRUE(dm->socket_data->Connected());
}

// A reconnect that succeeds while the lost connection's own box is still open
// waits for it to be closed: its success box never opens on top of another.
// Qt's own boxes here, closed by their buttons.
TEST_F(Home, TheReconnectWaitsForAnOpenBoxToBeClosed)
{
    refreshed();
    dm->socket_data->setConnected(false);
    tv::ui::DialogHandler* scripted = tv::ui::Dialogs::handler();
    tv::ui::Dialogs::setHandler(nullptr);
    auto openBoxes = [] {
        QList<QMessageBox*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                out << b;
        return out;
    };
    QStringList onTop;   // boxes that opened over the first one
    QStringList atTick;  // what was open when the timer ticked
    QTimer::singleShot(0, [&] {
        const QList<QMessageBox*> boxes = openBoxes();
        EXPECT_EQ(boxes.size(), 1);
        if (boxes.isEmpty())
            return;
        // A box opening over it is noted and closed by its button.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QMessageBox* b : openBoxes())
                if (b != boxes[0]) {
                    onTop << b->text();
                    QTest::mouseClick(b->buttons().value(0), Qt::LeftButton);
                }
        });
        closer.start(20);
        for (QMessageBox* b : boxes)
            atTick << b->text();
        main->Timer1Timer();
        closer.stop();
        QTest::mouseClick(boxes[0]->buttons().value(0), Qt::LeftButton);
    });
    tv::ui::Dialogs::error(tv::remote::text::notConnected());
    tv::ui::Dialogs::setHandler(scripted);
    EXPECT_EQ(atTick, QStringList{QStringLiteral("未连接到应用服务器")});
    EXPECT_TRUE(onTop.isEmpty()) << onTop.join('|').toStdString();
    EXPECT_FALSE(dm->socket_data->Connected());
    // The next tick, with nothing open, rebuilds and says so.
    main->Timer1Timer();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("网络重新连接成功！")});
    EXPECT_TRUE(dm->socket_data->Connected());
}

TEST(LunarCalendar, DatesOfTheChineseCalendar)
{
    const struct {
        QDate date;
        const char* text;
    } cases[] = {
        {QDate(2024, 2, 10), "甲辰年(龙) 正月初一"},
        {QDate(2024, 3, 15), "甲辰年(龙) 二月初六"},
        {QDate(2024, 2, 9), "癸卯年(兔) 腊月三十"},
        {QDate(2023, 3, 22), "癸卯年(兔) 闰二月初一"},
        {QDate(2023, 3, 21), "癸卯年(兔) 二月三十"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tv::widgets::LunarDateText(c.date), QString::fromUtf8(c.text)) << c.date.toString().toStdString();
    EXPECT_EQ(tv::widgets::SolarDateText(QDate(2024, 3, 15)), QStringLiteral("2024年3月15日 星期五"));
}

} // namespace

// The business-flow page at the common office screen (1366×768) and at the
// main window's first size: no control covers another, none is cut off, and a
// window smaller than the page scrolls to every control.
TEST_F(Home, FlowPageFitsTheScreenAndScrollsWhenSmaller)
{
    main->setWindowState(Qt::WindowNoState);
    main->resize(1366, 768);
    main->show();
    TfrmMain_tp* p = refreshed();
    ASSERT_TRUE(p);
    const QString shots = qEnvironmentVariable("TV_SHOT_DIR");
    auto shoot = [&](const char* name) {
        if (!shots.isEmpty())
            main->grab().save(shots + QLatin1Char('/') + QString::fromLatin1(name));
    };
    const QList<QWidget*> controls{p->DateTimePicker1, p->RxClock1, p->RzBitBtn5, p->btn_qtsr, p->btn_qtzc,
                                   p->btn_dx,          p->btn_khsj, p->btn_zndb, p->Label5,    p->ProgressBar1,
                                   p->lab_szl,         p->lab_xz,   p->pb_xz,    p->lab_xz1,   p->lab_khsj,
                                   p->pb_khsj,         p->lab_khsj1, p->Label12, p->Label4,    p->Label10,
                                   p->Label13,         p->Label1,   p->Label14,  p->RzBitBtn17, p->RzBitBtn1,
                                   p->RzBitBtn8,       p->RzBitBtn15, p->RzBitBtn3, p->btn_zt, p->Label21};
    auto onPage = [&](QWidget* w) { return QRect(w->mapTo(p->TabSheet2, QPoint(0, 0)), w->size()); };
    auto check = [&](const char* size) {
        SCOPED_TRACE(size);
        QApplication::processEvents();
        for (int i = 0; i < controls.size(); ++i) {
            const QRect a = onPage(controls[i]);
            // Texts fit their controls.
            if (auto* l = qobject_cast<QLabel*>(controls[i]); l && l != p->Label3)
                EXPECT_GE(a.width(), l->sizeHint().width()) << l->objectName().toStdString();
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(a.intersects(onPage(controls[j])))
                    << controls[i]->objectName().toStdString() << " covers " << controls[j]->objectName().toStdString();
        }
    };
    check("1366x768");
    shoot("home-1366x768.png");
    // Everything is on screen without scrolling at 1366×768.
    const QRect visible = p->TabSheet2->rect();
    for (QWidget* w : controls)
        EXPECT_TRUE(visible.contains(onPage(w))) << w->objectName().toStdString();

    main->setWindowState(Qt::WindowMaximized); // the first size: the whole (offscreen) screen
    QApplication::processEvents();
    check("first size");
    shoot("home-first.png");
    for (QWidget* w : controls)
        EXPECT_TRUE(p->TabSheet2->rect().contains(onPage(w))) << w->objectName().toStdString();

    // Smaller than the page: it scrolls, and the last control can be brought into view.
    main->setWindowState(Qt::WindowNoState);
    main->resize(640, 480);
    QApplication::processEvents();
    auto* scroll = p->TabSheet2->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->ensureWidgetVisible(p->Label21);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(p->Label21->mapTo(scroll->viewport(), QPoint(0, 0)), p->Label21->size())));
    shoot("home-small-scrolled.png");
}
