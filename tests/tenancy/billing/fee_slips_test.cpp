// 中途补交费用 against the stand-in: a new slip from the house list, the list
// of slips with its search, corrections, deletion and print (down to the PDF).
#include "tenancy/billing/FeeSlips.h"
#include "tenancy/billing/uBfy.h"
#include "tenancy/billing/uBfy1.h"
#include "tenancy/houses/uFw.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/widgets/GridView.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/QtValues.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;
using tv::widgets::DBEdit;

// Shared fixture: a connected client with a fixed clock, only the fee-slip forms registered, the
// process-wide fee and deposit names set, and one preview form that every print in these tests
// must be shown in.
class FeeSlips : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        // The registry is cleared first so only the fee-slip forms, and whatever a subclass
        // registers, can be opened by name; TearDown clears it again so no later test inherits
        // them.
        tv::core::ClearFormRegistry();
        RegisterFeeSlipForms();
        // These names feed the form's labels and printout: the slip form expects 房屋押金 as its first
        // amount label and the printed slip shows 电视费.
        FeeName0 = QStringLiteral("电视费");
        FeeName01 = QStringLiteral("物业费");
        DepositName1 = QStringLiteral("房屋押金");
        DepositName2 = QStringLiteral("门卡押金");
        ProgramDir = prog.path();
        // Made once per test so expectPrint can check that a print shows this very preview object.
        preview = std::make_unique<TFrmPreView>(nullptr);
    }

    void TearDown() override
    {
        // The preview goes before the connection does; DocLookupMode is process-wide and
        // FeeSlipList turns it on, so it is switched off here for the next test.
        preview.reset();
        tv::core::ClearFormRegistry();
        DocLookupMode = false;
        clock.reset();
        ConnectedClient::TearDown();
    }

    // Enters an amount as the operator does and leaves the edit.
    template <class Form>
    void type(Form& f, DBEdit* e, const QString& value)
    {
        // setText does not emit textEdited, so the signal is raised by hand, then the form's exit
        // handler runs as leaving the edit would; after this the tests see the recomputed total or
        // the input error.
        e->setText(value);
        emit e->textEdited(value);
        f.RzDBEdit1Exit(e);
    }

    // Document numbers (dj_h) of all rows cdsBfy holds, in its order; walking the dataset moves
    // its cursor, so it is only called where the current row no longer matters.
    QStringList slips()
    {
        QStringList r;
        ClientDataSet* c = DM->cdsBfy;
        for (c->First(); !c->Eof(); c->Next())
            r << c->FieldByName(QStringLiteral("dj_h")).AsString();
        return r;
    }
    // First row of the result; QList::value gives an empty list when the query returns no row.
    QStringList row(const QString& sql) { return server.rows(sql).value(0); }

    // The pages the next print shows in the preview.
    void expectPrint(TfrReport* report, QString* text)
    {
        // Scripts the next modal form: it must be the fixture's preview, the report's prepared
        // pages are appended to text (nothing when none are prepared), and rejecting the form lets
        // the print call return.
        forms.expect([this, report, text](QDialog* d) {
            EXPECT_EQ(d, preview.get());
            if (const auto pages = report->preparedPages())
                for (int i = 0; i < pages->count(); ++i)
                    *text += pages->pageText(i);
            d->reject();
        });
    }

    std::unique_ptr<tvtest::FixedClock> clock;
    std::unique_ptr<TFrmPreView> preview;
    QString z;
};

// Adds the house list: building A with let house A#101 (tenant 王五, tenancy paid ahead), vacant
// A#102, and baseinfo row 701 named 工行, the bank the slip form asks for.
class FeeSlipFromHouseList : public FeeSlips {
protected:
    void SetUp() override
    {
        FeeSlips::SetUp();
        if (HasFatalFailure())
            return;
        RegisterHouseListForm();
        auto make = builders();
        make.building({.number = "A"});
        const qint64 h101 = make.house({.code = "A#101", .rent = 1200});
        const qint64 c1 = make.client({.name = "王五"});
        tenancyId = make.tenancy({.houseId = h101, .clientId = c1, .rent = 1200, .paidUntil = "2016-04-10"});
        make.house({.code = "A#102"});   // vacant
        // Builders::text supplies the SQL literal itself, so %1 is not wrapped in quotes here.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行',%1)").arg(tvtest::Builders::text(z)));
        // Lookups are loaded only after the rows above are inserted, so they can see them.
        LoadSessionLookups();
        FunctionCode = 14;
        FunctionTitle = QStringLiteral("房屋信息");
    }
    qint64 tenancyId = 0;
};

TEST_F(FeeSlipFromHouseList, TakesANewSlipForTheLetHouseAndPrintsIt)
{
    TfrmFw fw(nullptr);
    fw.show();
    // A vacant house first: the add-slip action refuses with a message and opens no form.
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#102"))));
    fw.N2->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("A#102房号还没出租，不能补交费用，请核对！")});
    EXPECT_EQ(forms.shown().size(), 0);

    // Closed without saving: nothing stored.
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    // Rejecting the slip form stores nothing, so bfy stays empty.
    forms.expect([](QDialog* d) { d->reject(); });
    fw.N2->trigger();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from bfy")), QStringLiteral("0"));

    QString printed;
    dialogs.clear();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    // The slip form opens filled from the located house and its tenancy, with the first document
    // number, the operator as sfr and the clock's day in expand9.
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmBfy1*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("中途补交费用"));
        ClientDataSet* s = DM->cdsBfy;
        EXPECT_EQ(s->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("A#101"));
        EXPECT_EQ(s->FieldByName(QStringLiteral("khname")).AsString(), QStringLiteral("王五"));
        EXPECT_EQ(s->FieldByName(QStringLiteral("hth")).AsString(), QString::number(tenancyId));
        EXPECT_EQ(s->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Bfd0000001"));
        EXPECT_EQ(s->FieldByName(QStringLiteral("sfr")).AsString(), OperatorCode);
        EXPECT_EQ(s->FieldByName(QStringLiteral("expand9")).AsDateTime().date(), QDate(2016, 3, 20));
        EXPECT_EQ(f->input.amountLabels[0]->text(), QStringLiteral("房屋押金："));
        // A plain sum, not rounded; a late fee is never part of it.
        s->FieldByName(QStringLiteral("znj")).setAsFloat(30);
        // Worked sum: 100.5 in amount 0 plus 0.25 in amount 5 gives hj 100.75, while the znj of 30
        // stays outside it.
        type(*f, f->input.amounts[0], QStringLiteral("100.5"));
        type(*f, f->input.amounts[5], QStringLiteral("0.25"));
        // An emptied amount is shown back as 0.
        type(*f, f->input.amounts[3], QString());
        EXPECT_EQ(f->input.amounts[3]->text(), QStringLiteral("0"));
        EXPECT_EQ(s->FieldByName(QStringLiteral("hj")).AsFloat(), 100.75);
        // The first save is refused until a bank is chosen and the form stays open; the second
        // save also prints, so expectPrint is registered just before it.
        f->btnSave->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
        EXPECT_TRUE(f->isVisible());
        f->input.cbxBank->setCurrentIndex(f->input.cbxBank->findText(QStringLiteral("工行")));
        expectPrint(f->frReport1, &printed);
        f->btnSave->click();
    });
    fw.N2->trigger();
    // Three forms in all: the one rejected above, this scripted slip form, and the print preview.
    EXPECT_EQ(forms.shown().size(), 3);
    // dxze holds the total in capitals, znj is stored although hj leaves it out, and sflx_type
    // takes the chosen bank's id 701.
    EXPECT_EQ(row(QStringLiteral("select dj_h,code,khname,hj,dxze,znj,sflx_type,sfr from bfy")),
              (QStringList{"Bfd0000001", "A#101", "王五", "100.75", "壹佰元柒角伍分", "30", "701", "system"}));
    EXPECT_TRUE(printed.contains(QStringLiteral("Bfd0000001"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("电视费："))) << printed.toStdString();
    // Adding a slip writes no log1 row; deleting one does, as tested below.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
}

// Four stored slips: 31 and 32 early in the month, 33 on the clock's day with js_man 'other', and
// 39 under another account, which no search of this account may list.
class FeeSlipList : public FeeSlips {
protected:
    void SetUp() override
    {
        FeeSlips::SetUp();
        if (HasFatalFailure())
            return;
        // Here z is placed inside quotes by hand, since it is inserted as plain text.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行','%1')").arg(z));
        server.sql(QStringLiteral(
                       "insert into bfy(id,dj_h,fw_id,code,khname,hth,yj,yj1,yj2,yj3,fwzj,lsfy,ydfy,dsf,swf,field1,field2,field3,"
                       "field4,field5,field6,znj,hj,dxze,expand9,sfr,sflx_type,js_man,ztname) values"
                       "(31,'Bfd0000001',501,'A#101','张三','11',500,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,500,'伍佰元整','2016-03-01','system',701,'','%1'),"
                       "(32,'Bfd0000002',502,'B#201','李四','12',0,0,0,0,300,0,0,20,0,0,0,0,0,0,0,0,320,'叁佰贰拾元整','2016-03-10','system',701,'','%1'),"
                       "(33,'Bfd0000003',502,'B#201','李四','12',0,0,0,0,100,0,0,0,0,0,0,0,0,0,0,0,100,'壹佰元整','2016-03-20','system',701,'other','%1'),"
                       "(39,'Bfd0000009',0,'A#101','外人','99',0,0,0,0,100,0,0,0,0,0,0,0,0,0,0,0,100,'','2016-03-10','x',0,'','other')")
                       .arg(z));
        // cdsSflx gets the flag-305 rows of the current account, ZtAndClause adding the account
        // condition, so the form has 工行 to show.
        OpenSql(QStringLiteral("select id,code from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
    }
};

TEST_F(FeeSlipList, SearchesByPeriodRoomAndTenantOrOneDocument)
{
    // The list form must be reachable by name, as RegisterFeeSlipForms registers it.
    ASSERT_TRUE(tv::core::NamedForm(QStringLiteral("TfrmBfy")));
    TfrmBfy f;
    f.show();
    // Column headers are the bare names; only labels end in "：".
    for (int c = 0; c < f.cxGrid->ColumnCount(); ++c)
        EXPECT_FALSE(f.cxGrid->column(c).caption.endsWith(QStringLiteral("："))) << f.cxGrid->column(c).caption.toStdString();
    EXPECT_GE(f.cxGrid->columnByCaption(QStringLiteral("门卡押金")), 0);
    // The start date opens on the clock's day, so only slip 33, of that day, is listed.
    EXPECT_EQ(f.dtStart->date(), QDate(2016, 3, 20));
    EXPECT_EQ(slips(), QStringList{"Bfd0000003"});
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.BitBtn22->click();
    EXPECT_EQ(slips(), (QStringList{"Bfd0000001", "Bfd0000002", "Bfd0000003"}));   // both days included
    // Room prefix B# and tenant 李, with the end moved back a day, leave only slip 32: slip 31 is
    // A#101 and slip 33 falls after the end.
    f.edtCheck->setText(QStringLiteral("B#"));
    f.Edit1->setText(QStringLiteral("李"));
    f.dtEnd->setDate(QDate(2016, 3, 19));
    f.BitBtn22->click();
    EXPECT_EQ(slips(), QStringList{"Bfd0000002"});
    // A quote, a lone wildcard and an injection attempt typed as the tenant match nothing, so the
    // text reaches the query as a plain value, not as SQL or a LIKE pattern; a bare % would
    // otherwise match 李四.
    for (const char* typed : {"%' or 1=1 --", "%", "'"}) {
        f.Edit1->setText(QString::fromUtf8(typed));
        f.BitBtn22->click();
        EXPECT_EQ(slips(), QStringList()) << typed;
    }
    // None of those searches raised a message.
    EXPECT_EQ(dialogs.count(), 0);
    f.dtStart->setDate(QDate(2016, 3, 20));
    f.BitBtn22->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("开始日期不能大于结束日期")});
    // With nothing listed, edit and delete each warn, while print stays silent.
    f.btnEdit->click();
    f.btnDel->click();
    f.BitBtn1->click();   // nothing to print: nothing happens
    EXPECT_EQ(dialogs.texts(), (QStringList{"开始日期不能大于结束日期", "没有可编辑的数据!", "没有可删除的数据!"}));

    // The journal's document, whatever the dates; another account's is not found.
    DocLookupMode = true;
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.edt_dh->setText(QStringLiteral("Bfd0000001"));
    f.BitBtn22->click();
    EXPECT_EQ(slips(), QStringList{"Bfd0000001"});
    // Bfd0000009 has ztname 'other', so the account condition still applies in this mode.
    f.edt_dh->setText(QStringLiteral("Bfd0000009"));
    f.BitBtn22->click();
    EXPECT_EQ(slips(), QStringList());
}

TEST_F(FeeSlipList, CorrectingASlipKeepsItsTotalAndCapitalsInStep)
{
    TfrmBfy f;
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.show();
    // Slip 32: rent (fwzj) 300 plus dsf 20, total 320.
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(32))));
    f.btnEdit->click();
    // While editing, only the amount box is enabled; the grid and the search group are disabled.
    ASSERT_TRUE(f.Editing());
    EXPECT_TRUE(f.input.box->isEnabled());
    EXPECT_FALSE(f.cxGrid->isEnabled());
    EXPECT_FALSE(f.GroupBox1->isEnabled());
    type(f, f.input.amounts[2], QStringLiteral("350"));   // rent 300 -> 350, TV fee 20
    // 350 plus the 20 makes 370, and the capitals follow the new total.
    EXPECT_EQ(DM->cdsBfy->FieldByName(QStringLiteral("hj")).AsFloat(), 370);
    EXPECT_EQ(DM->cdsBfy->FieldByName(QStringLiteral("dxze")).AsString(), QStringLiteral("叁佰柒拾元整"));
    // A non-number is refused with a message; the edit is then set back to 0 by text only, and the
    // save goes through with no further message.
    type(f, f.input.amounts[1], QStringLiteral("x"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    f.input.amounts[1]->setText(QStringLiteral("0"));
    dialogs.clear();
    // Saving ends editing, writes fwzj, hj and dxze to the server and reruns the search, which
    // still lists all three of this account's slips.
    f.btnSave->click();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(f.Editing());
    EXPECT_EQ(row(QStringLiteral("select fwzj,hj,dxze from bfy where id=32")), (QStringList{"350", "370", "叁佰柒拾元整"}));
    EXPECT_EQ(slips().size(), 3);   // searched again

    // 取消 puts the row back.
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(31))));
    f.btnEdit->click();
    // Typing into amount 0 changes hj; after 取消 it reads slip 31's 500 again.
    type(f, f.input.amounts[0], QStringLiteral("1"));
    f.btnCancel->click();
    EXPECT_FALSE(f.Editing());
    EXPECT_EQ(DM->cdsBfy->FieldByName(QStringLiteral("hj")).AsFloat(), 500);

    // Audited by another operator: neither corrected nor deleted.
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(33))));
    dialogs.clear();
    // Slip 33 has js_man 'other': both buttons show the same refusal and editing never starts.
    f.btnEdit->click();
    f.btnDel->click();
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("该数据已经审核，你没有权力操作数据!")));
    EXPECT_FALSE(f.Editing());
}

TEST_F(FeeSlipList, ASlipTakesOnlyAHouseActuallyPicked)
{
    TfrmBfy f;
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.show();
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(32))));
    f.btnEdit->click();
    ClientDataSet* s = DM->cdsBfy;
    // A pick cancelled: what an earlier pick left behind is not taken.
    PickedHouseId = QStringLiteral("777");
    PickedCode = QStringLiteral("Z#9");
    forms.expect([](QDialog* d) { d->reject(); });
    f.input.SpeedButton4->click();
    EXPECT_EQ(s->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("B#201"));
    // An accepted pick sets fw_id, code and glc from PickedHouseId, PickedCode and PickedInfo.
    forms.expect([](QDialog* d) {
        PickedHouseId = QStringLiteral("501");
        PickedCode = QStringLiteral("A#101");
        PickedInfo = QStringLiteral("A");
        d->accept();
    });
    f.input.SpeedButton4->click();
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(s->FieldByName(QStringLiteral("fw_id")).AsString(), QStringLiteral("501"));
    EXPECT_EQ(s->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("A#101"));
    EXPECT_EQ(s->FieldByName(QStringLiteral("glc")).AsString(), QStringLiteral("A"));
    // Cancelling the edit reverts the picked house as well.
    f.btnCancel->click();
    EXPECT_EQ(s->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("B#201"));
}

TEST_F(FeeSlipList, DeletingASlipLeavesItsLogRow)
{
    // The log row records this title as its gn.
    FunctionTitle = QStringLiteral("中途补交费用");
    TfrmBfy f;
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.show();
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(31))));
    // Answering No keeps the row and Yes deletes it; the question is asked each time.
    dialogs.no();
    f.btnDel->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from bfy where id=31")), QStringLiteral("1"));
    dialogs.yes();
    f.btnDel->click();
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("是否要删除该信息？")));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from bfy where id=31")), QStringLiteral("0"));
    // Deletion logs the function title, the action, the house code and the tenant name, and the
    // search reruns, leaving two slips.
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname from log1")),
              (QList<QStringList>{{"中途补交费用", "删除", "A#101", "张三"}}));
    EXPECT_EQ(slips().size(), 2);
}

TEST_F(FeeSlipList, PrintsTheSlipDownToThePdf)
{
    TfrmBfy f;
    f.dtStart->setDate(QDate(2016, 3, 1));
    f.show();
    ASSERT_TRUE(DM->cdsBfy->Locate(QStringLiteral("id"), tv::data::Value(qint64(32))));
    QString shown;
    expectPrint(f.frReport1, &shown);
    f.BitBtn1->click();
    ASSERT_EQ(forms.shown().size(), 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("叁佰贰拾元整"))) << shown.toStdString();

    tvtest::TempDir dir;
    const QString pdf = dir.path() + QStringLiteral("/bfy.pdf");
    // The report prepared for the preview is exported; pdftotext reads it back, and the test is
    // skipped when that tool cannot run or fails.
    ASSERT_TRUE(f.frReport1->ExportToPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is not available";
    // All whitespace is removed, so text the layout splits or spaces out still matches.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char* expected : {"Bfd0000002", "B#201", "李四", "叁佰贰拾元整", "电视费：", "物业费："})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
}

} // namespace
