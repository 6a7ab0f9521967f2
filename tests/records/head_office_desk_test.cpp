// A head-office form works as a desk of the row's own account: the account it
// takes from the row it edits or was opened on decides what its statements
// find, what its lists offer (banks), what its pickers list (clients, houses)
// and which series its numbers come from; a stored document never moves to
// another account.
#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/ProgramForms.h"
#include "records/clients/ClientRecords.h"
#include "records/sms/uDx.h"
#include "records/sms/uDx1.h"
#include "records/sms/uDx3.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tests/support/ModalForms.h"
#include "tests/support/TwoAccounts.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using tv::data::ClientDataSet;

// The edit cycle's own form, with a bank list bound to the shared banks.
class Desk : public EditCycleForm {
public:
    explicit Desk(ClientDataSet* edited)
    {
        editsDataSet(edited);
        bank = new tv::widgets::DBLookupComboBox(this);
        bank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    }
    void edit(ClientDataSet& ds)
    {
        ds.Edit();
        setEditing(true);
    }
    void leave(ClientDataSet& ds)
    {
        cancelEditing(ds);
    }
    tv::widgets::DBLookupComboBox* bank = nullptr;
};

// A form that switches its own controls for an edit and only sets the edit flag.
class OwnSwitches : public Desk {
public:
    using Desk::Desk;

protected:
    void setEditing(bool on) override { editing_ = on; }
};

class HeadOfficeDesk : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        // The same bank names in both accounts, and one of the head office's own.
        for (const QString& a : {mine(), other()}) {
            const qint64 base = a == mine() ? 500 : 600;
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,305,'现金',%3),(%2,305,'工商银行',%3)")
                        .arg(base + 80)
                        .arg(base + 81)
                        .arg(quoted(a)));
        }
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(700,305,'现金','总公司')"));
        RegisterProgramForms();
        headOffice();
        LoadSessionLookups();
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }
    static QString quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }
    // Both accounts' building "A" (the houses' and bills' label), and the
    // head office's own building "H".
    void sameBuildings()
    {
        for (const QString& a : {mine(), other()})
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(%1,16,'A栋','A',%2)")
                        .arg(a == mine() ? 590 : 690)
                        .arg(quoted(a)));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(790,16,'总部','H','总公司')"));
        LoadSessionLookups();
    }
    // Sets a flag column on the rows of an account a list shows.
    static void mark(const QString& table, const QString& flag, const QString& rows, const QString& account, int on)
    {
        ExecSql(QStringLiteral("update %1 set %2=%3 where %4 and ztname=%5").arg(table, flag).arg(on).arg(rows, quoted(account)));
    }
    static int marked(const QString& table, const QString& flag, const QString& rows, const QString& account)
    {
        return count(QStringLiteral("select count(*) from %1 where %2=1 and %3 and ztname=%4").arg(table, flag, rows, quoted(account)));
    }
    static QStringList comboItems(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; box && i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QStringList banksOf(const QString& account) const
    {
        const qint64 base = account == mine() ? 500 : 600;
        return {QString::number(base + 80), QString::number(base + 81)};
    }
    static QStringList keys(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemData(i).toString();
        return out;
    }
    static QStringList column(ClientDataSet& ds, const char* name)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QString::fromLatin1(name)).AsString();
        return out;
    }
};

// An edit of the other account's row: the session works in that account (its
// clauses, its banks) until the edit ends; a scope inside it decides while it
// lives; a desk of one account is never moved.
TEST_F(HeadOfficeDesk, TheFormWorksInTheEditedRowsAccountUntilTheEditEnds)
{
    ClientDataSet tf;
    OpenSql(QStringLiteral("select * from tf where id=%1").arg(rows(other()).checkOut), &tf);
    Desk desk(&tf);
    desk.show();
    EXPECT_EQ(keys(desk.bank), QStringList{QStringLiteral("700")}) << "the head office's own banks while it lists";

    desk.edit(tf);
    EXPECT_EQ(ZtName, other());
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='%1'").arg(other()));
    EXPECT_EQ(keys(desk.bank), banksOf(other()));
    EXPECT_EQ(tv::core::FormAccount(desk.bank), other());
    {
        const tv::core::AccountScope scope(mine());
        EXPECT_EQ(ZtName, mine());
        EXPECT_EQ(keys(desk.bank), banksOf(mine()));
    }
    EXPECT_EQ(ZtName, other());

    desk.leave(tf);
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_TRUE(ZtAndClause.isEmpty());
    EXPECT_EQ(keys(desk.bank), QStringList{QStringLiteral("700")});

    desk.edit(tf);
    desk.hide();   // closing the form gives its account back
    EXPECT_EQ(ZtName, HeadOfficeName);

    ownAccount();
    Desk own(&tf);
    own.edit(tf);
    EXPECT_EQ(ZtName, mine());
    own.leave(tf);
}

// The edit flag decides, whatever else a form's own setEditing switches: a
// form that never calls the edit cycle's works in the edited row's account too.
TEST_F(HeadOfficeDesk, AFormSwitchingItsOwnControlsTakesTheEditedRowsAccountToo)
{
    ClientDataSet tf;
    OpenSql(QStringLiteral("select * from tf where id=%1").arg(rows(other()).checkOut), &tf);
    OwnSwitches desk(&tf);
    desk.show();
    desk.edit(tf);
    EXPECT_EQ(ZtName, other());
    EXPECT_EQ(keys(desk.bank), banksOf(other()));
    desk.leave(tf);
    EXPECT_EQ(ZtName, HeadOfficeName);
}

// What a desk reads from its account's settings row (the company name a new
// client is filed under, the settle day a check-in starts from) follows the
// account the head office works in, and is the head office's own again after.
TEST_F(HeadOfficeDesk, TheSettingsAreThoseOfTheAccountWorkedIn)
{
    ExecSql(QStringLiteral("delete from fw_data_xzl_my..cs where ztname=%1").arg(quoted(other())));
    ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname,mrjz,rs,mq) values('甲公司',%1,12,3,30)").arg(quoted(other())));
    ExecSql(QStringLiteral("update fw_data_xzl_my..cs set comp='总部',mrjz=5,rs=1,mq=90 where ztname='总公司'"));
    LoadSessionLookups();
    ASSERT_EQ(CompanyName, QStringLiteral("总部"));
    {
        const tv::core::AccountScope scope(other());
        EXPECT_EQ(CompanyName, QStringLiteral("甲公司"));
        EXPECT_EQ(DefaultSettleDay, QStringLiteral("12"));
        EXPECT_EQ(SettleAdvanceDays, QStringLiteral("3"));
        EXPECT_EQ(ContractDueDays, QStringLiteral("30"));
    }
    EXPECT_EQ(CompanyName, QStringLiteral("总部"));
    EXPECT_EQ(DefaultSettleDay, QStringLiteral("5"));
    EXPECT_EQ(ContractDueDays, QStringLiteral("90"));
}

// 入住登记 opened at the head office on the other account's vacant house: its
// banks and its client picker are that account's, a client quick-added there
// is that account's.
TEST_F(HeadOfficeDesk, ACheckInOpenedOnAHouseOffersThatAccountsBanksAndClients)
{
    PickedHouseId = QString::number(rows(other()).house102);
    PickedCode = QStringLiteral("A#102");
    FunctionCode = 3;
    std::unique_ptr<QWidget> form(tv::core::NamedForm(QStringLiteral("TfrmRz"))());
    ASSERT_TRUE(form);
    form->show();
    EXPECT_EQ(ZtName, other());
    EXPECT_EQ(keys(tvtest::child<QComboBox>(form.get(), "cbxBank")), banksOf(other()));

    QStringList listed;
    forms.expect([&](QDialog* picker) {
        auto* clients = picker->findChild<ClientDataSet*>(QStringLiteral("cdsClient"));
        if (clients)
            listed = column(*clients, "ztname");
        picker->reject();
    });
    tvtest::child<QPushButton>(form.get(), "btnSel")->click();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.filter(other()).size(), listed.size()) << listed.join(QLatin1Char(',')).toStdString();

    form.reset();
    EXPECT_EQ(ZtName, HeadOfficeName);
}

// A stored check-out or fee slip keeps its account: a house of another account
// picked for it is refused and the row stays as it was. A new one moves to the
// picked house's account and is numbered in that account's series.
TEST_F(HeadOfficeDesk, AStoredDocumentKeepsItsAccountAndANewOneIsNumberedWhereItMoves)
{
    ClientDataSet& tf = *DM->cdsTf;
    OpenSql(QStringLiteral("select * from tf"), &tf);
    ASSERT_TRUE(tf.Locate(QStringLiteral("id"), tv::data::Value(rows(other()).checkOut)));
    FunctionCode = 87;
    std::unique_ptr<QWidget> form(tv::core::FunctionForm(87)());
    ASSERT_TRUE(form);
    form->show();
    auto pick = [&](qint64 house) {
        forms.expect([house](QDialog* d) {
            PickedHouseId = QString::number(house);
            PickedCode = QStringLiteral("A#101");
            d->accept();
        });
        tvtest::child<QPushButton>(form.get(), "btnSel")->click();
    };
    if (!tf.Locate(QStringLiteral("id"), tv::data::Value(rows(other()).checkOut)))
        GTEST_FAIL() << "the check-out list lost the row";
    tvtest::child<QPushButton>(form.get(), "BitBtn18")->click();   // 编辑
    EXPECT_EQ(ZtName, other());
    dialogs.clear();
    pick(rows(mine()).house101);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该房号属于其他帐套，不能选用！")});
    EXPECT_EQ(tf.FieldByName(QStringLiteral("ztname")).AsString(), other());
    EXPECT_EQ(tf.FieldByName(QStringLiteral("fw_id")).AsInteger(), rows(other()).house102);
    tvtest::child<QPushButton>(form.get(), "BitBtn13")->click();   // 取消
    EXPECT_EQ(ZtName, HeadOfficeName);

    tvtest::child<QPushButton>(form.get(), "btnAdd")->click();
    pick(rows(other()).house101);
    EXPECT_EQ(tf.FieldByName(QStringLiteral("ztname")).AsString(), other());
    EXPECT_EQ(tf.FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Tfd0000002"));
    EXPECT_EQ(ZtName, other());
    EXPECT_EQ(keys(tvtest::child<QComboBox>(form.get(), "cbxBank")), banksOf(other()));
    tvtest::child<QPushButton>(form.get(), "BitBtn13")->click();
}

// A client named by a current tenancy of another account (ids are unique
// across accounts) is still a tenant: the head office may not delete it.
TEST_F(HeadOfficeDesk, AnotherAccountsTenancyCannotNameThisAccountsClient)
{
    const QString client = QString::number(rows(mine()).client102);
    auto tenant = [&] { return tv::records::HasCurrentTenancy(client, QStringLiteral("A#102"), QStringLiteral("王五"), mine()); };
    EXPECT_FALSE(tenant()) << "its own tenancy has ended";
    // Another account's tenancy can no longer name this account's client:
    // the store refuses it, and the client stays no tenant.
    try {
        ExecSql(QStringLiteral("update client_into set kh_id=%1 where id=%2").arg(client).arg(rows(other()).tenancy101));
        ADD_FAILURE() << "stored a tenancy naming another account's client";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("客户属于其他帐套，不能保存！"))) << e.what();
    }
    EXPECT_FALSE(tenant());
}

// The SMS windows' 选择全部 and 选择取消, and the clearing as a window opens,
// tick and clear rows of the account worked in only: at the head office the
// account of the row the operator stands on (as that account's desk's buttons
// would), never another account's ticks; a desk ticks its own rows as before.
TEST_F(HeadOfficeDesk, TheSmsSelectionButtonsKeepToTheAccountWorkedIn)
{
    // Every account's contracts count as due: the setting as each desk reads
    // it, from its account's settings row (the head office working in an
    // account reads that account's).
    if (count(QStringLiteral("select count(*) from fw_data_xzl_my..cs where ztname=%1").arg(quoted(other()))) == 0)
        ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname) values(%1,%1)").arg(quoted(other())));
    ExecSql(QStringLiteral("update fw_data_xzl_my..cs set mq=365"));
    LoadSessionLookups();
    ASSERT_EQ(ContractDueDays, QStringLiteral("365"));
    struct Case {
        const char* form;
        std::function<SmsBatchForm*()> make;
        QString table, flag, rows;   // the rows the window lists and ticks
    };
    const Case cases[] = {
        {"TfrmDx", [] { return new TfrmDx; }, "cb", "isqdtf", "isover=0 and istrue=1"},
        {"TfrmDx1", [] { return new TfrmDx1; }, "baseinfo", "expand11", "flag=2 and istrue=1"},
        {"TfrmDx3", [] { return new TfrmDx3; }, "client_into", "is_field1", "istrue=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        headOffice();
        // The other account's desk has ticked its rows.
        mark(c.table, c.flag, c.rows, other(), 1);
        mark(c.table, c.flag, c.rows, mine(), 1);
        auto before = snapshot(other());
        std::unique_ptr<SmsBatchForm> form(c.make());
        form->show();
        EXPECT_TRUE(unchanged(other(), before)) << "opening";
        EXPECT_EQ(marked(c.table, c.flag, c.rows, mine()), count(QStringLiteral("select count(*) from %1 where %2 and ztname=%3")
                                                                      .arg(c.table, c.rows, quoted(mine()))))
            << "no account is worked in as the window opens at the head office";
        ClientDataSet* listed = form->cxGridDBTableView1->dataSet();
        ASSERT_TRUE(listed && listed->Locate(QStringLiteral("ztname"), tv::data::Value(mine())));

        mark(c.table, c.flag, c.rows, other(), 0);
        mark(c.table, c.flag, c.rows, mine(), 0);
        before = snapshot(other());
        QTest::mouseClick(form->btnSelectAll, Qt::LeftButton);
        EXPECT_TRUE(unchanged(other(), before)) << "选择全部";
        EXPECT_GT(marked(c.table, c.flag, c.rows, mine()), 0) << "the account of the row stood on is ticked";

        mark(c.table, c.flag, c.rows, other(), 1);
        before = snapshot(other());
        ASSERT_TRUE(listed->Locate(QStringLiteral("ztname"), tv::data::Value(mine())));
        QTest::mouseClick(form->btnSelectNone, Qt::LeftButton);
        EXPECT_TRUE(unchanged(other(), before)) << "选择取消";
        EXPECT_EQ(marked(c.table, c.flag, c.rows, mine()), 0);
        EXPECT_EQ(ZtName, HeadOfficeName);
        form.reset();

        // A desk ticks its own rows, whichever row it stands on.
        ownAccount();
        mark(c.table, c.flag, c.rows, other(), 0);
        before = snapshot(other());
        form.reset(c.make());
        form->show();
        QTest::mouseClick(form->btnSelectAll, Qt::LeftButton);
        EXPECT_TRUE(unchanged(other(), before));
        EXPECT_GT(marked(c.table, c.flag, c.rows, mine()), 0);
        form.reset();
    }
}

// 清除历史短信记录 at the head office clears the history of the account of
// the history row stood on, as that account's desk's button would.
TEST_F(HeadOfficeDesk, ClearingTheSmsHistoryKeepsToTheAccountOfTheRowStoodOn)
{
    for (const QString& a : {mine(), other()})
        ExecSql(QStringLiteral("insert into dx(thismonth,fw_code,lxr,ztname) values(202405,'A#101','张三',%1)").arg(quoted(a)));
    const auto before = snapshot(other());
    TfrmDx form;
    form.show();
    ASSERT_TRUE(form.cdsDx->Locate(QStringLiteral("ztname"), tv::data::Value(mine())));
    dialogs.yes();
    QTest::mouseClick(form.btnClear, Qt::LeftButton);
    EXPECT_TRUE(unchanged(other(), before));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dx where ztname=%1").arg(quoted(mine()))), 0);
}

// Opening 批量打印 clears the print marks of the account it works in: the
// account of the form it was opened from, and at the head office with none
// no account's marks (another account's desk may be ticking its own).
TEST_F(HeadOfficeDesk, OpeningTheBatchPrintClearsTheMarksOfTheAccountWorkedInOnly)
{
    const QString all = QStringLiteral("1=1");
    for (const QString& a : {mine(), other()})
        mark(QStringLiteral("cb"), QStringLiteral("isqdtf"), all, a, 1);
    auto before = snapshot(other());
    const auto beforeMine = snapshot(mine());
    auto open = [] {
        std::unique_ptr<QWidget> form(tv::core::NamedForm(QStringLiteral("TfrmPl_dytzd"))());
        form->show();
        return form;
    };
    {
        auto form = open();
        EXPECT_GT(DM->cdsCb->RecordCount(), 0) << "every account's unpaid bills are listed";
    }
    EXPECT_TRUE(unchanged(other(), before));
    EXPECT_TRUE(unchanged(mine(), beforeMine));
    {
        const tv::core::AccountScope account(mine());
        auto form = open();
    }
    EXPECT_TRUE(unchanged(other(), before));
    EXPECT_EQ(marked(QStringLiteral("cb"), QStringLiteral("isqdtf"), all, mine()), 0);
}

// A new owner row of the base data is written in the account worked in (the
// head office's own when no row's account is held) and its 楼栋号 offers that
// account's buildings only; editing another account's owner offers that
// account's, each building once.
TEST_F(HeadOfficeDesk, AnOwnerRowOffersTheBuildingsOfItsOwnAccountOnly)
{
    sameBuildings();
    FunctionCode = 678;
    std::unique_ptr<QWidget> form(tv::core::FunctionForm(678)());
    ASSERT_TRUE(form);
    form->show();
    auto* building = tvtest::child<QComboBox>(form.get(), "cbo_yz_ld");
    tvtest::child<QPushButton>(form.get(), "btnAdd")->click();
    EXPECT_EQ(DM->cdsYz->FieldByName(QStringLiteral("ztname")).AsString(), HeadOfficeName);
    EXPECT_EQ(comboItems(building), QStringList{QStringLiteral("H")});
    tvtest::child<QPushButton>(form.get(), "btnCancel")->click();

    ASSERT_TRUE(DM->cdsYz->Locate(QStringLiteral("id"), tv::data::Value(rows(other()).owner)));
    tvtest::child<QPushButton>(form.get(), "btnEdit")->click();
    EXPECT_EQ(comboItems(building), QStringList{QStringLiteral("A")});
    tvtest::child<QPushButton>(form.get(), "btnCancel")->click();
}

// A building label clicked at the head office, where two accounts each have a
// building "A", lists that account's rows only, in every form with the labels.
TEST_F(HeadOfficeDesk, ABuildingLabelListsTheRowsOfItsOwnAccountOnly)
{
    sameBuildings();
    struct Case {
        const char* form;
        int code;   // opened by its function code, else by its class name
        std::function<ClientDataSet*(QWidget*)> listed;
    };
    auto own = [](const char* name) {
        return [name](QWidget* f) { return f->findChild<ClientDataSet*>(QString::fromLatin1(name)); };
    };
    const Case cases[] = {
        {"TfrmSf", 0, [](QWidget*) { return DM->cdsCb; }},
        {"TfrmPl_dytzd", 0, [](QWidget*) { return DM->cdsCb; }},
        {"TfrmOperation", 0, [](QWidget*) { return DM->cdsCb; }},
        {"TfrmSel_fw", 0, own("cdsFw")},
        {"Tfrm_fw_mz", 0, [](QWidget*) { return DM->cdsFw; }},
        {"TfrmFwsx", 0, own("cdsFw")},
        {"TfrmStat_mx3_21", 0, own("cdsZjdq")},
        {"TfrmClient1", 1, own("cdsBill")},
    };
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.form);
        FunctionCode = c.code;
        const tv::core::FormFactory make =
            c.code ? tv::core::FunctionForm(c.code) : tv::core::NamedForm(QString::fromLatin1(c.form));
        ASSERT_TRUE(make);
        std::unique_ptr<QWidget> form(make());
        form->show();
        auto* labels = form->findChild<QWidget*>(QStringLiteral("Panel_ld"));
        ASSERT_TRUE(labels);
        QLabel* a = nullptr;
        for (QLabel* l : labels->findChildren<QLabel*>())
            if (l->property("building").toString() == QLatin1String("A") && l->property("account").toString() == other())
                a = l;
        ASSERT_TRUE(a) << "no label of account " << other().toStdString() << "'s building A";
        EXPECT_EQ(a->text(), QStringLiteral("A（%1）").arg(other()));
        QTest::mouseClick(a, Qt::LeftButton);
        ClientDataSet* list = c.listed(form.get());
        ASSERT_TRUE(list && list->Active());
        const QStringList accounts = column(*list, "ztname");
        EXPECT_FALSE(accounts.isEmpty());
        EXPECT_EQ(accounts.filter(other()).size(), accounts.size()) << accounts.join(QLatin1Char(',')).toStdString();
        form.reset();
        EXPECT_EQ(ZtName, HeadOfficeName);
    }();
}

} // namespace
