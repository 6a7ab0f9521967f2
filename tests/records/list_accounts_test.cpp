// Every list keeps its own account. An action on one account's row works in
// that row's account; the list read again as it ends shows what it showed
// before: at the head office every account's rows, tenants named, at a desk
// the desk's own. And what the head office shows of a row it browses is the
// row's own account's (look-ups, row colours); a new document's second 选
// offers every account's rows again; the operators' 帐套 column shows the
// account whole.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/ProgramForms.h"
#include "records/basedata/uBaseinfo.h"
#include "tenancy/billing/uSf.h"
#include "tenancy/billing/uSf_sub.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/HouseSettlement.h"
#include "tests/support/ModalForms.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using tv::data::ClientDataSet;
using tvtest::child;

class ListAccounts : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        sameListsOtherNumbers();
        RegisterProgramForms();
        preview = std::make_unique<TFrmPreView>(nullptr);
    }
    void TearDown() override
    {
        forms_.clear();
        preview.reset();
        tv::core::ClearFormRegistry();
        SetHouseSettlement({});
        TwoAccounts::TearDown();
    }

    // This desk works as the head office or as its own account, with what
    // its login reads and the rights the actions need.
    void workAs(bool headOfficeDesk)
    {
        headOfficeDesk ? headOffice() : ownAccount();
        LoadSessionLookups();
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        CanCollectRent = CanCorrectCharges = CanForceChange = CanViewJournal = true;
    }
    QString login() const { return ZtName; }

    // A form of the program opened by its function code and shown.
    QWidget* open(int functionCode)
    {
        FunctionCode = functionCode;
        const tv::core::FormFactory factory = tv::core::FunctionForm(functionCode);
        if (!factory)
            return nullptr;
        forms_.emplace_back(factory());
        QWidget* f = forms_.back().get();
        f->show();
        QApplication::setActiveWindow(f);
        return f;
    }
    QWidget* openNamed(const char* className)
    {
        const tv::core::FormFactory factory = tv::core::NamedForm(QString::fromLatin1(className));
        if (!factory)
            return nullptr;
        forms_.emplace_back(factory());
        QWidget* f = forms_.back().get();
        f->show();
        QApplication::setActiveWindow(f);
        return f;
    }

    // A list as the operator reads it: account | the grid's texts of `captions`, row by row.
    static QStringList shown(tv::widgets::GridView* grid, ClientDataSet& rows, const QStringList& captions)
    {
        QStringList out;
        const int account = rows.FieldIndex(QStringLiteral("ztname"));
        for (int r = 0; r < rows.RecordCount(); ++r) {
            QStringList line{account >= 0 ? rows.cellText(r, account) : QString()};
            for (const QString& caption : captions)
                line << grid->displayText(r, grid->columnByCaption(caption));
            out << line.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList houses(TfrmFw* f)
    {
        return shown(f->cxGridDBTableView2, *DM->cdsFw, {QStringLiteral("房号"), QStringLiteral("客户名称")});
    }
    QStringList housesOf(const QStringList& accounts) const
    {
        QStringList out;
        for (const QString& a : accounts)
            out << a + QStringLiteral("|A#101|张三") << a + QStringLiteral("|A#102|");
        return out;
    }
    bool standOn(ClientDataSet& rows, qint64 id) { return rows.Locate(QStringLiteral("id"), tv::data::Value(id)); }

    // What a data-aware list box shows: its current item, or the name of a
    // row it names without offering it.
    static QString boxText(QComboBox* box)
    {
        return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
    }

    std::unique_ptr<TFrmPreView> preview;
    std::vector<std::unique_ptr<QWidget>> forms_;
};

// --- the house list's actions and 收费 -------------------------------------------------------

enum class Act { Settle, CheckOut, FeeSlip, Extend, ForcedChange, CheckIn, ContractCorrection, TenantCorrection, Collect };
struct ActCase {
    const char* name;
    Act act;
};
const ActCase kActs[] = {
    {"结算租金及水电", Act::Settle},       {"退房处理", Act::CheckOut},         {"中途补交费用", Act::FeeSlip},
    {"租金有效期延期", Act::Extend},       {"信息强行变更", Act::ForcedChange}, {"入住登记", Act::CheckIn},
    {"查看合同并纠正", Act::ContractCorrection}, {"修改租户资料", Act::TenantCorrection}, {"租户交钱 收费", Act::Collect},
};

void PrintTo(const ActCase& c, std::ostream* os) { *os << c.name; }

class ListAfterAction : public ListAccounts, public ::testing::WithParamInterface<std::tuple<ActCase, bool>> {};

std::string actName(const ::testing::TestParamInfo<std::tuple<ActCase, bool>>& info)
{
    static const char* ascii[] = {"Settle", "CheckOut", "FeeSlip", "Extend", "ForcedChange", "CheckIn",
                                  "ContractCorrection", "TenantCorrection", "Collect"};
    return std::string(ascii[int(std::get<0>(info.param).act)]) + (std::get<1>(info.param) ? "_HeadOffice" : "_Desk");
}

// The list read again after an action on a row (at the head office a row of
// the second account) is the list before it: every account's houses, each
// let house with its tenant, at the head office, the desk's own at a desk;
// read again with 全部数据 it stays so. 收费 leaves the unpaid bills of the
// other accounts listed. The session is back in the login account.
TEST_P(ListAfterAction, TheListReadAgainKeepsTheAccountItWasFilledIn)
{
    const auto [c, atHeadOffice] = GetParam();
    workAs(atHeadOffice);
    const QString account = atHeadOffice ? other() : mine();
    const Rows& r = rows(account);
    const QStringList accounts = atHeadOffice ? QStringList{mine(), other()} : QStringList{mine()};

    if (c.act == Act::Collect) {
        auto* sf = qobject_cast<TfrmSf*>(open(28));
        ASSERT_TRUE(sf);
        const QStringList captions{QStringLiteral("房号")};
        QStringList before = shown(sf->cxGridDBTableView3, *DM->cdsCb, captions);
        QStringList expected;
        for (const QString& a : accounts)
            expected << a + QStringLiteral("|A#101");
        ASSERT_EQ(before, expected);
        ASSERT_TRUE(standOn(*DM->cdsCb, r.unpaidBill));
        forms.expect([&](QDialog* d) {
            auto* sub = qobject_cast<TfrmSf_sub*>(d);
            ASSERT_TRUE(sub);
            tvtest::choose(sub->cbxBank, QStringLiteral("现金"));
            child<QPushButton>(d, QStringLiteral("btnOk"))->click();
        });
        forms.rejectNext();   // the receipt's preview
        PaymentConfirmed = false;
        sf->BitBtn7->click();
        ASSERT_TRUE(PaymentConfirmed);
        EXPECT_EQ(server.value(QStringLiteral("select isover from cb where id=%1").arg(r.unpaidBill)), "1");
        before.removeAll(account + QStringLiteral("|A#101"));
        EXPECT_EQ(shown(sf->cxGridDBTableView3, *DM->cdsCb, captions), before);
        EXPECT_EQ(ZtName, login());
        return;
    }

    auto* fw = qobject_cast<TfrmFw*>(open(14));
    ASSERT_TRUE(fw);
    const QStringList before = houses(fw);
    ASSERT_EQ(before, housesOf(accounts));
    ASSERT_TRUE(standOn(*DM->cdsFw, c.act == Act::CheckIn ? r.house102 : r.house101));
    switch (c.act) {
    case Act::Settle:
        forms.expect([&](QDialog* d) {
            for (const auto& [edit, value] : {std::pair{"RzDBEdit5", r.water + 5}, std::pair{"RzDBEdit13", r.power + 30}}) {
                auto* e = child<QLineEdit>(d, QString::fromLatin1(edit));
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, QString::number(value));
            }
            child<QPushButton>(d, QStringLiteral("btnOk"))->click();
        });
        forms.rejectNext();   // the payment form that follows
        fw->N_sf->trigger();
        ASSERT_EQ(server.value(QStringLiteral("select count(*) from cb where fw_id=%1 and thismonth='202405' and ls=%2")
                                   .arg(r.house101)
                                   .arg(r.water + 5)),
                  "1");
        break;
    case Act::CheckOut:
        forms.rejectNext();
        fw->BitBtn6->click();
        break;
    case Act::FeeSlip:
        forms.rejectNext();
        fw->N2->trigger();
        break;
    case Act::Extend:
        dialogs.yes();
        fw->N4->trigger();
        ASSERT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(r.house101)),
                  "2024-05-18");
        break;
    case Act::ForcedChange:
        forms.rejectNext();
        fw->MenuItem10->trigger();
        break;
    case Act::CheckIn:
        forms.rejectNext();
        fw->BitBtn3->click();
        break;
    case Act::ContractCorrection:
        forms.rejectNext();
        fw->N11->trigger();
        break;
    case Act::TenantCorrection:
        forms.rejectNext();
        fw->N1->trigger();
        break;
    case Act::Collect:
        break;
    }
    EXPECT_EQ(forms.unexpected(), 0);
    EXPECT_EQ(houses(fw), before) << c.name;
    EXPECT_EQ(ZtName, login());
    fw->btnAll->click();
    EXPECT_EQ(houses(fw), before) << c.name << ", then 全部数据";
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ListAfterAction, ::testing::Combine(::testing::ValuesIn(kActs), ::testing::Bool()),
                         actName);

// A later 延期 of another account's house logs its tenant: the tenants the
// list shows were not narrowed to one account by the action before it.
TEST_F(ListAccounts, AnExtensionAfterAnotherAccountsActionLogsItsTenant)
{
    workAs(true);
    auto* fw = qobject_cast<TfrmFw*>(open(14));
    ASSERT_TRUE(fw);
    ASSERT_TRUE(standOn(*DM->cdsFw, rows(other()).house101));
    forms.rejectNext();
    fw->N11->trigger();   // 查看合同并纠正, closed unchanged
    fw->btnAll->click();
    ASSERT_TRUE(standOn(*DM->cdsFw, rows(mine()).house101));
    dialogs.yes();
    fw->N4->trigger();
    EXPECT_EQ(server.rows(QStringLiteral("select ztname,fw_code,zkhname from log1 where dz='修改'")),
              (QList<QStringList>{{mine(), QStringLiteral("A#101"), QStringLiteral("张三")}}));
}

// --- what the head office shows of a row it browses ---------------------------------------

// The editor of a row of another account names that account's house type,
// building, bank and income or expense type, as its desk does, while it
// offers only what the account worked in offers.
TEST_F(ListAccounts, BrowsingAnotherAccountsRowNamesItsOwnAccountsListRows)
{
    workAs(true);
    const Lists& l = lists(other());
    struct Box {
        const char* name;
        const char* text;
    };
    struct Page {
        const char* caption;
        int function;
        ClientDataSet* rows;
        qint64 id;
        std::vector<Box> boxes;
    };
    const Page pages[] = {
        {"房屋信息", 14, DM->cdsFw, rows(other()).house101, {{"lcb_fwlx", "住宅"}, {"lcb_ld", "A"}}},
        {"其他收入", 17, DM->cdsSbpc, l.income, {{"cbo_srbank", "现金"}, {"cbo_srlx", "停车费"}}},
        {"其他支出", 84, DM->cdsWh, l.expense, {{"cbo_zcbank", "现金"}, {"cbo_zclx", "物业费"}}},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.caption);
        PrevFunctionCode = 3;
        QWidget* f = open(p.function);
        ASSERT_TRUE(f);
        ASSERT_TRUE(standOn(*p.rows, p.id));
        for (const Box& b : p.boxes) {
            auto* box = child<tv::widgets::DBLookupComboBox>(f, QString::fromLatin1(b.name));
            ASSERT_TRUE(box);
            EXPECT_EQ(boxText(box), QString::fromUtf8(b.text)) << b.name;
            // Named, not offered: the account worked in has no such row.
            EXPECT_EQ(box->findText(QString::fromUtf8(b.text)), -1) << b.name;
        }
        forms_.clear();
    }
}

// Each house of the head office's list is coloured with its own account's
// advance days: the other account settles ten days after the paid-until
// date, so its A#101 (paid until the 15th) is not due on the 20th, while
// this account's (five days) is.
TEST_F(ListAccounts, EachHouseIsColouredWithItsOwnAccountsAdvanceDays)
{
    workAs(true);
    ExecSql(QStringLiteral("update cs set rs=-5 where ztname in (%1,'总公司')").arg(quoted(mine())));
    ExecSql(QStringLiteral("update cs set rs=-10 where ztname=%1").arg(quoted(other())));
    LoadSessionLookups();
    auto* fw = qobject_cast<TfrmFw*>(open(14));
    ASSERT_TRUE(fw);
    auto styleOf = [&](qint64 house) -> const tv::widgets::CellStyle* {
        for (int r = 0; r < DM->cdsFw->RecordCount(); ++r)
            if (DM->cdsFw->cellText(r, DM->cdsFw->FieldIndex(QStringLiteral("id"))) == QString::number(house))
                return fw->cxGridDBTableView2->cellStyle(r, 0);
        return nullptr;
    };
    EXPECT_EQ(styleOf(rows(mine()).house101), DM->StylePink);
    EXPECT_EQ(styleOf(rows(other()).house101), DM->StyleMoneyGreen);
}

// --- a new document's second 选 -------------------------------------------------------------

// A new document at the head office: the first 选 picks the other account's
// row and moves the document there; a second 选, while it is still new,
// offers every account's rows again, and picking this account's row moves it
// here.
struct NewDocument {
    const char* caption;
    int function;            // opened by its function code, else by its class name
    const char* className;
    const char* add;         // 新增
    const char* pick;        // 选
    const char* pickerRows;  // the picker's list
    ClientDataSet* TDM::*rows;   // the document's dataset
    bool owner;              // picks an owner, else a house
};
const NewDocument kNewDocuments[] = {
    {"业主房源费用支出", 0, "TfrmBfy_yz", "btnAdd", "SpeedButton4", "cdsYz", &TDM::cdsBfy_yz, true},
    {"每月抄表 新增抄表", 27, nullptr, "BitBtn4", "SpeedButton5", "cdsFw", &TDM::cdsCb, false},
    {"退房处理", 87, nullptr, "btnAdd", "btnSel", "cdsFw", &TDM::cdsTf, false},
    {"其他收入", 17, nullptr, "btnAdd", "btn_sel_sr", "cdsFw", &TDM::cdsSbpc, false},
};

void PrintTo(const NewDocument& d, std::ostream* os) { *os << d.caption; }

class SecondPick : public ListAccounts, public ::testing::WithParamInterface<NewDocument> {};

TEST_P(SecondPick, ANewDocumentsSecondPickOffersEveryAccountAgain)
{
    const NewDocument& d = GetParam();
    workAs(true);
    PrevFunctionCode = 3;
    QWidget* f = d.function ? open(d.function) : openNamed(d.className);
    ASSERT_TRUE(f);
    child<QAbstractButton>(f, QString::fromLatin1(d.add))->click();
    ClientDataSet* document = DM->*d.rows;
    ASSERT_EQ(document->State(), tv::data::DataSetState::Insert);

    auto pick = [&](const QString& account) {
        QStringList listed;
        forms.expect([&](QDialog* picker) {
            auto* list = picker->findChild<ClientDataSet*>(QString::fromLatin1(d.pickerRows));
            if (!list) {
                ADD_FAILURE() << "no list " << d.pickerRows;
                picker->reject();
                return;
            }
            // The accounts whose row the picker offers (the owner picker shows no account column).
            for (const QString& a : {mine(), other()})
                if (list->Locate(QStringLiteral("id"), tv::data::Value(d.owner ? rows(a).owner : rows(a).house101)))
                    listed << a;
            const qint64 id = d.owner ? rows(account).owner : rows(account).house101;
            if (!list->Locate(QStringLiteral("id"), tv::data::Value(id))) {
                ADD_FAILURE() << "the picker does not offer the row of " << account.toStdString();
                picker->reject();
                return;
            }
            child<QAbstractButton>(picker, QStringLiteral("btnSelect"))->click();
        });
        child<QAbstractButton>(f, QString::fromLatin1(d.pick))->click();
        return listed;
    };
    const QStringList every = QStringList{mine(), other()};
    EXPECT_EQ(pick(other()), every);
    EXPECT_EQ(document->FieldByName(QStringLiteral("ztname")).AsString(), other());
    EXPECT_EQ(pick(mine()), every);
    EXPECT_EQ(document->FieldByName(QStringLiteral("ztname")).AsString(), mine());
    EXPECT_EQ(ZtName, mine());
    forms_.clear();
    EXPECT_EQ(ZtName, HeadOfficeName);
}

std::string documentName(const ::testing::TestParamInfo<NewDocument>& info)
{
    static const char* ascii[] = {"OwnerSlip", "MeterReading", "CheckOut", "Income"};
    return ascii[info.index];
}

INSTANTIATE_TEST_SUITE_P(NewDocuments, SecondPick, ::testing::ValuesIn(kNewDocuments), documentName);

// --- 操作员管理 -----------------------------------------------------------------------------

// The 帐套 column of the operators at the head office shows each account's
// name whole (account names are phone numbers of eleven digits), on a desktop
// whose font is larger than the default too: the list opens over the login's
// own operator row (总公司) and is read again with every account's.
TEST_F(ListAccounts, TheOperatorsAccountColumnShowsTheAccountWhole)
{
    workAs(true);
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname,isby27) "
                           "values(7009,9,'system','','总公司','总公司',1)"));
    OperatorLogin(QStringLiteral("system"), QString(), HeadOfficeName);
    ASSERT_EQ(DM->cdsOpr->RecordCount(), 1);
    const QFont font = QApplication::font();
    QFont larger = font;
    if (font.pixelSize() > 0)
        larger.setPixelSize(font.pixelSize() * 3 / 2);
    else
        larger.setPointSizeF(font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    auto back = qScopeGuard([&] { QApplication::setFont(font); });
    PrevFunctionCode = 3;
    QWidget* f = open(35);
    ASSERT_TRUE(f);
    auto* grid = child<tv::widgets::GridView>(f, QStringLiteral("cxGridDBTableView_35"));
    ASSERT_TRUE(grid);
    const int column = grid->columnByCaption(QStringLiteral("帐套"));
    ASSERT_GE(column, 0);
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QString name = grid->displayText(r, column);
        names << name;
        // Cells are painted 3 pixels in from either side.
        EXPECT_GE(grid->columnWidthPx(column), grid->fontMetrics().horizontalAdvance(name) + 6) << name.toStdString();
    }
    EXPECT_TRUE(names.contains(other())) << names.join(QLatin1Char(',')).toStdString();
}

} // namespace
