// 远程电表管理 against the stand-in and the meter simulator: the building
// tree, the room buttons with captions, colours and hints, the status panels,
// and switching three meters in a row, with the refusals on the way.
#include "tenancy/meters/uFw_db.h"
#include "tenancy/meters/zdb.h"

#include "core/FormRegistry.h"
#include "core/Reconnect.h"
#include "core/Session.h"
#include "core/uMain_tp.h"
#include "platform/serial/SerialLine.h"
#include "tests/sim/MeterSim.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"
#include "platform/ui/FormRunner.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QString kMeter101 = QStringLiteral("000000000101");
const QString kMeter102 = QStringLiteral("000000000102");
const QString kMeter103 = QStringLiteral("000000000103");

class MeterSwitching : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sim.isOpen());
        const QString z = server.phone();
        // Building A (and one with a quote in its number): 101 vacant and
        // marked, 102 rented and due today, 103 rented and paid ahead, 104
        // rented without a meter number; 201 in building B'1.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(901,16,'A区','A','%1')").arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(902,16,'B区','B''1','%1')").arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand23,expand7,expand10,zjyxq,tp,zdb,bm_id,ztname) values"
                                  "(911,4,'A#101','101','A',0,null,'2','%2',3,'%1'),"
                                  "(912,4,'A#102','102','A',1,'2025-06-10','','%3',1,'%1'),"
                                  "(913,4,'A#103','103','A',1,'2025-07-10','1','%4',2,'%1'),"
                                  "(914,4,'A#104','104','A',1,'2025-07-10','','',4,'%1'),"
                                  "(921,4,'B''1#201','201','B''1',0,null,'','000000000201',1,'%1')")
                       .arg(z, kMeter101, kMeter102, kMeter103));
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,zkhname,startdate,istrue,ztname) values"
                                  "(901,912,'A#102','张三','2025-01-10',1,'%1'),"
                                  "(902,913,'A#103','李四','2025-02-10',1,'%1'),"
                                  "(903,914,'A#104','王五','2025-03-10',1,'%1')")
                       .arg(z));
        sim.addMeter(kMeter101, 0, false);
        sim.addMeter(kMeter102, 10000, true);
        sim.addMeter(kMeter103, 20000, true);
        MeterComPort = sim.device();
        QString ignored;
        CloseMeterPort(ignored);
    }
    void TearDown() override
    {
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        ConnectedClient::TearDown();
    }

    QTreeWidgetItem* node(TfrmFw_db& f, const QString& text)
    {
        for (int i = 0; i < f.TreeView1->topLevelItemCount(); ++i)
            if (f.TreeView1->topLevelItem(i)->text(0) == text)
                return f.TreeView1->topLevelItem(i);
        return nullptr;
    }
    void chooseBuilding(TfrmFw_db& f, const QString& text)
    {
        QTreeWidgetItem* n = node(f, text);
        ASSERT_NE(n, nullptr) << text.toStdString();
        f.TreeView1->setCurrentItem(n);
        f.TreeView1Click();
    }
    QToolButton* button(TfrmFw_db& f, const QString& caption)
    {
        for (QToolButton* b : f.RoomButtons())
            if (b->isVisible() && b->text() == caption)
                return b;
        return nullptr;
    }
    // Presses a room button and switches its meter from its pop-up menu, as
    // the operator does, then waits until a box follows (the meter's answer
    // or its absence).
    void switchRoom(TfrmFw_db& f, const QString& caption, bool on, int waitMs = 3000)
    {
        QToolButton* b = button(f, caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        QTest::mousePress(b, Qt::RightButton);
        QTest::mouseRelease(b, Qt::RightButton);
        emit b->customContextMenuRequested(b->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.PopupMenu1->isVisible(); }, 1000));
        const int before = dialogs.count();
        QAction* action = on ? f.N1 : f.N3;
        QTest::mouseClick(f.PopupMenu1, Qt::LeftButton, {}, f.PopupMenu1->actionGeometry(action).center());
        (void)QTest::qWaitFor([&] { return dialogs.count() > before; }, waitMs);
    }
    // Clicks a building of the tree with the mouse.
    void clickBuilding(TfrmFw_db& f, const QString& text)
    {
        QTreeWidgetItem* n = node(f, text);
        ASSERT_NE(n, nullptr) << text.toStdString();
        QTest::mouseClick(f.TreeView1->viewport(), Qt::LeftButton, {}, f.TreeView1->visualItemRect(n).center());
    }
    QStringList visibleRooms(TfrmFw_db& f)
    {
        QStringList out;
        for (QToolButton* b : f.RoomButtons())
            if (b->isVisible())
                out << b->text();
        return out;
    }
    // The one message a lost connection gave: in Chinese, from the application.
    void toldTheConnectionWasLost(int from)
    {
        ASSERT_EQ(dialogs.count(), from + 1) << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
        const tv::ui::Message m = dialogs.last();
        EXPECT_TRUE(m.text.contains(QStringLiteral("应用服务器"))) << m.text.toStdString();
        EXPECT_EQ(m.kind, tv::ui::MessageKind::Error);
    }

    tvtest::FixedClock clock{QDate(2025, 6, 10)};
    tvsim::MeterSim sim;
};

TEST_F(MeterSwitching, RoomsOfABuildingAndThreeMetersSwitchedInARow)
{
    TfrmFw_db f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("远程电表管理"));
    // No port was open before: the close on showing says so, the open succeeds.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("通讯组件未创建")});
    EXPECT_EQ(dialogs.last().kind, tv::ui::MessageKind::Plain);
    ASSERT_NE(MeterLine(), nullptr);
    ASSERT_EQ(f.TreeView1->topLevelItemCount(), 2);

    chooseBuilding(f, QStringLiteral("A"));
    QStringList captions, names;
    for (QToolButton* b : f.RoomButtons()) {
        captions << b->text();
        names << b->objectName();
    }
    EXPECT_EQ(captions, (QStringList{"102", "(退)103", "(订)101", "104"}));
    EXPECT_EQ(names, (QStringList{"btn1", "btn2", "btn3", "btn4"}));
    EXPECT_EQ(button(f, "102")->property("Color").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(button(f, "(退)103")->property("Color").value<QColor>(), QColor(TfrmFw_db::MoneyGreen));
    EXPECT_EQ(button(f, "(订)101")->property("Color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(button(f, "(订)101")->toolTip(),
              QStringLiteral("电表编号：\n租户名称：\n入住日期：\n租金有效：1899-12-30\n订房数：2"));
    EXPECT_EQ(button(f, "(退)103")->toolTip(), QStringLiteral("电表编号：000000000103\n租户名称：李四\n入住日期：2025-02-10\n"
                                                              "租金有效：2025-07-10\n预退数：1"));
    EXPECT_EQ(button(f, "(退)103")->property("Tag").toInt(), 1);
    EXPECT_EQ(f.PanelText(0), QStringLiteral("当前楼栋：A"));
    EXPECT_EQ(f.PanelText(1), QStringLiteral("房号"));
    EXPECT_EQ(f.PanelText(2), QStringLiteral("空房数：1"));
    EXPECT_EQ(f.PanelText(3), QStringLiteral("入住数：3"));

    // Three meters one after the other: each success only after its meter confirmed.
    dialogs.clear();
    switchRoom(f, "102", false);
    EXPECT_EQ(f.PanelText(1), QStringLiteral("102"));
    EXPECT_EQ(f.Color(), QColor(Qt::red));
    switchRoom(f, "(订)101", true);
    switchRoom(f, "(退)103", false);
    EXPECT_EQ(dialogs.texts(), (QStringList{"102房号已停电处理！", "(订)101房号已通电处理！", "(退)103房号已停电处理！"}));
    EXPECT_FALSE(sim.powerOn(kMeter102));
    EXPECT_TRUE(sim.powerOn(kMeter101));
    EXPECT_FALSE(sim.powerOn(kMeter103));
    ASSERT_EQ(sim.requests().size(), 3);
    EXPECT_EQ(tvsim::MeterSim::meterNoOf(sim.requests().at(0)), kMeter102);
    EXPECT_EQ(quint8(sim.requests().at(1).at(16)), 0x99); // 66h + 33h: on
    EXPECT_EQ(quint8(sim.requests().at(2).at(16)), 0x88); // 55h + 33h: off

    // A meter that refuses shows its answer and no success.
    tvsim::MeterSim::Behaviour refusing;
    refusing.errorCode = 0x04;
    sim.setBehaviour(kMeter103, refusing);
    dialogs.clear();
    switchRoom(f, "(退)103", true);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("写数据 异常应答  密码错")});
    EXPECT_FALSE(sim.powerOn(kMeter103));

    // Every command sent left its trace: action, room, tenant, operator, time.
    QList<QStringList> logged = server.rows(QStringLiteral("select dz,fw_code,zkhname,czr,czdate from log1"));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (QList<QStringList>{{"远程停电", "A#102", "张三", OperatorCode, "2025-06-10 09:00:00"},
                                          {"远程停电", "A#103", "李四", OperatorCode, "2025-06-10 09:00:00"},
                                          {"远程通电", "A#101", "", OperatorCode, "2025-06-10 09:00:00"},
                                          {"远程通电", "A#103", "李四", OperatorCode, "2025-06-10 09:00:00"}}));

    // No meter number.
    dialogs.clear();
    switchRoom(f, "104", true, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("没设置该房号对应的电表编号，请设置后再处理！")});

    // Another building: the earlier buttons hide, the names run on; a quote in
    // the building number is just a character.
    chooseBuilding(f, QStringLiteral("B'1"));
    QStringList visible;
    for (QToolButton* b : f.RoomButtons())
        if (b->isVisible())
            visible << b->objectName() + QLatin1Char('=') + b->text();
    EXPECT_EQ(visible, QStringList{QStringLiteral("btn5=201")});
    EXPECT_EQ(f.PanelText(0), QStringLiteral("当前楼栋：B'1"));
    EXPECT_EQ(f.PanelText(2), QStringLiteral("空房数：1"));
    EXPECT_EQ(f.PanelText(3), QStringLiteral("入住数：0"));
    dialogs.clear();
    f.N1->trigger(); // no room chosen in this building yet
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("没有要处理的数据！")});
    f.close();
}

// The trace comes first: its row names this window whatever ran before, and
// a row that cannot be written sends no command.
TEST_F(MeterSwitching, TheLogRowIsWrittenBeforeTheCommandAndNamesTheWindow)
{
    FunctionTitle = QStringLiteral("客户资料录入"); // the window opened before
    TfrmFw_db f;
    f.show();
    chooseBuilding(f, QStringLiteral("A"));
    dialogs.clear();
    switchRoom(f, "102", false);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("102房号已停电处理！")});
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code from log1")),
              (QList<QStringList>{{"远程电表管理", "远程停电", "A#102"}}));

    server.sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_log before insert on log1 "
                              "begin select raise(abort, '服务器拒绝保存'); end"),
               true);
    dialogs.clear();
    switchRoom(f, "102", true, 0);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).contains(QStringLiteral("服务器拒绝保存"))) << dialogs.texts().at(0).toStdString();
    QTest::qWait(300);
    EXPECT_EQ(sim.requests().size(), 1); // the first switch only
    EXPECT_FALSE(sim.powerOn(kMeter102));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
    f.close();
}

// The server gone in each of the form's handlers (its opening, a building's
// click, 远程停电): one message each, in Chinese; a window that could not
// open is closed, a click that could not read leaves the building shown as it
// was, a switch that could not write its trace sends nothing; after the
// reconnect the form works on.
TEST_F(MeterSwitching, ALostConnectionInAHandlerTellsOnceAndTheProgramGoesOn)
{
    tv::core::ClearFormRegistry();
    RegisterMeterSwitchingForm();
    MeterComPort.clear();
    {
        TfrmMain_tp page;
        server.stop();
        dialogs.clear();
        QPointer<QDialog> opened;
        forms.expect([&](QDialog* d) { opened = d; });
        QTest::mouseClick(page.btn_zndb, Qt::LeftButton);
        toldTheConnectionWasLost(1); // after the port's own note
        EXPECT_TRUE(!opened || !opened->isVisible());
        EXPECT_EQ(tv::ui::FormRunner::openForms().size(), 0);
        server.start();
    }
    tv::core::ClearFormRegistry();
    ReconnectDataServer();
    ASSERT_TRUE(DM->socket_data->Connected());

    MeterComPort = sim.device();
    TfrmFw_db f;
    f.show();
    QApplication::setActiveWindow(&f);
    clickBuilding(f, QStringLiteral("A"));
    const QStringList rooms = visibleRooms(f);
    ASSERT_EQ(rooms.size(), 4);
    server.stop();
    dialogs.clear();
    clickBuilding(f, QStringLiteral("B'1"));
    toldTheConnectionWasLost(0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(visibleRooms(f), rooms);
    EXPECT_EQ(f.PanelText(0), QStringLiteral("当前楼栋：A"));

    dialogs.clear();
    switchRoom(f, "102", false, 0);
    toldTheConnectionWasLost(0);
    QTest::qWait(200);
    EXPECT_TRUE(sim.requests().isEmpty());
    EXPECT_TRUE(sim.powerOn(kMeter102));

    server.start();
    ReconnectDataServer();
    dialogs.clear();
    clickBuilding(f, QStringLiteral("B'1"));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(visibleRooms(f), QStringList{QStringLiteral("201")});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    f.close();
}

// A command the port refuses after its row was written: the log says it never
// went out, next to the row of the attempt.
TEST_F(MeterSwitching, ACommandThePortRefusesIsLoggedAsNotSent)
{
    TfrmFw_db f;
    f.show();
    chooseBuilding(f, QStringLiteral("A"));
    ASSERT_NE(MeterLine(), nullptr);
    MeterLine()->close();
    dialogs.clear();
    switchRoom(f, "102", false, 0);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).startsWith(QStringLiteral("发送失败:"))) << dialogs.texts().at(0).toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname from log1 order by dz")),
              (QList<QStringList>{{"远程电表管理", "远程停电", "A#102", "张三"},
                                  {"远程电表管理", "远程停电未发出", "A#102", "张三"}}));
    EXPECT_TRUE(sim.requests().isEmpty());
    f.close();
}

TEST_F(MeterSwitching, ASilentMeterShowsTheFailureValueAndNoSuccess)
{
    TfrmFw_db f;
    f.show();
    chooseBuilding(f, QStringLiteral("A"));
    tvsim::MeterSim::Behaviour silent;
    silent.silent = true;
    sim.setBehaviour(kMeter102, silent);
    dialogs.clear();
    switchRoom(f, "102", false, 4000);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("电表异常")});
    EXPECT_EQ(dialogs.last().caption, tv::ui::Dialogs::appTitle());
    QTest::qWait(50);
    EXPECT_EQ(dialogs.count(), 1);

    // Once the form closed, answers no longer reach it.
    f.close();
    dialogs.clear();
    QString error;
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    ASSERT_TRUE(ReadMeterEnergy(kMeter101, error));
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(MeterSwitching, WithoutAUsablePortTheFormStillOpens)
{
    {
        MeterComPort.clear();
        TfrmFw_db f;
        f.show();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("智能电表端口没设置，请到[基础设置]功能设置！")});
        EXPECT_EQ(f.TreeView1->topLevelItemCount(), 2);
        f.close();
    }
    dialogs.clear();
    MeterComPort = QStringLiteral("/dev/tenvoro-no-meter-port");
    TfrmFw_db f;
    f.show();
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.texts().at(0), QStringLiteral("通讯组件未创建"));
    EXPECT_TRUE(dialogs.texts().at(1).startsWith(QStringLiteral("打开智能电表端口失败！")));
    EXPECT_TRUE(dialogs.texts().at(1).contains(QStringLiteral("/dev/tenvoro-no-meter-port")));
    chooseBuilding(f, QStringLiteral("A"));
    dialogs.clear();
    switchRoom(f, "102", false, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("通讯组件未创建")});
    f.close();
}

TEST_F(MeterSwitching, TheHomePageButtonOpensTheForm)
{
    tv::core::ClearFormRegistry();
    RegisterMeterSwitchingForm();
    MeterComPort.clear();
    TfrmMain_tp page;
    QString caption;
    bool isMeterForm = false;
    forms.expect([&](QDialog* d) {
        caption = d->windowTitle();
        isMeterForm = qobject_cast<TfrmFw_db*>(d) != nullptr;
        d->reject();
    });
    page.btn_zndb->click();
    EXPECT_TRUE(isMeterForm);
    EXPECT_EQ(caption, QStringLiteral("远程电表管理"));
    EXPECT_EQ(forms.unexpected(), 0);
    tv::core::ClearFormRegistry();
}

} // namespace
