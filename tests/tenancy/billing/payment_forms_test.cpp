// The settlement and payment forms on the stand-in, driven through their
// named controls: the house list's 结算租金及水电 with typed readings, the
// payment form and its dialog with the receipt, corrections of an unpaid
// bill, and the batch prints.
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/uPl_dysfd.h"
#include "tenancy/billing/uPl_dytzd.h"
#include "tenancy/billing/uSf.h"
#include "tenancy/billing/uSf_sub.h"
#include "tenancy/billing/u_kd.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/BuildingLabels.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/OperatorInput.h"
#include "tests/support/QtValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

using tvtest::child;

namespace {

// Runs pdftotext with UTF-8 output sent to stdout ("-") and returns the text. If the tool cannot
// start or takes more than 20 seconds, it returns an empty string, which then fails the caller's
// contains checks.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the class name from Qt's meta-object, to tell which form was shown without a cast.
QString className(QDialog* d) { return QString::fromLatin1(d->metaObject()->className()); }

// Types into a bound edit as the operator does (the old text replaced).
void type(QLineEdit* e, const QString& text)
{
    // Focus and selection come first, so keyClicks replaces the old text and the edit's own key
    // and change handling runs as it does for an operator.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Fixture for the payment forms. SetUp fixes the clock at 2024-05-20 10:00, sets the item names
// used in the readings dialog and the prints, and writes one bank (9001) and one building (9002)
// under the account. rentedHouse and bill add houses and unpaid bills, and one preview instance is
// shared by every form a test shows.
class PaymentForms : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        // TfrmSf_sub shows this fixed date as its default payment date.
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FeeName0 = QStringLiteral("电视费");
        FeeName01 = QStringLiteral("物业费");
        // The six other fee names all get the same text; the prints only check the label of
        // FeeName0.
        for (QString* n : {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6})
            *n = QStringLiteral("其他");
        FunctionTitle = QStringLiteral("房屋信息");
        ProgramDir = prog.path();
        // The account name, already quoted for SQL. Rows written under "other" stand for another
        // account, which lists and batch marks must leave alone.
        acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(9001,305,'工行',%1)").arg(acct));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(9002,16,'A栋','A',%1)").arg(acct));
        // Loaded after the bank and building rows exist, so the session's lookups include 工行 and
        // A栋.
        LoadSessionLookups();
        RegisterPaymentForms();
        // Created here and deleted in TearDown. Tests compare the shown preview dialog against
        // this pointer.
        preview = new TFrmPreView(nullptr);
    }
    void TearDown() override
    {
        delete preview;
        tv::core::ClearFormRegistry();
        // The house settlement and the fixed clock are reset to empty, so a test cannot leave them
        // set for the next one.
        SetHouseSettlement({});
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // A rented house with its client and current tenancy (monthly, day 15):
    // water tiers 10/20/30 at 1/2/3/4, power 2 with a minimum of 100 at x1.5.
    void rentedHouse(int id, const QString& code, const char* paidUntil, int settleDay = 15, const char* account = nullptr)
    {
        // A given account is quoted here; without one, the fixture's own account is used.
        const QString a = account ? QStringLiteral("'%1'").arg(QLatin1String(account)) : acct;
        // expand10 1 makes the house let, as the not-let test shows by setting it to 0. bm_id 1000
        // - id makes higher ids list first: 503 gets 497 and comes before 502 (498) and 501 (499).
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand30,dxze,ztname,expand10,myzj,expand13,expand14,"
                                  "field1,bl2,bl3,z2,z3,zd2,zd3,lsjt,lsxydy1,lsxydy2,lsxydy3,lsdj1,lsdj2,lsdj3,lsdj4,"
                                  "dbjt,zjyxq,zjyxq_sd,bm_id,mj,expand1,expand20) values(%1,4,%2,'A','N%1',%3,1,1000,50,0,20,1,2,0,"
                                  "1.5,0,100,1,10,20,30,1,2,3,4,0,'%4','%4',%5,88.5,'东向','南北通透')")
                       .arg(id)
                       .arg(sqlText(code), a, QLatin1String(paidUntil))
                       .arg(1000 - id));   // display order against the ids
        // The client row (flag 2) gets id+1000, and the tenancy gets id+2000 with hth equal to it.
        // The tenancy's ls 100 and df 1000 are the previous readings that the readings dialog
        // shows, and jfdate is the settle day.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,ztname) values(%1,2,'%1','张三','13900000001',%2)")
                       .arg(id + 1000)
                       .arg(a));
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,"
                                  "enddate,hth,startdate,istrue,ztname) values(%1,%2,%3,%4,'张三','月交租',%5,1,100,1000,"
                                  "'2024-01-15','2025-01-14',%1,'2024-01-15',1,%6)")
                       .arg(id + 2000)
                       .arg(id)
                       .arg(sqlText(code))
                       .arg(id + 1000)
                       .arg(settleDay)
                       .arg(a));
    }
    // Writes an unpaid (isover 0), settled (iscb 1) bill with the period starting 2024-04-16 and
    // both zjyxq and zjyxq_sd at until. zj, ysje and ssje all get total, fwzj is 1000, fwzj_new is
    // newRent, and dj_h is the given number, empty by default.
    void bill(int id, int house, const QString& code, const char* month, const char* until, double total,
              const char* number = "", double newRent = 0, int settleDay = 15, const char* account = nullptr)
    {
        const QString a = account ? QStringLiteral("'%1'").arg(QLatin1String(account)) : acct;
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,lxr,cb_update,zjyxq,zjyxq_sd,up_cbdatetime,cbdatetime,"
                                  "fwzj,fwzj_new,zj,ysje,ssje,isover,istrue,iscb,dj_h,jfdate,bm_id,glc,ztname) values(%1,%2,%3,'%4',"
                                  "'张三','2024-04-16','%5','%5','2024-04-16','2024-05-15',1000,%6,%7,%7,%7,0,1,1,'%8',%9,%10,'A',%11)")
                       .arg(id)
                       .arg(house)
                       .arg(sqlText(code), QLatin1String(month), QLatin1String(until))
                       .arg(newRent)
                       .arg(total)
                       .arg(QLatin1String(number))
                       .arg(settleDay)
                       .arg(1000 - house)
                       .arg(a));
    }
    // 租户交钱 on the one unpaid bill 801 of A#101 (1000), shown and current.
    std::unique_ptr<TfrmSf> openOneBill()
    {
        // Returns nullptr when bill 801 cannot be located, so the caller stops at ASSERT_TRUE. The
        // form is made the active window so that key clicks and focus changes reach it.
        rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
        bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 1000);
        FunctionCode = 28;
        auto sf = std::make_unique<TfrmSf>();
        sf->show();
        QApplication::setActiveWindow(sf.get());
        if (!DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(801))))
            return nullptr;
        return sf;
    }
    // Doubles each quote and wraps the text in quotes, so A'1 becomes 'A''1'. v is taken by value,
    // so the caller's string is untouched.
    static QString sqlText(QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    QString value(const QString& sql) { return server.value(sql); }

    // Reads the displayed fw_code of each row in grid order. The row count comes from cdsCb, so
    // the grid must be showing cdsCb.
    QStringList listedRooms(tv::widgets::GridView* g)
    {
        QStringList out;
        const int c = g->columnByField(QStringLiteral("fw_code"));
        for (int r = 0; r < DM->cdsCb->RecordCount(); ++r)
            out << g->displayText(r, c);
        return out;
    }

    // The pages the preview was handed, as text.
    static QString pagesText(TfrReport* r)
    {
        // Concatenates the text of every prepared page. The result is empty when the report
        // prepared none.
        QString text;
        if (const auto pages = r->preparedPages())
            for (int i = 0; i < pages->count(); ++i)
                text += pages->pageText(i);
        return text;
    }

    QString acct;
    TFrmPreView* preview = nullptr;
};

TEST_F(PaymentForms, SettlementFromTheHouseListWithTypedReadings)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 999);   // unpaid, same month: replaced
    FunctionCode = 14;
    auto fw = std::make_unique<TfrmFw>();
    fw->show();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));

    // Closed without 确定: nothing saved, no payment form, the panel gone.
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(className(d), QStringLiteral("Tfrm_kd"));
        EXPECT_TRUE(fw->Panel_wait->isVisible());
        d->reject();
    });
    fw->N_sf->trigger();
    EXPECT_FALSE(ReadingsConfirmed);
    EXPECT_FALSE(fw->Panel_wait->isVisible());
    EXPECT_EQ(forms.shown().size(), 1);
    // Bill 801 survives the cancelled settlement.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("1"));

    // Water 100 -> 125 and power 1000 -> 1030 typed: the bill of May, then the payment form for the room.
    forms.expect([&](QDialog* d) {
        auto* kd = qobject_cast<Tfrm_kd*>(d);
        ASSERT_TRUE(kd);
        // The reading labels are built from the WaterItemName and PowerItemName set in SetUp.
        EXPECT_EQ(kd->Label18->text(), QStringLiteral("水费现刻度："));
        EXPECT_EQ(kd->Label21->text(), QStringLiteral("电费现刻度："));
        EXPECT_EQ(kd->RzDBEdit2->text(), QStringLiteral("100"));   // previous readings
        EXPECT_EQ(kd->RzDBEdit4->text(), QStringLiteral("1000"));
        // The usage edits show only while 换表 is ticked.
        EXPECT_TRUE(kd->RzDBEdit15->isHidden());
        EXPECT_TRUE(kd->Label1->isHidden());
        // Ticking the checkbox shows the usage edit and its label; ticking it again hides them.
        kd->RzDBCheckBox16->click();
        EXPECT_FALSE(kd->RzDBEdit15->isHidden());
        EXPECT_EQ(kd->Label8->text(), QStringLiteral("水费用量："));
        kd->RzDBCheckBox16->click();
        EXPECT_TRUE(kd->RzDBEdit15->isHidden());
        // Water from 100 to 125 is 25 units, which the tiers price as 10×1 + 10×2 + 5×3 = 45.
        // Power from 1000 to 1030 comes to 150, as the saved ydfy shows.
        type(child<tv::widgets::DBEdit>(d, "RzDBEdit5"), QStringLiteral("125"));
        type(child<tv::widgets::DBEdit>(d, "RzDBEdit13"), QStringLiteral("1030"));
        child<QPushButton>(d, "btnOk")->click();
    });
    forms.expect([&](QDialog* d) {
        auto* sf = qobject_cast<TfrmSf*>(d);
        ASSERT_TRUE(sf);
        // The function code is 28 while the payment form is open and back to 14 once it closes.
        EXPECT_EQ(FunctionCode, 28);
        EXPECT_FALSE(fw->Panel_wait->isVisible());
        EXPECT_EQ(sf->Edit1->text(), QStringLiteral("A#101"));
        EXPECT_EQ(listedRooms(sf->cxGridDBTableView3), QStringList{QStringLiteral("A#101")});
        // 1265 is 1000 + 45 + 150 + 70, where rentedHouse's expand13 of 50 and field1 of 20 make
        // up the 70.
        EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("ysje")).AsFloat(), 1265);
        d->reject();
    });
    fw->N_sf->trigger();
    EXPECT_TRUE(ReadingsConfirmed);
    // Three forms in all: the rejected readings dialog, then the readings dialog and the payment
    // form of the second settlement.
    EXPECT_EQ(forms.shown().size(), 3);
    EXPECT_EQ(fw->SettleRoomCode, QStringLiteral("A#101"));
    EXPECT_EQ(FunctionCode, 14);   // the list reloaded and back on the house
    EXPECT_EQ(DM->cdsFw->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("A#101"));

    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("0"));
    const QList<QStringList> rows = server.rows(QStringLiteral(
        "select ls,df,lsfy,ydfy,ysje,dxze,thismonth,convert(char(10),cb_update,120),convert(char(10),zjyxq,120) from cb"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("125"), QStringLiteral("1030"), QStringLiteral("45"), QStringLiteral("150"),
                                    QStringLiteral("1265"), QStringLiteral("壹仟贰佰陆拾伍元整"), QStringLiteral("202405"),
                                    QStringLiteral("2024-05-16"), QStringLiteral("2024-06-15")}));
}

// Settling a house again replaces its unpaid bill of the month without a
// question only when this list window made it: a bill under the operator's
// own code made at another desk (or window) is another desk's, asked about
// first; the question stands alone, the waiting panel down.
TEST_F(PaymentForms, ReSettlingAsksUnlessThisWindowMadeTheBill)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 999);
    // Setting oprman_cb to this operator's code makes 801 look settled by this operator, but not
    // by this window.
    server.sql(QStringLiteral("update cb set oprman_cb='%1' where id=801").arg(OperatorCode));
    FunctionCode = 14;
    auto fw = std::make_unique<TfrmFw>();
    fw->show();
    const auto onHouse = [] {
        ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    };
    onHouse();
    QList<bool> waitShownWhenAsked;
    // Records, at each message, whether the waiting panel was showing. This proves the question is
    // asked with the panel down.
    dialogs.onShow = [&](const tv::ui::Message&) { waitShownWhenAsked << fw->Panel_wait->isVisible(); };
    // Builds the expected question with the due amount at two decimals, so 999 becomes "999.00".
    const auto question = [](double due) {
        return QStringLiteral("该房屋本月已由操作员%1结算，应收金额%2元，尚未收费。重新结算将替换该结算，是否继续？")
            .arg(OperatorCode)
            .arg(due, 0, 'f', 2);
    };
    // Queues the two dialogs a settlement shows: the readings dialog, filled with the given water
    // reading and power 1030, then the payment form, which is rejected.
    const auto settle = [&](double water) {
        forms.expect([=](QDialog* d) {
            QApplication::setActiveWindow(d);
            type(child<tv::widgets::DBEdit>(d, "RzDBEdit5"), QString::number(water));
            type(child<tv::widgets::DBEdit>(d, "RzDBEdit13"), QStringLiteral("1030"));
            child<QPushButton>(d, "btnOk")->click();
        });
        forms.expect([](QDialog* d) { d->reject(); }); // the payment form
    };

    // Made at another desk under this code: asked; 否 changes nothing.
    dialogs.no();
    // With 否 no form is expected and none is shown, so the question is asked before the readings
    // dialog would open.
    fw->N_sf->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{question(999)});
    EXPECT_EQ(waitShownWhenAsked, QList<bool>{false});
    EXPECT_EQ(forms.shown().size(), 0);
    EXPECT_EQ(value(QStringLiteral("select ysje from cb where id=801")), QStringLiteral("999"));

    // 是: replaced by this window's bill.
    dialogs.clear();
    dialogs.yes();
    onHouse();
    settle(125);
    fw->N_sf->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{question(999)});
    // 是 deletes 801. The new bill's ysje is kept, to build the question again later.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("0"));
    const QString ysje = value(QStringLiteral("select ysje from cb where fw_id=501"));

    // This window's own bill: replaced without a question.
    dialogs.clear();
    onHouse();
    // The bill this window just made is replaced without asking, and only the row with ls 126
    // remains.
    settle(126);
    fw->N_sf->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(server.rows(QStringLiteral("select ls from cb where fw_id=501")), (QList<QStringList>{{"126"}}));

    // Another list window of the same desk did not make it: asked.
    fw.reset();
    // A new TfrmFw has made no bill, so the same bill now counts as another window's. The question
    // comes again with the bill's current ysje.
    fw = std::make_unique<TfrmFw>();
    fw->show();
    onHouse();
    dialogs.clear();
    waitShownWhenAsked.clear();
    dialogs.no();
    fw->N_sf->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{question(value(QStringLiteral("select ysje from cb where fw_id=501")).toDouble())});
    EXPECT_EQ(waitShownWhenAsked, QList<bool>{false});
    EXPECT_EQ(server.rows(QStringLiteral("select ls from cb where fw_id=501")), (QList<QStringList>{{"126"}}));
    EXPECT_FALSE(ysje.isEmpty());
    dialogs.onShow = {};
}

// A reading that is no number is refused in the readings dialog itself,
// whether it is left with Enter, with Tab or by a click on 确定: the dialog
// stays open with the focus back in the reading, and nothing is settled
// with the reading from before.
TEST_F(PaymentForms, ARefusedReadingKeepsTheReadingsDialogOpen)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    FunctionCode = 14;
    auto fw = std::make_unique<TfrmFw>();
    fw->show();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    const QString refused = QStringLiteral("输入不正确，请输入数值型！");
    forms.expect([&](QDialog* d) {
        QApplication::setActiveWindow(d);
        auto* water = child<tv::widgets::DBEdit>(d, "RzDBEdit5");
        auto* ok = child<QPushButton>(d, "btnOk");
        // Each way of leaving types 125o afresh. Each must refuse once, keep the dialog open,
        // leave ReadingsConfirmed false and put the focus back in the water edit.
        const auto leave = [&](const char* how) {
            SCOPED_TRACE(how);
            dialogs.clear();
            type(water, QStringLiteral("125o"));
            if (qstrcmp(how, "enter") == 0)
                QTest::keyClick(water, Qt::Key_Return);
            else if (qstrcmp(how, "tab") == 0)
                QTest::keyClick(water, Qt::Key_Tab);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_EQ(dialogs.texts(), QStringList{refused});
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(ReadingsConfirmed);
            EXPECT_EQ(QApplication::focusWidget(), water);
        };
        leave("enter");
        leave("tab");
        leave("mouse");
        dialogs.clear();
        // With valid readings, Return in the power edit acts as 确定 and brings no message.
        type(water, QStringLiteral("125"));
        type(child<tv::widgets::DBEdit>(d, "RzDBEdit13"), QStringLiteral("1030"));
        QTest::keyClick(child<tv::widgets::DBEdit>(d, "RzDBEdit13"), Qt::Key_Return);
        EXPECT_TRUE(dialogs.texts().isEmpty());
    });
    forms.expect([&](QDialog* d) { d->reject(); });
    fw->N_sf->trigger();
    EXPECT_TRUE(ReadingsConfirmed);
    // The readings dialog plus the rejected payment form.
    EXPECT_EQ(forms.shown().size(), 2);
    // Only 125 reaches the bill, and the total matches the settlement test's 1265.
    EXPECT_EQ(server.rows(QStringLiteral("select ls,df,ysje from cb")),
              (QList<QStringList>{{QStringLiteral("125"), QStringLiteral("1030"), QStringLiteral("1265")}}));
}

// The same as the operator meets it: real keys to whatever holds the focus,
// Qt's own message box closed by a click on its button. Every reading that is
// no number is refused with its message, by Enter, by a click on 确定 and by
// Tab, however many came before; a refused reading never turns into the
// reading from before (the box keeps what was typed, selected); Esc with a
// refused reading closes the dialog without a late message.
TEST_F(PaymentForms, EveryRefusedReadingIsRefusedAsTheOperatorMeetsIt)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    FunctionCode = 14;
    auto fw = std::make_unique<TfrmFw>();
    fw->show();
    QApplication::setActiveWindow(fw.get());
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    const QString refused = QStringLiteral("输入不正确，请输入数值型！");
    // From here on, messages are shown on screen and closed by a click on their button.
    dialogs.onScreen();

    // Esc, or the window's close box, with a refused reading: the settlement
    // is cancelled, nothing more is said.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close box");
        forms.expect([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "RzDBEdit5"));
            tvtest::retype(QStringLiteral("14a"));
            tvtest::press(Qt::Key_Return);
            EXPECT_EQ(dialogs.texts(), QStringList{refused});
            tvtest::retype(QStringLiteral("1b0"));
            dialogs.clear();
            if (escape)
                tvtest::press(Qt::Key_Escape);
            else
                d->close();   // what the close box sends
            // Pending events are processed so that any message queued by the closing would be
            // recorded before the checks.
            QApplication::processEvents();
            EXPECT_FALSE(d->isVisible());
        });
        fw->N_sf->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(ReadingsConfirmed);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
        // Neither way of closing writes a bill.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cb")), QStringLiteral("0"));
    }

    forms.expect([&](QDialog* d) {
        QApplication::setActiveWindow(d);
        auto* water = child<tv::widgets::DBEdit>(d, "RzDBEdit5");
        auto* ok = child<QPushButton>(d, "btnOk");
        ASSERT_EQ(QApplication::focusWidget(), water);
        // Each refusal retypes over the edit's text and leaves in the given way. The run of 14a,
        // 1b0, 1c0, 1d0 and 1g0, left in mixed ways, checks that earlier refusals do not change
        // how later ones are handled.
        const auto refuse = [&](const QString& text, const char* how) {
            SCOPED_TRACE(std::string(how) + " " + text.toStdString());
            dialogs.clear();
            tvtest::retype(text);
            if (qstrcmp(how, "enter") == 0)
                tvtest::press(Qt::Key_Return);
            else if (qstrcmp(how, "tab") == 0)
                tvtest::press(Qt::Key_Tab);
            else
                tvtest::clickOn(ok);
            QApplication::processEvents();
            EXPECT_EQ(dialogs.texts(), QStringList{refused});
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(ReadingsConfirmed);
            EXPECT_EQ(QApplication::focusWidget(), water);
            // What was typed stays, selected, to be typed over; never the reading from before.
            EXPECT_EQ(water->text(), text);
            EXPECT_EQ(water->selectedText(), text);
        };
        refuse(QStringLiteral("14a"), "enter");
        refuse(QStringLiteral("1b0"), "mouse");
        refuse(QStringLiteral("1c0"), "enter");
        refuse(QStringLiteral("1d0"), "tab");
        refuse(QStringLiteral("1g0"), "mouse");
        // Enter again on the refused text is refused again, not settled with the reading from before.
        dialogs.clear();
        // Return is pressed on the text that is still selected from the last refusal.
        tvtest::press(Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(), QStringList{refused});
        EXPECT_TRUE(d->isVisible());
        // Stops here if the dialog has closed, since the remaining steps drive its edits.
        if (!d->isVisible())
            return;
        dialogs.clear();
        tvtest::retype(QStringLiteral("125"));
        // Clicking into the power edit leaves the water edit holding the valid 125, which brings
        // no message.
        tvtest::clickOn(child<QWidget>(d, "RzDBEdit13"));
        tvtest::retype(QStringLiteral("1030"));
        tvtest::press(Qt::Key_Return);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
    });
    forms.expect([&](QDialog* d) { d->reject(); });
    fw->N_sf->trigger();
    EXPECT_TRUE(ReadingsConfirmed);
    EXPECT_EQ(server.rows(QStringLiteral("select ls,df,ysje from cb")),
              (QList<QStringList>{{QStringLiteral("125"), QStringLiteral("1030"), QStringLiteral("1265")}}));
}

TEST_F(PaymentForms, HouseNotLetIsRefusedWithoutAnyForm)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    // expand10 0 makes the house not let. Settlement is refused with a message naming A#101 before
    // any form opens, and the waiting panel is not left showing.
    server.sql(QStringLiteral("update baseinfo set expand10=0 where id=501"));
    auto fw = std::make_unique<TfrmFw>();
    fw->show();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#101"))));
    fw->N_sf->trigger();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("A#101房号还没出租，不能结算租金水电费用，请核对！"));
    EXPECT_TRUE(forms.shown().isEmpty());
    EXPECT_FALSE(fw->Panel_wait->isVisible());
}

TEST_F(PaymentForms, CollectingThroughTheDialogPrintsTheReceiptInCapitals)
{
    // Settle day 5 on house 501 and on its bill. The bill runs until 2024-06-28, carries the
    // number Sfd0000003 before payment, and has fwzj_new 1500.
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15", 5);
    rentedHouse(502, QStringLiteral("A#102"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-28", 1265, "Sfd0000003", 1500, 5);
    bill(802, 502, QStringLiteral("A#102"), "202405", "2024-06-15", 700);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("receipt.pdf"));

    FunctionCode = 28;
    forms.expect([&](QDialog* d) {
        auto* sf = qobject_cast<TfrmSf*>(d);
        ASSERT_TRUE(sf);
        // A#102 comes before A#101 because its bm_id is 498 against 499.
        EXPECT_EQ(listedRooms(sf->cxGridDBTableView3), (QStringList{QStringLiteral("A#102"), QStringLiteral("A#101")}));
        ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(801))));
        // The unpaid bill's own receipt and notice, before it is collected.
        child<QPushButton>(d, "btnPrint_sf1")->click();
        EXPECT_TRUE(sf->frReport1->FileName().endsWith(QStringLiteral("bill.frf")));
        EXPECT_EQ(sf->cdsTzd->FieldByName(QStringLiteral("mj")).AsString(), QStringLiteral("东向"));   // expand1
        EXPECT_TRUE(pagesText(sf->frReport1).contains(QStringLiteral("电视费："))) << pagesText(sf->frReport1).toStdString();
        child<QPushButton>(d, "btnPrint_tz1")->click();
        EXPECT_TRUE(sf->frReport1->FileName().endsWith(QStringLiteral("bill2.frf")));
        EXPECT_EQ(sf->cdsTzd->RecordCount(), 1);
        // The payment dialog opens inside this click and is handled by the expectations queued
        // below. After it, the paid bill leaves the list.
        child<QPushButton>(d, "BitBtn7")->click();   // 收费; the dialog is handled below
        EXPECT_EQ(listedRooms(sf->cxGridDBTableView3), QStringList{QStringLiteral("A#102")});
        d->reject();
    });
    // The two print clicks above each show the preview, which is rejected in turn.
    forms.rejectNext().rejectNext();   // the two previews
    forms.expect([&](QDialog* d) {
        auto* sub = qobject_cast<TfrmSf_sub*>(d);
        ASSERT_TRUE(sub);
        // dtpCldate defaults to the fixed clock date.
        EXPECT_EQ(sub->dtpCldate->date(), QDate(2024, 5, 20));
        // With no bank, 确定 is refused and the dialog stays. With 工行 picked, 确定 pays and shows the
        // receipt preview.
        sub->cbxBank->setCurrentIndex(-1);
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("请选择对应银行！"));
        EXPECT_TRUE(d->isVisible());
        sub->cbxBank->setCurrentIndex(sub->cbxBank->findText(QStringLiteral("工行")));
        child<QPushButton>(d, "btnOk")->click();   // the preview is handled below
    });
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d, preview);
        // The payment dialog is the second open form, after TfrmSf. Its report is bill3.frf,
        // exported to the PDF that is read below.
        auto* sub = qobject_cast<TfrmSf_sub*>(tv::ui::FormRunner::openForms().value(1));
        ASSERT_TRUE(sub);
        EXPECT_TRUE(sub->frReport1->FileName().endsWith(QStringLiteral("bill3.frf")));
        EXPECT_TRUE(sub->frReport1->ExportToPdf(pdf));
        d->reject();
    });
    PaymentConfirmed = false;
    // Opens TfrmSf as function 28. Five forms are shown: TfrmSf, two previews, the payment dialog
    // and the receipt preview.
    tv::core::ShowFunctionForm(tv::core::FunctionForm(28), QString());
    EXPECT_EQ(forms.shown().size(), 5);
    EXPECT_TRUE(PaymentConfirmed);

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("壹仟贰佰陆拾伍元整"))) << text.toStdString();
    // The receipt carries the new number Sfd0000001 in place of the bill's earlier Sfd0000003.
    EXPECT_TRUE(text.contains(QStringLiteral("Sfd0000001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A#101"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024-04-16至2024-06-28"))) << text.toStdString();
    // Paid through the bank: the receipt says so, not "现金".
    EXPECT_TRUE(text.contains(QStringLiteral("工行"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("现金"))) << text.toStdString();

    // sflx_type keeps the bank's id 9001 and sflx keeps its name.
    EXPECT_EQ(server.rows(QStringLiteral("select isover,dj_h,sflx_type,sflx from cb where id=801")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Sfd0000001"), QStringLiteral("9001"),
                                   QStringLiteral("工行")}}));
    // The house's zjyxq moves to the bill's 2024-06-28. The tenancy's jfdate becomes 28, the day
    // of that date, not the settle day 5 it had before.
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-06-28"));
    EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=501")), QStringLiteral("28"));
    // Bill 802 of A#102 is not touched.
    EXPECT_EQ(value(QStringLiteral("select isover from cb where id=802")), QStringLiteral("0"));
}

TEST_F(PaymentForms, ReturnLeavesTheBillUnpaidAndEmptyListsRefuse)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 1265);
    FunctionCode = 28;
    TfrmSf sf;
    // Edit1 is set before show(), so the first load is already filtered and lists just 801.
    sf.Edit1->setText(QStringLiteral("A#1"));
    sf.show();
    ASSERT_EQ(DM->cdsCb->RecordCount(), 1);
    // Someone changed the bill meanwhile: the server refuses the payment, the
    // dialog stays open with its reason; 返回 then drops the payment values.
    forms.expect([&](QDialog* d) {
        auto* sub = qobject_cast<TfrmSf_sub*>(d);
        ASSERT_TRUE(sub);
        sub->cbxBank->setCurrentIndex(sub->cbxBank->findText(QStringLiteral("工行")));
        // The bill is changed on the server after it was loaded, so the payment is refused: one
        // more message, the dialog still open and PaymentConfirmed false.
        server.sql(QStringLiteral("update cb set memo='改过' where id=801"));
        const int boxes = dialogs.texts().size();
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_EQ(dialogs.texts().size(), boxes + 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(PaymentConfirmed);
        child<QPushButton>(d, "btnCancel")->click();
    });
    PaymentConfirmed = false;
    sf.BitBtn7->click();
    // Only the payment dialog was shown; there was no receipt preview.
    EXPECT_EQ(forms.shown().size(), 1);   // no receipt
    EXPECT_FALSE(PaymentConfirmed);
    // After 返回, cdsCb holds no pending change. 801 is unpaid both locally and on the server, with
    // no number, the house date is unchanged and nothing is logged.
    EXPECT_EQ(DM->cdsCb->ChangeCount(), 0);
    EXPECT_FALSE(DM->cdsCb->FieldByName(QStringLiteral("isover")).AsBoolean());
    EXPECT_EQ(server.rows(QStringLiteral("select isover,isnull(dj_h,'') from cb where id=801")),
              (QList<QStringList>{{QStringLiteral("0"), QString()}}));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-05-15"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));

    // A search typed with a quote and a percent sign finds nothing and breaks nothing.
    for (const char* typed : {"x'or'1'='1", "%", "A_1"}) {
        sf.Edit1->setText(QString::fromLatin1(typed));
        sf.BitBtn5->click();
        EXPECT_EQ(DM->cdsCb->RecordCount(), 0) << typed;
    }
    const struct {
        QPushButton* button;
        const char* message;
    } refusals[] = {{sf.BitBtn7, "没有可收费的结算记录！"},
                    {sf.BitBtn17, "没有可编辑的结算记录！"},
                    {sf.btnPrint_tz1, "没有需要打印的数据！"},
                    {sf.btnPrint_sf1, "没有需要打印的数据！"}};
    // With the list empty, collecting, editing and both prints refuse with their messages.
    for (const auto& r : refusals) {
        r.button->click();
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(r.message));
    }
    // btnRefresh lists bill 801 again.
    sf.btnRefresh->click();
    EXPECT_EQ(DM->cdsCb->RecordCount(), 1);
}

TEST_F(PaymentForms, CorrectingAnUnpaidBill)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    rentedHouse(502, QStringLiteral("A#102"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 1000);
    bill(802, 502, QStringLiteral("A#102"), "202405", "2024-06-15", 1000);
    // cb_jsr 'other' locks 802 against this operator's edits and deletes.
    server.sql(QStringLiteral("update cb set cb_jsr='other' where id=802"));
    FunctionCode = 28;
    TfrmSf sf;
    sf.show();
    QApplication::setActiveWindow(&sf);

    // Locked by another operator: neither edited nor deleted.
    ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(802))));
    sf.BitBtn17->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
    sf.btnDel->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
    EXPECT_FALSE(sf.Editing());

    ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(801))));
    sf.BitBtn17->click();
    ASSERT_TRUE(sf.Editing());
    EXPECT_EQ(PickedCode, QStringLiteral("A#101"));
    // While editing, search, refresh, the other actions, the receipt prints and the grid are
    // disabled. Save, the fee group, the notice prints and Edit1 stay enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{sf.BitBtn5, sf.btnRefresh, sf.BitBtn17, sf.btnDel, sf.BitBtn7,
                                                      sf.btnPrint_sf1, sf.btnPrint_sf, sf.cxGridDBTableView3})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{sf.BitBtn6, sf.GroupBox3, sf.btnPrint_tz, sf.btnPrint_tz1, sf.Edit1})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // Fees: a text that is no number recomputes nothing; 20.5 more makes 1020.5 -> 1021.
    type(sf.feeEdits[0], QStringLiteral("abc"));
    sf.FeeExit(sf.feeEdits[0]);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("输入不正确，请输入数值型！"));
    type(sf.feeEdits[0], QStringLiteral("20.5"));
    // The first fee edit writes dsf, which is saved as 20.5 below.
    sf.FeeExit(sf.feeEdits[0]);
    // A cleared edtLsfy is written back as 0 and leaves the total at 1021.
    sf.edtLsfy->clear();
    sf.FeeExit(sf.edtLsfy);
    EXPECT_EQ(sf.edtLsfy->text(), QStringLiteral("0"));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("ysje")).AsFloat(), 1021);
    // The period starting on the 1st of April belongs to March.
    sf.dtpStart->setDate(QDate(2024, 4, 1));
    sf.PeriodExit();
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("thismonth")).AsString(), QStringLiteral("202403"));
    // Apr 2 gives 202404, which is the month that gets saved.
    sf.dtpStart->setDate(QDate(2024, 4, 2));
    sf.PeriodExit();
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("thismonth")).AsString(), QStringLiteral("202404"));

    sf.BitBtn6->click();
    EXPECT_FALSE(sf.Editing());
    EXPECT_TRUE(sf.BitBtn17->isEnabled());
    EXPECT_FALSE(sf.GroupBox3->isEnabled());
    // On an unpaid bill ssje follows ysje to 1021 and dxze becomes its capitals. cb_year and
    // cb_month are split from 202404, cb_thisdate keeps the bill's 2024-06-15, and saving writes
    // no log row.
    EXPECT_EQ(server.rows(QStringLiteral("select dsf,ysje,ssje,dxze,thismonth,cb_year,cb_month,convert(char(10),cb_thisdate,120) "
                                         "from cb where id=801")),
              (QList<QStringList>{{QStringLiteral("20.5"), QStringLiteral("1021"), QStringLiteral("1021"),
                                   QStringLiteral("壹仟零贰拾壹元整"), QStringLiteral("202404"), QStringLiteral("2024"),
                                   QStringLiteral("04"), QStringLiteral("2024-06-15")}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));

    // Deleting asks, logs and reloads.
    dialogs.yes();
    // Only the deletion writes a log row, with the action 删除 and the house code. The reloaded list
    // keeps just A#102.
    sf.btnDel->click();
    EXPECT_EQ(dialogs.texts().contains(QStringLiteral("是否要删除该结算信息")), true);
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='删除' and fw_code='A#101'")), QStringLiteral("1"));
    EXPECT_EQ(listedRooms(sf.cxGridDBTableView3), QStringList{QStringLiteral("A#102")});
}

// A bill changed at another desk while it is edited here: 保存 is refused and
// the bill stays in edit; 取消 is the way back: the bill as the server holds it,
// the lists on again, the form still open.
TEST_F(PaymentForms, AfterAStaleRefusalCancelLeadsBackToTheList)
{
    const std::unique_ptr<TfrmSf> form = openOneBill();
    ASSERT_TRUE(form);
    TfrmSf& sf = *form;
    // BitBtn13 can be used only while editing.
    EXPECT_FALSE(sf.BitBtn13->isEnabled());
    sf.BitBtn17->click();
    ASSERT_TRUE(sf.Editing());
    EXPECT_TRUE(sf.BitBtn13->isEnabled());
    type(sf.feeEdits[0], QStringLiteral("20"));
    sf.FeeExit(sf.feeEdits[0]);
    // The bill is changed on the server after the form loaded it, so the save below is refused.
    server.sql(QStringLiteral("update cb set memo='changed' where id=801"));
    dialogs.clear();
    sf.BitBtn6->click();
    ASSERT_EQ(dialogs.count(), 1);
    // The message ends with StaleDataRefusal(), and the form stays in editing with search
    // disabled.
    EXPECT_TRUE(dialogs.texts().at(0).endsWith(tv::core::StaleDataRefusal())) << dialogs.texts().at(0).toStdString();
    ASSERT_TRUE(sf.Editing());
    EXPECT_FALSE(sf.BitBtn5->isEnabled());

    dialogs.clear();
    // 取消 drops the local change without asking.
    sf.BitBtn13->click();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(sf.Editing());
    EXPECT_TRUE(sf.isVisible());
    EXPECT_EQ(DM->cdsCb->ChangeCount(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{sf.BitBtn5, sf.btnRefresh, sf.BitBtn17, sf.cxGridDBTableView3})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(sf.BitBtn13->isEnabled());
    // The refresh brings in the server's memo; the 20 typed into dsf was never saved.
    sf.btnRefresh->click();
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("memo")).AsString(), QStringLiteral("changed"));
    EXPECT_EQ(value(QStringLiteral("select dsf from cb where id=801")), QStringLiteral("0"));
}

// The rent of a bill in correction typed wrong and left with Tab: refused whole
// with the message, the rent and the total as they were; 保存 sends nothing of it.
TEST_F(PaymentForms, ARentThatIsNoNumberIsRefusedWholeAndNothingOfItIsSaved)
{
    const std::unique_ptr<TfrmSf> form = openOneBill();
    ASSERT_TRUE(form);
    TfrmSf& sf = *form;
    sf.BitBtn17->click();
    ASSERT_TRUE(sf.Editing());
    tv::data::ClientDataSet& cb = *DM->cdsCb;
    const double total = cb.FieldByName(QStringLiteral("ysje")).AsFloat();
    // Each case types into the emptied rent edit and leaves it by moving the focus. Refused texts
    // keep fwzj at 1000, while accepted ones set it: " 1200" is read as 1200 and an empty text as
    // 0.
    const struct {
        const char* typed;
        bool refused;
        double rent;
    } cases[] = {
        {"78o0", true, 1000}, {"7,800", true, 1000}, {"78..0", true, 1000}, {"7800x", true, 1000},
        {" 1200", false, 1200}, {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        sf.edtFwzj->setFocus();
        sf.edtFwzj->selectAll();
        // Delete after selectAll empties the edit, so the typed text is all it holds.
        QTest::keyClick(sf.edtFwzj, Qt::Key_Delete);
        QTest::keyClicks(sf.edtFwzj, QString::fromUtf8(c.typed));
        sf.feeEdits[0]->setFocus();   // Tab
        EXPECT_EQ(cb.FieldByName(QStringLiteral("fwzj")).AsFloat(), c.rent);
        if (c.refused) {
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
            // The edit keeps the text refused (never the rent from before as if typed).
            EXPECT_EQ(sf.edtFwzj->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(cb.FieldByName(QStringLiteral("ysje")).AsFloat(), total);   // nothing recomputed
        } else {
            EXPECT_EQ(dialogs.count(), 0);
            // The total moves by the rent's difference from 1000: " 1200" gives total + 200 and ""
            // gives total − 1000.
            EXPECT_EQ(cb.FieldByName(QStringLiteral("ysje")).AsFloat(), total - 1000 + c.rent);
        }
        // Compares pointers into the same array, so this holds only for the 7800x case.
        if (c.refused && c.typed == cases[3].typed) {
            // 保存 right after a refusal: refused again, nothing of the text saved.
            sf.BitBtn6->click();
            // The server keeps fwzj 1000 after the save attempt. The form is put back into editing
            // on 801 for the remaining cases.
            EXPECT_EQ(value(QStringLiteral("select fwzj from cb where id=801")), QStringLiteral("1000"));
            ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(qint64(801))));
            sf.BitBtn17->click();
            ASSERT_TRUE(sf.Editing());
        }
    }
}

TEST_F(PaymentForms, BatchPrintsExactlyTheTickedBillsOfTheAccountInDisplayOrder)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    rentedHouse(502, QStringLiteral("A#102"), "2024-05-15");
    rentedHouse(503, QStringLiteral("A#103"), "2024-05-15");
    // A#104 and its bill 804 belong to the account "other".
    rentedHouse(504, QStringLiteral("A#104"), "2024-05-15", 15, "other");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 1001);
    bill(802, 502, QStringLiteral("A#102"), "202405", "2024-06-15", 1002);
    bill(803, 503, QStringLiteral("A#103"), "202405", "2024-06-15", 1003);
    bill(804, 504, QStringLiteral("A#104"), "202405", "2024-06-15", 1004, "", 0, 15, "other");
    // Every bill starts marked (isqdtf 1), the other account's included, and 803 gets fwzj -1, a
    // bill without rent.
    server.sql(QStringLiteral("update cb set isqdtf=1"));
    server.sql(QStringLiteral("update cb set fwzj=-1 where id=803"));

    FunctionCode = 28;
    TfrmSf sf;
    sf.show();
    QString printed;
    forms.expect([&](QDialog* d) {
        auto* pl = qobject_cast<TfrmPl_dysfd*>(d);
        ASSERT_TRUE(pl);
        // Opening cleared the marks of this account only.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cb where isqdtf=1")), QStringLiteral("1"));
        EXPECT_EQ(value(QStringLiteral("select isqdtf from cb where id=804")), QStringLiteral("1"));
        // The first column's caption comes from the building labels, and zjyxq cannot be edited in
        // the grid.
        EXPECT_EQ(pl->cxGridDBTableView3->column(0).caption, QStringLiteral("楼栋号"));
        EXPECT_TRUE(pl->cxGridDBTableView3->column(pl->cxGridDBTableView3->columnByField(QStringLiteral("zjyxq"))).readOnly);

        // Nothing is ticked yet, so printing refuses.
        pl->BitBtn2->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("没有需要打印的数据！"));

        // Showing all buildings lists this account's three bills only; 804 is not among them.
        pl->Panel_ld->click(QStringLiteral("全部楼栋"));   // room order
        ASSERT_EQ(DM->cdsCb->RecordCount(), 3);
        EXPECT_TRUE(pl->Tick(0, true));   // A#101
        EXPECT_TRUE(pl->Tick(2, true));   // A#103
        EXPECT_TRUE(pl->Tick(1, true));
        // Row 1 is ticked and then cleared, so only rows 0 and 2 end up marked.
        EXPECT_TRUE(pl->Tick(1, false));  // A#102 ticked and cleared again
        pl->BitBtn2->click();
        printed = pagesText(pl->frReport1);
        // Two bills are printed in display order. A#103 comes first, with no rent period and the
        // area 88.5 in mj, then A#101 with its period from 2024-04-16 to 2024-06-15.
        ASSERT_EQ(pl->cdsTzd->RecordCount(), 2);
        pl->cdsTzd->First();
        EXPECT_EQ(pl->cdsTzd->FieldByName(QStringLiteral("myrq")).AsString(), QString());   // A#103, no rent period
        EXPECT_EQ(pl->cdsTzd->FieldByName(QStringLiteral("mj")).AsString(), QStringLiteral("88.5"));   // the area
        pl->cdsTzd->Next();
        EXPECT_EQ(pl->cdsTzd->FieldByName(QStringLiteral("myrq")).AsString(), QStringLiteral("2024-04-16至2024-06-15"));
        // The two ticked bills plus 804 are now marked.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cb where isqdtf=1")), QStringLiteral("3"));
        // This last tick on 802 is checked after the form closes without printing: 802's mark then
        // reads 0.
        pl->Tick(1, true);   // ticked, then closed without printing
        d->reject();
    });
    forms.expect([&](QDialog* d) { EXPECT_EQ(d, preview); d->reject(); });
    sf.btnPrint_sf->click();
    ASSERT_EQ(forms.shown().size(), 2);
    // Neither ticking nor printing leaves a pending change in cdsCb.
    EXPECT_EQ(DM->cdsCb->ChangeCount(), 0);
    EXPECT_EQ(value(QStringLiteral("select isqdtf from cb where id=802")), QStringLiteral("0"));
    // Display order (bm_id) puts A#103 first; the other account's marked bill is left out.
    const int first = printed.indexOf(QStringLiteral("A#103"));
    const int second = printed.indexOf(QStringLiteral("A#101"));
    EXPECT_GE(first, 0) << printed.toStdString();
    EXPECT_GT(second, first) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("A#102")));
    EXPECT_FALSE(printed.contains(QStringLiteral("A#104")));

    // The notice form clears the receipt marks too; a tenancy ended or a bill not settled is not printed.
    server.sql(QStringLiteral("update client_into set istrue=0 where fw_id=501"));
    server.sql(QStringLiteral("update cb set iscb=0 where id=802"));
    forms.expect([&](QDialog* d) {
        auto* pl = qobject_cast<TfrmPl_dytzd*>(d);
        ASSERT_TRUE(pl);
        // Opening the notice form also clears the marks left on this account's bills by the
        // receipt form.
        EXPECT_EQ(value(QStringLiteral("select count(*) from cb where isqdtf=1 and id<804")), QStringLiteral("0"));
        for (int r = 0; r < DM->cdsCb->RecordCount(); ++r)
            pl->Tick(r, true);
        pl->BitBtn2->click();
        // With every row ticked, only A#103 prints. In the notice, mj carries expand1 rather than
        // the area, and the layout is bill2.frf.
        EXPECT_EQ(pl->cdsTzd->RecordCount(), 1);   // A#103 only
        EXPECT_EQ(pl->cdsTzd->FieldByName(QStringLiteral("mj")).AsString(), QStringLiteral("东向"));   // expand1
        EXPECT_TRUE(pl->frReport1->FileName().endsWith(QStringLiteral("bill2.frf")));
        d->reject();
    });
    forms.expect([&](QDialog* d) { d->reject(); });
    sf.btnPrint_tz->click();
    // Four forms in all: each batch form and its preview.
    EXPECT_EQ(forms.shown().size(), 4);
}

} // namespace
