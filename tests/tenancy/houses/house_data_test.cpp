// House-data changes on the stand-in: the forced change and the tenant
// correction opened from the house list with their hand-over values, the
// special mark, the display order; what each writes, and that none logs.
#include "tenancy/houses/HouseChanges.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/houses/uFwsx.h"
#include "tenancy/houses/uHdh.h"
#include "tenancy/houses/uYskbg.h"
#include "tenancy/houses/ufw_tsbz.h"
#include "tenancy/shared/BuildingLabels.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include "tests/support/ConnectedClient.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using tv::data::DataSetState;
using tvtest::child;

// The fixture registers the forms the house list opens, fixes the clock at 2016-03-13 09:00, and
// seeds houses of this account plus one of another account. One tenancy has a period no list
// offers, one has an empty period, one house is vacant, and an ended tenancy of the same tenant
// carries a bill. Each save path and each row that must stay untouched is therefore present.
class HouseDataChanges : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // The registry is cleared first so forms registered by earlier tests cannot answer these
        // names.
        tv::core::ClearFormRegistry();
        RegisterHouseListForm();
        RegisterForcedChangeForm();
        RegisterSpecialMarkForm();
        RegisterTenantCorrectionForm();
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 3, 13), QTime(9, 0)));
        auto make = builders();
        make.building({.number = "A"});
        make.building({.number = "B"});
        h101 = make.house({.code = "A#101", .rent = 1200});
        c1 = make.client({.name = "王五", .idNo = "110101198507090027", .phone = "13900000001"});
        // An ended tenancy of the same tenant elsewhere, with its bill.
        hOld = make.house({.code = "B#201"});
        // current=false marks this tenancy as ended; the tenant correction must leave its phone
        // and ID unchanged.
        make.tenancy({.houseId = hOld, .clientId = c1, .phone = "13900000001", .idNo = "110101198507090027",
                      .current = false, .markHouseRented = false});
        // The 500 bill on the ended tenancy must still exist after the tenant correction.
        make.bill({.houseId = hOld, .clientName = "王五", .clientId = c1, .total = 500});
        t101 = make.tenancy({.houseId = h101, .clientId = c1, .phone = "13900000001", .idNo = "110101198507090027",
                             .period = "10年交租", .paidUntil = "2016-03-10"});
        h102 = make.house({.code = "A#102", .rent = 900});
        make.tenancy({.houseId = h102, .clientId = make.client({.name = "李四"}), .period = "",
                      .paidUntil = "2016-04-20"});
        h103 = make.house({.code = "A#103", .paidUntil = "2016-01-31"});
        // Another account's house.
        make.house({.code = "A#101", .order = 7, .account = "other"});
        LoadSessionLookups();
        LoadRegionCodes(prog.path() + QStringLiteral("regioncode.dat"));
        FunctionCode = 14;
        FunctionTitle = QStringLiteral("房屋信息");
        // Tests that check the missing right set CanForceChange back to false.
        CanForceChange = true;
    }

    void TearDown() override
    {
        // The house list is a raw pointer freed here; it stays nullptr when a test never opened
        // it.
        delete house;
        tv::core::ClearFormRegistry();
        clock.reset();
        ConnectedClient::TearDown();
    }

    // Menu actions act on the house list's current row, so the Locate must succeed before any
    // action is triggered.
    void openHouseList(const QString& code)
    {
        house = new TfrmFw(nullptr);
        house->show();
        QApplication::setActiveWindow(house);
        ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(code)));
    }

    // Compared before and after each change, so a change that writes any log row fails the test.
    QString logRows() { return server.value(QStringLiteral("select count(*) from log1")); }

    std::unique_ptr<tvtest::FixedClock> clock;
    TfrmFw* house = nullptr;
    qint64 h101 = 0, h102 = 0, h103 = 0, hOld = 0, c1 = 0, t101 = 0;
};

TEST_F(HouseDataChanges, ForcedChangeFromTheHouseListKeepsOrSetsThePeriod)
{
    openHouseList("A#101");
    const QString logsBefore = logRows();
    forms.expect([&](QDialog* dlg) {
        auto* f = qobject_cast<TfrmYskbg*>(dlg);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Edit1->text(), "A#101");
        ASSERT_EQ(f->cdsFw->RecordCount(), 1);
        // Column 2 shows the tenant's name; column 1's cell style must be the data module's
        // StyleMoneyGreen.
        EXPECT_EQ(f->cxGridDBTableView2->displayText(0, 2), "王五");
        EXPECT_EQ(f->cxGridDBTableView2->cellStyle(0, 1), DM->StyleMoneyGreen);
        // The period no list offers is shown and written back unchanged.
        EXPECT_EQ(f->cbJzlx->currentText(), "10年交租");
        // Editing() is true between Edit and Save and false after a successful save.
        f->btnEdit->click();
        ASSERT_TRUE(f->Editing());
        f->dtpZjyxq->setDate(QDate(2016, 6, 30));
        f->btnSave->click();
        EXPECT_FALSE(f->Editing());

        // Search texts match themselves only.
        for (const QString& typed : {QStringLiteral("%' or 1=1 --"), QStringLiteral("'"), QStringLiteral("%")}) {
            // Quote, percent and SQL-comment texts each find no row, which leaves the list empty.
            // The next Edit therefore reports that there is nothing to edit.
            f->Edit1->setText(typed);
            f->btnQuery->click();
            EXPECT_EQ(f->cdsFw->RecordCount(), 0) << typed.toStdString();
        }
        f->btnEdit->click();
        EXPECT_EQ(dialogs.last().text, "没有需要编辑的房屋信息！");

        // A tenancy without a period gets one here.
        f->btnAll->click();
        // Four rows: the three A houses and B#201 of this account. The other account's A#101 is
        // excluded.
        EXPECT_EQ(f->cdsFw->RecordCount(), 4);
        ASSERT_TRUE(f->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#102"))));
        EXPECT_EQ(f->cbJzlx->currentText(), "");
        f->btnEdit->click();
        f->cbJzlx->setCurrentText("季度交租");
        f->btnSave->click();

        // A vacant house: the house row only.
        ASSERT_TRUE(f->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#103"))));
        f->btnEdit->click();
        f->dtpExpand9->setDate(QDate(2016, 2, 1));
        f->btnSave->click();
        dlg->accept();
    });
    house->MenuItem10->trigger();
    ASSERT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(h101)),
              "2016-06-30");
    // The unlisted period survives the save unchanged, the empty one becomes the chosen value, and
    // no tenancy with an empty period remains.
    EXPECT_EQ(server.value(QStringLiteral("select jzlx from client_into where id=%1").arg(t101)), "10年交租");
    EXPECT_EQ(server.value(QStringLiteral("select jzlx from client_into where fw_id=%1").arg(h102)), "季度交租");
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),expand9,120) from baseinfo where id=%1").arg(h103)),
              "2016-02-01");
    EXPECT_EQ(server.value("select count(*) from client_into where jzlx=''"), "0");
    EXPECT_EQ(logRows(), logsBefore);
    // The house list shows the new date when it is back.
    EXPECT_EQ(DM->cdsFw->FieldByName("code").AsString(), "A#101");
    EXPECT_EQ(DM->cdsFw->FieldByName("zjyxq").AsDateTime().date(), QDate(2016, 6, 30));
}

TEST_F(HouseDataChanges, ForcedChangeKeepsEachRowsOwnPeriodAndRefusesWhenItCannotReadIt)
{
    auto make = builders();
    const qint64 hOther = make.house({.code = "A#101", .order = 8, .account = "other"});
    const qint64 tOther = make.tenancy({.houseId = hOther, .period = "季度交租", .account = "other"});
    const QString account = ZtName;
    SetAccountName(HeadOfficeName); // sees both accounts' A#101
    // Reads the stored periods of this account's tenancy and the other account's, in that order.
    const auto periods = [&] {
        return QStringList{server.value(QStringLiteral("select jzlx from client_into where id=%1").arg(t101)),
                           server.value(QStringLiteral("select jzlx from client_into where id=%1").arg(tOther))};
    };
    {
        TfrmYskbg f;
        f.show();
        f.Edit1->setText(QStringLiteral("A#101"));
        f.btnQuery->click();
        // The head office sees three A#101 rows: this account's and the other account's two.
        ASSERT_EQ(f.cdsFw->RecordCount(), 3);
        // Saving each row unedited must write back that row's own period, never the period of the
        // row saved before it.
        for (const auto& [id, period] : {std::pair{hOther, "季度交租"}, std::pair{h101, "10年交租"}}) {
            ASSERT_TRUE(f.cdsFw->Locate("id", tv::data::Value(id)));
            EXPECT_EQ(f.cbJzlx->currentText(), QString::fromUtf8(period)) << id;
            f.btnEdit->click();
            f.btnSave->click();
            EXPECT_FALSE(f.Editing());
        }
        EXPECT_EQ(periods(), (QStringList{"10年交租", "季度交租"}));

        // The period cannot be read (the server is gone meanwhile): the save
        // is refused and nothing is written.
        server.stop();
        ASSERT_TRUE(f.cdsFw->Locate("id", tv::data::Value(hOther)));
        server.start();
        dialogs.clear();
        f.btnEdit->click();
        f.dtpZjyxq->setDate(QDate(2016, 9, 30));
        f.btnSave->click();
        // The save is refused with that message, the form stays in editing, and the new date is
        // never written.
        EXPECT_EQ(dialogs.last().text, tv::tenancy::PeriodNotReadMessage());
        EXPECT_TRUE(f.Editing());
        f.btnCancel->click();
    }
    // The account name is restored before the checks so the session matches the fixture again.
    SetAccountName(account);
    EXPECT_EQ(periods(), (QStringList{"10年交租", "季度交租"}));
    EXPECT_NE(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(hOther)),
              "2016-09-30");
}

TEST_F(HouseDataChanges, ForcedChangeNeedsTheRight)
{
    CanForceChange = false;
    TfrmYskbg f;
    f.show();
    // The list is not empty, so the refusal comes from the missing right alone.
    ASSERT_GT(f.cdsFw->RecordCount(), 0);
    f.btnEdit->click();
    EXPECT_EQ(dialogs.last().text, "你没有信息强行变更权力，不能进行操作！");
    EXPECT_FALSE(f.Editing());
}

TEST_F(HouseDataChanges, SpecialMarkStoredOnOkOnlyFromTheHouseList)
{
    openHouseList("A#103");
    // A quote, a percent sign and a backslash must be stored exactly as typed.
    const QString mark = QStringLiteral("漏水'%\\");
    forms.expect([&](QDialog* dlg) {
        auto* e = child<QLineEdit>(dlg, "edtTp");
        e->setFocus();
        e->insert(mark);   // as typed
        child<QPushButton>(dlg, "btnOk")->click();
    });
    // N17 opens the special-mark form on the house list's current row.
    house->N17->trigger();
    EXPECT_EQ(server.value(QStringLiteral("select tp from baseinfo where id=%1").arg(h103)), mark);

    // Closed without 确定 (asked first, 是): nothing typed stays in the house list's row.
    forms.expect([&](QDialog* dlg) {
        auto* e = child<QLineEdit>(dlg, "edtTp");
        e->setFocus();
        QTest::keyClicks(e, "x");
        dialogs.yes();
        dlg->reject();
    });
    house->N17->trigger();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("数据已修改，是否放弃修改？"));
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Browse);
    EXPECT_EQ(DM->cdsFw->FieldByName("tp").AsString(), mark);
    EXPECT_EQ(DM->cdsFw->ChangeCount(), 0);
    EXPECT_EQ(server.value(QStringLiteral("select tp from baseinfo where id=%1").arg(h103)), mark);
}

TEST_F(HouseDataChanges, DisplayOrderSavedAndClearedForThisAccountOnly)
{
    TfrmFwsx f;
    f.show();
    ASSERT_EQ(f.cdsFw->RecordCount(), 4);
    // The footer counts the rows shown, here the four houses of this account.
    EXPECT_EQ(f.cxGridDBTableView1->footerText(0), "房间数：4");
    // Typed into the grid as the operator would.
    auto* model = f.cxGridDBTableView1->model();
    ASSERT_TRUE(f.cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#103"))));
    // RecNo counts from 1 while model rows count from 0.
    const int row = f.cdsFw->RecNo() - 1;
    // Column 2, the order, is editable; column 1, the house code, refuses the edit.
    ASSERT_TRUE(model->setData(model->index(row, 2), QStringLiteral("1"), Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(row, 1), QStringLiteral("X#1"), Qt::EditRole));   // 房号 stays
    f.btnSave->click();
    EXPECT_EQ(dialogs.last().text, "新序号保存成功！");
    EXPECT_EQ(server.value(QStringLiteral("select bm_id from baseinfo where id=%1").arg(h103)), "1");

    // Filtering on building A leaves its three houses.
    f.Panel_ld->click("A");
    EXPECT_EQ(f.cdsFw->RecordCount(), 3);

    // Answering no keeps the stored order 1. The later yes sets every house of this account to
    // 9999 while the other account keeps 7.
    dialogs.no();
    f.btnClear->click();
    EXPECT_EQ(dialogs.last().text, "确定要清除所有的顺序序号吗？");
    EXPECT_EQ(server.value(QStringLiteral("select bm_id from baseinfo where id=%1").arg(h103)), "1");
    dialogs.yes();
    f.btnClear->click();
    EXPECT_EQ(dialogs.last().text, "序号清除成功！");
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where flag=4 and bm_id<>9999 and ztname='%1'")
                               .arg(ZtName)),
              "0");
    EXPECT_EQ(server.value("select bm_id from baseinfo where ztname='other'"), "7");
    // The grid shows the cleared numbers at once.
    for (int r = 0; r < f.cdsFw->RecordCount(); ++r)
        EXPECT_EQ(f.cxGridDBTableView1->displayText(r, 2), "9999");
}

// The head office clears every account its list holds rows of (its own
// houses when the list is empty), also while a form works in another
// account's row (see head_office_list_rows_test); a desk clears its own.
TEST(DisplayOrder, HeadOfficeClearsTheAccountsOfItsList)
{
    // An in-memory list with only id and ztname columns, enough for the accounts to be gathered.
    tv::data::ClientDataSet list;
    list.CreateDataSet({{QStringLiteral("id"), tv::remote::ColumnKind::Integer, 0}, {QStringLiteral("ztname"), tv::remote::ColumnKind::Text, 0}});
    SetAccountName(QStringLiteral("总公司"));
    SetWorkingAccount(QStringLiteral("13900000009"));
    // With an empty list the head office gets its own account name.
    EXPECT_EQ(tv::tenancy::ClearOrderAccounts(list), QStringList{QStringLiteral("总公司")});
    // Duplicates, a trailing space and an empty name: the result trims, drops duplicates and
    // empties, and keeps first-seen order. A, "B ", A and "" give A, B.
    for (const char* a : {"A", "B ", "A", ""}) {
        list.Append();
        list.FieldByName(QStringLiteral("ztname")).setAsString(QString::fromUtf8(a));
        list.Post();
    }
    const QStringList accounts = tv::tenancy::ClearOrderAccounts(list);
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Each account is quoted into one update that sets the order to 9999 for flag 4 rows.
    EXPECT_EQ(tv::tenancy::ClearOrderSql(accounts), "update baseinfo set bm_id=9999 where flag=4 and ztname in ('A','B')");
    EXPECT_EQ(tv::tenancy::ClearOrderQuestion(), "确定要清除所有的顺序序号吗？");
    SetAccountName(QStringLiteral("13800000000"));
    // For a desk account the result is its own name, whatever the list holds.
    EXPECT_EQ(tv::tenancy::ClearOrderAccounts(list), QStringList{QStringLiteral("13800000000")});
    ResetSession();
}

TEST_F(HouseDataChanges, TenantCorrectionSavedWithoutTypingChangesNothing)
{
    // The sex is set beforehand so that a save writing a default value would change the row.
    server.sql(QStringLiteral("update baseinfo set expand1='女' where id=%1").arg(c1));
    const auto clientRow = [&] {
        return server.rows(QStringLiteral("select expand1,expand2,expand4,expand5,expand20 from baseinfo where id=%1").arg(c1));
    };
    const auto before = clientRow();
    openHouseList("A#101");
    forms.expect([&](QDialog* dlg) {
        auto* f = qobject_cast<TfrmHdh*>(dlg);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cbSex->currentText(), "女");
        EXPECT_EQ(DM->cdsClient->FieldByName("expand1").AsString(), "女");
        f->btnSave->click();
    });
    house->N1->trigger();
    ASSERT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(clientRow(), before);
    // The stored sex really is the value set above, so an unchanged row is a meaningful result.
    EXPECT_EQ(before[0][0], "女");
}

TEST_F(HouseDataChanges, TenantCorrectionFromTheHouseListRewritesTheCurrentTenancyOnly)
{
    openHouseList("A#101");
    const QString logsBefore = logRows();
    forms.expect([&](QDialog* dlg) {
        auto* f = qobject_cast<TfrmHdh*>(dlg);
        ASSERT_NE(f, nullptr);
        QApplication::setActiveWindow(dlg);
        EXPECT_EQ(f->lblName->text(), "王五");
        // The client dataset is already in edit state when the correction opens.
        EXPECT_EQ(DM->cdsClient->State(), DataSetState::Edit);
        // An invalid number fills nothing.
        f->edtIdNo->setFocus();
        f->edtIdNo->selectAll();
        // keyClicks replaces the selected text. Moving focus to the phone field is what triggers
        // the fill from the ID number.
        QTest::keyClicks(f->edtIdNo, "110101198507090028");
        f->edtPhone->setFocus();
        // The rejected number leaves native place empty.
        EXPECT_EQ(DM->cdsClient->FieldByName("expand5").AsString(), "");
        // A valid one fills native place, birth date and sex.
        f->edtIdNo->setFocus();
        f->edtIdNo->selectAll();
        QTest::keyClicks(f->edtIdNo, "110101199003070011");
        f->edtPhone->setFocus();
        // The valid number fills native place from the loaded region codes, birth date 1990-03-07
        // and sex.
        EXPECT_TRUE(DM->cdsClient->FieldByName("expand5").AsString().contains("东城区"));
        EXPECT_EQ(f->dtpBirth->date(), QDate(1990, 3, 7));
        EXPECT_EQ(f->cbSex->currentText(), "男");
        f->edtPhone->selectAll();
        QTest::keyClicks(f->edtPhone, "13911112222");
        f->btnSave->click();
        EXPECT_FALSE(dlg->isVisible());
    });
    house->N1->trigger();
    ASSERT_EQ(forms.shown().size(), 1);
    // Only the current tenancy gets the new phone and ID. The ended tenancy keeps both, while the
    // client row takes the phone, ID, sex and birth date.
    EXPECT_EQ(server.rows(QStringLiteral("select lxdh,sfzh from client_into where id=%1").arg(t101)),
              (QList<QStringList>{{"13911112222", "110101199003070011"}}));
    EXPECT_EQ(server.rows(QStringLiteral("select lxdh,sfzh from client_into where fw_id=%1").arg(hOld)),
              (QList<QStringList>{{"13900000001", "110101198507090027"}}));
    EXPECT_EQ(server.rows(QStringLiteral("select expand4,expand2,expand1,convert(char(10),expand9,120) from baseinfo "
                                         "where id=%1")
                              .arg(c1)),
              (QList<QStringList>{{"13911112222", "110101199003070011", "男", "1990-03-07"}}));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where kh_id=%1 and zj=500").arg(c1)), "1");
    EXPECT_EQ(logRows(), logsBefore);
}

} // namespace
