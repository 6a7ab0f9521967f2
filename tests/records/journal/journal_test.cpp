// 财务流水帐 against the stand-in: the month's documents with their amounts,
// the filters, opening a row's document, auditing with a photo and undoing it,
// and the openers.
#include "records/payments/PaymentOutForms.h"
#include "records/journal/Journal.h"
#include "records/journal/uStat_mx.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"
#include "records/basedata/uBaseinfo.h"
#include "records/payments/uBfy_yz.h"
#include "records/payments/uYz_fk.h"
#include "records/payments/uYz_fk1.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using tv::widgets::GridView;

namespace {

// Fixture for the journal tests. It seeds account z with one document of each kind in March 2016,
// and account B with rows that reuse z's document numbers. Its helpers open the journal on that
// month, read a grid column in display order, move to a row by document number, read a document's
// audit fields from the server, and script the photo form the audit asks for.
class Journal : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // When the base setup has already failed there is no server to seed, so the rest is
        // skipped and the base failure is what gets reported.
        if (HasFatalFailure())
            return;
        z = server.phone();
        // These session values are where every test starts. The correction-form test expects
        // FunctionCode to be back at this value after each form the journal opens. CanAudit stays
        // on until a refusal case turns it off.
        FunctionCode = 2;
        PrevFunctionCode = 14;
        CanAudit = true;
        // Account z: house A#101 in building A, owner 业主甲 in building B, bank 工行;
        // one document of every kind in March 2016. Account 'B' has a bill with the
        // same number as z's.
        ExecSql(QStringLiteral(
                    "insert into baseinfo(id,flag,code,name,expand4,expand7,ztname) values"
                    "(901,16,'A区',null,'A',null,'%1'),(902,16,'B区',null,'B',null,'%1'),(903,4,'A#101',null,null,'A','%1'),"
                    "(904,678,'Y-01','业主甲',null,'B','%1'),(905,305,'工行',null,null,null,'%1'),(906,305,'农行',null,null,null,'B')")
                    .arg(z));
        ExecSql(QStringLiteral("insert into client_into(id,dj_h,fw_id,fw_code,zkhname,kdrq,kdr,sflx_type,ysje,yjfy,yj1,ztname) values"
                               "(11,'Rzd0000001',903,'A#101','张三','2016-03-02','system',905,3000,1000,2000,'%1')")
                    .arg(z));
        // Row 22 belongs to account B, with the same Sfd0000001 number and B's bank 906. The tests
        // that check the account clauses rely on it staying out of z's journal and unaudited.
        ExecSql(QStringLiteral("insert into cb(id,dj_h,isover,cldate,fw_id,fw_code,lxr,oprman_sf,sflx_type,ssje,fwzj,lsfy,ztname) values"
                               "(21,'Sfd0000001',1,'2016-03-05',903,'A#101','张三','system',905,1100,1000,100,'%1'),"
                               "(22,'Sfd0000001',1,'2016-03-05',999,'C#301','王五','op7',906,999,999,0,'B')")
                    .arg(z));
        ExecSql(QStringLiteral("insert into bfy(id,dj_h,fw_id,code,khname,expand9,sfr,sflx_type,hj,dsf,ztname) values"
                               "(31,'Bfd0000001',903,'A#101','张三','2016-03-10','system',905,50,50,'%1')")
                    .arg(z));
        ExecSql(QStringLiteral("insert into tf(id,dj_h,cldate,fw_id,fw_code,lxr,kdr,sflx_type,thfz,yj1,tfje,ztname) values"
                               "(41,'Tfd0000001','2016-03-15',903,'A#101','张三','system',905,300,2000,1700,'%1')")
                    .arg(z));
        // These baseinfo documents are told apart by flag alone. The deposit's flag 29 is the one
        // the deposit audit statement filters on further down.
        ExecSql(QStringLiteral(
                    "insert into baseinfo(id,flag,dj_h,code,name,bm_id,expand3,expand8,expand12,zdb,expand30,cw_id,expand9,ztname) values"
                    "(951,8,'Srd0000001','A#101',null,903,'张三',null,88,'system',null,905,'2016-03-11','%1'),"
                    "(952,23,'Zcd0000001',null,'买灯泡',null,null,null,25,'system',null,905,'2016-03-12','%1'),"
                    "(953,29,'Djd0000001','A#101',null,903,'李四',null,500,'system',null,905,'2016-03-13','%1'),"
                    "(954,999,'Ffz0000001','Y-01','业主甲',null,null,904,3000,null,'system',905,'2016-03-14','%1'),"
                    "(955,111,'Gzc0000001','物业费',null,null,null,null,800,null,'system',905,'2016-03-16','%1')")
                    .arg(z));
        // fw_id holds the owner row 904 as text, not a house.
        ExecSql(QStringLiteral("insert into bfy_yz(id,dj_h,fw_id,code,khname,hj,dsf,sfr,sflx_type,expand9,ztname) values"
                               "(61,'BfY0000001','904','Y-01','业主甲',150,150,'system',905,'2016-03-17','%1')")
                    .arg(z));
        // Loads the account's banks into DM->cdsSflx. ZtAndClause keeps account B's 农行 out, and
        // the last test locates 工行 in this set.
        OpenSql(QStringLiteral("select * from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
    }
    void TearDown() override
    {
        // Tests register named forms. Clearing the registry here keeps one test's forms from
        // answering in the next.
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }

    // The journal for March 2016, shown as an opener shows it.
    std::unique_ptr<TfrmStat_mx> open()
    {
        // The dates are set before show because the rows are read when the window is shown. The
        // first test checks rows straight after open, without pressing query.
        auto f = std::make_unique<TfrmStat_mx>();
        f->dtStart->setDate(QDate(2016, 3, 1));
        f->dtEnd->setDate(QDate(2016, 3, 31));
        f->show();
        return f;
    }
    QStringList column(TfrmStat_mx& f, const char* field)
    {
        QStringList out;
        // Reads in grid row order, so comparing against a list also checks the display order.
        for (int r = 0; r < f.cxGrid->rowCount(); ++r)
            out << f.cxGrid->rowValue(r, QString::fromLatin1(field)).toText();
        return out;
    }
    bool select(TfrmStat_mx& f, const char* dh)
    {
        // Locate stops at the first row with this number. Where two accounts share a number, the
        // head-office tests either check which account was found or locate on dh;ztname instead. A
        // false result means no row matched.
        return f.cdsBill->Locate(QStringLiteral("dh"), tv::remote::Value(QString::fromLatin1(dh)));
    }
    QString audit(const char* table, const char* dh)
    {
        // Returns js_man|dh_image|dj_dir|js_date, with the date as yyyy-mm-dd and every missing
        // value read as empty. An unaudited document therefore reads "|||". The ztname filter
        // means account B's row with the same number is never read.
        return server.value(QStringLiteral("select isnull(js_man,'') + '|' + isnull(dh_image,'') + '|' + "
                                           "isnull(dj_dir,'') + '|' + isnull(convert(char(10),js_date,120),'') from %1 "
                                           "where dj_h='%2' and ztname='%3'")
                                .arg(QString::fromLatin1(table), QString::fromLatin1(dh), z));
    }
    // The photo form: saves a photo (PhotoPath set) or is cancelled.
    void photo(bool save, QString* docNo = nullptr)
    {
        // Registers a plain dialog under the photo form's name, so the audit's photo step has
        // something to show. The expectation below answers the next dialog that opens.
        tv::core::RegisterNamedForm(QStringLiteral("Tfrm_mx_tp"), [] { return static_cast<QWidget*>(new QDialog); });
        forms.expect([this, save, docNo](QDialog* d) {
            if (docNo)
                *docNo = d->property("DocNo").toString();
            if (save) {
                // The photo sits under the program folder, named after the document number with a
                // fixed time stamp. The audit stores it relative to that folder with a backslash,
                // as the expected values further down show.
                PhotoPath = prog.path() + QStringLiteral("image_dj/") + d->property("DocNo").toString()
                            + QStringLiteral("_20160321090000.jpg");
                d->accept();
            } else {
                // Rejecting leaves PhotoPath unset, and the audit then refuses for want of a
                // photo.
                d->reject();
            }
        });
    }
    QString z;
};

// The rows come in date order, from the 2nd to the 17th of March. Account B's Sfd0000001 is absent
// because the journal is limited to z's account.
TEST_F(Journal, TheMonthListsEveryDocumentOnceWithItsAmountsBankAndFooter)
{
    tvtest::FixedClock clock(QDate(2016, 3, 21));
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("财务流水帐"));
    EXPECT_EQ(column(*f, "dh"), (QStringList{"Rzd0000001", "Sfd0000001", "Bfd0000001", "Srd0000001", "Zcd0000001", "Djd0000001",
                                             "Ffz0000001", "Tfd0000001", "Gzc0000001", "BfY0000001"}));
    EXPECT_EQ(column(*f, "czy"), (QStringList{"入住★", "收取房租★", "中途补费★", "其他收入★", "其他支出★", "定金★",
                                              "付款给业主", "退房★", "固定支出", "房源支出"}));
    // Money paid out is negative, and the checkout shows its refund tfje (1700), not thfz or yj1.
    EXPECT_EQ(column(*f, "ysje"), (QStringList{"3000", "1100", "50", "88", "-25", "500", "-3000", "-1700", "-800", "-150"}));
    EXPECT_EQ(column(*f, "yhname1"), QStringList(10, QStringLiteral("工行")));
    GridView* g = f->cxGrid;
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("fw_code"))), QStringLiteral("记录数：10"));
    // The footer is the plain sum of the amounts above: 3000+1100+50+88+500 = 4738 in, and
    // 25+3000+1700+800+150 = 5675 out, giving -937.
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("ysje"))), QStringLiteral("-937"));
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("tyj"))), QStringLiteral("3000"));
    EXPECT_TRUE(g->columnVisible(g->columnByField(QStringLiteral("pcf"))));
    EXPECT_TRUE(g->columnVisible(g->columnByField(QStringLiteral("dh_image"))));
    EXPECT_FALSE(g->columnVisible(g->columnByField(QStringLiteral("zc"))));

    // The filters: each a contains-match, quotes and wildcards typed as text.
    struct Case {
        const char* room;
        const char* client;
        const char* fee;
        const char* bank;
        QStringList documents;
    };
    // "Y-" matches only the owner's code Y-01. 农行 is account B's bank, so it matches nothing here.
    // The wildcard characters and the quoted or-clause must be taken as literal text, which gives
    // no rows instead of all of them.
    const Case cases[] = {
        {"Y-", "", "", "", {"Ffz0000001", "BfY0000001"}},
        {"", "张", "退房", "", {"Tfd0000001"}},
        {"", "", "", "工", QStringList{"Rzd0000001", "Sfd0000001", "Bfd0000001", "Srd0000001", "Zcd0000001", "Djd0000001",
                                       "Ffz0000001", "Tfd0000001", "Gzc0000001", "BfY0000001"}},
        {"", "", "", "农行", {}},
        {"%'_[", "", "", "", {}},
        {"", "x' or '1'='1", "", "", {}},
    };
    for (const Case& c : cases) {
        // The trace names all four filter texts, so a failing case can be told apart.
        SCOPED_TRACE(c.room + std::string("/") + c.client + "/" + c.fee + "/" + c.bank);
        f->edtCheck->setText(QString::fromUtf8(c.room));
        f->Edit1->setText(QString::fromUtf8(c.client));
        f->Edit3->setText(QString::fromUtf8(c.fee));
        f->ComboBox1->setEditText(QString::fromUtf8(c.bank));
        f->btnQuery->click();
        EXPECT_EQ(column(*f, "dh"), c.documents);
    }
    // None of the filter texts, quotes included, raised an error dialog.
    EXPECT_EQ(dialogs.count(), 0);

    // The building labels read what the last query left, by building number.
    f->edtCheck->clear();
    f->Edit1->clear();
    f->Edit3->clear();
    f->ComboBox1->setEditText(QString());
    f->btnQuery->click();
    // A comes from house A#101 and B from the owner Y-01. Clicking a label narrows the rows
    // already loaded, and 全部楼栋 brings back all ten.
    EXPECT_EQ(f->Panel_ld->buildings(), (QStringList{"A", "B"}));
    f->Panel_ld->click(QStringLiteral("B"));
    EXPECT_EQ(column(*f, "dh"), (QStringList{"Ffz0000001", "BfY0000001"}));
    f->Panel_ld->click(QStringLiteral("全部楼栋"));
    EXPECT_EQ(column(*f, "dh").size(), 10);

    // A start date after the end date is refused, and the grid keeps the rows of the last good
    // query.
    f->dtStart->setDate(QDate(2016, 4, 1));
    f->btnQuery->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("开始日期不能大于结束日期！"));
    EXPECT_EQ(column(*f, "dh").size(), 10);
}

TEST_F(Journal, SuggestionListsOpenUnderTheirEdits)
{
    auto f = open();
    // Processing events lets the resize settle before the edit positions are mapped into form
    // coordinates.
    f->resize(1000, 700);
    QCoreApplication::processEvents();
    const struct {
        QLineEdit* edit;
        QListWidget* list;
        const char* typed;
        const char* first;
    } cases[] = {{f->Edit1, f->ResultList, "Y", "业主甲"}, {f->edtCheck, f->ResultList_fh, "A#", "A#101"}};
    for (const auto& c : cases) {
        c.edit->setText(QString::fromUtf8(c.typed));
        // setText does not emit textEdited, so the test emits it the way typing would.
        emit c.edit->textEdited(c.edit->text());
        ASSERT_TRUE(c.list->isVisible()) << c.typed;
        ASSERT_GT(c.list->count(), 0);
        EXPECT_EQ(c.list->item(0)->text(), QString::fromUtf8(c.first));
        // The list must sit at the edit's bottom-left corner, be at least as wide as the edit, and
        // end inside the window.
        const QPoint under = c.edit->mapTo(f.get(), QPoint(0, c.edit->height()));
        EXPECT_EQ(c.list->geometry().topLeft(), under) << c.typed;
        EXPECT_GE(c.list->width(), c.edit->width());
        EXPECT_LE(c.list->geometry().bottom(), f->height());
    }
}

TEST_F(Journal, EachKindOpensItsCorrectionFormOnItsDocument)
{
    struct Route {
        const char* dh;
        const char* className;
        const char* caption;
        int functionCode;   // seen by the form; 2 = not changed
    };
    const Route routes[] = {
        {"Rzd0000001", "TfrmRz1", "入住纠正", 26},
        {"Zcd0000001", "TfrmBaseinfo", "其他支出", 84},
        {"Srd0000001", "TfrmBaseinfo", "其他收入", 17},
        {"Tfd0000001", "TfrmSfTf1", "退房纠正", 87},
        {"Sfd0000001", "TfrmSf1", "收取房租纠正", 112},
        {"Bfd0000001", "TfrmBfy", "中途补费", 2},
        {"Ffz0000001", "TfrmYz_fk1", "付款给业主", 2},
        {"Gzc0000001", "TfrmGdzc_fk1", "固定支出", 2},
        {"BfY0000001", "TfrmBfy_yz", "业主房源费用支出", 2},
    };
    // Each correction form is registered as a plain dialog with a hidden edt_dh edit. The journal
    // writes the document number there, so the test can read it back.
    for (const Route& r : routes)
        tv::core::RegisterNamedForm(QString::fromLatin1(r.className), [] {
            auto* d = new QDialog;
            auto* dh = new QLineEdit(d);
            dh->setObjectName(QStringLiteral("edt_dh"));
            dh->hide();
            return static_cast<QWidget*>(d);
        });
    auto f = open();
    for (const Route& r : routes) {
        SCOPED_TRACE(r.dh);
        ASSERT_TRUE(select(*f, r.dh));
        QString seen;
        // Everything is captured while the dialog is still up. After it closes, FunctionCode and
        // DocLookupMode must be back to 2 and off.
        forms.expect([&](QDialog* d) {
            seen = d->windowTitle() + QLatin1Char('|') + d->findChild<QLineEdit*>(QStringLiteral("edt_dh"))->text() + QLatin1Char('|')
                   + QString::number(FunctionCode) + QLatin1Char('|') + QString::number(DocLookupMode);
            d->accept();
        });
        f->btnDetail->click();
        EXPECT_EQ(seen, QStringLiteral("%1|%2|%3|1").arg(QString::fromUtf8(r.caption), QString::fromLatin1(r.dh)).arg(r.functionCode));
        EXPECT_EQ(FunctionCode, 2);
        EXPECT_FALSE(DocLookupMode);
    }
    // A deposit opens read-only on its one document.
    ASSERT_TRUE(select(*f, "Djd0000001"));
    QStringList deposit;
    forms.expect([&](QDialog* d) {
        // The deposit form lists only the chosen document (one row, 李四) in a grid that cannot be
        // edited.
        auto* grid = tvtest::child<GridView>(d, QStringLiteral("cxGridDj"));
        deposit << d->windowTitle() << grid->rowValue(0, QStringLiteral("expand3")).toText() << QString::number(grid->rowCount())
                << QString::number(grid->editable());
        d->accept();
    });
    f->N_detail->trigger();
    EXPECT_EQ(deposit, (QStringList{"定金管理", "李四", "1", "0"}));

    // A form that is not part of the build yet: the dispatcher's message.
    tv::core::ClearFormRegistry();
    ASSERT_TRUE(select(*f, "Tfd0000001"));
    f->btnDetail->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有该功能，请于供应商联系！"));
    EXPECT_EQ(FunctionCode, 2);
    // No dialog opened that the test did not expect.
    EXPECT_EQ(forms.unexpected(), 0);
}

// Document numbers restart in every account: the head office, which sees
// every account, finds the document of the row's own account.
TEST_F(Journal, TheHeadOfficeOpensTheDocumentOfTheRowsOwnAccount)
{
    // Account B gets documents with the same three numbers as z's. This is why the opened form
    // must filter on the row's own account.
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,name,expand8,expand12,expand9,ztname) values"
                           "(1954,999,'Ffz0000001','Y-09','业主乙',null,10,'2016-03-14','B'),"
                           "(1955,111,'Gzc0000001','水费',null,null,20,'2016-03-16','B')"));
    ExecSql(QStringLiteral("insert into bfy_yz(id,dj_h,code,khname,hj,expand9,ztname) values"
                           "(1961,'BfY0000001','Y-09','业主乙',30,'2016-03-17','B')"));
    tv::records::RegisterPaymentOutForms();
    // The head office sees every account, so the journal's rows carry their ztname.
    SetAccountName(HeadOfficeName);
    auto f = open();
    for (const char* dh : {"Ffz0000001", "Gzc0000001", "BfY0000001"}) {
        SCOPED_TRACE(dh);
        ASSERT_TRUE(select(*f, dh));
        // Locate stops at the first match, which must be z's row for the check below to mean
        // anything.
        ASSERT_EQ(f->cdsBill->FieldByName(QStringLiteral("ztname")).AsString(), z);
        QStringList accounts;
        forms.expect([&](QDialog* d) {
            // BitBtn22 fills the opened form's rows. Every row it lists must carry z's account.
            tvtest::child<QPushButton>(d, QStringLiteral("BitBtn22"))->click();
            tv::data::ClientDataSet* rows = nullptr;
            if (auto* list = qobject_cast<TfrmPaymentList*>(d))
                rows = list->payments();
            else if (auto* slips = qobject_cast<TfrmBfy_yz*>(d))
                rows = slips->slips();
            if (rows)
                for (rows->First(); !rows->Eof(); rows->Next())
                    accounts << rows->FieldByName(QStringLiteral("ztname")).AsString();
            d->accept();
        });
        f->btnDetail->click();
        EXPECT_EQ(accounts, QStringList{z});
    }
    // The account the lookup used is cleared again once the form closes.
    EXPECT_TRUE(DocLookupAccount.isEmpty());
    EXPECT_EQ(forms.unexpected(), 0);
}

TEST_F(Journal, AuditNeedsTheRightAPhotoAndTheAuditorToUndoIt)
{
    tvtest::FixedClock clock(QDate(2016, 3, 21));
    auto f = open();
    ASSERT_TRUE(select(*f, "Sfd0000001"));

    // Cancelling the photo leaves the document open.
    QString docNo;
    // The photo form is given the selected row's document number.
    photo(false, &docNo);
    f->btnAudit->click();
    EXPECT_EQ(docNo, QStringLiteral("Sfd0000001"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("审核必须要有单据图片！"));
    // Nothing was written: all four audit fields are still empty.
    EXPECT_EQ(audit("cb", "Sfd0000001"), QStringLiteral("|||"));

    // With a photo: the operator, today and the photo's path in the program folder.
    photo(true);
    f->btnAudit->click();
    // The record holds the operator, the photo path relative to the program folder, an empty
    // dj_dir, and the fixed clock's date.
    EXPECT_EQ(audit("cb", "Sfd0000001"), QStringLiteral("system|image_dj\\Sfd0000001_20160321090000.jpg||2016-03-21"));
    // After the audit the journal is still on the same document, and it shows the new lock.
    EXPECT_EQ(f->cdsBill->FieldByName(QStringLiteral("dh")).AsString(), QStringLiteral("Sfd0000001"));
    EXPECT_EQ(f->cdsBill->FieldByName(QStringLiteral("js_man")).AsString(), QStringLiteral("system"));
    // RecNo counts from 1 and grid rows from 0. The audited row turns green, while the unaudited
    // first row (Rzd0000001) stays unstyled.
    const int row = f->cdsBill->RecNo() - 1;
    EXPECT_EQ(f->cxGrid->cellStyle(row, 0), DM->StyleMoneyGreen);
    EXPECT_EQ(f->cxGrid->cellStyle(0, 0), nullptr);
    // Account B's document with the same number is untouched.
    EXPECT_EQ(server.value(QStringLiteral("select isnull(js_man,'') from cb where id=22")), QString());

    // The photo view opens the stored file under the program folder.
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_dj_tp"), [] { return static_cast<QWidget*>(new QDialog); });
    QString shownFile;
    forms.expect([&](QDialog* d) {
        shownFile = d->property("ImageFile").toString();
        d->accept();
    });
    f->N_image->trigger();
    EXPECT_EQ(shownFile, prog.path() + QStringLiteral("image_dj/Sfd0000001_20160321090000.jpg"));

    struct Refusal {
        const char* dh;
        const char* operatorCode;
        bool right;
        bool audit;   // else un-audit
        const char* message;
    };
    // Cases three and four show that the audit right is checked before the lock state. Without the
    // right, both a locked and an unlocked document give the same refusal.
    const Refusal refusals[] = {
        {"Sfd0000001", "system", true, true, "该数据已经锁定，不可重复审核!"},
        {"Sfd0000001", "other", true, false, "解铃还需系铃人，你没权力取消审核!"},
        {"Sfd0000001", "system", false, false, "你没数据审核权力，不能审核或取消审核！"},
        {"Rzd0000001", "system", false, true, "你没数据审核权力，不能审核或取消审核！"},
        {"Rzd0000001", "system", true, false, "该数据没有锁定，不需要取消审核!"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        ASSERT_TRUE(select(*f, r.dh));
        OperatorCode = QString::fromLatin1(r.operatorCode);
        CanAudit = r.right;
        (r.audit ? f->btnAudit : f->btnUnaudit)->click();
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(r.message));
    }
    OperatorCode = QStringLiteral("system");
    CanAudit = true;
    ASSERT_TRUE(select(*f, "Rzd0000001"));
    f->N_image->trigger();
    // An unaudited document has no photo to show.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先审核数据！"));

    // Undone by the auditor: js_date keeps today, the rest is cleared.
    clock.advanceDays(1);
    ASSERT_TRUE(select(*f, "Sfd0000001"));
    f->btnUnaudit->click();
    EXPECT_EQ(audit("cb", "Sfd0000001"), QStringLiteral("|||2016-03-22"));
    EXPECT_EQ(f->cdsBill->FieldByName(QStringLiteral("dh")).AsString(), QStringLiteral("Sfd0000001"));
    EXPECT_EQ(forms.unexpected(), 0);
}

TEST_F(Journal, EveryKindAuditsItsOwnDocumentInItsOwnAccount)
{
    tvtest::FixedClock clock(QDate(2016, 3, 21));
    SetAccountName(HeadOfficeName);   // every account, no account clauses
    auto f = open();
    // The head office gets eleven rows: z's ten plus account B's Sfd0000001.
    EXPECT_EQ(f->cdsBill->RecordCount(), 11);
    struct Kind {
        const char* dh;
        const char* table;
    };
    const Kind kinds[] = {{"Rzd0000001", "client_into"}, {"Zcd0000001", "baseinfo"}, {"Srd0000001", "baseinfo"},
                          {"Djd0000001", "baseinfo"},    {"Tfd0000001", "tf"},       {"Bfd0000001", "bfy"},
                          {"Ffz0000001", "baseinfo"},    {"Gzc0000001", "baseinfo"}, {"BfY0000001", "bfy_yz"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.dh);
        ASSERT_TRUE(select(*f, k.dh));
        photo(true);
        f->btnAudit->click();
        // Each kind writes its audit fields into its own table, as listed in kinds.
        EXPECT_TRUE(audit(k.table, k.dh).startsWith(QStringLiteral("system|image_dj\\"))) << audit(k.table, k.dh).toStdString();
    }
    // The two bills numbered Sfd0000001: only the chosen account's is audited.
    ASSERT_TRUE(f->cdsBill->Locate(QStringLiteral("dh;ztname"), {tv::remote::Value(QStringLiteral("Sfd0000001")),
                                                                  tv::remote::Value(QStringLiteral("B"))}));
    photo(true);
    f->btnAudit->click();
    EXPECT_EQ(server.value(QStringLiteral("select isnull(js_man,'') from cb where id=22")), QStringLiteral("system"));
    EXPECT_EQ(server.value(QStringLiteral("select isnull(js_man,'') from cb where id=21")), QString());
    // Exactly the five baseinfo documents in kinds carry a lock. Houses, banks and the other flags
    // stay untouched, so each baseinfo audit hit only its own row.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where isnull(js_man,'')<>''")), QStringLiteral("5"));
}

// What the journal showed is what the audit decides on: a lock taken or
// undone at another desk meanwhile, or a document deleted, refuses the audit
// and leaves the document as the other desk left it.
TEST_F(Journal, AnAuditNeverOverwritesWhatAnotherDeskDidMeanwhile)
{
    tvtest::FixedClock clock(QDate(2016, 3, 21));
    struct Case {
        const char* what;
        const char* table;
        const char* dh;
        const char* shownLock;   // js_man when the journal was queried
        const char* meanwhile;   // the other desk's statement (%1: the account)
        bool audit;              // else un-audit
        const char* after;       // js_man|dh_image of the document afterwards ("" = gone)
    };
    const Case cases[] = {
        {"audited elsewhere", "cb", "Sfd0000001", "", "update cb set js_man='op9',dh_image='p9' where id=21", true, "op9|p9"},
        {"undone and audited again elsewhere", "tf", "Tfd0000001", "system",
         "update tf set js_man='op9',dh_image='p9' where id=41", false, "op9|p9"},
        {"deleted elsewhere", "bfy", "Bfd0000001", "", "delete from bfy where id=31", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the lock the journal will show, before the journal is opened.
        ExecSql(QStringLiteral("update %1 set js_man='%2',dh_image='' where dj_h='%3'")
                    .arg(QLatin1String(c.table), QLatin1String(c.shownLock), QLatin1String(c.dh)));
        auto f = open();
        ASSERT_TRUE(select(*f, c.dh));
        ASSERT_EQ(f->cdsBill->FieldByName(QStringLiteral("js_man")).AsString(), QLatin1String(c.shownLock));
        // The other desk's change lands after the query and before the click, so the row the
        // journal shows is out of date.
        server.sql(QString::fromLatin1(c.meanwhile));
        if (c.audit)
            photo(true);
        dialogs.clear();
        (c.audit ? f->btnAudit : f->btnUnaudit)->click();
        // Each case is refused with the same stale-data message. The after column checks that the
        // other desk's values, or its deletion, are left as they were. For the deleted row the
        // query finds nothing and reads as empty.
        EXPECT_EQ(dialogs.last().text, tv::core::StaleDataRefusal());
        EXPECT_EQ(server.value(QStringLiteral("select isnull(js_man,'') + '|' + isnull(dh_image,'') from %1 where dj_h='%2'")
                                   .arg(QLatin1String(c.table), QLatin1String(c.dh))),
                  QLatin1String(c.after));
    }
    EXPECT_EQ(forms.unexpected(), 0);
}

TEST_F(Journal, StatementsOfARowWithoutAKindOrANumber)
{
    using tv::records::AuditSql;
    using tv::records::JournalRow;
    const QDate d(2016, 3, 21);
    // A kind the journal does not know yields no statement at all.
    EXPECT_FALSE(AuditSql(JournalRow{QStringLiteral("其它"), QStringLiteral("X1"), QStringLiteral("a")}, "op", d, "p"));
    // Every quote in the number, account and operator is doubled. A deposit is updated in baseinfo
    // with its flag 29 added to the filter.
    EXPECT_EQ(*AuditSql(JournalRow{QStringLiteral("定金★"), QStringLiteral("D'1"), QStringLiteral("a'b")}, "o'p", d, "x"),
              QStringLiteral("update fw_data_xzl_my..baseinfo set js_man='o''p',js_date='2016-03-21',dh_image='x' where "
                             "flag=29 and dj_h='D''1' and ztname='a''b'"));
    // The undo empties js_man, dj_dir and dh_image, and sets js_date to the given day.
    EXPECT_EQ(*tv::records::UnauditSql(JournalRow{QStringLiteral("退房★"), QStringLiteral("T1"), QStringLiteral("a")}, d),
              QStringLiteral("update fw_data_xzl_my..tf set js_man='',js_date='2016-03-21',dj_dir='',dh_image='' where "
                             "dj_h='T1' and ztname='a'"));

    // A row without a document number is never audited (it would lock every
    // numberless document of its table).
    ExecSql(QStringLiteral("update cb set dj_h='' where id=21"));
    auto f = open();
    // Locates the numberless row by an empty document number.
    ASSERT_TRUE(select(*f, ""));
    f->btnAudit->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该数据没有单据号，不能审核或取消审核！"));
    // The refusal comes before the photo step, so no form was shown.
    EXPECT_EQ(forms.shown().size(), 0);
}

TEST_F(Journal, OpenedFromTheHouseListOnOneHouseAndByTheDispatcher)
{
    tvtest::FixedClock clock(QDate(2016, 3, 21));
    RegisterJournalForm();
    // The dispatcher now has a form for function 2, the journal.
    EXPECT_TRUE(tv::core::FunctionForm(2));
    CanViewJournal = true;
    FunctionCode = 14;
    PrevFunctionCode = 0;   // what the dispatcher kept when it opened the house list
    TfrmFw list;
    list.show();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::remote::Value(QStringLiteral("A#101"))));
    QStringList seen;
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmStat_mx*>(d);
        ASSERT_NE(f, nullptr);
        seen << f->dtStart->date().toString(Qt::ISODate) << f->edtCheck->text() << f->Edit2->text()
             << QString::number(f->cdsBill->RecordCount());
        d->accept();
    });
    list.N9->trigger();
    // The journal opened from the house list starts one year before the fixed clock's day. It is
    // filtered on the house's code and the account, and shows five rows.
    EXPECT_EQ(seen, (QStringList{"2015-03-21", "A#101", z, "5"}));
    // Opening the journal from here leaves FunctionCode at the house list's value.
    EXPECT_EQ(FunctionCode, 14);   // the house list's tagged controls keep working

    // The bank journal of the base-data editor: a year back, on its bank.
    FunctionCode = 305;
    TfrmBaseinfo banks(nullptr);
    banks.show();
    ASSERT_TRUE(DM->cdsSflx->Locate(QStringLiteral("code"), tv::remote::Value(QStringLiteral("工行"))));
    seen.clear();
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<TfrmStat_mx*>(d);
        ASSERT_NE(f, nullptr);
        seen << f->ComboBox1->currentText() << QString::number(f->cdsBill->RecordCount()) << QString::number(f->ComboBox1->count());
        d->accept();
    });
    banks.N_yhls->trigger();
    // The bank combo holds only the chosen bank, and the journal shows all ten of z's documents
    // paid through 工行.
    EXPECT_EQ(seen, (QStringList{"工行", "10", "1"}));
    EXPECT_EQ(FunctionCode, 305);
}

} // namespace
