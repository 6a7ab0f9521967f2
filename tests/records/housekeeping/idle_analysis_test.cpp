// 房屋年闲置分析 and 房屋设备查看 against the stand-in: idle rates, alarm
// colours and captions per building; the idle days of a house let or empty
// outside the chosen year; bad year and alarm values; the device grid with
// its captions, footers and account filter, opened through the dispatcher.
#include "records/statistics/StatisticsForms.h"
#include "records/statistics/uFw_xz.h"
#include "records/statistics/uQry_fwsb.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/uMain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/excel/Xlsx.h"
#include "platform/widgets/GridView.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tv::records::LastVacancy;

class IdleAnalysis : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        // Building A: 101 let this year after 20 idle days; 102 let since last
        // year; 103 has no "#" and no house type; 104 empty since 2022. The
        // other account's house in a building of the same number stays out.
        // Building B'1 (a quote in its number) has one house.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values"
                                  "(401,16,'A栋','A','%1'),(402,16,'B栋','B''1','%1'),(403,16,'A栋','A','other'),"
                                  "(301,13,'单间',null,'%1'),(302,13,'套房',null,'other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand8,mj,bm_id,expand10,expand9,ztname) values"
                                  "(501,4,'A#101','A',301,25,1,1,'2024-01-20','%1'),"
                                  "(502,4,'A#102','A',301,30.5,2,1,'2023-04-01','%1'),"
                                  "(503,4,'103','A',null,40,3,1,'2023-01-01','%1'),"
                                  "(504,4,'A#104','A',301,20,4,0,'2022-06-30','%1'),"
                                  "(505,4,'B''1#1','B''1',301,10,5,0,'2024-03-14','%1'),"
                                  "(509,4,'A#109','A',302,99,0,0,'2000-01-01','other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into client_into(id,istrue,fw_id,fw_code,startdate,xzts,ztname) values"
                                  "(11,1,501,'A#101','2024-02-10',20,'%1'),(12,1,502,'A#102','2023-05-01',30,'%1'),"
                                  "(13,1,503,'103','2023-01-02',0,'%1'),(14,0,504,'A#104','2022-01-01',5,'%1')")
                       .arg(z));
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        YearIdleAlarmPct = QStringLiteral("5");
    }
    void TearDown() override
    {
        clock.reset();
        ConnectedClient::TearDown();
    }
    static void choose(TfrmFw_xz& f, const QString& building)
    {
        for (int i = 0; i < f.TreeView1->topLevelItemCount(); ++i)
            if (f.TreeView1->topLevelItem(i)->text(0) == building) {
                f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(i));
                f.TreeView1Click();
                return;
            }
        ADD_FAILURE() << "no building " << building.toStdString();
    }
    // The visible room buttons: name, caption, red or not.
    static QStringList shown(TfrmFw_xz& f)
    {
        QStringList r;
        for (QToolButton* b : f.RoomButtons())
            if (!b->isHidden())
                r << b->objectName() + QLatin1Char(' ') + b->text()
                         + (b->property("Color").value<QColor>() == QColor(Qt::red) ? QStringLiteral(" red") : QString());
        return r;
    }
    QString z;
    std::unique_ptr<tvtest::FixedClock> clock;
};

TEST_F(IdleAnalysis, RatesCaptionsAndAlarmsOfABuilding)
{
    TfrmFw_xz f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("房屋年闲置分析"));
    EXPECT_EQ(f.RzSpinEdit1->value(), 2024);
    EXPECT_EQ(f.btn_xz->text(), QStringLiteral("5"));
    ASSERT_EQ(f.TreeView1->topLevelItemCount(), 2);   // this account's buildings only
    EXPECT_TRUE(f.RoomButtons().isEmpty());           // nothing chosen yet

    choose(f, QStringLiteral("A"));
    // 20 idle days: 5.48% above the alarm 5; 102 was let last year; 103 has no
    // type and no "#"; 104 has stood empty all this year so far (74 days).
    EXPECT_EQ(shown(f), (QStringList{"btn1 101(单间25)-5.48% red", "btn2 102(单间30.5)-0.00%", "btn3 103(40)-0.00%",
                                     "btn4 104(单间20)-20.27% red"}));
    EXPECT_EQ(f.PanelText(0), QStringLiteral("报警房间数：2"));
    EXPECT_EQ(f.RoomButtons()[0]->width(), 137);

    // An alarm equal to the rate is no alarm; the buttons are made anew, named on.
    f.btn_xz->setText(QStringLiteral("5.48"));
    choose(f, QStringLiteral("A"));
    EXPECT_EQ(shown(f), (QStringList{"btn5 101(单间25)-5.48%", "btn6 102(单间30.5)-0.00%", "btn7 103(40)-0.00%",
                                     "btn8 104(单间20)-20.27% red"}));
    EXPECT_EQ(f.PanelText(0), QStringLiteral("报警房间数：1"));
    EXPECT_EQ(f.RoomButtons().size(), 8);
    EXPECT_EQ(YearIdleAlarmPct, QStringLiteral("5"));   // the typed rate is this window's only
    EXPECT_EQ(dm->cdsCs->State(), tv::data::DataSetState::Browse);

    // Last year: 102's check-in then recorded 30 idle days; 104, empty since
    // 2022-06-30, counts the whole year; 101's idle days belong to this year.
    f.RzSpinEdit1->setValue(2023);
    choose(f, QStringLiteral("A"));
    EXPECT_EQ(shown(f), (QStringList{"btn9 101(单间25)-0.00%", "btn10 102(单间30.5)-8.22% red", "btn11 103(40)-0.00%",
                                     "btn12 104(单间20)-100.00% red"}));

    // A quote in the building number; a house empty since yesterday has no idle day yet.
    f.RzSpinEdit1->setValue(2024);
    choose(f, QStringLiteral("B'1"));
    EXPECT_EQ(shown(f), QStringList{"btn13 1(单间10)-0.00%"});
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();

    // Pressing a room button gives the window its colour.
    choose(f, QStringLiteral("A"));
    QToolButton* red = f.RoomButtons().last();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), red->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(red, &press);
    EXPECT_EQ(f.Color(), QColor(Qt::red));
}

TEST_F(IdleAnalysis, ALongVacancyBeforeACheckInIsSharedOutOverItsYears)
{
    // 400 days empty before the check-in of 2024-01-20: 19 of them in 2024.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(404,16,'C栋','C','%1')").arg(z));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand8,mj,bm_id,expand10,ztname) values"
                              "(506,4,'C#1','C',301,25,6,1,'%1')")
                   .arg(z));
    server.sql(QStringLiteral("insert into client_into(id,istrue,fw_id,fw_code,startdate,xzts,ztname) values"
                              "(15,1,506,'C#1','2024-01-20',400,'%1')")
                   .arg(z));
    TfrmFw_xz f;
    f.show();
    const struct {
        int year;
        const char* caption;
    } cases[] = {{2024, "1(单间25)-5.21% red"}, {2023, "1(单间25)-100.00% red"}, {2022, "1(单间25)-4.38%"}};
    for (const auto& c : cases) {
        f.RzSpinEdit1->setValue(c.year);
        choose(f, QStringLiteral("C"));
        const QStringList s = shown(f);
        ASSERT_EQ(s.size(), 1) << c.year;
        EXPECT_EQ(s[0].section(QLatin1Char(' '), 1), QString::fromUtf8(c.caption)) << c.year;
    }
}

TEST_F(IdleAnalysis, AYearOrAlarmThatIsNoNumberAnalysesNothing)
{
    TfrmFw_xz f;
    f.show();
    choose(f, QStringLiteral("B'1"));
    ASSERT_EQ(f.RoomButtons().size(), 1);
    const struct {
        const char* year;
        const char* alarm;
        const char* message;
    } cases[] = {
        {"", "5", "查询年份不正确，请输入2000到2050之间的年份！"},
        {"2024", "", "闲置报警率不正确，请输入数值型！"},
        {"2024", "5%", "闲置报警率不正确，请输入数值型！"},
        {"2024", "1,5", "闲置报警率不正确，请输入数值型！"},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        f.RzSpinEdit1->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.year));
        f.btn_xz->setText(QString::fromUtf8(c.alarm));
        choose(f, QStringLiteral("A"));
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)}) << c.year << "|" << c.alarm;
        EXPECT_EQ(f.RoomButtons().size(), 1);   // the last analysis stays as it was
        EXPECT_FALSE(f.RoomButtons()[0]->isHidden());
    }
}

TEST(IdleDays, OnlyTheDaysInsideTheYearCount)
{
    const QDate today(2024, 3, 15);
    auto vacant = [](const char* since) {
        LastVacancy v;
        v.flaggedVacant = true;
        v.vacantSince = QDate::fromString(QString::fromLatin1(since), Qt::ISODate);
        return v;
    };
    auto let = [](const char* start, int idle) {
        LastVacancy v;
        v.let = true;
        v.tenancyStart = QDate::fromString(QString::fromLatin1(start), Qt::ISODate);
        v.idleBeforeTenancy = idle;
        return v;
    };
    const struct {
        const char* what;
        int year;
        LastVacancy v;
        int days;
    } cases[] = {
        {"empty through a past year", 2023, vacant("2022-12-31"), 365},
        {"empty through a leap year: at most 365", 2020, vacant("2019-05-01"), 365},
        {"never let, no vacant-since date", 2023, vacant(""), 365},
        {"this year so far, today not counted", 2024, vacant("2023-12-31"), 74},
        {"vacated within the year", 2023, vacant("2023-12-01"), 30},
        {"vacated after the year", 2022, vacant("2023-01-05"), 0},
        {"a year to come", 2025, vacant("2020-01-01"), 0},
        {"let the year after, empty all year before", 2023, let("2024-02-01", 400), 365},
        {"let the year after, empty from the autumn", 2023, let("2024-01-10", 30), 21},
        {"let before the year", 2024, let("2023-05-01", 30), 0},
        {"let within the year without idle days", 2024, let("2024-02-01", 0), 0},
        // 400 days empty before a check-in on 2024-01-20: 2022-12-16 to 2024-01-19,
        // across two new years; each year counts its own days, none above 365.
        {"check-in year: only its own days", 2024, let("2024-01-20", 400), 19},
        {"the whole year between", 2023, let("2024-01-20", 400), 365},
        {"the vacancy's first year", 2022, let("2024-01-20", 400), 16},
        {"before the vacancy began", 2021, let("2024-01-20", 400), 0},
        {"a check-in on the last day of a leap year", 2024, let("2024-12-31", 500), 365},
        {"a check-in on New Year's Day: nothing in its year", 2024, let("2024-01-01", 10), 0},
        {"... but ten days in the year before", 2023, let("2024-01-01", 10), 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tv::records::IdleDaysInYear(c.year, today, c.v), c.days) << c.what;

    LastVacancy flaggedLet;   // flagged let, its tenancy row not found by its code
    flaggedLet.vacantSince = QDate(2015, 1, 1);
    EXPECT_EQ(tv::records::IdleDaysInYear(2023, today, flaggedLet), 0);
}

TEST_F(IdleAnalysis, TheMenuItemOpensTheAnalysis)
{
    tv::core::ClearFormRegistry();
    tv::records::RegisterStatisticsForms();
    TfrmMain main;
    QString opened;
    forms.expect([&](QDialog* d) {
        opened = d->metaObject()->className();
        d->reject();
    });
    ASSERT_NE(main.N_fwxz, nullptr);
    EXPECT_EQ(main.N_fwxz->text(), QStringLiteral("房屋年闲置分析"));
    main.N_fwxz->trigger();
    EXPECT_EQ(opened, QStringLiteral("TfrmFw_xz"));
    tv::core::ClearFormRegistry();
}

TEST_F(IdleAnalysis, TheDeviceViewListsTheAccountsHousesWithTheirEquipment)
{
    server.sql(QStringLiteral("update baseinfo set sbsl1=2,sbsl20=1 where id=501"));
    server.sql(QStringLiteral("update baseinfo set sbsl1=3,sbsl2=4 where id in (502,509)"));
    for (int i = 0; i < 20; ++i)
        EquipmentNames[size_t(i)] = QStringLiteral("设备名%1").arg(i + 1);
    EquipmentNames[0] = QStringLiteral("空调");
    tv::core::ClearFormRegistry();
    tv::records::RegisterStatisticsForms();
    TfrmMain main;
    bool checked = false;
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmQry_fwsb*>(d);
        ASSERT_NE(f, nullptr);
        checked = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("设备查看分析"));
        EXPECT_TRUE(f->GroupBox1->isHidden());
        tv::widgets::GridView* g = f->cxGrid;
        QStringList visible;
        for (int c = 0; c < g->columnCount(); ++c)
            visible << g->columnCaption(c);
        EXPECT_EQ(visible.size(), 22);
        EXPECT_EQ(visible.mid(0, 3), (QStringList{"楼栋号", "房号", "空调"}));
        EXPECT_EQ(visible.last(), QStringLiteral("设备名20"));
        for (const char* hidden : {"expand30", "zjyxq", "expand18", "expand5", "expand10"})
            EXPECT_FALSE(g->columnVisible(g->columnByField(QString::fromLatin1(hidden)))) << hidden;

        EXPECT_EQ(g->rowCount(), 5);   // the other account's house is not listed
        EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("expand30"))), QStringLiteral("记录数：5"));
        EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("sbsl1"))), QStringLiteral("5"));
        EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("sbsl2"))), QStringLiteral("4"));
        EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("sbsl20"))), QStringLiteral("1"));
        for (int r = 0; r < g->rowCount(); ++r) {
            const bool rented = g->rowValue(r, QStringLiteral("expand10")).toBool();
            EXPECT_EQ(g->cellStyle(r, g->columnByField(QStringLiteral("code"))), rented ? DM->StyleMoneyGreen : nullptr)
                << g->rowValue(r, QStringLiteral("code")).toText().toStdString();
        }

        // 导出数据: the visible columns with their captions, one line per house.
        tvtest::TempDrives drives;
        tvtest::DesktopRecorder desk;
        f->ToolButton1->click();
        tv::excel::Sheet sheet;
        ASSERT_TRUE(tv::excel::readXlsxSheet(drives.d() + "/book1.xlsx", sheet));
        EXPECT_EQ(sheet.rowCount(), 6);
        EXPECT_EQ(sheet.cells[0], visible);
        d->reject();
    });
    main.act_fwsb->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(FunctionCode, 201);
    tv::core::ClearFormRegistry();
}

} // namespace
