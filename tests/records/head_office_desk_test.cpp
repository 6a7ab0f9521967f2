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
#include "tests/support/ModalForms.h"
#include "tests/support/TwoAccounts.h"

#include <QPushButton>
#include <gtest/gtest.h>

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
TEST_F(HeadOfficeDesk, AClientOfAnotherAccountsCurrentTenancyIsStillATenant)
{
    const QString client = QString::number(rows(mine()).client102);
    auto tenant = [&] { return tv::records::HasCurrentTenancy(client, QStringLiteral("A#102"), QStringLiteral("王五"), mine()); };
    EXPECT_FALSE(tenant()) << "its own tenancy has ended";
    ExecSql(QStringLiteral("update client_into set kh_id=%1 where id=%2").arg(client).arg(rows(other()).tenancy101));
    EXPECT_TRUE(tenant());
}

} // namespace
