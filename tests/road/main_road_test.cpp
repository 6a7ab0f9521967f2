// The main road of the letting office, end to end on the stand-in, as an
// operator drives it: a building, a house type and a bank in the base data, a
// house added in the house list, a tenant added in the client picker at the
// check-in with the first payment, a month later the settlement with typed
// readings and the payment with its receipt as a PDF file, and the check-out
// with the refund. Every amount is worked out by hand in the comments.
#include "records/basedata/uBaseinfo.h"
#include "tenancy/billing/uSf.h"
#include "tenancy/billing/uSf_sub.h"
#include "tenancy/billing/u_kd.h"
#include "tenancy/checkin/uRz.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/uSel_client.h"

#include "core/DataModule.h"
#include "core/DataModule_Sql.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/ui/FormRunner.h"

#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"
#include "tests/support/FormSteps.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tvtest::child;

// The text of a PDF file, as pdftotext reads it back.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Types into a named edit as the operator would, replacing its text (key
// events with text, so Chinese characters too).
void type(QWidget* form, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(form, QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class MainRoad : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        RegisterHouseListForm();
        RegisterCheckInForm();
        RegisterPickerForms();
        RegisterCheckOutForms();
        RegisterPaymentForms();
        ProgramDir = prog.path();
        preview = new TFrmPreView(nullptr);
    }
    void TearDown() override
    {
        delete houses;
        delete preview;
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }

    // One record of the base data through its editor page.
    void addBaseRecord(int code, const char* edit, const QString& text)
    {
        FunctionCode = code;
        TfrmBaseinfo form;
        form.show();
        QApplication::setActiveWindow(&form);
        form.FormShow();
        form.btnAdd->click();
        type(&form, edit, text);
        form.btnSave->click();
        EXPECT_FALSE(form.Editing()) << dialogs.texts().join('|').toStdString();
    }

    void setSessionNames()
    {
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电表");
        FeeName0 = QStringLiteral("卫生费");
        DepositName1 = QStringLiteral("房屋押金");
        DepositName2 = QStringLiteral("门卡押金");
        DefaultSettleDay = QStringLiteral("10");
        FunctionCode = PrevFunctionCode = 14;
        FunctionTitle = QStringLiteral("房屋信息");
    }

    bool select(const QString& code)
    {
        return DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(code));
    }

    QString value(const QString& sql) { return server.value(sql); }

    // 结算租金及水电 from the house list with the readings typed in the
    // readings dialog, then 收费 in the payment form it opens for the room; the
    // receipt is rendered to a PDF file from the preview.
    void settleAndPay(const QString& water, const QString& power, const QString& pdf)
    {
        forms.expect([&](QDialog* d) {
            auto* kd = qobject_cast<Tfrm_kd*>(d);
            ASSERT_TRUE(kd);
            QApplication::setActiveWindow(kd);
            EXPECT_EQ(kd->RzDBEdit2->text(), QStringLiteral("100")); // the check-in's readings
            EXPECT_EQ(kd->RzDBEdit4->text(), QStringLiteral("2000"));
            for (auto [edit, text] : {std::pair{kd->RzDBEdit5, water}, std::pair{kd->RzDBEdit13, power}}) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
            }
            kd->btnOk->click();
        });
        forms.expect([&](QDialog* d) {
            auto* sf = qobject_cast<TfrmSf*>(d);
            ASSERT_TRUE(sf);
            EXPECT_EQ(sf->Edit1->text(), QStringLiteral("AB#101"));
            ASSERT_EQ(DM->cdsCb->RecordCount(), 1);
            sf->BitBtn7->click(); // 收费
            d->reject();
        });
        forms.expect([&](QDialog* d) {
            auto* sub = qobject_cast<TfrmSf_sub*>(d);
            ASSERT_TRUE(sub);
            sub->cbxBank->setCurrentIndex(sub->cbxBank->findText(QStringLiteral("工行")));
            sub->btnOk->click();
        });
        forms.expect([&](QDialog* d) {
            EXPECT_EQ(d, preview);
            auto* sub = qobject_cast<TfrmSf_sub*>(tv::ui::FormRunner::openForms().value(1));
            ASSERT_TRUE(sub);
            EXPECT_TRUE(sub->frReport1->FileName().endsWith(QStringLiteral("bill3.frf")));
            if (const auto pages = sub->frReport1->preparedPages())
                for (int i = 0; i < pages->count(); ++i)
                    receiptText += pages->pageText(i);
            EXPECT_TRUE(sub->frReport1->ExportToPdf(pdf));
            d->reject();
        });
        // The item is the operator's only with the right to collect rent.
        ASSERT_TRUE(houses->N_sf->isVisible());
        ASSERT_TRUE(houses->N_sf->isEnabled());
        houses->N_sf->trigger();
        EXPECT_EQ(forms.unexpected(), 0);
    }


    TfrmFw* houses = nullptr;
    TFrmPreView* preview = nullptr;
    QString receiptText;
};

TEST_F(MainRoad, HouseCheckInSettlementPaymentAndCheckOut)
{
    tvtest::FixedClock clock{QDate(2016, 3, 5), QTime(9, 0)};
    PrevFunctionCode = 3;
    FunctionTitle = QStringLiteral("基础资料");
    // Base data: building "AB" (two bytes at least), house type, bank.
    addBaseRecord(81, "RzDBEdit_81", QStringLiteral("AB"));
    addBaseRecord(66, "RzDBEdit_66", QStringLiteral("住宅"));
    addBaseRecord(305, "RzDBEdit_305", QStringLiteral("工行"));
    LoadSessionLookups();
    setSessionNames();

    // --- the house, added in the house list: rent 1000, water 3.5, power 1.2,
    // deposits 1000 + 200, a cleaning fee of 50 a month. The operator may
    // collect rent.
    CanCollectRent = true;
    houses = new TfrmFw(nullptr);
    houses->show();
    QApplication::setActiveWindow(houses);
    houses->btnAdd->click();
    QTest::keyClicks(houses->code4, "101");
    houses->edt_mj->setFocus();
    QTest::keyClicks(houses->edt_mj, "35");
    houses->lcb_fwlx->setCurrentIndex(houses->lcb_fwlx->findText(QStringLiteral("住宅")));
    houses->lcb_ld->setFocus();
    houses->lcb_ld->setCurrentIndex(houses->lcb_ld->findText(QStringLiteral("AB")));
    const std::pair<tv::widgets::DBNumberEdit*, const char*> amounts[] = {
        {houses->edt_myzj, "1000"}, {houses->edt_z2, "3.5"}, {houses->edt_z3, "1.2"},
        {houses->edt_yj1, "1000"},  {houses->edt_yj2, "200"}, {houses->feeEdits[0], "50"}};
    for (const auto& [edit, text] : amounts) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    houses->edt_mj->setFocus();
    houses->btnSave->click();
    ASSERT_FALSE(houses->Editing()) << dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(select(QStringLiteral("AB#101")));
    const QString houseId = DM->cdsFw->FieldByName(QStringLiteral("id")).AsString();
    EXPECT_EQ(server.rows(QStringLiteral("select myzj,z2,z3,yj1,yj2,expand13,bl2,bl3,expand10 from baseinfo where id=%1")
                              .arg(houseId)),
              (QList<QStringList>{{"1000", "3.5", "1.2", "1000", "200", "50", "1", "1", "0"}}));

    // --- check-in on 5 March, settlement day 10, the tenant added in the picker.
    // First payment: 6 days (5th..10th) of March's 31: rent Round(1000 × 6 / 31
    // = 193.55) = 194, cleaning Round(50 × 6 / 31 = 9.68) = 10, deposits 1200:
    // 1404, paid until 10 March. Initial readings typed: water 100, power 2000.
    forms.expect([&](QDialog* d) {
        auto* rz = qobject_cast<TfrmRz*>(d);
        ASSERT_TRUE(rz);
        QApplication::setActiveWindow(rz);
        EXPECT_EQ(rz->RzDBText1->text(), QStringLiteral("AB#101"));
        forms.expect(
            [](QDialog* picker) { tvtest::AddClientInPicker(picker, QStringLiteral("赵六"), "13900000006"); });
        rz->btnSel->click();
        EXPECT_EQ(rz->RzDBText2->text(), QStringLiteral("赵六"));
        for (auto [edit, text] : {std::pair{rz->edtLs, "100"}, std::pair{rz->edtDf, "2000"}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        rz->cbxBank->setCurrentIndex(rz->cbxBank->findText(QStringLiteral("工行")));
        EXPECT_EQ(rz->RzDBText4->text(), QStringLiteral("1404"));
        rz->btnOk->click();
        EXPECT_EQ(rz->result(), QDialog::Accepted) << dialogs.texts().join('|').toStdString();
    });
    houses->BitBtn3->click();
    ASSERT_EQ(forms.unexpected(), 0);
    EXPECT_EQ(server.rows(QStringLiteral("select zkhname,yjfy,rzds,sbyj,ysje,dxze,ls,df,convert(char(10),zjyxq,120) "
                                         "from client_into where fw_id=%1")
                              .arg(houseId)),
              (QList<QStringList>{{"赵六", "194", "10", "1200", "1404", "壹仟肆佰零肆元整", "100", "2000", "2016-03-10"}}));

    // --- a month later: the bill of March (11 March .. 10 April), readings
    // water 112 and power 2080: rent 1000, cleaning 50, water 12 × 3.5 = 42,
    // power 80 × 1.2 = 96: 1188. Paid, the house is paid until 10 April.
    clock.advanceDays(31); // 5 April
    houses->btnAllClick();
    ASSERT_TRUE(select(QStringLiteral("AB#101")));
    const QString pdf = prog.path() + QStringLiteral("receipt.pdf");
    ASSERT_NO_FATAL_FAILURE(settleAndPay(QStringLiteral("112"), QStringLiteral("2080"), pdf));
    EXPECT_EQ(server.rows(QStringLiteral("select thismonth,fwzj,dsf,lsyl,lsfy,ydl,ydfy,zj,ssje,isover,dj_h from cb")),
              (QList<QStringList>{{"201603", "1000", "50", "12", "42", "80", "96", "1188", "1188", "1", "Sfd0000001"}}));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(houseId)),
              QStringLiteral("2016-04-10"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_TRUE(receiptText.contains(QStringLiteral("壹仟壹佰捌拾捌元整"))) << receiptText.toStdString();
    // The receipt as printed: its text read back from the PDF.
    const QString printed = pdfText(pdf);
    for (const QString& expected : {QStringLiteral("壹仟壹佰捌拾捌元整"), QStringLiteral("1188"), QStringLiteral("1000"),
                                    QStringLiteral("42"), QStringLiteral("96"), QStringLiteral("Sfd0000001"),
                                    QStringLiteral("AB#101")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();

    // --- check-out on 12 April: final readings water 115, power 2130 (from
    // the bill's 112 and 2080): water 3 × 3.5 = 10.5, power 50 × 1.2 = 60.
    // Rent still due for the 11th and 12th typed as 66.67. Refund: 1200 −
    // 66.67 − 10.5 − 60 = 1062.83, Round(1062.84) = 1063. One paid bill, not
    // late: score 100, nothing for the shared blacklist (5 bills or fewer).
    clock.advanceDays(7);
    houses->btnAllClick();
    ASSERT_TRUE(select(QStringLiteral("AB#101")));
    QString slip;
    forms.expect([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("退房水电刻度录入"));
        EXPECT_EQ(child<QLineEdit>(d, "edtUpls")->text(), QStringLiteral("112"));
        EXPECT_EQ(child<QLineEdit>(d, "edtUpydl")->text(), QStringLiteral("2080"));
        child<QLineEdit>(d, "edtLs")->setText(QStringLiteral("115"));
        child<QLineEdit>(d, "edtDf")->setText(QStringLiteral("2130"));
        child<QPushButton>(d, "btnOk")->click();
    });
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmSfTf*>(d);
        ASSERT_TRUE(f);
        QApplication::setActiveWindow(f);
        EXPECT_EQ(f->lblLxr->text(), QStringLiteral("赵六"));
        EXPECT_EQ(f->edtLsfy->text(), QStringLiteral("10.5"));
        EXPECT_EQ(f->edtYdfy->text(), QStringLiteral("60"));
        EXPECT_EQ(f->lblTfje->text(), QStringLiteral("1129.5"));
        f->edtThfz->setFocus();
        f->edtThfz->selectAll();
        QTest::keyClicks(f->edtThfz, "66.67");
        f->edtWyj->setFocus(); // leaving the edit takes the refund rule
        EXPECT_EQ(f->lblTfje->text(), QStringLiteral("1063"));
        f->cbxBank->setCurrentIndex(f->cbxBank->findText(QStringLiteral("工行")));
        forms.expect([&](QDialog* p) {
            if (const auto pages = f->frReport1->preparedPages())
                for (int i = 0; i < pages->count(); ++i)
                    slip += pages->pageText(i);
            p->reject();
        });
        f->BitBtn7->click();
    });
    houses->BitBtn6->click();
    EXPECT_EQ(forms.unexpected(), 0);
    EXPECT_TRUE(slip.contains(QStringLiteral("壹仟零陆拾叁元整"))) << slip.toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select lxr,upls,lskd,lsyl1,lsfy,upydl,dbkd,ydl1,ydfy,thfz,yj,tfje,dj_h from tf")),
              (QList<QStringList>{{"赵六", "112", "115", "3", "10.5", "2080", "2130", "50", "60", "66.67", "1200",
                                   "1063", "Tfd0000001"}}));
    EXPECT_EQ(value(QStringLiteral("select istrue from client_into where fw_id=%1").arg(houseId)), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(houseId)), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select cxzs from baseinfo where flag=2 and name='赵六'")), QStringLiteral("100"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from up_data..hmd")), QStringLiteral("0"));
    // The list is back on the house, now vacant.
    EXPECT_EQ(DM->cdsFw->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("AB#101"));
    EXPECT_FALSE(DM->cdsFw->FieldByName(QStringLiteral("expand10")).AsBoolean());
}

} // namespace
