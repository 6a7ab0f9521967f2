// The SMS windows against the stand-in and the gateway simulator, driven
// through their controls.
#include "records/sms/SmsBatchForm.h"
#include "records/sms/uDx.h"
#include "records/sms/uDx1.h"
#include "records/sms/uDx3.h"
#include "records/sms/uDxnr.h"
#include "records/sms/u_dx_pt.h"

#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/FormRegistry.h"
#include "core/uMain.h"
#include "core/RefusalText.h"
#include "core/UnitOfWork.h"

#include "classlib/csAllClass.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/FormRunner.h"
#include "tests/sim/SmsGateway.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"
#include "tests/support/SmsGatewaySettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

using tvtest::child;

// Exercises the three SMS batch windows and their menu end to end. Each test seeds rows on the
// test server with plain SQL, opens a form and drives it by clicking its buttons or ticking grid
// cells. It then checks what the gateway simulator received, what the form's memo, progress bar
// and message boxes show, and which rows reached dx, log1 and the source tables. Text-entry
// windows and question boxes are answered through the forms and dialogs helpers, and each answer
// must be queued before the click that raises the window.
const QString kDx1 = QStringLiteral("您本期应交");
// The two notice fragments SetUp writes to fields.ini. Every expected charge notice below splices
// the amount between them, so changing either one changes every Msg check.
const QString kDx2 = QStringLiteral("请及时交纳。");

// Shared fixture: the connected client plus a gateway simulator and a fixed clock, with helpers
// that seed bills, read single values, tick grid rows and collect what was posted.
class SmsForms : public ConnectedClient {
protected:
    // Runs the base SetUp first. It then points SMS sending at the simulator with password p&w,
    // which the charge test later finds in the posted Password field.
    void SetUp() override
    {
        ConnectedClient::SetUp();
        tvtest::PointSmsAtGateway(gateway, QStringLiteral("p&w"));
        // Both fragments go under section Ffield of fields.ini in the program directory.
        // TheNoticeNamesItsAmountWithOne元 overwrites them for its own case.
        TclassFileBase* files = GetAllClass()->FilePart.get();
        const QString ini = ProgramDir + QStringLiteral("fields.ini");
        files->WriteIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx1"), kDx1);
        files->WriteIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx2"), kDx2);
    }

    // A bill of the account: room, contact, phone, amount, unpaid or paid.
    void bill(int id, const QString& room, const QString& contact, const QString& phone, const QString& amount,
              int isover = 0, const QString& account = QString())
    {
        // Every bill is month 201603 with period 2016-03-01 to 2016-04-01, istrue=1, isqdtf=1 and
        // otherfy_dq=0, so the expected Msg texts carry those dates and the send count starts at
        // 0. The building name holds a backslash and a percent sign, and the dx check expects them
        // back verbatim. amount is spliced unquoted, so it must be a numeric literal such as
        // 99.75. An empty account falls back to ZtName.
        server.sql(QStringLiteral("insert into cb(id,fw_code,glc,lxr,lxdh,thismonth,ysje,cb_update,zjyxq,isover,istrue,"
                                  "isqdtf,otherfy_dq,ztname) values(%1,%2,%3,%4,%5,201603,%6,'2016-03-01','2016-04-01',"
                                  "%7,1,1,0,%8)")
                       .arg(id)
                       .arg(SqlText(room), SqlText(QStringLiteral("5\\%栋")), SqlText(contact), SqlText(phone), amount)
                       .arg(isover)
                       .arg(SqlText(account.isEmpty() ? ZtName : account)));
    }
    // Thin wrappers over server.value. count uses QString::toInt, so a non-numeric result gives 0.
    QString sqlValue(const QString& sql) const { return server.value(sql); }
    int count(const QString& sql) const { return server.value(sql).toInt(); }

    // Ticks the 选择群发 cell of the first row whose keyField text equals key, setting the check state
    // through the model as a click would. With duplicate keys only the first row is ticked. A
    // missing row fails the test without ending it.
    static void tick(tv::widgets::GridView* grid, const QString& keyField, const QString& key)
    {
        auto* ds = grid->dataSet();
        const int col = grid->columnByCaption(QStringLiteral("选择群发"));
        for (int r = 0; r < ds->RecordCount(); ++r)
            if (grid->rowValue(r, keyField).toText() == key) {
                ASSERT_TRUE(grid->model()->setData(grid->model()->index(r, col), Qt::Checked, Qt::CheckStateRole));
                return;
            }
        ADD_FAILURE() << "no row " << key.toStdString();
    }
    // Empty lines are dropped, so an untouched memo or a trailing newline yields no entries and
    // compares equal to an empty list.
    static QStringList memoLines(SmsBatchForm& form)
    {
        return form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The Mobs field of each posted message, in the order the gateway received them.
    QStringList postedMobiles() const
    {
        QStringList out;
        for (const auto& m : gateway.messages())
            out << m.field(QStringLiteral("Mobs"));
        return out;
    }
    // Types text into the text-entry window when it comes up.
    void typeSmsText(const QString& text)
    {
        // The handler is queued before the click that opens the text window. It fills Memo1 and
        // presses BitBtn1, the 确定 button.
        forms.expect([text](QDialog* d) {
            child<QPlainTextEdit>(d, QStringLiteral("Memo1"))->setPlainText(text);
            child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
        });
    }

    // Every test runs at 2016-03-20 10:30:05. The fbrq and czdate checks and the 20-day window for
    // reminders all depend on this date.
    tvtest::FixedClock clock{QDate(2016, 3, 20), QTime(10, 30, 5)};
    tvsim::SmsGateway gateway;
};

// The three fields are checked in order: corporation, account, password. Each case leaves exactly
// one of them blank, and a value of spaces counts as blank. Only the first blank field is
// reported, one box per click.
TEST_F(SmsForms, TheAccountIsCheckedInOrderBeforeAnythingIsSent)
{
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("10"));
    TfrmDx form;
    form.show();
    // The window opens with corporation code C01 filled in and shows the password masked.
    EXPECT_EQ(form.edtCheck->text(), QStringLiteral("C01"));
    EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
    form.btnSelectAll->click();
    struct Case {
        const char *corp, *account, *password, *message;
    } cases[] = {
        {"  ", "", "", "请输入企业编号！"},
        {"C01", " ", "", "请输入短信帐号！"},
        {"C01", "office", "  ", "请输入密码！"},
    };
    for (const auto& c : cases) {
        // Cleared per case so dialogs.texts holds only the box from this click.
        dialogs.clear();
        form.edtCheck->setText(QString::fromUtf8(c.corp));
        form.Edit1->setText(QString::fromUtf8(c.account));
        form.Edit2->setText(QString::fromUtf8(c.password));
        form.btnSend->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
    }
    // Each refusal happens before anything is posted or logged.
    EXPECT_TRUE(gateway.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), 0);
}

// Trace of the batch. A101 has a blank phone and is skipped with a memo line. B101's phone is
// trimmed and posted. C101 is posted, but the gateway answers 500 and it is reported as failed.
// D101 is listed but not ticked. E101 is paid and is not listed.
TEST_F(SmsForms, AChargeBatchSendsTheTickedBillsAndLogsWhatTheGatewayTook)
{
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("  "), QStringLiteral("500"));
    bill(2, QStringLiteral("B101"), QStringLiteral("O'Neil"), QStringLiteral(" 13900000002 "), QStringLiteral("1021"));
    bill(3, QStringLiteral("C101"), QStringLiteral("丙"), QStringLiteral("13900000003"), QStringLiteral("99.75"));
    bill(4, QStringLiteral("D101"), QStringLiteral("丁"), QStringLiteral("13900000004"), QStringLiteral("1"));
    bill(5, QStringLiteral("E101"), QStringLiteral("戊"), QStringLiteral("13900000005"), QStringLiteral("1"), 1);
    // The simulator answers 500 for this phone, and the form reports that answer in the memo as a
    // failure.
    gateway.replyFor(QStringLiteral("13900000003"), "500");

    TfrmDx form;
    form.show();
    // Opening clears the marks left from before and lists the unpaid bills.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cb where isover=0 and isqdtf=1")), 0);
    auto* bills = form.cxGridDBTableView1;
    // Five bills were seeded; E101 has isover=1 and is left out, leaving 4.
    ASSERT_EQ(bills->dataSet()->RecordCount(), 4);
    for (const char* room : {"A101", "B101", "C101"})
        tick(bills, QStringLiteral("fw_code"), QString::fromLatin1(room));

    form.btnSend->click();

    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("短信群发发送完毕！")});
    EXPECT_EQ(memoLines(form), (QStringList{QStringLiteral("房号：A101联系电话为空，不发送"),
                                            QStringLiteral("房号：C101发送失败！短信网关应答：500")}));
    // The maximum counts all three ticked bills, including A101, which was skipped for its blank
    // phone.
    EXPECT_EQ(form.ProgressBar1->maximum(), 3);
    EXPECT_EQ(form.ProgressBar1->value(), 3);
    ASSERT_EQ(postedMobiles(), (QStringList{QStringLiteral("13900000002"), QStringLiteral("13900000003")}));
    // b is B101's message; it comes first because A101 was never posted.
    const auto b = gateway.messages()[0];
    // Layout: room, contact, 你好, the period, dx1, the amount, 元, and dx2. The apostrophe in O'Neil
    // reaches the gateway unchanged.
    EXPECT_EQ(b.field(QStringLiteral("Msg")),
              QStringLiteral("B101O'Neil你好,2016-03-01至2016-04-01") + kDx1 + QStringLiteral("1021元,") + kDx2);
    EXPECT_EQ(gateway.messages()[1].field(QStringLiteral("Msg")),
              QStringLiteral("C101丙你好,2016-03-01至2016-04-01") + kDx1 + QStringLiteral("99.75元,") + kDx2);
    EXPECT_EQ(b.field(QStringLiteral("CorpID")), QStringLiteral("C01"));
    EXPECT_EQ(b.field(QStringLiteral("Password")), QStringLiteral("p&w"));
    EXPECT_EQ(b.field(QStringLiteral("MsgFormat")), QStringLiteral("1"));

    // One log row, for the message the gateway took; the quote is kept.
    const auto dx = server.rows(QStringLiteral("select thismonth,glc,fw_code,lxr,lxdh,ysje,fbr,fbrq,ztname from dx"));
    ASSERT_EQ(dx.size(), 1);
    EXPECT_EQ(dx[0].mid(0, 5), (QStringList{QStringLiteral("201603"), QStringLiteral("5\\%栋"), QStringLiteral("B101"),
                                             QStringLiteral("O'Neil"), QStringLiteral("13900000002")}));
    // ysje is compared as a number, not as text.
    EXPECT_EQ(dx[0][5].toDouble(), 1021.0);
    EXPECT_EQ(dx[0][6], OperatorCode);
    // The fbrq date comes from the fixed clock.
    EXPECT_TRUE(dx[0][7].startsWith(QStringLiteral("2016-03-20")));
    EXPECT_EQ(dx[0][8], ZtName);
    // The send count rises only for B101, the bill the gateway accepted. The failed and skipped
    // bills keep 0.
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=2")), QStringLiteral("1"));
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=3")), QStringLiteral("0"));
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=1")), QStringLiteral("0"));
    // One log1 row records the whole batch, not one row per message.
    const auto log = server.rows(QStringLiteral("select gn,dz,czr,czdate,ztname from log1"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].mid(0, 3), (QStringList{QStringLiteral("短信群发收费通知"), QStringLiteral("短信"), OperatorCode}));
    // The log time is taken from the fixed clock to the second.
    EXPECT_TRUE(log[0][3].startsWith(QStringLiteral("2016-03-20 10:30:05"))) << log[0][3].toStdString();
    EXPECT_EQ(log[0][4], ZtName);

    // Both grids show the new state at once.
    EXPECT_EQ(form.cxGridDBTableView2->dataSet()->RecordCount(), 1);
    // B101's 通知次数 cell already reads 1 without reopening the window.
    const int counts = bills->columnByCaption(QStringLiteral("通知次数"));
    for (int r = 0; r < bills->dataSet()->RecordCount(); ++r)
        if (bills->rowValue(r, QStringLiteral("fw_code")).toText() == QLatin1String("B101"))
            EXPECT_EQ(bills->displayText(r, counts), QStringLiteral("1"));
}

// Two bills are ticked, and a concurrent change to the first one lands while its message is at the
// gateway.
TEST_F(SmsForms, ANoticeIsRecordedAlsoWhenItsBillChangedDuringTheBatch)
{
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("10"));
    bill(2, QStringLiteral("B101"), QStringLiteral("乙"), QStringLiteral("13900000002"), QStringLiteral("20"));
    TfrmDx form;
    form.show();
    form.btnSelectAll->click();
    // While the gateway has the first message, someone else changes that bill.
    gateway.setOnMessage([this](const tvsim::SmsPost& p) {
        if (p.field(QStringLiteral("Mobs")) == QLatin1String("13900000001"))
            server.sql(QStringLiteral("update cb set otherfy_dq=7 where id=1"));
    });
    form.btnSend->click();

    EXPECT_TRUE(memoLines(form).isEmpty()) << memoLines(form).join('|').toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select fw_code from dx order by fw_code")),
              (QList<QStringList>{{QStringLiteral("A101")}, {QStringLiteral("B101")}}));
    // The result is 8, not 1. The count was raised from the 7 the server held after the change,
    // not from the 0 the list loaded.
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=1")), QStringLiteral("8"));
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=2")), QStringLiteral("1"));
    // Still a single log1 row for the batch.
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), 1);
}

// Ticked bills another desk changed or deleted after the list was loaded: a
// tick is the window's, so the changed bill is sent as the server has it now;
// the deleted one is named with why, and the other ticked bills are sent.
TEST_F(SmsForms, ABillChangedAtAnotherDeskIsSentAsItIsNowAndADeletedOneIsNamed)
{
    // Four bills, all ticked. After loading, B101 is changed and C101 is deleted on the server
    // directly.
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("10"));
    bill(2, QStringLiteral("B101"), QStringLiteral("乙"), QStringLiteral("13900000002"), QStringLiteral("20"));
    bill(3, QStringLiteral("C101"), QStringLiteral("丙"), QStringLiteral("13900000003"), QStringLiteral("30"));
    bill(4, QStringLiteral("D101"), QStringLiteral("丁"), QStringLiteral("13900000004"), QStringLiteral("40"));
    TfrmDx form;
    form.show();
    auto* bills = form.cxGridDBTableView1;
    for (const char* room : {"A101", "B101", "C101", "D101"})
        tick(bills, QStringLiteral("fw_code"), QString::fromLatin1(room));
    // B101's amount becomes 25 and its mark is cleared, behind the open window.
    server.sql(QStringLiteral("update cb set ysje=25,isqdtf=0 where id=2"));
    // C101 disappears, so its tick now points at no bill.
    server.sql(QStringLiteral("delete from cb where id=3"));

    form.btnSend->click();

    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("短信群发发送完毕！")});
    // Only C101 gets a memo line, ending with the shared deleted-data refusal text.
    EXPECT_EQ(memoLines(form), QStringList{QStringLiteral("房号：C101未发送：") + tv::core::DeletedDataRefusal()});
    EXPECT_EQ(postedMobiles(), (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002"),
                                            QStringLiteral("13900000004")}));
    // messages[1] is B101's, and it carries the amount as changed on the server, 25, not the 20
    // that was loaded.
    EXPECT_TRUE(gateway.messages()[1].field(QStringLiteral("Msg")).contains(QStringLiteral("25元,")));
    EXPECT_EQ(server.rows(QStringLiteral("select fw_code from dx order by fw_code")),
              (QList<QStringList>{{QStringLiteral("A101")}, {QStringLiteral("B101")}, {QStringLiteral("D101")}}));
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=2")), QStringLiteral("1"));
    // isqdtf reads 1 again for B101 after the send, although the other desk had set it to 0.
    EXPECT_EQ(sqlValue(QStringLiteral("select isqdtf from cb where id=2")), QStringLiteral("1"));
    // Four bills were ticked, but the bar ends at 3, matching the three messages posted.
    EXPECT_EQ(form.ProgressBar1->value(), 3);
}

// The shipped notice text goes on "元，请及时交纳。谢谢！": the amount is
// followed by one 元; a dx2 without it gets "元," as before.
TEST_F(SmsForms, TheNoticeNamesItsAmountWithOne元)
{
    // Trace: dx2 begins with 元, so the Msg reads …共计4457元，请及时交纳。谢谢！ with no extra 元, inserted
    // after 4457.
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("4457"));
    TclassFileBase* files = GetAllClass()->FilePart.get();
    const QString ini = ProgramDir + QStringLiteral("fields.ini");
    files->WriteIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx1"), QStringLiteral("您好，您本期应交房租及水电费共计"));
    files->WriteIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx2"), QStringLiteral("元，请及时交纳。谢谢！"));
    TfrmDx form;
    form.show();
    form.btnSelectAll->click();
    form.btnSend->click();
    ASSERT_EQ(gateway.messages().size(), 1);
    EXPECT_EQ(gateway.messages()[0].field(QStringLiteral("Msg")),
              QStringLiteral("A101甲你好,2016-03-01至2016-04-01您好，您本期应交房租及水电费共计4457元，请及时交纳。谢谢！"));
}

// Three delivery failures, run in order on the same form and one bill: no host set, an HTTP error
// status, and a closed simulator. Each gives one memo line that starts with the failed room and
// goes on with the reason.
TEST_F(SmsForms, AGatewayThatCannotBeReachedCountsEveryMessageAsFailedAndSaysWhy)
{
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("10"));
    TclassFileBase* files = GetAllClass()->FilePart.get();
    const QString ini = ProgramDir + QStringLiteral("fields.ini");
    TfrmDx form;
    form.show();
    form.btnSelectAll->click();
    const struct {
        // An empty host is written as such, and nullptr means the simulator's own host. The status
        // set in the first case has no effect because no request can be made.
        const char* host;   // dx_host; nullptr = the simulator's
        int status;         // the simulator's HTTP status
        bool closed;
        const char* reason; // what the memo line goes on with
    } cases[] = {
        {"", 200, false, "短信网关地址未设置（fields.ini：dx_host）"},
        {nullptr, 503, false, "短信网关返回 HTTP/1.1 503"},
        {nullptr, 200, true, "无法连接短信网关（http://"},
    };
    for (const auto& c : cases) {
        files->WriteIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx_host"),
                              c.host ? QString::fromLatin1(c.host) : gateway.host());
        gateway.setStatus(c.status);
        // Closing stays in effect after the loop; it is the last case.
        if (c.closed)
            gateway.close();
        // Cleared each round so memoLines holds only this batch.
        form.Memo1->clear();
        form.btnSend->click();
        const QStringList lines = memoLines(form);
        ASSERT_EQ(lines.size(), 1) << c.reason;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("房号：A101发送失败！") + QString::fromUtf8(c.reason)))
            << lines[0].toStdString();
    }
    // No message was accepted, so nothing is recorded in dx and the send count stays 0. Each of
    // the three batches still writes its own log1 row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dx")), 0);
    EXPECT_EQ(sqlValue(QStringLiteral("select otherfy_dq from cb where id=1")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), 3);
}

// Three bills and a gateway that never answers. With dx_timeout set to 1, the first message times
// out. 停止 is pressed while that message waits, so the other two are never sent.
TEST_F(SmsForms, ASilentGatewayIsNamedAndTheBatchStopsBetweenMessages)
{
    for (int i = 1; i <= 3; ++i)
        bill(i, QStringLiteral("A10%1").arg(i), QStringLiteral("甲"), QStringLiteral("1390000000%1").arg(i),
             QStringLiteral("10"));
    TclassFileBase* files = GetAllClass()->FilePart.get();
    files->WriteIniString(ProgramDir + QStringLiteral("fields.ini"), QStringLiteral("Ffield"),
                          QStringLiteral("dx_timeout"), QStringLiteral("1"));
    gateway.setSilent(true);
    TfrmDx form;
    form.show();
    form.btnSelectAll->click();
    // 停止 is disabled until a batch runs.
    EXPECT_FALSE(form.btnStop->isEnabled());
    // 停止 pressed while the first message waits for its answer.
    bool stopOn = false;
    gateway.setOnMessage([&form, &stopOn](const tvsim::SmsPost&) {
        // Queued so the click is delivered by event processing during the wait, not inside the
        // simulator callback. stopOn records whether 停止 was enabled at that moment.
        QMetaObject::invokeMethod(form.btnStop, [&form, &stopOn] {
            stopOn = form.btnStop->isEnabled();
            form.btnStop->click();
        }, Qt::QueuedConnection);
    });
    form.btnSend->click();

    EXPECT_TRUE(stopOn);
    EXPECT_EQ(gateway.messages().size(), 1);
    const QStringList lines = memoLines(form);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    // The timeout line names the 1-second limit and, as the next check shows, the dx_timeout
    // setting.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("房号：A101发送失败！短信网关1秒内没有应答"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("dx_timeout")));
    EXPECT_EQ(lines[1], QStringLiteral("已停止，还有2条没有发送。"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("短信群发已停止！"));
    EXPECT_EQ(form.ProgressBar1->maximum(), 3);
    // The bar stops at 1 of 3; the two unsent bills do not advance it.
    EXPECT_EQ(form.ProgressBar1->value(), 1);
    EXPECT_FALSE(form.btnStop->isEnabled());
    // After stopping, the buttons return to their idle state: 停止 off, send on.
    EXPECT_TRUE(form.btnSend->isEnabled());
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), 1);   // the batch still logs what it did
}

// Closing the window during a batch (the window box, Esc, the program's end
// request) ends it as 停止 does: the message in flight is finished and
// recorded, the batch is logged, and the window goes with no box after it.
TEST_F(SmsForms, ClosingDuringABatchEndsItBeforeTheWindowGoes)
{
    // One loop case per way of closing, each on a fresh window over the same three bills. Each
    // case must post, record and log exactly one message before the window goes.
    for (int i = 1; i <= 3; ++i)
        bill(i, QStringLiteral("A10%1").arg(i), QStringLiteral("甲"), QStringLiteral("1390000000%1").arg(i),
             QStringLiteral("10"));
    // Clears any end request on every exit from the test, including a failed assertion, so it does
    // not carry into later tests.
    auto endRequest = qScopeGuard([] { tv::ui::AppLifecycle::reset(); });
    enum class Close { WindowBox, Esc, EndRequest };
    const struct {
        Close close;
        const char* name;
    } cases[] = {{Close::WindowBox, "window box"}, {Close::Esc, "Esc"}, {Close::EndRequest, "end request"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Baselines, because the server and gateway keep their rows and messages across the loop's
        // cases.
        const qsizetype sent = gateway.messages().size();
        const int recorded = count(QStringLiteral("select count(*) from dx"));
        const int logged = count(QStringLiteral("select count(*) from log1"));
        TfrmDx form;
        // The close arrives as the operator's does: through the batch's own message pump.
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&form, &c](int k) {
            if (k != 1)
                return;
            if (c.close == Close::WindowBox)
                QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
            else if (c.close == Close::Esc)
                QCoreApplication::postEvent(form.cxGridDBTableView1,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else
                tv::ui::AppLifecycle::requestEnd();
        });
        bool shownAfter = true;
        // Runs once FormRunner shows the form, so the batch starts inside the modal run.
        // shownAfter is read after btnSend returns.
        forms.expect([&form, &shownAfter](QDialog*) {
            form.btnSelectAll->click();
            form.btnSend->click();
            shownAfter = form.isVisible();
        });
        // The window ends rejected in all three cases.
        EXPECT_EQ(tv::ui::FormRunner::exec(&form), QDialog::Rejected);

        EXPECT_FALSE(shownAfter);
        EXPECT_EQ(dialogs.texts(), QStringList());
        // One more message than before: the one in flight when the close arrived. No box was shown
        // after it.
        EXPECT_EQ(gateway.messages().size(), sent + 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from dx")), recorded + 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), logged + 1);
        // The memo holds only the stop line, with the two remaining bills counted.
        EXPECT_EQ(memoLines(form), QStringList{QStringLiteral("已停止，还有2条没有发送。")});
        tv::ui::AppLifecycle::reset();
    }
}

// Bills ticked and not sent are the window's own choice, never a change of
// the shared bill list (where the next save of a bill would have sent them
// along): closing the window asks nothing and stores no mark.
TEST_F(SmsForms, TicksNotSentGoWithTheWindow)
{
    // Runs twice, closing by the window box and then by Esc. The window is a unique_ptr so its
    // destruction can be checked separately from its closing.
    bill(1, QStringLiteral("A101"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("10"));
    bill(2, QStringLiteral("B101"), QStringLiteral("乙"), QStringLiteral("13900000002"), QStringLiteral("20"));
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "window box");
        auto form = std::make_unique<TfrmDx>();
        form->show();
        tick(form->cxGridDBTableView1, QStringLiteral("fw_code"), QStringLiteral("A101"));
        // The tick lives in the window; the shared cdsCb dataset records no edit.
        EXPECT_FALSE(HasPendingChanges(*DM->cdsCb)) << "a tick is no change of the bill";
        if (esc)
            QTest::keyClick(form->cxGridDBTableView1, Qt::Key_Escape);
        else
            form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(HasPendingChanges(*DM->cdsCb));
        // Destroying the window must not leave an edit on the shared dataset either.
        form.reset();
        EXPECT_FALSE(HasPendingChanges(*DM->cdsCb));
    }
    EXPECT_EQ(dialogs.texts(), QStringList());
    // No isqdtf mark was written by either close, and no question was asked.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cb where isqdtf=1")), 0);
}

TEST_F(SmsForms, ClearingTheHistoryAsksAndKeepsOtherAccounts)
{
    // One history row for this account and one for another account named other.
    server.sql(QStringLiteral("insert into dx(thismonth,fw_code,ztname) values(201603,'A101',%1)").arg(SqlText(ZtName)));
    server.sql(QStringLiteral("insert into dx(thismonth,fw_code,ztname) values(201603,'A101','other')"));
    TfrmDx form;
    form.show();
    // The window lists only the current account's history.
    EXPECT_EQ(form.cdsDx->RecordCount(), 1);
    // The answer is queued before the click. No leaves both rows in place.
    dialogs.no();
    form.btnClear->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dx")), 2);
    dialogs.yes();
    form.btnClear->click();
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("确定要清空全部历史短信记录吗？"));
    // Yes deletes only this account's row, and the window's list empties at once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dx")), 1);
    EXPECT_EQ(form.cdsDx->RecordCount(), 0);
}

TEST_F(SmsForms, GreetingsTakeOneTypedTextAndCountWhatWasTaken)
{
    // Seeds a client row: flag 2, code equal to the id, expand4 the phone, and valid written to
    // both istrue and expand11. expand24 starts at 0.
    auto client = [&](int id, const QString& name, const QString& phone, int valid) {
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,istrue,expand11,expand24,ztname) "
                                  "values(%1,2,'%1',%2,%3,%4,%4,0,%5)")
                       .arg(id)
                       .arg(SqlText(name), SqlText(phone))
                       .arg(valid)
                       .arg(SqlText(ZtName)));
    };
    client(101, QStringLiteral("张三"), QStringLiteral("13900000001"), 1);
    client(102, QStringLiteral("李四"), QStringLiteral("13900000002"), 1);
    client(103, QStringLiteral("王五"), QStringLiteral(""), 1);
    client(104, QStringLiteral("赵六"), QStringLiteral("13900000004"), 0);
    // 李四's message gets the answer 101, which the form reports as a failure.
    gateway.replyFor(QStringLiteral("13900000002"), "101");

    TfrmDx1 form;
    form.show();
    // 赵六 has istrue=0 and is not listed. Opening also clears the expand11 marks that were inserted
    // as 1.
    EXPECT_EQ(form.cdsBill->RecordCount(), 3); // current clients, marks cleared
    EXPECT_EQ(count(QStringLiteral("select count(*) from baseinfo where flag=2 and expand11=1")), 0);

    // 退出 sends nothing and logs nothing.
    forms.expect([](QDialog* d) { child<QPushButton>(d, QStringLiteral("BitBtn2"))->click(); });
    form.btnSelectAll->click();
    // BitBtn2 is pressed in the text window, so the click ends without posting or logging.
    form.btnSend->click();
    EXPECT_TRUE(gateway.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), 0);

    // 确定 with nothing typed keeps the window.
    forms.expect([this](QDialog* d) {
        child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.texts().last(), QStringLiteral("请输入短信内容！"));
        child<QPlainTextEdit>(d, QStringLiteral("Memo1"))->setPlainText(QStringLiteral("节日快乐\n万事如意"));
        child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
    });
    // The text window rejects an empty 确定 with a box and stays open. The second 确定, with two lines
    // typed, starts the batch.
    form.btnSend->click();
    EXPECT_EQ(postedMobiles(), (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002")}));
    // Each typed line reaches the gateway ending in CR LF, including the last one.
    EXPECT_EQ(gateway.messages()[0].field(QStringLiteral("Msg")), QStringLiteral("节日快乐\r\n万事如意\r\n"));
    // Lines follow client order: 102 failed at the gateway, and 103 has no phone and is skipped.
    EXPECT_EQ(memoLines(form), (QStringList{QStringLiteral("客户：李四发送失败！短信网关应答：101"),
                                            QStringLiteral("客户：王五联系电话为空，不发送")}));
    // expand24 rises only for the client whose message was accepted.
    EXPECT_EQ(sqlValue(QStringLiteral("select expand24 from baseinfo where id=101")), QStringLiteral("1"));
    EXPECT_EQ(sqlValue(QStringLiteral("select expand24 from baseinfo where id=102")), QStringLiteral("0"));
    EXPECT_EQ(sqlValue(QStringLiteral("select gn from log1")), QStringLiteral("短信群发祝福"));

    // 选择取消 lists former clients as well, none chosen.
    form.btnSelectNone->click();
    EXPECT_EQ(form.cdsBill->RecordCount(), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from baseinfo where flag=2 and expand11=1")), 0);
}

TEST_F(SmsForms, GreetingsReachOnlyTheTickedClientsOfTheListShown)
{
    // A former client ticked in an earlier 选择取消 list keeps the tick; the
    // list shown now holds only current clients.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,istrue,expand11,expand24,ztname) values"
                              "(201,2,'201','现客','13900000001',1,0,0,%1),(202,2,'202','旧客','13900000002',0,1,0,%1)")
                   .arg(SqlText(ZtName)));
    TfrmDx1 form;
    form.show();
    // Only current clients are listed, so 202 is not shown.
    ASSERT_EQ(form.cdsBill->RecordCount(), 1);
    form.btnSelectAll->click();
    typeSmsText(QStringLiteral("新年好"));
    form.btnSend->click();
    // Select-all plus send reaches only 201; the hidden ticked 202 gets nothing.
    EXPECT_EQ(postedMobiles(), QStringList{QStringLiteral("13900000001")});
    EXPECT_EQ(sqlValue(QStringLiteral("select expand24 from baseinfo where id=202")), QStringLiteral("0"));

    // With the former clients listed (选择取消) and one ticked, that one is reached.
    form.btnSelectNone->click();
    ASSERT_EQ(form.cdsBill->RecordCount(), 2);
    // With the former clients listed, 202 is ticked by id.
    tick(form.cxGridDBTableView1, QStringLiteral("id"), QStringLiteral("202"));
    typeSmsText(QStringLiteral("新年好"));
    form.btnSend->click();
    // postedMobiles accumulates across both batches. The second batch adds only 202, because 选择取消
    // left 201 unticked.
    EXPECT_EQ(postedMobiles(), (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002")}));
}

TEST_F(SmsForms, RemindersReachExactlyTheTickedTenancies)
{
    // Seeds a tenancy from 2015-04-01 to end; mark goes to is_field1.
    auto tenancy = [&](int id, const QString& room, const QString& phone, const QString& end, int mark) {
        server.sql(QStringLiteral("insert into client_into(id,fw_code,zkhname,lxdh,startdate,enddate,istrue,is_field1,ztname) "
                                  "values(%1,%2,%3,%4,'2015-04-01',%5,1,%6,%7)")
                       .arg(id)
                       .arg(SqlText(room), SqlText(QStringLiteral("客") + room), SqlText(phone), SqlText(end))
                       .arg(mark)
                       .arg(SqlText(ZtName)));
    };
    tenancy(1, QStringLiteral("A101"), QStringLiteral("13900000001"), QStringLiteral("2016-04-01"), 1);
    tenancy(2, QStringLiteral("B101"), QStringLiteral("13900000002"), QStringLiteral("2016-03-25"), 0);
    tenancy(3, QStringLiteral("C101"), QStringLiteral("13900000003"), QStringLiteral("2016-04-05"), 0);
    // Days from 2016-03-20 to each end date: A101 12, B101 5, C101 16, D101 26. Only the first
    // three fall within 20 days.
    tenancy(4, QStringLiteral("D101"), QStringLiteral("13900000004"), QStringLiteral("2016-04-15"), 1); // after the 20 days

    TfrmDx3 form;
    form.show();
    // Opening clears every is_field1 mark, including those seeded as 1.
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where is_field1=1")), 0);
    ASSERT_EQ(form.cdsBill->RecordCount(), 3);
    // B101, whose end date is earliest, is listed first.
    EXPECT_EQ(form.cxGridDBTableView1->rowValue(0, QStringLiteral("fw_code")).toText(), QStringLiteral("B101"));
    tick(form.cxGridDBTableView1, QStringLiteral("fw_code"), QStringLiteral("B101"));
    // A101 is listed but left unticked, even though it was seeded with mark 1.
    tick(form.cxGridDBTableView1, QStringLiteral("fw_code"), QStringLiteral("C101"));

    typeSmsText(QStringLiteral("合同即将到期"));
    form.btnSend->click();
    // Only the two ticked tenancies are posted, and no failures are logged to the memo.
    EXPECT_EQ(postedMobiles(), (QStringList{QStringLiteral("13900000002"), QStringLiteral("13900000003")}));
    EXPECT_TRUE(memoLines(form).isEmpty());
    EXPECT_EQ(sqlValue(QStringLiteral("select gn from log1")), QStringLiteral("短信群发合同到期"));

    // 选择全部 marks the tenancies due, 选择取消 none.
    form.btnSelectAll->click();
    // 选择全部 marks the three listed tenancies, not D101.
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where is_field1=1")), 3);
    form.btnSelectNone->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where is_field1=1")), 0);
}

TEST_F(SmsForms, TheMenuOpensTheThreeWindows)
{
    // Clears registrations from earlier tests so the menu uses only the form registered here.
    tv::core::ClearFormRegistry();
    TfrmMain main;
    // Code 300 opens the charge window through the registry.
    tv::core::RegisterFunctionForm(300, [] { return new TfrmDx; });
    Tfrm_dx_pt menu(&main);
    tv::core::SetSmsMenu(&menu);
    EXPECT_EQ(tv::core::SmsMenu(), &menu);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("短信平台"));
    // The menu is also reachable through the frm_dx_pt global.
    EXPECT_EQ(frm_dx_pt, &menu);

    // Each of the three windows is rejected as soon as it is shown, so the clicks return at once.
    forms.rejectNext().rejectNext().rejectNext();
    menu.btnDx1->click();
    menu.btnDx3->click();
    menu.btnDx->click();
    ASSERT_EQ(forms.shown().size(), 3);
    EXPECT_EQ(forms.shown()[0].caption, QStringLiteral("短信群发祝福"));
    EXPECT_EQ(forms.shown()[1].caption, QStringLiteral("合同到期短信提醒"));
    EXPECT_EQ(forms.shown()[2].caption, QStringLiteral("短信群发收费通知"));
    // Opening the charge window through the menu leaves FunctionCode at its registered code.
    EXPECT_EQ(FunctionCode, 300);
    tv::core::ClearFormRegistry();
    // Clearing the registry also drops the SMS menu.
    EXPECT_EQ(tv::core::SmsMenu(), nullptr);
}

} // namespace
