// A head-office form whose list holds rows of several accounts never works in
// one of them: a cell typed into one row runs in that row's account and the
// form is back in the list's account as the row is written, so what it does
// over the whole list afterwards (批量抄表's 审核并计算费用) covers every
// account the list holds, each row as its own desk does it. A form working on
// one of the head office's own rows is 总公司's desk: its own rows only.
#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "records/ProgramForms.h"
#include "tenancy/readings/uOperation2.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tests/support/ModalForms.h"
#include "tests/support/OperatorInput.h"
#include "tests/support/TwoAccounts.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>

namespace {

using tv::data::ClientDataSet;
using Lines = QList<QStringList>;

std::string text(const Lines& l)
{
    QStringList out;
    for (const QStringList& line : l)
        out << line.join(QLatin1Char('|'));
    return out.join(QLatin1Char('\n')).toStdString();
}

// A cell typed as the operator types it: a click on the cell, the digits
// (the first opens the cell's editor), Enter.
void typeCell(tv::widgets::GridView* grid, int row, const QString& field, const QString& value)
{
    const QModelIndex index = grid->model()->index(row, grid->columnByField(field));
    static_cast<QTableView*>(grid)->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    tvtest::typeKeys(value);
    tvtest::press(Qt::Key_Return);
    QApplication::processEvents();   // the cell is written as Enter's turn comes
}

int rowOf(ClientDataSet& list, const QString& account)
{
    for (int r = 0; r < list.RecordCount(); ++r)
        if (list.cellText(r, list.FieldIndex(QStringLiteral("ztname"))).trimmed() == account)
            return r;
    return -1;
}

// A list of every account's houses whose order numbers are typed in place,
// the edit starting with the first cell typed (as 批量抄表 and 顺序调整 do).
class TypedList : public EditCycleForm {
public:
    TypedList()
    {
        list = new ClientDataSet(this);
        auto* source = new tv::widgets::DataSource(list, this);
        editsDataSet(list);
        connect(source, &tv::widgets::DataSource::stateChanged, this, [this] {
            if (!editing_ && list->State() == tv::data::DataSetState::Edit)
                setEditing(true);
        });
        // What the row's own rules would read while the cell is written.
        connect(list, &ClientDataSet::fieldChanged, this, [this](int) { accountsWhileTyped << ZtName; });
        grid = new tv::widgets::GridView(this);
        grid->setDataSource(source);
        grid->setEditable(true);
        grid->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
        grid->addColumn({.caption = QStringLiteral("顺序序号"), .fieldName = QStringLiteral("bm_id"), .readOnly = false});
        (new QVBoxLayout(this))->addWidget(grid);
    }
    ClientDataSet* list = nullptr;
    tv::widgets::GridView* grid = nullptr;
    QStringList accountsWhileTyped;

protected:
    void setEditing(bool on) override
    {
        editing_ = on;
        if (on)
            markEditStart();
    }
};

// A form editing one stored row, its edit flagged by 编辑.
class OneRow : public EditCycleForm {
public:
    explicit OneRow(ClientDataSet* row) { editsDataSet(row); }
    void edit(ClientDataSet& row)
    {
        row.Edit();
        setEditing(true);
    }
    void leave(ClientDataSet& row) { cancelEditing(row); }
};

class HeadOfficeAccountLists : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        prepare();
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    // The month's houses due for a reading with settings that differ (mine
    // settles 5 days ahead, the other and the head office do not; the
    // other's A#101 is paid until the 25th, so its desk reads it this month).
    void prepare()
    {
        sameListsOtherNumbers();
        ExecSql(QStringLiteral("delete from fw_data_xzl_my..cb where thismonth='202405'"));
        ExecSql(QStringLiteral("update baseinfo set zjyxq='2024-05-25' where id=%1").arg(rows(other()).house101));
        if (count(QStringLiteral("select count(*) from fw_data_xzl_my..cs where ztname=%1").arg(quoted(HeadOfficeName))) == 0)
            ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname,mrjz,ismoney,rs,mq,ls,ls3,rs3) "
                                   "values(%1,%1,0,1,0,20,4,2,5)")
                        .arg(quoted(HeadOfficeName)));
        ExecSql(QStringLiteral("update fw_data_xzl_my..cs set rs=-5 where ztname=%1").arg(quoted(mine())));
        ExecSql(QStringLiteral("update fw_data_xzl_my..cs set rs=0 where ztname in (%1,%2)")
                    .arg(quoted(other()), quoted(HeadOfficeName)));
        WaterItemName = QStringLiteral("水");
        PowerItemName = QStringLiteral("电");
        NoUtilityCharging.clear();
        MeterComPort.clear();
    }

    void workAs(const QString& account)
    {
        if (account == HeadOfficeName)
            headOffice();
        else
            SetAccountName(account);
        LoadSessionLookups();
    }

    // 批量抄表 at `at` (a desk or the head office): the month's list, the
    // readings of `typed` (account -> water and power used) typed into each
    // account's row with keys, 审核并计算费用 clicked. The month's bills
    // then, every column but the id, the run's log rows by account and the
    // work rows kept after the run (the desk's own, every account's at 总公司).
    Lines batch(const QString& at, const std::map<QString, std::pair<int, int>>& typed, Lines* logRows, Lines* workRows)
    {
        workAs(at);
        {
            TfrmOperation2 f;
            f.show();
            QApplication::setActiveWindow(&f);
            f.RzSpinEdit1->setValue(2024);
            f.RzSpinEdit2->setValue(5);
            f.btnRefresh->click();
            ClientDataSet& list = *f.cdsStat;
            for (const auto& [account, used] : typed) {
                const int row = rowOf(list, account);
                if (row < 0)
                    continue;   // another desk's row
                const auto reading = [&](const char* field) {
                    return list.cellText(row, list.FieldIndex(QString::fromLatin1(field))).toDouble();
                };
                const QString water = QString::number(reading("lsyl") + used.first);
                const QString power = QString::number(reading("ydl") + used.second);
                typeCell(f.cxGridDBTableView1, row, QStringLiteral("ls"), water);
                typeCell(f.cxGridDBTableView1, row, QStringLiteral("df"), power);
                EXPECT_EQ(list.cellText(row, list.FieldIndex(QStringLiteral("df"))), power);
            }
            dialogs.clear();
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
            EXPECT_TRUE(dialogs.contains(QStringLiteral("处理完毕！"))) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
            memo_ += f.Memo1->toPlainText() + QLatin1Char('\n');
        }
        EXPECT_EQ(ZtName, at) << "the form gave its account back";
        ownAccount();
        Lines bills;
        for (QStringList row : server.rows(QStringLiteral("select * from cb where thismonth='202405' order by ztname,fw_id"))) {
            row.removeFirst();   // the id
            bills << row;
        }
        *logRows = server.rows(QStringLiteral("select ztname,count(*) from log1 where gn='批量结算' group by ztname order by ztname"));
        *workRows = server.rows(QStringLiteral("select * from plcb") + (at == HeadOfficeName ? QString() : QStringLiteral(" where ztname=") + quoted(at))
                                + QStringLiteral(" order by ztname,fw_id"));
        return bills;
    }

    void afresh()
    {
        rebuild(false);
        prepare();
    }

    QString memo_;
};

// The rule where every form passes: a cell typed into one row of a list of
// several accounts is written in that row's account, and the form is back in
// the list's (every account's) as soon as the row is written, its edit (the
// typed rows) going on; a statement over the list then covers every account.
TEST_F(HeadOfficeAccountLists, ACellTypedInOneRowRunsInThatRowsAccountAndReturns)
{
    headOffice();
    LoadSessionLookups();
    TypedList f;
    OpenSql(QStringLiteral("select * from baseinfo where flag=4 order by ztname,id"), f.list);
    f.show();
    QApplication::setActiveWindow(&f);
    const int houses = count(QStringLiteral("select count(*) from baseinfo where flag=4"));
    ASSERT_GT(rowOf(*f.list, mine()), -1);
    ASSERT_GT(rowOf(*f.list, other()), -1);

    for (const QString& account : {other(), mine()}) {
        SCOPED_TRACE(account.toStdString());
        f.accountsWhileTyped.clear();
        typeCell(f.grid, rowOf(*f.list, account), QStringLiteral("bm_id"), QStringLiteral("7"));
        EXPECT_EQ(f.accountsWhileTyped, QStringList{account}) << "the row is written in its own account";
        EXPECT_TRUE(f.Editing()) << "the typed rows wait for the form's save";
        EXPECT_EQ(ZtName, HeadOfficeName);
        EXPECT_TRUE(ZtAndClause.isEmpty()) << ZtAndClause.toStdString();
        EXPECT_EQ(tv::core::FormAccount(&f), HeadOfficeName);
        EXPECT_EQ(count(QStringLiteral("select count(*) from baseinfo where flag=4") + ZtAndClause), houses);
    }
    EXPECT_EQ(f.list->ChangeCount(), 2);
}

// 批量抄表 at the head office with both accounts' A#101 listed and readings
// typed (into one row, into both): each house is billed exactly as its own
// desk bills it from the same readings, and each account gets its own log
// row of the run.
TEST_F(HeadOfficeAccountLists, TypedReadingsAreBilledAsEachRowsDeskBillsThem)
{
    const std::map<QString, std::pair<int, int>> cases[] = {
        {{other(), {7, 70}}},
        {{mine(), {5, 30}}, {other(), {7, 70}}},
    };
    for (const auto& typed : cases) {
        SCOPED_TRACE(typed.size());
        afresh();
        Lines log, aWork, bWork, hWork;
        const Lines a = batch(mine(), typed, &log, &aWork);
        ASSERT_EQ(a.size(), 1) << memo_.toStdString();
        afresh();
        const Lines b = batch(other(), typed, &log, &bWork);
        ASSERT_EQ(b.size(), 1) << memo_.toStdString();
        afresh();
        const Lines h = batch(HeadOfficeName, typed, &log, &hWork);
        EXPECT_EQ(text(h), text(a + b)) << memo_.toStdString();
        EXPECT_EQ(text(log), text({{mine(), "1"}, {other(), "1"}}));
        // The work rows stay after the run, each account's as its desk keeps them.
        EXPECT_FALSE(aWork.isEmpty());
        EXPECT_FALSE(bWork.isEmpty());
        EXPECT_EQ(text(hWork), text(aWork + bWork));
        memo_.clear();
    }
}

// 总公司 editing a stored row of its own is its own desk: its statements
// find its own rows only until the edit ends, then every account's again.
TEST_F(HeadOfficeAccountLists, AnEditOfTheHeadOfficesOwnRowWorksAsItsDesk)
{
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand10,ztname) values(702,4,'H#1',0,%1)").arg(quoted(HeadOfficeName)));
    headOffice();
    LoadSessionLookups();
    const QString houses = QStringLiteral("select count(*) from baseinfo where flag=4");
    ClientDataSet row;
    OpenSql(QStringLiteral("select * from baseinfo where id=702"), &row);
    OneRow f(&row);
    f.show();
    f.edit(row);
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='总公司'"));
    EXPECT_EQ(count(houses + ZtAndClause), 1);
    f.leave(row);
    EXPECT_TRUE(ZtAndClause.isEmpty()) << ZtAndClause.toStdString();
    EXPECT_EQ(count(houses + ZtAndClause), count(houses));
    EXPECT_GT(count(houses), 1);
}

// An action on a row of the head office's own works as its desk, and the
// list it reads again as it ends is read as the list was filled: every
// account's rows.
TEST_F(HeadOfficeAccountLists, AListReadAgainAfterAnActionOnAnOwnRowShowsEveryAccount)
{
    headOffice();
    LoadSessionLookups();
    const QString houses = QStringLiteral("select * from baseinfo where flag=4");
    ClientDataSet list;
    ASSERT_TRUE(LoadList(houses + ZtAndClause, &list));
    const int all = list.RecordCount();
    {
        const tv::core::AccountScope action(HeadOfficeName);
        EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='总公司'"));
        ReadListAgain(&list, [&] { LoadList(houses + ZtAndClause, &list); });
        EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='总公司'")) << "the action's desk again";
    }
    EXPECT_EQ(list.RecordCount(), all);
    EXPECT_TRUE(ZtAndClause.isEmpty());
}

// 入住登记 on a house of the head office's own is 总公司's desk: its client
// picker lists 总公司's clients only, and a client of another account (a
// pick made elsewhere) is refused naming the client, not the house. With
// the form gone the head office sees every account again.
TEST_F(HeadOfficeAccountLists, ACheckInOnTheHeadOfficesOwnHouseWorksAsItsDesk)
{
    const QString office = quoted(HeadOfficeName);
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(700,305,'现金',%1)").arg(office));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,ztname) values(701,16,'总部','总部','H',%1)").arg(office));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,dxze,expand7,expand10,myzj,zjyxq,ztname) "
                           "values(702,4,'H#1','H#1','H',0,800,'2024-05-01',%1)")
                .arg(office));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(703,2,'李四','李四',%1)").arg(office));
    RegisterProgramForms();
    headOffice();
    LoadSessionLookups();

    PickedHouseId = QStringLiteral("702");
    PickedCode = QStringLiteral("H#1");
    FunctionCode = 3;
    std::unique_ptr<QWidget> form(tv::core::NamedForm(QStringLiteral("TfrmRz"))());
    ASSERT_TRUE(form);
    form->show();
    auto* bank = tvtest::child<QComboBox>(form.get(), "cbxBank");
    bank->setCurrentIndex(bank->findData(QStringLiteral("700")));
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='总公司'"));

    QStringList listed;
    forms.expect([&](QDialog* picker) {
        if (auto* clients = picker->findChild<ClientDataSet*>(QStringLiteral("cdsClient")))
            for (int r = 0; r < clients->RecordCount(); ++r)
                listed << clients->cellText(r, clients->FieldIndex(QStringLiteral("ztname"))).trimmed();
        // Another account's client, as a pick made elsewhere would hand it over.
        PickedId = QString::number(rows(other()).client102);
        PickedName = QStringLiteral("王五");
        picker->accept();
    });
    tvtest::child<QPushButton>(form.get(), "btnSel")->click();
    EXPECT_EQ(listed, QStringList{HeadOfficeName});

    dialogs.clear();
    tvtest::child<QPushButton>(form.get(), "btnOk")->click();
    // (The refusal goes on to say where such rows are repaired.)
    EXPECT_TRUE(dialogs.texts().join(QLatin1Char('\n')).contains(QStringLiteral("客户属于其他帐套，不能保存！")))
        << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where fw_id=702")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from baseinfo where id=%1 and expand8=702").arg(rows(other()).client102)), 0);

    form.reset();
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_TRUE(ZtAndClause.isEmpty());
}

} // namespace
