// The two long runs of 批量抄表 (审核并计算费用 and 远程抄电表) while the
// operator clicks about in the grid or presses 停止, driven through the form
// against the stand-in and the meter simulator.
#include "tenancy/meters/zdb.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/uOperation2.h"

#include "core/Session.h"
#include "platform/system/Clock.h"
#include "platform/ui/AppLifecycle.h"
#include "tests/sim/MeterSim.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/OperatorInput.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class BatchRuns : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 12), QTime(10, 0)));
        FunctionCode = 21;
    }
    void TearDown() override
    {
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // Let houses B#601.. in that display order, paid until 2024-05-20, power at
    // 1 a unit, each with its meter 0000000006nn and check-in readings 100 / 1000.
    void houses(int n)
    {
        tvtest::Builders make = builders();
        for (int i = 1; i <= n; ++i) {
            const qint64 h = make.house({.code = room(i), .powerPrice = 1, .meter = meter(i), .rented = true,
                                         .paidUntil = QStringLiteral("2024-05-20"), .order = i});
            const qint64 c = make.client({.name = QStringLiteral("租户%1").arg(i)});
            make.tenancy({.houseId = h, .clientId = c, .startDate = QStringLiteral("2024-01-15"), .settleDay = 15,
                          .paidUntil = QStringLiteral("2024-05-20"), .water = 100, .power = 1000});
        }
    }
    static QString room(int i) { return QStringLiteral("B#60%1").arg(i); }
    static QString meter(int i) { return QStringLiteral("00000000060%1").arg(i); }

    // The list rebuilt through the form.
    void rebuild(TfrmOperation2& f, int rows)
    {
        f.btnRefresh->click();
        ASSERT_EQ(dialogs.last().text, QStringLiteral("查询完毕！"));
        ASSERT_EQ(f.cdsStat->RecordCount(), rows);
    }
    void setPower(TfrmOperation2& f, int i, double power)
    {
        ASSERT_TRUE(f.cdsStat->Locate(QStringLiteral("fw_code"), tv::data::Value(room(i))));
        f.cdsStat->Edit();
        f.cdsStat->FieldByName(QStringLiteral("df")).setAsFloat(power);
        f.cdsStat->Post();
    }
    static double listPower(TfrmOperation2& f, int i)
    {
        return f.cdsStat->Locate(QStringLiteral("fw_code"), tv::data::Value(room(i)))
                   ? f.cdsStat->FieldByName(QStringLiteral("df")).AsFloat()
                   : -1;
    }

    // The operator clicks a row of the grid.
    static void clickRow(TfrmOperation2& f, int row)
    {
        auto* g = f.cxGridDBTableView1;
        const QRect cell = g->visualRect(g->model()->index(row, 1));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The operator types a current power reading into a row's cell; false when
    // the grid opens no editor.
    static bool typePower(TfrmOperation2& f, int row, const QString& value)
    {
        auto* g = f.cxGridDBTableView1;
        g->edit(g->model()->index(row, g->columnByField(QStringLiteral("df"))));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        if (!editor || !editor->isVisible())
            return false;
        editor->setText(value);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }
    // `step(k)` runs between houses, when the progress bar reaches k (the form
    // takes the operator's clicks there).
    static QMetaObject::Connection betweenHouses(TfrmOperation2& f, std::function<void(int)> step)
    {
        return QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &f, [step](int k) {
            if (k > 0)
                step(k);
        });
    }
    QList<QStringList> bills()
    {
        return server.rows(QStringLiteral("select fw_code,upydl,df,ydfy from cb order by fw_code"));
    }
    QString memoLast(TfrmOperation2& f) { return f.Memo1->toPlainText().split(QLatin1Char('\n')).last(); }
};

// The run works through the rows it listed at its start, whichever row the
// operator clicks meanwhile, and nothing typed into the grid during it counts.
TEST_F(BatchRuns, GridClicksDuringTheRunChangeNothing)
{
    houses(4);
    TfrmOperation2 f;
    f.show();
    rebuild(f, 4);
    for (int i = 1; i <= 4; ++i)
        setPower(f, i, 1000 + 10 * i);
    bool typed = false;
    betweenHouses(f, [&](int k) {
        if (k == 1)
            clickRow(f, 3); // the last row
        if (k == 2)
            clickRow(f, 0);
        if (k == 3) {
            typed = typePower(f, 3, QStringLiteral("9999"));
            clickRow(f, 1);
        }
    });
    f.BitBtn2->click();

    EXPECT_EQ(dialogs.last().text, QStringLiteral("处理完毕！"));
    EXPECT_FALSE(typed);
    EXPECT_EQ(bills(), (QList<QStringList>{{"B#601", "1000", "1010", "10"},
                                           {"B#602", "1000", "1020", "20"},
                                           {"B#603", "1000", "1030", "30"},
                                           {"B#604", "1000", "1040", "40"}}));
    EXPECT_EQ(memoLast(f), QStringLiteral("共4条数据：生成4户，失败0户，未处理0户"));
    EXPECT_EQ(listPower(f, 4), 1040);
    EXPECT_TRUE(f.cxGridDBTableView1->editable());
}

// Readings typed into the list wait for the run: another query and closing
// ask before they drop them (否 keeps them as typed), the run takes them, and
// closing after it asks nothing.
TEST_F(BatchRuns, TypedReadingsWaitForTheRun)
{
    const QString discard = QStringLiteral("数据已修改，是否放弃修改？");
    houses(2);
    TfrmOperation2 f;
    f.show();
    rebuild(f, 2);
    ASSERT_TRUE(typePower(f, 0, QStringLiteral("1234")));
    dialogs.clear();
    dialogs.no();
    QTest::mouseClick(f.btnRefresh, Qt::LeftButton);
    dialogs.no();
    f.close();
    EXPECT_EQ(dialogs.texts(), (QStringList{discard, discard}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(listPower(f, 1), 1234);

    dialogs.clear();
    QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("处理完毕！")});
    EXPECT_EQ(bills(), (QList<QStringList>{{"B#601", "1000", "1234", "234"}, {"B#602", "1000", "1000", "0"}}));
    dialogs.clear();
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(dialogs.texts(), QStringList());
}

// 停止 ends the run before the next house: the houses not reached get no bill
// and their rows stay as typed; the report counts all three kinds.
TEST_F(BatchRuns, StopEndsTheRunBetweenHouses)
{
    houses(4);
    TfrmOperation2 f;
    f.show();
    auto* stop = f.findChild<QPushButton*>(QStringLiteral("btnStop"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), QStringLiteral("停止"));
    EXPECT_FALSE(stop->isEnabled());
    rebuild(f, 4);
    setPower(f, 1, 1010);
    f.cdsStat->Locate(QStringLiteral("fw_code"), tv::data::Value(room(2)));
    f.cdsStat->Edit();
    f.cdsStat->FieldByName(QStringLiteral("ts")).setAsString(QStringLiteral("2024-5")); // fails
    f.cdsStat->Post();
    setPower(f, 4, 900); // below the previous reading: raised only when reached

    const auto hook = betweenHouses(f, [&](int k) {
        if (k == 1) {
            EXPECT_TRUE(stop->isEnabled());
            EXPECT_FALSE(f.BitBtn2->isEnabled());
        }
        if (k == 2)
            QTest::mouseClick(stop, Qt::LeftButton);
    });
    f.BitBtn2->click();

    EXPECT_EQ(dialogs.last().text, QStringLiteral("处理已停止！生成1户，失败1户，未处理2户"));
    EXPECT_EQ(bills(), (QList<QStringList>{{"B#601", "1000", "1010", "10"}}));
    EXPECT_EQ(listPower(f, 4), 900);
    const QString summary = QStringLiteral("共4条数据：生成1户，失败1户，未处理2户");
    EXPECT_EQ(memoLast(f), summary);
    EXPECT_EQ(LoadBatchMessages(ProgramDir + QStringLiteral("cb_error.txt")).last(), summary);
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where gn='批量结算'")), QStringLiteral("1"));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(f.BitBtn2->isEnabled());

    // The next run starts afresh and reaches every house.
    QObject::disconnect(hook);
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("处理完毕！"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("3"));
    EXPECT_EQ(server.value(QStringLiteral("select df from cb where fw_code='B#604'")), QStringLiteral("1000"));
}

// A reading typed wrong into the list is refused, and stays refused: the
// cell keeps "1o5" for correction (a minimised and restored window too), and
// 审核并计算费用 clicked meanwhile makes no bill; corrected, the run bills
// the reading typed. Real keys and clicks, Qt's own message box.
TEST_F(BatchRuns, AReadingTypedWrongIsRefusedAndNoBillIsMade)
{
    const QString notANumber = QStringLiteral("输入不正确，请输入数值型！");
    houses(2);
    TfrmOperation2 f;
    f.show();
    QApplication::setActiveWindow(&f);
    rebuild(f, 2);
    dialogs.onScreen();
    auto* g = f.cxGridDBTableView1;
    const int water = g->columnByField(QStringLiteral("ls"));
    ASSERT_GE(water, 0);   // 冷水现刻度, captioned after the water item's name
    ASSERT_EQ(f.cdsStat->cellText(0, f.cdsStat->FieldIndex(QStringLiteral("fw_code"))), room(1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, water)).center());
    tvtest::typeKeys(QStringLiteral("1o5"));
    QPointer<QLineEdit> cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(cell && g->isAncestorOf(cell));
    dialogs.clear();
    tvtest::press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList{notANumber});
    EXPECT_TRUE(cell && QApplication::focusWidget() == cell);
    EXPECT_EQ(cell ? cell->text() : QStringLiteral("(closed)"), QStringLiteral("1o5"));
    EXPECT_EQ(f.cdsStat->cellText(0, f.cdsStat->FieldIndex(QStringLiteral("ls"))), QStringLiteral("100"));

    // Minimised and restored: still there to be corrected.
    f.showMinimized();
    QApplication::processEvents();
    f.showNormal();
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    EXPECT_EQ(cell ? cell->text() : QStringLiteral("(closed)"), QStringLiteral("1o5"));

    dialogs.clear();
    tvtest::clickOn(f.BitBtn2);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList{notANumber});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("0"));
    EXPECT_EQ(f.Memo1->toPlainText(), QString());
    ASSERT_TRUE(cell);
    EXPECT_EQ(QApplication::focusWidget(), cell);
    EXPECT_EQ(cell->text(), QStringLiteral("1o5"));

    // Corrected, the run takes it.
    tvtest::retype(QStringLiteral("105"));
    dialogs.clear();
    tvtest::clickOn(f.BitBtn2);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("处理完毕！")});
    EXPECT_EQ(server.rows(QStringLiteral("select fw_code,upls,ls from cb order by fw_code")),
              (QList<QStringList>{{"B#601", "100", "105"}, {"B#602", "100", "100"}}));
    dialogs.onScreen(false);
}

// --- remote reading -------------------------------------------------------------------------------

class RemoteRuns : public BatchRuns {
protected:
    void SetUp() override
    {
        BatchRuns::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sim.isOpen());
        QString ignored;
        CloseMeterPort(ignored);
        MeterComPort = sim.device();
    }
    void TearDown() override
    {
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        BatchRuns::TearDown();
    }
    void meters(int n, int delayMs)
    {
        tvsim::MeterSim::Behaviour slow;
        slow.delayMs = delayMs;
        for (int i = 1; i <= n; ++i) {
            sim.addMeter(meter(i), 110000 + 1000 * i); // 1110.00, 1120.00 ... kWh
            sim.setBehaviour(meter(i), slow);
        }
    }
    tvsim::MeterSim sim;
};

// Each answer lands on the house whose meter was asked, though the operator
// moved the grid to another row while it was awaited; the bills then charge
// every house its own usage.
TEST_F(RemoteRuns, AnAnswerGoesToTheHouseAskedWhereverTheGridIs)
{
    houses(3);
    meters(3, 150);
    TfrmOperation2 f;
    f.show();
    rebuild(f, 3);
    f.btndb->click();
    ASSERT_TRUE(sim.waitForRequests(1));
    clickRow(f, 2);
    EXPECT_FALSE(typePower(f, 2, QStringLiteral("9999")));
    ASSERT_TRUE(sim.waitForRequests(2));
    clickRow(f, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!f.Busy(), 5000);

    EXPECT_EQ(dialogs.last().text, QStringLiteral("读取完成！"));
    EXPECT_EQ(sim.requests().size(), 3);
    EXPECT_EQ((QList<double>{listPower(f, 1), listPower(f, 2), listPower(f, 3)}), (QList<double>{1110, 1120, 1130}));
    EXPECT_EQ(memoLast(f), QStringLiteral("共3条数据：读取3户，失败0户，未读取0户"));

    f.BitBtn2->click();
    EXPECT_EQ(bills(), (QList<QStringList>{{"B#601", "1000", "1110", "110"},
                                           {"B#602", "1000", "1120", "120"},
                                           {"B#603", "1000", "1130", "130"}}));
}

// 停止 lets the meter being asked answer, then asks no other.
TEST_F(RemoteRuns, StopEndsTheReadingAfterTheMeterAsked)
{
    houses(3);
    meters(3, 100);
    TfrmOperation2 f;
    f.show();
    rebuild(f, 3);
    auto* stop = f.findChild<QPushButton*>(QStringLiteral("btnStop"));
    ASSERT_TRUE(stop);
    f.btndb->click();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_TRUE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.Busy(), 5000);

    EXPECT_EQ(dialogs.last().text, QStringLiteral("读取已停止！读取1户，失败0户，未读取2户"));
    sim.waitForQuiet();
    EXPECT_EQ(sim.requests().size(), 1);
    EXPECT_EQ((QList<double>{listPower(f, 1), listPower(f, 2), listPower(f, 3)}), (QList<double>{1110, 1000, 1000}));
    EXPECT_EQ(memoLast(f), QStringLiteral("共3条数据：读取1户，失败0户，未读取2户"));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(f.btndb->isEnabled());
}

// What the client writes to its log meanwhile.
QStringList g_logged;
void keepLogged(QtMsgType, const QMessageLogContext&, const QString& text) { g_logged << text; }

// Closing the window during a run, with the window box or Esc, ends the run
// as 停止 does (between houses; after the meter already asked) and the rebuild
// runs to its end; the window goes only then, and the run's report follows it
// (to the log when the program is ending, where a box would hold the end up).
TEST_F(RemoteRuns, ClosingDuringARunEndsItBeforeTheWindowGoes)
{
    enum class Run { Rebuild, Batch, Remote };
    enum class Close { WindowBox, Esc, ProgramEnd };
    const struct {
        Run run;
        Close close;
        const char* name;
    } cases[] = {
        {Run::Rebuild, Close::WindowBox, "rebuild, window box"}, {Run::Rebuild, Close::Esc, "rebuild, Esc"},
        {Run::Batch, Close::WindowBox, "batch, window box"},     {Run::Batch, Close::Esc, "batch, Esc"},
        {Run::Batch, Close::ProgramEnd, "batch, program end"},   {Run::Remote, Close::WindowBox, "remote, window box"},
        {Run::Remote, Close::Esc, "remote, Esc"},               {Run::Remote, Close::ProgramEnd, "remote, program end"},
    };
    const QString batchReport = QStringLiteral("共4条数据：生成2户，失败0户，未处理2户");
    const QString remoteReport = QStringLiteral("共4条数据：读取1户，失败0户，未读取3户");
    houses(4);
    meters(4, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tv::ui::AppLifecycle::reset();
        server.sql(QStringLiteral("delete from cb; delete from log1"));
        auto f = std::make_unique<TfrmOperation2>();
        f->show();
        rebuild(*f, 4);
        setPower(*f, 4, 900); // below the previous reading: raised only when reached
        // The list as it stands, nothing typed: closing asks nothing (a typed
        // reading is asked about as every edit is).
        f->cdsStat->MergeChangeLog();
        // The close arrives the way the operator's does: through the run's own message pump.
        const auto close = [&f, &c] {
            if (c.close == Close::WindowBox)
                QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
            else if (c.close == Close::Esc)
                QCoreApplication::postEvent(f->cxGridDBTableView1,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else {
                // The main window ends the program: it closes the open forms.
                tv::ui::AppLifecycle::requestEnd();
                QTimer::singleShot(0, f.get(), [&f] { f->reject(); });
            }
        };
        g_logged.clear();
        const QtMessageHandler before = qInstallMessageHandler(keepLogged);
        const int boxes = dialogs.count();
        const qsizetype asked = sim.requests().size();
        QMetaObject::Connection hook;
        if (c.run == Run::Rebuild) {
            hook = betweenHouses(*f, [&](int k) {
                if (k == 1)
                    close();
            });
            f->btnRefresh->click();
        } else if (c.run == Run::Batch) {
            hook = betweenHouses(*f, [&](int k) {
                if (k == 2)
                    close();
            });
            f->BitBtn2->click();
        } else {
            f->btndb->click();
            ASSERT_TRUE(sim.waitForRequests(int(asked) + 1));
            close();
            QTRY_VERIFY_WITH_TIMEOUT(!f->Busy(), 5000);
        }
        QObject::disconnect(hook);
        qInstallMessageHandler(before);

        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->result(), QDialog::Rejected);
        const QString report = c.run == Run::Batch ? batchReport : c.run == Run::Remote ? remoteReport : QString();
        if (report.isEmpty() || c.close == Close::ProgramEnd)
            EXPECT_EQ(dialogs.texts().mid(boxes), QStringList());
        else
            EXPECT_EQ(dialogs.texts().mid(boxes), QStringList{report});
        if (!report.isEmpty() && c.close == Close::ProgramEnd)
            EXPECT_TRUE(g_logged.join(QLatin1Char('\n')).contains(report)) << g_logged.join(QLatin1Char('\n')).toStdString();
        const int shown = dialogs.count();
        if (c.run == Run::Rebuild) {
            EXPECT_EQ(f->cdsStat->RecordCount(), 4);
            EXPECT_EQ(server.value(QStringLiteral("select count(*) from plcb")), QStringLiteral("4"));
        } else if (c.run == Run::Batch) {
            EXPECT_EQ(bills(), (QList<QStringList>{{"B#601", "1000", "1000", "0"}, {"B#602", "1000", "1000", "0"}}));
            EXPECT_EQ(listPower(*f, 4), 900);
            EXPECT_EQ(LoadBatchMessages(ProgramDir + QStringLiteral("cb_error.txt")).last(),
                      QStringLiteral("共4条数据：生成2户，失败0户，未处理2户"));
            EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where gn='批量结算'")), QStringLiteral("1"));
        } else {
            EXPECT_EQ(sim.requests().size(), asked + 1);
            EXPECT_EQ((QList<double>{listPower(*f, 1), listPower(*f, 2), listPower(*f, 3), listPower(*f, 4)}),
                      (QList<double>{1110, 1000, 1000, 900}));
            EXPECT_EQ(memoLast(*f), QStringLiteral("共4条数据：读取1户，失败0户，未读取3户"));
        }
        // The form goes as the dispatcher lets it go; nothing of the run reaches it after.
        f.reset();
        sim.waitForQuiet();
        EXPECT_EQ(sim.requests().size(), c.run == Run::Remote ? asked + 1 : asked);
        EXPECT_EQ(dialogs.count(), shown);
    }
    tv::ui::AppLifecycle::reset();
}

} // namespace
