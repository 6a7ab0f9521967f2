// A ticking window acts on what it ticked: the SMS windows (选择群发) and
// 批量打印 (选择打印) store their ticks as marks on the rows, and the marks are
// shared (every desk of an account, the head office, and a bill's one mark for
// the notice and the print). Whatever marks other desks left, earlier sends
// left on rows that have since left the list, or other accounts hold, a send
// or a print takes exactly the rows ticked in the window and shown in its
// list, at a desk and at the head office, and leaves every other mark stored
// as it was.
#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/RefusalText.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "records/sms/uDx.h"
#include "records/sms/uDx1.h"
#include "records/sms/uDx3.h"
#include "tenancy/billing/uPl_dytzd.h"

#include "classlib/csAllClass.h"
#include "tests/sim/SmsGateway.h"
#include "tests/support/QtValues.h"
#include "tests/support/SmsGatewaySettings.h"
#include "tests/support/TwoAccounts.h"
#include "tests/support/TwoOperators.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using tv::widgets::GridView;
using tvtest::child;

// Two desks of one account (desk A may work as the head office), each a real
// client of the one stand-in.
class WindowTicksTest : public TwoOperatorsOn<TwoAccounts> {
protected:
    void SetUp() override
    {
        TwoOperatorsOn<TwoAccounts>::SetUp();
        if (HasFatalFailure())
            return;
        tvtest::PointSmsAtGateway(gateway, QStringLiteral("pw"));

        for (const QString& account : {mine(), other()}) {
            const Rows& r = rows(account);
            const QString a = quoted(account);
            // A second unpaid bill of the let house, a second current client
            // and a second current tenancy (due in 21 days); the former client
            // 王五 (his tenancy ended) is listed by no window.
            ExecSql(QStringLiteral("insert into cb(id,fw_id,fw_code,glc,lxr,thismonth,fwzj,ysje,cb_update,zjyxq,isover,istrue,"
                                   "iscb,bm_id,ztname) values(%1,%2,'A#101','A','张三','202406',1000,1000,'2024-06-15',"
                                   "'2024-07-15',0,1,1,%2,%3)")
                        .arg(extraBill(account))
                        .arg(r.house101)
                        .arg(a));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,istrue,ztname) values(%1,2,'%1','李四',1,%2)")
                        .arg(extraClient(account))
                        .arg(a));
            ExecSql(QStringLiteral("update baseinfo set istrue=0 where id=%1").arg(r.client102));
            ExecSql(QStringLiteral("insert into client_into(id,fw_id,fw_code,glc,zkhname,startdate,enddate,istrue,ztname) "
                                   "values(%1,%2,'A#102','A','李四','2023-06-10','2024-06-10',1,%3)")
                        .arg(extraTenancy(account))
                        .arg(r.house102)
                        .arg(a));
            // Each row its own phone, so a message names its row.
            for (const qint64 id : {r.unpaidBill, extraBill(account), r.oldBill})
                ExecSql(QStringLiteral("update cb set lxdh='%1' where id=%2").arg(phone(id)).arg(id));
            for (const qint64 id : {r.client101, extraClient(account), r.client102})
                ExecSql(QStringLiteral("update baseinfo set expand4='%1' where id=%2").arg(phone(id)).arg(id));
            for (const qint64 id : {r.tenancy101, extraTenancy(account), r.tenancy102})
                ExecSql(QStringLiteral("update client_into set lxdh='%1' where id=%2").arg(phone(id)).arg(id));
        }
        // Every account's contracts within the year count as due.
        for (const QString& account : {mine(), other(), HeadOfficeName})
            setDueDays(account, 365);
        LoadSessionLookups();
    }

    static qint64 extraBill(const QString& account) { return account == otherAccount() ? 690 : 590; }
    static qint64 extraClient(const QString& account) { return account == otherAccount() ? 692 : 592; }
    static qint64 extraTenancy(const QString& account) { return account == otherAccount() ? 693 : 593; }
    static QString phone(qint64 id) { return QStringLiteral("1380%1").arg(id, 7, 10, QLatin1Char('0')); }

    static void setDueDays(const QString& account, int days)
    {
        if (count(QStringLiteral("select count(*) from fw_data_xzl_my..cs where ztname=%1").arg(quoted(account))) == 0)
            ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname) values(%1,%1)").arg(quoted(account)));
        ExecSql(QStringLiteral("update fw_data_xzl_my..cs set mq='%1' where ztname=%2").arg(days).arg(quoted(account)));
    }
    static int markOf(const QString& table, const QString& mark, qint64 id)
    {
        return count(QStringLiteral("select isnull(%1,0) from %2 where id=%3").arg(mark, table).arg(id));
    }
    static void setMark(const QString& table, const QString& mark, qint64 id, int on)
    {
        ExecSql(QStringLiteral("update %1 set %2=%3 where id=%4").arg(table, mark).arg(on).arg(id));
    }
    // The phones messages went to since the `from`th message.
    QStringList postedMobiles(qsizetype from = 0) const
    {
        QStringList out;
        const auto sent = gateway.messages();
        for (qsizetype i = from; i < sent.size(); ++i)
            out << sent[i].field(QStringLiteral("Mobs"));
        return out;
    }
    // The text-entry window of a greeting or reminder gets a text.
    void typeSmsText()
    {
        forms.expect([](QDialog* d) {
            child<QPlainTextEdit>(d, QStringLiteral("Memo1"))->setPlainText(QStringLiteral("您好"));
            child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
        });
    }
    // The rows the grid shows ticked in its mark column, by id.
    static QList<qint64> shownTicked(GridView* grid, const QString& caption)
    {
        QList<qint64> out;
        const int col = grid->columnByCaption(caption);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->data(grid->model()->index(r, col), Qt::CheckStateRole).toInt() == Qt::Checked)
                out << grid->rowValue(r, QStringLiteral("id")).toInt();
        return out;
    }
    // Ticks the row of `id` as the operator's click on its check box does.
    static void tick(GridView* grid, const QString& caption, qint64 id)
    {
        const int col = grid->columnByCaption(caption);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->rowValue(r, QStringLiteral("id")).toInt() == id) {
                ASSERT_TRUE(grid->model()->setData(grid->model()->index(r, col), Qt::Checked, Qt::CheckStateRole));
                return;
            }
        ADD_FAILURE() << "row " << id << " is not listed";
    }

    // One ticking window: its rows, its mark, and how it sends or prints.
    struct Window {
        const char* name;
        QString table, mark, caption;
        // The row the window ticks, a second listed row and a row it does not list.
        std::function<qint64(const QString& account)> ticked, listed, unlisted;
        std::function<QWidget*()> make;
        std::function<GridView*(QWidget*)> grid;
    };
    std::vector<Window> windows() const
    {
        auto rowsOf = [this](const QString& a) -> const Rows& { return rows(a); };
        return {
            {"短信群发收费通知", "cb", "isqdtf", "选择群发",
             [=](const QString& a) { return rowsOf(a).unpaidBill; }, [](const QString& a) { return extraBill(a); },
             [=](const QString& a) { return rowsOf(a).oldBill; }, [] { return new TfrmDx; },
             [](QWidget* w) { return static_cast<TfrmDx*>(w)->cxGridDBTableView1; }},
            {"短信群发祝福", "baseinfo", "expand11", "选择群发",
             [=](const QString& a) { return rowsOf(a).client101; }, [](const QString& a) { return extraClient(a); },
             [=](const QString& a) { return rowsOf(a).client102; }, [] { return new TfrmDx1; },
             [](QWidget* w) { return static_cast<TfrmDx1*>(w)->cxGridDBTableView1; }},
            {"合同到期短信提醒", "client_into", "is_field1", "选择群发",
             [=](const QString& a) { return rowsOf(a).tenancy101; }, [](const QString& a) { return extraTenancy(a); },
             [=](const QString& a) { return rowsOf(a).tenancy102; }, [] { return new TfrmDx3; },
             [](QWidget* w) { return static_cast<TfrmDx3*>(w)->cxGridDBTableView1; }},
            {"批量打印", "cb", "isqdtf", "选择打印",
             [=](const QString& a) { return rowsOf(a).unpaidBill; }, [](const QString& a) { return extraBill(a); },
             [=](const QString& a) { return rowsOf(a).oldBill; }, [] { return new TfrmPl_dytzd; },
             [](QWidget* w) { return static_cast<TfrmPl_dytzd*>(w)->cxGridDBTableView3; }},
        };
    }
    // Unticks the row of `id` as the operator's click on its check box does.
    static void untick(GridView* grid, const QString& caption, qint64 id)
    {
        const int col = grid->columnByCaption(caption);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->rowValue(r, QStringLiteral("id")).toInt() == id) {
                ASSERT_TRUE(grid->model()->setData(grid->model()->index(r, col), Qt::Unchecked, Qt::CheckStateRole));
                return;
            }
        ADD_FAILURE() << "row " << id << " is not listed";
    }
    // Sends (the SMS windows, with a typed text where asked) or prints (批量打印,
    // the preview closed); gives the ids printed.
    QList<qint64> sendOrPrint(QWidget* form)
    {
        QList<qint64> printed;
        if (auto* print = qobject_cast<TfrmPl_dytzd*>(form)) {
            forms.expect([](QDialog* d) { d->reject(); });   // the preview
            QTest::mouseClick(print->BitBtn2, Qt::LeftButton);
            for (print->cdsTzd->Active() ? print->cdsTzd->First() : void(); print->cdsTzd->Active() && !print->cdsTzd->Eof();
                 print->cdsTzd->Next())
                printed << print->cdsTzd->FieldByName(QStringLiteral("id")).AsInteger();
            std::sort(printed.begin(), printed.end());
        } else {
            if (!qobject_cast<TfrmDx*>(form))
                typeSmsText();
            QTest::mouseClick(static_cast<SmsBatchForm*>(form)->btnSend, Qt::LeftButton);
        }
        return printed;
    }
    static QStringList memoLines(QWidget* form)
    {
        auto* sms = qobject_cast<SmsBatchForm*>(form);
        return sms ? sms->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    tvsim::SmsGateway gateway;
};


// Per window, at a desk and at the head office: another account's marks
// (left by the head office's opening), another desk's mark on a listed row
// set after the window opened, and a mark on a row the list does not show
// (a bill or tenancy since ended, a former client) are neither sent, printed
// nor cleared; exactly the row ticked in the window goes, and the list shows
// no tick but its own.
TEST_F(WindowTicksTest, ASendOrAPrintTakesExactlyTheRowsTickedInTheWindow)
{
    for (const Window& w : windows()) {
        for (const bool atHeadOffice : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (atHeadOffice ? " at the head office" : " at a desk"));
            ExecSql(QStringLiteral("update %1 set %2=0").arg(w.table, w.mark));
            ExecSql(QStringLiteral("delete from dx"));
            ExecSql(QStringLiteral("update cb set otherfy_dq=0"));
            const qsizetype sentBefore = gateway.messages().size();
            dialogs.clear();
            if (atHeadOffice)
                headOffice();
            else
                ownAccount();
            LoadSessionLookups();
            // The window ticks in `in`; `beside` is the account it does not tick in.
            const QString in = atHeadOffice ? other() : mine();
            const QString beside = atHeadOffice ? mine() : other();
            const qint64 chosen = w.ticked(in);

            // Another account's desk ticked its rows before the window opened,
            // and an earlier send there left a mark on a row since ended.
            setMark(w.table, w.mark, w.ticked(beside), 1);
            setMark(w.table, w.mark, w.listed(beside), 1);
            setMark(w.table, w.mark, w.unlisted(beside), 1);
            std::unique_ptr<QWidget> form(w.make());
            form->show();
            GridView* grid = w.grid(form.get());
            // After it opened: another desk ticks a listed row, and a mark is
            // left on a row the list does not show.
            setMark(w.table, w.mark, w.listed(in), 1);
            setMark(w.table, w.mark, w.unlisted(in), 1);
            const auto before = snapshot(beside);

            tick(grid, w.caption, chosen);
            EXPECT_EQ(shownTicked(grid, w.caption), QList<qint64>{chosen}) << "the list shows the window's own ticks only";

            QList<qint64> printed;
            if (auto* print = qobject_cast<TfrmPl_dytzd*>(form.get())) {
                forms.expect([](QDialog* d) { d->reject(); });   // the preview
                print->BitBtn2->click();
                for (print->cdsTzd->Active() ? print->cdsTzd->First() : void(); print->cdsTzd->Active() && !print->cdsTzd->Eof();
                 print->cdsTzd->Next())
                    printed << print->cdsTzd->FieldByName(QStringLiteral("id")).AsInteger();
                EXPECT_EQ(printed, QList<qint64>{chosen});
                EXPECT_EQ(gateway.messages().size(), sentBefore);
            } else {
                if (!qobject_cast<TfrmDx*>(form.get()))
                    typeSmsText();
                QTest::mouseClick(static_cast<SmsBatchForm*>(form.get())->btnSend, Qt::LeftButton);
                EXPECT_EQ(postedMobiles(sentBefore), QStringList{phone(chosen)});
            }

            // The ticked row's mark is stored; every other mark is as it was.
            EXPECT_EQ(markOf(w.table, w.mark, chosen), 1);
            EXPECT_EQ(markOf(w.table, w.mark, w.listed(in)), 1);
            EXPECT_EQ(markOf(w.table, w.mark, w.unlisted(in)), 1);
            EXPECT_TRUE(unchanged(beside, before));
            if (qobject_cast<TfrmDx*>(form.get())) {
                // The notice logged in its bill's account, counted on that bill only.
                EXPECT_EQ(server.rows(QStringLiteral("select fw_code,lxdh,ztname from dx")),
                          (QList<QStringList>{{QStringLiteral("A#101"), phone(chosen), in}}));
                EXPECT_EQ(count(QStringLiteral("select count(*) from cb where otherfy_dq<>0")), 1);
                EXPECT_EQ(count(QStringLiteral("select isnull(otherfy_dq,0) from cb where id=%1").arg(chosen)), 1);
            }
            form.reset();
        }
    }
}

// 合同到期短信提醒 at the head office lists what each account's desk lists,
// each with its own contract-due days, and 选择全部 ticks the listed rows of
// the account stood on with the days the list was filled with.
TEST_F(WindowTicksTest, ContractRemindersUseEachAccountsOwnDueDays)
{
    setDueDays(mine(), 30);          // the extra tenancy (21 days) only
    setDueDays(other(), 300);        // A#101's (239 days) too
    setDueDays(HeadOfficeName, 10);  // none
    auto listed = [](TfrmDx3& form) {
        QList<qint64> ids;
        for (int r = 0; r < form.cdsBill->RecordCount(); ++r)
            ids << form.cxGridDBTableView1->rowValue(r, QStringLiteral("id")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const QList<qint64> mineDue{extraTenancy(mine())};
    const QList<qint64> otherDue{rows(other()).tenancy101, extraTenancy(other())};

    ownAccount();
    LoadSessionLookups();
    {
        TfrmDx3 form;
        form.show();
        EXPECT_EQ(listed(form), mineDue) << "a desk";
    }

    headOffice();
    LoadSessionLookups();
    TfrmDx3 form;
    form.show();
    QList<qint64> both = otherDue + mineDue;
    std::sort(both.begin(), both.end());
    EXPECT_EQ(listed(form), both);

    ASSERT_TRUE(form.cdsBill->Locate(QStringLiteral("ztname"), tv::data::Value(other())));
    const auto before = snapshot(mine());
    QTest::mouseClick(form.btnSelectAll, Qt::LeftButton);
    EXPECT_TRUE(unchanged(mine(), before));
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where is_field1=1 and ztname=%1").arg(quoted(other()))), 2);
    QList<qint64> shown = shownTicked(form.cxGridDBTableView1, QStringLiteral("选择群发"));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, otherDue);

    typeSmsText();
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    QStringList sent = postedMobiles();
    sent.sort();
    EXPECT_EQ(sent, (QStringList{phone(otherDue[0]), phone(otherDue[1])}));
}

// A tick is the window's choice, never an edit of the row: per window, at a
// desk and at the head office, another desk's 选择全部 on the same rows after
// this window read its list refuses nothing. Both rows ticked go, the memo
// stays empty, and the ticks are stored as marks by id.
TEST_F(WindowTicksTest, AnotherDesksSelectAllAfterTheListWasReadRefusesNoTick)
{
    for (const Window& w : windows()) {
        for (const bool atHeadOffice : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (atHeadOffice ? " at the head office" : " at a desk"));
            ExecSql(QStringLiteral("update %1 set %2=0").arg(w.table, w.mark));
            const qsizetype sentBefore = gateway.messages().size();
            dialogs.clear();
            if (atHeadOffice)
                headOffice();
            else
                ownAccount();
            LoadSessionLookups();
            std::unique_ptr<QWidget> form(w.make());
            form->show();
            GridView* grid = w.grid(form.get());

            // Desk B (the account's other desk) opens the SMS window of the
            // same mark and presses 选择全部: every listed row's mark changes.
            asB([&] {
                std::unique_ptr<SmsBatchForm> other(w.table == QLatin1String("baseinfo")      ? static_cast<SmsBatchForm*>(new TfrmDx1)
                                                    : w.table == QLatin1String("client_into") ? static_cast<SmsBatchForm*>(new TfrmDx3)
                                                                                              : static_cast<SmsBatchForm*>(new TfrmDx));
                other->show();
                QTest::mouseClick(other->btnSelectAll, Qt::LeftButton);
            });
            ASSERT_EQ(markOf(w.table, w.mark, w.ticked(mine())), 1);

            tick(grid, w.caption, w.ticked(mine()));
            tick(grid, w.caption, w.listed(mine()));
            untick(grid, w.caption, w.listed(mine()));
            tick(grid, w.caption, w.listed(mine()));
            const QList<qint64> printed = sendOrPrint(form.get());

            QList<qint64> both{w.ticked(mine()), w.listed(mine())};
            std::sort(both.begin(), both.end());
            if (qobject_cast<TfrmPl_dytzd*>(form.get())) {
                EXPECT_EQ(printed, both);
                EXPECT_EQ(dialogs.texts(), QStringList());
            } else {
                QStringList sent = postedMobiles(sentBefore);
                sent.sort();
                EXPECT_EQ(sent, (QStringList{phone(both[0]), phone(both[1])}));
                EXPECT_EQ(memoLines(form.get()), QStringList());
                EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("短信群发发送完毕！")});
            }
            EXPECT_EQ(markOf(w.table, w.mark, both[0]), 1);
            EXPECT_EQ(markOf(w.table, w.mark, both[1]), 1);
            form.reset();
        }
    }
}

// 批量打印: a ticked bill another desk collects (or corrects) after the list
// was read stops no other bill: the others print, the collected one is named
// with why, and a second 确定打印 does the same.
TEST_F(WindowTicksTest, ABillCollectedAtAnotherDeskIsNamedAndTheOthersPrint)
{
    TfrmPl_dytzd form;
    form.show();
    const Rows& r = rows(mine());
    tick(form.cxGridDBTableView3, QStringLiteral("选择打印"), r.unpaidBill);
    tick(form.cxGridDBTableView3, QStringLiteral("选择打印"), extraBill(mine()));
    asB([&] {
        ExecSql(QStringLiteral("update cb set isover=1,ssje=ysje where id=%1").arg(r.unpaidBill));
        ExecSql(QStringLiteral("update cb set ysje=ysje+5 where id=%1").arg(extraBill(mine())));
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        dialogs.clear();
        EXPECT_EQ(sendOrPrint(&form), QList<qint64>{extraBill(mine())});
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("以下账单没有打印：\n房号：A#101，已收费")});
        form.cdsTzd->First();
        EXPECT_EQ(form.cdsTzd->FieldByName(QStringLiteral("ysje")).AsFloat(), 1005.0) << "the bill as corrected";
    }
}

// 短信群发祝福 at one desk: after a batch the list shows the new counts, and
// a client the batch reached that the operator unticks is not texted again.
TEST_F(WindowTicksTest, AClientUntickedAfterABatchIsNotTextedAgain)
{
    TfrmDx1 form;
    form.show();
    const qint64 client = rows(mine()).client101;
    tick(form.cxGridDBTableView1, QStringLiteral("选择群发"), client);
    tick(form.cxGridDBTableView1, QStringLiteral("选择群发"), extraClient(mine()));
    sendOrPrint(&form);
    ASSERT_EQ(gateway.messages().size(), 2);
    ASSERT_TRUE(form.cdsBill->Locate(QStringLiteral("id"), tv::data::Value(client)));
    EXPECT_EQ(form.cdsBill->FieldByName(QStringLiteral("expand24")).AsInteger(), 1) << "the list shows the count";

    untick(form.cxGridDBTableView1, QStringLiteral("选择群发"), client);
    EXPECT_EQ(shownTicked(form.cxGridDBTableView1, QStringLiteral("选择群发")), QList<qint64>{extraClient(mine())});
    form.Memo1->clear();
    sendOrPrint(&form);
    EXPECT_EQ(postedMobiles(2), QStringList{phone(extraClient(mine()))});
    EXPECT_EQ(memoLines(&form), QStringList());
    EXPECT_EQ(markOf(QStringLiteral("baseinfo"), QStringLiteral("expand11"), client), 0) << "the untick is stored by id";
    EXPECT_EQ(count(QStringLiteral("select expand24 from baseinfo where id=%1").arg(client)), 1);
}

// 批量打印: the ticks stay the window's while its list is read again for
// another building and for 全部楼栋.
TEST_F(WindowTicksTest, TicksStayAcrossTheBuildingsListed)
{
    TfrmPl_dytzd form;
    form.show();
    const qint64 bill = rows(mine()).unpaidBill;
    tick(form.cxGridDBTableView3, QStringLiteral("选择打印"), bill);
    form.BuildingFilter(QStringLiteral("B"));
    EXPECT_EQ(DM->cdsCb->RecordCount(), 0);
    form.BuildingFilter(QStringLiteral("A"));
    EXPECT_EQ(shownTicked(form.cxGridDBTableView3, QStringLiteral("选择打印")), QList<qint64>{bill});
    form.BuildingFilter(QStringLiteral("全部楼栋"));
    EXPECT_EQ(shownTicked(form.cxGridDBTableView3, QStringLiteral("选择打印")), QList<qint64>{bill});
    EXPECT_EQ(sendOrPrint(&form), QList<qint64>{bill});
}

// After 停止 the rows already texted are no longer ticked: 发送 goes on with
// the others.
TEST_F(WindowTicksTest, SendAfterStopGoesOnWithTheRowsNotTexted)
{
    TfrmDx form;
    form.show();
    const qint64 first = rows(mine()).unpaidBill, second = extraBill(mine());
    tick(form.cxGridDBTableView1, QStringLiteral("选择群发"), first);
    tick(form.cxGridDBTableView1, QStringLiteral("选择群发"), second);
    gateway.setOnMessage([&form](const tvsim::SmsPost&) {
        QMetaObject::invokeMethod(form.btnStop, [&form] { form.btnStop->click(); }, Qt::QueuedConnection);
    });
    sendOrPrint(&form);
    ASSERT_EQ(postedMobiles(), QStringList{phone(first)});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("短信群发已停止！"));
    EXPECT_EQ(shownTicked(form.cxGridDBTableView1, QStringLiteral("选择群发")), QList<qint64>{second});

    gateway.setOnMessage({});
    sendOrPrint(&form);
    EXPECT_EQ(postedMobiles(), (QStringList{phone(first), phone(second)}));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("短信群发发送完毕！"));
}

// 批量打印 at the head office never works in one account: 全部楼栋 lists every
// account's bills, a print takes the ticked bills of every account, and after
// it the window and the shared list hold no account.
TEST_F(WindowTicksTest, TheBatchPrintAtTheHeadOfficeKeepsEveryAccountsList)
{
    headOffice();
    LoadSessionLookups();
    TfrmPl_dytzd form;
    form.show();
    // Both accounts' bills are listed (the head office's own may be too).
    auto accounts = [this] {
        QStringList out;
        for (int r = 0; r < DM->cdsCb->RecordCount(); ++r)
            if (const QString a = tv::core::RowAccount(*DM->cdsCb, r); (a == mine() || a == other()) && !out.contains(a))
                out << a;
        out.sort();
        return out;
    };
    QStringList both{mine(), other()};
    both.sort();
    EXPECT_EQ(accounts(), both);
    EXPECT_EQ(tv::core::HeldAccount(&form), QString()) << "opening";
    form.BuildingFilter(QStringLiteral("全部楼栋"));
    EXPECT_EQ(accounts(), both) << "全部楼栋";

    tick(form.cxGridDBTableView3, QStringLiteral("选择打印"), rows(mine()).unpaidBill);
    tick(form.cxGridDBTableView3, QStringLiteral("选择打印"), rows(other()).unpaidBill);
    QList<qint64> ticked{rows(mine()).unpaidBill, rows(other()).unpaidBill};
    std::sort(ticked.begin(), ticked.end());
    EXPECT_EQ(sendOrPrint(&form), ticked);
    EXPECT_EQ(tv::core::HeldAccount(&form), QString()) << "after 确定打印";
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_EQ(DM->cdsCb->State(), tv::data::DataSetState::Browse);
    form.BuildingFilter(QStringLiteral("全部楼栋"));
    EXPECT_EQ(accounts(), both) << "全部楼栋 after the print";
}

// The SMS windows at the head office: 选择全部 and 选择取消 on a row of one
// account change that account's ticks only and keep another account's hand
// ticks; 发送 sends every ticked row, and the batch's log row is filed in each
// account whose rows it went to.
TEST_F(WindowTicksTest, SelectAllAtTheHeadOfficeKeepsTheOtherAccountsHandTicks)
{
    headOffice();
    LoadSessionLookups();
    for (const Window& w : windows()) {
        if (QString::fromUtf8(w.name) == QStringLiteral("批量打印"))
            continue;
        SCOPED_TRACE(w.name);
        ExecSql(QStringLiteral("delete from log1"));
        const qsizetype sentBefore = gateway.messages().size();
        std::unique_ptr<QWidget> form(w.make());
        form->show();
        auto* sms = static_cast<SmsBatchForm*>(form.get());
        GridView* grid = w.grid(form.get());
        tv::data::ClientDataSet* list = grid->dataSet();

        tick(grid, w.caption, w.ticked(other()));
        ASSERT_TRUE(list->Locate(QStringLiteral("ztname"), tv::data::Value(mine())));
        QTest::mouseClick(sms->btnSelectAll, Qt::LeftButton);
        QList<qint64> expected{w.ticked(mine()), w.listed(mine()), w.ticked(other())};
        std::sort(expected.begin(), expected.end());
        QList<qint64> shown = shownTicked(grid, w.caption);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << "选择全部 keeps the other account's hand tick";

        sendOrPrint(form.get());
        QStringList sent = postedMobiles(sentBefore);
        sent.sort();
        QStringList phones;
        for (const qint64 id : expected)
            phones << phone(id);
        phones.sort();
        EXPECT_EQ(sent, phones);
        QList<QStringList> logged = server.rows(QStringLiteral("select gn,ztname from log1 order by ztname"));
        QList<QStringList> perAccount;
        QStringList both{mine(), other()};
        both.sort();
        for (const QString& a : both)
            perAccount << QStringList{sms->windowTitle() == QStringLiteral("合同到期短信提醒") ? QStringLiteral("短信群发合同到期")
                                                                                            : sms->windowTitle(),
                                      a};
        EXPECT_EQ(logged, perAccount);

        ASSERT_TRUE(list->Locate(QStringLiteral("ztname"), tv::data::Value(mine())));
        QTest::mouseClick(sms->btnSelectNone, Qt::LeftButton);
        EXPECT_EQ(shownTicked(grid, w.caption), QList<qint64>{w.ticked(other())}) << "选择取消";
        form.reset();
    }
}

// The SMS windows at the head office: the list read again by 选择全部 stays
// on the row stood on, so a 选择取消 (or 选择全部) right after it works in the
// same account, as that account's desk does, and keeps the other accounts'
// hand ticks and marks.
TEST_F(WindowTicksTest, SelectOneAfterTheOtherAtTheHeadOfficeStaysInTheAccountStoodOn)
{
    headOffice();
    LoadSessionLookups();
    for (const Window& w : windows()) {
        if (QString::fromUtf8(w.name) == QStringLiteral("批量打印"))
            continue;
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> form(w.make());
        form->show();
        auto* sms = static_cast<SmsBatchForm*>(form.get());
        GridView* grid = w.grid(form.get());
        tv::data::ClientDataSet* list = grid->dataSet();
        ASSERT_GT(list->RecordCount(), 0);
        // Stood on an account whose rows are not the list's first.
        const QString first = tv::core::RowAccount(*list, 0);
        const QString stood = first.compare(mine(), Qt::CaseInsensitive) == 0 ? other() : mine();
        const QString another = stood == mine() ? other() : mine();

        tick(grid, w.caption, w.ticked(another));
        ASSERT_TRUE(list->Locate(QStringLiteral("id"), tv::data::Value(w.ticked(stood))));
        QTest::mouseClick(sms->btnSelectAll, Qt::LeftButton);
        EXPECT_EQ(list->FieldByName(QStringLiteral("id")).AsInteger(), w.ticked(stood)) << "the row stood on after 选择全部";
        EXPECT_EQ(markOf(w.table, w.mark, w.ticked(stood)), 1);
        EXPECT_EQ(markOf(w.table, w.mark, w.listed(stood)), 1);

        QTest::mouseClick(sms->btnSelectNone, Qt::LeftButton);
        EXPECT_EQ(shownTicked(grid, w.caption), QList<qint64>{w.ticked(another)}) << "选择取消 after 选择全部";
        EXPECT_EQ(markOf(w.table, w.mark, w.ticked(stood)), 0);
        EXPECT_EQ(markOf(w.table, w.mark, w.listed(stood)), 0);
        EXPECT_EQ(markOf(w.table, w.mark, w.listed(another)), 0) << "the other account's marks are not touched";

        QTest::mouseClick(sms->btnSelectAll, Qt::LeftButton);
        QTest::mouseClick(sms->btnSelectAll, Qt::LeftButton);
        QList<qint64> expected{w.ticked(stood), w.listed(stood), w.ticked(another)};
        std::sort(expected.begin(), expected.end());
        QList<qint64> shown = shownTicked(grid, w.caption);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << "选择全部 twice";
        EXPECT_EQ(markOf(w.table, w.mark, w.listed(another)), 0) << "the other account's marks are not touched";
        form.reset();
    }
}

} // namespace
