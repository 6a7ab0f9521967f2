// 系统错误智能识别 against the stand-in: the scan repairs rented flags and
// settlement days after asking, finds each fixture fault, and deleting a bill
// behind the paid-until date leaves its log row.
#include "records/housekeeping/uCwfx.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/SqlText.h"
#include "tenancy/engine/RowValues.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/ConnectedClient.h"

#include "platform/widgets/DataControls.h"
#include "tests/support/ModalForms.h"
#include "tests/support/QtValues.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QWindow>
#include <functional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;

// The marks as they were made before the server found each house's last paid
// bill: every paid bill read, a month at a time from the latest, the first of
// each room and tenant (by id, latest first) kept. The reference the new
// statement must agree with.
int oldMarkPaidUntilMismatches(const QString& clause)
{
    using tv::tenancy::row::trimmed;
    const auto read = [](const QString& sql) {
        auto d = std::make_unique<ClientDataSet>();
        d->setRemoteServer(DM->socket_data);
        OpenSql(sql, d.get());
        return d;
    };
    const auto ymd = [](ClientDataSet& d, const char* name) {
        return d.FieldByName(QString::fromLatin1(name)).AsDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    };
    auto months = read(QStringLiteral("select thismonth from fw_data_xzl_my..cb where isover=1") + clause
                       + QStringLiteral(" group by thismonth order by thismonth desc"));
    QHash<QString, QString> lastPaid, lastPaidIso;
    for (months->First(); !months->Eof(); months->Next()) {
        const tv::data::Field& month = months->FieldByName(QStringLiteral("thismonth"));
        auto bills = read(QStringLiteral("select fw_code,lxr,zjyxq from fw_data_xzl_my..cb where isover=1")
                          + (month.IsNull() ? QStringLiteral(" and thismonth is null")
                                            : QStringLiteral(" and thismonth=") + SqlText(month.AsString()))
                          + clause + QStringLiteral(" order by id desc"));
        for (bills->First(); !bills->Eof(); bills->Next()) {
            const QString key = trimmed(*bills, "fw_code") + QChar(1) + trimmed(*bills, "lxr");
            if (!lastPaid.contains(key)) {
                lastPaid.insert(key, ymd(*bills, "zjyxq"));
                lastPaidIso.insert(key, bills->FieldByName(QStringLiteral("zjyxq")).AsDateTime().date().toString(
                                            QStringLiteral("yyyy-MM-dd")));
            }
        }
    }
    auto tenants = read(QStringLiteral("select fw_id,zkhname from fw_data_xzl_my..client_into where istrue=1") + clause);
    QHash<QString, QString> tenantOf;
    for (tenants->First(); !tenants->Eof(); tenants->Next())
        tenantOf.insert(trimmed(*tenants, "fw_id"), trimmed(*tenants, "zkhname"));
    auto houses = read(QStringLiteral("select id,code,zjyxq from fw_data_xzl_my..baseinfo where flag=4 and expand10=1") + clause);
    ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=0 where flag=4") + clause);
    int marked = 0;
    for (houses->First(); !houses->Eof(); houses->Next()) {
        const QString id = trimmed(*houses, "id");
        const QString until = ymd(*houses, "zjyxq");
        if (until == QLatin1String("20000101")) {
            ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=1 where id=") + id);
            ++marked;
            continue;
        }
        const QString key = trimmed(*houses, "code") + QChar(1) + tenantOf.value(id);
        const auto it = lastPaid.constFind(key);
        if (it == lastPaid.constEnd() || *it == until)
            continue;
        ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=1,www_date=") + SqlText(lastPaidIso.value(key))
                + QStringLiteral(" where id=") + id);
        ++marked;
    }
    return marked;
}

class ConsistencyChecks : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        // 501 paid until the 31st, settlement day 15 -> 0; its last paid bill says 2016-02-29.
        // 502 paid until the 10th, day 5 -> 10; flagged vacant although let; bill agrees.
        // 503 paid until the placeholder 2000-01-01 (its settlement day stays 20); building Q is no
        // building of this account (only of "other").
        // 504 flagged let without a tenancy.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,expand7,expand10,zjyxq,bm_id,ztname) values"
                                  "(401,16,'A区','A',null,null,null,0,'%1'),(402,16,'Q区','Q',null,null,null,0,'other'),"
                                  "(501,4,'A#101',null,'A',1,'2016-03-31',1,'%1'),(502,4,'A#102',null,'A',0,'2016-03-10',2,'%1'),"
                                  "(503,4,'Q#1',null,'Q',1,'2000-01-01',3,'%1'),(504,4,'A#104',null,'A',1,'2016-03-10',4,'%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into client_into(id,istrue,fw_id,fw_code,zkhname,jfdate,ztname) values"
                                  "(11,1,501,'A#101','张三',15,'%1'),(12,1,502,'A#102','李四',5,'%1'),(13,1,503,'Q#1','王五',20,'%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,lxr,thismonth,zjyxq,fwzj,ysje,isover,istrue,bm_id,ztname) values"
                                  "(801,501,'A#101','张三','201602','2016-02-29',1000,1000,1,1,1,'%1'),"
                                  "(802,502,'A#102','李四','201602','2016-03-10',900,900,1,1,2,'%1'),"
                                  "(803,502,'A#102','李四','201601',null,900,900,0,1,2,'%1'),"
                                  "(804,502,'A#102','李四','201603',null,900,900,0,1,2,'%1'),"
                                  "(809,0,'A#102','外人','201501',null,900,900,0,1,2,'other')")
                       .arg(z));
    }
    void TearDown() override
    {
        clock.reset();
        ConnectedClient::TearDown();
    }
    QStringList ids(ClientDataSet* d)
    {
        QStringList r;
        for (d->First(); !d->Eof(); d->Next())
            r << d->FieldByName(QStringLiteral("id")).AsString();
        return r;
    }
    std::unique_ptr<tvtest::FixedClock> clock;
    QString z;
};

TEST_F(ConsistencyChecks, TheScanRepairsAfterAskingAndListsEachFault)
{
    TfrmCwfx f;
    dialogs.yes();   // rented flags
    dialogs.yes();   // settlement days
    f.btnScan->click();
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("房屋出租标志：将修改2条记录\nA#102：已出租\nA#104：空置\n是否继续？"));
    EXPECT_EQ(texts[1], QStringLiteral("结算日：将修改2条记录\nA#101：结算日0\nA#102：结算日10\n是否继续？"));
    EXPECT_EQ(texts[2], QStringLiteral("扫描完毕！\n房屋出租标志：修改2条\n结算日：修改2条"));
    EXPECT_EQ(server.rows(QStringLiteral("select id,expand10 from baseinfo where flag=4 order by id")),
              (QList<QStringList>{{"501", "1"}, {"502", "1"}, {"503", "1"}, {"504", "0"}}));
    EXPECT_EQ(server.rows(QStringLiteral("select id,jfdate from client_into order by id")),
              (QList<QStringList>{{"11", "0"}, {"12", "10"}, {"13", "20"}}));

    EXPECT_EQ(ids(f.ADOQuery1), (QStringList{"501", "503"}));   // 502 agrees with its bill
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),www_date,120) from baseinfo where id=501")),
              QStringLiteral("2016-02-29"));
    EXPECT_EQ(ids(f.ADOQuery2), QStringList{"503"});            // Q is another account's building
    EXPECT_EQ(ids(f.ADOQuery4), QStringList{"803"});            // 201601 lies before March; 201603 does not

    // Correcting the paid-until date in place.
    ASSERT_TRUE(f.ADOQuery1->Locate(QStringLiteral("id"), tv::data::Value(qint64(501))));
    f.btnEdit1->click();
    EXPECT_FALSE(f.cxGrid1->isEnabled());
    f.ADOQuery1->FieldByName(QStringLiteral("zjyxq")).setAsDateTime(QDate(2016, 2, 29).startOfDay());
    f.btnSave1->click();
    EXPECT_TRUE(f.cxGrid1->isEnabled());
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")),
              QStringLiteral("2016-02-29"));

    // Deleting the bill behind the paid-until date.
    dialogs.clear();
    dialogs.yes();
    f.btnDel4->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("是否要删除?")});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=803")), QStringLiteral("0"));
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname,ztname from log1")),
              (QList<QStringList>{{"系统错位智能识别", "删除结算", "A#102", "", z}}));
    EXPECT_EQ(ids(f.ADOQuery4), QStringList());
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=809")), QStringLiteral("1"));
}

TEST_F(ConsistencyChecks, AHouseWithoutABuildingGetsOneOfTheAccountsBuildings)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(403,16,'B区','B','%1')").arg(z));
    TfrmCwfx f;
    dialogs.yes();
    dialogs.yes();
    f.btnScan->click();
    ASSERT_EQ(ids(f.ADOQuery2), QStringList{"503"});
    f.btnEdit2->click();
    EXPECT_FALSE(f.btnEdit2->isEnabled());
    EXPECT_TRUE(f.btnSave2->isEnabled());
    QStringList offered;
    for (int i = 0; i < f.cbxBuilding->count(); ++i)
        offered << f.cbxBuilding->itemText(i);
    EXPECT_EQ(offered, (QStringList{"A", "B"}));   // this account's buildings only
    f.cbxBuilding->setCurrentIndex(f.cbxBuilding->findText(QStringLiteral("B")));
    f.btnSave2->click();
    EXPECT_TRUE(f.btnEdit2->isEnabled());
    EXPECT_FALSE(f.btnSave2->isEnabled());
    EXPECT_EQ(server.rows(QStringLiteral("select expand7,expand30 from baseinfo where id=503")),
              (QList<QStringList>{{"B", "B"}}));
}

// 编辑 and 保存 without choosing: the house's building stays as it was (no
// blank for the tidy-up to spread); an empty building is refused and the
// row stays in edit for a choice or 取消.
TEST_F(ConsistencyChecks, SavingWithoutChoosingABuildingChangesNothing)
{
    TfrmCwfx f;
    dialogs.yes();
    dialogs.yes();
    f.btnScan->click();
    ASSERT_EQ(ids(f.ADOQuery2), QStringList{"503"});
    const auto stored = server.rows(QStringLiteral("select expand7,expand30 from baseinfo where id=503"));
    const int log = server.value(QStringLiteral("select count(*) from log1")).toInt();
    f.btnEdit2->click();
    ASSERT_TRUE(f.btnSave2->isEnabled());
    dialogs.clear();
    f.btnSave2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("楼栋号不能为空！")});
    EXPECT_TRUE(f.btnSave2->isEnabled());
    EXPECT_EQ(server.rows(QStringLiteral("select expand7,expand30 from baseinfo where id=503")), stored);
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")).toInt(), log);
    f.btnCancel2->click();
    EXPECT_TRUE(f.btnEdit2->isEnabled());
    EXPECT_EQ(server.rows(QStringLiteral("select expand7,expand30 from baseinfo where id=503")), stored);
}

TEST_F(ConsistencyChecks, ViewingAHouseHandsItsYearToTheJournal)
{
    struct Handed {
        QDateTime start, end;
        QString room, tenant;
    } handed;
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx"), [] {
        auto* d = new QDialog;
        for (const char* name : {"dtStart", "dtEnd"})
            (new QDateTimeEdit(d))->setObjectName(QString::fromLatin1(name));
        for (const char* name : {"edtCheck", "Edit1"})
            (new QLineEdit(d))->setObjectName(QString::fromLatin1(name));
        return static_cast<QWidget*>(d);
    });
    auto cleanup = qScopeGuard([] { tv::core::ClearFormRegistry(); });
    CanViewJournal = true;
    TfrmCwfx f;
    dialogs.yes();
    dialogs.yes();
    f.btnScan->click();
    ASSERT_TRUE(f.ADOQuery1->Locate(QStringLiteral("id"), tv::data::Value(qint64(501))));
    forms.expect([&handed](QDialog* d) {
        handed = {tvtest::child<QDateTimeEdit>(d, QStringLiteral("dtStart"))->dateTime(),
                  tvtest::child<QDateTimeEdit>(d, QStringLiteral("dtEnd"))->dateTime(),
                  tvtest::child<QLineEdit>(d, QStringLiteral("edtCheck"))->text(),
                  tvtest::child<QLineEdit>(d, QStringLiteral("Edit1"))->text()};
        d->reject();
    });
    f.btnView->click();
    EXPECT_EQ(forms.shown().size(), 1) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(handed.start.date(), QDate(2015, 3, 20));
    EXPECT_EQ(handed.end, QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
    EXPECT_EQ(handed.room, QStringLiteral("A#101"));
    EXPECT_EQ(handed.tenant, QStringLiteral("张三"));
}

TEST_F(ConsistencyChecks, AHouseLockedByAnotherOperatorIsNotEdited)
{
    server.sql(QStringLiteral("update baseinfo set js_man='op9' where id in (501,503)"));
    TfrmCwfx f;
    dialogs.yes();
    dialogs.yes();
    f.btnScan->click();
    ASSERT_TRUE(f.ADOQuery1->Locate(QStringLiteral("id"), tv::data::Value(qint64(501))));
    for (QPushButton* edit : {f.btnEdit1, f.btnEdit2}) {
        dialogs.clear();
        edit->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该数据已经审核，你没有权力操作数据!")})
            << edit->objectName().toStdString();
        EXPECT_TRUE(edit->isEnabled());
    }
    EXPECT_EQ(f.ADOQuery1->State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(f.ADOQuery2->State(), tv::data::DataSetState::Browse);
}

// Each house's last paid bill found by the server gives exactly the marks of
// reading every paid bill, at a desk and at the head office, on an account
// with the same room codes and names in another account (with later months),
// two bills of one month, bills without a room, a month, a tenant or a date,
// former tenants, unpaid bills, houses with two current tenants, without
// one, without a code, and the placeholder date.
TEST_F(ConsistencyChecks, TheLastPaidBillsFoundByTheServerGiveTheOldMarks)
{
    server.sql(QStringLiteral("delete from fw_data_xzl_my.baseinfo; delete from fw_data_xzl_my.client_into; "
                              "delete from fw_data_xzl_my.cb"),
               true);
    // (Written with replace, not arg: the text's own % signs would be taken as places.)
    for (const QString& account : {z, QStringLiteral("other")}) {
        const int base = account == z ? 1000 : 2000, shift = account == z ? 0 : 5;
        server.sql(QStringLiteral(
                       "with recursive h(n) as (select 1 union all select n+1 from h where n<60) "
                       "insert into fw_data_xzl_my.baseinfo(id,flag,code,expand10,zjyxq,bm_id,ztname) "
                       "select $B+n, 4, case when n=60 then '' else 'R'||n end, case when n%7=0 then 0 else 1 end, "
                       "case when n%11=0 then '2000-01-01 00:00:00.000' when n%13=0 then null "
                       "else printf('2016-%02d-%02d 00:00:00.000', 1+n%4, 1+n%28) end, n, '$A' from h")
                       .replace(QStringLiteral("$B"), QString::number(base))
                       .replace(QStringLiteral("$A"), account),
                   true);
        server.sql(QStringLiteral(
                       "with recursive h(n) as (select 1 union all select n+1 from h where n<60) "
                       "insert into fw_data_xzl_my.client_into(fw_id,fw_code,zkhname,istrue,ztname) "
                       "select $B+n, 'R'||n, case when n%17=3 then '' else 'T'||(n%9) end, 1, '$A' from h where n%5<>0 "
                       "union all select $B+n, 'R'||n, 'S'||n, 1, '$A' from h where n%8=1 "
                       "union all select $B+n, 'R'||n, 'F'||n, 0, '$A' from h where n%4=0")
                       .replace(QStringLiteral("$B"), QString::number(base))
                       .replace(QStringLiteral("$A"), account),
                   true);
        server.sql(QStringLiteral(
                       "with recursive h(n) as (select 1 union all select n+1 from h where n<60), "
                       "m(k) as (select 0 union all select k+1 from m where k<7) "
                       "insert into fw_data_xzl_my.cb(fw_id,fw_code,lxr,thismonth,zjyxq,isover,istrue,ztname) "
                       "select $B+n, case when (n+k)%19=0 then null when n=60 then '' else 'R'||n end, "
                       "case (n+k)%6 when 0 then 'F'||n when 1 then null when 2 then 'S'||n else 'T'||(n%9) end, "
                       "case when (n*k)%23=5 then null else printf('2016%02d', 1+$S+k%4) end, "
                       "case when (n+k)%10=0 then null else printf('2016-%02d-%02d 00:00:00.000', 1+$S+k%4, 1+(n*k)%28) end, "
                       "case when (n+k)%7=0 then 0 else 1 end, 1, '$A' from h, m")
                       .replace(QStringLiteral("$B"), QString::number(base))
                       .replace(QStringLiteral("$A"), account)
                       .replace(QStringLiteral("$S"), QString::number(shift)),
                   true);
    }
    const QString marks = QStringLiteral("select id,is_sc,convert(char(10),www_date,120) from baseinfo where flag=4 order by id");
    const QString own = ZtName;
    auto back = qScopeGuard([own] { SetAccountName(own); });
    for (const bool headOffice : {false, true}) {
        SCOPED_TRACE(headOffice ? "head office" : "desk");
        SetAccountName(headOffice ? HeadOfficeName : own);
        const QString account = headOffice ? own : QString();
        server.sql(QStringLiteral("update baseinfo set is_sc=0,www_date=null"));
        const int wantMarked = oldMarkPaidUntilMismatches(RowAccountClause(account));
        const auto want = server.rows(marks);
        ASSERT_GT(wantMarked, 15);
        server.sql(QStringLiteral("update baseinfo set is_sc=0,www_date=null"));
        EXPECT_EQ(MarkPaidUntilMismatches(account), wantMarked);
        EXPECT_EQ(server.rows(marks), want);
    }
}

TEST_F(ConsistencyChecks, TheMarksReportProgressOverThePaidBillsThenTheLetHouses)
{
    std::vector<std::pair<int, int>> calls;
    EXPECT_EQ(MarkPaidUntilMismatches(QString(), [&](int done, int total) { calls.emplace_back(done, total); }), 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}}));
}

// The window's bar moves, and the window paints, while each confirmed repair
// is made and once the last paid bills are found: 501's March bill, paid to the 31st, is its last paid one, so 501
// agrees now.
TEST_F(ConsistencyChecks, TheBarMovesWhileTheRepairsAreMadeAndOnceThePaidBillsAreFound)
{
    server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,lxr,thismonth,zjyxq,fwzj,ysje,isover,istrue,bm_id,ztname) values"
                              "(800,501,'A#101','张三','201603','2016-03-31',1000,1000,1,1,1,'%1')")
                   .arg(z));
    TfrmCwfx f;
    QStringList seen;   // the bar's value/maximum as it moves, "?" for each box shown
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &f,
                     [&](int v) { seen << QStringLiteral("%1/%2").arg(v).arg(f.ProgressBar1->maximum()); });
    dialogs.onShow = [&seen](const tv::ui::Message&) { seen << QStringLiteral("?"); };
    auto reset = qScopeGuard([this] { dialogs.onShow = nullptr; });
    dialogs.yes();   // rented flags
    dialogs.yes();   // settlement days
    f.btnScan->click();
    // The 4 houses read (the bar moves every few hundred rows read, and at
    // the last); rented flags asked and 2 rows made; the 3 tenancies read;
    // settlement days asked and 2 rows made; the last paid bills found (over
    // the 3 paid bills); the closing box.
    EXPECT_EQ(seen.join(' '), QStringLiteral("4/4 ? 0/2 2/2 3/3 ? 0/2 2/2 3/3 ?"));
    EXPECT_EQ(ids(f.ADOQuery1), QStringList{"503"});
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where www_date is not null")), QStringLiteral("0"));
}

// A bill is deleted only while it is what the list showed.
TEST_F(ConsistencyChecks, ABillPaidOrAPaidUntilMovedBackMeanwhileIsKept)
{
    const char* meanwhile[] = {"update cb set isover=1 where id=803", "update baseinfo set zjyxq='2015-12-31' where id=502"};
    for (const char* sql : meanwhile) {
        SCOPED_TRACE(sql);
        server.sql(QStringLiteral("update cb set isover=0 where id=803"));
        server.sql(QStringLiteral("update baseinfo set zjyxq='2016-03-10' where id=502"));
        TfrmCwfx f;
        dialogs.no();
        dialogs.no();
        f.btnScan->click();
        ASSERT_EQ(ids(f.ADOQuery4), QStringList{"803"});
        server.sql(QString::fromLatin1(sql));
        dialogs.clear();
        dialogs.yes();
        f.btnDel4->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("该结算信息已经不存在！"));
        EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where id=803")), QStringLiteral("1"));
        EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    }
}

TEST_F(ConsistencyChecks, RefusedRepairsChangeNothingAndEmptyListsSaySo)
{
    TfrmCwfx f;
    f.btnEdit1->click();
    f.btnView->click();
    f.btnEdit2->click();
    f.btnDel4->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"没有数据可以编辑！", "没有数据可以查看！", "没有数据可以编辑！", "没有数据可以删除！"}));
    dialogs.clear();
    dialogs.no();
    dialogs.no();
    f.btnScan->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("扫描完毕！"));
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=502")), QStringLiteral("0"));
    EXPECT_EQ(server.value(QStringLiteral("select jfdate from client_into where id=11")), QStringLiteral("15"));
    CanViewJournal = false;
    dialogs.clear();
    f.btnView->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("你没有查看流水帐权力，不能进行操作！")});
}

// Closing the window during the scan (the window box, the program's end
// request) ends it after the step in hand: a repair confirmed before stays
// made, the one being read is neither asked nor made, and the window goes
// with no box after it.
TEST_F(ConsistencyChecks, ClosingDuringTheScanEndsItAfterTheStepInHand)
{
    auto endRequest = qScopeGuard([] { tv::ui::AppLifecycle::reset(); });
    const struct {
        bool endRequest;
        const char* name;
    } cases[] = {{false, "window box"}, {true, "end request"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.sql(QStringLiteral("update baseinfo set expand10=0 where id=502; update baseinfo set expand10=1 where id=504;"
                                  "update client_into set jfdate=15 where id=11; update client_into set jfdate=5 where id=12;"
                                  "update baseinfo set www_date=null"));
        dialogs.clear();
        dialogs.yes();   // rented flags
        // Armed once the first repair is asked: the close comes while the settlement days are read.
        bool armed = false;
        dialogs.onShow = [&armed](const tv::ui::Message&) { armed = true; };
        TfrmCwfx f;
        QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &f, [&f, &armed, &c] {
            if (!armed)
                return;
            armed = false;
            if (c.endRequest)
                tv::ui::AppLifecycle::requestEnd();
            else
                QCoreApplication::postEvent(f.windowHandle(), new QCloseEvent);
        });
        bool shownAfter = true;
        forms.expect([&shownAfter](QDialog* d) {
            tvtest::child<QPushButton>(d, QStringLiteral("btnScan"))->click();
            shownAfter = d->isVisible();
        });
        EXPECT_EQ(tv::ui::FormRunner::exec(&f), QDialog::Rejected);
        dialogs.onShow = nullptr;

        EXPECT_FALSE(shownAfter);
        const QStringList texts = dialogs.texts();
        EXPECT_EQ(texts.size(), 1) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.value(0).startsWith(QStringLiteral("房屋出租标志："))) << texts.value(0).toStdString();
        EXPECT_EQ(server.rows(QStringLiteral("select id,expand10 from baseinfo where flag=4 order by id")),
                  (QList<QStringList>{{"501", "1"}, {"502", "1"}, {"503", "1"}, {"504", "0"}}));
        EXPECT_EQ(server.rows(QStringLiteral("select id,jfdate from client_into order by id")),
                  (QList<QStringList>{{"11", "15"}, {"12", "5"}, {"13", "20"}}));
        EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where www_date is not null")),
                  QStringLiteral("0"));
        tv::ui::AppLifecycle::reset();
    }
}

// Both pages correct a found row in place: the paid-until date of 501, the
// building of 503 (Q is no building of this account).
struct CorrectionPage {
    const char* name;
    qint64 id;
    ClientDataSet* TfrmCwfx::*list;
    QPushButton* TfrmCwfx::*edit;
    QPushButton* TfrmCwfx::*save;
    QPushButton* TfrmCwfx::*cancel;
    QPushButton* TfrmCwfx::*otherEdit;
    std::function<void(TfrmCwfx&)> type;     // the operator's correction
    std::function<QString(TfrmCwfx&)> held;  // the row's value as the list holds it
    const char* stored;                      // and as the server does
    const char* was;
    const char* typed;
};

const CorrectionPage kPages[] = {
    {"paid-until date", 501, &TfrmCwfx::ADOQuery1, &TfrmCwfx::btnEdit1, &TfrmCwfx::btnSave1, &TfrmCwfx::btnCancel1,
     &TfrmCwfx::btnEdit2, [](TfrmCwfx& f) { f.dtpZjyxq->setDate(QDate(2016, 2, 29)); },
     [](TfrmCwfx& f) { return f.ADOQuery1->FieldByName(QStringLiteral("zjyxq")).AsDateTime().date().toString(Qt::ISODate); },
     "select convert(char(10),zjyxq,120) from baseinfo where id=501", "2016-03-31", "2016-02-29"},
    {"building", 503, &TfrmCwfx::ADOQuery2, &TfrmCwfx::btnEdit2, &TfrmCwfx::btnSave2, &TfrmCwfx::btnCancel2,
     &TfrmCwfx::btnEdit1, [](TfrmCwfx& f) { tvtest::choose(f.cbxBuilding, QStringLiteral("A")); },
     [](TfrmCwfx& f) { return f.ADOQuery2->FieldByName(QStringLiteral("expand7")).AsString().trimmed(); },
     "select expand7 from baseinfo where id=503", "Q", "A"},
};

const QString kDiscard = QStringLiteral("数据已修改，是否放弃修改？");

// A correction the server refuses stays in edit as typed (保存 again is
// refused again, nothing waits posted); 取消 shows the row as the server has
// it; the next save sends the correction.
TEST_F(ConsistencyChecks, ARefusedCorrectionStaysAsTypedUntilSavedOrCancelled)
{
    for (const CorrectionPage& p : kPages) {
        SCOPED_TRACE(p.name);
        TfrmCwfx f;
        dialogs.no();
        dialogs.no();
        f.btnScan->click();
        ClientDataSet* list = f.*p.list;
        ASSERT_TRUE(list->Locate(QStringLiteral("id"), tv::data::Value(p.id)));
        server.sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_fix before update on baseinfo when old.id=%1 "
                                  "begin select raise(abort, '服务器拒绝保存'); end")
                       .arg(p.id),
                   true);
        auto drop = qScopeGuard([this] { server.sql(QStringLiteral("drop trigger if exists fw_data_xzl_my.refuse_fix"), true); });
        (f.*p.edit)->click();
        ASSERT_TRUE(f.Editing());
        p.type(f);
        for (int attempt = 0; attempt < 2; ++attempt) {
            dialogs.clear();
            (f.*p.save)->click();
            EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("服务器拒绝保存"))) << dialogs.texts().join('|').toStdString();
            EXPECT_TRUE(f.Editing());
            EXPECT_TRUE((f.*p.save)->isEnabled());
            EXPECT_EQ(list->State(), tv::data::DataSetState::Edit);
            EXPECT_EQ(list->ChangeCount(), 0);
            EXPECT_EQ(p.held(f), QLatin1String(p.typed));
        }
        (f.*p.cancel)->click();
        EXPECT_FALSE(f.Editing());
        EXPECT_TRUE((f.*p.edit)->isEnabled());
        EXPECT_EQ(list->State(), tv::data::DataSetState::Browse);
        EXPECT_EQ(list->ChangeCount(), 0);
        EXPECT_EQ(p.held(f), QLatin1String(p.was));

        server.sql(QStringLiteral("drop trigger if exists fw_data_xzl_my.refuse_fix"), true);
        dialogs.clear();
        (f.*p.edit)->click();
        p.type(f);
        (f.*p.save)->click();
        EXPECT_FALSE(f.Editing()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(list->ChangeCount(), 0);
        EXPECT_EQ(server.value(QString::fromLatin1(p.stored)), QLatin1String(p.typed));
    }
}

// While a row is corrected the other page's 编辑 is closed; a rescan drops an
// untyped correction and asks before it drops a typed one, as closing does.
TEST_F(ConsistencyChecks, ARescanOrClosingAsksBeforeATypedCorrectionGoes)
{
    for (const CorrectionPage& p : kPages) {
        SCOPED_TRACE(p.name);
        TfrmCwfx f;
        f.show();
        dialogs.no();
        dialogs.no();
        f.btnScan->click();
        ClientDataSet* list = f.*p.list;
        ASSERT_TRUE(list->Locate(QStringLiteral("id"), tv::data::Value(p.id)));
        (f.*p.edit)->click();
        ASSERT_TRUE(f.Editing());
        EXPECT_FALSE((f.*p.otherEdit)->isEnabled());
        dialogs.clear();
        dialogs.no();
        dialogs.no();
        f.btnScan->click();
        EXPECT_FALSE(dialogs.contains(kDiscard));
        EXPECT_TRUE(dialogs.contains(QStringLiteral("扫描完毕！")));
        EXPECT_FALSE(f.Editing());
        EXPECT_TRUE((f.*p.otherEdit)->isEnabled());

        ASSERT_TRUE(list->Locate(QStringLiteral("id"), tv::data::Value(p.id)));
        (f.*p.edit)->click();
        p.type(f);
        dialogs.clear();
        dialogs.no();
        f.btnScan->click();
        EXPECT_EQ(dialogs.texts(), QStringList{kDiscard});   // 否: nothing scanned
        EXPECT_TRUE(f.Editing());
        EXPECT_EQ(p.held(f), QLatin1String(p.typed));

        dialogs.no();
        f.close();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Editing());
        dialogs.yes();
        f.close();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(dialogs.texts(), (QStringList{kDiscard, kDiscard, kDiscard}));
        EXPECT_EQ(list->State(), tv::data::DataSetState::Browse);
        EXPECT_EQ(list->ChangeCount(), 0);
        EXPECT_EQ(p.held(f), QLatin1String(p.was));
        EXPECT_EQ(server.value(QString::fromLatin1(p.stored)), QLatin1String(p.was));
    }
}

} // namespace
