// Two operators of one account at two desks on one stand-in, the steps of the
// records windows interleaved by hand, each race both ways round: two payments
// of one owner period from pages opened together, a check-out between a
// tidy-up's question and its answer, two audits of one document. Each asserts
// the rows on the server.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/basedata/uBaseinfo.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/IdCardClient.h"
#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/uKzt.h"
#include "records/journal/Journal.h"
#include "records/journal/uStat_mx.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uBfy_yzSlip.h"
#include "records/payments/uYz_fk.h"
#include "tenancy/checkout/CheckOut.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoOperators.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tv::records::kOwnerPaymentFlag;

class RecordsRaces : public TwoOperators {
protected:
    void SetUp() override
    {
        TwoOperators::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        // Owner 740 due from 2016-03-30; bank 901. House 501 let to tenancy 11
        // but flagged vacant (a tidy-up's work), client 601.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand16,istrue,ztname) values"
                                  "(740,678,'AB#101','张三',3100,'2016-03-30',1,'%1'),(901,305,'工商银行',null,0,null,null,'%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,bm_id,expand10,zjyxq,ztname) values"
                                  "(501,4,'A#101','A','A',1,0,'2016-03-31','%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,name,expand4,expand8,istrue,js_man,zdb,zjyxq,ztname) values"
                                  "(601,2,'李四','139',501,1,'A#101','A#101','2016-01-05','%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into client_into(id,hth,istrue,fw_id,fw_code,fwcode,glc,bm_id,kh_id,zkhname,lxdh,"
                                  "startdate,zjyxq,jfdate,ztname) values"
                                  "(11,11,1,501,'A#101','','A',1,601,'李四','139','2016-01-05','2016-03-31',0,'%1')")
                       .arg(z));
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoOperators::TearDown();
    }

    // A payment page opened on owner 740, as the owner list hands it over.
    std::unique_ptr<TfrmYz_fk> openPayment()
    {
        PickedId = QStringLiteral("740");
        PickedName = QStringLiteral("张三");
        PickedCode = QStringLiteral("AB#101");
        PickedMeterNo = QStringLiteral("3100");
        PickedInfo = QStringLiteral("2016-03-30");
        auto form = std::make_unique<TfrmYz_fk>();
        form->btnAddClick();
        form->RzDBLookup_yh->setCurrentIndex(0);
        return form;
    }
    QString value(const QString& sql) const { return server.value(sql); }
    QString z;
    tvtest::FixedClock clock{QDate(2016, 3, 20)};
};

// Two pages of one owner period: the first save pays it, the second is
// refused and writes nothing; the owner's dates move once.
TEST_F(RecordsRaces, TwoPaymentsOfOneOwnerPeriodFromPagesOpenedTogether)
{
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A saves first" : "B saves first");
        server.sql(QStringLiteral("delete from baseinfo where flag=999"));
        server.sql(QStringLiteral("update baseinfo set expand16='2016-03-30',www_date=null where id=740"));
        auto pageA = openPayment();
        auto pageB = asB([&] { return openPayment(); });
        EXPECT_EQ(pageA->payments()->FieldByName(QStringLiteral("dj_h")).AsString(),
                  pageB->payments()->FieldByName(QStringLiteral("dj_h")).AsString());
        dialogs.clear();
        const auto save = [&](TfrmYz_fk& page, bool asDeskB) {
            if (asDeskB)
                asB([&] { page.btnSave->click(); });
            else
                page.btnSave->click();
        };
        save(aFirst ? *pageA : *pageB, !aFirst);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        save(aFirst ? *pageB : *pageA, aFirst);
        EXPECT_EQ(dialogs.texts(), QStringList{tv::core::StaleDataRefusal()});
        EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where flag=999")), QStringLiteral("1"));
        EXPECT_EQ(value(QStringLiteral("select expand30 from baseinfo where flag=999")), aFirst ? operatorA() : operatorB());
        EXPECT_EQ(value(QStringLiteral("select convert(char(10),expand16,120) from baseinfo where id=740")),
                  QStringLiteral("2016-04-01"));
        EXPECT_EQ((aFirst ? pageB : pageA)->result(), 0);
    }
}

// Numbers are provisional: two payments of two owners, and two owner-house
// slips, opened together at two desks get one number each and are both saved.
TEST_F(RecordsRaces, DocumentsOpenedTogetherAreSavedUnderTwoNumbers)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand16,istrue,ztname) values"
                              "(741,678,'AB#102','王五',2000,'2016-03-10',1,'%1')")
                   .arg(z));
    // The slips are begun first: a payment page that closes drops what the
    // data module's sets took on while it was open.
    const auto newSlip = [] {
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..bfy_yz where id=0"), DM->cdsBfy_yz);
        tv::records::AppendSlip(DM->cdsBfy_yz);
        DM->cdsBfy_yz->FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("AB#101"));
        DM->cdsBfy_yz->FieldByName(QStringLiteral("fwzj")).setAsFloat(10);
    };
    newSlip();
    asB(newSlip);
    auto pageA = openPayment();
    auto pageB = asB([&] {
        PickedId = QStringLiteral("741");
        PickedName = QStringLiteral("王五");
        PickedCode = QStringLiteral("AB#102");
        PickedMeterNo = QStringLiteral("2000");
        PickedInfo = QStringLiteral("2016-03-10");
        auto form = std::make_unique<TfrmYz_fk>();
        form->btnAddClick();
        form->RzDBLookup_yh->setCurrentIndex(0);
        return form;
    });
    dialogs.clear();
    asB([&] {
        pageB->btnSave->click();
        tv::records::SaveSlip(DM->cdsBfy_yz);
    });
    pageA->btnSave->click();
    tv::records::SaveSlip(DM->cdsBfy_yz);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.rows(QStringLiteral("select dj_h,expand8,expand30 from baseinfo where flag=999 order by dj_h")),
              (QList<QStringList>{{"Ffz0000001", "741", operatorB()}, {"Ffz0000002", "740", operatorA()}}));
    EXPECT_EQ(server.rows(QStringLiteral("select dj_h,sfr from bfy_yz order by dj_h")),
              (QList<QStringList>{{"BfY0000001", operatorB()}, {"BfY0000002", operatorA()}}));
    EXPECT_EQ(DM->cdsBfy_yz->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("BfY0000002"));
}

// Other income ("Srd") and expense ("Zcd") slips of the base-data editor take
// their number when they start: started together at two desks, whichever is
// saved second goes under the next free number, which its form shows.
TEST_F(RecordsRaces, IncomeAndExpenseSlipsStartedTogetherAreSavedUnderTwoNumbers)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(801,114,'停车费','%1'),(802,22,'维修','%1')").arg(z));
    const struct {
        int code;
        int flag;
        const char* prefix;
        const char* numberEdit;
    } kinds[] = {{17, 8, "Srd", "RzDBEdit_srdh"}, {84, 23, "Zcd", "RzDBEdit_zcdh"}};
    for (const auto& k : kinds) {
        for (const bool aFirst : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.prefix, aFirst ? "A saves first" : "B saves first").toStdString());
            server.sql(QStringLiteral("delete from baseinfo where flag=%1").arg(k.flag));
            const auto start = [&] {
                LoadSessionLookups();
                PrevFunctionCode = 3;
                FunctionCode = k.code;
                FunctionTitle = QStringLiteral("基础资料");
                auto form = std::make_unique<TfrmBaseinfo>();
                form->FormShow();
                form->btnAdd->click();
                tv::data::ClientDataSet* ds = k.code == 17 ? DM->cdsSbpc : DM->cdsWh;
                ds->FieldByName(QStringLiteral("main_tree")).setAsInteger(k.code == 17 ? 801 : 802);
                ds->FieldByName(QStringLiteral("cw_id")).setAsInteger(901);
                ds->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("维修"));
                ds->FieldByName(QStringLiteral("expand12")).setAsString(QStringLiteral("10"));
                return form;
            };
            auto formA = start();
            auto formB = asB(start);
            const auto number = [&](TfrmBaseinfo& f) {
                return tvtest::child<QLineEdit>(&f, QString::fromLatin1(k.numberEdit))->text();
            };
            const QString first = QString::fromLatin1(k.prefix) + QStringLiteral("0000001");
            const QString second = QString::fromLatin1(k.prefix) + QStringLiteral("0000002");
            EXPECT_EQ(number(*formA), first);
            EXPECT_EQ(asB([&] { return number(*formB); }), first);
            dialogs.clear();
            // The second desk's form shows the number its slip is saved under.
            QString shown;
            const auto save = [&](TfrmBaseinfo& f, bool deskB, bool second) {
                at(deskB, [&] {
                    tv::data::ClientDataSet* ds = k.code == 17 ? DM->cdsSbpc : DM->cdsWh;
                    const int dj = ds->FieldIndex(QStringLiteral("dj_h"));
                    const auto watch = QObject::connect(ds, &tv::data::ClientDataSet::fieldChanged, &f, [&, dj](int changed) {
                        if (second && changed == dj)
                            shown = number(f);
                    });
                    f.btnSave->click();
                    QObject::disconnect(watch);
                });
            };
            save(aFirst ? *formA : *formB, !aFirst, false);
            save(aFirst ? *formB : *formA, aFirst, true);
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(shown, second);
            EXPECT_EQ(server.rows(QStringLiteral("select dj_h,zdb from baseinfo where flag=%1 order by dj_h").arg(k.flag)),
                      (QList<QStringList>{{first, aFirst ? operatorA() : operatorB()},
                                          {second, aFirst ? operatorB() : operatorA()}}));
            EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='新增'")), QStringLiteral("2"));
            server.sql(QStringLiteral("delete from log1"));
            asB([&] { formB.reset(); });
        }
    }
}

// One card read at two desks: each window found no client of the number, so
// each makes one. The first save makes the client, the second is refused and
// writes nothing.
TEST_F(RecordsRaces, OneIdCardReadAtTwoDesksMakesOneClient)
{
    tv::records::CardClient card;
    card.card.name = QStringLiteral("王五");
    card.card.idNumber = QStringLiteral("110101199003070011");
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A saves first" : "B saves first");
        server.sql(QStringLiteral("delete from baseinfo where flag=2 and expand2='110101199003070011'"));
        server.sql(QStringLiteral("delete from log1"));
        const auto read = [&] {
            tv::data::ClientDataSet found;
            return tv::records::FindClientByIdNo(card.card.idNumber, &found);
        };
        EXPECT_FALSE(read());
        EXPECT_FALSE(asB(read));
        QString error;
        const auto save = [&] {
            QString id;
            error.clear();
            return tv::records::SaveCardClient(card, id, error);
        };
        EXPECT_TRUE(at(!aFirst, save));
        EXPECT_FALSE(at(aFirst, save));
        EXPECT_EQ(error, QStringLiteral("客户资料保存失败：身份证号为110101199003070011的客户已经登记，请重新确定！"));
        EXPECT_EQ(server.rows(QStringLiteral("select name,expand30 from baseinfo where flag=2 and expand2='110101199003070011'")),
                  (QList<QStringList>{{QStringLiteral("王五"), z}}));
        EXPECT_EQ(value(QStringLiteral("select czr from log1")), aFirst ? operatorA() : operatorB());
        // The refused desk's client list keeps nothing of it.
        EXPECT_EQ(at(aFirst, [] { return DM->cdsClient->ChangeCount(); }), 0);
    }
}

// Desk A's tidy-up asks about A#101 (let, flagged vacant); desk B checks the
// tenant out before A answers: the house stays vacant and the report counts it.
TEST_F(RecordsRaces, ACheckOutBetweenATidyUpsQuestionAndItsAnswerIsSkippedAndReported)
{
    TfrmKzt panel;
    dialogs.yes();   // 数据整理
    dialogs.yes();   // phase 1
    dialogs.onShow = [this](const tv::ui::Message& m) {
        if (!m.text.startsWith(QStringLiteral("第1步")))
            return;
        asB([&] {
            PickedHouseId = QStringLiteral("501");
            PickedCode = QStringLiteral("A#101");
            PickedInfo = QStringLiteral("A");
            OpenCheckOutDataSet(DM->cdsTf);
            StartCheckOutRow(DM->cdsTf);
            const CheckoutTenant t = FillCheckOutFromTenancy(DM->cdsTf);
            DM->cdsTf->FieldByName(QStringLiteral("sflx_type")).setAsInteger(901);
            SaveCheckOut(DM->cdsTf, t, CheckOutScore(PickedHouseId));
        });
    };
    for (int i = 0; i < 6; ++i)
        dialogs.yes();
    panel.btn_sjzl->click();
    dialogs.onShow = nullptr;
    EXPECT_EQ(value(QStringLiteral("select istrue from client_into where id=11")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select expand10 from baseinfo where id=501")), QStringLiteral("0"));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("房屋出租标志：0条，1条数据已被修改，未整理")))
        << dialogs.last().text.toStdString();
}

// Two journals show one unaudited document; both audit it. The first audit
// stands, the second is refused and the document keeps the first lock.
TEST_F(RecordsRaces, TwoAuditsOfOneDocument)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,name,expand8,expand12,cw_id,expand9,expand30,ztname) values"
                              "(954,999,'Ffz0000001','AB#101','张三',740,3000,901,'2016-03-14','system','%1')")
                   .arg(z));
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_mx_tp"), [] { return static_cast<QWidget*>(new QDialog); });
    const auto openJournal = [] {
        CanAudit = true;
        FunctionCode = 2;
        auto f = std::make_unique<TfrmStat_mx>();
        f->dtStart->setDate(QDate(2016, 3, 1));
        f->dtEnd->setDate(QDate(2016, 3, 31));
        f->show();
        return f;
    };
    const auto audit = [this](TfrmStat_mx& f) {
        EXPECT_TRUE(f.cdsBill->Locate(QStringLiteral("dh"), tv::remote::Value(QStringLiteral("Ffz0000001"))));
        forms.expect([](QDialog* d) {
            PhotoPath = QStringLiteral("/tmp/") + OperatorCode + QStringLiteral(".jpg");
            d->accept();
        });
        f.btnAudit->click();
    };
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A audits first" : "B audits first");
        server.sql(QStringLiteral("update baseinfo set js_man='',dh_image='' where id=954"));
        auto journalA = openJournal();
        auto journalB = asB([&] { return openJournal(); });
        dialogs.clear();
        if (aFirst) {
            audit(*journalA);
            asB([&] { audit(*journalB); });
        } else {
            asB([&] { audit(*journalB); });
            audit(*journalA);
        }
        const QString first = aFirst ? operatorA() : operatorB();
        EXPECT_EQ(dialogs.texts(), QStringList{tv::core::StaleDataRefusal()});
        EXPECT_EQ(value(QStringLiteral("select js_man + '|' + dh_image from baseinfo where id=954")),
                  first + QStringLiteral("|/tmp/") + first + QStringLiteral(".jpg"));
    }
    EXPECT_EQ(forms.unexpected(), 0);
}

} // namespace
