// 每月抄表 and 批量抄表 driven through their named controls against the stand-in.
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/uOperation.h"
#include "tenancy/readings/uOperation2.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/uSel_fw.h"

#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/excel/Xlsx.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fixture for the two reading forms. Every test starts from the same two rooms, each with a tenant
// and a contract, and from a fixed clock, so the default months and period strings such as 202405
// are predictable.
class MeterForms : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // Seeding stops if the base connection failed, since every insert below would fail as
        // well.
        if (HasFatalFailure())
            return;
        // Pins the current time to 12 May 2024. This is why the forms default to year 2024 and
        // month 5, and why saved bills carry thismonth 202405.
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 12), QTime(10, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        // Later tests check that FunctionCode returns to this value after the batch form closes.
        FunctionCode = 27;
        FunctionTitle = QStringLiteral("每月抄表");
        // The session's phone number in single quotes, pasted into each insert as the ztname
        // literal so every seeded row belongs to this account.
        const QString acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
        // Ids are derived per room: room rows keep 601 or 602, tenant rows use id+1000 and
        // contract rows id+2000. For example, contract 2602 links room 602 to tenant 1602.
        for (int id : {601, 602}) {
            // Room row whose code becomes B#601 or B#602 in building B, with bm_id equal to its
            // own id.
            server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,dxze,ztname,expand10,myzj,bl2,bl3,z2,z3,zjyxq,"
                                      "bm_id) values(%1,4,'B#%1','B','B','N%1',%2,1,1000,1,1,2,1,'2024-05-20',%1)")
                           .arg(id)
                           .arg(acct));
            server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(%1,2,'%1','租户%2',%3)")
                           .arg(id + 1000)
                           .arg(id)
                           .arg(acct));
            // Contract whose ls 100 and df 1000 are what the form later shows as the previous
            // readings, e.g. edtUpls reads 100 for B#602.
            server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,ls,df,startdate,enddate,"
                                      "istrue,ztname) values(%1,%2,'B#%2',%3,'租户%2','月交租',20,100,1000,'2024-01-20','2026-01-19',"
                                      "1,%4)")
                           .arg(id + 2000)
                           .arg(id)
                           .arg(id + 1000)
                           .arg(acct));
        }
        // A single area row for building B, which the building label click later filters on.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(700,16,'B区','B',%1)").arg(acct));
    }
    // Registered forms and the fixed clock are cleared before the base closes the connection, so
    // neither leaks into the next test.
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }
    // Selects everything first so the typed text replaces the field content instead of being
    // appended. keyClicks sends real key events, so the form's change handlers run.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

// Covers one bill from new entry through saving, duplicate refusal, search, building filter and
// lock check, to deletion.
TEST_F(MeterForms, EnteringAReadingRoomByRoom)
{
    TfrmOperation f;
    f.show();
    EXPECT_EQ(f.lblLs->text(), QStringLiteral("水费现刻度："));
    EXPECT_EQ(f.cxGridDBTableView1->columnCaption(4), QStringLiteral("水费现刻度"));
    // Before 新增 is pressed, the input box and the save button are disabled.
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    EXPECT_FALSE(f.BitBtn5->isEnabled());

    f.BitBtn4->click(); // 新增抄表
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    EXPECT_TRUE(f.BitBtn5->isEnabled());
    EXPECT_FALSE(f.BitBtn4->isEnabled());
    EXPECT_TRUE(f.BitBtn1->isEnabled()); // Tag 112: never switched

    // Queues a handler for the next modal dialog. It selects B#602 in the room picker and
    // confirms, acting as the user.
    forms.expect([](QDialog* d) {
        auto* p = static_cast<TfrmSel_fw*>(d);
        ASSERT_TRUE(p->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("B#602"))));
        p->btnSelectClick();
    });
    f.SpeedButton5->click(); // 选
    // Picking the room fills its code, the year and month from the fixed clock, and the previous
    // water reading from the contract's ls.
    EXPECT_EQ(f.lblFwCode->text(), QStringLiteral("B#602"));
    EXPECT_EQ(f.RzSpinEdit1->value(), 2024);
    EXPECT_EQ(f.RzSpinEdit2->value(), 5);
    EXPECT_EQ(f.edtUpls->text(), QStringLiteral("100"));

    type(f.edtLs, QStringLiteral("110"));
    type(f.edtDf, QStringLiteral("1100"));
    f.BitBtn5->click(); // 保存
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    EXPECT_TRUE(f.BitBtn4->isEnabled());
    // With previous readings 100 and 1000 and new readings 110 and 1100, the stored May total is
    // expected to be 1120.
    EXPECT_EQ(server.value(QStringLiteral("select zj from cb where fw_code='B#602' and thismonth='202405'")), QStringLiteral("1120"));
    EXPECT_EQ(DM->cdsCb->RecordCount(), 1);
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("fw_code")).AsString(), QStringLiteral("B#602"));
    // The grid footer counts the listed bills, one after the first save.
    EXPECT_EQ(f.cxGridDBTableView1->footerText(0), QStringLiteral("记录数：1"));

    // A second reading of the month is refused and stays in the box.
    f.BitBtn4->click();
    forms.expect([](QDialog* d) {
        auto* p = static_cast<TfrmSel_fw*>(d);
        ASSERT_TRUE(p->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("B#602"))));
        p->btnSelectClick();
    });
    f.SpeedButton5->click();
    f.BitBtn5->click();
    // The second save for the same room and month is refused, and the input box stays open for
    // correction.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！"));
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    f.BitBtn14->click(); // 取消
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    // After the refusal and the cancel, still only the first bill exists.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("1"));

    // Searching with a quote finds nothing and breaks nothing; the building label lists the bill.
    type(f.Edit1, QStringLiteral("x' or '1'='1"));
    // If the quoted text were spliced into the query as SQL, the or-clause would match every bill
    // and the count would be 1 instead of 0.
    f.BitBtn2->click();
    EXPECT_EQ(DM->cdsCb->RecordCount(), 0);
    // Clicking building B lists that building's bills again, so the one May bill returns despite
    // the failed search.
    f.Panel_ld->click(QStringLiteral("B"));
    EXPECT_EQ(DM->cdsCb->RecordCount(), 1);

    // A bill locked by another operator is neither edited nor deleted; an open one is deleted after yes.
    server.sql(QStringLiteral("update cb set cb_jsr='other'"));
    // A refresh is needed so the client dataset sees the changed cb_jsr before the edit is tried.
    f.btnRefresh->click();
    f.BitBtn17->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    server.sql(QStringLiteral("update cb set cb_jsr=''"));
    f.btnRefresh->click();
    // Answers yes in advance to the confirmation that delete asks for.
    dialogs.yes();
    f.BitBtn22->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("0"));
    // Deletion writes exactly one log1 row with action 删除 for the room.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where dz='删除' and fw_code='B#602'")), QStringLiteral("1"));
}

// After a refused save a changed month prepares its period again (the
// previous readings are the new month's), and the saved bill is never put
// back into edit by the 换表 boxes.
TEST_F(MeterForms, AMonthChangedAfterARefusedSavePreparesItsPeriodAgain)
{
    TfrmOperation f;
    f.show();
    // Queues one picker handler. It is called again before each SpeedButton5 click, because each
    // click opens a new picker.
    auto pick = [this] {
        forms.expect([](QDialog* d) {
            auto* p = static_cast<TfrmSel_fw*>(d);
            ASSERT_TRUE(p->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("B#602"))));
            p->btnSelectClick();
        });
    };
    f.BitBtn4->click();
    pick();
    f.SpeedButton5->click();
    type(f.edtLs, QStringLiteral("110"));
    type(f.edtDf, QStringLiteral("1100"));
    // With 换表 checked on the power meter, the saved row is expected to carry isdb 1.
    f.RzDBCheckBox18->click(); // 换表 on the power meter
    type(f.edtYdl, QStringLiteral("100"));
    f.BitBtn5->click();
    // Prints the last message on failure, so a refused save shows its reason.
    ASSERT_FALSE(f.GroupBox2->isEnabled()) << dialogs.last().text.toStdString();
    EXPECT_EQ(server.value(QStringLiteral("select isdb from cb where thismonth='202405'")), QStringLiteral("1"));
    // After the save the dataset must be in browse state with no pending changes. This is what
    // keeps the 换表 boxes from putting the saved bill back into edit.
    EXPECT_EQ(DM->cdsCb->State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(DM->cdsCb->ChangeCount(), 0);

    // May is paid; May again is refused; the month changed to June then reads
    // June's period, whose previous readings are May's.
    server.sql(QStringLiteral("update cb set isover=1"));
    f.BitBtn4->click();
    pick();
    f.SpeedButton5->click();
    f.BitBtn5->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！"));
    ASSERT_TRUE(f.GroupBox2->isEnabled());
    // The refusal must leave the form out of its saving state before the month is changed.
    EXPECT_FALSE(f.Saving());
    // Moving to month 6 prepares June's period again. The previous readings become May's saved 110
    // and 1100, not the contract's 100 and 1000.
    f.RzSpinEdit2->setValue(6);
    EXPECT_EQ(f.edtUpls->text(), QStringLiteral("110"));
    EXPECT_EQ(f.edtUpydl->text(), QStringLiteral("1100"));
    type(f.edtLs, QStringLiteral("120"));
    type(f.edtDf, QStringLiteral("1150"));
    f.BitBtn5->click();
    EXPECT_FALSE(f.GroupBox2->isEnabled()) << dialogs.last().text.toStdString();
    // Worked numbers: lsyl is 120−110=10, ydl is 1150−1100=50, and upthismonth points back to
    // 202405.
    const auto june = server.rows(QStringLiteral("select upls,upydl,lsyl,ydl,upthismonth from cb where thismonth='202406'"));
    ASSERT_EQ(june.size(), 1);
    EXPECT_EQ(june[0][0].toDouble(), 110);
    EXPECT_EQ(june[0][1].toDouble(), 1100);
    EXPECT_EQ(june[0][2].toDouble(), 10);
    EXPECT_EQ(june[0][3].toDouble(), 50);
    EXPECT_EQ(june[0][4], QStringLiteral("202405"));
    // Two 新增 log rows exist, one for May and one for June; the refused attempt adds none.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where dz='新增'")), QStringLiteral("2"));
}

TEST_F(MeterForms, BatchButtonOpensTheBatchFormAndComesBack)
{
    // Registers the batch form so that BitBtn7 can open it through the form registry.
    RegisterBatchSettlementForm();
    TfrmOperation f;
    f.show();
    forms.expect([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("批量抄表"));
        // While the batch form is open, the function code is 21. After it is rejected, the 27 from
        // SetUp is expected back.
        EXPECT_EQ(FunctionCode, 21);
        d->reject();
    });
    f.BitBtn7->click();
    // Exactly one dialog was shown for the button click.
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(FunctionCode, 27);
}

TEST_F(MeterForms, BatchFormRebuildsRunsAndKeepsItsMessages)
{
    // Preloads the batch message file in the program directory, which the form shows in Memo1 when
    // it opens.
    prog.write(QStringLiteral("cb_error.txt"), QStringLiteral("第1条数据：没房号，处理失败\n").toUtf8());
    TfrmOperation2 f;
    f.show();
    EXPECT_EQ(f.RzSpinEdit1->value(), 2024);
    EXPECT_EQ(f.RzSpinEdit2->value(), 5);
    EXPECT_TRUE(f.btndb->isVisible());
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("第1条数据：没房号，处理失败"));
    EXPECT_EQ(f.cxGridDBTableView1->columnCaption(4), QStringLiteral("水费现刻度"));

    f.btndb->click(); // before any list
    // Running before any query is refused with a prompt to query first.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有要处理的数据，请先点[查询抄表数据]按钮！"));

    f.btnRefresh->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("查询完毕！"));
    // The query lists both seeded rooms, and the status panel reports the same count.
    EXPECT_EQ(f.cdsStat->RecordCount(), 2);
    EXPECT_EQ(f.Panels[0]->text(), QStringLiteral("房间总数：2"));
    // A successful query clears the old messages from the memo.
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());

    // A cancelled import keeps the list.
    f.chooseSheetFile = [] { return QString(); };
    f.btndc->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请选择EXCEL数据表格！"));
    EXPECT_EQ(f.cdsStat->RecordCount(), 2);

    // So does a sheet whose columns cannot be placed: the box names the column.
    struct HandMade : tv::excel::TableView {
        int columnCount() const override { return 6; }
        QString columnCaption(int c) const override
        {
            static const char* const t[] = {"抄表月份", "房号", "客户名称", "上月水表", "本月水表", "本月电表"};
            return QString::fromUtf8(t[c]);
        }
        int rowCount() const override { return 1; }
        QString cellText(int, int c) const override
        {
            static const char* const v[] = {"202405", "B#601", "租户601", "100", "105", "1020"};
            return QString::fromUtf8(v[c]);
        }
    };
    const QString sheet = prog.path() + QStringLiteral("/handmade.xlsx");
    ASSERT_TRUE(tv::excel::writeXlsx(HandMade(), sheet));
    // Replaces the file chooser so the import reads the handmade sheet without a file dialog.
    f.chooseSheetFile = [sheet] { return sheet; };
    f.btndc->click();
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("抄表单中找不到“电费现刻度”一列：第1行没有这个标题，按导出的抄表单的列顺序也对不上，数据没有导入！"));
    EXPECT_EQ(f.cdsStat->RecordCount(), 2);

    // One row goes; the other gets its bill.
    ASSERT_TRUE(f.cdsStat->Locate(QStringLiteral("fw_code"), tv::data::Value(QStringLiteral("B#601"))));
    dialogs.yes();
    f.btnDel->click();
    EXPECT_EQ(f.cdsStat->RecordCount(), 1);
    // Generates bills for the remaining list, which now holds only B#602.
    f.BitBtn2->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("处理完毕！"));
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(server.value(QStringLiteral("select fw_code from cb")), QStringLiteral("B#602"));
    // The progress bar ends at the number of rows processed, here 1.
    EXPECT_EQ(f.ProgressBar1->value(), 1);
    // The run replaces the preloaded message with one summary line, written both to the file and
    // to the memo.
    EXPECT_EQ(LoadBatchMessages(ProgramDir + QStringLiteral("cb_error.txt")),
              QStringList{QStringLiteral("共1条数据：生成1户，失败0户，未处理0户")});
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("共1条数据：生成1户，失败0户，未处理0户"));
}

} // namespace
