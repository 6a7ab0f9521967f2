// A head-office form holds the account of the row it works on for as long as
// it is open: minimised and restored, with the main window minimised and
// restored (the window system takes the program's dialogs along), it still
// works in that account and offers that account's lists; closed, the session
// is back in the account logged in to. The forms are opened as the operator
// opens them, shown modally by the program, and minimised as the window
// system does it.
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/GridView.h"
#include "records/ProgramForms.h"
#include "tests/support/FailingRequests.h"
#include "tests/support/ModalForms.h"
#include "tests/support/TwoAccounts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using tv::data::ClientDataSet;

class HeadOfficeWindow : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        sameListsOtherNumbers();
        headOfficeLists();
        RegisterProgramForms();
        headOffice();
        LoadSessionLookups();
        main.setWindowTitle(QStringLiteral("Tenvoro物业租赁系统"));
        main.show();
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    // The accounts of the rows a list offers (its keys are ids of base rows).
    std::set<QString> accountsOffered(QComboBox* box) const
    {
        std::set<QString> out;
        for (int i = 0; box && i < box->count(); ++i) {
            const QString id = box->itemData(i).toString();
            if (id.isEmpty())
                continue;
            ClientDataSet ds;
            OpenSql(QStringLiteral("select ztname from fw_data_xzl_my..baseinfo where id=%1").arg(id.toLongLong()), &ds);
            out.insert(ds.RecordCount() ? ds.Fields(0).AsString() : QStringLiteral("no row ") + id);
        }
        return out;
    }

    // The form's lists stand on the row of that id.
    static void standOn(QWidget* form, qint64 id)
    {
        bool found = false;
        for (tv::widgets::GridView* g : form->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (ds && ds->Active() && ds->FindField(QStringLiteral("id")))
                found = ds->Locate(QStringLiteral("id"), tv::data::Value(id)) || found;
        }
        ASSERT_TRUE(found) << "no list of the form shows row " << id;
    }

    // The window system's minimise of the window, then its restore.
    static void minimiseAndRestore(const std::vector<QWidget*>& windows)
    {
        for (QWidget* w : windows)
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        for (QWidget* w : windows)
            EXPECT_TRUE(w->isMinimized()) << w->metaObject()->className();
        for (QWidget* w : windows)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        QApplication::processEvents();
    }

    // Inside the form working in `account`'s row: the form minimised and
    // restored, then the main window with the program's dialogs; each time
    // the session works in that account and `list` offers its rows only.
    void holdsItsAccount(QDialog* form, const QString& account, const char* list)
    {
        auto* box = tvtest::child<QComboBox>(form, QString::fromLatin1(list));
        ASSERT_EQ(ZtName, account) << "the form works in the row's account as it starts";
        ASSERT_EQ(accountsOffered(box), std::set<QString>{account});
        minimiseAndRestore({form});
        EXPECT_EQ(ZtName, account) << "after the form was minimised and restored";
        EXPECT_EQ(accountsOffered(box), std::set<QString>{account}) << "after the form was minimised and restored";
        std::vector<QWidget*> all{&main};
        for (QDialog* d : tv::ui::FormRunner::openForms())
            all.push_back(d);
        minimiseAndRestore(all);
        EXPECT_EQ(ZtName, account) << "after the main window was minimised and restored";
        EXPECT_EQ(accountsOffered(box), std::set<QString>{account}) << "after the main window was minimised and restored";
    }

    QMainWindow main;
};

// 房屋信息 and 基础资料 收入, each 编辑 on the other account's row.
TEST_F(HeadOfficeWindow, AnEditKeepsTheRowsAccountThroughAMinimiseUntilTheFormCloses)
{
    struct Case {
        const char* what;
        int code;
        qint64 row;
        const char* list;
    };
    const Case cases[] = {
        {"房屋信息 编辑", 14, rows(other()).house101, "lcb_fwlx"},
        {"基础资料 收入 编辑", 17, lists(other()).income, "cbo_srbank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool reached = false;
        forms.expect([&](QDialog* form) {
            reached = true;
            standOn(form, c.row);
            tvtest::child<QPushButton>(form, QStringLiteral("btnEdit"))->click();
            holdsItsAccount(form, other(), c.list);
            form->close();
            QApplication::processEvents();
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(ZtName, HeadOfficeName) << "after the form closed";
        });
        FunctionCode = c.code;
        tv::core::ShowFunctionForm(tv::core::FunctionForm(c.code), QString());
        EXPECT_TRUE(reached);
        EXPECT_EQ(ZtName, HeadOfficeName);
    }
}

// 入住登记 from the house list on the other account's vacant house: the
// check-in keeps the house's account through a minimise, its client picker
// lists that account's clients only; when it closes the list works in the
// login account again.
TEST_F(HeadOfficeWindow, ACheckInKeepsTheHousesAccountThroughAMinimise)
{
    QStringList listed;
    forms.expect([&](QDialog* houses) {
        standOn(houses, rows(other()).house102);
        forms.expect([&](QDialog* checkIn) {
            holdsItsAccount(checkIn, other(), "cbxBank");
            forms.expect([&](QDialog* picker) {
                if (auto* clients = picker->findChild<ClientDataSet*>(QStringLiteral("cdsClient")))
                    for (clients->First(); !clients->Eof(); clients->Next())
                        listed << clients->FieldByName(QStringLiteral("ztname")).AsString();
                picker->reject();
            });
            tvtest::child<QPushButton>(checkIn, QStringLiteral("btnSel"))->click();
            checkIn->close();
        });
        tvtest::child<QPushButton>(houses, QStringLiteral("BitBtn3"))->click();
        EXPECT_EQ(ZtName, HeadOfficeName) << "after the check-in closed";
        houses->close();
    });
    FunctionCode = 14;
    tv::core::ShowFunctionForm(tv::core::FunctionForm(14), QString());
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.filter(other()).size(), listed.size()) << listed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(ZtName, HeadOfficeName);
}

// What closes a window: the program's own hide, close() or a dialog's
// done(); a window not shown yet (a form taking its row's account as it is
// built) takes it, a closed one takes none until it is shown again.
TEST_F(HeadOfficeWindow, AWindowHoldsItsAccountFromItsMakingUntilItCloses)
{
    QDialog form;
    tv::core::TakeRowAccount(&form, other());
    EXPECT_EQ(ZtName, other()) << "taken as it is built";
    form.show();
    minimiseAndRestore({&form});
    EXPECT_EQ(ZtName, other());
    form.accept();
    EXPECT_EQ(ZtName, HeadOfficeName) << "done() closes it";
    tv::core::TakeRowAccount(&form, other());
    EXPECT_EQ(ZtName, HeadOfficeName) << "a closed window takes no account";
    form.show();
    tv::core::TakeRowAccount(&form, other());
    EXPECT_EQ(ZtName, other()) << "shown again";
    form.hide();
    EXPECT_EQ(ZtName, HeadOfficeName) << "hidden by the program";
}

// A settings read that fails as the head office starts working in an
// account leaves none of the previous account's settings in force: that
// account's defaults stand until they are read, which the next take of an
// account tries again.
TEST_F(HeadOfficeWindow, ASettingsReadThatFailsOnASwitchKeepsNoOtherAccountsSettings)
{
    const QString o = quoted(other());
    ExecSql(QStringLiteral("update fw_data_xzl_my..cs set comp='甲公司',mrjz=12,rs=3,mq=30 where ztname=%1").arg(o));
    ExecSql(QStringLiteral("update fw_data_xzl_my..cs set comp='总部',mrjz=5,rs=1,mq=90 where ztname='总公司'"));
    LoadSessionLookups();
    ASSERT_EQ(CompanyName, QStringLiteral("总部"));
    {
        tvtest::FailingRequests fail;
        fail.failAt(1, tv::remote::RequestFault::ServerError);
        const tv::core::AccountScope account(other());
        ASSERT_FALSE(fail.failedRequest().isEmpty()) << "the settings are read as the account changes";
        EXPECT_EQ(ZtName, other());
        EXPECT_EQ(CompanyName, other()) << "an account's name stands for its company until its row is read";
        EXPECT_EQ(DefaultSettleDay, QString());
        EXPECT_EQ(SettleAdvanceDays, QStringLiteral("0"));
        EXPECT_EQ(ContractDueDays, QStringLiteral("60"));
        fail.reset();
        const tv::core::AccountScope again(other());
        EXPECT_EQ(CompanyName, QStringLiteral("甲公司")) << "read at the next take";
        EXPECT_EQ(DefaultSettleDay, QStringLiteral("12"));
        EXPECT_EQ(SettleAdvanceDays, QStringLiteral("3"));
        EXPECT_EQ(ContractDueDays, QStringLiteral("30"));
    }
    EXPECT_EQ(CompanyName, QStringLiteral("总部"));
    EXPECT_EQ(DefaultSettleDay, QStringLiteral("5"));
}

} // namespace
