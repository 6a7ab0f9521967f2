// What a head-office list shows is decided by the login, whatever account a
// form works in for a while (an edit of another account's row): its 帐套
// column, the accounts it lists and reads again, and what its whole-list
// statement covers. A list opened on one row shows that row's account's rows;
// a building of no account stands for the rows of no account.
#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"
#include "records/ProgramForms.h"
#include "records/basedata/uBaseinfo.h"
#include "records/journal/uStat_mx.h"
#include "records/payments/PaymentOutForms.h"
#include "records/payments/uYz_fk1.h"
#include "records/payments/uSel_yz.h"
#include "tenancy/billing/uSf.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/houses/uFwsx.h"
#include "tenancy/meters/uFw_db.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tests/support/ModalForms.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tv::data::ClientDataSet;
using tv::widgets::GridView;

class HeadOfficeListRows : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        sameListsOtherNumbers();
        RegisterProgramForms();
        preview = std::make_unique<TFrmPreView>(nullptr);
        headOffice();
        LoadSessionLookups();
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        CanCollectRent = CanCorrectCharges = CanForceChange = CanViewJournal = true;
    }
    void TearDown() override
    {
        forms_.clear();
        preview.reset();
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    // A form of the program opened as the menu opens it (by its function
    // code, else by its class name) and shown.
    QWidget* open(int functionCode, const char* className = nullptr)
    {
        FunctionCode = functionCode;
        const tv::core::FormFactory factory = className ? tv::core::NamedForm(QString::fromLatin1(className))
                                                        : tv::core::FunctionForm(functionCode);
        if (!factory)
            return nullptr;
        forms_.emplace_back(factory());
        QWidget* f = forms_.back().get();
        f->show();
        QApplication::setActiveWindow(f);
        return f;
    }

    // The window system's minimise of the window, then its restore.
    static void minimiseAndRestore(QWidget* w)
    {
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        QApplication::processEvents();
    }

    // The accounts the grid's 帐套 column shows, row by row, as the operator
    // sees them: the column shown and not under the columns that stay at the
    // left (those show it in their own view); "" when it shows none.
    static QStringList accountColumn(GridView* g)
    {
        const int c = g->columnByCaption(QStringLiteral("帐套"));
        if (c < 0 || !g->columnVisible(c))
            return {};
        if (g->isFixedColumn(c)) {
            if (!g->fixedView() || g->fixedView()->isColumnHidden(c))
                return {};
        } else if (g->horizontalHeader()->sectionViewportPosition(c) < g->fixedWidth()) {
            return {};
        }
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->displayText(r, c).trimmed();
        return out;
    }
    static QStringList distinct(QStringList l)
    {
        l.removeDuplicates();
        l.sort();
        return l;
    }
    QStringList both() const { return distinct({mine(), other()}); }

    static bool standOn(ClientDataSet* rows, qint64 id) { return rows->Locate(QStringLiteral("id"), tv::data::Value(id)); }

    // The grid of `form` over `rows`.
    static GridView* gridOver(QWidget* form, const ClientDataSet* rows)
    {
        for (GridView* g : form->findChildren<GridView*>())
            if (g->dataSet() == rows && g->isVisibleTo(form))
                return g;
        return nullptr;
    }

    std::unique_ptr<TFrmPreView> preview;
    std::vector<std::unique_ptr<QWidget>> forms_;
};

// --- the 帐套 column through a minimise and restore in the middle of an edit ----------------

struct EditCase {
    const char* name;
    int function;
    const char* className;
    ClientDataSet* TDM::*rows;   // the list, a data-module list (else the form's own, below)
    const char* formRows;        // the form's own list's objectName
    qint64 (*row)(const TwoAccounts&, const QString& account);
    std::function<void(QWidget*, GridView*)> startEdit;
    // A number typed into a list of several accounts: the form works in none
    // of them once the cell is written (the head office's view stays).
    bool inPlace = false;
};

struct RowsOf : TwoAccounts {
    static qint64 house(const TwoAccounts& t, const QString& a) { return static_cast<const RowsOf&>(t).rows(a).house101; }
    static qint64 bill(const TwoAccounts& t, const QString& a) { return static_cast<const RowsOf&>(t).rows(a).unpaidBill; }
    static qint64 income(const TwoAccounts& t, const QString& a) { return static_cast<const RowsOf&>(t).lists(a).income; }
};

void clickButton(QWidget* form, const char* name)
{
    auto* b = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    b->click();
}

// A number typed into the current row's 顺序序号 cell.
void typeOrder(QWidget*, GridView* g)
{
    const int row = g->dataSet()->RecNo() - 1;
    ASSERT_TRUE(g->model()->setData(g->model()->index(row, g->columnByField(QStringLiteral("bm_id"))), QStringLiteral("7"),
                                    Qt::EditRole));
}

const EditCase kEditCases[] = {
    {"房屋信息管理 编辑", 14, nullptr, &TDM::cdsFw, nullptr, &RowsOf::house,
     [](QWidget* f, GridView*) { clickButton(f, "btnEdit"); }},
    {"租户交钱 编辑", 28, nullptr, &TDM::cdsCb, nullptr, &RowsOf::bill, [](QWidget* f, GridView*) { clickButton(f, "BitBtn17"); }},
    {"顺序调整 typed", 0, "TfrmFwsx", nullptr, "cdsFw", &RowsOf::house, typeOrder, true},
    {"基础资料 其他收入 编辑", 17, nullptr, &TDM::cdsSbpc, nullptr, &RowsOf::income,
     [](QWidget* f, GridView*) { clickButton(f, "btnEdit"); }},
};

class AccountColumnMidEdit : public HeadOfficeListRows, public ::testing::WithParamInterface<EditCase> {};

// At the head office the list shows each row's account; an edit of the
// other account's row works in that account, and the form minimised and
// restored then still shows the 帐套 column, through the edit and after it.
TEST_P(AccountColumnMidEdit, TheAccountColumnStaysThroughAMinimise)
{
    const EditCase& c = GetParam();
    PrevFunctionCode = 3;
    QWidget* f = open(c.function, c.className);
    ASSERT_TRUE(f);
    ClientDataSet* rows = c.rows ? DM->*c.rows : f->findChild<ClientDataSet*>(QString::fromLatin1(c.formRows));
    ASSERT_TRUE(rows);
    GridView* g = gridOver(f, rows);
    ASSERT_TRUE(g);
    ASSERT_EQ(distinct(accountColumn(g)), both());
    ASSERT_TRUE(standOn(rows, c.row(*this, other())));
    c.startEdit(f, g);
    const QString working = c.inPlace ? HeadOfficeName : other();
    ASSERT_EQ(ZtName, working) << "an edit works in the row's account, a typed cell of the list in none";
    minimiseAndRestore(f);
    EXPECT_EQ(ZtName, working);
    EXPECT_EQ(distinct(accountColumn(g)), both()) << "after a minimise and restore in the middle of the edit";
    dialogs.yes();   // 数据已修改，是否放弃修改？ where something was typed
    forms_.clear();
    EXPECT_EQ(ZtName, HeadOfficeName);
}

std::string editCaseName(const ::testing::TestParamInfo<EditCase>& info)
{
    static const char* ascii[] = {"Houses", "Payment", "DisplayOrder", "BaseinfoIncome"};
    return ascii[info.index];
}

INSTANTIATE_TEST_SUITE_P(ListForms, AccountColumnMidEdit, ::testing::ValuesIn(kEditCases), editCaseName);

// --- 财务流水帐 ---------------------------------------------------------------------------

// The journal of both accounts shows the 帐套 column (the first of the
// columns that stay at the left), so its two A#101 rows and the two accounts'
// documents of one number are told apart; opened from 银行流水查询 of the
// bank page too.
TEST_F(HeadOfficeListRows, TheJournalShowsTheAccountColumn)
{
    {
        auto* f = qobject_cast<TfrmStat_mx*>(open(0, "TfrmStat_mx"));
        ASSERT_TRUE(f);
        f->dtStart->setDate(QDate(2024, 1, 1));
        f->dtEnd->setDate(QDate(2024, 5, 31));
        f->btnQuery->click();
        ASSERT_GT(f->cdsBill->RecordCount(), 2);
        QStringList expected;
        for (int r = 0; r < f->cdsBill->RecordCount(); ++r)
            expected << f->cdsBill->cellText(r, f->cdsBill->FieldIndex(QStringLiteral("ztname"))).trimmed();
        ASSERT_EQ(distinct(expected), both());
        EXPECT_EQ(accountColumn(f->cxGrid), expected);
        forms_.clear();
    }
    // 银行流水查询 on the other account's 现金.
    FunctionCode = 305;
    auto* banks = qobject_cast<TfrmBaseinfo*>(open(305));
    ASSERT_TRUE(banks);
    ASSERT_TRUE(standOn(DM->cdsSflx, lists(other()).cash));
    bool reached = false;
    forms.expect([&](QDialog* d) {
        reached = true;
        auto* f = qobject_cast<TfrmStat_mx*>(d);
        ASSERT_TRUE(f);
        ASSERT_GT(f->cdsBill->RecordCount(), 0);
        QStringList expected;
        for (int r = 0; r < f->cdsBill->RecordCount(); ++r)
            expected << f->cdsBill->cellText(r, f->cdsBill->FieldIndex(QStringLiteral("ztname"))).trimmed();
        EXPECT_EQ(accountColumn(f->cxGrid), expected);
        d->accept();
    });
    banks->N_yhls->trigger();
    EXPECT_TRUE(reached);
}

// --- the owner picker ------------------------------------------------------------------------

// The owner picker of a new owner slip shows each owner's account: the two
// "赵业主" of A#101 are told apart.
TEST_F(HeadOfficeListRows, TheOwnerPickerShowsEachOwnersAccount)
{
    TfrmSel_yz picker;
    picker.show();
    ASSERT_EQ(picker.cdsYz->RecordCount(), 2);
    QStringList expected;
    for (int r = 0; r < picker.cdsYz->RecordCount(); ++r)
        expected << (picker.cdsYz->cellText(r, picker.cdsYz->FieldIndex(QStringLiteral("id")))
                             == QString::number(rows(mine()).owner)
                         ? mine()
                         : other());
    EXPECT_EQ(accountColumn(picker.cxGrid1), expected);
}

// --- 查看付款情况 / 查看固定付款情况 --------------------------------------------------------

// On the other account's owner (or fixed expense) of the same room code (or
// title) as this account's, the payments listed are that account's only,
// and their sum with them.
TEST_F(HeadOfficeListRows, ThePaymentsOfARowAreItsOwnAccounts)
{
    struct Case {
        const char* what;
        int function;
        QAction* TfrmBaseinfo::*entry;
        ClientDataSet* TDM::*rows;
        qint64 row;
        qint64 payment;
    };
    const Case cases[] = {
        {"业主 查看付款情况", 678, &TfrmBaseinfo::N_yz_fkqk, &TDM::cdsYz, rows(other()).owner, lists(other()).ownerPayment},
        {"固定支出 查看固定付款情况", 567, &TfrmBaseinfo::N_gd_fkqk, &TDM::cdsGdzc, lists(other()).fixedExpense,
         lists(other()).fixedPayment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = qobject_cast<TfrmBaseinfo*>(open(c.function));
        ASSERT_TRUE(page);
        ASSERT_TRUE(standOn(DM->*c.rows, c.row));
        QStringList listed;
        bool reached = false;
        forms.expect([&](QDialog* d) {
            reached = true;
            auto* list = qobject_cast<TfrmPaymentList*>(d);
            ASSERT_TRUE(list);
            ClientDataSet* p = list->payments();
            for (int r = 0; r < p->RecordCount(); ++r)
                listed << p->cellText(r, p->FieldIndex(QStringLiteral("id")));
            d->reject();
        });
        (page->*c.entry)->trigger();
        EXPECT_TRUE(reached);
        EXPECT_EQ(listed, QStringList{QString::number(c.payment)});
        EXPECT_EQ(ZtName, HeadOfficeName);
        forms_.clear();
    }
}

// --- 租户交钱's lists after an edit ------------------------------------------------------------

// After 编辑 of the other account's bill (saved, or left by the list's own
// reload), the quick search and 全部楼栋 list every account's bills.
TEST_F(HeadOfficeListRows, ThePaymentListsAfterAnEditListEveryAccount)
{
    auto* sf = qobject_cast<TfrmSf*>(open(28));
    ASSERT_TRUE(sf);
    auto billAccounts = [] {
        QStringList out;
        for (int r = 0; r < DM->cdsCb->RecordCount(); ++r)
            out << tv::core::RowAccount(*DM->cdsCb, r);
        return distinct(out);
    };
    ASSERT_EQ(billAccounts(), both());
    const struct {
        const char* what;
        std::function<void()> end;   // how the edit ends, if it does before the reload
        std::function<void()> reload;
    } cases[] = {
        {"saved, then 房号 + Enter", [&] { sf->BitBtn6->click(); },
         [&] {
             sf->Edit1->setFocus();
             sf->Edit1->setText(QStringLiteral("A#101"));
             QTest::keyClick(sf->Edit1, Qt::Key_Return);
         }},
        {"saved, then 全部楼栋", [&] { sf->BitBtn6->click(); }, [&] { sf->Panel_ld->click(QStringLiteral("全部楼栋")); }},
        {"房号 + Enter while editing", {},
         [&] {
             sf->Edit1->setFocus();
             sf->Edit1->setText(QStringLiteral("A#101"));
             QTest::keyClick(sf->Edit1, Qt::Key_Return);
         }},
        {"全部楼栋 while editing", {}, [&] { sf->Panel_ld->click(QStringLiteral("全部楼栋")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(standOn(DM->cdsCb, rows(other()).unpaidBill));
        sf->BitBtn17->click();
        ASSERT_EQ(ZtName, other());
        if (c.end)
            c.end();
        c.reload();
        EXPECT_EQ(billAccounts(), both());
        EXPECT_EQ(ZtName, HeadOfficeName);
        // Whatever the list holds now, the next case starts from every account's bills.
        sf->btnRefresh->click();
    }
}

// --- 房屋排序 清除全部顺序序号 --------------------------------------------------------------------

// Asked while a number is typed into the other account's row, the clear asks
// as every desk asks and clears every account the list holds rows of (each
// as its own desk clears it), not only the typed row's account.
TEST_F(HeadOfficeListRows, TheDisplayOrderClearCoversEveryAccountOfTheList)
{
    ExecSql(QStringLiteral("update baseinfo set bm_id=5 where flag=4"));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand10,bm_id,ztname) values(9021,4,'H#1','H',0,5,%1)")
                .arg(quoted(HeadOfficeName)));
    auto* f = qobject_cast<TfrmFwsx*>(open(0, "TfrmFwsx"));
    ASSERT_TRUE(f);
    ASSERT_TRUE(standOn(f->cdsFw, rows(other()).house101));
    typeOrder(f, f->cxGridDBTableView1);
    ASSERT_EQ(ZtName, HeadOfficeName) << "a typed cell of a list of several accounts works in none of them";
    const auto shown = dialogs.count();
    dialogs.yes();   // the question
    dialogs.yes();   // 数据已修改，是否放弃修改？
    f->btnClear->click();
    ASSERT_GE(dialogs.count(), shown + 2);
    const QString question = dialogs.messages().at(shown).text;
    EXPECT_EQ(question, QStringLiteral("确定要清除所有的顺序序号吗？"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("序号清除成功！"));
    EXPECT_EQ(server.value(QStringLiteral("select bm_id from baseinfo where id=9021")), "9999");
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where flag=4 and bm_id<>9999 and ztname in ('%1','%2')")
                               .arg(mine(), other())),
              "0");
    EXPECT_EQ(ZtName, HeadOfficeName);
}

// --- a building of no account ------------------------------------------------------------------

// A building row of no account (NULL, or blanks, as a row stored before the
// lists carried one) stands for the houses of no account: 电表控制's tree
// shows it by itself (no blank account's node) with only those rooms and
// counts, and the house list's label lists only those houses; the accounts'
// houses of the same building number stay under their own accounts.
TEST_F(HeadOfficeListRows, ABuildingOfNoAccountStandsForTheRowsOfNoAccount)
{
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,ztname) values(9001,16,'C区','C栋','C','  ')"));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,ztname) values(9002,16,'D区','D栋','D',null)"));
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand10,bm_id,ztname) values"
                           "(9011,4,'C#1','C',0,1,%1),(9012,4,'C#2','C',0,2,%2),(9013,4,'C#3','C',0,3,'  '),"
                           "(9014,4,'D#1','D',0,4,%1),(9015,4,'D#2','D',0,5,null)")
                .arg(quoted(mine()), quoted(other())));
    // The house of no account in each building, and its room code.
    const std::map<QString, QString> ownHouse = {{QStringLiteral("C"), QStringLiteral("9013")},
                                                 {QStringLiteral("D"), QStringLiteral("9015")}};
    const std::map<QString, QString> ownRoom = {{QStringLiteral("C"), QStringLiteral("3")}, {QStringLiteral("D"), QStringLiteral("2")}};

    auto* meters = qobject_cast<TfrmFw_db*>(open(0, "TfrmFw_db"));
    ASSERT_TRUE(meters);
    for (const QString& number : {QStringLiteral("C"), QStringLiteral("D")}) {
        SCOPED_TRACE(number.toStdString());
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < meters->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = meters->TreeView1->topLevelItem(i);
            EXPECT_FALSE(top->text(0).trimmed().isEmpty()) << "a blank node";
            if (top->text(0) == number)
                node = top;
        }
        ASSERT_TRUE(node) << "the building of no account stands by itself";
        meters->TreeView1->setCurrentItem(node);
        meters->TreeView1Click();
        QStringList rooms;
        for (QToolButton* b : meters->RoomButtons())
            if (!b->isHidden())
                rooms << b->property("houseId").toString();
        EXPECT_EQ(rooms, QStringList{ownHouse.at(number)});
        EXPECT_EQ(meters->PanelText(2), QStringLiteral("空房数：1"));
        EXPECT_EQ(meters->PanelText(3), QStringLiteral("入住数：0"));
    }
    forms_.clear();

    auto* houses = qobject_cast<TfrmFw*>(open(14));
    ASSERT_TRUE(houses);
    for (const QString& number : {QStringLiteral("C"), QStringLiteral("D")}) {
        SCOPED_TRACE(number.toStdString());
        QLabel* label = nullptr;
        for (QLabel* l : houses->Panel_ld->labels())
            if (l->text() == number)
                label = l;
        ASSERT_TRUE(label) << "the label names no account";
        QTest::mouseClick(label, Qt::LeftButton);
        QStringList codes;
        for (int r = 0; r < DM->cdsFw->RecordCount(); ++r)
            codes << DM->cdsFw->cellText(r, DM->cdsFw->FieldIndex(QStringLiteral("code")));
        EXPECT_EQ(codes, QStringList{number + QStringLiteral("#") + ownRoom.at(number)});
    }
}

} // namespace
