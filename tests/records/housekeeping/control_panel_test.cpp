// 控制台 and 错误纠正 against the stand-in: every entry reaches its form, and
// 数据整理 repairs a fixture account phase by phase, leaving another account alone.
#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/uCwjz.h"
#include "records/housekeeping/uKzt.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/uMain.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QCloseEvent>
#include <algorithm>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ControlPanel : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        RegisterControlPanelForms();
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }
    // A form that names what opened it.
    void fake(int code)
    {
        tv::core::RegisterFunctionForm(code, [code] {
            auto* d = new QDialog;
            d->setObjectName(QStringLiteral("code%1").arg(code));
            return static_cast<QWidget*>(d);
        });
    }
    void fake(const QString& className)
    {
        tv::core::RegisterNamedForm(className, [className] {
            auto* d = new QDialog;
            d->setObjectName(className);
            return static_cast<QWidget*>(d);
        });
    }
    // Clicks the button and gives the object name of the form it opened ("" for none).
    QString opens(QPushButton* b)
    {
        QString name;
        forms.expect([&](QDialog* d) {
            name = d->objectName();
            d->reject();
        });
        b->click();
        if (name.isEmpty())
            forms.rejectNext();   // leaves the queue as it was for the next click
        return name;
    }
};

TEST_F(ControlPanel, EveryEntryOpensItsFormOrSaysItIsNotThere)
{
    TfrmMain main;
    CanForceChange = false;
    {
        TfrmKzt k;
        EXPECT_TRUE(k.btn_yskbg->isHidden());
    }
    CanForceChange = true;
    for (int code : {66, 83, 203, 5, 305, 26, 87, 112})
        fake(code);
    for (const char* name : {"TfrmYskbg", "TfrmFwsx", "TfrmClient_hmd", "Tfrm_fw_mz", "TfrmBfy"})
        fake(QString::fromLatin1(name));

    // The 基础设置 tool button opens the panel.
    QString panel;
    forms.expect([&](QDialog* d) {
        panel = d->metaObject()->className();
        auto* k = qobject_cast<TfrmKzt*>(d);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->windowTitle(), QStringLiteral("基础设置"));
        EXPECT_FALSE(k->btn_yskbg->isHidden());
        const struct {
            QPushButton* button;
            const char* form;
        } cases[] = {{k->btn_hx, "code66"},       {k->btn_whtype, "code83"},  {k->btn_qtsr, "code203"},
                     {k->btn_system, "code5"},    {k->btn_sflx, "code305"},   {k->btn_yskbg, "TfrmYskbg"},
                     {k->btn_fwsx, "TfrmFwsx"},   {k->btn_hmd, "TfrmClient_hmd"}, {k->btn_mz, "Tfrm_fw_mz"}};
        for (const auto& c : cases)
            EXPECT_EQ(opens(c.button), QString::fromLatin1(c.form)) << c.form;
        d->reject();
    });
    main.ToolButton6->click();
    EXPECT_EQ(panel, QStringLiteral("TfrmKzt"));

    TfrmCwjz w;
    const struct {
        QPushButton* button;
        const char* form;
    } cases[] = {{w.btn_client_into, "code26"}, {w.btn_sftf, "code87"}, {w.btn_sf1, "code112"}, {w.btn_bfy, "TfrmBfy"}};
    for (const auto& c : cases)
        EXPECT_EQ(opens(c.button), QString::fromLatin1(c.form)) << c.form;
    EXPECT_EQ(dialogs.count(), 0);

    // Not in this build: the dispatcher's message.
    tv::core::ClearFormRegistry();
    TfrmKzt k;
    k.btn_fwsx->click();
    k.btn_hx->click();
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("没有该功能，请于供应商联系！")));
}

class DataTidyUp : public ControlPanel {
protected:
    void SetUp() override
    {
        ControlPanel::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        // Account z: A#101 was renumbered from A#1 after its check-in and is
        // flagged vacant; A#102 is flagged let without a tenancy; B#201's
        // tenant's client row is gone; the clients, contract numbers and labels
        // are out of step. Account "other" holds rows the same statements
        // would hit without the account clause.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,bm_id,dxze,expand10,ztname) values"
                                  "(501,4,'A#101','A','X',3,'N101',0,'%1'),(502,4,'A#102','A','A',null,'',1,'%1'),"
                                  "(503,4,'B#201','B','B',5,'',1,'%1'),(701,4,'A#101','K','Z',1,'',1,'other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,name,expand4,expand8,istrue,js_man,zdb,code,expand30,ztname) values"
                                  "(601,2,'张三','139',501,1,'','','','','%1'),(603,2,'钱七','',1,1,'','','','','%1'),"
                                  "(604,2,'孙八','',0,1,'','','','','%1'),(901,8,'',null,null,null,null,null,'A#101','','%1'),"
                                  "(902,8,'',null,null,null,null,null,'A#101','Z','other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into client_into(id,hth,istrue,fw_id,fw_code,fwcode,glc,bm_id,kh_id,zkhname,lxdh,startdate,ztname) values"
                                  "(11,null,1,501,'A#1','','X',0,601,'旧名','','2016-01-05','%1'),"
                                  "(12,12,0,502,'A#102','','A',0,602,'李四','','2015-01-05','%1'),"
                                  "(13,13,1,503,'B#201','','B',5,699,'某人','138','2016-02-01','%1'),"
                                  "(14,null,0,701,'A#101','','Z',1,0,'外人','','2016-01-01','other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,fwcode,lxr,hth,glc,bm_id,isover,istrue,ztname) values"
                                  "(801,501,'A#101','','张三',null,'X',0,1,1,'%1'),(802,501,'A#1','','旧名',null,'X',0,0,1,'%1'),"
                                  "(809,701,'A#101','','外人',null,'Z',1,0,1,'other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into bfy(id,code,khname,hth,glc,ztname) values(31,'A#101','张三','','X','%1'),"
                                  "(39,'A#101','外人','','Z','other')")
                       .arg(z));
        server.sql(QStringLiteral("insert into tf(id,fw_code,lxr,hth,glc,ztname) values(41,'A#101','张三',null,'X','%1')").arg(z));
    }

    QList<QStringList> otherAccount()
    {
        return server.rows(QStringLiteral(
            "select b.expand10,b.expand30,c.hth,c.glc,i.glc,i.fw_code,f.hth,f.glc,x.expand30 from baseinfo b,cb c,client_into i,bfy f,"
            "baseinfo x where b.id=701 and c.id=809 and i.id=14 and f.id=39 and x.id=902"));
    }
    QString z;
};

TEST_F(DataTidyUp, EveryPhaseRepairsItsLinksAndReportsTheRowsChanged)
{
    const auto before = otherAccount();
    TfrmKzt k;
    for (int i = 0; i < 7; ++i)
        dialogs.yes();
    k.btn_sjzl->click();
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 8) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("第1步 房屋出租标志：将修改2条记录\nA#102：空置\nA#101：已出租")))
        << texts[1].toStdString();
    EXPECT_EQ(texts[7], QStringLiteral("数据整理完成!\n房屋出租标志：2条\n租户姓名及电话：1条\n"
                                       "B#201 某人：客户资料已不存在，请重新登记客户\n房屋顺序及房号：3条\n"
                                       "客户资料：2条\n合同号：6条\n楼栋：7条"));
    EXPECT_EQ(k.ProgressBar1->value(), 6);

    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        // 1 rented exactly when a current tenancy exists (by house, whatever its room code said)
        {"select expand10,expand30,bm_id from baseinfo where id=501", {"1", "A", "3"}},
        {"select expand10,bm_id from baseinfo where id=502", {"0", "0"}},
        // 2 names and phones from the client; a tenancy whose client is gone keeps its own (and is reported)
        {"select zkhname,lxdh,fw_code,fwcode,bm_id,hth,glc from client_into where id=11", {"张三", "139", "A#101", "N101", "3", "11", "A"}},
        {"select zkhname,lxdh,hth from client_into where id=13", {"某人", "138", "13"}},
        // 3 an unpaid bill follows its house (and, made under the tenancy's old name, takes
        // the name it was given in 2, so 5 gives it the contract); a paid one keeps its
        // order but gets contract and label
        {"select fw_code,fwcode,bm_id,hth,glc,lxr from cb where id=802", {"A#101", "N101", "3", "11", "A", "张三"}},
        {"select fw_code,bm_id,hth,glc from cb where id=801", {"A#101", "0", "11", "A"}},
        // 4 clients: a valid one shows his tenancy, one without a house is invalid, one without a tenancy is left
        {"select js_man,convert(char(10),zjyxq,120),zdb,istrue from baseinfo where id=601", {"A#101", "2016-01-05", "A#101", "1"}},
        {"select js_man,zdb,istrue from baseinfo where id=603", {"", "", "1"}},
        {"select istrue from baseinfo where id=604", {"0"}},
        // 5, 6 contract numbers and labels on slips, check-outs and other income
        {"select hth,glc from bfy where id=31", {"11", "A"}},
        {"select hth,glc from tf where id=41", {"11", "A"}},
        {"select expand30 from baseinfo where id=901", {"A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.rows(QString::fromUtf8(c.sql)).value(0), c.expected) << c.sql;
    EXPECT_EQ(otherAccount(), before);

    // A second run finds nothing left to change.
    dialogs.clear();
    dialogs.yes();
    k.btn_sjzl->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("数据整理完成!\n房屋出租标志：0条\n租户姓名及电话：0条\n"
                                                  "B#201 某人：客户资料已不存在，请重新登记客户\n房屋顺序及房号：0条\n"
                                                  "客户资料：0条\n合同号：0条\n楼栋：0条"));
}

// A phase reads the account's rows of a table straight from the table when
// the account holds a good share of it, else through the account's index:
// either way it plans the same changes, in the same order (its question shows
// the same first lines). Planned here with the account holding most rows, then
// again after another account has filled every table. (A bill of an earlier
// month comes after the others by id: the account's index of months holds it
// first.)
TEST_F(DataTidyUp, EveryPhasePlansTheSameWhicheverWayTheRowsAreRead)
{
    server.sql(QStringLiteral("update cb set thismonth='201602' where id in (801,802)"));
    server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,fwcode,lxr,hth,glc,bm_id,isover,istrue,thismonth,ztname) "
                              "values(803,503,'B#201','','某人',null,'X',5,1,1,'201512','%1')")
                   .arg(z));
    const auto planned = [this] {
        QList<QStringList> out;
        for (tv::records::TidyPlanner planner : tv::records::TidyPhases()) {
            const tv::records::TidyPlan plan = planner(RowAccountClause(z), {});
            QStringList lines{plan.title};
            for (const auto& c : plan.changes)
                lines << c.what + QLatin1Char('|') + c.sql + QLatin1Char('|') + c.first.join(QLatin1Char('|'));
            lines << plan.notes;
            out << lines;
        }
        return out;
    };
    const auto mostRows = planned();
    ASSERT_EQ(mostRows.size(), 6);
    EXPECT_GT(mostRows.at(5).size(), 1);   // the building phase has work to do
    for (const char* sql :
         {"insert into fw_data_xzl_my.cb(fw_id,fw_code,glc,lxr,isover,istrue,ztname) select 701,'A#101','Z','外人',0,1,'other' from w",
          "insert into fw_data_xzl_my.bfy(code,khname,glc,ztname) select 'A#101','外人','Z','other' from w",
          "insert into fw_data_xzl_my.tf(fw_code,lxr,glc,ztname) select 'A#101','外人','Z','other' from w",
          "insert into fw_data_xzl_my.client_into(istrue,fw_id,fw_code,glc,zkhname,ztname) select 0,701,'A#101','Z','外人','other' from w",
          "insert into fw_data_xzl_my.baseinfo(flag,code,expand7,expand30,ztname) select 4,'A#1'||n,'K','Z','other' from w",
          "insert into fw_data_xzl_my.baseinfo(flag,code,expand30,ztname) select 8,'A#101','Z','other' from w"})
        server.sql(QStringLiteral("with recursive w(n) as (select 1 union all select n+1 from w where n<40) ") + QLatin1String(sql), true);
    EXPECT_EQ(planned(), mostRows);
}

// The rows bar moves, and the window paints, while each confirmed phase is
// applied: right after its question it starts at none of the phase's rows
// and reaches all of them.
TEST_F(DataTidyUp, TheBarMovesWhileEachPhaseIsApplied)
{
    TfrmKzt k;
    QStringList seen;   // the rows bar's value/maximum as it moves, the step of each question
    QObject::connect(k.ProgressBar2, &QProgressBar::valueChanged, &k,
                     [&](int v) { seen << QStringLiteral("%1/%2").arg(v).arg(k.ProgressBar2->maximum()); });
    dialogs.onShow = [&seen](const tv::ui::Message& m) {
        if (m.text.startsWith(QStringLiteral("第")))
            seen << m.text.left(3);
    };
    auto reset = qScopeGuard([this] { dialogs.onShow = nullptr; });
    for (int i = 0; i < 7; ++i)
        dialogs.yes();
    k.btn_sjzl->click();
    const int rows[] = {2, 1, 3, 2, 6, 7};   // each phase's changes (as reported)
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        const int at = int(seen.indexOf(QStringLiteral("第%1步").arg(step)));
        ASSERT_GE(at, 0) << seen.join(' ').toStdString();
        const int n = rows[step - 1];
        EXPECT_EQ(seen.mid(at + 1, 2), (QStringList{QStringLiteral("0/%1").arg(n), QStringLiteral("%1/%1").arg(n)}))
            << seen.join(' ').toStdString();
    }
}

TEST_F(DataTidyUp, NoChangesAnythingAndAStoppedRunKeepsItsEarlierPhases)
{
    TfrmKzt k;
    dialogs.no();
    k.btn_sjzl->click();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));

    dialogs.clear();
    dialogs.yes();
    dialogs.yes();   // phase 1
    dialogs.no();    // phase 2
    k.btn_sjzl->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("第2步起未整理。\n已整理：\n房屋出租标志：2条"));
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("1"));
    EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=11")), QStringLiteral("旧名"));
    EXPECT_TRUE(k.btn_sjzl->isEnabled());
}

// The plan is what the operator said yes to: a row another desk changed
// between the question and the answer is left as that desk left it, and the
// phase's report counts it.
TEST_F(DataTidyUp, ARowChangedBetweenTheQuestionAndTheAnswerIsSkippedAndReported)
{
    TfrmKzt k;
    dialogs.yes();
    dialogs.yes();   // phase 1: A#102 vacant, A#101 let
    dialogs.no();    // the next phase that asks
    dialogs.onShow = [this](const tv::ui::Message& m) {
        // A#101's tenant checks out at another desk while the question is shown.
        if (m.text.startsWith(QStringLiteral("第1步")))
            server.sql(QStringLiteral("update client_into set istrue=0 where id=11"));
    };
    k.btn_sjzl->click();
    dialogs.onShow = nullptr;
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("已整理：\n房屋出租标志：1条，1条数据已被修改，未整理\n")))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select id,expand10 from baseinfo where id in (501,502) order by id")),
              (QList<QStringList>{{"501", "0"}, {"502", "0"}}));
}

// Closing the window during the tidy-up (the window box, Esc, the program's
// end request) ends it after the phase in hand: a phase confirmed before
// stays applied, the one being read is neither asked nor applied, and the
// window goes with no box after it.
TEST_F(DataTidyUp, ClosingDuringTheTidyUpEndsItAfterThePhaseInHand)
{
    auto endRequest = qScopeGuard([] { tv::ui::AppLifecycle::reset(); });
    enum class Close { WindowBox, Esc, EndRequest };
    const struct {
        Close close;
        const char* name;
    } cases[] = {{Close::WindowBox, "window box"}, {Close::Esc, "Esc"}, {Close::EndRequest, "end request"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.sql(QStringLiteral("update baseinfo set expand10=0 where id=501; update baseinfo set expand10=1 where id=502"));
        dialogs.clear();
        dialogs.yes();
        dialogs.yes();   // phase 1
        // Armed once phase 1 is asked: the close comes while phase 2 reads.
        bool armed = false;
        dialogs.onShow = [&armed](const tv::ui::Message& m) {
            if (m.text.startsWith(QStringLiteral("第1步")))
                armed = true;
        };
        TfrmKzt k;
        QObject::connect(k.ProgressBar2, &QProgressBar::valueChanged, &k, [&k, &armed, &c] {
            if (!armed)
                return;
            armed = false;
            if (c.close == Close::WindowBox)
                QCoreApplication::postEvent(k.windowHandle(), new QCloseEvent);
            else if (c.close == Close::Esc)
                QCoreApplication::postEvent(&k, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else
                tv::ui::AppLifecycle::requestEnd();
        });
        bool shownAfter = true;
        forms.expect([&k, &shownAfter](QDialog*) {
            k.btn_sjzl->click();
            shownAfter = k.isVisible();
        });
        EXPECT_EQ(tv::ui::FormRunner::exec(&k), QDialog::Rejected);
        dialogs.onShow = nullptr;

        EXPECT_FALSE(shownAfter);
        const QStringList texts = dialogs.texts();
        EXPECT_EQ(texts.size(), 2) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.value(1).startsWith(QStringLiteral("第1步 房屋出租标志："))) << texts.value(1).toStdString();
        EXPECT_EQ(server.rows(QStringLiteral("select id,expand10 from baseinfo where id in (501,502) order by id")),
                  (QList<QStringList>{{"501", "1"}, {"502", "0"}}));
        EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=11")), QStringLiteral("旧名"));
        EXPECT_TRUE(k.btn_sjzl->isEnabled());
        tv::ui::AppLifecycle::reset();
    }
}

TEST_F(DataTidyUp, TheHeadOfficeTidiesTheAccountItNames)
{
    SetAccountName(QStringLiteral("总公司"));
    ASSERT_TRUE(ZtAndClause.isEmpty());
    TfrmKzt k;
    dialogs.yes();
    dialogs.inputText(QStringLiteral("other"));
    for (int i = 0; i < 6; ++i)
        dialogs.yes();
    k.btn_sjzl->click();
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("数据整理完成!\n房屋出租标志：1条"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select expand10,expand30 from baseinfo where id=701")).value(0), (QStringList{"0", "K"}));
    // Account z is untouched.
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));
    EXPECT_EQ(server.value(QStringLiteral("select zkhname from client_into where id=11")), QStringLiteral("旧名"));
}

} // namespace
