// Rent-increase steps and rent-free months: the rules, the house editor's
// increase dialog and the increase list opened from the house list, and the
// rent-free form, on the stand-in.
#include "tenancy/houses/HouseChanges.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/houses/ufw_mz.h"
#include "tenancy/houses/uzj_dz.h"
#include "tenancy/houses/uzjdz_edit.h"
#include "tenancy/shared/BuildingLabels.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include "tests/support/ConnectedClient.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using tv::data::DataSetState;
using tvtest::child;
using namespace tv::tenancy;

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Builds RentSteps from tuples of (step number, ticked, date, amount). Step number k goes to index
// k-1, so k runs from 1 to 6. Steps not listed keep their defaults. myzj is the amount ProposeStep
// returns when no earlier step exists.
RentSteps stepsOf(std::initializer_list<std::tuple<int, bool, QDate, double>> rows, double myzj = 1000)
{
    RentSteps s;
    s.myzj = myzj;
    for (const auto& [k, on, date, rent] : rows)
        s.steps[size_t(k - 1)] = {on, date, rent};
    return s;
}

TEST(IncreaseSteps, ProposalIsOneYearAfterTheStepBefore)
{
    // 29 February gives 28 February a year on.
    EXPECT_EQ(OneYearAfter(d(2016, 2, 29)), d(2017, 2, 28));
    // With no steps, step 1 is based on the date passed in: 2016-02-29 plus one year gives
    // 2017-02-28, and the amount is myzj, 1000.
    const StepProposal first = ProposeStep(1, stepsOf({}), d(2016, 2, 29));
    EXPECT_EQ(first.date, d(2017, 2, 28));
    EXPECT_EQ(first.rent, 1000);
    const RentSteps s = stepsOf({{1, true, d(2016, 5, 1), 1100}});
    // Step 2 starts from step 1: 2016-05-01 plus one year gives 2017-05-01, and step 1's 1100
    // carries over.
    const StepProposal second = ProposeStep(2, s, d(2016, 2, 29));
    EXPECT_EQ(second.date, d(2017, 5, 1));
    EXPECT_EQ(second.rent, 1100);
    // A step before without a date hands on from the one before it.
    const StepProposal third = ProposeStep(3, s, d(2016, 2, 29));
    // Step 2 is empty in s, so step 3 gets the same result as step 2's proposal: step 1's date
    // plus one year, with 1100.
    EXPECT_EQ(third.date, d(2017, 5, 1));
    EXPECT_EQ(third.rent, 1100);
}

// An empty refusal means the steps are accepted. Otherwise the text names the failing step and the
// ticked step it was compared with.
TEST(IncreaseSteps, EachTickedStepAYearAfterTheLastTickedOne)
{
    struct Case {
        const char* what;
        RentSteps steps;
        QString refusal;
    };
    const QDate may16 = d(2016, 5, 1);
    // Step 1 on 2016-05-01 needs the next ticked step on or after 2017-05-01, so 2017-04-30 is one
    // day short. Unticked steps are skipped even if they hold a date. A ticked step with no date
    // is refused. In the "six steps" case, 2021-04-30 is also one day short of 2020-05-01 plus a
    // year.
    const std::vector<Case> cases = {
        {"exactly a year", stepsOf({{1, true, may16, 1100}, {2, true, d(2017, 5, 1), 1200}}), ""},
        {"a day short", stepsOf({{1, true, may16, 1100}, {2, true, d(2017, 4, 30), 1200}}),
         "递增日期二必须大于递增日期一 : 1年以上"},
        {"unticked steps are not compared", stepsOf({{1, false, d(2020, 1, 1), 0}, {2, true, may16, 1200}}), ""},
        {"gap: compared with the last ticked step",
         stepsOf({{1, true, may16, 1100}, {2, false, d(2016, 6, 1), 0}, {3, true, d(2017, 4, 1), 1300}}),
         "递增日期三必须大于递增日期一 : 1年以上"},
        {"gap accepted", stepsOf({{1, true, may16, 1100}, {2, false, {}, 0}, {3, true, d(2017, 5, 1), 1300}}), ""},
        {"a ticked step without a date", stepsOf({{1, true, may16, 1100}, {2, true, {}, 1200}}),
         "递增日期二必须大于递增日期一 : 1年以上"},
        {"the first failing step is named",
         stepsOf({{1, true, may16, 1}, {2, true, d(2017, 5, 1), 1}, {3, true, d(2018, 5, 1), 1},
                  {4, true, d(2019, 5, 1), 1}, {5, true, d(2020, 4, 1), 1}, {6, true, d(2020, 5, 1), 1}}),
         "递增日期五必须大于递增日期四 : 1年以上"},
        {"six steps", stepsOf({{5, true, d(2020, 5, 1), 1}, {6, true, d(2021, 4, 30), 1}}),
         "递增日期六必须大于递增日期五 : 1年以上"},
    };
    // Streaming c.what names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(IncreaseStepsRefusal(c.steps), c.refusal) << c.what;
}

// Each of the five fields must be empty or six digits forming a year and a month. The length check
// runs before the month check, so "2015071" gets the six-digit message. Month 13 and month 00 are
// refused, and so is the year 0000 even with month 07. Only the first bad field is reported.
TEST(RentFreeMonths, EmptyOrARealMonth)
{
    struct Case {
        std::array<QString, 5> months;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {{"201507", "", "201512", "", "209901"}, ""},
        {{"20150", "", "", "", ""}, "免租月份一请输入6位数字！"},
        {{"201507", "abcdef", "", "", ""}, "免租月份二请输入6位数字！"},
        {{"", "", "201613", "", ""}, "免租月份三不是有效的年月（如201507）！"},   // six digits, no month
        {{"", "", "", "201500", ""}, "免租月份四不是有效的年月（如201507）！"},
        {{"", "", "", "", "2015071"}, "免租月份五请输入6位数字！"},
        {{"", "", "", "", "000007"}, "免租月份五不是有效的年月（如201507）！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RentFreeMonthsRefusal(c.months), c.refusal) << c.months[0].toStdString();
}

// Each test starts with only the house list, increase-step and increase-list forms registered. The
// clock is fixed on a leap day. A#101 and A#102 are rented. A#103 has a type and rent 1000 but no
// tenancy. B#201 is vacant.
class IncreaseForms : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        tv::core::ClearFormRegistry();
        RegisterHouseListForm();
        RegisterIncreaseStepsForm();
        RegisterIncreaseListForm();
        // Fixing the clock on 29 February makes the dialog's first proposal go through the
        // leap-day rule, giving 2017-02-28.
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 2, 29), QTime(9, 0)));
        auto make = builders();
        make.building({.number = "A"});
        make.building({.number = "B"});
        h101 = make.house({.code = "A#101", .rent = 1200});
        make.tenancy({.houseId = h101, .clientId = make.client({.name = "王五"}), .paidUntil = "2016-03-10"});
        h102 = make.house({.code = "A#102", .rent = 900});
        make.tenancy({.houseId = h102, .clientId = make.client({.name = "李四"}), .paidUntil = "2016-04-20"});
        const qint64 type = make.houseType({.name = "住宅"});
        h103 = make.house({.code = "A#103", .typeId = type, .typeName = "住宅", .rent = 1000});
        h201 = make.house({.code = "B#201", .rent = 800});
        LoadSessionLookups();
        FunctionCode = 14;
        FunctionTitle = QStringLiteral("房屋信息");
    }

    void TearDown() override
    {
        // house is set only by openHouseList; deleting a null pointer does nothing. The registry
        // is cleared again so no registrations leak into the next test.
        delete house;
        tv::core::ClearFormRegistry();
        clock.reset();
        ConnectedClient::TearDown();
    }

    void openHouseList()
    {
        // The window is created without a parent, so the fixture owns it and deletes it in
        // TearDown.
        house = new TfrmFw(nullptr);
        house->show();
        QApplication::setActiveWindow(house);
    }

    QStringList stepRow(qint64 id, int k)
    {
        // %1 is the house id and %2 is the step number. The query reads is_dz{k}, dzzj{k}, and
        // dzrq{k} as yyyy-mm-dd using convert style 120.
        const auto rows = server.rows(QStringLiteral("select is_dz%2,convert(char(10),dzrq%2,120),dzzj%2 from baseinfo "
                                                     "where id=%1")
                                          .arg(id)
                                          .arg(k));
        // Returns an empty list when no row has that id.
        return rows.isEmpty() ? QStringList() : rows[0];
    }

    std::unique_ptr<tvtest::FixedClock> clock;
    TfrmFw* house = nullptr;
    qint64 h101 = 0, h102 = 0, h103 = 0, h201 = 0;
};

// forms.expect installs the handler that runs on the next dialog shown. The dialog edits the
// record that btnEdit put into Edit state.
TEST_F(IncreaseForms, EditorDialogProposesChecksAndExitPutsBack)
{
    openHouseList();
    ASSERT_TRUE(DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("A#103"))));
    house->btnEdit->click();
    ASSERT_EQ(DM->cdsFw->State(), DataSetState::Edit);

    // Ticking proposes a year on at the rent; a second step a year after the first.
    forms.expect([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "租金递增设置窗体");
        child<QCheckBox>(dlg, "chkDz1")->click();
        // The proposed date is the clock date plus one year. The amount is written straight into
        // the edited record's dzzj1, taken from A#103's rent of 1000.
        EXPECT_EQ(child<QDateEdit>(dlg, "dtpDz1")->date(), d(2017, 2, 28));
        EXPECT_EQ(DM->cdsFw->FieldByName("dzzj1").AsFloat(), 1000);
        child<QCheckBox>(dlg, "chkDz2")->click();
        // Step 2 is proposed one year after step 1's 2017-02-28.
        EXPECT_EQ(child<QDateEdit>(dlg, "dtpDz2")->date(), d(2018, 2, 28));
        // One day short of a year, so btnOk refuses and the dialog stays open.
        child<QDateEdit>(dlg, "dtpDz2")->setDate(d(2018, 2, 27));
        child<QPushButton>(dlg, "btnOk")->click();
        EXPECT_EQ(dialogs.last().text, "递增日期二必须大于递增日期一 : 1年以上");
        EXPECT_TRUE(dlg->isVisible());
        // An emptied amount becomes 0; letters are refused.
        QApplication::setActiveWindow(dlg);
        auto* amount = child<QLineEdit>(dlg, "edtDz3");
        amount->setFocus();
        amount->clear();
        // Moving focus away from the emptied amount is what fills in the 0.
        child<QLineEdit>(dlg, "edtDz4")->setFocus();
        EXPECT_EQ(amount->text(), "0");
        child<QPushButton>(dlg, "btnExit")->click();
    });
    // btnExit undoes every change the dialog made. The tick, the amount and step 2's date are back
    // to empty, but the record stays in Edit state.
    house->SpeedButton4->click();
    ASSERT_EQ(forms.shown().size(), 1);
    EXPECT_FALSE(DM->cdsFw->FieldByName("is_dz1").AsBoolean());
    EXPECT_EQ(DM->cdsFw->FieldByName("dzzj1").AsFloat(), 0);
    EXPECT_TRUE(DM->cdsFw->FieldByName("dzrq2").IsNull());
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Edit);   // the editor goes on

    // 确定 keeps the steps; the editor's 保存 stores them.
    forms.expect([&](QDialog* dlg) {
        // btnOk closes the dialog and leaves the proposed values in the record. Only btnSave posts
        // them to the server.
        child<QCheckBox>(dlg, "chkDz1")->click();
        child<QPushButton>(dlg, "btnOk")->click();
        EXPECT_FALSE(dlg->isVisible());
    });
    house->SpeedButton4->click();
    house->btnSave->click();
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Browse);
    EXPECT_EQ(stepRow(h103, 1), (QStringList{"1", "2017-02-28", "1000"}));
}

TEST_F(IncreaseForms, IncreaseListFromTheHouseListChecksLockDatesAndAmounts)
{
    openHouseList();
    // Another user's name in js_man makes the row refuse editing, as the message after btnEdit
    // shows.
    server.sql(QStringLiteral("update baseinfo set js_man='other' where id=%1").arg(h102));
    forms.expect([&](QDialog* dlg) {
        auto* f = qobject_cast<Tfrmzjdz_edit*>(dlg);
        ASSERT_NE(f, nullptr);
        // Only the two rented houses, A#101 and A#102, are listed at first.
        EXPECT_EQ(f->cdsFw->RecordCount(), 2);   // the rented houses
        // A quote, an SQL comment and a backslash are each searched for as literal text. No house
        // code contains them, so each search returns nothing.
        for (const QString& typed : {QStringLiteral("%' or 1=1 --"), QStringLiteral("'"), QStringLiteral("\\")}) {
            f->Edit1->setText(typed);
            f->btnQuery->click();
            EXPECT_EQ(f->cdsFw->RecordCount(), 0) << typed.toStdString();
        }
        f->Edit1->setText("A#102");
        f->btnQuery->click();
        ASSERT_EQ(f->cdsFw->RecordCount(), 1);
        f->btnEdit->click();
        EXPECT_EQ(dialogs.last().text, "该数据已经审核，你没有权力操作数据!");
        EXPECT_FALSE(f->Editing());

        // btnAll drops the code filter so A#101 can be located again.
        f->btnAll->click();
        ASSERT_TRUE(f->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#101"))));
        f->btnEdit->click();
        ASSERT_TRUE(f->Editing());
        // The grid is disabled while editing, so the current row cannot change under the open
        // edit.
        EXPECT_FALSE(f->cxGridDBTableView1->isEnabled());
        f->steps->checks[0]->click();
        f->steps->dates[0]->setDate(d(2016, 5, 1));
        f->steps->checks[1]->click();
        f->steps->dates[1]->setDate(d(2017, 4, 30));
        f->steps->amounts[1]->setFocus();
        // "12a" triggers the numeric message first; the date rule is checked only once every
        // amount is a number.
        QTest::keyClicks(f->steps->amounts[1], "12a");
        f->btnSave->click();
        EXPECT_EQ(dialogs.last().text, "输入不正确，请输入数值型！");
        f->steps->amounts[1]->clear();
        QTest::keyClicks(f->steps->amounts[1], "1300");
        f->btnSave->click();
        EXPECT_EQ(dialogs.last().text, "递增日期二必须大于递增日期一 : 1年以上");
        EXPECT_TRUE(f->Editing());
        f->steps->dates[1]->setDate(d(2017, 5, 1));
        f->btnSave->click();
        EXPECT_FALSE(f->Editing());
        dlg->accept();
    });
    house->BitBtn2->click();
    ASSERT_EQ(forms.shown().size(), 1);
    // Step 1's amount was never typed, so it is stored as 0.
    EXPECT_EQ(stepRow(h101, 1), (QStringList{"1", "2016-05-01", "0"}));
    EXPECT_EQ(stepRow(h101, 2), (QStringList{"1", "2017-05-01", "1300"}));
}

// The form first lists rented houses only. Choosing a building lists all of its houses: B's only
// house, B#201, is vacant. 全部楼栋 then lists all four houses.
TEST_F(IncreaseForms, RentFreeMonthsRealMonthsOnlyAndLockRespected)
{
    Tfrm_fw_mz form;
    form.show();
    EXPECT_EQ(DM->cdsFw->RecordCount(), 2);   // the rented houses
    EXPECT_EQ(form.cxGridDBTableView1->footerText(0), "房间数：2");
    form.Panel_ld->click("B");
    EXPECT_EQ(DM->cdsFw->RecordCount(), 1);   // a building lists its vacant houses too
    form.Panel_ld->click("全部楼栋");
    EXPECT_EQ(DM->cdsFw->RecordCount(), 4);

    server.sql(QStringLiteral("update baseinfo set js_man='other' where id=%1").arg(h102));
    // btnAll reloads the rows, so the js_man written on the server is read before A#102 is edited.
    form.btnAll->click();
    ASSERT_TRUE(DM->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#102"))));
    form.btnEdit->click();
    EXPECT_EQ(dialogs.last().text, "该数据已经审核，你没有权力操作数据!");
    EXPECT_FALSE(form.Editing());

    ASSERT_TRUE(DM->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#101"))));
    // RecNo counts from 1 and grid rows count from 0, hence the -1. Column 1 holds the tenant's
    // name.
    EXPECT_EQ(form.cxGridDBTableView1->displayText(DM->cdsFw->RecNo() - 1, 1), "王五");
    form.btnEdit->click();
    ASSERT_TRUE(form.Editing());
    auto type = [&](int k, const QString& text) {
        QLineEdit* e = form.edtMz[size_t(k - 1)];
        e->setFocus();
        // Selecting the text first makes the typed keys replace what the field held.
        e->selectAll();
        QTest::keyClicks(e, text);
    };
    type(1, "201507");
    type(2, "20150");
    // The six-digit check comes first; after a failure the form stays in editing and the typed
    // values remain.
    form.btnSave->click();
    EXPECT_EQ(dialogs.last().text, "免租月份二请输入6位数字！");
    type(2, "201613");
    form.btnSave->click();
    EXPECT_EQ(dialogs.last().text, "免租月份二不是有效的年月（如201507）！");
    EXPECT_TRUE(form.Editing());
    type(2, "201612");
    form.btnSave->click();
    EXPECT_FALSE(form.Editing());
    // mz3 was never typed, so it stays null on the server, and isnull turns it into ''.
    EXPECT_EQ(server.rows(QStringLiteral("select mz1,mz2,isnull(mz3,'') from baseinfo where id=%1").arg(h101)),
              (QList<QStringList>{{"201507", "201612", ""}}));
}

// Cancel must discard the typed month both in the data set and on the server, and must restore the
// button states.
TEST_F(IncreaseForms, RentFreeMonthsCancelPutsTheRowBack)
{
    Tfrm_fw_mz form;
    form.show();
    ASSERT_TRUE(DM->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#101"))));
    form.btnEdit->click();
    ASSERT_TRUE(form.Editing());
    EXPECT_FALSE(form.btnEdit->isEnabled());
    EXPECT_TRUE(form.btnSave->isEnabled() && form.btnCancel->isEnabled());
    form.edtMz[0]->setFocus();
    QTest::keyClicks(form.edtMz[0], "201507");
    form.btnCancel->click();
    EXPECT_FALSE(form.Editing());
    EXPECT_TRUE(form.btnEdit->isEnabled());
    EXPECT_FALSE(form.btnSave->isEnabled() || form.btnCancel->isEnabled());
    EXPECT_EQ(DM->cdsFw->FieldByName("mz1").AsString(), "");
    // ChangeCount 0 shows that no edit is still pending to be sent.
    EXPECT_EQ(DM->cdsFw->ChangeCount(), 0);
    EXPECT_EQ(server.value(QStringLiteral("select isnull(mz1,'') from baseinfo where id=%1").arg(h101)), "");
}

} // namespace
